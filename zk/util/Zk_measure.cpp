/*
 * Measures text on a temporary memory context: DT_CALCRECT makes DrawTextW size the rectangle
 * without drawing, and DT_NOPREFIX counts ampersands as characters.
 */
#include "zk/util/Zk_measure.h"

TSize zk_text_extent(TFont* font, const UnicodeString& text, UINT format, int width) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font->Handle());
    RECT r{0, 0, width, 0};
    DrawTextW(dc, text.c_str(), int(text.size()), &r, format | DT_CALCRECT | DT_NOPREFIX);
    SelectObject(dc, old);
    DeleteDC(dc);
    return TSize(r.right - r.left, r.bottom - r.top);
}
