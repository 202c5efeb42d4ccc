// The check box, the group boxes and the image button: the group box's frame, the check group's columns
// and clicks, the label group's title column, the button's radio behaviour and painting, and their
// published properties read back from their stored form.
#include "tests/support/Controls_fixture.h"

#include "zk/controls/Zk_button.h"
#include "zk/controls/Zk_check_box.h"
#include "zk/controls/Zk_check_group.h"
#include "zk/controls/Zk_label_group.h"
#include "zk/util/Xml_simple_dom.h"
#include "zk/util/Zk_config.h"
#include "zk/util/Zk_measure.h"
#include "zk/util/Zkbuff.h"

namespace {

// Checks group boxes, check boxes and image buttons by painting them into bitmaps and reading
// single pixels, by comparing child rectangles with computed ones, and by clicking. Expected
// positions are built from text sizes measured at run time, so they follow the font in use.
// Painting and layout are tested without showing the form, while the tests that use the mouse show
// it first. Stored properties are checked by writing a component to XML and reading that into a
// newly made one.
TColor pixel(TBitmap* bmp, int x, int y) {
    return bmp->Canvas()->Pixels[x][y];
}

// Writes the component in its stored form and reads it into the other.
void store_and_read(const TComponent& from, TComponent& into) {
    ZkBuff buffer;
    Xml_Writer writer(buffer);
    write_component_xml(writer, from, 0);
    Xml_Tree tree;
    // A failed ASSERT returns from this helper but not from the test that called it, which then
    // goes on with a component that was not read.
    ASSERT_TRUE(tree.parse_memory(buffer.data(), buffer.view().size())) << tree.error();
    read_component_xml(tree.root(), into);
}

using Groups = Form_fixture;

TEST_F(Groups, AGroupBoxDrawsAnEtchedFrameInItsColoursAndNothingWithoutBorder) {
    auto* group = add<ZK_GroupBox>(10, 10, 120, 80);
    group->SetCaption(u"Walls");
    group->setColors(0, clRed);
    group->setColors(1, clBlue);
    group->SetColor(clWhite);
    // The top line runs through the middle of the caption, so its row depends on the text height
    // of the group's own font.
    int h = zk_text_extent(group->Font(), u"0").cy;
    auto shown = painted(group);
    EXPECT_EQ(pixel(shown.get(), 0, 50), clRed) << "outer line: Lo at the left";
    EXPECT_EQ(pixel(shown.get(), 1, 50), clBlue) << "inner line: Hi at the left";
    EXPECT_EQ(pixel(shown.get(), 119, 50), clBlue) << "outer line: Hi at the right";
    // The caption starts at x = 8; x = 100 lies to the right of it, where the line is drawn
    // unbroken.
    EXPECT_EQ(pixel(shown.get(), 100, h / 2 - 1), clRed) << "the top line at half the text height";
    int captionEnd = 8 + zk_text_extent(group->Font(), u"Walls").cx;
    for (int x = 8; x < captionEnd; ++x)
        EXPECT_NE(pixel(shown.get(), x, h / 2 - 1), clRed) << "the caption interrupts the top line at " << x;

    group->setShowBorder(false);
    auto bare = painted(group);
    // ASSERT ends the test at the first wrong pixel; EXPECT could report up to 120 * 80 = 9600 of
    // them.
    for (int x = 0; x < 120; ++x)
        for (int y = 0; y < 80; ++y)
            ASSERT_EQ(pixel(bare.get(), x, y), clWhite) << "neither frame nor caption at " << x << "," << y;
}

TEST_F(Groups, ACheckBoxPaintsItsTextInItsFontColourOverWhatLiesBelow) {
    auto* panel = add<TPanel>(0, 0, 200, 40);
    panel->SetColor(clYellow);
    panel->BevelOuter = bvNone;
    auto* box = add<ZK_check_box>(10, 10, 150, 17, panel);
    box->SetCaption(u"Load-bearing");
    box->Font()->SetColor(clRed);
    // The panel is painted and not the box alone, because the yellow behind the text has to come
    // from the parent.
    auto bmp = painted(panel);
    EXPECT_EQ(pixel(bmp.get(), 150, 12), clYellow) << "no background of its own";
    // Antialiased text: its strongest pixels are red over the yellow, not the exact font colour.
    bool red = false;
    for (int x = 27; x < 100 && !red; ++x)
        for (int y = 11; y < 26 && !red; ++y) {
            // A colour value holds red in its lowest byte, then green, then blue. Yellow also has
            // full red, so the low green is what tells the text from the background.
            auto rgb = uint32_t(ColorToRGB(pixel(bmp.get(), x, y)));
            red = (rgb & 0xFF) > 200 && ((rgb >> 8) & 0xFF) < 100 && (rgb >> 16) < 60;
        }
    EXPECT_TRUE(red) << "the text in the font's colour";
}

// Gives the group seven items, enough to leave the last of three columns partly filled. Item
// captions count from 1 while indexes count from 0, so index 4 is "Item 5". The form stays hidden
// until a test shows it.
struct Check_group : Form_fixture {
    ZK_check_group* group = nullptr;
    void SetUp() override {
        Form_fixture::SetUp();
        group = add<ZK_check_group>(10, 10, 312, 100);
        for (int i = 1; i <= 7; ++i)
            group->CheckBoxes()->Add()->setCaption(u"Item " + UnicodeString::fromUtf8(std::to_string(i)));
    }
    TRect box(int i) const { return group->CheckBoxes()->Items(i)->CheckBox()->BoundsRect(); }
};

TEST_F(Check_group, SevenItemsInThreeColumnsFillTheColumnsTopToBottom) {
    group->setColumnCount(3);
    int a = group->LineHeight();
    // The row height is the text height plus 7, and the rectangles below are multiples of it. If
    // it differs, the test stops here instead of failing once for each item.
    ASSERT_EQ(a, zk_text_extent(group->Font(), u"Wy").cy + 7);
    // A column is 312 / 3 - 12 = 92 pixels wide.
    int w = 312 / 3 - 12;
    EXPECT_EQ(group->CheckBoxes()->Rows(), 3);
    // Items 1-3 in the first column, 4-6 in the second, 7 in the third.
    int columns[] = {0, 0, 0, 1, 1, 1, 2}, rows[] = {0, 1, 2, 0, 1, 2, 0};
    // For example, index 4 is in column 1, row 1: its left is 92 + 12 = 104, its right 196 and its
    // top a + a / 2 + 8, with a / 2 rounded down.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(box(i), TRect(columns[i] * w + 12, rows[i] * a + a / 2 + 8, columns[i] * w + 12 + w,
                                rows[i] * a + a / 2 + 8 + a))
            << "item " << i + 1;
    EXPECT_EQ(group->CheckBoxes()->ContentHeight(), 3 * a + a / 2 + 20);

    // A hidden item gives up its place: the six that remain need two rows. Index 2 moves up to the
    // second row, and index 3 goes to the second column at 92 + 12 = 104.
    group->CheckBoxes()->Items(1)->setVisible(false);
    EXPECT_FALSE(group->CheckBoxes()->Items(1)->CheckBox()->Visible());
    EXPECT_EQ(group->CheckBoxes()->Rows(), 2);
    EXPECT_EQ(box(2).top, a / 2 + 8 + a) << "the following items move up";
    EXPECT_EQ(box(3).left, w + 12) << "item 4 is now the first of the second column";

    // The height now follows the content, which is two rows since one item was hidden.
    group->SetAutoSize(true);
    EXPECT_EQ(group->Height(), 2 * a + a / 2 + 20);
    EXPECT_EQ(group->Width(), 312) << "the width is kept";
}

TEST_F(Check_group, FewerThanOneColumnIsLaidOutAsOne) {
    // Zero and negative counts both read back as 1, and the layout agrees: seven rows, with the
    // last item at the left margin of 12.
    for (int count : {0, -3}) {
        group->setColumnCount(count);
        EXPECT_EQ(group->getColumnCount(), 1);
        EXPECT_EQ(group->CheckBoxes()->Rows(), 7);
        EXPECT_EQ(box(6).left, 12);
    }
}

TEST_F(Check_group, AClickOnABoxChecksItsItemAndTellsTheOwner) {
    std::vector<int> clicked;
    // The sender is the group and not the inner check box; the item tells which box was meant.
    group->OnCheckBoxClick = [&](TObject* sender, CheckBoxItem* item) {
        EXPECT_EQ(sender, group);
        clicked.push_back(item->Index());
    };
    group->setColumnCount(3);
    form->Show();
    win::click(centre(group->CheckBoxes()->Items(4)->CheckBox()));
    EXPECT_TRUE(group->getChecked(4));
    EXPECT_EQ(clicked, std::vector<int>{4});
    // Setting the state from code runs the handler too, so a handler that calls setChecked itself
    // must expect to be entered again.
    group->setChecked(2, true);
    EXPECT_TRUE(group->CheckBoxes()->Items(2)->CheckBox()->Checked());
    EXPECT_EQ(clicked, (std::vector<int>{4, 2})) << "a change through the item is reported as a click";
    group->CheckBoxes()->Items(0)->setEnabled(false);
    EXPECT_FALSE(group->CheckBoxes()->Items(0)->CheckBox()->Enabled());
}

TEST_F(Check_group, TheItemsAndColumnsReadBackFromTheStoredForm) {
    group->setColumnCount(2);
    group->setChecked(3, true);
    // A hidden item is still stored: the copy has seven items, of which six are visible.
    group->CheckBoxes()->Items(5)->setVisible(false);
    ZK_check_group copy(nullptr);
    store_and_read(*group, copy);
    ASSERT_EQ(copy.CheckBoxes()->Count(), 7);
    EXPECT_EQ(copy.getColumnCount(), 2);
    EXPECT_EQ(copy.CheckBoxes()->Items(6)->Caption(), u"Item 7");
    EXPECT_TRUE(copy.getChecked(3));
    EXPECT_FALSE(copy.CheckBoxes()->Items(5)->Visible());
    EXPECT_EQ(copy.CheckBoxes()->VisibleCount(), 6);
}

TEST_F(Groups, ALabelGroupLinesUpTitlesAndTextsAndCutsLongTitles) {
    auto* group = add<ZK_label_group>(10, 10, 300, 100);
    const char16_t* titles[] = {u"Class", u"Unit", u"Description"};
    for (const char16_t* title : titles) {
        LabelItem* item = group->Labels()->Add();
        item->setTitle(title);
        item->setText(u"value");
    }
    int a = group->LineHeight();
    ASSERT_EQ(a, zk_text_extent(group->Font(), u"Wy").cy + 4);
    // Titles are drawn in bold, so the widest one is measured with a bold copy of the group's
    // font; the normal font would give too narrow a column.
    TFont bold;
    bold.Assign(group->Font());
    bold.SetStyle(TFontStyles() << fsBold);
    int t = zk_text_extent(&bold, u"Description").cx + 2;
    // 120 is the widest the title column grows by default. The rectangles below hold only while
    // the longest title stays under it.
    ASSERT_LT(t, 120);
    // The text label starts at t + 24 and is 300 - t - 36 wide, so it ends at 288 whatever t is.
    // With t = 80 it would run from 104 to 288.
    for (int k = 0; k < 3; ++k) {
        LabelItem* item = group->Labels()->Items(k);
        EXPECT_EQ(item->TitleLabel()->BoundsRect(),
                  TRect(12, k * a + a / 2 + 8, 12 + t, k * a + a / 2 + 8 + a));
        EXPECT_EQ(item->TextLabel()->BoundsRect(),
                  TRect(t + 24, k * a + a / 2 + 8, t + 24 + 300 - t - 36, k * a + a / 2 + 8 + a));
        EXPECT_TRUE(item->TitleLabel()->Font()->Style().Contains(fsBold));
        EXPECT_EQ(item->TitleLabel()->Color(), group->Color()) << "on the group's colour, not red";
        EXPECT_EQ(item->TextLabel()->Color(), group->Color()) << "on the group's colour, not blue";
    }
    EXPECT_EQ(group->Labels()->ContentHeight(), 3 * a + a / 2 + 20);

    // The title column is shared: one title that is too long widens it for the short ones too, up
    // to the limit of 120.
    group->Labels()->Items(0)->setTitle(u"A title far wider than the column may grow");
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(group->Labels()->Items(k)->TitleLabel()->Width(), 120);
    group->setMaxTitleWidth(60);
    EXPECT_EQ(group->Labels()->Items(2)->TextLabel()->Left(), 60 + 24);

    // The last item moves up into the second row, so its top is one row height below that of the
    // first.
    group->Labels()->Items(1)->setVisible(false);
    EXPECT_FALSE(group->Labels()->Items(1)->TextLabel()->Visible());
    EXPECT_EQ(group->Labels()->Items(2)->TitleLabel()->Top(), a + a / 2 + 8);
    EXPECT_EQ(group->Labels()->Items(2)->TextLabel()->Caption(), u"value");

    ZK_label_group copy(nullptr);
    store_and_read(*group, copy);
    ASSERT_EQ(copy.Labels()->Count(), 3);
    EXPECT_EQ(copy.MaxTitleWidth(), 60);
    EXPECT_EQ(copy.Labels()->Items(2)->Title(), u"Description");
    EXPECT_EQ(copy.Labels()->Items(2)->Text(), u"value");
    EXPECT_FALSE(copy.Labels()->Items(1)->Visible());
}

// Three buttons on the same parent, since checking one is expected to uncheck its siblings. The
// form is shown because the tests click and move the mouse.
struct Buttons : Form_fixture {
    ZK_Button* one = nullptr;
    ZK_Button* two = nullptr;
    ZK_Button* three = nullptr;
    void SetUp() override {
        Form_fixture::SetUp();
        one = add<ZK_Button>(10, 10, 80, 60);
        two = add<ZK_Button>(100, 10, 80, 60);
        three = add<ZK_Button>(190, 10, 80, 60);
        form->Show();
    }
};

TEST_F(Buttons, AClickChecksTheButtonAndUnchecksItsSiblings) {
    int downs = 0;
    one->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) {
        ++downs;
    };
    win::click(centre(one));
    EXPECT_TRUE(one->Checked());
    EXPECT_EQ(downs, 1);
    win::click(centre(two));
    EXPECT_TRUE(two->Checked());
    EXPECT_FALSE(one->Checked());
    EXPECT_FALSE(three->Checked());
    win::click(centre(two));
    EXPECT_TRUE(two->Checked()) << "a second click leaves it checked";
    three->set_checked(true);
    EXPECT_FALSE(two->Checked()) << "whatever the type, one of a parent is checked";
}

TEST_F(Buttons, TheThemeStateFollowsMouseCheckAndEnabled) {
    struct Case {
        bool inside, checked, enabled;
        int state;
    };
    // Being checked adds 4 to the state: 2 becomes 6 under the mouse, 1 becomes 5 away from it,
    // and 4 becomes 8 when disabled.
    for (Case c : {Case{true, true, true, 6}, Case{true, false, true, 2}, Case{false, true, true, 5},
                   Case{false, false, true, 1}, Case{false, true, false, 8}, Case{false, false, false, 4}}) {
        one->set_checked(c.checked);
        one->set_enabled(c.enabled);
        win::mouseMove(c.inside ? centre(one) : POINT{5, 5});
        EXPECT_EQ(one->MouseInside(), c.inside);
        EXPECT_EQ(ZK_Button::get_btn_state(one), c.state) << c.inside << " " << c.checked << " " << c.enabled;
    }
}

TEST_F(Buttons, ImagesAndTheCheckMarkAreDrawnWhereTheyBelong) {
    TImageList icons(nullptr);
    icons.SetSize(8, 8);
    // Two plain 8 by 8 images, red at index 0 and blue at index 1, so that one pixel tells which
    // image was drawn and whether it is in place.
    TBitmap red(8, 8), blue(8, 8);
    red.Canvas()->Brush()->SetColor(clRed);
    red.Canvas()->FillRect(TRect(0, 0, 8, 8));
    blue.Canvas()->Brush()->SetColor(clBlue);
    blue.Canvas()->FillRect(TRect(0, 0, 8, 8));
    icons.Add(&red);
    icons.Add(&blue);
    one->set_icon_list(&icons);
    one->set_check_i(0);
    one->set_checked(true);
    EXPECT_NE(pixel(painted(one).get(), 12, 12), clRed) << "a plain button never shows the check image";
    one->set_type(bt_RADIO_BUTTON);
    EXPECT_EQ(pixel(painted(one).get(), 12, 12), clRed) << "a radio button shows it at 10,10 while checked";
    one->set_icon_i(1);
    // The icon's top is 60 - 8 - 15 = 37 and its left is 15; the pixel read lies two further in
    // both ways, at 17, 39.
    EXPECT_EQ(pixel(painted(one).get(), 17, 60 - 8 - 15 + 2), clBlue) << "the icon at 15, height - icon - 15";

    // Held by a pointer so that the list can be destroyed while the button still refers to it.
    TObjectPtr<TImageList> images = NewObject<TImageList>(nullptr);
    images->SetSize(8, 8);
    images->Add(&blue);
    one->set_img_list(images.get());
    one->set_img_i(0);
    one->set_image_align(at_BOTTOM);
    // On a button 80 wide the image covers x from 36 to 43, and its top is 60 - 8 - 5 = 47, so the
    // pixel at 40, 48 lies inside it.
    EXPECT_EQ(pixel(painted(one).get(), 40, 60 - 8 - 5 + 1), clBlue) << "centred, 5 pixels above the bottom";
    images.reset();
    EXPECT_EQ(one->ImageList(), nullptr) << "a destroyed list is forgotten";
    // Painting once more makes sure that drawing copes without the destroyed list.
    painted(one);
}

TEST_F(Buttons, AStoredImageAlignmentReadsBackAsStored) {
    EXPECT_EQ(one->ImageAlign(), at_CENTER);
    // A value equal to the default is left out when storing, so the declared default has to match
    // what a new button starts with; otherwise it would read back differently.
    EXPECT_TRUE(IsDefaultPropValue(*one, GetPropInfo(*one, "ImageAlign"))) << "a new button stores none";
    // at_CENTER comes last, so that going back to the default after other values is covered as
    // well.
    for (ALIGN_TYPE align : {at_TOP, at_BOTTOM, at_CENTER}) {
        one->set_image_align(align);
        one->set_type(bt_RADIO_BUTTON);
        one->set_icon_i(3);
        // A new copy in each round keeps a value read earlier from hiding one that was not stored.
        ZK_Button copy(nullptr);
        store_and_read(*one, copy);
        EXPECT_EQ(copy.ImageAlign(), align);
        EXPECT_EQ(copy.Type(), bt_RADIO_BUTTON);
        EXPECT_EQ(copy.IconIndex(), 3);
        EXPECT_EQ(copy.ImageIndex(), -1);
    }
}

} // namespace
