// The window system shared by the host and the plug-in: a registry of windows (handle, class name,
// caption, parent, window procedure), one message queue with its pump, and the input source that the
// pump asks for the user's next action when the queue is empty.
#pragma once

#include "platform/win/Windows.h"

#include <functional>
#include <string>
#include <vector>

#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_USER 0x0400

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Creates a window of the registry; a window procedure may be null (messages are then dropped).
WIN_EXPORT HWND CreateWindowExW(DWORD exStyle, const WCHAR* className, const WCHAR* caption, DWORD style, int x,
                                int y, int width, int height, HWND parent, WNDPROC procedure);
WIN_EXPORT BOOL DestroyWindow(HWND window);
WIN_EXPORT BOOL IsWindow(HWND window);
WIN_EXPORT HWND GetParent(HWND window);
WIN_EXPORT LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
WIN_EXPORT BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
WIN_EXPORT BOOL PeekMessageW(MSG* message, HWND window, UINT first, UINT last, UINT remove);
WIN_EXPORT LRESULT DispatchMessageW(const MSG* message);
#define PM_NOREMOVE 0
#define PM_REMOVE 1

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

// Delivers every queued message; answers the number delivered.
WIN_EXPORT int processMessages();

// A nested loop: delivers messages and asks the input source for actions until done() holds. Answers
// false when the input ran out first (the caller then cancels, as a user closing the dialog would).
WIN_EXPORT bool runModalLoop(const std::function<bool()>& done);

struct WindowInfo {
    HWND handle;
    std::u16string className;
    std::u16string caption;
    HWND parent;
    int x, y, width, height;
};

// Every live window, in creation order.
WIN_EXPORT std::vector<WindowInfo> windows();
WIN_EXPORT bool setWindowBounds(HWND window, int x, int y, int width, int height);
// Forgets every window and queued message (between tests).
WIN_EXPORT void resetWindowSystem();

} // namespace win
