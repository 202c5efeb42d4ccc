/*
 * Wraps Windows calls for opening paths, asking questions, naming the user, sizing controls and
 * finding folders. The shell, user name and folder calls report failure as false or an empty text.
 * The yes/no question takes its pattern and caption from Pelorin, puts in the argument through
 * formatWithOneText and shows the result over the plug-in's window.
 */
#include "plugin/frame/Winlib.h"

#include "platform/vcl/Controls.h"
#include "platform/win/Win_dialogs.h"
#include "plugin/frame/Host_api.h"
#include "plugin/frame/Plugin_base.h"

bool shellOpen(HWND owner, const char16_t* path) {
    HINSTANCE result = ShellExecuteW(owner, u"open", path ? path : u"", nullptr, nullptr, SW_SHOWNORMAL);
    // ShellExecuteW returns a number in the guise of a handle; values up to 32 are errors.
    return reinterpret_cast<uintptr_t>(result) > 32;
}

std::u16string formatWithOneText(std::u16string_view format, std::u16string_view argument) {
    std::u16string out;
    out.reserve(format.size() + argument.size());
    bool substituted = false;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == u'%' && i + 1 < format.size()) {
            if (format[i + 1] == u'%') {
                out += u'%';
                ++i;
                continue;
            }
            if (format[i + 1] == u's' && !substituted) {
                // The argument goes straight to the output and is not scanned again, so a percent
                // sign in it stays. "%s of %s, 5%%" with "A" gives "A of %s, 5%".
                out += argument;
                substituted = true;
                ++i;
                continue;
            }
        }
        out += format[i];
    }
    return out;
}

bool askYesNo(const cpp::PluginBase* plugin, const char* key, const char16_t* argument,
              std::u16string_view reason) {
    int32_t id = plugin ? plugin->pluginId : 0;
    HWND owner = plugin ? plugin->ownerWindow : nullptr;
    const char16_t* translated = get_text(id, key ? key : "");
    const char16_t* caption = get_text(id, "text.Question");
    // The translation comes from a language file: it is a pattern for one text, never a free format.
    std::u16string text = formatWithOneText(translated ? translated : u"", argument ? argument : u"");
    if (!reason.empty())
        text.append(u"\n\n").append(reason);
    return MessageBoxW(owner, text.c_str(), caption ? caption : u"", MB_ICONQUESTION | MB_YESNO) == IDYES;
}

std::u16string userDisplayName() {
    WCHAR buffer[1000];
    uint32_t size = 1000;
    if (!GetUserNameExW(NameDisplay, buffer, &size))
        return {};
    return std::u16string(buffer, std::min<uint32_t>(size, 999));
}

void fitControlToText(TWinControl* control) {
    if (!control)
        return;
    HWND window = control->Handle();
    HDC dc = GetDC(window);
    // The text is measured in whatever font the device context holds, so the control's is selected
    // first and the old one put back before release.
    HGDIOBJ old = SelectObject(dc, control->Font()->Handle());
    UnicodeString caption = control->Caption();
    SIZE size{0, 0};
    GetTextExtentPoint32W(dc, caption.c_str(), caption.Length(), &size);
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    // A caption of 80 by 16 in a control 25 high gives 135 by 18; a second call starts from height
    // 18 and gives width 128.
    control->SetBounds(control->Left(), control->Top(), size.cx + control->Height() + 30, size.cy + 2);
}

std::u16string special_folder_path(int kind) {
    int folder = kind == 1 ? CSIDL_APPDATA : kind == 2 ? CSIDL_COMMON_APPDATA : CSIDL_LOCAL_APPDATA;
    WCHAR path[MAX_PATH];
    // S_FALSE, for a folder that does not exist, counts as failure too.
    if (SHGetFolderPathW(nullptr, folder, nullptr, 0, path) != S_OK)
        return {};
    return path;
}
