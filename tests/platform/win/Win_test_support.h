// Test helpers for the window system: a window procedure that records what it receives.
#pragma once

#include "platform/win/Win_system.h"

#include <functional>
#include <map>
#include <vector>

namespace wintest {

struct Received {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Every message that reached a recording window, in order, and per-window reactions.
struct Recorder {
    std::vector<Received> log;
    std::map<std::pair<HWND, UINT>, std::function<LRESULT(WPARAM, LPARAM)>> reactions;

    std::vector<Received> only(std::initializer_list<UINT> messages) const {
        std::vector<Received> out;
        for (const Received& r : log)
            for (UINT m : messages)
                if (r.message == m)
                    out.push_back(r);
        return out;
    }
};

inline Recorder& recorder() {
    static Recorder r;
    return r;
}

inline LRESULT recordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    recorder().log.push_back(Received{window, message, wParam, lParam});
    auto it = recorder().reactions.find({window, message});
    if (it != recorder().reactions.end())
        return it->second(wParam, lParam);
    return DefWindowProcW(window, message, wParam, lParam);
}

// Registers the recording classes once: "Rec" and "RecDbl" (with double clicks).
inline void registerClasses() {
    WNDCLASSW plain{0, recordingProc, u"Rec"};
    WNDCLASSW dbl{CS_DBLCLKS, recordingProc, u"RecDbl"};
    RegisterClassW(&plain);
    RegisterClassW(&dbl);
}

inline HWND make(const char16_t* caption, HWND parent, int x, int y, int w, int h,
                 const char16_t* cls = u"Rec", DWORD style = WS_VISIBLE) {
    return CreateWindowExW(0, cls, caption, style | (parent ? WS_CHILD : 0), x, y, w, h, parent, nullptr,
                           nullptr, nullptr);
}

inline void reset() {
    win::resetWindowSystem();
    recorder() = Recorder{};
    registerClasses();
}

} // namespace wintest
