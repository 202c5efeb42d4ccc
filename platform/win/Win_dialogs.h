// The system's message box: a modal window of class "#32770" with its text (class "Static") and its
// buttons (class "Button"), driven by the input source like any other window; with no more input it
// answers as closing it would (Cancel, else No, else OK).
#pragma once

#include "platform/win/Win_system.h"

#define MB_ABORTRETRYIGNORE 0x00000002u
#define MB_RETRYCANCEL 0x00000005u
#define MB_TYPEMASK 0x0000000Fu
#define MB_DEFBUTTON1 0x00000000u
#define MB_DEFBUTTON2 0x00000100u
#define MB_DEFBUTTON3 0x00000200u
#define MB_DEFMASK 0x00000F00u
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define BN_CLICKED 0

WIN_EXPORT int MessageBoxW(HWND owner, const WCHAR* text, const WCHAR* caption, UINT type);
