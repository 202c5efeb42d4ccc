/*
 * Resolves the name to an absolute path and hands it to the shell; an empty or unresolvable name
 * answers false before the shell is asked.
 */
#include "report/engine/Shell_open.h"

#include <filesystem>

bool shellOpen(HWND window, const UnicodeString& fileName) {
    if (fileName.empty())
        return false;
    std::error_code error;
    std::filesystem::path path = std::filesystem::absolute(win::toUtf8(fileName), error);
    if (error)
        return false;
    std::u16string absolute = win::fromUtf8(path.string());
    HINSTANCE answer = ShellExecuteW(window, u"open", absolute.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    // ShellExecuteW reports success by a value above 32.
    return reinterpret_cast<intptr_t>(answer) > 32;
}
