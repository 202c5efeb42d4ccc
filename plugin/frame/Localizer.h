// The translator of the texts that DevExpress controls and a few VCL controls keep in places of their own
// (tabs, ribbon tabs and application button, combo box items, bar items and bars), through Pelorin's
// get_text; it also answers the in-house library's text hook.
#pragma once

#include "platform/vcl/Controls.h"

#include <cstdint>
#include <string>

namespace vcl_zk {

class Localizer {
public:
    explicit Localizer(int32_t pluginId) : pluginId_(pluginId) {}
    // The texts of one control of an exactly listed class; others (and null) are left alone.
    void translateControl(TControl* control) const;
    // The texts of one bar item or bar manager (exact classes); others (and null) are left alone.
    void translateComponent(TComponent* component) const;
    int32_t pluginId() const { return pluginId_; }

private:
    // Pelorin's text for the text used as a key (empty when Pelorin has none).
    UnicodeString translate(const UnicodeString& text) const;
    int32_t pluginId_;
};

// The translator while the plug-in is loaded; null before the load and after the unload.
Localizer* localizer();
// Made at load, deleted at unload.
void createLocalizer(int32_t pluginId);
void deleteLocalizer();

// The in-house library's text hook: Pelorin's text for the key while the translator exists, else empty.
std::u16string translateLibraryText(const char* key);

} // namespace vcl_zk
