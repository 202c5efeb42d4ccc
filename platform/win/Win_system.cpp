#include "platform/win/Win_system.h"

#include <deque>
#include <map>

namespace {

struct Window {
    win::WindowInfo info;
    WNDPROC procedure;
};

struct System {
    uintptr_t nextHandle = 0x10000;
    std::map<uintptr_t, Window> windows;
    std::deque<MSG> queue;
    win::InputSource* source = nullptr;
};

System& sys() {
    static System instance;
    return instance;
}

Window* find(HWND handle) {
    auto it = sys().windows.find(reinterpret_cast<uintptr_t>(handle));
    return it == sys().windows.end() ? nullptr : &it->second;
}

} // namespace

HWND CreateWindowExW(DWORD, const WCHAR* className, const WCHAR* caption, DWORD, int x, int y, int width,
                     int height, HWND parent, WNDPROC procedure) {
    uintptr_t id = sys().nextHandle;
    sys().nextHandle += 4; // handles are multiples of four, as on Windows
    HWND handle = reinterpret_cast<HWND>(id);
    sys().windows[id] = Window{{handle, className ? className : u"", caption ? caption : u"", parent, x, y, width,
                                height},
                               procedure};
    SendMessageW(handle, WM_CREATE, 0, 0);
    return handle;
}

BOOL DestroyWindow(HWND window) {
    if (!find(window))
        return FALSE;
    // Children first, as Windows destroys them.
    std::vector<HWND> children;
    for (auto& [id, w] : sys().windows)
        if (w.info.parent == window)
            children.push_back(w.info.handle);
    for (HWND child : children)
        DestroyWindow(child);
    SendMessageW(window, WM_DESTROY, 0, 0);
    sys().windows.erase(reinterpret_cast<uintptr_t>(window));
    std::erase_if(sys().queue, [window](const MSG& m) { return m.hwnd == window; });
    return TRUE;
}

BOOL IsWindow(HWND window) { return find(window) != nullptr; }

HWND GetParent(HWND window) {
    Window* w = find(window);
    return w ? w->info.parent : nullptr;
}

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = find(window);
    if (!w || !w->procedure)
        return 0;
    return w->procedure(window, message, wParam, lParam);
}

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (window && !find(window))
        return FALSE;
    sys().queue.push_back(MSG{window, message, wParam, lParam});
    return TRUE;
}

BOOL PeekMessageW(MSG* message, HWND window, UINT first, UINT last, UINT remove) {
    auto& queue = sys().queue;
    for (auto it = queue.begin(); it != queue.end(); ++it) {
        bool windowMatches = !window || it->hwnd == window;
        bool rangeMatches = (first == 0 && last == 0) || (it->message >= first && it->message <= last);
        if (windowMatches && rangeMatches) {
            if (message)
                *message = *it;
            if (remove & PM_REMOVE)
                queue.erase(it);
            return TRUE;
        }
    }
    return FALSE;
}

LRESULT DispatchMessageW(const MSG* message) {
    return message ? SendMessageW(message->hwnd, message->message, message->wParam, message->lParam) : 0;
}

namespace win {

InputSource::~InputSource() = default;

void setInputSource(InputSource* source) { sys().source = source; }

InputSource* inputSource() { return sys().source; }

int processMessages() {
    int delivered = 0;
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessageW(&message);
        ++delivered;
    }
    return delivered;
}

bool runModalLoop(const std::function<bool()>& done) {
    for (;;) {
        processMessages();
        if (done())
            return true;
        InputSource* source = sys().source;
        if (!source || !source->next()) {
            processMessages();
            return done();
        }
    }
}

std::vector<WindowInfo> windows() {
    std::vector<WindowInfo> result;
    for (auto& [id, w] : sys().windows)
        result.push_back(w.info);
    return result;
}

bool setWindowBounds(HWND window, int x, int y, int width, int height) {
    Window* w = find(window);
    if (!w)
        return false;
    w->info.x = x;
    w->info.y = y;
    w->info.width = width;
    w->info.height = height;
    return true;
}

void resetWindowSystem() {
    sys().windows.clear();
    sys().queue.clear();
}

} // namespace win
