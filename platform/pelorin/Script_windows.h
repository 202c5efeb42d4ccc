// The host script's window commands, for the command that shares its name with a ribbon command.
#pragma once

#include "platform/pelorin/Script.h"

namespace pelorin {

// click WINDOW X Y: a left click at a point of the window's client area.
void clickWindowCommand(const Arguments& args, std::ostream& out);

} // namespace pelorin
