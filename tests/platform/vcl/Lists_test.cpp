// The list box as the window system's list box answers it (its texts, a list without data, scrolling by
// whole items), the group box, and the check box's colour request.
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

#include <gtest/gtest.h>

namespace {

// Drives list, group and check box controls with messages, key presses, mouse clicks and painting
// into bitmaps, then reads back answers, item indexes and pixels. The list tests share this
// fixture, which gives each test a fresh form holding one list box with 20-pixel items; a test
// that needs another kind of list adds its own to that form. The group box and check box tests
// need no form, since they paint straight onto a bitmap's canvas.
struct Lists : ::testing::Test {
    TObjectPtr<TForm> form = NewObject<TForm>(nullptr);
    TListBox* list = nullptr;
    void SetUp() override {
        form->SetBounds(100, 100, 300, 200);
        // The form becomes the owner and frees the list, so a plain pointer is enough here.
        list = new TListBox(form.get());
        list->SetParent(form.get());
        list->SetBounds(10, 10, 120, 82); // four items of 20 and the frame
        list->ItemHeight = 20;
    }
};

TEST_F(Lists, TextsAreAnsweredByTheItemMessages) {
    list->Items()->SetText(u"Level 1\nLevel 2\nRoof");
    EXPECT_EQ(list->Perform(LB_GETCOUNT), 3);
    EXPECT_EQ(list->Perform(LB_GETTEXTLEN, 2), 4);
    // Room for the four letters of "Roof" and the closing zero, which the answered lengths of 4
    // leave out.
    char16_t text[5];
    EXPECT_EQ(list->Perform(LB_GETTEXT, 2, LPARAM(text)), 4);
    EXPECT_EQ(std::u16string(text), u"Roof");
    EXPECT_EQ(list->Perform(LB_GETTEXTLEN, 3), LB_ERR);
    EXPECT_EQ(list->Perform(LB_SETCOUNT, 10), LB_ERR) << "a list of texts has no count of its own";
    list->Perform(LB_SETCURSEL, 1);
    EXPECT_EQ(list->ItemIndex(), 1);
    list->Perform(LB_RESETCONTENT);
    EXPECT_EQ(list->ItemCount(), 0);
    EXPECT_EQ(list->ItemIndex(), -1);
}

TEST_F(Lists, AListWithoutDataHasACountAndScrollsByWholeItems) {
    struct No_data : TListBox {
        using TListBox::TListBox;
        // LB_SETCOUNT is taken only by a list that has LBS_NODATA and lacks LBS_HASSTRINGS, so
        // both bits must change.
        DWORD WindowStyle() const override {
            return (TListBox::WindowStyle() | LBS_NODATA) & ~LBS_HASSTRINGS;
        }
    };
    auto* data = new No_data(form.get());
    data->SetParent(form.get());
    data->SetBounds(150, 10, 120, 82);
    data->ItemHeight = 20;
    data->Style = lbOwnerDrawFixed;
    std::vector<int> drawn;
    data->OnDrawItem = [&](TWinControl*, int index, const TRect&, TOwnerDrawState) {
        drawn.push_back(index);
    };
    EXPECT_EQ(data->Perform(LB_SETCOUNT, 100), 0);
    EXPECT_EQ(data->ItemCount(), 100);
    EXPECT_EQ(data->Perform(LB_GETTEXTLEN, 0), LB_ERR) << "no texts to give";
    TBitmap bmp(120, 82);
    data->PaintTo(bmp.Canvas()->Handle(), 0, 0);
    // Inside the frame 82 - 2 = 80 pixels show four items of 20, so only 0 to 3 of the 100 are
    // drawn.
    EXPECT_EQ(drawn, (std::vector<int>{0, 1, 2, 3}));

    data->Perform(WM_VSCROLL, SB_LINEDOWN);
    EXPECT_EQ(data->Perform(LB_GETTOPINDEX), 1);
    data->Perform(WM_VSCROLL, SB_PAGEDOWN);
    EXPECT_EQ(data->TopIndex(), 1 + 3) << "a page is the items shown but one";
    // With four items in view the top can go no further than 100 - 4 = 96.
    data->Perform(WM_VSCROLL, SB_BOTTOM);
    EXPECT_EQ(data->TopIndex(), 96) << "the last item ends the list";
    data->Perform(LB_SETTOPINDEX, 0);
    // Item 10 lies below the view 0 to 3, so the list scrolls just until it is the lowest one
    // shown: 10 - 3 = 7.
    data->SetItemIndex(10);
    EXPECT_EQ(data->TopIndex(), 7) << "the chosen item is scrolled into view";
    // Pressed keys go to the focused control, so the form is shown and the list focused before the
    // first key.
    form->Show();
    data->TabStop = true;
    data->SetFocus();
    win::pressKey(VK_HOME);
    EXPECT_EQ(data->TopIndex(), 0);
    win::pressKey(VK_NEXT);
    EXPECT_EQ(data->ItemIndex(), 3);
    win::pressKey(VK_END);
    EXPECT_EQ(data->ItemIndex(), 99);
    EXPECT_EQ(data->TopIndex(), 96);
    // Five pixels from the right edge is inside the scroll bar, and y = 10 is near its top; one
    // page up gives 96 - 3 = 93.
    TPoint bar = data->ClientToScreen(TPoint(data->Width() - 5, 10));
    win::click(POINT{bar.x, bar.y});
    EXPECT_EQ(data->TopIndex(), 93) << "a click above the middle of the scroll bar pages up";
    EXPECT_EQ(data->ItemIndex(), 99) << "and chooses nothing";
}

TEST_F(Lists, VariableItemsAreMeasuredAndHitByTheirHeights) {
    list->Style = lbOwnerDrawVariable;
    list->OnMeasureItem = [](TWinControl*, int index, int& height) {
        height = 10 + 10 * index;
    };
    list->Items()->SetText(u"a\nb\nc\nd");
    // The heights are 10, 20, 30 and 40, so item 2 runs from 1 + 10 + 20 = 31 to 61. Their sum of
    // 100 exceeds the 80 pixels inside the frame, which is why the scroll bar's width comes off
    // the right side.
    EXPECT_EQ(list->ItemRect(2),
              TRect(1, 1 + 10 + 20, 1 + 120 - 2 - GetSystemMetrics(SM_CXVSCROLL), 1 + 30 + 30));
    EXPECT_EQ(list->ItemAtPos(TPoint(5, 1 + 10 + 5)), 1);
    // y = 60 is the last row of item 2, as the rectangle's bottom of 61 is exclusive.
    EXPECT_EQ(list->ItemAtPos(TPoint(5, 1 + 30 + 29)), 2);
}

TEST(Group_box, ItsCaptionInterruptsTheFrame) {
    TGroupBox box(nullptr);
    box.SetBounds(0, 0, 100, 60);
    box.SetCaption(u"Walls");
    box.SetColor(clWhite);
    TBitmap bmp(100, 60);
    box.PaintTo(bmp.Canvas()->Handle(), 0, 0);
    TColor shadow = TColor(ColorToRGB(clBtnShadow));
    EXPECT_EQ(TColor(bmp.Canvas()->Pixels[0][40]), shadow);
    EXPECT_EQ(TColor(bmp.Canvas()->Pixels[80][59 - 1]), shadow);
    // The bitmap's canvas must measure with the box's own font, or the frame's row and the gap's
    // end worked out below would not match what was painted.
    bmp.Canvas()->Font()->Assign(box.Font());
    int top = bmp.Canvas()->TextHeight(u"0") / 2 - 1;
    EXPECT_EQ(TColor(bmp.Canvas()->Pixels[90][top]), shadow);
    EXPECT_EQ(TColor(bmp.Canvas()->Pixels[4][top]), shadow);
    // The gap runs from 8 to the caption's end and two pixels on; the text's own (antialiased) pixels may
    // take any grey, so the gap is read where no glyph lies.
    int end = 8 + bmp.Canvas()->TextWidth(u"Walls") + 4;
    // Reads the two outermost columns at each side of the gap; a caption 30 pixels wide gives end
    // = 42, so 8, 9, 40 and 41 are read and the frame resumes at 42.
    for (int x : {8, 9, end - 2, end - 1})
        EXPECT_NE(TColor(bmp.Canvas()->Pixels[x][top]), shadow) << x;
    EXPECT_EQ(TColor(bmp.Canvas()->Pixels[end][top]), shadow);
}

TEST(Check_box, TheColourRequestSetsTextAndBackground) {
    struct Red_on_nothing : TCheckBox {
        using TCheckBox::TCheckBox;
        void WndProc(TMessage& m) override {
            if (m.Msg != WM_CTLCOLORSTATIC)
                return TCheckBox::WndProc(m);
            // WParam carries the device context the text is drawn with, and the result is the
            // brush for the background.
            SetTextColor(HDC(m.WParam), RGB(255, 0, 0));
            m.Result = LRESULT(GetStockObject(NULL_BRUSH));
        }
        // Erasing would cover the yellow that the hollow brush is meant to leave visible.
        void EraseBackground(HDC) override {}
    };
    TBitmap bmp(120, 20);
    bmp.Canvas()->Brush()->SetColor(clYellow);
    bmp.Canvas()->FillRect(TRect(0, 0, 120, 20));
    Red_on_nothing box(nullptr);
    box.SetBounds(0, 0, 120, 20);
    box.SetCaption(u"WWW");
    box.PaintTo(bmp.Canvas()->Handle(), 0, 0);
    EXPECT_EQ(TColor(bmp.Canvas()->Pixels[110][10]), clYellow) << "a hollow brush leaves what lies below";
    // Antialiased text: its strongest pixels are red over the yellow, not the exact font colour.
    bool red = false;
    for (int x = 17; x < 60; ++x)
        for (int y = 2; y < 18; ++y) {
            auto rgb = uint32_t(ColorToRGB(TColor(bmp.Canvas()->Pixels[x][y])));
            // The lowest byte of a colour is red, then green, then blue; bare yellow fails on its
            // green of 255, black on its red of 0.
            red = red || ((rgb & 0xFF) > 200 && ((rgb >> 8) & 0xFF) < 100 && (rgb >> 16) < 60);
        }
    EXPECT_TRUE(red);
}

} // namespace
