#include "platform/win/Win_services.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>

namespace {

struct ScrollBar {
    int min = 0, max = 0, pos = 0, trackPos = 0;
    UINT page = 0;
    bool forced = false;
};

struct Block {
    std::vector<char> bytes;
};

struct Services {
    std::map<std::pair<HWND, int>, ScrollBar> bars;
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

ScrollBar* bar(HWND window, int which, bool create) {
    if (!IsWindow(window) || (which != SB_HORZ && which != SB_VERT))
        return nullptr;
    auto& bars = services().bars;
    auto at = bars.find({window, which});
    if (at != bars.end())
        return &at->second;
    return create ? &bars[{window, which}] : nullptr;
}

int clampPos(const ScrollBar& b, int pos) {
    int last = b.max - std::max(int(b.page) - 1, 0);
    return std::max(b.min, std::min(pos, std::max(last, b.min)));
}

} // namespace

int SetScrollInfo(HWND window, int which, const SCROLLINFO* info, BOOL) {
    ScrollBar* b = info ? bar(window, which, true) : nullptr;
    if (!b)
        return 0;
    if (info->fMask & SIF_RANGE) {
        b->min = info->nMin;
        b->max = std::max(info->nMin, info->nMax);
    }
    if (info->fMask & SIF_PAGE)
        b->page = std::min<UINT>(info->nPage, UINT(b->max - b->min + 1));
    if (info->fMask & SIF_POS)
        b->pos = info->nPos;
    b->pos = clampPos(*b, b->pos);
    return b->pos;
}

BOOL GetScrollInfo(HWND window, int which, SCROLLINFO* info) {
    if (!info)
        return FALSE;
    ScrollBar* b = bar(window, which, false);
    if (!b)
        return FALSE;
    if (info->fMask & SIF_RANGE) {
        info->nMin = b->min;
        info->nMax = b->max;
    }
    if (info->fMask & SIF_PAGE)
        info->nPage = b->page;
    if (info->fMask & SIF_POS)
        info->nPos = b->pos;
    if (info->fMask & SIF_TRACKPOS)
        info->nTrackPos = b->pos;
    return TRUE;
}

int GetScrollPos(HWND window, int which) {
    ScrollBar* b = bar(window, which, false);
    return b ? b->pos : 0;
}

int SetScrollPos(HWND window, int which, int position, BOOL) {
    ScrollBar* b = bar(window, which, true);
    if (!b)
        return 0;
    int previous = b->pos;
    b->pos = clampPos(*b, position);
    return previous;
}

BOOL SetScrollRange(HWND window, int which, int minimum, int maximum, BOOL redraw) {
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE, minimum, maximum, 0, 0, 0};
    SetScrollInfo(window, which, &info, redraw);
    return IsWindow(window);
}

BOOL GetScrollRange(HWND window, int which, int* minimum, int* maximum) {
    ScrollBar* b = bar(window, which, false);
    if (minimum)
        *minimum = b ? b->min : 0;
    if (maximum)
        *maximum = b ? b->max : 0;
    return b != nullptr;
}

BOOL ShowScrollBar(HWND window, int which, BOOL show) {
    for (int w : {SB_HORZ, SB_VERT})
        if (which == w || which == SB_BOTH)
            if (ScrollBar* b = bar(window, w, true))
                b->forced = show != 0;
    return IsWindow(window);
}

HGLOBAL GlobalAlloc(UINT, size_t bytes) {
    auto* block = new Block{std::vector<char>(bytes)};
    services().blocks.insert(block);
    return block;
}

void* GlobalLock(HGLOBAL memory) {
    auto* block = static_cast<Block*>(memory);
    return services().blocks.count(block) ? block->bytes.data() : nullptr;
}

BOOL GlobalUnlock(HGLOBAL memory) {
    return services().blocks.count(static_cast<Block*>(memory)) ? TRUE : FALSE;
}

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
    std::u16string text(units, u'\0');
    std::memcpy(text.data(), block->bytes.data(), units * sizeof(char16_t));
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
    last = GlobalAlloc(GMEM_MOVEABLE, (s.clipboard.size() + 1) * sizeof(char16_t));
    std::memcpy(GlobalLock(last), s.clipboard.c_str(), (s.clipboard.size() + 1) * sizeof(char16_t));
    return last;
}

BOOL IsClipboardFormatAvailable(UINT format) {
    return format == CF_UNICODETEXT && services().clipboardHasText;
}

BOOL MessageBeep(UINT) {
    ++services().beeps;
    return TRUE;
}

void NotifyWinEvent(DWORD event, HWND window, LONG object, LONG child) {
    services().events.push_back({event, window, object, child});
}

namespace win {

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

void resetServices() {
    Services& s = services();
    s.bars.clear();
    s.clipboardOpen = false;
    s.clipboard.clear();
    s.clipboardHasText = false;
    s.beeps = 0;
    s.events.clear();
}

} // namespace detail

} // namespace win
