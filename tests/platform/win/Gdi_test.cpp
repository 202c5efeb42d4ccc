#include "platform/win/Gdi.h"
#include "platform/win/Gdiplus.h"
#include "tests/platform/win/Win_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr COLORREF red = RGB(255, 0, 0);
constexpr COLORREF white = RGB(255, 255, 255);
constexpr COLORREF black = 0;
constexpr COLORREF blue = RGB(0, 0, 255);

// A memory context on a bitmap filled with one colour.
class Canvas {
public:
    Canvas(int width, int height, COLORREF fill = red) : width_(width), height_(height) {
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateCompatibleBitmap(dc, width, height);
        previous_ = SelectObject(dc, bitmap);
        HBRUSH brush = CreateSolidBrush(fill);
        RECT all{0, 0, width, height};
        FillRect(dc, &all, brush);
        DeleteObject(brush);
    }
    ~Canvas() {
        SelectObject(dc, previous_);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    COLORREF at(int x, int y) const { return GetPixel(dc, x, y); }
    // The pixels of one row as a string: '#' for the colour, '.' for anything else.
    std::string row(int y, COLORREF colour, int from = 0, int to = -1) const {
        std::string s;
        for (int x = from; x < (to < 0 ? width_ : to); ++x)
            s += at(x, y) == colour ? '#' : '.';
        return s;
    }
    // The bounding box of the pixels of a colour.
    RECT extent(COLORREF colour) const {
        RECT r{width_, height_, -1, -1};
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x)
                if (at(x, y) == colour)
                    r = RECT{std::min<LONG>(r.left, x), std::min<LONG>(r.top, y),
                             std::max<LONG>(r.right, x + 1), std::max<LONG>(r.bottom, y + 1)};
        return r;
    }

    HDC dc;
    HBITMAP bitmap;

private:
    int width_, height_;
    HGDIOBJ previous_;
};

// The colour each window of the class "Painter" fills its client area with when it paints.
std::map<HWND, COLORREF>& paintColours() {
    static std::map<HWND, COLORREF> colours;
    return colours;
}

void registerPainter() {
    paintColours().clear();
    WNDCLASSW cls{0,
                  [](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
                      if (message != WM_PAINT)
                          return DefWindowProcW(window, message, wParam, lParam);
                      PAINTSTRUCT ps;
                      HDC dc = BeginPaint(window, &ps);
                      RECT client;
                      GetClientRect(window, &client);
                      HBRUSH brush = CreateSolidBrush(paintColours()[window]);
                      FillRect(dc, &client, brush);
                      DeleteObject(brush);
                      EndPaint(window, &ps);
                      return 0;
                  },
                  u"Painter"};
    RegisterClassW(&cls);
}

HFONT monoFont(int height = -13, LONG weight = FW_NORMAL) {
    LOGFONTW f{};
    f.lfHeight = height;
    f.lfWeight = weight;
    std::u16string_view face = u"DejaVu Sans Mono";
    std::copy(face.begin(), face.end(), f.lfFaceName);
    return CreateFontIndirectW(&f);
}

} // namespace

TEST(Gdi, ALineLeavesOutItsEndPoint) {
    Canvas c(12, 4);
    MoveToEx(c.dc, 1, 1, nullptr);
    LineTo(c.dc, 5, 1);
    EXPECT_EQ(c.row(1, black), ".####.......");
    LineTo(c.dc, 5, 3); // continues from the end point, which it now draws
    EXPECT_EQ(c.at(5, 1), black);
    EXPECT_EQ(c.at(5, 2), black);
    EXPECT_EQ(c.at(5, 3), red);
    POINT p;
    GetCurrentPositionEx(c.dc, &p);
    EXPECT_EQ(p.x, 5);
    EXPECT_EQ(p.y, 3);
}

TEST(Gdi, RectanglesAreHalfOpen) {
    Canvas c(10, 8);
    Rectangle(c.dc, 2, 2, 7, 6); // black pen, white brush
    EXPECT_EQ(c.row(1, black), "..........");
    EXPECT_EQ(c.row(2, black), "..#####...");
    EXPECT_EQ(c.row(3, black), "..#...#...");
    EXPECT_EQ(c.row(3, white), "...###....");
    EXPECT_EQ(c.row(5, black), "..#####...");
    EXPECT_EQ(c.row(6, black), "..........");

    Canvas n(10, 8);
    SelectObject(n.dc, GetStockObject(NULL_PEN));
    Rectangle(n.dc, 2, 2, 7, 6); // without a pen the figure is a pixel smaller
    EXPECT_EQ(n.row(2, white), "..####....");
    EXPECT_EQ(n.row(4, white), "..####....");
    EXPECT_EQ(n.row(5, white), "..........");

    RECT r{1, 1, 4, 4};
    FrameRect(n.dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(n.row(1, black, 0, 5), ".###.");
    EXPECT_EQ(n.row(2, black, 0, 5), ".#.#.");
    EXPECT_EQ(n.row(3, black, 0, 5), ".###.");
    EXPECT_EQ(n.row(4, black, 0, 5), ".....");
}

TEST(Gdi, StyledPensAndTheirGaps) {
    LOGBRUSH lb{BS_SOLID, black, 0};
    HPEN dotted = ExtCreatePen(PS_GEOMETRIC | PS_DOT, 1, &lb, 0, nullptr);
    Canvas c(10, 3);
    SelectObject(c.dc, dotted);
    MoveToEx(c.dc, 0, 1, nullptr);
    LineTo(c.dc, 10, 1);
    EXPECT_EQ(c.row(1, black), "#.#.#.#.#.");
    EXPECT_EQ(c.row(1, red), ".#.#.#.#.#"); // a geometric pen leaves its gaps alone
    SelectObject(c.dc, GetStockObject(BLACK_PEN));
    DeleteObject(dotted);

    HPEN dot = CreatePen(PS_DOT, 1, black);
    Canvas opaque(12, 3);
    SelectObject(opaque.dc, dot);
    SetBkColor(opaque.dc, blue);
    MoveToEx(opaque.dc, 0, 0, nullptr);
    LineTo(opaque.dc, 12, 0);
    EXPECT_EQ(opaque.row(0, black), "###...###...");
    EXPECT_EQ(opaque.row(0, blue), "...###...###"); // opaque mode fills the gaps
    SetBkMode(opaque.dc, TRANSPARENT);
    MoveToEx(opaque.dc, 0, 1, nullptr);
    LineTo(opaque.dc, 12, 1);
    EXPECT_EQ(opaque.row(1, red), "...###...###");
    SelectObject(opaque.dc, GetStockObject(BLACK_PEN));
    DeleteObject(dot);
}

TEST(Gdi, XorDrawingTwiceRestores) {
    Canvas c(8, 3, RGB(0x12, 0x34, 0x56));
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0xFF, 0x0F, 0x00));
    SelectObject(c.dc, pen);
    SetROP2(c.dc, R2_XORPEN);
    MoveToEx(c.dc, 0, 1, nullptr);
    LineTo(c.dc, 8, 1);
    EXPECT_EQ(c.at(3, 1), RGB(0x12 ^ 0xFF, 0x34 ^ 0x0F, 0x56));
    MoveToEx(c.dc, 0, 1, nullptr);
    LineTo(c.dc, 8, 1);
    EXPECT_EQ(c.at(3, 1), RGB(0x12, 0x34, 0x56));
    SelectObject(c.dc, GetStockObject(BLACK_PEN));
    DeleteObject(pen);
}

TEST(Gdi, HatchBrushesHonourTheBackgroundMode) {
    HBRUSH hatch = CreateHatchBrush(HS_HORIZONTAL, black);
    RECT r{0, 0, 8, 8};
    Canvas c(8, 8);
    SetBkColor(c.dc, white);
    FillRect(c.dc, &r, hatch);
    EXPECT_EQ(c.row(3, black), "########");
    EXPECT_EQ(c.row(2, white), "########");
    Canvas t(8, 8);
    SetBkMode(t.dc, TRANSPARENT);
    FillRect(t.dc, &r, hatch);
    EXPECT_EQ(t.row(3, black), "########");
    EXPECT_EQ(t.row(2, red), "########");
    DeleteObject(hatch);
}

TEST(Gdi, ClippingAndSavedStates) {
    Canvas c(10, 4);
    HBRUSH brush = CreateSolidBrush(blue);
    RECT all{0, 0, 10, 4};
    int saved = SaveDC(c.dc);
    IntersectClipRect(c.dc, 2, 0, 8, 4);
    ExcludeClipRect(c.dc, 4, 0, 6, 4);
    SetTextColor(c.dc, white);
    RECT box;
    EXPECT_EQ(GetClipBox(c.dc, &box), COMPLEXREGION);
    EXPECT_EQ(box.left, 2);
    EXPECT_EQ(box.right, 8);
    FillRect(c.dc, &all, brush);
    EXPECT_EQ(c.row(0, blue), "..##..##..");
    EXPECT_EQ(GetPixel(c.dc, 0, 0), CLR_INVALID); // outside the clipping
    RestoreDC(c.dc, saved);
    EXPECT_EQ(GetTextColor(c.dc), black);
    FillRect(c.dc, &all, brush);
    EXPECT_EQ(c.row(0, blue), "##########");
    EXPECT_FALSE(RestoreDC(c.dc, -1)); // nothing saved any more
    DeleteObject(brush);

    // The window origin moves drawing; the clip region stays in device coordinates.
    Canvas o(10, 4);
    SetWindowOrgEx(o.dc, -3, 0, nullptr);
    SetPixel(o.dc, 0, 0, blue);
    SetWindowOrgEx(o.dc, 0, 0, nullptr);
    EXPECT_EQ(o.row(0, blue), "...#......");
}

TEST(Gdi, PolygonsAndEllipsesStayInsideTheirBoxes) {
    Canvas c(12, 12);
    POINT triangle[] = {{1, 1}, {9, 1}, {1, 9}};
    Polygon(c.dc, triangle, 3);
    EXPECT_EQ(c.row(1, black, 0, 11), ".#########.");
    EXPECT_EQ(c.at(2, 2), white);
    Canvas e(12, 12);
    Ellipse(e.dc, 1, 1, 11, 9);
    RECT ex = e.extent(black);
    EXPECT_EQ(ex.left, 1);
    EXPECT_EQ(ex.top, 1);
    EXPECT_EQ(ex.right, 11);
    EXPECT_EQ(ex.bottom, 9);
    EXPECT_EQ(e.at(6, 5), white);
    EXPECT_EQ(e.at(1, 1), red); // the corner is outside
}

TEST(Gdi, TextUsesRealFontMetrics) {
    Canvas c(200, 40);
    HFONT font = monoFont();
    HGDIOBJ previous = SelectObject(c.dc, font);
    SIZE one, many;
    GetTextExtentPoint32W(c.dc, u"M", 1, &one);
    GetTextExtentPoint32W(c.dc, u"iiWW.", 5, &many);
    EXPECT_EQ(one.cx, 8); // DejaVu Sans Mono at 13 pixels
    EXPECT_EQ(many.cx, 5 * one.cx);
    TEXTMETRICW tm;
    GetTextMetricsW(c.dc, &tm);
    EXPECT_EQ(tm.tmHeight, one.cy);
    EXPECT_EQ(tm.tmAveCharWidth, one.cx);
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);

    // Opaque text fills its cell with the background colour; transparent text leaves it.
    SetBkColor(c.dc, blue);
    SetTextColor(c.dc, white);
    TextOutW(c.dc, 10, 5, u"Ab", 2);
    RECT cell = c.extent(blue);
    RECT ink = c.extent(white);
    EXPECT_EQ(cell.left, 10);
    EXPECT_EQ(cell.top, 5);
    EXPECT_EQ(cell.right, 10 + 2 * one.cx);
    EXPECT_EQ(cell.bottom, 5 + tm.tmHeight);
    EXPECT_GE(ink.left, 10);
    EXPECT_LE(ink.right, 10 + 2 * one.cx);
    SetBkMode(c.dc, TRANSPARENT);
    SetTextColor(c.dc, black);
    TextOutW(c.dc, 100, 5, u"Ab", 2);
    EXPECT_EQ(c.extent(blue).right, cell.right);
    EXPECT_GE(c.extent(black).left, 100);

    // An opaque output without text is the fill that drawing helpers use.
    RECT fill{190, 30, 195, 35};
    SetBkColor(c.dc, RGB(1, 2, 3));
    ExtTextOutW(c.dc, 0, 0, ETO_OPAQUE, &fill, nullptr, 0, nullptr);
    EXPECT_EQ(c.extent(RGB(1, 2, 3)).left, 190);
    EXPECT_EQ(c.extent(RGB(1, 2, 3)).bottom, 35);

    RECT clip{150, 0, 154, 40};
    SetTextColor(c.dc, RGB(0, 255, 0));
    ExtTextOutW(c.dc, 148, 5, ETO_CLIPPED, &clip, u"MMMM", 4, nullptr);
    RECT clipped = c.extent(RGB(0, 255, 0));
    EXPECT_GE(clipped.left, 150);
    EXPECT_LE(clipped.right, 154);
    SelectObject(c.dc, previous);
    DeleteObject(font);
}

// Widths are kept per character for each face, and every font made from the same description shares
// them: a text measures what cairo measures it whole, whose advances are whole pixels, also where a text
// holds characters beyond the first ones kept without a lock (U+4E00, U+1D11E).
TEST(Gdi, TextWidthsAreWhatTheFaceMeasuresWholeForEveryFont) {
    Canvas c(20, 20);
    auto width = [&](HFONT font, std::u16string_view text) {
        HGDIOBJ previous = SelectObject(c.dc, font);
        SIZE size{};
        GetTextExtentPoint32W(c.dc, text.data(), int(text.size()), &size);
        SelectObject(c.dc, previous);
        return size.cx;
    };
    auto make = [](std::u16string_view face, LONG height, LONG weight, BYTE italic, BYTE quality) {
        LOGFONTW f{};
        f.lfHeight = height;
        f.lfWeight = weight;
        f.lfItalic = italic;
        f.lfQuality = quality;
        std::copy(face.begin(), face.end(), f.lfFaceName);
        return CreateFontIndirectW(&f);
    };
    const std::u16string_view wide = u"\u4E00";
    const std::u16string_view texts[] = {u"Wall 0-0",
                                         u"Au\u00DFenwand",
                                         u"\u03A9\u03BC\u03AD\u03B3\u03B1 \u0416",
                                         u"\u05E9\u05DC\u05D5\u05DD",
                                         u"CO2 12,345.67 kg",
                                         u"iiWW.\t|",
                                         u"\u6F22\u5B57 mixed",
                                         u"\U0001D11Ex"};
    std::vector<HFONT> fonts = {make(u"Tahoma", -11, FW_NORMAL, 0, 0), make(u"Tahoma", -11, FW_BOLD, 0, 0),
                                make(u"Segoe UI", -15, FW_NORMAL, 1, 0),
                                make(u"Tahoma", 16, FW_NORMAL, 0, NONANTIALIASED_QUALITY),
                                make(u"Tahoma", -11, FW_NORMAL, 0, 0)}; // the first again
    for (HFONT font : fonts)
        for (std::u16string_view text : texts) {
            std::u16string joined = std::u16string(text) + std::u16string(wide);
            EXPECT_EQ(width(font, text) + width(font, wide), width(font, joined)) << win::toUtf8(text);
            EXPECT_EQ(width(font, text), width(font, text)); // measured again from what is kept
        }
    EXPECT_EQ(width(fonts[0], texts[0]), width(fonts[4], texts[0]));
    EXPECT_LT(width(fonts[0], texts[0]), width(fonts[1], texts[0])); // bold is wider
    // A text ends at a NUL, as the system's measure of it does.
    EXPECT_EQ(width(fonts[0], std::u16string_view(u"ab\0cd", 5)), width(fonts[0], u"ab"));

    // Many more descriptions than the faces kept: the fonts still held keep measuring as they did.
    std::vector<std::pair<HFONT, LONG>> held;
    for (LONG h = -6; h > -106; --h) {
        HFONT font = make(u"Tahoma", h, FW_NORMAL, 0, 0);
        held.push_back({font, width(font, u"Metrolis")});
    }
    for (auto [font, measured] : held) {
        EXPECT_EQ(width(font, u"Metrolis"), measured);
        DeleteObject(font);
    }
    EXPECT_LT(held.front().second, held.back().second);
    for (HFONT font : fonts)
        DeleteObject(font);
}

TEST(Gdi, DrawTextLaysOutByItsFlags) {
    Canvas c(300, 200);
    HFONT font = monoFont();
    HGDIOBJ previous = SelectObject(c.dc, font);
    const int w = 8; // one character
    TEXTMETRICW tm;
    GetTextMetricsW(c.dc, &tm);
    const int h = tm.tmHeight;
    struct Case {
        const char16_t* text;
        UINT format;
        int width; // of the rectangle
        int expectWidth, expectHeight;
    };
    const Case cases[] = {
        {u"Hello", DT_SINGLELINE, 100, 5 * w, h},
        {u"&File", DT_SINGLELINE, 100, 4 * w, h},
        {u"&File", DT_SINGLELINE | DT_NOPREFIX, 100, 5 * w, h},
        {u"a&&b", DT_SINGLELINE, 100, 3 * w, h},
        {u"aaaa bbbb cccc", DT_WORDBREAK, 10 * w, 9 * w, 2 * h},
        {u"aaaa bbbb cccc", DT_WORDBREAK | DT_SINGLELINE, 10 * w, 14 * w, h},
        {u"one\ntwo three\r\nfour", 0, 100, 9 * w, 3 * h},
        {u"abcdefghijkl", DT_WORDBREAK, 5 * w, 12 * w, h},                     // a long word overflows
        {u"abcdefghijkl", DT_WORDBREAK | DT_EDITCONTROL, 5 * w, 5 * w, 3 * h}, // unless in an edit control
        // that asks for word ellipses: then a word never breaks, and one too long is cut with "..."
        {u"abcdefghijkl", DT_WORDBREAK | DT_EDITCONTROL | DT_WORD_ELLIPSIS, 5 * w, 5 * w, h},
        {u"(Element Classification)", DT_WORDBREAK | DT_EDITCONTROL | DT_WORD_ELLIPSIS, 10 * w, 10 * w,
         2 * h},
        {u"Description of", DT_WORDBREAK | DT_EDITCONTROL | DT_WORD_ELLIPSIS, 12 * w, 11 * w, 2 * h},
        {u"a\tb", DT_EXPANDTABS, 100, 9 * w, h},
        {u"abcdefghijkl", DT_SINGLELINE | DT_END_ELLIPSIS, 8 * w, 8 * w, h},
        {u"", DT_SINGLELINE, 100, 0, h},
    };
    for (const Case& k : cases) {
        RECT r{10, 20, 10 + k.width, 30};
        int height = DrawTextW(c.dc, k.text, -1, &r, k.format | DT_CALCRECT);
        EXPECT_EQ(r.right - r.left, k.expectWidth) << win::toUtf8(k.text) << " format " << k.format;
        EXPECT_EQ(r.bottom - r.top, k.expectHeight) << win::toUtf8(k.text);
        EXPECT_EQ(height, k.expectHeight) << win::toUtf8(k.text);
        EXPECT_EQ(r.left, 10);
        EXPECT_EQ(r.top, 20);
    }
    SelectObject(c.dc, previous);
    DeleteObject(font);
}

// Small text keeps the parts that tell its glyphs apart: the dot of a bold "i" at 8 and 9 points (11 and
// 12 pixels, the grids' texts and heads) stands apart from its stem, with a light row between them.
TEST(Gdi, SmallBoldTextKeepsTheDotOfItsI) {
    for (const char16_t* face : {u"Tahoma", u"Segoe UI"})
        for (int pixels : {11, 12}) {
            Canvas c(40, 30, white);
            LOGFONTW f{};
            f.lfHeight = -pixels;
            f.lfWeight = FW_BOLD;
            std::copy(face, face + std::char_traits<char16_t>::length(face), f.lfFaceName);
            HFONT font = CreateFontIndirectW(&f);
            HGDIOBJ previous = SelectObject(c.dc, font);
            SetBkMode(c.dc, TRANSPARENT);
            SetTextColor(c.dc, black);
            TextOutW(c.dc, 10, 5, u"i", 1);
            // Rows with ink (a pixel darker than a mid grey), top to bottom: the dot, a gap, the stem.
            std::string rows;
            for (int y = 0; y < 30; ++y) {
                bool ink = false;
                for (int x = 0; x < 40; ++x)
                    ink = ink || GetGValue(c.at(x, y)) < 96;
                rows += ink ? '#' : '.';
            }
            size_t dot = rows.find('#');
            ASSERT_NE(dot, std::string::npos) << win::toUtf8(face);
            size_t gap = rows.find('.', dot);
            size_t stem = rows.find('#', gap);
            EXPECT_NE(stem, std::string::npos) << win::toUtf8(face) << " " << pixels << ": " << rows;
            SelectObject(c.dc, previous);
            DeleteObject(font);
        }
}

// Chinese, Japanese and emoji, which the DejaVu faces lack, are drawn by installed fonts that hold them:
// each with ink of its own, not the box that stands for a missing character, inside the width measured for
// it; the face's own characters beside them draw as they do alone, and an ellipsis never cuts a character
// in half.
TEST(Gdi, CharactersTheFaceLacksAreDrawnInAFontThatHoldsThem) {
    LOGFONTW f{};
    f.lfHeight = -16;
    std::u16string_view face = u"Tahoma";
    std::copy(face.begin(), face.end(), f.lfFaceName);
    HFONT font = CreateFontIndirectW(&f);
    struct Drawn {
        std::vector<COLORREF> pixels;
        RECT ink;
        int width = 0;
        bool coloured = false;
    };
    constexpr int Left = 10, Width = 160, Height = 30;
    auto draw = [&](std::u16string_view text, UINT format = 0, int rectWidth = 0) {
        Canvas c(Width, Height, white);
        HGDIOBJ previous = SelectObject(c.dc, font);
        SetBkMode(c.dc, TRANSPARENT);
        SetTextColor(c.dc, black);
        Drawn d;
        SIZE size{};
        GetTextExtentPoint32W(c.dc, text.data(), int(text.size()), &size);
        d.width = size.cx;
        if (format) {
            RECT r{Left, 5, Left + (rectWidth ? rectWidth : Width), Height};
            DrawTextW(c.dc, text.data(), int(text.size()), &r, format);
        } else {
            TextOutW(c.dc, Left, 5, text.data(), int(text.size()));
        }
        d.ink = RECT{Width, Height, -1, -1};
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x) {
                COLORREF p = c.at(x, y);
                d.pixels.push_back(p);
                if (p == white)
                    continue;
                d.ink = RECT{std::min<LONG>(d.ink.left, x), std::min<LONG>(d.ink.top, y),
                             std::max<LONG>(d.ink.right, x + 1), std::max<LONG>(d.ink.bottom, y + 1)};
                auto [least, most] = std::minmax({GetRValue(p), GetGValue(p), GetBValue(p)});
                d.coloured = d.coloured || most - least > 60;
            }
        SelectObject(c.dc, previous);
        return d;
    };
    const Drawn box = draw(u"\U0010FFFD"); // a character no font holds
    ASSERT_GT(box.width, 0);
    struct Case {
        const char* name;
        std::u16string_view text;
        int characters;
        bool coloured;
    };
    for (const Case& k :
         {Case{"Chinese", u"\u4E2D\u6587", 2, false}, Case{"Japanese", u"\u3072\u3089\u304C\u306A", 4, false},
          Case{"emoji", u"\U0001F3E0\U0001F680", 2, true}}) {
        Drawn d = draw(k.text);
        std::u16string boxes;
        for (int i = 0; i < k.characters; ++i)
            boxes += u"\U0010FFFD";
        EXPECT_NE(d.pixels, draw(boxes).pixels) << k.name;
        EXPECT_GE(d.ink.right - d.ink.left, d.width / 2) << k.name << ": ink across the text";
        EXPECT_GE(d.ink.left, Left) << k.name;
        EXPECT_LE(d.ink.right, Left + d.width + 1) << k.name << ": ink within what was measured";
        EXPECT_EQ(d.coloured, k.coloured) << k.name;
    }
    EXPECT_NE(draw(u"\u4E2D").pixels, draw(u"\u6587").pixels);

    // Mixed text measures as its parts do, and its own characters are drawn as they are alone.
    Drawn wall = draw(u"Wall ");
    Drawn mixed = draw(u"Wall \u4E2D\U0001F3E0");
    EXPECT_EQ(mixed.width, wall.width + draw(u"\u4E2D").width + draw(u"\U0001F3E0").width);
    EXPECT_LE(mixed.ink.right, Left + mixed.width + 1);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Left + wall.width - 1; ++x)
            ASSERT_EQ(mixed.pixels[size_t(y * Width + x)], wall.pixels[size_t(y * Width + x)])
                << x << "," << y;

    // Where half of an emoji would still fit before the ellipsis, the emoji goes whole.
    const UINT ellipsis = DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX;
    int room = draw(u"\U0001F3E0\U0001F3E0\uFFFD...").width;
    EXPECT_EQ(draw(u"\U0001F3E0\U0001F3E0\U0001F3E0\U0001F3E0", ellipsis, room).pixels,
              draw(u"\U0001F3E0\U0001F3E0...", ellipsis, room).pixels);
    DeleteObject(font);
}

// A cell's text of tens of thousands of characters of mixed scripts is measured, cut and drawn with work
// that grows with its length, not with its square: each character placed a few times at most, and one
// drawn on a line that runs past its rectangle placed only as far as it shows. The cut keeps the longest
// prefix that fits before the "...", as trying every prefix from the end would.
TEST(Gdi, LongTextsAreLaidOutInWorkLinearInTheirLength) {
    LOGFONTW f{};
    f.lfHeight = -12;
    std::u16string_view faceName = u"Tahoma";
    std::copy(faceName.begin(), faceName.end(), f.lfFaceName);
    HFONT font = CreateFontIndirectW(&f);
    Canvas c(300, 60, white);
    HGDIOBJ previous = SelectObject(c.dc, font);
    SetBkMode(c.dc, TRANSPARENT);
    const std::u16string unit = u"Brick wall Ziegelwand \u03A4\u03BF\u03AF\u03C7\u03BF\u03C2 "
                                u"\u0441\u0442\u0435\u043D\u0430 \u7816\u5899 \U0001F9F1 ";
    auto work = [&](const std::u16string& text, UINT format, int width) {
        uint64_t before = win::placedTextUnits();
        RECT r{0, 0, width, 60};
        DrawTextW(c.dc, text.data(), int(text.size()), &r, format);
        return win::placedTextUnits() - before;
    };
    struct Case {
        const char* name;
        UINT format;
        uint64_t perUnit; // units placed for each unit of the text, at most
    };
    const Case cases[] = {
        {"cut at its end", DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX, 2},
        {"measured cut", DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX | DT_CALCRECT, 2},
        {"wrapped and measured", DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX | DT_CALCRECT, 4},
        {"wrapped with word ellipses", DT_WORDBREAK | DT_EDITCONTROL | DT_WORD_ELLIPSIS | DT_CALCRECT, 4},
        {"wrapped and drawn", DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX, 4},
    };
    for (size_t length : {3000, 30000}) {
        std::u16string text;
        while (text.size() < length)
            text += unit;
        for (const Case& k : cases)
            EXPECT_LE(work(text, k.format, 200), k.perUnit * text.size()) << k.name << ", " << length;
        EXPECT_LT(work(text, DT_SINGLELINE | DT_NOPREFIX, 200), 1000u) << "a long line drawn, " << length;
    }

    // The cut against the longest prefix (of whole characters) that fits before the dots.
    std::u16string text;
    while (text.size() < 3000)
        text += unit;
    for (int room : {150, 200, 233}) {
        auto fits = [&](size_t kept) {
            std::u16string shown = text.substr(0, kept) + u"...";
            SIZE size{};
            GetTextExtentPoint32W(c.dc, shown.data(), int(shown.size()), &size);
            return size.cx <= room;
        };
        size_t kept = 0;
        for (size_t i = 0; i < text.size(); i += (text[i] >= 0xD800 && text[i] <= 0xDBFF) ? 2 : 1) {
            if (!fits(i))
                break;
            kept = i;
        }
        std::u16string expected = text.substr(0, kept) + u"...";
        RECT cut{0, 0, room, 20}, whole{0, 0, 1000, 20};
        DrawTextW(c.dc, text.data(), int(text.size()), &cut, DT_SINGLELINE | DT_END_ELLIPSIS | DT_CALCRECT);
        DrawTextW(c.dc, expected.data(), int(expected.size()), &whole, DT_SINGLELINE | DT_CALCRECT);
        EXPECT_EQ(cut.right, whole.right) << room;
        EXPECT_LE(cut.right, room);
    }
    SelectObject(c.dc, previous);
    DeleteObject(font);
}

TEST(Gdi, PrefixesUnderlineTheirCharacter) {
    Canvas c(100, 30);
    HFONT font = monoFont();
    SelectObject(c.dc, font);
    SetBkMode(c.dc, TRANSPARENT);
    TEXTMETRICW tm;
    GetTextMetricsW(c.dc, &tm);
    const int underline = 2 + tm.tmAscent + 1;
    RECT r{0, 2, 100, 30};
    DrawTextW(c.dc, u"a&bc", -1, &r, DT_SINGLELINE);
    EXPECT_EQ(c.row(underline, black, 0, 32), "........########................");
    Canvas hidden(100, 30);
    SelectObject(hidden.dc, font);
    SetBkMode(hidden.dc, TRANSPARENT);
    DrawTextW(hidden.dc, u"a&bc", -1, &r, DT_SINGLELINE | DT_HIDEPREFIX);
    EXPECT_EQ(hidden.row(underline, black, 0, 32), "................................");
    SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
    SelectObject(hidden.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
}

TEST(Gdi, PatternBrushesTileFromTheOrigin) {
    Canvas pattern(2, 2, white);
    SetPixel(pattern.dc, 0, 0, black);
    SetPixel(pattern.dc, 1, 1, black);
    HBRUSH brush = CreatePatternBrush(pattern.bitmap);
    ASSERT_NE(brush, nullptr);
    Canvas c(6, 2);
    RECT r{1, 0, 6, 2};
    FillRect(c.dc, &r, brush);
    EXPECT_EQ(c.row(0, black), "..#.#.");
    EXPECT_EQ(c.row(1, black), ".#.#.#");
    EXPECT_EQ(c.at(0, 0), red);
    DeleteObject(brush);
}

TEST(Gdi, DrawTextPlacesAndClipsWhatItDraws) {
    HFONT font = monoFont();
    const int w = 8;
    struct Case {
        UINT format;
        int left, right; // expected background cell
    };
    const Case cases[] = {
        {DT_SINGLELINE, 20, 20 + 2 * w},
        {DT_SINGLELINE | DT_CENTER, (20 + 120 - 2 * w) / 2, (20 + 120 - 2 * w) / 2 + 2 * w},
        {DT_SINGLELINE | DT_RIGHT, 120 - 2 * w, 120},
    };
    for (const Case& k : cases) {
        Canvas c(200, 60);
        SelectObject(c.dc, font);
        SetBkColor(c.dc, blue);
        RECT r{20, 10, 120, 50};
        int result = DrawTextW(c.dc, u"Ab", 2, &r, k.format);
        RECT cell = c.extent(blue);
        EXPECT_EQ(cell.left, k.left) << k.format;
        EXPECT_EQ(cell.right, k.right) << k.format;
        EXPECT_EQ(cell.top, 10);
        EXPECT_EQ(result, cell.bottom - cell.top);
        SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
    }
    Canvas v(200, 60);
    SelectObject(v.dc, font);
    SetBkColor(v.dc, blue);
    RECT r{20, 10, 120, 50};
    int result = DrawTextW(v.dc, u"Ab", 2, &r, DT_SINGLELINE | DT_VCENTER);
    RECT cell = v.extent(blue);
    int h = cell.bottom - cell.top;
    EXPECT_EQ(cell.top, 10 + (40 - h) / 2);
    EXPECT_EQ(result, cell.bottom - 10); // from the rectangle's top to the text's bottom

    RECT narrow{150, 10, 160, 50};
    SetTextColor(v.dc, RGB(0, 255, 0));
    DrawTextW(v.dc, u"MMMMMM", -1, &narrow, DT_SINGLELINE); // clipped to the rectangle
    EXPECT_EQ(v.extent(RGB(0, 255, 0)).right, 160);
    EXPECT_EQ(v.extent(blue).right, 160);
    SelectObject(v.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
}

TEST(Gdi, BlitsCopyAndCombine) {
    Canvas source(4, 4, blue);
    SetPixel(source.dc, 1, 1, white);
    Canvas target(8, 8);
    BitBlt(target.dc, 2, 2, 4, 4, source.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(target.at(3, 3), white);
    EXPECT_EQ(target.at(2, 2), blue);
    EXPECT_EQ(target.at(6, 6), red);
    BitBlt(target.dc, 2, 2, 4, 4, source.dc, 0, 0, SRCINVERT);
    EXPECT_EQ(target.at(3, 3), black);

    Canvas big(8, 8);
    StretchBlt(big.dc, 0, 0, 8, 8, source.dc, 0, 0, 4, 4, SRCCOPY);
    EXPECT_EQ(big.row(2, white), "..##....");
    EXPECT_EQ(big.row(3, white), "..##....");

    // A copy at the same size takes what lies in the source's surface, and writes it moved by the target's
    // origin and inside its clipping region only.
    Canvas clipped(8, 2);
    HRGN left = CreateRectRgn(0, 0, 3, 2), right = CreateRectRgn(5, 0, 8, 2);
    CombineRgn(left, left, right, RGN_OR);
    SelectClipRgn(clipped.dc, left);
    SetViewportOrgEx(clipped.dc, 1, 0, nullptr);
    BitBlt(clipped.dc, 0, 0, 8, 2, source.dc, -2, 0, SRCCOPY);
    SetViewportOrgEx(clipped.dc, 0, 0, nullptr); // read back as the surface holds it
    SelectClipRgn(clipped.dc, nullptr);
    EXPECT_EQ(clipped.row(0, blue), ".....##.");
    EXPECT_EQ(clipped.row(1, blue), ".....##.");
    EXPECT_EQ(clipped.row(1, red), "#####..#");
    DeleteObject(left);
    DeleteObject(right);

    // Overlapping copies within one surface read the source first.
    Canvas self(6, 1, black);
    SetPixel(self.dc, 0, 0, white);
    SetPixel(self.dc, 1, 0, blue);
    BitBlt(self.dc, 1, 0, 5, 1, self.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(self.row(0, white), "##....");
    EXPECT_EQ(self.row(0, blue), "..#...");
}

TEST(Gdi, SystemColoursComeFromAFixedTable) {
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(240, 240, 240));
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
    EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), RGB(0, 120, 215));
    EXPECT_EQ(GetSysColor(COLOR_BTNSHADOW), RGB(160, 160, 160));
    EXPECT_EQ(GetSysColor(999), 0u);
}

TEST(Gdi, ObjectsAreCountedAndSelectedOnesSurviveDeletion) {
    size_t before = win::gdiObjectCount();
    {
        Canvas c(4, 4);
        HBRUSH brush = CreateSolidBrush(blue);
        SelectObject(c.dc, brush);
        EXPECT_TRUE(DeleteObject(brush));
        Rectangle(c.dc, 0, 0, 4, 4); // the context still holds its copy
        EXPECT_EQ(c.at(1, 1), blue);
        EXPECT_FALSE(DeleteObject(brush));
        EXPECT_TRUE(DeleteObject(GetStockObject(WHITE_BRUSH))); // stock objects stay
        EXPECT_EQ(GetObjectType(GetStockObject(WHITE_BRUSH)), DWORD(OBJ_BRUSH));
    }
    EXPECT_EQ(win::gdiObjectCount(), before);
}

TEST(Gdi, WindowsPaintIntoTheirTopLevelBackingStore) {
    wintest::reset();
    registerPainter();
    HWND form = CreateWindowExW(0, u"Painter", u"Form", WS_VISIBLE, 50, 50, 40, 30, nullptr, nullptr, nullptr,
                                nullptr);
    paintColours()[form] = blue;
    win::processMessages();
    HWND child = CreateWindowExW(0, u"Painter", u"Child", WS_VISIBLE | WS_CHILD, 30, 20, 20, 20, form,
                                 nullptr, nullptr, nullptr);
    paintColours()[child] = white;
    HBITMAP shot = win::snapshotWindow(form);
    int width, height, stride;
    uint32_t* bits = win::bitmapBits(shot, &width, &height, &stride);
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(width, 40);
    EXPECT_EQ(bits[5 * stride + 5], 0xFF0000FFu);   // the form's blue
    EXPECT_EQ(bits[25 * stride + 35], 0xFFFFFFFFu); // the child, cut at the form's edge
    HBITMAP childShot = win::snapshotWindow(child);
    EXPECT_EQ(win::bitmapBits(childShot, &width, &height, &stride)[0], 0xFFFFFFFFu);

    std::filesystem::path png = std::filesystem::path(METROLIS_BINARY_DIR) / "test-window.png";
    std::string error;
    EXPECT_TRUE(win::writePng(shot, png, &error)) << error;
    EXPECT_TRUE(std::filesystem::exists(png));
    EXPECT_FALSE(
        win::writePng(shot, std::filesystem::path(METROLIS_BINARY_DIR) / "no-such-folder" / "x.png", &error));
    EXPECT_FALSE(error.empty());
    DeleteObject(shot);
    DeleteObject(childShot);
    win::resetWindowSystem();
}

// Pop-up windows share their owner's surface; the painting of one never lands on another above it, nor
// do its children's.
TEST(Gdi, AWindowsPaintingStopsAtThePopUpsAboveIt) {
    wintest::reset();
    registerPainter();
    auto make = [](const char16_t* name, DWORD style, int x, int y, int size, HWND parent, COLORREF fill) {
        HWND w =
            CreateWindowExW(0, u"Painter", name, style, x, y, size, size, parent, nullptr, nullptr, nullptr);
        paintColours()[w] = fill;
        return w;
    };
    HWND main = make(u"Main", WS_VISIBLE, 0, 0, 100, nullptr, white);
    HWND lower = make(u"Lower", WS_POPUP, 10, 10, 40, main, blue);
    HWND lowerChild = make(u"LowerChild", WS_CHILD | WS_VISIBLE, 0, 0, 40, lower, RGB(0, 128, 0));
    HWND upper = make(u"Upper", WS_POPUP, 30, 30, 40, main, red);
    ShowWindow(lower, SW_SHOW);
    ShowWindow(upper, SW_SHOW);
    win::processMessages();
    auto pixel = [main](int x, int y) {
        HBITMAP shot = win::snapshotWindow(main);
        int width, height, stride;
        uint32_t p = win::bitmapBits(shot, &width, &height, &stride)[y * stride + x];
        DeleteObject(shot);
        return p;
    };
    ASSERT_EQ(pixel(40, 40), 0xFFFF0000u); // the upper window's red where the two overlap
    // The lower window and its child repaint; where the upper one lies over them nothing changes.
    paintColours()[lower] = black;
    paintColours()[lowerChild] = black;
    InvalidateRect(lower, nullptr, TRUE);
    win::processMessages();
    EXPECT_EQ(pixel(40, 40), 0xFFFF0000u);
    EXPECT_EQ(pixel(20, 20), 0xFF000000u);
    // Hidden, the upper window no longer stops them.
    ShowWindow(upper, SW_HIDE);
    win::processMessages();
    EXPECT_EQ(pixel(40, 40), 0xFF000000u);
    win::resetWindowSystem();
}

// GDI+ paints where the GDI would: through the clipping, at the origins, and blends its alpha.
TEST(Gdiplus, FillsFollowTheClippingAndOriginAndBlendTheirAlpha) {
    Canvas canvas(20, 6, white);
    SetViewportOrgEx(canvas.dc, 2, 0, nullptr);
    IntersectClipRect(canvas.dc, 0, 0, 10, 6); // device 2..12; the rows below read logical pixels
    GpGraphics* graphics = nullptr;
    ASSERT_EQ(GdipCreateFromHDC(canvas.dc, &graphics), Ok);
    GpSolidFill* opaque = nullptr;
    GdipCreateSolidFill(0xFF0000FF, &opaque); // blue, as GDI+ words are 0xAARRGGBB
    EXPECT_EQ(GdipFillRectangleI(graphics, opaque, -5, 0, 30, 1), Ok);
    EXPECT_EQ(canvas.row(0, blue), "##########..........");
    GpSolidFill* half = nullptr;
    GdipCreateSolidFill(0x80FF0000, &half);
    GdipFillRectangle(graphics, half, 0, 1, 2.4f, 1);
    COLORREF blended = canvas.at(1, 1);
    EXPECT_EQ(GetRValue(blended), 255);
    EXPECT_NEAR(GetGValue(blended), 127, 1);
    EXPECT_EQ(GetGValue(blended), GetBValue(blended));
    EXPECT_EQ(canvas.at(2, 1), white);
    GpPen* pen = nullptr;
    GdipCreatePen1(0xFF000000, 1, UnitPixel, &pen);
    GdipDrawRectangle(graphics, pen, 0, 2, 3, 2); // covers 4 by 3 pixels
    EXPECT_EQ(canvas.row(2, black), "####................");
    EXPECT_EQ(canvas.row(3, black), "#..#................");
    EXPECT_EQ(canvas.row(4, black), "####................");
    GdipDeletePen(pen);
    GdipDeleteBrush(opaque);
    GdipDeleteBrush(half);
    GdipDeleteGraphics(graphics);
    // On the device: nothing left of the clipping.
    SetViewportOrgEx(canvas.dc, 0, 0, nullptr);
    SelectClipRgn(canvas.dc, nullptr);
    EXPECT_EQ(canvas.row(0, blue), "..##########........");
}
