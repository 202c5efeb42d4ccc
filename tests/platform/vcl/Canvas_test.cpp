/*
 * Checks the drawing classes by painting into small bitmaps in memory and reading single pixels
 * back, so that an edge off by one or a swapped colour channel shows up as a wrong value. Colours,
 * fonts and pens come first, then the canvas, and then the bitmaps, PNG images and image lists
 * drawn through it. Brush, pen and font settings stay on a canvas until changed, so the order of
 * the calls within a test matters. Two pixel layouts meet here: a TColor has red in its low byte,
 * while raw bitmap and PNG pixels are 0xAARRGGBB. Files are written below the build folder.
 */
#include "platform/vcl/Graphics.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Makes the folder but not the file, so a name that was never written can stand for a missing
// file. A folder that already exists is no error.
fs::path scratch(const std::string& name) {
    fs::path dir = fs::path(METROLIS_BINARY_DIR) / "test-graphics";
    fs::create_directories(dir);
    return dir / name;
}

// The path's bytes are taken as UTF-8.
UnicodeString path16(const fs::path& p) {
    return UnicodeString::fromUtf8(p.string());
}

// One row of a canvas as text: '#' where the pixel has the colour.
std::string row(TCanvas* canvas, int y, TColor colour, int from, int to) {
    // The column "to" is left out, so a call with 0 and 8 gives eight characters.
    std::string s;
    for (int x = from; x < to; ++x)
        s += TColor(canvas->Pixels[x][y]) == colour ? '#' : '.';
    return s;
}

// A negative height asks for the height of the characters without the internal leading. At -13
// this face has cells 8 pixels wide, on which the text widths below are based.
void useMono(TFont* font) {
    font->SetName(u"DejaVu Sans Mono");
    font->SetHeight(-13);
}

} // namespace

TEST(Colours, SystemColoursResolveAndNamesRoundTrip) {
    EXPECT_EQ(ColorToRGB(clBtnFace), 0xF0F0F0);
    EXPECT_EQ(ColorToRGB(clBtnShadow), 0xA0A0A0);
    // RGB packs red into the low byte as a TColor does, so the two compare without a swap.
    EXPECT_EQ(ColorToRGB(clHighlight), int32_t(RGB(0, 120, 215)));
    EXPECT_EQ(ColorToRGB(clRed), 0x0000FF);
    // clNone stands for no colour and passes through unchanged, both here and in the conversion to
    // text.
    EXPECT_EQ(ColorToRGB(clNone), int32_t(clNone));
    struct Case {
        TColor colour;
        const char16_t* text;
    };
    // A colour with a name is written by that name; another becomes "$" and eight hex digits in
    // the order of the TColor value, blue before green before red.
    const Case cases[] = {{clRed, u"clRed"},
                          {clBtnFace, u"clBtnFace"},
                          {TColorOf(0x123456), u"$00123456"},
                          {clNone, u"clNone"}};
    for (const Case& c : cases) {
        EXPECT_EQ(ColorToString(c.colour), UnicodeString(c.text));
        EXPECT_EQ(StringToColor(c.text), c.colour);
    }
    EXPECT_EQ(StringToColor(u"clbtnface"), clBtnFace);
    // A plain decimal number is accepted too: 255 is 0x0000FF, which is red.
    EXPECT_EQ(StringToColor(u"255"), clRed);
    EXPECT_THROW(StringToColor(u"reddish"), EConvertError);
}

TEST(GraphicsObjects, ChangesNotifyOnceAndRemakeTheHandle) {
    TFont font;
    int changes = 0;
    font.OnChange = [&](TObject* sender) {
        EXPECT_EQ(sender, &font);
        ++changes;
    };
    EXPECT_EQ(font.Size(), 8);
    HFONT before = font.Handle();
    font.SetSize(10);
    // A size is in points and a height in pixels: 10 * 96 / 72 = 13.3 at 96 dots per inch, rounded
    // to 13 and negative because it measures the characters.
    EXPECT_EQ(font.Height(), -13);
    EXPECT_EQ(changes, 1);
    font.SetSize(10);
    EXPECT_EQ(changes, 1); // no change, no notice
    font.SetStyle(TFontStyles() << fsBold << fsItalic);
    EXPECT_TRUE(font.Style().Contains(fsItalic));
    EXPECT_FALSE(font.Style().Contains(fsUnderline));
    LOGFONTW lf{};
    // Reading the attributes back from the handle shows that the font object itself was remade,
    // not just the fields of the TFont.
    ASSERT_TRUE(GetObjectW(font.Handle(), sizeof lf, &lf));
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    EXPECT_EQ(lf.lfHeight, -13);
    (void)before;

    TFont copy;
    copy.Assign(&font);
    EXPECT_EQ(copy.Height(), -13);
    EXPECT_EQ(copy.Style(), font.Style());
    // The same face assigned again (a colour apart) keeps its handle; another face is made anew.
    HFONT made = copy.Handle();
    // A colour is no part of a Windows font object, so changing it gives no reason to make another
    // handle.
    font.SetColor(clBlue);
    copy.Assign(&font);
    EXPECT_EQ(copy.Handle(), made);
    EXPECT_EQ(copy.Color(), clBlue);
    TFont plain;
    plain.SetHeight(-13);
    // The heights are equal, so the missing bold and italic are what force another handle here.
    copy.Assign(&plain);
    ASSERT_TRUE(GetObjectW(copy.Handle(), sizeof lf, &lf));
    EXPECT_EQ(lf.lfWeight, FW_NORMAL);
    TPen pen;
    EXPECT_THROW(copy.Assign(&pen), EConvertError);

    // Published properties go through the setters, so streaming notifies like any change.
    PPropInfo style = GetPropInfo(font, "Style");
    ASSERT_NE(style, nullptr);
    // A set property reads as a bit mask, with one bit at the position of each member.
    EXPECT_EQ(GetOrdProp(font, style), (1 << fsBold) | (1 << fsItalic));
    SetOrdProp(font, GetPropInfo(font, "Color"), clRed);
    EXPECT_EQ(font.Color(), clRed);
    EXPECT_TRUE(IsDefaultPropValue(pen, GetPropInfo(pen, "Width")));
}

TEST(Canvas, APaintedBitmapReadsBackPixelByPixel) {
    TBitmap bitmap(12, 8);
    TCanvas* c = bitmap.Canvas();
    c->Brush()->SetColor(clBtnFace);
    c->FillRect(Rect(0, 0, 12, 8));
    // The last pixel of a 12 by 8 bitmap is (11, 7), because the right and bottom edges of a
    // rectangle are excluded.
    EXPECT_EQ(ColorToRGB(c->Pixels[11][7]), 0xF0F0F0);

    c->Brush()->SetColor(clWhite);
    c->Pen()->SetColor(clNavy);
    // With the right and bottom edges excluded, this covers columns 1 to 5 and rows 1 to 4. The
    // one-pixel pen takes the border, which leaves columns 2 to 4 for the brush, and row 5 stays
    // untouched.
    c->Rectangle(1, 1, 6, 5);
    EXPECT_EQ(row(c, 1, clNavy, 0, 8), ".#####..");
    EXPECT_EQ(row(c, 2, clWhite, 0, 8), "..###...");
    EXPECT_EQ(row(c, 4, clNavy, 0, 8), ".#####..");
    EXPECT_EQ(row(c, 5, clNavy, 0, 8), "........");

    c->MoveTo(7, 6);
    // A line leaves out its end point: columns 7 to 10 are painted, yet the pen position moves on
    // to 11.
    c->LineTo(11, 6);
    EXPECT_EQ(row(c, 6, clNavy, 6, 12), ".####.");
    EXPECT_EQ(c->PenPos(), Point(11, 6));

    c->Pixels[0][0] = clRed;
    EXPECT_EQ(TColor(c->Pixels[0][0]), clRed);
    // Reading outside the bitmap gives clNone and does not throw.
    EXPECT_EQ(TColor(c->Pixels[50][0]), clNone);

    c->Pen()->SetMode(pmXor);
    c->Pen()->SetColor(clWhite);
    c->MoveTo(0, 7);
    c->LineTo(12, 7);
    // The row still holds the face colour, and 0xFFFFFF XOR 0xF0F0F0 is 0x0F0F0F.
    EXPECT_EQ(ColorToRGB(c->Pixels[3][7]), 0x0F0F0F); // white XOR face
    // The mode stays on the pen, so without this the dotted line below would be combined with the
    // background too.
    c->Pen()->SetMode(pmCopy);

    c->Pen()->SetStyle(psDot);
    // The brush is still white, like the pen, so a solid one would fill the gaps with white and
    // the row would read as one unbroken line.
    c->Brush()->SetStyle(bsClear); // gaps stay as they are
    c->MoveTo(0, 0);
    c->LineTo(12, 0);
    EXPECT_EQ(row(c, 0, clWhite, 0, 12), "###...###...");
}

TEST(Canvas, TextUsesTheFontAndTheBrush) {
    TBitmap bitmap(120, 40);
    TCanvas* c = bitmap.Canvas();
    useMono(c->Font());
    EXPECT_EQ(c->TextWidth(u"abcd"), 32);
    EXPECT_EQ(c->TextHeight(u"x"), c->TextExtent(u"Wy").cy);
    c->Font()->SetName(u"Courier New"); // maps to the same monospaced face
    EXPECT_EQ(c->TextWidth(u"abcd"), 32);

    c->Brush()->SetColor(clYellow);
    c->Font()->SetColor(clBlue);
    c->TextOut(2, 3, u"Hi");
    // Two cells of 8 pixels from column 2 end at 18, so column 17 is the last one filled and
    // column 18 still has the white of a new bitmap.
    EXPECT_EQ(c->PenPos(), Point(18, 3));
    EXPECT_EQ(TColor(c->Pixels[2][3]), clYellow); // the opaque cell
    EXPECT_EQ(TColor(c->Pixels[18][3]), clWhite);

    // TextRect fills its rectangle and clips the text to it.
    c->Brush()->SetColor(clAqua);
    // Six letters need 48 pixels but the rectangle has 10, so column 50 shows whether the text was
    // clipped. The pixel at (49, 19) shows that the fill reaches the far corner.
    c->TextRect(Rect(40, 0, 50, 20), 40, 2, u"MMMMMM");
    EXPECT_EQ(TColor(c->Pixels[49][19]), clAqua);
    EXPECT_EQ(TColor(c->Pixels[50][5]), clWhite);
    int ink = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 40; x < 50; ++x)
            ink += TColor(c->Pixels[x][y]) == clBlue;
    // Only the presence of text is checked, not the shape of the letters.
    EXPECT_GT(ink, 0);

    c->Brush()->SetStyle(bsClear);
    c->Font()->SetColor(clRed);
    c->TextOut(70, 3, u"Hi");
    EXPECT_EQ(TColor(c->Pixels[70][3]), clWhite); // transparent: the background stays
}

TEST(Canvas, ClipRectAndCopyRect) {
    TBitmap source(4, 4);
    source.Canvas()->Brush()->SetColor(clGreen);
    source.Canvas()->FillRect(Rect(0, 0, 4, 4));
    TBitmap target(10, 10);
    EXPECT_EQ(target.Canvas()->ClipRect(), Rect(0, 0, 10, 10));
    // The 4 by 4 source is stretched to 8 by 8, so the far corner (9, 9) is painted while (1, 1)
    // lies just outside.
    target.Canvas()->CopyRect(Rect(2, 2, 10, 10), source.Canvas(), Rect(0, 0, 4, 4));
    EXPECT_EQ(TColor(target.Canvas()->Pixels[9][9]), clGreen);
    EXPECT_EQ(TColor(target.Canvas()->Pixels[1][1]), clWhite);
    // This covers columns and rows 0 and 1, so the pixel that was white a line ago must now be
    // green.
    target.Canvas()->StretchDraw(Rect(0, 0, 2, 2), &source);
    EXPECT_EQ(TColor(target.Canvas()->Pixels[1][1]), clGreen);
}

TEST(Bitmap, ResizingKeepsPixelsAndFilesRoundTrip) {
    TBitmap bitmap(4, 3);
    bitmap.Canvas()->Pixels[3][2] = clRed;
    bitmap.SetSize(6, 5);
    EXPECT_EQ(TColor(bitmap.Canvas()->Pixels[3][2]), clRed);
    EXPECT_EQ(TColor(bitmap.Canvas()->Pixels[5][4]), clWhite);
    // A scan line holds raw 0xAARRGGBB pixels, so opaque red is 0xFFFF0000 here, although clRed is
    // 0x0000FF.
    EXPECT_EQ(bitmap.ScanLine(2)[3], 0xFFFF0000u);
    // Five rows are numbered 0 to 4, so 5 is the first one refused.
    EXPECT_THROW(bitmap.ScanLine(5), EInvalidGraphic);

    fs::path file = scratch("roundtrip.png");
    bitmap.SaveToFile(path16(file));
    TBitmap loaded;
    loaded.LoadFromFile(path16(file));
    EXPECT_EQ(loaded.Width(), 6);
    EXPECT_EQ(TColor(loaded.Canvas()->Pixels[3][2]), clRed);

    // Bad input is refused, and the bitmap keeps what it held.
    fs::path bad = scratch("not-an-image.png");
    // The stream is a temporary and closes at the end of this statement, so the text is in the
    // file before the load below.
    std::ofstream(bad) << "hello";
    EXPECT_THROW(loaded.LoadFromFile(path16(bad)), EInvalidGraphic);
    EXPECT_EQ(loaded.Width(), 6);
    EXPECT_EQ(TColor(loaded.Canvas()->Pixels[3][2]), clRed);
    EXPECT_ANY_THROW(loaded.LoadFromFile(path16(scratch("missing.png"))));
}

TEST(Bitmap, TransparentDrawingLeavesOutTheKeyColour) {
    TBitmap icon(3, 3);
    icon.Canvas()->Brush()->SetColor(clFuchsia);
    icon.Canvas()->FillRect(Rect(0, 0, 3, 3));
    // Only the middle pixel is changed. The bottom-left one has to stay fuchsia, as the
    // transparent colour is taken from it.
    icon.Canvas()->Pixels[1][1] = clBlack;
    icon.SetTransparent(true);
    EXPECT_EQ(icon.TransparentColor(), clFuchsia); // the bottom-left pixel
    TBitmap target(5, 5);
    // Drawn at (1, 1), the icon's middle lands on (2, 2) and its fuchsia corner on (1, 1), which
    // therefore keeps the target's white.
    target.Canvas()->Draw(1, 1, &icon);
    EXPECT_EQ(TColor(target.Canvas()->Pixels[2][2]), clBlack);
    EXPECT_EQ(TColor(target.Canvas()->Pixels[1][1]), clWhite);
}

TEST(PngImage, AlphaBlendsOntoTheCanvas) {
    TPngImage png;
    png.SetSize(2, 1);
    // An alpha of 0x80 is 128 of 255. Over white, green becomes 255 * 127 / 255 = 127, while red
    // is 255 on both sides and stays so. The check on green allows 1 for rounding.
    png.SetPixel(0, 0, 0x80FF0000u); // half-transparent red
    png.SetPixel(1, 0, 0xFF0000FFu);
    EXPECT_EQ(png.Pixel(1, 0), 0xFF0000FFu);
    TBitmap target(2, 1);
    target.Canvas()->Draw(0, 0, &png);
    int32_t blended = ColorToRGB(target.Canvas()->Pixels[0][0]);
    EXPECT_EQ(GetRValue(blended), 255);
    EXPECT_NEAR(GetGValue(blended), 127, 1);
    EXPECT_EQ(TColor(target.Canvas()->Pixels[1][0]), clBlue);

    fs::path file = scratch("alpha.png");
    png.SaveToFile(path16(file));
    TPicture picture;
    picture.LoadFromFile(path16(file));
    // The loaded file must have become a PNG graphic, as the static_cast below depends on it.
    ASSERT_NE(dynamic_cast<TPngImage*>(picture.Graphic()), nullptr);
    EXPECT_EQ(static_cast<TPngImage*>(picture.Graphic())->Pixel(1, 0), 0xFF0000FFu);
    TBitmap* asBitmap = picture.Bitmap(); // over white
    EXPECT_EQ(asBitmap->Width(), 2);
    EXPECT_EQ(TColor(asBitmap->Canvas()->Pixels[1][0]), clBlue);
}

TEST(ImageList, StripsSplitAndMasksMakeTransparency) {
    TImageList list;
    list.SetSize(4, 4);
    TBitmap strip(8, 4);
    strip.Canvas()->Brush()->SetColor(clLime);
    strip.Canvas()->FillRect(Rect(0, 0, 8, 4));
    // The strip is cut into images 4 pixels wide, so column 5 belongs to the second image and
    // becomes its pixel (1, 1).
    strip.Canvas()->Pixels[5][1] = clRed;
    // The result is the index of the first image added, though the strip yields two.
    EXPECT_EQ(list.AddMasked(&strip, clLime), 0);
    EXPECT_EQ(list.Count(), 2);

    TBitmap target(4, 4);
    target.Canvas()->Brush()->SetColor(clNavy);
    target.Canvas()->FillRect(Rect(0, 0, 4, 4));
    list.Draw(target.Canvas(), 0, 0, 1);
    EXPECT_EQ(TColor(target.Canvas()->Pixels[1][1]), clRed);
    EXPECT_EQ(TColor(target.Canvas()->Pixels[0][0]), clNavy); // the mask colour is transparent

    // Disabled: grey (red's luminance, 76) faded halfway into what lies below, paler on white and darker
    // on black, so that it reads as disabled on light and dark backgrounds alike.
    for (auto [below, grey] : {std::pair{clWhite, 165}, std::pair{clBlack, 38}}) {
        // Each pass repaints the target first, since the faded image mixes with what lies below:
        // (76 + 255) / 2 is about 165 on white, and 76 / 2 = 38 on black.
        target.Canvas()->Brush()->SetColor(below);
        target.Canvas()->FillRect(Rect(0, 0, 4, 4));
        list.Draw(target.Canvas(), 0, 0, 1, false);
        int32_t drawn = ColorToRGB(target.Canvas()->Pixels[1][1]);
        EXPECT_EQ(GetRValue(drawn), GetGValue(drawn));
        EXPECT_EQ(GetGValue(drawn), GetBValue(drawn));
        EXPECT_NEAR(GetRValue(drawn), grey, 1) << std::hex << uint32_t(below);
        EXPECT_EQ(TColor(target.Canvas()->Pixels[0][0]), below) << "the mask stays transparent";
    }

    TBitmap copy;
    EXPECT_TRUE(list.GetBitmap(1, &copy));
    // In the copy, the masked pixels come out white and not in the lime of the strip.
    EXPECT_EQ(TColor(copy.Canvas()->Pixels[0][0]), clWhite);
    // The indexes are 0 and 1; one past the end is answered with false.
    EXPECT_FALSE(list.GetBitmap(2, &copy));
    list.SetSize(8, 8);
    EXPECT_EQ(list.Count(), 0); // resizing clears, as the VCL does
}

// Draws a sample of everything the canvas does into the build folder, for people to look at.
TEST(Canvas, SampleImageForTheBuildFolder) {
    TBitmap bitmap(320, 200);
    TCanvas* c = bitmap.Canvas();
    c->Brush()->SetColor(clBtnFace);
    c->FillRect(Rect(0, 0, 320, 200));
    c->Pen()->SetColor(clBtnShadow);
    c->Brush()->SetColor(clWindow);
    c->Rectangle(10, 10, 150, 60);
    c->Font()->SetColor(clWindowText);
    c->TextOut(16, 16, u"Rectangle, TextOut");
    c->Brush()->SetStyle(bsDiagCross);
    c->Brush()->SetColor(clHighlight);
    c->Ellipse(160, 10, 310, 60);
    // The hatch would otherwise carry over to the polygon.
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(clInfoBk);
    c->Pen()->SetStyle(psDot);
    c->Polygon({Point(10, 70), Point(150, 70), Point(80, 130)});
    c->Pen()->SetStyle(psSolid);
    useMono(c->Font());
    c->Brush()->SetColor(clHighlight);
    c->Font()->SetColor(clHighlightText);
    c->TextRect(Rect(160, 70, 310, 90), 164, 72, u"DejaVu Sans Mono");
    // A copy in a variable, because DrawTextW takes a pointer to a rectangle that it may change.
    RECT r = Rect(160, 100, 310, 190);
    c->Brush()->SetStyle(bsClear);
    c->Font()->SetColor(clBlack);
    // Windows draws straight onto the canvas's handle here, so the font, the colour and the clear
    // brush set above must already apply to that handle.
    DrawTextW(c->Handle(), u"DrawText with word breaks, centred, in a rectangle", -1, &r,
              DT_WORDBREAK | DT_CENTER);
    c->Brush()->SetStyle(bsSolid); // a frame is drawn with the brush
    c->Brush()->SetColor(clRed);
    c->FrameRect(Rect(160, 100, 310, 190));
    fs::path file = fs::path(METROLIS_BINARY_DIR) / "canvas-sample.png";
    bitmap.SaveToFile(path16(file));
    EXPECT_TRUE(fs::exists(file));
}
