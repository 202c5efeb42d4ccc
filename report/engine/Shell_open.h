// Opening the written workbook with its default program.
#pragma once

#include "platform/vcl/Ustring.h"
#include "platform/win/Win_system.h"
#include "platform/win/Windows.h"

// Asks the shell to open the file with the verb "open"; true when the shell accepted. The file goes
// to the program as one argument, made absolute so that it can never read as an option.
bool shellOpen(HWND window, const UnicodeString& fileName);
