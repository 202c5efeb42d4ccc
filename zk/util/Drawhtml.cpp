/*
 * Draws or measures text with a small set of HTML-like tags, and strips the same tags to get plain
 * text. A painter made for one call walks the text once, collapsing white space and handing each
 * piece on as a tag or a word. Tags change the wanted style, the text colours or the position; a
 * word then selects the font, wraps if needed and is drawn at the running offset. Saved text
 * colours live in a stack shared by the painters and emptied at the start of each run.
 */
#include "zk/util/Drawhtml.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace {

enum Tag_kind {
    TAG_BOLD,
    TAG_BREAK,
    TAG_ITALIC,
    TAG_FONT,
    TAG_HL1,
    TAG_PARAGRAPH,
    TAG_HL2,
    TAG_SUB,
    TAG_SUP,
    TAG_UNDERLINE,
    TAG_HL3
};

// A tag with parameters may have more text between its name and the '>' when it opens. White space
// after a block tag is swallowed.
struct Tag {
    const char16_t* name;
    Tag_kind kind;
    bool parameters;
    bool block;
};

// Looked up from the last row to the first.
constexpr Tag tags[] = {
    {u"b", TAG_BOLD, false, false},     {u"br", TAG_BREAK, false, true}, {u"em", TAG_ITALIC, false, false},
    {u"font", TAG_FONT, true, false},   {u"hl", TAG_HL1, false, false},  {u"i", TAG_ITALIC, false, false},
    {u"p", TAG_PARAGRAPH, false, true}, {u"sl", TAG_HL2, false, false},  {u"strong", TAG_BOLD, false, false},
    {u"sub", TAG_SUB, false, false},    {u"sup", TAG_SUP, false, false}, {u"u", TAG_UNDERLINE, false, false},
    {u"mk", TAG_HL3, false, false},
};

enum : unsigned {
    STYLE_BOLD = 0x01,
    STYLE_ITALIC = 0x02,
    STYLE_UNDERLINE = 0x04,
    STYLE_SUP = 0x08,
    STYLE_SUB = 0x10
};

// The no-break space counts as ordinary white space here, so it collapses and a line may wrap at
// it.
bool is_space(char16_t c) {
    return c == u' ' || c == 0xA0 || c == u'\t' || c == u'\n';
}

char16_t lower(char16_t c) {
    return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
}

// The text at p starts with the name, ignoring case.
bool starts_with(const WCHAR* p, const WCHAR* end, const char16_t* name) {
    for (; *name; ++name, ++p)
        if (p >= end || lower(*p) != lower(*name))
            return false;
    return true;
}

// A row matches when the word merely begins with its name, so the order matters: "br" also begins
// with "b" and is found first only because the search runs backwards. A new name that extends
// another one has to stand after it in the table.
const Tag* find_tag(const WCHAR* word, const WCHAR* end) {
    for (int i = int(std::size(tags)) - 1; i >= 0; --i)
        if (starts_with(word, end, tags[i].name))
            return &tags[i];
    return nullptr;
}

// A position past the end or a character that is no hex digit counts as 0, so the text "#FF" with
// nothing after it gives RGB(255, 0, 0).
int hex_digit(const WCHAR* p, const WCHAR* end) {
    if (p >= end)
        return 0;
    char16_t c = *p;
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return 0;
}

// "RRGGBB" after an optional quote and '#', as a colour word.
COLORREF parse_color(const WCHAR* p, const WCHAR* end) {
    if (p < end && (*p == u'"' || *p == u'\''))
        ++p;
    if (p < end && *p == u'#')
        ++p;
    int v[6];
    for (int i = 0; i < 6; ++i)
        v[i] = hex_digit(p + i, end);
    return RGB(v[0] * 16 + v[1], v[2] * 16 + v[3], v[4] * 16 + v[5]);
}

// The library-wide stack of saved text colours.
struct Color_stack {
    COLORREF saved[12];
    int count = 0;
    // When twelve colours are saved, a further push still changes the text colour but saves
    // nothing.
    void push(HDC dc, COLORREF color) {
        if (count < 12)
            saved[count++] = GetTextColor(dc);
        SetTextColor(dc, color);
    }
    // With nothing saved, the current colour stays.
    void pop(HDC dc) {
        if (count > 0)
            SetTextColor(dc, saved[--count]);
    }
};
Color_stack color_stack;

// The text with "&lt;", "&gt;" and "&amp;" replaced by their characters; empty when it holds none.
std::u16string decode_entities(const WCHAR* start, const WCHAR* end) {
    // An empty answer tells the caller to use its own text, which spares a copy for words without
    // an ampersand.
    if (std::find(start, end, u'&') == end)
        return {};
    static constexpr struct {
        std::u16string_view name;
        char16_t character;
    } entities[] = {{u"&lt;", u'<'}, {u"&gt;", u'>'}, {u"&amp;", u'&'}};
    std::u16string out;
    // One pass, and a replaced character is not looked at again: "&amp;lt;" gives "&lt;" and not
    // "<".
    for (const WCHAR* p = start; p < end;) {
        bool replaced = false;
        for (const auto& e : entities)
            if (size_t(end - p) >= e.name.size() && std::u16string_view(p, e.name.size()) == e.name) {
                out += e.character;
                p += e.name.size();
                replaced = true;
                break;
            }
        if (!replaced)
            out += *p++;
    }
    return out;
}

// Lays out one text for one call. Positions x_ and y_ count from left_ and top_, and pending_
// remembers white space that has been read but not yet placed.
class Html_painter {
public:
    Html_painter(HDC dc, const WCHAR* text, int length, RECT* rect, UINT format)
        : dc_(dc), begin_(text), end_(text + length), rect_(rect) {
        measure_ = format & DT_CALCRECT;
        wordBreak_ = format & DT_WORDBREAK;
        singleLine_ = format & DT_SINGLELINE;
        // The painter places each word itself, so the alignment flags are removed. DT_CALCRECT
        // goes too, since DrawTextW would otherwise only measure, and DT_NOPREFIX keeps an
        // ampersand from underlining the next letter.
        format_ =
            (format & ~UINT(DT_CENTER | DT_RIGHT | DT_VCENTER | DT_TABSTOP | DT_CALCRECT)) | DT_NOPREFIX;
        if (rect) {
            left_ = rect->left;
            top_ = rect->top;
            width_ = rect->right - rect->left;
        } else {
            // Without a rectangle the text starts at the current position and may run to the right
            // edge of the device.
            POINT p{0, 0};
            GetCurrentPositionEx(dc, &p);
            left_ = p.x;
            top_ = p.y;
            width_ = GetDeviceCaps(dc, HORZRES) - left_;
        }
        width_ = std::max(width_, 0);
    }

    int run() {
        // Saves the font, colours and background mode that the tags change, so that the caller
        // gets its context back.
        int saved = SaveDC(dc_);
        fonts_[0] = HFONT(GetCurrentObject(dc_, OBJ_FONT));
        haveLogFont_ = fonts_[0] && GetObjectW(fonts_[0], sizeof logFont_, &logFont_) == int(sizeof logFont_);
        SIZE h{0, 0};
        GetTextExtentPoint32W(dc_, u"\u0139y", 2, &h);
        // One height serves for the whole text, whatever fonts its words select later.
        lineHeight_ = h.cy;
        color_stack.count = 0;

        const WCHAR* p = begin_;
        while (p < end_) {
            // A tag other than a block tag leaves pending_ set, so in "a <b>b</b>" the blank is
            // still placed before the second word.
            if (is_space(*p))
                pending_ = true;
            while (p < end_ && is_space(*p))
                ++p;
            if (p >= end_)
                break;
            p = *p == u'<' ? tag_or_word(p) : word(p, p);
        }

        // The context must let go of the last selected font before the fonts are deleted. Slot 0
        // is the caller's own font and is left out of the loop.
        RestoreDC(dc_, saved);
        for (int i = 1; i < 32; ++i)
            if (fonts_[i])
                DeleteObject(fonts_[i]);
        // With a line height of 16 and two lines y_ is 16: measuring sets the bottom 32 below the
        // top and answers 34, while drawing answers 16, the offset of the last line.
        if (measure_ && rect_) {
            rect_->right = rect_->left + widest_;
            rect_->bottom = rect_->top + y_ + lineHeight_;
            return rect_->bottom - rect_->top + 2;
        }
        return y_;
    }

private:
    const WCHAR* tag_or_word(const WCHAR* start) {
        const WCHAR* q = start + 1;
        bool closing = q < end_ && *q == u'/';
        if (closing)
            ++q;
        const WCHAR* wordStart = q;
        while (q < end_ && !is_space(*q) && *q != u'<' && *q != u'>')
            ++q;
        const WCHAR* wordEnd = q;
        const Tag* tag = wordEnd > wordStart ? find_tag(wordStart, wordEnd) : nullptr;
        bool valid = tag != nullptr;
        // Closing tags and tags without parameters need the '>' directly after the name; otherwise
        // the text does not count as a tag.
        if (tag && (closing || !tag->parameters))
            valid = q < end_ && *q == u'>';
        if (!valid) {
            if (closing) // an unknown closing tag disappears
                return q < end_ && *q == u'>' ? q + 1 : q;
            // The '<' becomes the first character of a word. The search starts behind it, because
            // word stops at '<' and the loop would make no progress.
            return word(start, start + 1);
        }
        if (!closing && tag->parameters)
            while (q < end_ && *q != u'<' && *q != u'>')
                ++q;
        if (q < end_ && *q == u'>')
            ++q;
        apply(*tag, closing, start, wordEnd);
        if (tag->block) {
            pending_ = false;
            while (q < end_ && is_space(*q))
                ++q;
        }
        return q;
    }

    void apply(const Tag& tag, bool closing, const WCHAR* start, const WCHAR* wordEnd) {
        // Styles are bits and not counters, so the first closing tag ends a style however often it
        // was opened. The font itself changes only at the next word.
        auto style = [&](unsigned bit) {
            style_ = closing ? style_ & ~bit : style_ | bit;
        };
        switch (tag.kind) {
        case TAG_BOLD:
            return style(STYLE_BOLD);
        case TAG_ITALIC:
            return style(STYLE_ITALIC);
        case TAG_UNDERLINE:
            return style(STYLE_UNDERLINE);
        case TAG_SUP:
            return style(STYLE_SUP);
        case TAG_SUB:
            return style(STYLE_SUB);
        case TAG_BREAK:
            if (!closing && !singleLine_) {
                y_ += lineHeight_;
                x_ = 0;
            }
            return;
        case TAG_PARAGRAPH:
            if (!closing && !singleLine_) {
                // A paragraph at the very start of the text gets no gap above it; elsewhere a line
                // height of 16 moves down by 24.
                if (start != begin_)
                    y_ += lineHeight_ * 3 / 2;
                x_ = 0;
            }
            return;
        case TAG_FONT:
            if (closing) {
                color_stack.pop(dc_);
            } else if (wordEnd < end_ && starts_with(wordEnd + 1, end_, u"color=")) {
                color_stack.push(dc_, parse_color(wordEnd + 1 + 6, end_));
            }
            return;
        case TAG_HL1:
        case TAG_HL2:
        case TAG_HL3:
            // Closing makes the background transparent again, so the highlight colour still set in
            // the context no longer shows. The pop matches the push made on opening.
            if (closing) {
                SetBkMode(dc_, TRANSPARENT);
                color_stack.pop(dc_);
            } else {
                SetBkColor(dc_, tag.kind == TAG_HL1   ? HTML_HIGHLIGHT_1
                                : tag.kind == TAG_HL2 ? HTML_HIGHLIGHT_2
                                                      : HTML_HIGHLIGHT_3);
                SetBkMode(dc_, OPAQUE);
                color_stack.push(dc_, RGB(255, 255, 255));
            }
            return;
        }
    }

    // Answers the font for a combination of style bits, made on first use and kept until run ends.
    // Five bits give the 32 slots. Null means that no font could be made, and word then keeps the
    // selected one.
    HFONT font_for(unsigned style) {
        if (fonts_[style] || !haveLogFont_)
            return fonts_[style];
        LOGFONTW f = logFont_;
        f.lfWeight = style & STYLE_BOLD ? FW_BOLD : FW_NORMAL;
        f.lfItalic = style & STYLE_ITALIC ? 1 : 0;
        f.lfUnderline = style & STYLE_UNDERLINE ? 1 : 0;
        if (style & (STYLE_SUB | STYLE_SUP))
            f.lfHeight = LONG(f.lfHeight * 0.92);
        fonts_[style] = CreateFontIndirectW(&f);
        return fonts_[style];
    }

    // A word from start to white space or '<' (searched from the given position).
    const WCHAR* word(const WCHAR* start, const WCHAR* from) {
        // Entities are decoded only after the word's end is found, so a decoded '<' cannot start a
        // tag. The answer is a position in the source text, not in the decoded one.
        const WCHAR* q = from;
        while (q < end_ && !is_space(*q) && *q != u'<')
            ++q;
        // The entities of the three markup characters stand for the characters, so that a text from
        // outside can be shown as it is among tags.
        std::u16string decoded = decode_entities(start, q);
        const WCHAR* shown = decoded.empty() ? start : decoded.c_str();
        int count = decoded.empty() ? int(q - start) : int(decoded.size());
        // The blank is measured again with each font change, as its width depends on the font;
        // haveStyle_ forces this for the first word.
        if (!haveStyle_ || style_ != currentStyle_) {
            if (HFONT f = font_for(style_))
                SelectObject(dc_, f);
            SIZE blank{0, 0};
            GetTextExtentPoint32W(dc_, u" ", 1, &blank);
            blank_ = blank.cx;
            currentStyle_ = style_;
            haveStyle_ = true;
        }
        SIZE size{0, 0};
        GetTextExtentPoint32W(dc_, shown, count, &size);
        int w = size.cx;
        // A word wider than the area widens it, so that it is not cut off and does not wrap for
        // its own width alone.
        if (width_ < w)
            width_ = w;
        if (pending_)
            x_ += blank_;
        // A line breaks only where white space was read, so "foo<b>bar</b>" stays together. With
        // width 100, x_ 80, a blank of 4 and a word of 30, the end would be 114, so the word
        // starts the next line at 0.
        if (x_ + w > width_ && pending_) {
            if (wordBreak_) {
                y_ += lineHeight_;
                x_ = 0;
            } else {
                // Without word breaking the area grows instead, since draw uses width_ as the
                // right edge.
                width_ = x_ + w;
            }
        }
        if (!measure_)
            draw(shown, count);
        x_ += w;
        widest_ = std::max(widest_, x_);
        pending_ = false;
        return q;
    }

    RECT row(int x1, int x2) const {
        // With top_ -100, y_ 20 and a line height of 20, the row runs from -120 to -140.
        if (top_ < 0) // a context whose y axis points up
            return RECT{left_ + x1, top_ - y_, left_ + x2, top_ - y_ - lineHeight_};
        return RECT{left_ + x1, top_ + y_, left_ + x2, top_ + y_ + lineHeight_};
    }

    void draw(const WCHAR* start, int count) {
        RECT r = row(x_, width_);
        UINT format = format_;
        // A line height of 16 moves the top up by 4.
        if (currentStyle_ & STYLE_SUP)
            r.top -= lineHeight_ / 4;
        if (currentStyle_ & STYLE_SUB) {
            r.bottom += lineHeight_ / 4;
            // DrawTextW honours DT_BOTTOM only together with DT_SINGLELINE.
            format |= DT_SINGLELINE | DT_BOTTOM;
        }
        DrawTextW(dc_, start, count, &r, format);
        // Words are drawn without the blank before them, so an underline would show gaps; an
        // underlined space fills them. After a wrap x_ is 0 and there is no gap to fill.
        if (pending_ && (currentStyle_ & STYLE_UNDERLINE) && x_ >= blank_) {
            RECT gap = row(x_ - blank_, x_);
            DrawTextW(dc_, u" ", 1, &gap, format_);
        }
    }

    HDC dc_;
    const WCHAR* begin_;
    const WCHAR* end_;
    RECT* rect_;
    bool measure_, wordBreak_, singleLine_;
    UINT format_;
    int left_ = 0, top_ = 0, width_ = 0;
    int lineHeight_ = 0, x_ = 0, y_ = 0, widest_ = 0, blank_ = 0;
    bool pending_ = false, haveStyle_ = false;
    unsigned style_ = 0, currentStyle_ = 0;
    HFONT fonts_[32] = {};
    LOGFONTW logFont_{};
    bool haveLogFont_ = false;
};

} // namespace

int DrawHTML(HDC dc, const WCHAR* text, int length, RECT* rect, UINT format) {
    if (!dc || !text)
        return 0;
    // A negative length means that the text ends at its zero character.
    if (length < 0)
        length = int(std::char_traits<char16_t>::length(text));
    return Html_painter(dc, text, length, rect, format).run();
}

std::u16string HtmlPlainText(std::u16string_view text) {
    std::u16string out;
    const WCHAR* p = text.data();
    const WCHAR* end = p + text.size();
    while (p < end) {
        if (*p == u'<') {
            const WCHAR* name = p + 1 < end && p[1] == u'/' ? p + 2 : p + 1;
            const WCHAR* close = std::find(p, end, u'>');
            // Only a known tag with a '>' somewhere after it is dropped; other '<' characters stay
            // in the text.
            if (const Tag* tag = find_tag(name, end); tag && close < end) {
                // A line break or paragraph reads as a space between the words it parts.
                if (tag->block && !out.empty() && !is_space(out.back()))
                    out += u' ';
                p = close + 1;
                continue;
            }
        }
        out += *p++;
    }
    // Decoding comes after the tags are gone, so "&lt;b&gt;" ends up as the visible text "<b>"
    // instead of being removed as a tag.
    std::u16string decoded = decode_entities(out.data(), out.data() + out.size());
    return decoded.empty() ? out : decoded;
}
