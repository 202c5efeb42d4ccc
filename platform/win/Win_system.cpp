/*
 * Runs a window system in memory: windows are records in a map keyed by handle, with parents and
 * children linked by handle. A sent message calls the window's procedure at once, while a posted
 * one waits in a single queue until processMessages filters and dispatches it and then paints the
 * invalid areas. Time is a counter that advanceClock moves from timer to timer. A procedure may
 * destroy windows, its own included, so code that still needs a window after a send looks it up
 * again.
 */
#include "platform/win/Win_system.h"
#include "platform/win/Win_dialogs.h"

#include "platform/win/Win_services.h"
#include "platform/win/Win_state.h"

#include <algorithm>
#include <charconv>

namespace win::detail {

// Never destroyed: windows of libraries unloaded or destroyed late at exit still find the registry.
System& sys() {
    static System* instance = new System;
    return *instance;
}

// The map does not move its entries, so the pointer holds while the window exists. Null comes back
// for a handle that names no window, the null handle included.
Window* find(HWND handle) {
    auto it = sys().windows.find(reinterpret_cast<uintptr_t>(handle));
    return it == sys().windows.end() ? nullptr : &it->second;
}

// Positions are relative to the parent, so they add up along the chain: a window at 10, 20 in a
// top-level window at 100, 50 starts at 110, 70.
POINT screenOrigin(const Window& w) {
    POINT p{w.x, w.y};
    for (Window* parent = find(w.parent); parent; parent = find(parent->parent)) {
        p.x += parent->x;
        p.y += parent->y;
    }
    return p;
}

// An unknown window gives null, which SetActiveWindow takes as having no active window.
HWND topLevel(HWND window) {
    Window* w = find(window);
    while (w && find(w->parent))
        w = find(w->parent);
    return w ? w->handle : nullptr;
}

} // namespace win::detail

using namespace win::detail;

namespace {

// Takes the handle only out of the parent's list; the window's own parent field is left for the
// caller to change.
void unlinkFromParent(Window& w) {
    if (Window* parent = find(w.parent))
        std::erase(parent->children, w.handle);
}

// The smallest rectangle around both, which may take in space that neither covers: 0 to 10 and 20
// to 30 become 0 to 30.
RECT unite(const RECT& a, const RECT& b) {
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

// Invalidates a window and, as their parent's painting covers them, its visible children under the area.
void invalidate(Window& w, RECT area, bool erase) {
    area.left = std::max<LONG>(area.left, 0);
    area.top = std::max<LONG>(area.top, 0);
    area.right = std::min<LONG>(area.right, w.width);
    area.bottom = std::min<LONG>(area.bottom, w.height);
    // Nothing left after clipping ends the descent here, so children outside the area stay valid.
    if (area.left >= area.right || area.top >= area.bottom)
        return;
    w.invalid = w.invalid ? unite(*w.invalid, area) : area;
    w.erase = w.erase || erase;
    for (HWND child : w.children) {
        Window* c = find(child);
        // Moves the area into the child's coordinates: 10 to 50 seen from a child at 30 is -20 to
        // 20, and the child's own clipping makes it 0 to 20.
        if (c && (c->style & WS_VISIBLE))
            invalidate(*c, RECT{area.left - c->x, area.top - c->y, area.right - c->x, area.bottom - c->y},
                       erase);
    }
}

// What a window covered in its parent is painted again when it goes: a closed dialog leaves no paint on
// the surface it shared with its owner.
void uncover(const Window& w) {
    // Must run while the window still counts as visible and its record exists, as both the style
    // and the old place are read here.
    if (Window* p = find(w.parent); p && (w.style & WS_VISIBLE))
        invalidate(*p, RECT{w.x, w.y, w.x + w.width, w.y + w.height}, true);
}

void invalidateWhole(HWND window) {
    if (Window* w = find(window))
        invalidate(*w, RECT{0, 0, w->width, w->height}, true);
}

// Paints the windows waiting for it, parents before children so that children stay on top.
void paintPending(HWND window) {
    Window* w = find(window);
    if (!w || !(w->style & WS_VISIBLE))
        return;
    if (w->invalid) {
        SendMessageW(window, WM_PAINT, 0, 0);
        if ((w = find(window)) == nullptr)
            return;
        w->invalid.reset(); // a window that does not paint must not be asked again and again
    }
    // The list has the topmost child first, so reversing it paints the lowest first. It is a copy
    // because a paint procedure may add or destroy children.
    std::vector<HWND> children(w->children.rbegin(), w->children.rend());
    for (HWND child : children)
        paintPending(child);
}

void paintAll() {
    // The handles are gathered before any painting, since a paint procedure may change the map
    // that this loop walks.
    std::vector<HWND> tops;
    for (auto& [id, w] : sys().windows)
        if (!find(w.parent))
            tops.push_back(w.handle);
    for (HWND top : tops)
        paintPending(top);
}

// Both forms of CreateWindowExW end here. The handle is chosen from the counter, so a destroyed
// window's handle is not given out again until the window system is reset.
HWND makeWindow(DWORD exStyle, const WCHAR* className, const WCHAR* caption, DWORD style, int x, int y,
                int width, int height, HWND parent, WNDPROC procedure, UINT classStyle) {
    System& s = sys();
    uintptr_t id = s.nextHandle;
    s.nextHandle += 4; // handles are multiples of four, as on Windows
    HWND handle = reinterpret_cast<HWND>(id);
    Window w;
    w.handle = handle;
    w.className = className ? className : u"";
    w.caption = caption ? caption : u"";
    w.style = style;
    w.exStyle = exStyle;
    w.classStyle = classStyle;
    // A parent that does not exist is stored as null, which makes the window a top-level one.
    w.parent = find(parent) ? parent : nullptr;
    w.x = x;
    w.y = y;
    w.width = std::max(width, 0);
    w.height = std::max(height, 0);
    w.procedure = procedure;
    // The record and the link to the parent are in place before WM_CREATE, so the procedure can
    // already use the handle and create children in it.
    s.windows[id] = std::move(w);
    if (Window* p = find(parent))
        p->children.insert(p->children.begin(), handle);
    SendMessageW(handle, WM_CREATE, 0, 0);
    // Looked up again because WM_CREATE may have destroyed, hidden or resized the window.
    if (Window* created = find(handle); created && (created->style & WS_VISIBLE))
        invalidateWhole(handle);
    return handle;
}

// An empty field matches nothing, so an empty search text does not pick the first unnamed window.
bool matches(const std::u16string& a, std::u16string_view b) {
    return !a.empty() && a == b;
}

// Reads "65536", "#65536" and "0x10000" as the same handle. The whole text must be a number and
// the window must exist; otherwise the answer is null and the caller goes on to names.
HWND parseHandle(std::u16string_view text) {
    std::string digits;
    for (char16_t c : text) {
        if (c > 0x7f)
            return nullptr;
        digits += char(c);
    }
    int base = 10;
    std::string_view v = digits;
    if (v.starts_with("#"))
        v.remove_prefix(1);
    if (v.starts_with("0x") || v.starts_with("0X")) {
        v.remove_prefix(2);
        base = 16;
    }
    uintptr_t value = 0;
    auto [end, error] = std::from_chars(v.data(), v.data() + v.size(), value, base);
    if (error != std::errc() || end != v.data() + v.size() || v.empty())
        return nullptr;
    HWND handle = reinterpret_cast<HWND>(value);
    return find(handle) ? handle : nullptr;
}

// Each child is followed by its own descendants before its next sibling, with the topmost child
// first.
void collect(HWND window, std::vector<HWND>& out) {
    Window* w = find(window);
    if (!w)
        return;
    for (HWND child : w->children) {
        out.push_back(child);
        collect(child, out);
    }
}

// The first window of the list that the text names: by name, then caption, then class name.
// A shown window before a hidden one of the same name: a person can only reach the one shown (a form
// that keeps a hidden control beside the shown one of the same name).
HWND firstMatch(const std::vector<HWND>& list, std::u16string_view text) {
    // The visibility pass is the outer loop, so a shown window that matches only by class name
    // wins over a hidden one that matches by name.
    for (bool shownOnly : {true, false})
        for (auto field : {&Window::name, &Window::caption, &Window::className})
            for (HWND h : list)
                if (Window* w = find(h); w && matches(w->*field, text) && (!shownOnly || IsWindowVisible(h)))
                    return h;
    return nullptr;
}

} // namespace

WORD RegisterClassW(const WNDCLASSW* windowClass) {
    if (!windowClass || !windowClass->lpszClassName || !*windowClass->lpszClassName)
        return 0;
    std::u16string name = windowClass->lpszClassName;
    if (sys().classes.count(name))
        return 0; // already registered, as Windows refuses
    // The class keeps its own copy of the name, as the caller's text may go away. Entries of this
    // map stay in place and outlive UnregisterClassW, so the pointer in a WNDCLASSW that
    // GetClassInfoW gave out stays good.
    auto& owned = sys().classNames[name];
    owned = name;
    WNDCLASSW copy = *windowClass;
    copy.lpszClassName = owned.c_str();
    sys().classes[name] = copy;
    return WORD(sys().classes.size());
}

BOOL UnregisterClassW(const WCHAR* className, HINSTANCE) {
    return className && sys().classes.erase(className) ? TRUE : FALSE;
}

BOOL GetClassInfoW(HINSTANCE, const WCHAR* className, WNDCLASSW* windowClass) {
    if (!className || !windowClass)
        return FALSE;
    auto it = sys().classes.find(className);
    if (it == sys().classes.end())
        return FALSE;
    *windowClass = it->second;
    return TRUE;
}

// Holds the behaviour that a procedure falls back on. The caption is read and written here, so a
// procedure that answers the text messages itself decides what the text functions see.
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = find(window);
    if (!w)
        return 0;
    switch (message) {
    case WM_SETTEXT:
        w->caption = lParam ? reinterpret_cast<const WCHAR*>(lParam) : u"";
        return TRUE;
    case WM_GETTEXTLENGTH:
        return LRESULT(w->caption.size());
    case WM_GETTEXT: {
        if (wParam == 0 || !lParam)
            return 0;
        auto* buffer = reinterpret_cast<WCHAR*>(lParam);
        // wParam counts the closing zero: for "Hello" and a size of 4, "Hel" is copied and the
        // answer is 3.
        size_t n = std::min<size_t>(w->caption.size(), wParam - 1);
        std::copy_n(w->caption.data(), n, buffer);
        buffer[n] = 0;
        return LRESULT(n);
    }
    case WM_PAINT:
        // Counts as painting: the waiting area is dropped without drawing anything.
        w->invalid.reset();
        return 0;
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_NCHITTEST:
        return HTCLIENT;
    case WM_MOUSEWHEEL: // an unhandled wheel goes up to the parent, as on Windows
        return w->parent ? SendMessageW(w->parent, message, wParam, lParam) : 0;
    case WM_ERASEBKGND:
        return 0;
    default:
        return 0;
    }
}

LRESULT CallWindowProcW(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return procedure ? procedure(window, message, wParam, lParam) : 0;
}

// A class name that is not registered still makes a window, with the default procedure. The class
// is read only now, so unregistering it later does not affect the window.
HWND CreateWindowExW(DWORD exStyle, const WCHAR* className, const WCHAR* caption, DWORD style, int x, int y,
                     int width, int height, HWND parent, HANDLE, HINSTANCE, void*) {
    WNDPROC procedure = DefWindowProcW;
    UINT classStyle = 0;
    if (className) {
        auto it = sys().classes.find(className);
        if (it != sys().classes.end()) {
            procedure = it->second.lpfnWndProc ? it->second.lpfnWndProc : DefWindowProcW;
            classStyle = it->second.style;
        }
    }
    return makeWindow(exStyle, className, caption, style, x, y, width, height, parent, procedure, classStyle);
}

// Takes the procedure directly instead of looking up a class, and makes the window visible
// whatever the style says.
HWND CreateWindowExW(DWORD exStyle, const WCHAR* className, const WCHAR* caption, DWORD style, int x, int y,
                     int width, int height, HWND parent, WNDPROC procedure) {
    return makeWindow(exStyle, className, caption, style | WS_VISIBLE, x, y, width, height, parent, procedure,
                      0);
}

BOOL DestroyWindow(HWND window) {
    Window* w = find(window);
    if (!w)
        return FALSE;
    // Children first, as Windows destroys them.
    std::vector<HWND> children = w->children;
    for (HWND child : children)
        DestroyWindow(child);
    System& s = sys();
    // Capture and focus are given up while the record still exists, so that the window can still
    // be told of the loss.
    if (s.capture == window)
        ReleaseCapture();
    if (s.focus == window)
        SetFocus(nullptr);
    SendMessageW(window, WM_DESTROY, 0, 0);
    // The procedure may have destroyed the window itself while handling WM_DESTROY; then the rest
    // is already done.
    if ((w = find(window)) == nullptr)
        return TRUE;
    // Needs the window's place and its parent, so it comes before the unlinking and the erase.
    uncover(*w);
    unlinkFromParent(*w);
    if (s.active == window)
        s.active = nullptr;
    if (s.hover == window)
        s.hover = nullptr;
    // Timers and queued messages go with the window, so nothing is delivered later for a handle
    // that no longer exists.
    std::erase_if(s.timers, [window](const Timer& t) { return t.window == window; });
    std::erase_if(s.queue, [window](const MSG& m) { return m.hwnd == window; });
    s.windows.erase(reinterpret_cast<uintptr_t>(window));
    return TRUE;
}

BOOL IsWindow(HWND window) {
    return find(window) != nullptr;
}

HWND GetParent(HWND window) {
    Window* w = find(window);
    return w ? w->parent : nullptr;
}

// Refuses the window itself and its descendants as the parent: a circle would keep the loops that
// climb the parents from ending. The position is kept as it is and now counts from the new parent.
// Null is the answer both for a refusal and for a window that had no parent.
HWND SetParent(HWND window, HWND parent) {
    Window* w = find(window);
    if (!w || (parent && !find(parent)) || window == parent || (parent && IsChild(window, parent)))
        return nullptr;
    HWND previous = w->parent;
    unlinkFromParent(*w);
    w->parent = parent;
    if (Window* p = find(parent))
        p->children.insert(p->children.begin(), window);
    if (w->style & WS_VISIBLE)
        invalidateWhole(window);
    return previous ? previous : reinterpret_cast<HWND>(0);
}

HWND GetWindow(HWND window, UINT relation) {
    Window* w = find(window);
    if (!w)
        return nullptr;
    if (relation == GW_CHILD)
        return w->children.empty() ? nullptr : w->children.front();
    if (relation == GW_OWNER)
        return nullptr;
    std::vector<HWND> siblings;
    // Siblings come topmost first. Top-level windows have no such list and are taken from the map,
    // in the order of their handles.
    if (Window* p = find(w->parent)) {
        siblings = p->children;
    } else {
        for (auto& [id, other] : sys().windows)
            if (!find(other.parent))
                siblings.push_back(other.handle);
    }
    auto it = std::find(siblings.begin(), siblings.end(), window);
    switch (relation) {
    case GW_HWNDFIRST:
        return siblings.front();
    case GW_HWNDLAST:
        return siblings.back();
    case GW_HWNDNEXT:
        return it + 1 < siblings.end() ? *(it + 1) : nullptr;
    case GW_HWNDPREV:
        return it > siblings.begin() ? *(it - 1) : nullptr;
    default:
        return nullptr;
    }
}

// Finds a parent at any height above the window. A window is not its own child, and a null parent
// has no children here.
BOOL IsChild(HWND parent, HWND window) {
    for (Window* w = find(window); w; w = find(w->parent))
        if (w->parent == parent && parent)
            return TRUE;
    return FALSE;
}

LONG_PTR GetWindowLongPtrW(HWND window, int index) {
    Window* w = find(window);
    if (!w)
        return 0;
    switch (index) {
    case GWL_STYLE:
        return LONG_PTR(w->style);
    case GWL_EXSTYLE:
        return LONG_PTR(w->exStyle);
    case GWLP_WNDPROC:
        return reinterpret_cast<LONG_PTR>(w->procedure);
    case GWLP_USERDATA:
        return w->userData;
    case GWLP_ID:
        return w->id;
    default:
        return 0;
    }
}

// Only stores the value: changing the visible or disabled bit here sends no message and repaints
// nothing, unlike ShowWindow and EnableWindow. An unknown index changes nothing and answers 0.
LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value) {
    Window* w = find(window);
    if (!w)
        return 0;
    LONG_PTR previous = GetWindowLongPtrW(window, index);
    switch (index) {
    case GWL_STYLE:
        w->style = DWORD(value);
        break;
    case GWL_EXSTYLE:
        w->exStyle = DWORD(value);
        break;
    case GWLP_WNDPROC:
        w->procedure = reinterpret_cast<WNDPROC>(value);
        break;
    case GWLP_USERDATA:
        w->userData = value;
        break;
    case GWLP_ID:
        w->id = value;
        break;
    default:
        return 0;
    }
    return previous;
}

int GetClassNameW(HWND window, WCHAR* buffer, int size) {
    Window* w = find(window);
    if (!w || !buffer || size <= 0)
        return 0;
    size_t n = std::min<size_t>(w->className.size(), size_t(size - 1));
    std::copy_n(w->className.data(), n, buffer);
    buffer[n] = 0;
    return int(n);
}

// Goes through the procedure rather than to the caption, so that a control can take the text in
// its own way.
BOOL SetWindowTextW(HWND window, const WCHAR* text) {
    if (!find(window))
        return FALSE;
    SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
    return TRUE;
}

int GetWindowTextW(HWND window, WCHAR* buffer, int size) {
    if (!buffer || size <= 0)
        return 0;
    // Leaves an empty text in the buffer when the window is unknown or its procedure writes
    // nothing.
    buffer[0] = 0;
    return int(SendMessageW(window, WM_GETTEXT, WPARAM(size), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthW(HWND window) {
    return int(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0));
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
    // With SWP_NOZORDER the null in the second place is not read, so the window keeps its place
    // among its siblings.
    return SetWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER);
}

BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
    Window* w = find(window);
    if (!w)
        return FALSE;
    // Compared before anything is stored. Both flags decide later which messages go out, so a call
    // that changes nothing sends neither WM_MOVE nor WM_SIZE.
    bool moved = !(flags & SWP_NOMOVE) && (w->x != x || w->y != y);
    bool sized = !(flags & SWP_NOSIZE) && (w->width != width || w->height != height);
    // The parent must repaint the place that the window leaves, and that place is known only until
    // the new values are stored.
    if ((moved || sized) && (w->style & WS_VISIBLE))
        if (Window* p = find(w->parent))
            invalidate(*p, RECT{w->x, w->y, w->x + w->width, w->y + w->height}, true);
    if (!(flags & SWP_NOMOVE)) {
        w->x = x;
        w->y = y;
    }
    if (!(flags & SWP_NOSIZE)) {
        w->width = std::max(width, 0);
        w->height = std::max(height, 0);
    }
    if (!(flags & SWP_NOZORDER)) {
        if (Window* p = find(w->parent)) {
            auto& list = p->children;
            // Taken out first, so that the window appears in the list once.
            std::erase(list, window);
            if (insertAfter == HWND_BOTTOM) {
                list.push_back(window);
            } else {
                // A sibling as insertAfter puts the window directly below it; a handle not in the
                // list puts it on top. In a list A, B, C, moving C after A gives A, C, B.
                auto after = std::find(list.begin(), list.end(), insertAfter);
                list.insert(after == list.end() ? list.begin() : after + 1, window);
            }
        }
    }
    if (flags & SWP_SHOWWINDOW)
        ShowWindow(window, SW_SHOW);
    if (flags & SWP_HIDEWINDOW)
        ShowWindow(window, SW_HIDE);
    // Showing or hiding has sent messages that may have destroyed the window. The same check
    // stands before each later step.
    if ((w = find(window)) == nullptr)
        return TRUE;
    if (moved)
        SendMessageW(window, WM_MOVE, 0, MAKELPARAM(x, y));
    if (sized && find(window))
        SendMessageW(window, WM_SIZE, 0, MAKELPARAM(width, height));
    if ((moved || sized) && find(window))
        invalidateWhole(window);
    return TRUE;
}

BOOL GetWindowRect(HWND window, RECT* rect) {
    Window* w = find(window);
    if (!w || !rect)
        return FALSE;
    POINT origin = screenOrigin(*w);
    *rect = RECT{origin.x, origin.y, origin.x + w->width, origin.y + w->height};
    return TRUE;
}

// A window here has no frame, so the client area is as large as the window and only the origin
// differs from GetWindowRect.
BOOL GetClientRect(HWND window, RECT* rect) {
    Window* w = find(window);
    if (!w || !rect)
        return FALSE;
    *rect = RECT{0, 0, w->width, w->height};
    return TRUE;
}

BOOL ClientToScreen(HWND window, POINT* point) {
    Window* w = find(window);
    if (!w || !point)
        return FALSE;
    POINT origin = screenOrigin(*w);
    point->x += origin.x;
    point->y += origin.y;
    return TRUE;
}

BOOL ScreenToClient(HWND window, POINT* point) {
    Window* w = find(window);
    if (!w || !point)
        return FALSE;
    POINT origin = screenOrigin(*w);
    point->x -= origin.x;
    point->y -= origin.y;
    return TRUE;
}

// Answers whether the window was visible before, not whether the call worked. A call that changes
// nothing returns early and sends no message.
BOOL ShowWindow(HWND window, int command) {
    Window* w = find(window);
    if (!w)
        return FALSE;
    bool wasVisible = w->style & WS_VISIBLE;
    bool show = command != SW_HIDE;
    if (show == wasVisible)
        return wasVisible;
    System& s = sys();
    if (!show) {
        // Comes before the style changes, because uncover skips a window that is not visible.
        uncover(*w);
        // Focus and capture cannot stay inside a hidden window, so one held by a descendant is
        // given up as well.
        if (s.focus && (s.focus == window || IsChild(window, s.focus)))
            SetFocus(nullptr);
        if (s.capture && (s.capture == window || IsChild(window, s.capture)))
            ReleaseCapture();
    }
    // The messages about the lost focus or capture may have destroyed the window.
    if ((w = find(window)) == nullptr)
        return wasVisible;
    w->style = show ? (w->style | WS_VISIBLE) : (w->style & ~WS_VISIBLE);
    // A pop-up window (a dialog) opens above its siblings, so that a modal dialog shown from a modeless
    // one takes the clicks made on it.
    if (show && (w->style & WS_POPUP))
        if (Window* p = find(w->parent)) {
            std::erase(p->children, window);
            p->children.insert(p->children.begin(), window);
        }
    SendMessageW(window, WM_SHOWWINDOW, show, 0);
    if (show)
        invalidateWhole(window);
    return wasVisible;
}

// A hidden parent hides its children: the whole chain must have the style, not just the window
// itself.
BOOL IsWindowVisible(HWND window) {
    Window* w = find(window);
    if (!w)
        return FALSE;
    for (; w; w = find(w->parent))
        if (!(w->style & WS_VISIBLE))
            return FALSE;
    return TRUE;
}

// Answers whether the window was disabled before. The focus is left where it is.
BOOL EnableWindow(HWND window, BOOL enable) {
    Window* w = find(window);
    if (!w)
        return FALSE;
    bool wasDisabled = w->style & WS_DISABLED;
    if (wasDisabled == !enable)
        return wasDisabled;
    if (!enable) {
        // Sent while the window is still enabled, so that it can end a drag or a similar action
        // before the capture is taken away.
        SendMessageW(window, WM_CANCELMODE, 0, 0);
        if (sys().capture == window)
            ReleaseCapture();
    }
    if ((w = find(window)) == nullptr)
        return wasDisabled;
    w->style = enable ? (w->style & ~WS_DISABLED) : (w->style | WS_DISABLED);
    SendMessageW(window, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled;
}

// Looks at the window's own style only; DispatchMessageW climbs the parents itself where their
// state matters.
BOOL IsWindowEnabled(HWND window) {
    Window* w = find(window);
    return w && !(w->style & WS_DISABLED);
}

namespace {

// The deepest visible, enabled child of the window that contains the point (in the window's client
// coordinates), the window itself when none does; null when the window lets the point through.
HWND hitChild(HWND window, POINT p) {
    Window* w = find(window);
    if (!w)
        return nullptr;
    // A copy, since the hit test sends messages that may change the list. The order is topmost
    // first, so the first hit is the one on top.
    std::vector<HWND> children = w->children;
    for (HWND child : children) {
        Window* c = find(child);
        if (!c || !(c->style & WS_VISIBLE) || (c->style & WS_DISABLED))
            continue;
        // The right and bottom edges lie outside: a child at 10 with a width of 5 takes 10 to 14.
        // When the child lets the point through, the search goes on with the siblings below it.
        if (p.x >= c->x && p.x < c->x + c->width && p.y >= c->y && p.y < c->y + c->height)
            if (HWND hit = hitChild(child, POINT{p.x - c->x, p.y - c->y}))
                return hit;
    }
    POINT screen = p;
    // WM_NCHITTEST carries screen coordinates, while the search works in those of the window.
    ClientToScreen(window, &screen);
    if (SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y)) == HTTRANSPARENT)
        return nullptr;
    return window;
}

} // namespace

HWND WindowFromPoint(POINT point) {
    // Top-level windows: the most recently created (or activated) one is on top.
    std::vector<HWND> tops;
    // The map runs in the order of the handles, so later windows come later in this list, and the
    // list is walked from its end. With A, B and C where A is active, the list becomes B, C, A and
    // the order tried is A, C, B.
    for (auto& [id, w] : sys().windows)
        if (!find(w.parent))
            tops.push_back(w.handle);
    HWND active = sys().active;
    if (active && find(active))
        std::stable_partition(tops.begin(), tops.end(), [active](HWND h) { return h != active; });
    // Topmost windows stay above the active one.
    std::stable_partition(tops.begin(), tops.end(),
                          [](HWND h) { return !(find(h)->exStyle & WS_EX_TOPMOST); });
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
        Window* w = find(*it);
        if (!w || !(w->style & WS_VISIBLE) || (w->style & WS_DISABLED))
            continue;
        if (point.x >= w->x && point.x < w->x + w->width && point.y >= w->y && point.y < w->y + w->height)
            if (HWND hit = hitChild(*it, POINT{point.x - w->x, point.y - w->y}))
                return hit;
    }
    return nullptr;
}

// Calls the procedure directly and past the queue, so it has run completely when this returns. An
// unknown window answers 0, the same as many handled messages.
LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = find(window);
    if (!w || !w->procedure)
        return 0;
    return w->procedure(window, message, wParam, lParam);
}

// A null window is allowed and makes a message that belongs to no window. The time and the cursor
// are those of the posting, not of the delivery.
BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (window && !find(window))
        return FALSE;
    sys().queue.push_back(MSG{window, message, wParam, lParam, sys().clock, sys().cursor});
    return TRUE;
}

void PostQuitMessage(int exitCode) {
    PostMessageW(nullptr, WM_QUIT, WPARAM(exitCode), 0);
}

// Gives the oldest message that fits. A window also stands for its descendants, a null window for
// all messages, and the range 0 to 0 for all kinds.
BOOL PeekMessageW(MSG* message, HWND window, UINT first, UINT last, UINT remove) {
    auto& queue = sys().queue;
    for (auto it = queue.begin(); it != queue.end(); ++it) {
        bool windowMatches = !window || it->hwnd == window || IsChild(window, it->hwnd);
        bool rangeMatches = (first == 0 && last == 0) || (it->message >= first && it->message <= last);
        if (windowMatches && rangeMatches) {
            if (message)
                *message = *it;
            // The erase makes the iterator unusable, which is fine only because the function
            // returns right after it.
            if (remove & PM_REMOVE)
                queue.erase(it);
            return TRUE;
        }
    }
    return FALSE;
}

LRESULT DispatchMessageW(const MSG* message) {
    if (!message)
        return 0;
    // A timer set with a callback carries it in lParam. The callback gets the message instead of
    // the window procedure.
    if (message->message == WM_TIMER && message->lParam) {
        auto procedure = reinterpret_cast<TIMERPROC>(message->lParam);
        procedure(message->hwnd, WM_TIMER, message->wParam, message->time);
        return 0;
    }
    // A press that was queued before a modal window disabled its target is input to a disabled window:
    // the system gives it to no one, so the window behind a dialog never takes the mouse.
    if (message->message >= WM_LBUTTONDOWN && message->message <= WM_MBUTTONDBLCLK)
        for (HWND w = message->hwnd; w; w = GetParent(w)) {
            if (!IsWindowEnabled(w))
                return 0;
            // An owned pop-up (a dialog) answers for itself, whatever its owner's state.
            if (GetWindowLongPtrW(w, GWL_STYLE) & WS_POPUP)
                break;
        }
    return SendMessageW(message->hwnd, message->message, message->wParam, message->lParam);
}

HWND SetFocus(HWND window) {
    System& s = sys();
    if (window && !find(window))
        return nullptr;
    HWND previous = s.focus;
    // Counted even when nothing changes: a window told it loses the focus may keep it by setting it again.
    unsigned change = ++s.focusChanges;
    // Suppose A has the focus and SetFocus(B) makes the count 5. If A calls SetFocus(A) on
    // WM_KILLFOCUS, the count becomes 6 and that call ends here; the outer call sees 6 instead of
    // 5 and leaves the focus with A.
    if (previous == window)
        return previous;
    if (previous && find(previous)) {
        SendMessageW(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
        // The losing window took the focus elsewhere (or back) while it was told: that change stands.
        if (s.focusChanges != change)
            return previous;
    }
    // The new window is checked again, as it may have been destroyed while the old one was told.
    // Until here GetFocus still named the old window.
    s.focus = window && find(window) ? window : nullptr;
    if (s.focus) {
        HWND top = topLevel(s.focus);
        // The top-level window is activated before WM_SETFOCUS, so the message finds its own
        // window active.
        if (top != s.active)
            SetActiveWindow(top);
        SendMessageW(s.focus, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
    }
    return previous;
}

HWND GetFocus() {
    return sys().focus;
}

// Null gives the capture up, and an unknown window changes nothing. The new holder is stored
// before the old one is told, so the old one already sees it in GetCapture.
HWND SetCapture(HWND window) {
    System& s = sys();
    HWND previous = s.capture;
    if (window && !find(window))
        return previous;
    s.capture = window;
    if (previous && previous != window)
        SendMessageW(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(window));
    return previous;
}

BOOL ReleaseCapture() {
    System& s = sys();
    HWND previous = s.capture;
    // Cleared before the message, so a handler that calls ReleaseCapture again finds no holder and
    // no second message follows.
    s.capture = nullptr;
    if (previous)
        SendMessageW(previous, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture() {
    return sys().capture;
}

HWND GetActiveWindow() {
    return sys().active;
}

// A child stands for its top-level window, and null leaves no window active. The old window is
// told before the new one, each with the other's handle.
HWND SetActiveWindow(HWND window) {
    System& s = sys();
    HWND top = topLevel(window);
    HWND previous = s.active;
    if (top == previous)
        return previous;
    s.active = top;
    if (previous && find(previous))
        SendMessageW(previous, WM_ACTIVATE, 0 /* WA_INACTIVE */, reinterpret_cast<LPARAM>(top));
    if (top)
        SendMessageW(top, WM_ACTIVATE, 1 /* WA_ACTIVE */, reinterpret_cast<LPARAM>(previous));
    return previous;
}

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC procedure) {
    System& s = sys();
    if (window && !find(window))
        return 0;
    // Windows keeps timers above 0x7FFFFFFF ms and below 10 ms at those bounds.
    elapse = std::clamp<UINT>(elapse, 10, 0x7FFFFFFF);
    if (!window) {
        // A timer without a window gets a fresh id.
        static UINT_PTR nextId = 0x7000;
        // The id given by the caller is replaced. The counter is not part of the window system's
        // state, so a reset does not start it again.
        id = ++nextId;
    }
    // Setting a timer again with the same window and id replaces it and starts its wait anew from
    // the present clock.
    std::erase_if(s.timers, [&](const Timer& t) { return t.window == window && t.id == id; });
    s.timers.push_back(Timer{window, id, elapse, s.clock + elapse, procedure});
    // An answer of 0 means failure, so a window's timer with the id 0 is answered with 1, though
    // it is stored under 0.
    return window ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND window, UINT_PTR id) {
    System& s = sys();
    auto removed = std::erase_if(s.timers, [&](const Timer& t) { return t.window == window && t.id == id; });
    // A tick may already be queued; removing it too means that none arrives after the timer is
    // killed.
    std::erase_if(s.queue,
                  [&](const MSG& m) { return m.message == WM_TIMER && m.hwnd == window && m.wParam == id; });
    return removed ? TRUE : FALSE;
}

DWORD GetTickCount() {
    return sys().clock;
}

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
    Window* w = find(window);
    if (!w)
        return FALSE;
    RECT area = rect ? *rect : RECT{0, 0, w->width, w->height};
    auto& log = sys().invalidations;
    // Keeps the latest 4096 entries and lets the oldest go. An entry holds the area as asked for,
    // before clipping, and the children that are invalidated along with the window get none of
    // their own.
    if (log.size() >= 4096)
        log.pop_front();
    log.push_back(win::Invalidation{window, area, erase != FALSE});
    invalidate(*w, area, erase);
    return TRUE;
}

BOOL ValidateRect(HWND window, const RECT*) {
    Window* w = find(window);
    if (!w)
        return FALSE;
    w->invalid.reset();
    w->erase = false;
    return TRUE;
}

// Answers FALSE and an empty rectangle when nothing waits. Otherwise the rectangle is the one
// around all areas joined since the last painting, so it may be larger than any one of them.
BOOL GetUpdateRect(HWND window, RECT* rect, BOOL) {
    Window* w = find(window);
    if (!w || !w->invalid) {
        if (rect)
            *rect = RECT{0, 0, 0, 0};
        return FALSE;
    }
    if (rect)
        *rect = *w->invalid;
    return TRUE;
}

// Paints the window and its visible descendants at once, without waiting for the queue to empty.
BOOL UpdateWindow(HWND window) {
    if (!find(window))
        return FALSE;
    paintPending(window);
    return TRUE;
}

namespace win {

InputSource::~InputSource() = default;

void setInputSource(InputSource* source) {
    sys().source = source;
}

InputSource* inputSource() {
    return sys().source;
}

// Hands the former filter back, so that a caller can put it in place again afterwards.
MessageFilter setMessageFilter(MessageFilter filter) {
    MessageFilter previous = std::move(sys().filter);
    sys().filter = std::move(filter);
    return previous;
}

IdleHandler setIdleHandler(IdleHandler handler) {
    IdleHandler previous = std::move(sys().idle);
    sys().idle = std::move(handler);
    return previous;
}

// Messages that the handler posts are delivered before this returns.
void runIdle() {
    IdleHandler idle = sys().idle; // a copy: the handler may replace itself
    if (idle)
        idle();
    processMessages();
}

// Runs until the queue is empty, which includes messages posted by the procedures it calls. The
// count covers everything taken out, filtered messages and WM_QUIT too.
int processMessages() {
    int delivered = 0;
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        ++delivered;
        // Quitting ends no loop here: a modal loop ends by its own condition or for want of input.
        if (message.message == WM_QUIT)
            continue;
        MessageFilter filter = sys().filter; // a copy: the filter may replace itself
        if (filter && filter(message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // Painting waits for the empty queue, so several invalidations of one window lead to a single
    // WM_PAINT.
    paintAll();
    return delivered;
}

// Enters a null window in the list of modal loops, which modalWindow passes over.
bool runModalLoop(const std::function<bool()>& done) {
    return runModalWindow(nullptr, done);
}

bool runModalWindow(HWND window, const std::function<bool()>& done) {
    // The system cancels the mouse capture when a modal window takes over: a capture left by the click
    // that opened the dialog would otherwise send the dialog's clicks to the window behind it.
    ReleaseCapture();
    sys().modal.push_back(window);
    // Takes the entry off on each way out of the loop, an exception included.
    struct Leave {
        ~Leave() {
            if (!sys().modal.empty()) // a reset of the window system inside the loop emptied it
                sys().modal.pop_back();
        }
    } leave;
    // The condition is asked after the messages and again after the idle work, so no further input
    // is drawn once it holds. With no source, or none of its input left, the loop does not wait:
    // it delivers what is queued and answers the condition as it then stands.
    for (;;) {
        processMessages();
        if (done())
            return true;
        runIdle();
        if (done())
            return true;
        InputSource* source = sys().source;
        if (!source || !source->next()) {
            processMessages();
            return done();
        }
    }
}

// Searches from the innermost loop outwards and skips windows that have been destroyed meanwhile.
HWND modalWindow() {
    for (auto it = sys().modal.rbegin(); it != sys().modal.rend(); ++it)
        if (*it && IsWindow(*it))
            return *it;
    return nullptr;
}

// Stops at each due time on the way, so a callback sees the clock at its own time. From 0, timers
// of 10 and 25 ms and an advance of 30 give ticks at 10, 20, 25 and 30.
void advanceClock(DWORD milliseconds) {
    System& s = sys();
    DWORD end = s.clock + milliseconds;
    for (;;) {
        // Searched anew in each round, because handlers may set or kill timers and that makes
        // earlier iterators unusable.
        auto due = std::min_element(s.timers.begin(), s.timers.end(),
                                    [](const Timer& a, const Timer& b) { return a.due < b.due; });
        if (due == s.timers.end() || due->due > end)
            break;
        s.clock = due->due;
        // Moved on before the tick is delivered, so the handler may kill or replace this very
        // timer. SetTimer's lower bound of 10 ms makes each step go forward.
        due->due += due->interval;
        PostMessageW(due->window, WM_TIMER, due->id, reinterpret_cast<LPARAM>(due->procedure));
        processMessages();
    }
    s.clock = end;
}

DWORD clock() {
    return sys().clock;
}

// A copy of the present state that does not follow later changes; an unknown window gives a
// default one. Its visible flag is the window's own style, whatever its parents are.
WindowInfo windowInfo(HWND window) {
    Window* w = find(window);
    if (!w)
        return WindowInfo{};
    return WindowInfo{w->handle,
                      w->className,
                      w->name,
                      w->caption,
                      w->parent,
                      w->x,
                      w->y,
                      w->width,
                      w->height,
                      (w->style & WS_VISIBLE) != 0,
                      !(w->style & WS_DISABLED)};
}

std::vector<WindowInfo> windows() {
    std::vector<WindowInfo> result;
    for (auto& [id, w] : sys().windows)
        result.push_back(windowInfo(w.handle));
    return result;
}

bool setWindowBounds(HWND window, int x, int y, int width, int height) {
    return SetWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER) != FALSE;
}

// The name is apart from the caption: no message is sent and the window's text stays. findWindow
// tries it before the other fields.
bool setWindowName(HWND window, std::u16string_view name) {
    Window* w = find(window);
    if (!w)
        return false;
    w->name = name;
    return true;
}

// Tries the text as a handle first. With a parent, only its descendants count, and a handle from
// elsewhere is then searched for as plain text.
HWND findWindow(std::u16string_view text, HWND parent) {
    if (HWND handle = parseHandle(text))
        if (!parent || IsChild(parent, handle))
            return handle;
    if (parent)
        return firstMatch(descendants(parent), text);
    std::vector<HWND> tops, all;
    for (auto& [id, w] : sys().windows) {
        all.push_back(w.handle);
        if (!find(w.parent))
            tops.push_back(w.handle);
    }
    // Top-level windows are tried completely before the rest, so one that matches by class name
    // wins over a child that matches by name.
    if (HWND top = firstMatch(tops, text))
        return top;
    return firstMatch(all, text);
}

std::vector<HWND> descendants(HWND window) {
    std::vector<HWND> result;
    collect(window, result);
    return result;
}

// Null asks for the entries of all windows. Those of a destroyed window stay in the log until they
// are cleared or pushed out.
std::vector<Invalidation> invalidations(HWND window) {
    std::vector<Invalidation> out;
    for (const Invalidation& i : sys().invalidations)
        if (!window || i.window == window)
            out.push_back(i);
    return out;
}

void clearInvalidations() {
    sys().invalidations.clear();
}

void resetWindowSystem() {
    System& s = sys();
    InputSource* source = s.source;
    // Drops all windows without sending WM_DESTROY. Handles start again from the first value, so
    // one kept from before the reset may name a new window.
    s = System{};
    s.source = source; // the source belongs to its owner, which outlives a reset
    detail::resetServices();
}

} // namespace win
