// Drawing and measuring of texts marked with a small set of HTML-like tags (bold, italic, underline,
// sub- and superscript, a text colour, three highlights, line breaks and paragraphs) with word wrapping.
#pragma once

#include "platform/win/Gdi.h"

#include <string>
#include <string_view>

// Highlight backgrounds of the tags hl, sl and mk (colour words, red in the low byte).
inline constexpr COLORREF HTML_HIGHLIGHT_1 = 0x78D838;
inline constexpr COLORREF HTML_HIGHLIGHT_2 = 0xC40FFF;
inline constexpr COLORREF HTML_HIGHLIGHT_3 = 0xFFC000;

// Draws (or with DT_CALCRECT measures) the text in the rectangle, or at the context's current position
// when there is none. A negative length means up to the terminating zero. Measuring with a rectangle sets
// its right and bottom and answers its height + 2; otherwise the answer is the last line's offset from the
// top. Flags used: DT_WORDBREAK, DT_SINGLELINE, DT_CALCRECT.
int DrawHTML(HDC dc, const WCHAR* text, int length, RECT* rect, UINT format);
// The words of a marked text as a screen reader reads them: the tags left out (a line break or paragraph
// as a space), the entities of the markup characters as their characters.
std::u16string HtmlPlainText(std::u16string_view text);
