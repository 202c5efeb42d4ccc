// HTML-subset text drawing: words, styles, tags matched by prefix, colours, highlights, breaks and
// paragraphs, wrapping and measuring, checked against the font's own measures and the drawn pixels.
#include "zk/util/Drawhtml.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Checks DrawHTML in two ways: measured sizes are compared with sums of the font's own word
// measures, and drawn pixels are read back from the bitmap. Each test starts with a white 400 by
// 120 bitmap, the regular font, black text and a transparent background. measure asks DrawHTML
// only for sizes, while pixel and any inspect what a real drawing left. At the end the old font
// and bitmap are selected back before the test's own objects are deleted.
struct Html : ::testing::Test {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateBitmap(400, 120, 1, 32, nullptr);
    HFONT regular = font(FW_NORMAL);
    HFONT bold = font(FW_BOLD);
    HGDIOBJ oldBitmap = nullptr, oldFont = nullptr;

    static HFONT font(int weight) {
        LOGFONTW f{};
        // A negative height asks for the height of the characters, without the font's internal
        // leading.
        f.lfHeight = -14;
        f.lfWeight = weight;
        std::u16string face = u"DejaVu Sans";
        // The copy brings no terminator; the name ends properly because the structure was zeroed.
        std::copy(face.begin(), face.end(), f.lfFaceName);
        return CreateFontIndirectW(&f);
    }
    void SetUp() override {
        oldBitmap = SelectObject(dc, bitmap);
        RECT all{0, 0, 400, 120};
        FillRect(dc, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
        oldFont = SelectObject(dc, regular);
        SetTextColor(dc, 0);
        SetBkMode(dc, TRANSPARENT);
    }
    void TearDown() override {
        SelectObject(dc, oldFont);
        SelectObject(dc, oldBitmap);
        DeleteObject(regular);
        DeleteObject(bold);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    int width(const char16_t* text, HFONT f = nullptr) {
        // Without a font the regular one is used. The previous font is selected back, so measuring
        // does not change what DrawHTML starts with.
        HGDIOBJ old = SelectObject(dc, f ? f : regular);
        SIZE s{0, 0};
        GetTextExtentPoint32W(dc, text, int(std::char_traits<char16_t>::length(text)), &s);
        SelectObject(dc, old);
        return s.cx;
    }
    int lineHeight() {
        SIZE s{0, 0};
        // The pair holds a tall accented capital and a letter with a descender.
        GetTextExtentPoint32W(dc, u"\u0139y", 2, &s);
        return s.cy;
    }
    // Measures in a wide box: the width of the widest line and the answer.
    std::pair<int, int> measure(const char16_t* text, UINT format = 0, int boxWidth = 10000) {
        RECT r{0, 0, boxWidth, 10000};
        // The -1 lets the text run to its terminator. The call rewrites the box, whose width is
        // read afterwards, and answers the height.
        int answer = DrawHTML(dc, text, -1, &r, format | DT_CALCRECT);
        return {r.right - r.left, answer};
    }
    uint32_t pixel(int x, int y) {
        int w, h, stride;
        // The stride is counted in pixels, and the mask drops the top byte. The result reads as
        // 0xRRGGBB, unlike a GDI colour word.
        return win::bitmapBits(bitmap, &w, &h, &stride)[size_t(y) * size_t(stride) + size_t(x)] & 0xFFFFFF;
    }
    bool any(RECT area, uint32_t rgb) {
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x)
                if (pixel(x, y) == rgb)
                    return true;
        return false;
    }
};

TEST_F(Html, WordsKeepOneBlankBetweenThemAndTakeTheirStyle) {
    int blank = width(u" "), boldBlank = width(u" ", bold);
    // A blank takes the style of the word after it: the one before the bold word is bold, the one
    // after the closing tag is regular.
    EXPECT_EQ(measure(u"a <b>bold</b> c").first,
              width(u"a") + boldBlank + width(u"bold", bold) + blank + width(u"c"));
    // The two blanks at the end add no width.
    EXPECT_EQ(measure(u"a   c  ").first, width(u"a") + blank + width(u"c")) << "runs of blanks count once";
    EXPECT_EQ(measure(u"<bold>x</bold>").first, width(u"x", bold))
        << "a longer tag word is taken by its prefix";
    EXPECT_EQ(measure(u"<B>x</B>").first, width(u"x", bold));
    EXPECT_EQ(measure(u"<strong>x</strong>").first, width(u"x", bold));
}

TEST_F(Html, UnknownAndMalformedTags) {
    struct Case {
        const char16_t* text;
        const char16_t* shown;
    } cases[] = {
        {u"<xyz>a", u"<xyz>a"}, // an unknown opening tag is text, brackets included
        {u"a</xyz>", u"a"},     // an unknown closing tag disappears
        {u"<b >x", u"<b >x"},   // a blank before '>' makes it no tag
        {u"a<>b", u"a<>b"},
        // The three entities stand for markup characters, so a text from outside shows as it is.
        {u"&lt;b&gt;x&amp;y", u"<b>x&y"},
        {u"a&lt;</xyz>b", u"a<b"},
        {u"&nbsp;&amp", u"&nbsp;&amp"},
    };
    // Each text must be as wide as its shown form in the regular font. A tag wrongly taken as bold
    // would change the width, and so would converting an entity outside the known three or one
    // without its semicolon.
    for (const Case& c : cases)
        EXPECT_EQ(measure(c.text).first, width(c.shown)) << std::string(c.text, c.text + 1);
}

TEST_F(Html, BreaksParagraphsAndSingleLine) {
    int h = lineHeight();
    // Measuring answers the height of the lines plus 2.
    EXPECT_EQ(measure(u"one two").second, h + 2);
    EXPECT_EQ(measure(u"one two").first, width(u"one two"));
    EXPECT_EQ(measure(u"a<br>b").second, 2 * h + 2);
    EXPECT_EQ(measure(u"a<br>  bbbb").first, width(u"bbbb"))
        << "no blank at the start of a line after a break";
    // In single-line mode neither a break nor a paragraph starts a new line.
    EXPECT_EQ(measure(u"a<br>b", DT_SINGLELINE).second, h + 2);
    EXPECT_EQ(measure(u"a<p>b", DT_SINGLELINE).second, h + 2);
    EXPECT_EQ(measure(u"<p>x").second, h + 2) << "a paragraph at the very start adds no space";
    EXPECT_EQ(measure(u"  <p>x").second, h * 3 / 2 + h + 2) << "after blanks it is not the first character";
    // A paragraph starts the next line one and a half line heights down. With a line height of 16
    // that is 24 + 16 + 2 = 42.
    EXPECT_EQ(measure(u"a<p>b").second, h * 3 / 2 + h + 2);
}

TEST_F(Html, WrappingAndWideWords) {
    int h = lineHeight();
    // One pixel less than both words need, so the second word cannot stay on the first line.
    int box = width(u"aaa bbb") - 1;
    auto wrapped = measure(u"aaa bbb", DT_WORDBREAK, box);
    EXPECT_EQ(wrapped.second, 2 * h + 2);
    // After wrapping, the measured width is that of the wider line, not of the box offered.
    EXPECT_EQ(wrapped.first, std::max(width(u"aaa"), width(u"bbb")));
    auto widened = measure(u"aaa bbb", 0, box);
    EXPECT_EQ(widened.second, h + 2) << "without word break the line grows";
    EXPECT_EQ(measure(u"abcdefgh", DT_WORDBREAK, 5).first, width(u"abcdefgh"))
        << "a wide word widens the line";
    RECT r{0, 0, box, 100};
    // The second line starts at h, so drawing answers h, where measuring the same text answered 2
    // * h + 2.
    EXPECT_EQ(DrawHTML(dc, u"aaa bbb", -1, &r, DT_WORDBREAK), h) << "drawing answers the last line's offset";
    // Without a context or a text the answer is 0.
    EXPECT_EQ(DrawHTML(nullptr, u"x", -1, &r, 0), 0);
    EXPECT_EQ(DrawHTML(dc, nullptr, -1, &r, 0), 0);
}

TEST_F(Html, FontColourAndHighlights) {
    RECT r{0, 0, 400, 40};
    DrawHTML(dc, u"<font color=\"#FF0000\">red</font> black", -1, &r, 0);
    int red = width(u"red");
    EXPECT_TRUE(any(RECT{0, 0, red, 20}, 0xFF0000));
    EXPECT_FALSE(any(RECT{red, 0, 200, 20}, 0xFF0000)) << "the closing tag brings the previous colour back";
    EXPECT_TRUE(any(RECT{red, 0, 200, 20}, 0x000000));

    // The second text is drawn lower down, so the red and black pixels of the first cannot affect
    // its checks.
    RECT second{0, 50, 400, 90};
    DrawHTML(dc, u"<hl>x</hl> y", -1, &second, 0);
    // 0x78D838 is a colour word: red 0x38, green 0xD8, blue 0x78.
    EXPECT_TRUE(any(RECT{0, 50, width(u"x"), 60}, 0x38D878)) << "the green highlight behind the word";
    EXPECT_TRUE(any(RECT{0, 50, width(u"x"), 70}, 0xFFFFFF));
    // The area starts after the blank, so it covers only what follows the closing tag.
    EXPECT_FALSE(any(RECT{width(u"x "), 50, 200, 70}, 0x38D878)) << "the highlight ends with its tag";
    EXPECT_EQ(GetTextColor(dc), 0u) << "the context's state is restored";
}

} // namespace
