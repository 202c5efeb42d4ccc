// Keyboard state and simulated user input: keys and mouse actions become the Windows messages that the
// real devices would produce, delivered to the focused window, the capturing window or the window under
// the pointer, and pumped.
#pragma once

#include "platform/win/Win_system.h"

#include <string_view>

#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_CANCEL 0x03
#define VK_MBUTTON 0x04
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_CLEAR 0x0C
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_CAPITAL 0x14
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_APPS 0x5D
#define VK_NUMPAD0 0x60
#define VK_NUMPAD9 0x69
#define VK_MULTIPLY 0x6A
#define VK_ADD 0x6B
#define VK_SEPARATOR 0x6C
#define VK_SUBTRACT 0x6D
#define VK_DECIMAL 0x6E
#define VK_DIVIDE 0x6F
#define VK_F1 0x70
#define VK_F12 0x7B
#define VK_NUMLOCK 0x90
#define VK_LSHIFT 0xA0
#define VK_RSHIFT 0xA1
#define VK_LCONTROL 0xA2
#define VK_RCONTROL 0xA3
#define VK_LMENU 0xA4
#define VK_RMENU 0xA5
#define VK_OEM_1 0xBA
#define VK_OEM_PLUS 0xBB
#define VK_OEM_COMMA 0xBC
#define VK_OEM_MINUS 0xBD
#define VK_OEM_PERIOD 0xBE
#define VK_OEM_2 0xBF
#define VK_OEM_3 0xC0
#define VK_OEM_4 0xDB
#define VK_OEM_5 0xDC
#define VK_OEM_6 0xDD
#define VK_OEM_7 0xDE
#define VK_PACKET 0xE7

#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010
#define WHEEL_DELTA 120

#define MAPVK_VK_TO_VSC 0
#define MAPVK_VSC_TO_VK 1
#define MAPVK_VK_TO_CHAR 2

#define TME_LEAVE 0x00000002u
#define TME_HOVER 0x00000001u
#define TME_CANCEL 0x80000000u
struct TRACKMOUSEEVENT {
    DWORD cbSize;
    DWORD dwFlags;
    HWND hwndTrack;
    DWORD dwHoverTime;
};
// Leaving a window is always announced here (WM_MOUSELEAVE); asking for it succeeds and changes nothing.
WIN_EXPORT BOOL TrackMouseEvent(TRACKMOUSEEVENT* track);
WIN_EXPORT BOOL GetCursorPos(POINT* point);
// Moves the pointer as a mouse move would (the window under it gets WM_MOUSEMOVE).
WIN_EXPORT BOOL SetCursorPos(int x, int y);
WIN_EXPORT UINT GetDoubleClickTime();

#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CYMENU 15
#define SM_CYVSCROLL 20
#define SM_CXHSCROLL 21
#define SM_CXDOUBLECLK 36
#define SM_CYDOUBLECLK 37
#define SM_CXEDGE 45
#define SM_CYEDGE 46
#define SM_CXSMICON 49
#define SM_CYSMICON 50
#define SM_CXDRAG 68
#define SM_CYDRAG 69
// The metrics of a 1920 x 1080 screen at 96 dots per inch with the standard Windows 10 theme.
WIN_EXPORT int GetSystemMetrics(int index);

// The high bit (0x8000) tells that the key is down, the low bit that a toggle key (Caps Lock) is on.
WIN_EXPORT SHORT GetKeyState(int virtualKey);
WIN_EXPORT SHORT GetAsyncKeyState(int virtualKey);
// 256 bytes: 0x80 down, 0x01 toggled.
WIN_EXPORT BOOL GetKeyboardState(BYTE* state);
WIN_EXPORT BOOL SetKeyboardState(const BYTE* state);
WIN_EXPORT UINT MapVirtualKeyW(UINT code, UINT mapType);
// The characters of a key in a keyboard state (a US layout); answers their count, 0 for none.
WIN_EXPORT int ToUnicode(UINT virtualKey, UINT scanCode, const BYTE* keyState, WCHAR* buffer, int size,
                         UINT flags);

namespace win {

enum class MouseButton { Left, Right, Middle };

// Shift state of a simulated action: the modifier keys held during it.
enum ShiftKeys : unsigned { NoShift = 0, Shift = 1, Alt = 2, Ctrl = 4 };

// One key: WM_KEYDOWN (WM_SYSKEYDOWN with Alt) and WM_KEYUP posted to the focused window and pumped;
// the pump translates the key into its character. The modifiers are held around it.
WIN_EXPORT void pressKey(UINT virtualKey, unsigned shift = NoShift);
WIN_EXPORT void keyDown(UINT virtualKey);
WIN_EXPORT void keyUp(UINT virtualKey);
// Types a text: characters of the keyboard as their keys (with Shift where needed), others as
// VK_PACKET keys carrying the character, as an input method delivers them.
WIN_EXPORT void typeText(std::u16string_view text);
// A key name as automation scripts write them ("Enter", "Tab", "Esc", "Ctrl+A", "Shift+Tab", "F2",
// "Down", "a"); false when the name is unknown.
WIN_EXPORT bool pressKeyNamed(std::string_view name);

// Mouse actions at a screen point; the messages go to the capturing window, else to the window under the
// point, with client coordinates, and are pumped.
WIN_EXPORT void mouseMove(POINT screen, unsigned shift = NoShift);
WIN_EXPORT void mouseDown(POINT screen, MouseButton button = MouseButton::Left, unsigned shift = NoShift);
WIN_EXPORT void mouseUp(POINT screen, MouseButton button = MouseButton::Left, unsigned shift = NoShift);
WIN_EXPORT void click(POINT screen, MouseButton button = MouseButton::Left, unsigned shift = NoShift);
// Down, up, double click (for a class with CS_DBLCLKS, else a second down), up.
WIN_EXPORT void doubleClick(POINT screen, MouseButton button = MouseButton::Left, unsigned shift = NoShift);
// Wheel notches (positive away from the user) to the focused window.
WIN_EXPORT void mouseWheel(POINT screen, int notches, unsigned shift = NoShift);
// The point of the last mouse action on the screen.
WIN_EXPORT POINT cursorPos();

// Clicks a window at a point of its client area.
WIN_EXPORT void clickWindow(HWND window, int x, int y);

} // namespace win
