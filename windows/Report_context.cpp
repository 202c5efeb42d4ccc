/*
 * Keeps one pointer to the current report context without owning it; registering replaces it, null
 * clears it, and reading it while null throws.
 */
#include "windows/Report_context.h"

#include <stdexcept>

namespace gui {

namespace {
ReportContext* registered = nullptr;
}

ReportContext& reportContext() {
    if (!registered)
        throw std::logic_error("no report context: the plug-in object is not there");
    return *registered;
}

bool hasReportContext() {
    return registered != nullptr;
}

void setReportContext(ReportContext* context) {
    registered = context;
}

} // namespace gui
