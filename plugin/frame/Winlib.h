// Small services over the Windows interface that the plug-in's parts share: opening a file with its
// default program, a yes/no question with a translated text, the user's display name, fitting a control
// to its caption, and the path of a shell folder.
#pragma once

#include "platform/win/Windows.h"

#include <string>

class TWinControl;
namespace cpp {
class PluginBase;
}

// Opens the path with its default program; true when the shell accepted the request.
bool shellOpen(HWND owner, const char16_t* path);
// Asks the translated text of the key, with the argument in place of its one "%s", with Yes and No under
// the translated caption "text.Question"; true for Yes. A reason (the system's, of a failure) follows the
// text on a line of its own.
bool askYesNo(const cpp::PluginBase* plugin, const char* key, const char16_t* argument,
              std::u16string_view reason = {});
// The translation used as a format with one text argument: only its first "%s" takes the argument and
// "%%" is a percent sign; nothing else in the text is read as a conversion.
std::u16string formatWithOneText(std::u16string_view format, std::u16string_view argument);
// The user's display name; empty when the system has none.
std::u16string userDisplayName();
// Width := caption width + current height + 30, height := caption height + 2, in the control's font.
void fitControlToText(TWinControl* control);
// 1: the roaming application data, 2: the common application data, any other kind: the local one;
// empty when the system has no such folder.
std::u16string special_folder_path(int kind);
