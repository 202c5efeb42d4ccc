// The host script's window commands, for the other commands: the ribbon's click that shares its name, and
// the refusal while a modal window is open.
#pragma once

#include "platform/pelorin/Script.h"

namespace pelorin {

// Why a command cannot reach what is behind the modal window: it names the window.
std::string modalWindowOpen(HWND modal);
// Throws while a modal window is open, with what is refused and the window's name. Every command that acts
// on Pelorin behind the window (its main window, the model, the plug-ins) passes here first: the user
// answers the window before anything else, and the command that opened it is not done until then.
void requireNoModalWindow(const std::string& refused);
// click WINDOW X Y: a left click at a point of the window's client area.
void clickWindowCommand(const Arguments& args, std::ostream& out);

} // namespace pelorin
