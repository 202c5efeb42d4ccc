/*
 * Simulates a US keyboard and a mouse for the program's windows. A simulated action first updates
 * the shared state behind sys(), such as key bits, cursor and hovered window, then posts the
 * matching Windows message and calls win::processMessages if a window is there to take it. That
 * order matters, because message flags and character translation read the state. Key-down messages
 * become characters in TranslateMessage, through the same key table that typing text and naming
 * keys search the other way round. Queries answer from the shared state, the table or fixed
 * values.
 */
#include "platform/win/Win_input.h"

#include "platform/win/Win_state.h"

#include <algorithm>
#include <cstring>

using namespace win::detail;

namespace {

// The US keyboard: a key's scan code and its characters without and with Shift.
struct KeyInfo {
    UINT vk;
    UINT scan;
    char16_t plain;
    char16_t shifted;
};

// Row order matters where a scan code occurs twice: MAPVK_VSC_TO_VK takes the first row, so 0x53
// gives VK_DELETE and not VK_DECIMAL further down. A character of 0 means that the key types
// nothing.
constexpr KeyInfo keyTable[] = {
    {VK_ESCAPE, 0x01, 27, 27},
    {'1', 0x02, '1', '!'},
    {'2', 0x03, '2', '@'},
    {'3', 0x04, '3', '#'},
    {'4', 0x05, '4', '$'},
    {'5', 0x06, '5', '%'},
    {'6', 0x07, '6', '^'},
    {'7', 0x08, '7', '&'},
    {'8', 0x09, '8', '*'},
    {'9', 0x0A, '9', '('},
    {'0', 0x0B, '0', ')'},
    {VK_OEM_MINUS, 0x0C, '-', '_'},
    {VK_OEM_PLUS, 0x0D, '=', '+'},
    {VK_BACK, 0x0E, 8, 8},
    {VK_TAB, 0x0F, 9, 9},
    {'Q', 0x10, 'q', 'Q'},
    {'W', 0x11, 'w', 'W'},
    {'E', 0x12, 'e', 'E'},
    {'R', 0x13, 'r', 'R'},
    {'T', 0x14, 't', 'T'},
    {'Y', 0x15, 'y', 'Y'},
    {'U', 0x16, 'u', 'U'},
    {'I', 0x17, 'i', 'I'},
    {'O', 0x18, 'o', 'O'},
    {'P', 0x19, 'p', 'P'},
    {VK_OEM_4, 0x1A, '[', '{'},
    {VK_OEM_6, 0x1B, ']', '}'},
    {VK_RETURN, 0x1C, 13, 13},
    {VK_CONTROL, 0x1D, 0, 0},
    {'A', 0x1E, 'a', 'A'},
    {'S', 0x1F, 's', 'S'},
    {'D', 0x20, 'd', 'D'},
    {'F', 0x21, 'f', 'F'},
    {'G', 0x22, 'g', 'G'},
    {'H', 0x23, 'h', 'H'},
    {'J', 0x24, 'j', 'J'},
    {'K', 0x25, 'k', 'K'},
    {'L', 0x26, 'l', 'L'},
    {VK_OEM_1, 0x27, ';', ':'},
    {VK_OEM_7, 0x28, '\'', '"'},
    {VK_OEM_3, 0x29, '`', '~'},
    {VK_SHIFT, 0x2A, 0, 0},
    {VK_OEM_5, 0x2B, '\\', '|'},
    {'Z', 0x2C, 'z', 'Z'},
    {'X', 0x2D, 'x', 'X'},
    {'C', 0x2E, 'c', 'C'},
    {'V', 0x2F, 'v', 'V'},
    {'B', 0x30, 'b', 'B'},
    {'N', 0x31, 'n', 'N'},
    {'M', 0x32, 'm', 'M'},
    {VK_OEM_COMMA, 0x33, ',', '<'},
    {VK_OEM_PERIOD, 0x34, '.', '>'},
    {VK_OEM_2, 0x35, '/', '?'},
    {VK_MULTIPLY, 0x37, '*', '*'},
    {VK_MENU, 0x38, 0, 0},
    {VK_SPACE, 0x39, ' ', ' '},
    {VK_CAPITAL, 0x3A, 0, 0},
    {VK_F1, 0x3B, 0, 0},
    {VK_F1 + 1, 0x3C, 0, 0},
    {VK_F1 + 2, 0x3D, 0, 0},
    {VK_F1 + 3, 0x3E, 0, 0},
    {VK_F1 + 4, 0x3F, 0, 0},
    {VK_F1 + 5, 0x40, 0, 0},
    {VK_F1 + 6, 0x41, 0, 0},
    {VK_F1 + 7, 0x42, 0, 0},
    {VK_F1 + 8, 0x43, 0, 0},
    {VK_F1 + 9, 0x44, 0, 0},
    {VK_NUMLOCK, 0x45, 0, 0},
    {VK_HOME, 0x47, 0, 0},
    {VK_UP, 0x48, 0, 0},
    {VK_PRIOR, 0x49, 0, 0},
    {VK_SUBTRACT, 0x4A, '-', '-'},
    {VK_LEFT, 0x4B, 0, 0},
    {VK_RIGHT, 0x4D, 0, 0},
    {VK_ADD, 0x4E, '+', '+'},
    {VK_END, 0x4F, 0, 0},
    {VK_DOWN, 0x50, 0, 0},
    {VK_NEXT, 0x51, 0, 0},
    {VK_INSERT, 0x52, 0, 0},
    {VK_DELETE, 0x53, 0, 0},
    {VK_F1 + 10, 0x57, 0, 0},
    {VK_F1 + 11, 0x58, 0, 0},
    {VK_DIVIDE, 0x35, '/', '/'},
    {VK_DECIMAL, 0x53, '.', '.'},
    {VK_NUMPAD0, 0x52, '0', '0'},
    {VK_NUMPAD0 + 1, 0x4F, '1', '1'},
    {VK_NUMPAD0 + 2, 0x50, '2', '2'},
    {VK_NUMPAD0 + 3, 0x51, '3', '3'},
    {VK_NUMPAD0 + 4, 0x4B, '4', '4'},
    {VK_NUMPAD0 + 5, 0x4C, '5', '5'},
    {VK_NUMPAD0 + 6, 0x4D, '6', '6'},
    {VK_NUMPAD0 + 7, 0x47, '7', '7'},
    {VK_NUMPAD0 + 8, 0x48, '8', '8'},
    {VK_NUMPAD0 + 9, 0x49, '9', '9'},
    {VK_APPS, 0x5D, 0, 0},
};

const KeyInfo* keyInfo(UINT vk) {
    for (const KeyInfo& k : keyTable)
        if (k.vk == vk)
            return &k;
    return nullptr;
}

bool down(const BYTE* state, UINT vk) {
    return state[vk] & 0x80;
}

// The generic and the left-hand key of a modifier move together, as the keyboard driver keeps them.
void setKey(UINT vk, bool pressed) {
    auto& keys = sys().keys;
    auto apply = [&](UINT k) {
        keys[k] = BYTE(pressed ? (keys[k] | 0x80) : (keys[k] & ~0x80));
    };
    apply(vk);
    if (vk == VK_SHIFT)
        apply(VK_LSHIFT);
    if (vk == VK_CONTROL)
        apply(VK_LCONTROL);
    if (vk == VK_MENU)
        apply(VK_LMENU);
    // A press flips the Caps Lock toggle and a release leaves it alone, so two presses bring it
    // back to where it was.
    if (pressed && vk == VK_CAPITAL)
        keys[VK_CAPITAL] ^= 0x01;
}

// A handle whose window is gone is passed over, so keys fall back from the focus to the active
// window. On null the key state still changes, but no message is posted.
HWND keyTarget() {
    System& s = sys();
    if (s.focus && IsWindow(s.focus))
        return s.focus;
    return s.active && IsWindow(s.active) ? s.active : nullptr;
}

void postKey(UINT vk, bool pressed, char16_t packet = 0) {
    System& s = sys();
    // This must be read before setKey, which would make a first press look like a repeat.
    bool wasDown = s.keys[vk] & 0x80;
    if (vk != VK_PACKET)
        setKey(vk, pressed);
    bool alt = down(s.keys.data(), VK_MENU);
    bool ctrl = down(s.keys.data(), VK_CONTROL);
    // Alt without Ctrl makes a system key, and so do Alt itself and F10. Alt needs its own test
    // because on its release the Alt bit is already cleared here.
    bool system = (alt && !ctrl) || vk == VK_MENU || vk == VK_F1 + 9;
    const KeyInfo* info = keyInfo(vk);
    // The low word is a repeat count of 1, and the scan code starts at bit 16. Without Alt,
    // pressing "A" gives 0x001E0001, pressing it again while held 0x401E0001, and releasing it
    // 0xC01E0001.
    LPARAM lParam = 1;
    if (vk == VK_PACKET)
        lParam |= LPARAM(packet) << 32; // beyond the Windows fields, where the pump finds it again
    else
        lParam |= LPARAM(info ? info->scan : 0) << 16;
    if (alt)
        lParam |= LPARAM(1) << 29;
    if (!pressed)
        lParam |= LPARAM(0xC0000000u);
    else if (wasDown)
        lParam |= LPARAM(1) << 30;
    UINT message = pressed ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    if (HWND target = keyTarget()) {
        PostMessageW(target, message, vk, lParam);
        win::processMessages();
    }
}

// Combines the caller's modifiers with the keys held in the state, so moves between a press and a
// release report the button and look like a drag.
WPARAM mouseKeys(unsigned shift) {
    const auto& keys = sys().keys;
    WPARAM flags = 0;
    if (keys[VK_LBUTTON] & 0x80)
        flags |= MK_LBUTTON;
    if (keys[VK_RBUTTON] & 0x80)
        flags |= MK_RBUTTON;
    if (keys[VK_MBUTTON] & 0x80)
        flags |= MK_MBUTTON;
    if ((shift & win::Shift) || (keys[VK_SHIFT] & 0x80))
        flags |= MK_SHIFT;
    if ((shift & win::Ctrl) || (keys[VK_CONTROL] & 0x80))
        flags |= MK_CONTROL;
    return flags;
}

// Holds the modifier keys of a simulated mouse action in the keyboard state around it.
class HeldModifiers {
public:
    explicit HeldModifiers(unsigned shift) : saved_(sys().keys) {
        if (shift & win::Shift)
            setKey(VK_SHIFT, true);
        if (shift & win::Ctrl)
            setKey(VK_CONTROL, true);
        if (shift & win::Alt)
            setKey(VK_MENU, true);
    }
    ~HeldModifiers() {
        auto& keys = sys().keys;
        // Restores these six entries rather than the whole copy, so a mouse button pressed or
        // released meanwhile keeps its new state. A modifier that was held before stays held.
        for (UINT vk : {VK_SHIFT, VK_LSHIFT, VK_CONTROL, VK_LCONTROL, VK_MENU, VK_LMENU})
            keys[vk] = saved_[vk];
    }

private:
    std::array<BYTE, 256> saved_;
};

UINT buttonKey(win::MouseButton button) {
    switch (button) {
    case win::MouseButton::Right:
        return VK_RBUTTON;
    case win::MouseButton::Middle:
        return VK_MBUTTON;
    default:
        return VK_LBUTTON;
    }
}

UINT buttonMessage(win::MouseButton button, int kind) { // kind 0 down, 1 up, 2 double click
    UINT base = button == win::MouseButton::Left    ? WM_LBUTTONDOWN
                : button == win::MouseButton::Right ? WM_RBUTTONDOWN
                                                    : WM_MBUTTONDOWN;
    // Relies on the Windows numbering, where down, up and double click follow one another: 0x0201,
    // 0x0202 and 0x0203 for the left button.
    return base + UINT(kind);
}

// The window that receives a mouse message at the point, with leave notices as the pointer moves on.
HWND mouseTarget(POINT screen) {
    System& s = sys();
    s.cursor = screen;
    // Capture leaves hover untouched, so the leave notice waits until a later call finds the
    // capture gone.
    if (s.capture && IsWindow(s.capture))
        return s.capture;
    HWND target = WindowFromPoint(screen);
    if (target != s.hover) {
        HWND left = s.hover;
        // Stored before the notice is sent, so a handler that causes another mouse action finds
        // the new window here and the old one is not told twice.
        s.hover = target;
        if (left && IsWindow(left))
            SendMessageW(left, WM_MOUSELEAVE, 0, 0);
    }
    return target;
}

void postMouse(HWND target, UINT message, POINT screen, unsigned shift) {
    if (!target)
        return;
    POINT client = screen;
    ScreenToClient(target, &client);
    PostMessageW(target, message, mouseKeys(shift), MAKELPARAM(client.x, client.y));
    win::processMessages();
}

void mouseButton(POINT screen, win::MouseButton button, unsigned shift, int kind) {
    HeldModifiers held(shift);
    HWND target = mouseTarget(screen);
    if (kind != 1 && target) {
        HWND top = topLevel(target);
        if (top != sys().active)
            SetActiveWindow(top);
    }
    auto& keys = sys().keys;
    UINT vk = buttonKey(button);
    // Changed before postMouse reads the state, so the press message already carries its button
    // flag and the release no longer does.
    keys[vk] = BYTE(kind == 1 ? (keys[vk] & ~0x80) : (keys[vk] | 0x80));
    // A window whose class lacks CS_DBLCLKS gets an ordinary second press instead.
    if (kind == 2) {
        Window* w = find(target);
        if (!w || !(w->classStyle & CS_DBLCLKS))
            kind = 0;
    }
    postMouse(target, buttonMessage(button, kind), screen, shift);
}

} // namespace

// Stores no request, because mouseTarget sends leave notices whether or not they were asked for.
// The answer just accepts a cancel or checks the window.
BOOL TrackMouseEvent(TRACKMOUSEEVENT* track) {
    return track && (track->dwFlags & TME_CANCEL || IsWindow(track->hwndTrack));
}

BOOL GetCursorPos(POINT* point) {
    if (!point)
        return FALSE;
    *point = sys().cursor;
    return TRUE;
}

// Goes through mouseMove, so the target window gets WM_MOUSEMOVE and the hovered window may
// change, with handlers running before this returns.
BOOL SetCursorPos(int x, int y) {
    win::mouseMove(POINT{x, y});
    return TRUE;
}

UINT GetDoubleClickTime() {
    return 500;
}

int GetSystemMetrics(int index) {
    switch (index) {
    case SM_CXSCREEN:
        return 1920;
    case SM_CYSCREEN:
        return 1080;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
        return 17;
    case SM_CYCAPTION:
        return 23;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return 1;
    case SM_CXICON:
    case SM_CYICON:
        return 32;
    case SM_CYMENU:
        return 20;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
    case SM_CXDRAG:
    case SM_CYDRAG:
        return 4;
    case SM_CXEDGE:
    case SM_CYEDGE:
        return 2;
    case SM_CXSMICON:
    case SM_CYSMICON:
        return 16;
    default:
        return 0;
    }
}

SHORT GetKeyState(int virtualKey) {
    if (virtualKey < 0 || virtualKey > 255)
        return 0;
    BYTE k = sys().keys[size_t(virtualKey)];
    // Caps Lock held down and switched on is 0x81 in the state and becomes 0x8001. Bit 15 makes
    // the SHORT negative, so callers may test for a value below 0.
    return SHORT(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
}

SHORT GetAsyncKeyState(int virtualKey) {
    return SHORT(GetKeyState(virtualKey) & 0x8000);
}

BOOL GetKeyboardState(BYTE* state) {
    if (!state)
        return FALSE;
    std::memcpy(state, sys().keys.data(), 256);
    return TRUE;
}

BOOL SetKeyboardState(const BYTE* state) {
    if (!state)
        return FALSE;
    std::memcpy(sys().keys.data(), state, 256);
    return TRUE;
}

UINT MapVirtualKeyW(UINT code, UINT mapType) {
    switch (mapType) {
    case MAPVK_VK_TO_VSC: {
        const KeyInfo* k = keyInfo(code);
        return k ? k->scan : 0;
    }
    case MAPVK_VSC_TO_VK:
        for (const KeyInfo& k : keyTable)
            if (k.scan == code)
                return k.vk;
        return 0;
    case MAPVK_VK_TO_CHAR: {
        const KeyInfo* k = keyInfo(code);
        if (!k || !k->plain)
            return 0;
        // Letters are answered in upper case, as Windows does: the Q key gives "Q", while the 1
        // key gives "1" and not "!".
        return (k->plain >= 'a' && k->plain <= 'z') ? UINT(k->shifted) : UINT(k->plain);
    }
    default:
        return 0;
    }
}

// Works from the state passed in, not from sys(). It writes at most one unit, without a
// terminator, and returns how many it wrote.
int ToUnicode(UINT virtualKey, UINT, const BYTE* keyState, WCHAR* buffer, int size, UINT) {
    if (!keyState || !buffer || size <= 0)
        return 0;
    const KeyInfo* k = keyInfo(virtualKey);
    if (!k || !k->plain)
        return 0;
    bool shift = down(keyState, VK_SHIFT);
    bool ctrl = down(keyState, VK_CONTROL);
    bool alt = down(keyState, VK_MENU);
    bool letter = k->plain >= 'a' && k->plain <= 'z';
    char16_t c = 0;
    if (ctrl && alt) {
        c = 0; // the US layout has nothing on AltGr
    } else if (ctrl) {
        // Ctrl with a letter gives the letter's place in the alphabet: for "C", 67 - 65 + 1 = 3.
        // Keys not listed leave c at 0 and type nothing.
        if (letter)
            c = char16_t(k->shifted - 'A' + 1);
        else if (virtualKey == VK_RETURN)
            c = 10;
        else if (virtualKey == VK_BACK)
            c = 127;
        else if (virtualKey == VK_OEM_4 || virtualKey == VK_ESCAPE)
            c = 27;
        else if (virtualKey == VK_OEM_5)
            c = 28;
        else if (virtualKey == VK_OEM_6)
            c = 29;
        else if (virtualKey == VK_SPACE)
            c = ' ';
    } else {
        bool upper = shift;
        // Caps Lock reverses Shift for letters only: with both, the A key types "a", while the 1
        // key still types "!".
        if (letter && (keyState[VK_CAPITAL] & 0x01))
            upper = !upper;
        c = upper ? k->shifted : k->plain;
    }
    if (!c)
        return 0;
    buffer[0] = c;
    return 1;
}

BOOL TranslateMessage(const MSG* message) {
    if (!message || (message->message != WM_KEYDOWN && message->message != WM_SYSKEYDOWN))
        return FALSE;
    UINT charMessage = message->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
    if (message->wParam == VK_PACKET) {
        PostMessageW(message->hwnd, charMessage, WPARAM((message->lParam >> 32) & 0xFFFF), message->lParam);
        return TRUE;
    }
    WCHAR c[2];
    // The character depends on the key state now, not when the message was posted, so a message
    // must be translated before the keys move on. postKey helps by processing messages straight
    // after its post.
    if (ToUnicode(UINT(message->wParam), (message->lParam >> 16) & 0xFF, sys().keys.data(), c, 2, 0) != 1)
        return FALSE;
    PostMessageW(message->hwnd, charMessage, c[0], message->lParam);
    return TRUE;
}

namespace win {

void keyDown(UINT virtualKey) {
    postKey(virtualKey & 0xFF, true);
}

void keyUp(UINT virtualKey) {
    postKey(virtualKey & 0xFF, false);
}

// Modifiers go up in reverse order and after the key itself, so both of the key's messages are
// sent while they are held.
void pressKey(UINT virtualKey, unsigned shift) {
    if (shift & Ctrl)
        keyDown(VK_CONTROL);
    if (shift & Alt)
        keyDown(VK_MENU);
    if (shift & Shift)
        keyDown(VK_SHIFT);
    keyDown(virtualKey);
    keyUp(virtualKey);
    if (shift & Shift)
        keyUp(VK_SHIFT);
    if (shift & Alt)
        keyUp(VK_MENU);
    if (shift & Ctrl)
        keyUp(VK_CONTROL);
}

void typeText(std::u16string_view text) {
    for (char16_t c : text) {
        const KeyInfo* found = nullptr;
        bool shifted = false;
        if (c == '\n')
            c = '\r'; // a line break is typed with Enter
        for (const KeyInfo& k : keyTable) {
            if (k.vk >= VK_NUMPAD0 && k.vk <= VK_DIVIDE)
                continue; // the main keyboard's keys, as a person types
            // "!" is found as the shifted character of the 1 key and typed with Shift. Where both
            // characters are equal, as for the space bar, shifted stays false.
            if (k.plain == c || k.shifted == c) {
                found = &k;
                shifted = k.plain != c;
                break;
            }
        }
        if (found && c >= 32) {
            pressKey(found->vk, shifted ? Shift : NoShift);
        } else if (found && (c == '\r' || c == '\t' || c == 8)) {
            pressKey(found->vk);
        } else {
            // Characters without a key, such as "é", travel inside the message. So do 0, which
            // matches the keys that type nothing, and 27, since neither passes the tests above.
            postKey(VK_PACKET, true, c);
            postKey(VK_PACKET, false, c);
        }
    }
}

bool pressKeyNamed(std::string_view name) {
    unsigned shift = NoShift;
    std::string lower;
    for (char c : name)
        lower += char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    std::string_view rest = lower;
    for (;;) {
        // Modifiers are peeled off from the left: "Ctrl+Shift+F5" leaves "f5" with Ctrl and Shift
        // set. No key is pressed until the whole name is resolved, so a false answer leaves the
        // keyboard untouched.
        if (rest.size() > 1 && rest.find('+') != std::string_view::npos) {
            std::string_view part = rest.substr(0, rest.find('+'));
            if (part == "ctrl" || part == "control")
                shift |= Ctrl;
            else if (part == "shift")
                shift |= Shift;
            else if (part == "alt")
                shift |= Alt;
            else
                return false;
            rest.remove_prefix(part.size() + 1);
            continue;
        }
        break;
    }
    static const std::pair<std::string_view, UINT> names[] = {
        {"enter", VK_RETURN},  {"return", VK_RETURN}, {"tab", VK_TAB},        {"esc", VK_ESCAPE},
        {"escape", VK_ESCAPE}, {"space", VK_SPACE},   {"backspace", VK_BACK}, {"back", VK_BACK},
        {"delete", VK_DELETE}, {"del", VK_DELETE},    {"insert", VK_INSERT},  {"ins", VK_INSERT},
        {"home", VK_HOME},     {"end", VK_END},       {"pgup", VK_PRIOR},     {"pageup", VK_PRIOR},
        {"pgdn", VK_NEXT},     {"pagedown", VK_NEXT}, {"up", VK_UP},          {"down", VK_DOWN},
        {"left", VK_LEFT},     {"right", VK_RIGHT},   {"apps", VK_APPS},      {"plus", VK_OEM_PLUS},
    };
    for (auto& [keyName, vk] : names) {
        if (rest == keyName) {
            pressKey(vk, shift);
            return true;
        }
    }
    if (rest.size() >= 2 && rest.size() <= 3 && rest[0] == 'f') {
        int n = 0;
        // A character that is no digit sets n to 100, and a digit after it makes n larger still.
        // So "f1x" ends at 100 and "fx1" at 1001, both outside 1 to 12.
        for (char c : rest.substr(1))
            n = c >= '0' && c <= '9' ? n * 10 + (c - '0') : 100;
        if (n >= 1 && n <= 12) {
            pressKey(VK_F1 + UINT(n - 1), shift);
            return true;
        }
        return false;
    }
    if (rest.size() == 1) {
        char c = rest[0];
        for (const KeyInfo& k : keyTable) {
            if (k.vk >= VK_NUMPAD0 && k.vk <= VK_DIVIDE)
                continue;
            // Compares the unshifted character alone, so "!" answers false while "shift+1" presses
            // the same keys.
            if (k.plain == char16_t(c)) {
                pressKey(k.vk, shift);
                return true;
            }
        }
    }
    return false;
}

void mouseMove(POINT screen, unsigned shift) {
    HeldModifiers held(shift);
    postMouse(mouseTarget(screen), WM_MOUSEMOVE, screen, shift);
}

void mouseDown(POINT screen, MouseButton button, unsigned shift) {
    mouseButton(screen, button, shift, 0);
}

void mouseUp(POINT screen, MouseButton button, unsigned shift) {
    mouseButton(screen, button, shift, 1);
}

// The move comes first, so without capture a window the pointer leaves gets WM_MOUSELEAVE before
// the press arrives elsewhere.
void click(POINT screen, MouseButton button, unsigned shift) {
    mouseMove(screen, shift);
    mouseDown(screen, button, shift);
    mouseUp(screen, button, shift);
}

// The window sees press, release, double click, release, as Windows sends them. No clock is
// involved: kind 2 asks for the double click directly.
void doubleClick(POINT screen, MouseButton button, unsigned shift) {
    click(screen, button, shift);
    mouseButton(screen, button, shift, 2);
    mouseUp(screen, button, shift);
}

void mouseWheel(POINT screen, int notches, unsigned shift) {
    HeldModifiers held(shift);
    sys().cursor = screen;
    // The wheel goes to the focused window wherever the pointer is. The window at the point, and
    // with it the hover change, comes into play only without a focus.
    HWND target = GetFocus() ? GetFocus() : mouseTarget(screen);
    if (!target)
        return;
    // The high word holds a signed distance: one notch back is -120, stored as 0xFF88. A SHORT has
    // room for 273 notches either way. The point below stays in screen coordinates, as
    // WM_MOUSEWHEEL expects.
    WPARAM wParam = MAKEWPARAM(mouseKeys(shift), WORD(SHORT(notches * WHEEL_DELTA)));
    PostMessageW(target, WM_MOUSEWHEEL, wParam, MAKELPARAM(screen.x, screen.y));
    processMessages();
}

POINT cursorPos() {
    return sys().cursor;
}

// x and y count from the corner of the window's client area. If they cannot be converted, nothing
// is clicked.
void clickWindow(HWND window, int x, int y) {
    POINT p{x, y};
    if (ClientToScreen(window, &p))
        click(p);
}

} // namespace win
