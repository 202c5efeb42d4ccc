/*
 * Keeps memory blocks, one clipboard text, a beep count and a log of accessibility events in one
 * record for the process. Text enters the clipboard through a block: it is allocated, filled
 * through GlobalLock and handed to SetClipboardData while the clipboard is open, which copies the
 * text and frees the block. Reading goes the other way and builds a new block from the stored
 * copy. The functions in namespace win reach the same record without opening the clipboard.
 */
#include "platform/win/Win_services.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace {

struct Block {
    std::vector<char> bytes;
};

struct Services {
    // The blocks now alive. A handle is looked up here by its address before it is dereferenced,
    // so a freed or foreign one is refused.
    std::set<Block*> blocks;
    bool clipboardOpen = false;
    std::u16string clipboard;
    bool clipboardHasText = false;
    int beeps = 0;
    std::vector<win::WinEvent> events;
};

Services& services() {
    // Never destroyed: windows of libraries unloaded late may still ask.
    static Services* s = new Services();
    return *s;
}

} // namespace

HGLOBAL GlobalAlloc(UINT, size_t bytes) {
    auto* block = new Block{std::vector<char>(bytes)};
    services().blocks.insert(block);
    return block;
}

// No lock is counted. The pointer leads straight into the block's bytes and holds until
// GlobalFree.
void* GlobalLock(HGLOBAL memory) {
    auto* block = static_cast<Block*>(memory);
    return services().blocks.count(block) ? block->bytes.data() : nullptr;
}

BOOL GlobalUnlock(HGLOBAL memory) {
    return services().blocks.count(static_cast<Block*>(memory)) ? TRUE : FALSE;
}

// Null means success; a handle that names no live block comes back unchanged.
HGLOBAL GlobalFree(HGLOBAL memory) {
    auto* block = static_cast<Block*>(memory);
    if (!services().blocks.erase(block))
        return memory;
    delete block;
    return nullptr;
}

size_t GlobalSize(HGLOBAL memory) {
    auto* block = static_cast<Block*>(memory);
    return services().blocks.count(block) ? block->bytes.size() : 0;
}

BOOL OpenClipboard(HWND) {
    Services& s = services();
    if (s.clipboardOpen)
        return FALSE;
    s.clipboardOpen = true;
    return TRUE;
}

BOOL CloseClipboard() {
    Services& s = services();
    bool wasOpen = s.clipboardOpen;
    s.clipboardOpen = false;
    return wasOpen;
}

BOOL EmptyClipboard() {
    Services& s = services();
    if (!s.clipboardOpen)
        return FALSE;
    s.clipboard.clear();
    s.clipboardHasText = false;
    return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
    Services& s = services();
    auto* block = static_cast<Block*>(data);
    if (!s.clipboardOpen || format != CF_UNICODETEXT || !s.blocks.count(block))
        return nullptr;
    // The text ends at its first zero, or with the block.
    size_t units = block->bytes.size() / sizeof(char16_t);
    // Whole units only: a block of 5 bytes gives 2 units and its last byte is left out.
    std::u16string text(units, u'\0');
    std::memcpy(text.data(), block->bytes.data(), units * sizeof(char16_t));
    // Without a zero, find gives npos, the largest size, and the minimum keeps the full length.
    text.resize(std::min(text.find(u'\0'), text.size()));
    s.clipboard = text;
    s.clipboardHasText = true;
    // The clipboard owns the block from now on.
    GlobalFree(block);
    return data;
}

HANDLE GetClipboardData(UINT format) {
    Services& s = services();
    if (!s.clipboardOpen || format != CF_UNICODETEXT || !s.clipboardHasText)
        return nullptr;
    // Each answer is a fresh block that lives until the next read, as the clipboard keeps its own.
    static HGLOBAL last = nullptr;
    if (last)
        GlobalFree(last);
    // One unit more than the text, for the closing zero that c_str supplies to the copy.
    last = GlobalAlloc(GMEM_MOVEABLE, (s.clipboard.size() + 1) * sizeof(char16_t));
    std::memcpy(GlobalLock(last), s.clipboard.c_str(), (s.clipboard.size() + 1) * sizeof(char16_t));
    return last;
}

BOOL IsClipboardFormatAvailable(UINT format) {
    return format == CF_UNICODETEXT && services().clipboardHasText;
}

// Walks both texts together and takes digit runs as a whole. For "File9" and "file10" the letters
// fold to the same, then a run of one digit meets a run of two, so the first text comes first.
int StrCmpLogicalW(const WCHAR* a, const WCHAR* b) {
    auto isDigit = [](WCHAR c) {
        return c >= u'0' && c <= u'9';
    };
    auto fold = [](WCHAR c) {
        return c >= u'A' && c <= u'Z' ? WCHAR(c + 32) : c;
    };
    // A null text sorts before any other, and two nulls are equal.
    if (!a || !b)
        return a ? 1 : b ? -1 : 0;
    while (*a && *b) {
        if (isDigit(*a) && isDigit(*b)) {
            // Leading zeros do not count; then the longer run is the larger number.
            while (*a == u'0' && isDigit(a[1]))
                ++a;
            while (*b == u'0' && isDigit(b[1]))
                ++b;
            const WCHAR* endA = a;
            const WCHAR* endB = b;
            while (isDigit(*endA))
                ++endA;
            while (isDigit(*endB))
                ++endB;
            if (endA - a != endB - b)
                return endA - a < endB - b ? -1 : 1;
            for (; a < endA; ++a, ++b)
                if (*a != *b)
                    return *a < *b ? -1 : 1;
            // Equal numbers leave both pointers behind their runs, so "a01" and "a1" compare as
            // equal.
            continue;
        }
        WCHAR ca = fold(*a), cb = fold(*b);
        if (ca != cb)
            return ca < cb ? -1 : 1;
        ++a;
        ++b;
    }
    return *a ? 1 : *b ? -1 : 0;
}

BOOL MessageBeep(UINT) {
    ++services().beeps;
    return TRUE;
}

void NotifyWinEvent(DWORD event, HWND window, LONG object, LONG child) {
    services().events.push_back({event, window, object, child});
}

namespace win {

// A reference to the live log: later events appear in it, and clearing empties it for the holder
// too.
const std::vector<WinEvent>& winEvents() {
    return services().events;
}

void clearWinEvents() {
    services().events.clear();
}

int beepCount() {
    return services().beeps;
}

std::u16string clipboardText() {
    return services().clipboardHasText ? services().clipboard : std::u16string();
}

void setClipboardText(std::u16string_view text) {
    services().clipboard = std::u16string(text);
    services().clipboardHasText = true;
}

namespace detail {

// The memory blocks stay alive, since their handles may still be held.
void resetServices() {
    Services& s = services();
    s.clipboardOpen = false;
    s.clipboard.clear();
    s.clipboardHasText = false;
    s.beeps = 0;
    s.events.clear();
}

} // namespace detail

} // namespace win
