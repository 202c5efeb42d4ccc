// A form with the check box, the group boxes, the image buttons, the combo edit with its open list and the
// list box in virtual mode, and the line grid, used by simulated clicks, typing and keys, then painted
// with the open drop-down list into a PNG file in the build folder.
#include "tests/support/Controls_fixture.h"

#include "zk/controls/Zk_button.h"
#include "zk/controls/Zk_check_box.h"
#include "zk/controls/Zk_check_group.h"
#include "zk/controls/Zk_combo_edit.h"
#include "zk/controls/Zk_label_group.h"
#include "zk/util/Cmpt_colors.h"
#include "zk/util/Zk_browse.h"

#include <filesystem>

namespace {

// Builds one form with these controls, drives them with simulated input, and saves a picture with
// the drop-down list open. SetUp creates and fills the controls before showing the form, and the
// test then uses them in turn, so later steps start from the state left by earlier ones. The lists
// and the grid hold no rows of their own: they ask handlers, which read the arrays of this fixture
// or compute the text. Those arrays and the image list are members so that they last as long as
// the test uses the controls.
struct Periphery_form : Form_fixture {
    ZK_check_box* check = nullptr;
    ZK_check_group* options = nullptr;
    ZK_label_group* details = nullptr;
    ZK_Button* buttons[3] = {};
    ZK_combo_edit* material = nullptr;
    ZK_list_box* levels = nullptr;
    ZK_browse* table = nullptr;
    // The grid asks for these 13 strings by row number, 0 to 12.
    std::vector<std::string> tableLines = {
        "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF",
        "\xB3 Element\xB3  Count\xB3",
        "\xC6\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xD8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xB5",
        "\xB3 Wall   \xB3     12\xB3",
        "\xB3 Slab   \xB3      4\xB3",
        "\xB3 Column \xB3     16\xB3",
        "\xB3 Beam   \xB3     22\xB3",
        "\xB3 Door   \xB3      9\xB3",
        "\xB3 Window \xB3     31\xB3",
        "\xB3 Stair  \xB3      2\xB3",
        "\xB3 Roof   \xB3      1\xB3",
        "\xB3 Railing\xB3      6\xB3",
        "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC1\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9"};
    TObjectPtr<TImageList> marks = NewObject<TImageList>(nullptr);
    // One entry for each row of the combo's list: column 0 is the name, which is also what typing
    // completes, and column 1 the density.
    const char* materials[5][2] = {{"Concrete", "2400 kg/m\xC2\xB3"},
                                   {"Concrete, precast", "2500 kg/m\xC2\xB3"},
                                   {"Brick", "1800 kg/m\xC2\xB3"},
                                   {"Steel", "7850 kg/m\xC2\xB3"},
                                   {"Timber", "500 kg/m\xC2\xB3"}};

    void SetUp() override {
        // The base class goes first, because the lines below already use the form.
        Form_fixture::SetUp();
        form->SetBounds(100, 100, 640, 420);
        form->SetCaption(u"Periphery controls");

        auto* frame = add<ZK_GroupBox>(10, 10, 300, 150);
        frame->SetCaption(u"Options");
        // Controls given a parent are placed relative to it: this one is 12 pixels from the left
        // of the frame, not of the form.
        check = add<ZK_check_box>(12, 22, 200, 20, frame);
        check->SetCaption(u"Show hidden objects");
        options = add<ZK_check_group>(10, 46, 280, 100, frame);
        options->SetCaption(u"Scope");
        // Five boxes in two columns take three rows.
        options->setColumnCount(2);
        for (const char16_t* text : {u"Walls", u"Slabs", u"Columns", u"Beams", u"Doors"})
            options->CheckBoxes()->Add()->setCaption(text);
        options->SetAutoSize(true);

        details = add<ZK_label_group>(320, 10, 300, 100);
        details->SetCaption(u"Object");
        details->SetAutoSize(true);
        const char16_t* pairs[][2] = {
            {u"Class", u"IfcWall"}, {u"Material", u"Concrete C30/37"}, {u"Volume", u"12.5 m³"}};
        for (auto& pair : pairs) {
            LabelItem* item = details->Labels()->Add();
            item->setTitle(pair[0]);
            item->setText(pair[1]);
        }

        // A green tick, the check mark of the radio buttons.
        marks->SetSize(12, 12);
        TBitmap tick(12, 12);
        // The background is the same white that AddMasked below takes as the transparent colour,
        // so only the green line remains visible on a button.
        fill_rect(tick.Canvas(), TRect(0, 0, 12, 12), clWhite);
        tick.Canvas()->Pen()->SetColor(clGreen);
        tick.Canvas()->Pen()->SetWidth(2);
        tick.Canvas()->Polyline({TPoint(1, 6), TPoint(4, 9), TPoint(10, 2)});
        marks->AddMasked(&tick, clWhite);
        const char16_t* captions[] = {u"All", u"Active", u"Selected"};
        for (int i = 0; i < 3; ++i) {
            // The buttons start at 320, 420 and 520; with a width of 94 that leaves gaps of 6
            // pixels.
            buttons[i] = add<ZK_Button>(320 + i * 100, 120, 94, 40);
            buttons[i]->SetCaption(captions[i]);
            buttons[i]->set_type(bt_RADIO_BUTTON);
            buttons[i]->set_icon_list(marks.get());
            // Index 0 is the tick, the only image in the list.
            buttons[i]->set_check_i(0);
            buttons[i]->Colors()->setColor(ZKC_GRADIENT_HI, clWhite);
            buttons[i]->Colors()->setColor(ZKC_GRADIENT_LO, TColorOf(0xE0C8A8));
        }

        material = add<ZK_combo_edit>(10, 180, 300, 22);
        material->set_show_button(true);
        material->WantReturns = false;
        // A virtual list of two columns: the material and its density.
        material->List->set_virtual(true);
        // The count is taken from the array, so the handler below is asked only for rows that
        // exist.
        material->List->set_count(int(std::size(materials)));
        material->List->set_col_count(2);
        material->List->set_col_widths(1, 90);
        material->List->OnGetData = [this](TObject*, int index, int column, std::string& data, TColor*) {
            data = materials[size_t(index)][column];
        };

        levels = add<ZK_list_box>(10, 214, 300, 160);
        // With this style the list box leaves the painting of each row to OnDrawItem, at the fixed
        // height set next.
        levels->Style = lbOwnerDrawFixed;
        levels->ItemHeight = 18;
        levels->set_virtual(true);
        // At 18 pixels a row, the 160-pixel box has room for 8 whole rows out of 200, so there is
        // plenty to scroll.
        levels->set_count(200);
        levels->OnGetData = [](TObject*, int index, int column, std::string& data, TColor*) {
            // The text is computed from the row number: row 7 gives "Level 7" and "21 m".
            data = column == 0 ? "Level " + std::to_string(index) : std::to_string(index * 3) + " m";
        };
        levels->OnDrawItem = [this](TWinControl*, int index, const TRect& rect, TOwnerDrawState state) {
            TCanvas* c = levels->Canvas();
            bool selected = state & odSelected;
            // The whole row is filled first, which removes what an earlier painting left there,
            // such as the highlight of a row no longer selected.
            fill_rect(c, rect, selected ? clHighlight : levels->Color());
            TColor ink = selected ? clHighlightText : levels->Font()->Color();
            // Both columns are drawn into the same row: the first from 4 pixels inside the left
            // edge, the second aligned to the right and ending 6 pixels before the edge. The
            // strings come from the handler above through GetString.
            DrawControlText(
                c->Handle(), *levels, UnicodeString::fromUtf8(levels->GetString(index, 0, nullptr)),
                TRect(rect.left + 4, rect.top, rect.right, rect.bottom), DT_SINGLELINE | DT_VCENTER, ink);
            DrawControlText(c->Handle(), *levels,
                            UnicodeString::fromUtf8(levels->GetString(index, 1, nullptr)),
                            TRect(rect.left, rect.top, rect.right - 6, rect.bottom),
                            DT_SINGLELINE | DT_VCENTER | DT_RIGHT, ink);
        };

        table = add<ZK_browse>(320, 180, 300, 194);
        TFont mono;
        mono.SetName(u"Courier New");
        // A negative height asks for characters 13 pixels high, without the extra space of the
        // font's cell.
        mono.SetHeight(-13);
        table->set_font(&mono);
        table->GetTextLine = [this](TObject*, int row, std::string& text, void*) {
            // False marks the end of the text: row 12 is the last one delivered, and row 13 is
            // refused before the vector is read.
            if (row >= int(tableLines.size()))
                return false;
            text = tableLines[size_t(row)];
            return true;
        };
        table->fill(nullptr, 0);
        // The form is shown last, when the controls have their content and handlers; clicks need
        // it on the screen.
        form->Show();
    }
};

TEST_F(Periphery_form, DrivenByTheUserAndPaintedWithTheOpenList) {
    win::click(centre(check));
    EXPECT_TRUE(check->Checked());
    // Index 2 is the third box, "Columns".
    win::click(centre(options->CheckBoxes()->Items(2)->CheckBox()));
    EXPECT_TRUE(options->getChecked(2));
    win::click(centre(buttons[1]));
    EXPECT_TRUE(buttons[1]->Checked());

    win::click(centre(material));
    win::typeText(u"Con");
    // Two names begin with "Con" and the first in the list wins. The added part "crete" is
    // selected, so typing on would replace it.
    EXPECT_EQ(material->Text(), u"Concrete");
    EXPECT_EQ(material->SelText(), u"crete");
    // The code three after F1 is F4, the usual key for opening a combo's list.
    win::pressKey(VK_F1 + 3);
    ASSERT_TRUE(material->DroppedDown());
    win::pressKey(VK_DOWN);
    // The text matched row 0, so Down moves to row 1 and the edit follows the list before anything
    // is confirmed.
    EXPECT_EQ(material->Text(), u"Concrete, precast");
    win::pressKey(VK_RETURN);
    EXPECT_FALSE(material->DroppedDown());

    win::click(centre(levels));
    // The scroll message is sent straight to the control, as no scroll bar is clicked here.
    levels->Perform(WM_VSCROLL, SB_PAGEDOWN);
    EXPECT_GT(levels->TopIndex(), 0) << "a page down";
    win::click(centre(table));
    EXPECT_EQ(Screen->ActiveControl(), table);
    win::pressKey(VK_DOWN);
    // Down scrolls the grid by one line.
    EXPECT_EQ(table->TopRow(), 1);
    // The grid has the focus now, so it goes back to the combo before the list is opened;
    // otherwise the key would scroll the grid again. The list continues from row 1, and Down
    // reaches row 2, "Brick".
    material->SetFocus();
    material->setDroppedDown(true);
    win::pressKey(VK_DOWN);
    EXPECT_EQ(material->Text(), u"Brick");

    // The form and, over it, the drop-down window where it stands on the screen.
    RECT formRect, listRect;
    // Both rectangles are in screen coordinates, so their difference is the list's place in the
    // form's picture. With the form at 100, 100 a list at 110, 330 would be drawn at 10, 230.
    GetWindowRect(form->Handle(), &formRect);
    GetWindowRect(material->DropDownWindow()->Handle(), &listRect);
    TObjectPtr<TBitmap> bmp = NewObject<TBitmap>();
    bmp->SetSize(form->Width(), form->Height());
    HDC dc = bmp->Canvas()->Handle();
    // The form is painted first, since the list has a window of its own and must lie on top.
    form->PaintTo(dc, 0, 0);
    material->DropDownWindow()->PaintTo(dc, listRect.left - formRect.left, listRect.top - formRect.top);
    std::filesystem::path file = std::filesystem::path(METROLIS_BINARY_DIR) / "periphery_controls.png";
    bmp->SaveToFile(UnicodeString::fromUtf8(file.string()));
    // The size shows only that a picture was written; its content is left to the eye.
    EXPECT_GT(std::filesystem::file_size(file), 1000u);
}

} // namespace
