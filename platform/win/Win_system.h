// The window system shared by the host and the plug-in: a registry of windows (handle, class name, name,
// caption, bounds, parent and children, visibility, enabled state, window procedure), one message queue
// with its pump, focus and capture, timers on a virtual clock, and the input source that the pump asks for
// the user's next action when the queue is empty. Simulated keyboard and mouse input is in Win_input.h.
#pragma once

#include "platform/win/Windows.h"

#include <functional>
#include <string>
#include <vector>

#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SHOWWINDOW 0x0018
#define WM_CANCELMODE 0x001F
#define WM_SETCURSOR 0x0020
#define WM_MOUSEACTIVATE 0x0021
#define WM_NCHITTEST 0x0084
#define WM_GETDLGCODE 0x0087
// What WM_GETDLGCODE answers: the keys a control wants, and what kind of button it is (the standard
// accessible object reads the kind as the role).
#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_RADIOBUTTON 0x0040
#define DLGC_WANTCHARS 0x0080
#define DLGC_BUTTON 0x2000
// A check box's or radio button's state: BST_UNCHECKED, BST_CHECKED or BST_INDETERMINATE.
#define BM_GETCHECK 0x00F0
#define BST_UNCHECKED 0
#define BST_CHECKED 1
#define BST_INDETERMINATE 2
// A button's look, with BST_HOT while it is lit; the items of the stand-in's menus answer it too, and
// BM_GETCHECK for their tick.
#define BM_GETSTATE 0x00F2
#define BST_HOT 0x0200
#define WM_KEYFIRST 0x0100
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_DEADCHAR 0x0103
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_KEYLAST 0x0109
#define WM_COMMAND 0x0111
#define WM_TIMER 0x0113
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
#define WM_MOUSEFIRST 0x0200
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_MBUTTONDBLCLK 0x0209
#define WM_MOUSEWHEEL 0x020A
#define WM_MOUSELAST 0x020A
#define WM_CAPTURECHANGED 0x0215
#define WM_MOUSEHOVER 0x02A1
#define WM_MOUSELEAVE 0x02A3
#define WM_PRINTCLIENT 0x0318
#define WM_USER 0x0400
#define WM_APP 0x8000

// Window styles: only those that the window system itself acts on.
#define WS_CHILD 0x40000000u
#define WS_VISIBLE 0x10000000u
#define WS_DISABLED 0x08000000u
#define WS_POPUP 0x80000000u
#define WS_TABSTOP 0x00010000u
#define CS_DBLCLKS 0x0008u
// Extended style: above every window without it (pop-up lists, hints).
#define WS_EX_TOPMOST 0x00000008u

#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOW 5

#define HTTRANSPARENT (-1)
#define HTNOWHERE 0
#define HTCLIENT 1

#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5

#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWLP_WNDPROC (-4)
#define GWLP_USERDATA (-21)
#define GWLP_ID (-12)

#define SWP_NOSIZE 0x0001u
#define SWP_NOMOVE 0x0002u
#define SWP_NOZORDER 0x0004u
#define SWP_SHOWWINDOW 0x0040u
#define SWP_HIDEWINDOW 0x0080u
#define HWND_TOP ((HWND)0)
#define HWND_BOTTOM ((HWND)1)

#define PM_NOREMOVE 0
#define PM_REMOVE 1

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time = 0;
    POINT pt = {0, 0};
};

struct WNDCLASSW {
    UINT style;
    WNDPROC lpfnWndProc;
    const WCHAR* lpszClassName;
};

WIN_EXPORT WORD RegisterClassW(const WNDCLASSW* windowClass);
WIN_EXPORT BOOL UnregisterClassW(const WCHAR* className, HINSTANCE instance);
// The registered class of that name into *windowClass; FALSE when there is none.
WIN_EXPORT BOOL GetClassInfoW(HINSTANCE instance, const WCHAR* className, WNDCLASSW* windowClass);
WIN_EXPORT LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
WIN_EXPORT LRESULT CallWindowProcW(WNDPROC procedure, HWND window, UINT message, WPARAM wParam,
                                   LPARAM lParam);

// Creates a window; its procedure is the one registered for its class (DefWindowProcW when none is).
WIN_EXPORT HWND CreateWindowExW(DWORD exStyle, const WCHAR* className, const WCHAR* caption, DWORD style,
                                int x, int y, int width, int height, HWND parent, HANDLE menu,
                                HINSTANCE instance, void* param);
// The same with the window procedure given directly (the host's own windows); a null procedure drops the
// messages. Such a window is visible from the start.
WIN_EXPORT HWND CreateWindowExW(DWORD exStyle, const WCHAR* className, const WCHAR* caption, DWORD style,
                                int x, int y, int width, int height, HWND parent, WNDPROC procedure);
WIN_EXPORT BOOL DestroyWindow(HWND window);
WIN_EXPORT BOOL IsWindow(HWND window);
WIN_EXPORT HWND GetParent(HWND window);
WIN_EXPORT HWND SetParent(HWND window, HWND parent);
// Children in z-order, the topmost first, as Windows lists them.
WIN_EXPORT HWND GetWindow(HWND window, UINT relation);
WIN_EXPORT BOOL IsChild(HWND parent, HWND window);
WIN_EXPORT LONG_PTR GetWindowLongPtrW(HWND window, int index);
WIN_EXPORT LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value);
WIN_EXPORT int GetClassNameW(HWND window, WCHAR* buffer, int size);
WIN_EXPORT BOOL SetWindowTextW(HWND window, const WCHAR* text);
WIN_EXPORT int GetWindowTextW(HWND window, WCHAR* buffer, int size);
WIN_EXPORT int GetWindowTextLengthW(HWND window);

// Geometry: a child's position is in its parent's client coordinates, a top-level window's on the screen.
// A window has no frame here, so its client area is its whole rectangle.
WIN_EXPORT BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
WIN_EXPORT BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);
WIN_EXPORT BOOL GetWindowRect(HWND window, RECT* rect);
WIN_EXPORT BOOL GetClientRect(HWND window, RECT* rect);
WIN_EXPORT BOOL ClientToScreen(HWND window, POINT* point);
WIN_EXPORT BOOL ScreenToClient(HWND window, POINT* point);
WIN_EXPORT BOOL ShowWindow(HWND window, int command);
// Visible when the window and all its parents are.
WIN_EXPORT BOOL IsWindowVisible(HWND window);
WIN_EXPORT BOOL EnableWindow(HWND window, BOOL enable);
WIN_EXPORT BOOL IsWindowEnabled(HWND window);
// The deepest visible and enabled window under a screen point (WM_NCHITTEST may answer HTTRANSPARENT).
WIN_EXPORT HWND WindowFromPoint(POINT point);

WIN_EXPORT LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
WIN_EXPORT BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
WIN_EXPORT void PostQuitMessage(int exitCode);
WIN_EXPORT BOOL PeekMessageW(MSG* message, HWND window, UINT first, UINT last, UINT remove);
// Posts the character messages of a key message (WM_CHAR, WM_SYSCHAR) in the current keyboard state.
WIN_EXPORT BOOL TranslateMessage(const MSG* message);
WIN_EXPORT LRESULT DispatchMessageW(const MSG* message);

// Focus and capture, with WM_KILLFOCUS / WM_SETFOCUS and WM_CAPTURECHANGED.
WIN_EXPORT HWND SetFocus(HWND window);
WIN_EXPORT HWND GetFocus();
WIN_EXPORT HWND SetCapture(HWND window);
WIN_EXPORT BOOL ReleaseCapture();
WIN_EXPORT HWND GetCapture();
WIN_EXPORT HWND GetActiveWindow();
WIN_EXPORT HWND SetActiveWindow(HWND window);

// Timers run on the virtual clock (win::advanceClock).
WIN_EXPORT UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC procedure);
WIN_EXPORT BOOL KillTimer(HWND window, UINT_PTR id);
WIN_EXPORT DWORD GetTickCount();

// Painting: invalid areas accumulate per window; the pump sends WM_PAINT when its queue is empty.
WIN_EXPORT BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
WIN_EXPORT BOOL ValidateRect(HWND window, const RECT* rect);
WIN_EXPORT BOOL GetUpdateRect(HWND window, RECT* rect, BOOL erase);
WIN_EXPORT BOOL UpdateWindow(HWND window);

namespace win {

// Where the user's next action comes from: the host's script runner, or a test.
class WIN_EXPORT InputSource {
public:
    virtual ~InputSource();
    // Performs the user's next action (which may itself run a nested loop); false when there is none.
    virtual bool next() = 0;
};

WIN_EXPORT void setInputSource(InputSource* source);
WIN_EXPORT InputSource* inputSource();

// A hook that sees every message the pump takes from the queue before it is translated and dispatched
// (the widget layer's application object handles dialog keys there); true when it handled the message.
using MessageFilter = std::function<bool(MSG&)>;
// Installs the filter and answers the previous one.
WIN_EXPORT MessageFilter setMessageFilter(MessageFilter filter);

// What runs each time a loop finds the queue empty, before it asks the input source for the next action
// (the widget layer updates its actions there); answers the previous handler.
using IdleHandler = std::function<void()>;
WIN_EXPORT IdleHandler setIdleHandler(IdleHandler handler);
WIN_EXPORT void runIdle();

// Delivers every queued message, then the pending paints; answers the number of messages delivered.
WIN_EXPORT int processMessages();

// A nested loop: delivers messages and asks the input source for actions until done() holds. Answers
// false when the input ran out first (the caller then cancels, as a user closing the dialog would).
WIN_EXPORT bool runModalLoop(const std::function<bool()>& done);

// The virtual clock: advancing it fires the due timers in time order, each through the pump.
WIN_EXPORT void advanceClock(DWORD milliseconds);
WIN_EXPORT DWORD clock();

struct WindowInfo {
    HWND handle;
    std::u16string className;
    std::u16string name;
    std::u16string caption;
    HWND parent;
    int x, y, width, height;
    bool visible;
    bool enabled;
};

// Every live window, in creation order.
WIN_EXPORT std::vector<WindowInfo> windows();
WIN_EXPORT WindowInfo windowInfo(HWND window);
WIN_EXPORT bool setWindowBounds(HWND window, int x, int y, int width, int height);
// The name by which automation finds a window (the widget layer gives its component's name).
WIN_EXPORT bool setWindowName(HWND window, std::u16string_view name);

// Finds a window as automation tools do: "#1234" or a decimal/hex handle, else the first window whose
// name, caption or class name equals the text (in that order of preference, a shown window before a hidden
// one). With a parent, only its descendants are searched; without, the top-level windows first, then all.
WIN_EXPORT HWND findWindow(std::u16string_view text, HWND parent = nullptr);
// The window's descendants, depth first in z-order (topmost first).
WIN_EXPORT std::vector<HWND> descendants(HWND window);

// One InvalidateRect call as the program made it (a null rectangle stands for the whole window).
struct Invalidation {
    HWND window;
    RECT rect;
    bool erase;
};
// The latest InvalidateRect calls (at most 4096, the oldest dropped first), so that tests can check what a
// control asked to repaint and whether it asked for erasing.
WIN_EXPORT std::vector<Invalidation> invalidations(HWND window = nullptr);
WIN_EXPORT void clearInvalidations();

// Forgets every window, class, timer and queued message, and resets focus, capture, keyboard and clock.
WIN_EXPORT void resetWindowSystem();

} // namespace win
