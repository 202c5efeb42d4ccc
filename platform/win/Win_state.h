// The window system's own state, shared by its sources (not part of its interface).
#pragma once

#include "platform/win/Win_system.h"

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>

namespace win::detail {

struct ScrollBarState {
    int min = 0, max = 100, page = 0, pos = 0;
    bool shown = false;
};

struct Window {
    HWND handle;
    std::u16string className;
    std::u16string name;
    std::u16string caption;
    DWORD style = 0;
    DWORD exStyle = 0;
    UINT classStyle = 0;
    HWND parent = nullptr;
    std::vector<HWND> children; // z-order, topmost first
    int x = 0, y = 0, width = 0, height = 0;
    WNDPROC procedure = nullptr;
    LONG_PTR userData = 0;
    LONG_PTR id = 0;
    std::optional<RECT> invalid; // the area waiting for WM_PAINT
    bool erase = false;
    std::array<ScrollBarState, 2> scrollBars{};   // SB_HORZ, SB_VERT
    std::optional<std::u16string> accessibleName; // the name annotated for screen readers
};

struct Timer {
    HWND window;
    UINT_PTR id;
    UINT interval;
    DWORD due;
    TIMERPROC procedure;
};

struct System {
    uintptr_t nextHandle = 0x10000;
    std::map<uintptr_t, Window> windows;
    std::map<std::u16string, WNDCLASSW> classes;
    std::map<std::u16string, std::u16string> classNames; // owns the class-name texts
    std::deque<MSG> queue;
    InputSource* source = nullptr;
    MessageFilter filter;
    IdleHandler idle;
    HWND focus = nullptr;
    HWND capture = nullptr;
    HWND active = nullptr;
    HWND hover = nullptr;
    unsigned focusChanges = 0;
    std::vector<Timer> timers;
    DWORD clock = 0;
    std::array<BYTE, 256> keys{};
    POINT cursor{0, 0};
    std::deque<Invalidation> invalidations;
    std::vector<HWND> modal; // the windows of the running modal loops, innermost last
};

System& sys();
Window* find(HWND handle);
// The window's top-left corner on the screen.
POINT screenOrigin(const Window& w);
// The topmost window whose parent chain ends in it (itself for a top-level window).
HWND topLevel(HWND window);

} // namespace win::detail
