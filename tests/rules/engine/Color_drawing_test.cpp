// Painting gradients and colours: the hatch rule, bar geometry for each kind, cells and swatches over
// their checker, and a picture of them all to look at.
#include "rules/engine/Color_drawing.h"

#include "platform/win/Win_dialogs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

using predicate::Gradient;
using predicate::Point;

constexpr uint32_t Red = 0xFF0000FF, Green = 0xFF00FF00, Blue = 0xFFFF0000;
constexpr COLORREF White = 0xFFFFFF, Grey = 0xBFBFBF, Frame = 0x808080;

Gradient make(int32_t kind, std::initializer_list<uint32_t> colours) {
    Gradient g;
    g.kind = kind;
    double value = 0;
    for (uint32_t c : colours)
        g.points.emplace_back(c, value++, u"");
    return g;
}

// A white bitmap to paint on.
class ColorDrawingTest : public ::testing::Test {
protected:
    ColorDrawingTest() : bitmap(200, 40) {}
    COLORREF at(int x, int y) { return GetPixel(canvas()->Handle(), x, y); }
    TCanvas* canvas() { return bitmap.Canvas(); }
    // The pixels of row y from x to x + count - 1, as 'A', 'B', 'C' for the colours given and '.' else.
    std::string row(int y, int from, int to, std::initializer_list<COLORREF> colours) {
        std::string out;
        for (int x = from; x < to; ++x) {
            char c = '.';
            char name = 'A';
            for (COLORREF colour : colours) {
                if (at(x, y) == colour)
                    c = name;
                ++name;
            }
            out += c;
        }
        return out;
    }
    static bool near(COLORREF a, COLORREF b, int tolerance = 2) {
        for (int shift : {0, 8, 16})
            if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance)
                return false;
        return true;
    }

    TBitmap bitmap;
};

TEST(ColorDrawing, HatchUnderEmptyOrTransparentGradients) {
    EXPECT_TRUE(predicate::gradientNeedsHatch(Gradient{}));
    EXPECT_FALSE(predicate::gradientNeedsHatch(make(Gradient::Continuous, {Red, Green, Blue})));
    EXPECT_TRUE(predicate::gradientNeedsHatch(make(Gradient::Continuous, {Red, 0xFE00FF00, Blue})));
    EXPECT_TRUE(predicate::gradientNeedsHatch(make(Gradient::List, {Red, predicate::NoColor})));
}

TEST_F(ColorDrawingTest, BarsPaintBlocksBlendsOrOneColourAndNothingWhenEmpty) {
    // Three discrete blocks over 100 pixels: 33.33 each, the last ending at the right edge.
    predicate::drawGradientBar(canvas(), TRect(10, 0, 110, 10), make(Gradient::Discreet, {Red, Green, Blue}));
    std::string blocks = std::string(33, 'A') + std::string(34, 'B') + std::string(33, 'C');
    EXPECT_EQ(row(5, 10, 110, {0x0000FF, 0x00FF00, 0xFF0000}), blocks);
    EXPECT_EQ(at(9, 5), White);
    EXPECT_EQ(at(110, 5), White);
    EXPECT_EQ(at(50, 10), White);
    // A list draws blocks too.
    predicate::drawGradientBar(canvas(), TRect(10, 10, 110, 20), make(Gradient::List, {Red, Green, Blue}));
    EXPECT_EQ(row(15, 10, 110, {0x0000FF, 0x00FF00, 0xFF0000}), blocks);

    // One point: one colour whatever the kind.
    predicate::drawGradientBar(canvas(), TRect(120, 0, 150, 10), make(Gradient::Continuous, {Green}));
    EXPECT_EQ(row(0, 120, 150, {0x00FF00}), std::string(30, 'A'));

    // Continuous at values 0, 1 and 100: the colours evenly spaced all the same.
    Gradient blend = make(Gradient::Continuous, {Red, Green, Blue});
    blend.points[2].value = 100;
    predicate::drawGradientBar(canvas(), TRect(0, 20, 101, 30), blend);
    // (The brush reaches one pixel beyond each end, so the end pixels are a little mixed already.)
    EXPECT_TRUE(near(at(0, 25), 0x0000FF, 40)) << std::hex << at(0, 25);
    EXPECT_TRUE(near(at(50, 25), 0x00FF00, 8)) << std::hex << at(50, 25);
    EXPECT_TRUE(near(at(100, 25), 0xFF0000, 40)) << std::hex << at(100, 25);
    // Mixed in linear light: half-way from red to green is brighter than the sRGB mean of 127.
    COLORREF quarter = at(25, 25);
    EXPECT_GT(quarter & 0xFF, 160u) << std::hex << quarter;
    EXPECT_GT((quarter >> 8) & 0xFF, 160u) << std::hex << quarter;
    EXPECT_EQ(at(101, 25), White);

    // Nothing at zero width or height, or without points.
    predicate::drawGradientBar(canvas(), TRect(160, 0, 160, 10), make(Gradient::Discreet, {Red}));
    predicate::drawGradientBar(canvas(), TRect(160, 0, 170, 0), make(Gradient::Continuous, {Red, Blue}));
    predicate::drawGradientBar(canvas(), TRect(160, 0, 170, 10), Gradient{});
    EXPECT_EQ(row(0, 155, 175, {White}), std::string(20, 'A'));
    EXPECT_EQ(row(5, 155, 175, {White}), std::string(20, 'A'));
}

TEST_F(ColorDrawingTest, CellsShowTheCheckerThroughTransparentColoursInAGreyFrame) {
    // An empty cell: the 3-pixel checker from the context's origin, white and grey, framed.
    predicate::drawGradientCell(canvas(), TRect(0, 0, 12, 12), Gradient{});
    EXPECT_EQ(row(0, 0, 12, {Frame}), std::string(12, 'A'));
    EXPECT_EQ(row(11, 0, 12, {Frame}), std::string(12, 'A'));
    EXPECT_EQ(row(1, 0, 12, {White, Grey, Frame}), "CAABBBAAABBC");
    EXPECT_EQ(row(4, 0, 12, {White, Grey, Frame}), "CBBAAABBBAAC");
    // The pattern's 1 bits in the background colour, its 0 bits in the foreground, from the origin.
    predicate::fillHatch(canvas(), TRect(0, 18, 6, 24), 0x00FF00, 0xFF0000);
    EXPECT_EQ(row(19, 0, 6, {0x00FF00, 0xFF0000}), "AAABBB");
    EXPECT_EQ(row(22, 0, 6, {0x00FF00, 0xFF0000}), "BBBAAA");

    // An opaque gradient covers the cell; one stop of alpha 254 brings the checker under the whole bar.
    predicate::drawGradientCell(canvas(), TRect(20, 0, 32, 12), make(Gradient::List, {Red}));
    EXPECT_EQ(row(4, 20, 32, {0x0000FF, Frame}), "BAAAAAAAAAAB");
    predicate::drawGradientCell(canvas(), TRect(40, 0, 52, 12), make(Gradient::List, {Red, 0x800000FF}));
    EXPECT_NE(at(47, 1), at(50, 1)); // the checker shows through the transparent half
    EXPECT_EQ(at(41, 1), 0x0000FFu);
}

TEST_F(ColorDrawingTest, SwatchesOutlineDarkerAndFadeWhenDisabled) {
    // No colour: the checker in a 0x838383 outline, nothing filled.
    predicate::drawColorSwatch(canvas(), TRect(0, 0, 12, 12), predicate::NoColor, true);
    EXPECT_EQ(row(0, 0, 12, {0x838383}), std::string(12, 'A'));
    EXPECT_EQ(row(6, 0, 12, {0x838383}), "A..........A");
    EXPECT_EQ(row(1, 1, 11, {Grey, White}), "AABBBAAABB");
    EXPECT_EQ(row(4, 1, 11, {Grey, White}), "BBAAABBBAA");

    // Opaque: the colour in its shade 60 darker, no checker.
    predicate::drawColorSwatch(canvas(), TRect(20, 0, 32, 12), 0xFF80A0C0, true);
    EXPECT_EQ(row(0, 20, 32, {0x446484}), std::string(12, 'A'));
    EXPECT_EQ(row(5, 20, 32, {0x446484, 0x80A0C0}), "ABBBBBBBBBBA");

    // Disabled, an opaque colour at brush and pen alpha 127 over the white below.
    predicate::drawColorSwatch(canvas(), TRect(40, 0, 52, 12), Red, false);
    EXPECT_TRUE(near(at(45, 5), 0x8080FF)) << std::hex << at(45, 5);
    EXPECT_TRUE(near(at(40, 5), 0x8080E1)) << std::hex << at(40, 5);

    // Half transparent: the checker shows through the colour.
    predicate::drawColorSwatch(canvas(), TRect(60, 0, 72, 12), 0x800000FF, true);
    EXPECT_NE(at(61, 1), at(64, 1));
}

// Bars, cells and swatches as a user sees them, for a look: build/test-graphics/colour-drawing.png.
TEST(ColorDrawing, PictureOfBarsCellsAndSwatches) {
    TBitmap picture(340, 250);
    TCanvas* c = picture.Canvas();
    c->Brush()->SetColor(clBtnFace);
    c->FillRect(TRect(0, 0, 340, 250));
    const Gradient gradients[] = {
        make(Gradient::Continuous, {0xFF0000FF, 0xFF00FFFF, 0xFF00FF00, 0xFFFFFF00, 0xFFFF0000}),
        make(Gradient::Continuous, {0xFF0000FF, 0x000000FF, 0xFFFF0000}),
        make(Gradient::Discreet, {0xFF2020C0, 0xFF20A0E0, 0xFF40C040, 0xFFC08020}),
        make(Gradient::List,
             {0xFF3050D0, 0x803050D0, 0xFF60C060, predicate::NoColor, 0xFFA06020, 0x40A06020}),
        Gradient{},
    };
    int y = 10;
    for (const Gradient& g : gradients) {
        predicate::drawGradientBar(c, TRect(10, y, 160, y + 20), g);
        predicate::drawGradientCell(c, TRect(180, y, 330, y + 20), g);
        y += 30;
    }
    const predicate::ColorWord swatches[] = {0xFF0000FF, 0xFF00C000,         0xFFFF8000, 0x800000FF,
                                             0x40FF8000, predicate::NoColor, 0x00FF0000};
    int x = 10;
    for (predicate::ColorWord colour : swatches) {
        predicate::drawColorSwatch(c, TRect(x, y, x + 18, y + 18), colour, true);
        predicate::drawColorSwatch(c, TRect(x, y + 30, x + 18, y + 48), colour, false);
        x += 28;
    }
    std::filesystem::path dir = std::filesystem::path(METROLIS_BINARY_DIR) / "test-graphics";
    std::filesystem::create_directories(dir);
    std::string error;
    EXPECT_TRUE(win::writePng(picture.Handle(), dir / "colour-drawing.png", &error)) << error;
}

} // namespace

TEST(ColorDrawing, PickColorOpensAtTheColourAndTakesTheAnswerWithItsOpacity) {
    struct Case {
        const char* name;
        uint32_t start;
        bool chosen; // else cancelled
        win::ColorAnswer answer;
        uint32_t shown;  // the dialog's first colour, opacity in the high byte
        uint32_t result; // the colour word afterwards
    };
    const Case cases[] = {
        {"no colour opens at grey", 0, true, {true, RGB(255, 0, 0), 255}, 0xFF808080, Red},
        {"a colour opens at itself", 0x80FF0000, true, {true, RGB(0, 255, 0), 0x40}, 0x80FF0000, 0x4000FF00},
        {"transparent black is no colour", Blue, true, {true, 0, 0}, 0xFFFF0000, 0},
        {"cancelled", Blue, false, {false, 0, 255}, 0xFFFF0000, Blue},
    };
    for (const Case& c : cases) {
        win::clearColorAnswers();
        win::queueColorAnswer(c.answer);
        TStringList custom;
        custom.Add(u"ColorA=FF");
        uint32_t colour = c.start;
        EXPECT_EQ(predicate::pickColor(colour, &custom, nullptr), c.chosen) << c.name;
        EXPECT_EQ(colour, c.result) << c.name;
        EXPECT_EQ(win::colorDialogsShown(), std::vector<uint32_t>{c.shown}) << c.name;
        // Chosen, the custom colours come back as the dialog keeps them: all sixteen slots.
        EXPECT_EQ(custom.Count(), c.chosen ? 16 : 1) << c.name;
        EXPECT_EQ(custom[0], u"ColorA=FF") << c.name;
    }
    win::clearColorAnswers();
}
