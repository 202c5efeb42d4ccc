// Theme colours and drawing helpers: colour arithmetic, gradients in bands, header colours, tree indents,
// the sign boxes, marked cell texts and the simulated key.
#include "zk/util/Cmpt_colors.h"
#include "zk/util/Smp_tree.h"

#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

#include <gtest/gtest.h>

namespace {

// Checks colour arithmetic, gradients, frames, tree rows, cell texts, rimmed pictures and
// simulated keys, mostly by drawing off screen and reading pixels back. Surface owns a memory
// context with a 32-bit bitmap that starts white, so a pixel of another colour counts as ink. Its
// members are initialised in declaration order, which matters because selecting the bitmap needs
// both the context and the bitmap. The pure colour functions are compared with exact channel
// values instead.
struct Surface {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap;
    HGDIOBJ old;
    Surface(int w, int h) : bitmap(CreateBitmap(w, h, 1, 32, nullptr)), old(SelectObject(dc, bitmap)) {
        RECT all{0, 0, w, h};
        FillRect(dc, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
    }
    ~Surface() {
        // The bitmap must leave the context before it is deleted, since GDI does not delete a
        // bitmap that is still selected.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    // As a colour word (red in the low byte).
    COLORREF at(int x, int y) { return GetPixel(dc, x, y); }
    // Counts the pixels that are not white. The area's right and bottom edges are outside it, as
    // in GDI.
    int inked(RECT area) {
        int n = 0;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x)
                n += at(x, y) != 0xFFFFFF;
        return n;
    }
};

TEST(ColorArithmetic, ChannelsClampByTheDirectionOfTheChange) {
    // 16 - 40 would be negative, so each channel stops at 0; in the next check 240 + 40 stops at
    // 255.
    EXPECT_EQ(shade_color(TColorOf(0x101010), -40), TColorOf(0));
    EXPECT_EQ(shade_color(TColorOf(0xF0F0F0), 40), TColorOf(0xFFFFFF));
    EXPECT_EQ(shade_color(TColorOf(0x102030), 5), TColorOf(0x152535));
    // The percent is a share of the distance to white: half of 255 is 127, or 0x7F, after the
    // fraction is cut.
    EXPECT_EQ(lighten_color(TColorOf(0x000000), 50), TColorOf(0x7F7F7F));
    EXPECT_EQ(lighten_color(TColorOf(0x123456), 0), TColorOf(0x123456));
    // The same rule with a negative percent: 128 - 127 = 1, not 0. At -200 it would be 128 - 254,
    // which stops at 0.
    EXPECT_EQ(lighten_color(TColorOf(0x808080), -100), TColorOf(0x010101));
    EXPECT_EQ(lighten_color(TColorOf(0x808080), -200), TColorOf(0))
        << "a negative percent darkens, down to 0";
    // With 0 as the last argument each channel is the plain mean: (0 + 254) / 2 = 127, or 0x7F.
    EXPECT_EQ(blend_colors(TColorOf(0x000000), TColorOf(0xFEFEFE), 0), TColorOf(0x7F7F7F));
    EXPECT_EQ(blend_colors(TColorOf(0xFFFFFF), TColorOf(0xFFFFFF), 10), TColorOf(0xFFFFFF));
    EXPECT_EQ(tcolor_to_rgb(TColorOf(0x0000FF)), 0xFF0000u) << "red as 0xRRGGBB";
    EXPECT_EQ(tcolor_to_rgb(clBtnFace), 0xF0F0F0u) << "system colours are resolved first";
    // The face colour has 240 in each channel, and 240 - 40 = 200, or 0xC8.
    EXPECT_EQ(shade_color(clBtnFace, -40), TColorOf(0xC8C8C8));
}

TEST(ZkColors, DefaultsSettersAssignAndHeaderGradient) {
    ZK_Colors colors;
    int changes = 0;
    colors.OnChange = [&](TObject*) {
        ++changes;
    };
    EXPECT_EQ(colors.color(ZKC_SEL_GRADIENT_HI), TColorOf(0xEBFDFF));
    // The colour is kept as the system colour's own value and is not resolved to fixed channels.
    EXPECT_EQ(colors.color(ZKC_FOCUSED_BORDER), clBtnShadow);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(GetPropList(colors).size(), 16u);
    EXPECT_EQ(GetPropList(colors)[10]->Name, "FocusedBorder") << "declared before ErrorColor, index 14";

    TColor upper, lower;
    colors.getGradientColors(upper, lower);
    EXPECT_EQ(upper, TColorOf(0xF0F0F0)) << "a light face (every channel at least 226) stays on top";
    EXPECT_EQ(lower, shade_color(clBtnFace, -40));

    ZK_Colors other;
    other.setColor(ZKC_GRADIENT_HI, clRed);
    colors.Assign(&other);
    // Assign notifies once however many colours it copies, and setting a colour on the other
    // object does not reach this handler.
    EXPECT_EQ(changes, 1);
    colors.getGradientColors(upper, lower);
    EXPECT_EQ(upper, clRed);
    EXPECT_EQ(lower, TColorOf(0xF0F0F0));

    TPersistent foreign;
    // This setter brings the count to 2, and the Assign after it brings it to 3.
    colors.setColor(ZKC_LINE, clBlue);
    colors.Assign(&foreign);
    EXPECT_EQ(changes, 3) << "a source of another class copies nothing but still notifies";
    EXPECT_EQ(colors.color(ZKC_LINE), clBlue);
}

TEST(Gradients, FifteenBandsWithTheLastOneEmpty) {
    Surface s(4, 14);
    // Fifteen bands take fourteen colour steps. Over 14 rows each row is one band and the red
    // channel rises by 224 / 14 = 16, so row 13 has 208 and the end colour 224 is never seen.
    fill_gradient_v(s.dc, RECT{0, 0, 4, 14}, TColorOf(0x000000), TColorOf(0x0000E0));
    for (int y = 0; y < 14; ++y)
        EXPECT_EQ(s.at(1, y), COLORREF(y * 0xE0 / 14)) << "row " << y;
    Surface same(4, 10);
    fill_gradient_v(same.dc, RECT{0, 0, 4, 10}, clRed, clRed);
    EXPECT_EQ(same.at(0, 9), 0x0000FFu);

    Surface glass(2, 20);
    TCanvas canvas;
    canvas.SetHandle(glass.dc);
    // The second band is one fourteenth of the way from black to white: 255 / 14 = 18, or 0x12.
    fill_glass_gradient(&canvas, RECT{0, 0, 2, 20}, clBlack, clWhite, clBlack);
    // Ten rows per half: the first band is empty, so the top row already has the second band's colour.
    EXPECT_EQ(glass.at(0, 0), 0x121212u);
    EXPECT_EQ(glass.at(0, 10), 0x121212u) << "the lower half starts again from its own colour";
    EXPECT_GT(GetRValue(glass.at(0, 9)), 0x80);
    // The canvas only borrows the context, which the surface owns and deletes, so it lets go of it
    // first.
    canvas.SetHandle(nullptr);
}

TEST(Frames, LinesFramesHeaderAndSignBoxes) {
    Surface s(40, 20);
    fill_rect_color(s.dc, RECT{0, 0, 5, 5}, clRed);
    EXPECT_EQ(GetBkColor(s.dc), 0x0000FFu) << "the fill leaves its colour as the background colour";
    // The frame is drawn inside the rectangle: its last pixel is (19, 9), while (20, 10) and the
    // middle stay white.
    draw_frame_rect(s.dc, RECT{10, 0, 20, 10}, clBlue);
    EXPECT_EQ(s.at(10, 0), 0xFF0000u);
    EXPECT_EQ(s.at(19, 9), 0xFF0000u);
    EXPECT_EQ(s.at(20, 10), 0xFFFFFFu);
    EXPECT_EQ(s.at(15, 5), 0xFFFFFFu);

    ZK_Colors colors;
    colors.setColor(ZKC_HEADER_BORDER_HI, clWhite);
    colors.setColor(ZKC_HEADER_BORDER_LO, clBlack);
    draw_header_frame(s.dc, RECT{22, 0, 32, 10}, colors, true);
    EXPECT_EQ(s.at(31, 9), 0u);
    EXPECT_EQ(s.at(22, 5), 0xFFFFFFu);

    Surface signs(20, 10);
    // False draws a plus and true a minus. Each box is 9 pixels wide, so its centre is at row 4
    // and at column 4 or 14.
    draw_sign_box(signs.dc, RECT{0, 0, 9, 9}, false);
    draw_sign_box(signs.dc, RECT{10, 0, 19, 9}, true);
    EXPECT_EQ(signs.at(0, 0), 0xC0C0C0u);
    EXPECT_EQ(signs.at(4, 2), 0x808080u) << "the plus has its vertical bar";
    EXPECT_EQ(signs.at(6, 4), 0x808080u);
    EXPECT_EQ(signs.at(14, 2), 0xFFFFFFu) << "the minus has none";
    EXPECT_EQ(signs.at(12, 4), 0x808080u);
}

TEST(TreeRows, IndentsAndTheSignBand) {
    Smp_Node root, child, leaf;
    root.append_child(&child);
    child.append_child(&leaf);
    // Depths are numbered from the root down, so the child gets 1 without being set itself.
    root.set_depth_and_tree(0, nullptr);
    EXPECT_EQ(child.depth, 1);
    Smp_Node lonely;
    EXPECT_EQ(tree_node_indent(&lonely, 0, true), 0) << "a root-level node without shown children";
    EXPECT_EQ(tree_node_indent(&root, 0, true), 16);
    // The sign column makes the difference between 26 here and 20 in the next check.
    EXPECT_EQ(tree_node_indent(&child, 0, true), 26);
    EXPECT_EQ(tree_node_indent(&child, 0, false), 20);
    root.set_children_hidden(true);
    EXPECT_EQ(tree_node_indent(&root, 0, true), 0);
    int indent = tree_node_indent(&child, 0, true);
    // The band ends just before the indent and is less than 18 pixels wide: indent - 1 is inside,
    // while indent and indent - 18 are outside.
    EXPECT_TRUE(is_within_edge_band(&child, 0, indent - 1));
    EXPECT_FALSE(is_within_edge_band(&child, 0, indent));
    EXPECT_FALSE(is_within_edge_band(&child, 0, indent - 18));
    // The nodes are local objects linked to one another, so the links are undone, leaf first,
    // before the objects are destroyed.
    leaf.unlink();
    child.unlink();

    Surface s(60, 20);
    draw_tree_lines(s.dc, nullptr, nullptr, RECT{0, 0, 60, 20}, &root, false, false, 0); // nothing, no fault
    EXPECT_EQ(s.inked(RECT{0, 0, 60, 20}), 0);
}

TEST(CellTexts, MarkedTextsAreDrawnAsHtmlAndOthersPlain) {
    TFont font;
    font.SetName(u"DejaVu Sans");
    font.SetHeight(-14);
    // Draws the text on a fresh surface and answers how many pixels it marked; the tests compare
    // these counts to tell bold, plain and literal tags apart.
    auto ink = [&](const UnicodeString& text, bool markup = true) {
        Surface s(200, 30);
        SelectObject(s.dc, font.Handle());
        draw_cell_text(s.dc, 4, clBlack, DT_SINGLELINE, text, RECT{0, 0, 200, 30}, markup);
        return s.inked(RECT{0, 0, 200, 30});
    };
    int plain = ink(u"\u0163x");
    int bold = ink(u"\u0163<b>x</b>");
    int literal = ink(u"<b>x</b>");
    EXPECT_GT(bold, plain) << "the marked text is drawn bold, without its marker";
    EXPECT_GT(literal, 2 * bold) << "without the marker the tags are shown";
    // A text that does not allow markup (one of the model's) is drawn as it stands, its first letter too.
    EXPECT_GT(ink(u"\u0163<b>x</b>", false), literal) << "the letter and the tags are shown";
    EXPECT_GT(ink(u"\u0163x", false), plain) << "the letter is drawn";

    Surface s(100, 100);
    SelectObject(s.dc, font.Handle());
    // DT_CALCRECT makes the call answer the height it needs and leave the surface untouched.
    int measured = draw_cell_text(s.dc, 4, clBlack, DT_CALCRECT | DT_SINGLELINE, u"x", RECT{0, 0, 100, 100});
    SIZE size;
    GetTextExtentPoint32W(s.dc, u"x", 1, &size);
    EXPECT_EQ(measured, size.cy + 4);
    EXPECT_EQ(s.inked(RECT{0, 0, 100, 100}), 0) << "measuring draws nothing";
}

// A picture gets a rim where a stroke would read at less than 3:1 on a dark panel (a light rim) or else on a
// white one (a dark rim), beside the stroke only: the keyed-out background stays transparent elsewhere.
TEST(RimmedPictures, EachStrokeGetsTheRimThatKeepsItAtThreeToOne) {
    struct Case {
        const char* name;
        TColor stroke;
        TColor rim;
    };
    // The colour words hold blue in the high byte and red in the low one: 0x30C0FF is red 0xFF,
    // green 0xC0 and blue 0x30.
    const Case cases[] = {{"dark ink", TColor(0x5A3A1E), TColor(0xE8E8E8)},
                          {"light yellow", TColor(0x30C0FF), TColor(0x404040)},
                          {"mid grey", TColor(0x8C8C8C), TColor(0xE8E8E8)},
                          {"black", clBlack, TColor(0xE8E8E8)},
                          {"white", clWhite, TColor(0x404040)}};
    for (const Case& k : cases) {
        TImageList images;
        images.SetSize(8, 8);
        TObjectPtr<TBitmap> b = NewObject<TBitmap>();
        b->SetSize(8, 8);
        b->Canvas()->Brush()->SetColor(clFuchsia);
        b->Canvas()->FillRect(TRect(0, 0, 8, 8));
        b->Canvas()->Brush()->SetColor(k.stroke);
        // The stroke covers columns 3 and 4 and rows 3 and 4; the fuchsia around it is the key
        // colour for transparency.
        b->Canvas()->FillRect(TRect(3, 3, 5, 5));
        // The rim is painted into the bitmap passed in, which is why the checks below can read it
        // from there.
        add_rimmed_picture(images, *b, clFuchsia);
        ASSERT_EQ(images.Count(), 1);
        EXPECT_EQ(b->Canvas()->GetPixel(3, 3), k.stroke) << k.name;
        // One point on each side of the stroke: left, right, above and below.
        for (TPoint p : {TPoint(2, 3), TPoint(5, 4), TPoint(3, 2), TPoint(4, 5)})
            EXPECT_EQ(b->Canvas()->GetPixel(p.x, p.y), k.rim) << k.name << " beside the stroke";
        // This pixel touches the stroke only diagonally.
        EXPECT_EQ(b->Canvas()->GetPixel(2, 2), clFuchsia) << k.name << " no rim across a corner";
        EXPECT_EQ(b->Canvas()->GetPixel(0, 0), clFuchsia) << k.name;
    }
}

TEST(Keyboard, SendKeyToControlHoldsTheShiftStateOnlyForTheKey) {
    TObjectPtr<TForm> form = NewObject<TForm>(nullptr);
    auto* edit = new TEdit(form.get());
    edit->SetParent(form.get());
    WORD seenKey = 0;
    TShiftState seenShift = 0;
    edit->OnKeyDown = [&](TObject*, WORD& key, TShiftState shift) {
        seenKey = key;
        seenShift = shift;
    };
    send_key_to_control(edit, VK_DELETE, ssCtrl | ssShift);
    EXPECT_EQ(seenKey, VK_DELETE);
    EXPECT_EQ(seenShift, ssCtrl | ssShift);
    // A key that is down gives a negative state, so 0 or more means that Ctrl is up again.
    EXPECT_GE(GetKeyState(VK_CONTROL), 0) << "the keyboard state is restored";
    // Without a control the call does nothing.
    send_key_to_control(nullptr, VK_DELETE, 0);
    // The letter comes out in lower case, as Shift is not held at this point.
    EXPECT_EQ(virtual_key_to_char('A'), u'a');
}

} // namespace
