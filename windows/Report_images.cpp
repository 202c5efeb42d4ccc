/*
 * Paints 16 by 16 pictures in code and adds them to image lists. Each picture is a drawing
 * function run by addIcon, which hands it a canvas filled with the key colour and then passes the
 * bitmap on together with that colour. Most pictures go through addImage, which presets pen and
 * brush first; the gradient glyphs go to addIcon directly and choose their own. Pictures are added
 * in the order of the calls, so moving a call changes the order of the list.
 */
#include "windows/Report_images.h"

#include "platform/vcl/Graphics.h"
#include "zk/util/Cmpt_colors.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

namespace gui {

using namespace gradient_images;

namespace {

// The key colour: a pixel left in it counts as background, so a picture's own shapes must not use
// it.
constexpr TColor Transparent = clFuchsia;
// TColor holds blue, green and red from the high byte down: 0x5A3A1E is red 0x1E, green 0x3A, blue
// 0x5A.
constexpr TColor Ink = TColor(0x5A3A1E);  // dark blue
constexpr TColor Fill = TColor(0xD08A3C); // light blue
constexpr TColor Green = TColor(0x1E7B1E);
constexpr TColor Red = TColor(0x2828C8);
constexpr TColor ExcelGreen = TColor(0x457321);

// Presets pen and brush because addIcon leaves the brush in the key colour; draw then names only
// the colours that differ.
void addImage(TImageList& images, const std::function<void(TCanvas*)>& draw) {
    addIcon(images, [&draw](TCanvas* c) {
        c->Pen()->SetColor(Ink);
        c->Brush()->SetColor(Fill);
        draw(c);
    });
}

void text(TCanvas* c, int x, int y, const char16_t* glyphs, int height, bool bold = true) {
    // With a clear brush TextOut paints the strokes alone, without a filled box behind them.
    c->Brush()->SetStyle(bsClear);
    // Hard edges: the picture's background is keyed out by its colour.
    c->Font()->SetQuality(fqNonAntialiased);
    c->Font()->SetName(u"DejaVu Sans");
    // A negative height sets the character height without the font's internal leading; a positive
    // one would set the whole cell.
    c->Font()->SetHeight(-height);
    c->Font()->SetStyle(bold ? TFontStyles() << fsBold : TFontStyles());
    c->Font()->SetColor(Ink);
    c->TextOut(x, y, glyphs);
    c->Brush()->SetStyle(bsSolid);
}

// A block arrow in the light blue, outlined in the ink.
void arrow(TCanvas* c, bool up) {
    c->Pen()->SetColor(Ink);
    c->Brush()->SetColor(Fill);
    if (up) {
        c->Polygon({TPoint(8, 2), TPoint(14, 9), TPoint(2, 9)});
        // A rectangle's right and bottom edges are left out, so the shaft covers columns 6 to 10,
        // centred on the tip at column 8.
        c->Rectangle(6, 9, 11, 14);
    } else {
        c->Polygon({TPoint(8, 14), TPoint(14, 7), TPoint(2, 7)});
        c->Rectangle(6, 2, 11, 7);
    }
}

void drawGradientGlyph(TCanvas* c, int glyph) {
    auto pen = [c](TColor colour, int width) {
        c->Pen()->SetColor(colour);
        c->Pen()->SetWidth(width);
    };
    auto fill = [c](TColor colour) {
        c->Brush()->SetColor(colour);
        c->Brush()->SetStyle(bsSolid);
    };
    switch (glyph) {
    case GlyphInsert:
        fill(Green);
        // FillRect also leaves out right and bottom: this bar covers columns 7 to 9 and the next
        // one rows 7 to 9, so they cross centred on 8, 8.
        c->FillRect(TRect(7, 2, 10, 15));
        c->FillRect(TRect(2, 7, 15, 10));
        break;
    case GlyphRemove:
        fill(Red);
        c->FillRect(TRect(2, 7, 15, 10));
        break;
    case GlyphClear:
        pen(Red, 3);
        c->MoveTo(3, 3);
        c->LineTo(14, 14);
        c->MoveTo(13, 3);
        c->LineTo(2, 14);
        break;
    case GlyphUp:
    case GlyphDown: {
        pen(TColorOf(0x9C5A1E), 1);
        fill(TColorOf(0xD9822B));
        bool up = glyph == GlyphUp;
        // The base stays on row 8 in both directions; only the tip moves, to row 2 for up and row
        // 14 for down.
        c->Polygon({TPoint(8, up ? 2 : 14), TPoint(2, up ? 8 : 8), TPoint(14, 8)});
        c->Rectangle(TRect(6, up ? 8 : 3, 11, up ? 14 : 9));
        break;
    }
    case GlyphPresets: {
        const TColor colours[] = {TColorOf(0x00FFFF), TColorOf(0x0080FF), TColorOf(0x0000FF)};
        // Bars four pixels wide without gaps: columns 2 to 5, 6 to 9 and 10 to 13, which just
        // fills the frame drawn around them at columns 1 and 14.
        for (int i = 0; i < 3; ++i) {
            fill(colours[i]);
            c->FillRect(TRect(2 + i * 4, 3, 6 + i * 4, 13));
        }
        fill(TColorOf(0x606060));
        c->FrameRect(TRect(1, 2, 15, 14));
        break;
    }
    case GlyphModel:
        // A building block with its values.
        pen(TColorOf(0x7A4A1A), 1);
        fill(TColorOf(0xE0B080));
        c->Polygon({TPoint(2, 5), TPoint(8, 1), TPoint(14, 5), TPoint(14, 12), TPoint(8, 14), TPoint(2, 12)});
        c->MoveTo(2, 5);
        c->LineTo(8, 8);
        c->LineTo(14, 5);
        c->MoveTo(8, 8);
        c->LineTo(8, 14);
        break;
    case GlyphSort:
        fill(TColorOf(0x404040));
        // Each bar is two rows high with one row between, and three pixels longer than the last:
        // widths 4, 7, 10 and 13. The arrow is painted over their right part afterwards.
        for (int i = 0; i < 4; ++i)
            c->FillRect(TRect(2, 3 + i * 3, 6 + i * 3, 5 + i * 3));
        pen(TColorOf(0x9C5A1E), 1);
        fill(TColorOf(0xD9822B));
        c->Polygon({TPoint(11, 14), TPoint(8, 10), TPoint(14, 10)});
        c->Rectangle(TRect(10, 2, 13, 11));
        break;
    case GlyphColors:
        pen(TColorOf(0x404040), 1);
        fill(TColorOf(0x0000FF));
        // The squares overlap, so the order of painting decides which lies in front; the last one
        // is on top.
        c->Rectangle(TRect(1, 1, 9, 9));
        fill(TColorOf(0x00C000));
        c->Rectangle(TRect(7, 4, 15, 12));
        fill(TColorOf(0xFF8000));
        c->Rectangle(TRect(3, 8, 11, 15));
        break;
    // An unknown glyph draws nothing, yet addIcon still adds its empty picture, so the glyphs
    // after it keep their places.
    default:
        break;
    }
}

} // namespace

void addIcon(TImageList& images, const std::function<void(TCanvas*)>& draw) {
    constexpr int Size = 16;
    TObjectPtr<TBitmap> b = NewObject<TBitmap>();
    b->SetSize(Size, Size);
    TCanvas* c = b->Canvas();
    // The brush still has this colour when draw runs, so a shape drawn without choosing a brush
    // would be filled as background.
    c->Brush()->SetColor(Transparent);
    c->FillRect(TRect(0, 0, Size, Size));
    draw(c);
    add_rimmed_picture(images, *b, Transparent);
}

void drawChooserImages(TImageList& images) {
    images.SetSize(16, 16);
    addImage(images, [](TCanvas* c) { // clear: a red cross
        c->Pen()->SetColor(Red);
        c->Pen()->SetWidth(2);
        c->MoveTo(4, 4);
        c->LineTo(12, 12);
        c->MoveTo(12, 4);
        c->LineTo(4, 12);
    });
    addImage(images, [](TCanvas* c) { text(c, 0, 2, u"Aa", 11); });
    addImage(images, [](TCanvas* c) {
        text(c, 1, 1, u"ab", 10);
        // LineTo leaves out its end point: the rule covers columns 1 to 14 and the two ticks rows
        // 10 to 13, so they meet it at its ends.
        c->Pen()->SetColor(Ink);
        c->MoveTo(1, 13);
        c->LineTo(15, 13);
        c->MoveTo(1, 10);
        c->LineTo(1, 14);
        c->MoveTo(14, 10);
        c->LineTo(14, 14);
    });
    addImage(images, [](TCanvas* c) { // highlight: a marked bar under a letter
        c->Pen()->SetColor(TColor(0x30C0FF));
        c->Brush()->SetColor(TColor(0x30C0FF));
        c->Rectangle(1, 9, 15, 15);
        // Drawn after the bar, so that the letter lies on top of it.
        text(c, 4, 0, u"a", 12);
    });
    addImage(images, [](TCanvas* c) { // single line: three rules
        for (int y : {4, 8, 12}) {
            c->MoveTo(2, y);
            c->LineTo(14, y);
        }
    });
}

void drawColumnsImages(TImageList& images) {
    images.SetSize(16, 16);
    addImage(images, [](TCanvas* c) { // add: a green plus
        c->Pen()->SetColor(Green);
        c->Brush()->SetColor(Green);
        c->Rectangle(7, 2, 10, 15);
        c->Rectangle(2, 7, 15, 10);
    });
    addImage(images, [](TCanvas* c) { // remove: a red bar
        c->Pen()->SetColor(Red);
        c->Brush()->SetColor(Red);
        c->Rectangle(2, 7, 15, 10);
    });
    addImage(images, [](TCanvas* c) { arrow(c, true); });
    addImage(images, [](TCanvas* c) { arrow(c, false); });
    addImage(images, [](TCanvas* c) { // update colours: three swatches
        const TColor colors[] = {TColor(0x3030E0), TColor(0x30B030), TColor(0xE07030)};
        for (int i = 0; i < 3; ++i) {
            c->Brush()->SetColor(colors[i]);
            c->Pen()->SetColor(Ink);
            // The middle swatch sits two rows lower at the same height: rows 3 to 10, 5 to 12, 3
            // to 10. Each starts four columns on but is six wide, so it overlaps the one before.
            c->Rectangle(1 + i * 4, 3 + (i % 2) * 2, 7 + i * 4, 13 + (i % 2) * 2 - 2);
        }
    });
    addImage(images, [](TCanvas* c) { // property: a tag
        c->Polygon({TPoint(2, 4), TPoint(10, 4), TPoint(14, 8), TPoint(10, 12), TPoint(2, 12)});
        c->Brush()->SetColor(clWhite);
        c->Ellipse(4, 7, 7, 10);
    });
    addImage(images, [](TCanvas* c) { // material: stacked layers
        const TColor layers[] = {TColor(0x6BA4D9), TColor(0x9C9C9C), TColor(0x4F7FB0)};
        for (int i = 0; i < 3; ++i) {
            c->Brush()->SetColor(layers[i]);
            // Each layer starts on the last row of the one above (rows 2 to 6, 6 to 10, 10 to 14),
            // so neighbours share one outline.
            c->Rectangle(1, 2 + i * 4, 15, 7 + i * 4);
        }
    });
    addImage(images, [](TCanvas* c) { // classification: a small tree
        c->Brush()->SetColor(Fill);
        c->Rectangle(1, 1, 7, 6);
        c->Rectangle(9, 6, 15, 10);
        c->Rectangle(9, 11, 15, 15);
        // The trunk leaves the parent box just below its last row, 5, and branches at rows 8 and
        // 13, level with the middles of the two child boxes.
        c->MoveTo(4, 6);
        c->LineTo(4, 13);
        c->LineTo(9, 13);
        c->MoveTo(4, 8);
        c->LineTo(9, 8);
    });
    addImage(images, [](TCanvas* c) { // volume: a box
        c->Brush()->SetColor(Fill);
        c->Polygon({TPoint(2, 5), TPoint(6, 1), TPoint(14, 1), TPoint(10, 5)});
        c->Brush()->SetColor(TColor(0xB0702C));
        c->Polygon({TPoint(10, 5), TPoint(14, 1), TPoint(14, 10), TPoint(10, 14)});
        c->Brush()->SetColor(TColor(0xE6B070));
        // The front face comes last and covers columns 2 to 10 and rows 5 to 14, so its outline
        // falls on the edges shared with the top and side faces.
        c->Rectangle(2, 5, 11, 15);
    });
}

void drawPreviewImages(TImageList& images) {
    images.SetSize(16, 16);
    addImage(images, [](TCanvas* c) { // options: a window with its side panel open
        c->Brush()->SetColor(clWhite);
        c->Rectangle(1, 2, 15, 14);
        c->Brush()->SetColor(Fill);
        c->Rectangle(9, 2, 15, 14);
        for (int y : {5, 8, 11}) {
            c->MoveTo(3, y);
            c->LineTo(8, y);
        }
    });
    addImage(images, [](TCanvas* c) { // save to a workbook: a green sheet with its grid
        c->Pen()->SetColor(ExcelGreen);
        c->Brush()->SetColor(clWhite);
        c->Rectangle(1, 1, 15, 15);
        for (int x : {5, 10}) {
            c->MoveTo(x, 1);
            c->LineTo(x, 15);
        }
        for (int y : {5, 10}) {
            c->MoveTo(1, y);
            c->LineTo(15, y);
        }
        c->Brush()->SetColor(ExcelGreen);
        // Painted after the grid lines, so the heading hides the parts of the column lines that
        // run through rows 1 to 4.
        c->Rectangle(1, 1, 15, 5);
    });
    addImage(images, [](TCanvas* c) { // restore defaults: a circling arrow, open at its upper right
        std::vector<TPoint> arc;
        for (int degrees = 60; degrees <= 350; degrees += 10) {
            double a = degrees * std::numbers::pi / 180;
            // The sine is subtracted because rows count downwards. The arc runs counterclockwise
            // from 60 degrees, at 10, 3, to 350 degrees, at 13, 8, where the arrowhead's base
            // lies.
            arc.emplace_back(int(std::lround(7.5 + 5.5 * std::cos(a))),
                             int(std::lround(7.5 - 5.5 * std::sin(a))));
        }
        c->Pen()->SetWidth(2);
        c->Polyline(arc);
        // Back to one pixel, or the arrowhead's outline would be thickened like the arc.
        c->Pen()->SetWidth(1);
        c->Brush()->SetColor(Ink);
        c->Polygon({TPoint(10, 8), TPoint(15, 8), TPoint(12, 4)});
    });
    addImage(images, [](TCanvas* c) { // the grid's options: a table with its heading row and a tree
        c->Brush()->SetColor(clWhite);
        c->Rectangle(1, 2, 15, 14);
        c->Brush()->SetColor(Fill);
        c->Rectangle(1, 2, 15, 6);
        c->MoveTo(6, 6);
        c->LineTo(6, 14);
        c->MoveTo(1, 10);
        c->LineTo(15, 10);
    });
}

void drawGradientImages(TImageList& images) {
    images.SetSize(16, 16);
    // Walks the glyph values themselves, so a glyph's place among the added pictures is its
    // distance from GlyphInsert.
    for (int glyph = GlyphInsert; glyph <= GlyphColors; ++glyph)
        addIcon(images, [glyph](TCanvas* c) { drawGradientGlyph(c, glyph); });
}

} // namespace gui
