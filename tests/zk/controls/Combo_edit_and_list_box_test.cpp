// The combo edit with its drop-down list and completion, used as a person uses it (typing, arrow keys,
// the button, the mouse over the list), and the list box's virtual mode, columns, colours and item texts.
#include "tests/support/Controls_fixture.h"

#include "zk/controls/Zk_combo_edit.h"
#include "zk/controls/Zk_edit.h"
#include "zk/util/Zk_measure.h"

#include <cstring>

namespace {

// Each test starts with the form shown, the focus in the combo edit and its list closed. The
// second edit gives Tab and Enter somewhere to go, and the change counter is fed by the combo's
// own event.
struct Combo_edit : Form_fixture {
    ZK_combo_edit* combo = nullptr;
    ZK_line_edit* next = nullptr;
    int changes = 0;
    void SetUp() override {
        Form_fixture::SetUp();
        combo = add<ZK_combo_edit>(20, 20, 200, 22);
        next = add<ZK_line_edit>(20, 60, 200, 22);
        // The list does not open without the button, not even when it is asked for in code, so the
        // tests that drop it down depend on this.
        combo->set_show_button(true);
        // The order matters: Alpha and Alps share their first three letters, and completion takes
        // the earlier one.
        for (const char16_t* item : {u"Alpha", u"Alps", u"Beta"})
            combo->List->Items()->Add(item);
        combo->OnChange = [this](TObject*) {
            ++changes;
        };
        form->Show();
        combo->SetFocus();
    }
    // Gives the middle of a row in screen coordinates, which the simulated mouse expects. The
    // row's place is read at the moment of the call, so the list has to be open by then.
    POINT list_point(int index) {
        TRect r = combo->List->ItemRect(index);
        TPoint p = combo->List->ClientToScreen(TPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
        return POINT{p.x, p.y};
    }
    // Asks the list's own measuring handler, which this fixture does not set, so the expected
    // window heights follow the font in use instead of fixed numbers.
    int item_height(int index) {
        int h = 0;
        combo->List->OnMeasureItem(combo->List, index, h);
        return h;
    }
};

TEST_F(Combo_edit, TypingCompletesFromTheListAndBackspaceDoesNot) {
    // The counter has been live since before the form was shown and the combo focused, so it
    // starts again here.
    changes = 0;
    win::typeText(u"A");
    EXPECT_EQ(combo->Text(), u"Alpha");
    EXPECT_EQ(combo->SelStart(), 1);
    EXPECT_EQ(combo->SelLength(), 4);
    EXPECT_EQ(changes, 1) << "one change per typed key";
    // The typed l replaces the selected rest "lpha" and completion puts "pha" back. The text looks
    // the same as before, yet the key counts as a change.
    win::typeText(u"l");
    EXPECT_EQ(combo->Text(), u"Alpha") << "the first item in list order that begins with it";
    EXPECT_EQ(combo->SelStart(), 2);
    EXPECT_EQ(combo->SelLength(), 3) << "the completed rest selected";
    EXPECT_EQ(changes, 2);
    win::pressKey(VK_BACK);
    EXPECT_EQ(combo->Text(), u"Al") << "Backspace removes the selection without completing again";
    EXPECT_EQ(combo->SelLength(), 0);
    // The p first completes Alp to Alpha with "ha" selected; the z then replaces those two
    // letters, which leaves Alpz.
    win::typeText(u"pz");
    EXPECT_EQ(combo->Text(), u"Alpz") << "nothing begins with it";
    combo->SelectAll();
    win::typeText(u"a");
    EXPECT_EQ(combo->Text(), u"a") << "case-sensitive";

    // Entering again is no typing: the text stays as it was left.
    combo->SelectAll();
    // No item begins with x yet. The fitting one is added after Tab has left the edit, so
    // completing on entry would show as xray.
    win::typeText(u"x");
    win::pressKey(VK_TAB);
    combo->List->Items()->Add(u"xray");
    win::click(centre(combo));
    EXPECT_EQ(combo->Text(), u"x");

    combo->AutoComplete = false;
    combo->SelectAll();
    win::typeText(u"B");
    EXPECT_EQ(combo->Text(), u"B");
}

TEST_F(Combo_edit, TheButtonOpensTheListBelowTheEditAndArrowsTakeItsItems) {
    std::vector<std::string> events;
    combo->OnDropDown = [&](TObject*) {
        events.push_back("down");
    };
    combo->OnDropUp = [&](TObject*) {
        events.push_back("up");
    };
    combo->WantReturns = false;
    // Alps is the second item, so opening has to select index 1; Down then goes to index 2, and
    // Home to the first item instead of moving the caret.
    combo->setText(u"Alps");
    win::click(centre(combo->Button()));
    ASSERT_TRUE(combo->DroppedDown());
    ZK_drop_down_window* window = combo->DropDownWindow();
    EXPECT_TRUE(IsWindowVisible(window->Handle()));
    EXPECT_EQ(combo->List->ItemIndex(), 1) << "the item found for the edit's text";
    // The expected corner is one pixel left of the edit and on its last pixel row, 21 of 0 to 21,
    // so the list overlaps the edit's lower edge.
    TPoint corner = combo->ClientToScreen(TPoint(-1, 22 - 1));
    RECT r;
    GetWindowRect(window->Handle(), &r);
    EXPECT_EQ(r.left, corner.x);
    EXPECT_EQ(r.top, corner.y);
    EXPECT_EQ(r.right - r.left, 250 + 1) << "MinDropWidth, one pixel more";
    EXPECT_EQ(r.bottom - r.top, item_height(0) + item_height(1) + item_height(2) + 3);
    // A row is as high as its text wrapped at 200 - 6 = 194 pixels, plus 6. The three rows and 3
    // pixels more make up the window's height.
    EXPECT_EQ(item_height(0), zk_text_extent(combo->List->Font(), u"Alpha", DT_WORDBREAK, 200 - 6).cy + 6);

    win::pressKey(VK_DOWN);
    EXPECT_EQ(combo->List->ItemIndex(), 2);
    EXPECT_EQ(combo->Text(), u"Beta");
    EXPECT_EQ(combo->SelLength(), 4) << "all selected";
    win::pressKey(VK_HOME);
    EXPECT_EQ(combo->Text(), u"Alpha");
    // Enter has two meanings, chosen by the list's state. While the list is open it just closes
    // it; the focus moves on with the next Enter. The window is hidden, not destroyed, so its
    // handle can still be asked.
    win::pressKey(VK_RETURN);
    EXPECT_FALSE(combo->DroppedDown());
    EXPECT_FALSE(IsWindowVisible(window->Handle()));
    EXPECT_EQ(Screen->ActiveControl(), combo) << "Enter closing the list stays in the edit";
    EXPECT_EQ(combo->Text(), u"Alpha") << "and types no line break";
    EXPECT_EQ(events, (std::vector<std::string>{"down", "up"}));
    win::pressKey(VK_RETURN);
    EXPECT_EQ(Screen->ActiveControl(), next) << "with the list closed Enter moves on";
}

TEST_F(Combo_edit, TheMouseOverTheListSelectsAndAClickTakesTheItem) {
    // This is F4, the key that opens the list without the mouse.
    win::pressKey(VK_F1 + 3);
    ASSERT_TRUE(combo->DroppedDown());
    win::mouseMove(list_point(2));
    EXPECT_EQ(combo->List->ItemIndex(), 2);
    win::mouseWheel(centre(combo), 1);
    // The point is worked out after the wheel has turned, so the click meets the row of Alps
    // wherever the list has scrolled to.
    win::click(list_point(1));
    EXPECT_EQ(combo->Text(), u"Alps");
    EXPECT_FALSE(combo->DroppedDown());
    EXPECT_EQ(Screen->ActiveControl(), combo);
    win::pressKey(VK_TAB);
    EXPECT_EQ(Screen->ActiveControl(), next);
    EXPECT_FALSE(combo->DroppedDown());

    // A press elsewhere on the form closes the open list; the button toggles it.
    combo->SetFocus();
    win::click(centre(combo->Button()));
    ASSERT_TRUE(combo->DroppedDown());
    // A press on the button is also a press outside the list. If it closed the list for that
    // reason and toggled it as well, the list would be open again.
    win::click(centre(combo->Button()));
    EXPECT_FALSE(combo->DroppedDown());
    win::click(centre(combo->Button()));
    ASSERT_TRUE(combo->DroppedDown());
    // This point lies right of both edits, which end at 220, and below them, so the press lands on
    // the bare form.
    TPoint empty = form->ClientToScreen(TPoint(380, 250));
    win::click(POINT{empty.x, empty.y});
    EXPECT_FALSE(combo->DroppedDown());
    EXPECT_EQ(Screen->ActiveControl(), combo);
}

TEST_F(Combo_edit, AListThatWouldLeaveTheDesktopOpensAboveAndNoneOpensWithoutTheButton) {
    // The form starts 80 pixels above the bottom of the screen, which leaves too little room for
    // three rows below the edit. The window then ends just above the edit: its bottom is the
    // corner less the 22 pixels of the edit's height.
    form->SetBounds(100, GetSystemMetrics(SM_CYSCREEN) - 80, 400, 100);
    combo->setDroppedDown(true);
    int height = item_height(0) + item_height(1) + item_height(2) + 3;
    TPoint corner = combo->ClientToScreen(TPoint(-1, 22 - 1));
    RECT r;
    GetWindowRect(combo->DropDownWindow()->Handle(), &r);
    EXPECT_EQ(r.top, corner.y - 22 - height);
    EXPECT_EQ(r.bottom - r.top, height);
    combo->setDroppedDown(false);

    combo->set_show_button(false);
    combo->setDroppedDown(true);
    EXPECT_FALSE(combo->DroppedDown());
    combo->AutoDropDown = true;
    // The focus has to leave first, because setting it on a control that already has it is no
    // entry. AutoDropDown alone opens nothing while the button is off.
    next->SetFocus();
    combo->SetFocus();
    EXPECT_FALSE(combo->DroppedDown());
    combo->set_show_button(true);
    next->SetFocus();
    combo->SetFocus();
    EXPECT_TRUE(combo->DroppedDown()) << "AutoDropDown opens on entry";
}

TEST_F(Combo_edit, InsideAGridEnterHandsTheKeyToTheGridWithExitAfterCloseUp) {
    // The second edit stands in for the grid's control, so it is where the focus must end up once
    // Enter has closed the list.
    Grid_stub grid(next);
    combo->grid_capability().set_grid(&grid);
    combo->ExitAfterCloseUp = true;
    combo->Show();
    combo->SetFocus();
    combo->setDroppedDown(true);
    win::pressKey(VK_DOWN);
    win::pressKey(VK_RETURN);
    EXPECT_FALSE(combo->DroppedDown());
    ASSERT_FALSE(grid.exits.empty());
    EXPECT_EQ(grid.exits.back().first, VK_RETURN);
    EXPECT_EQ(Screen->ActiveControl(), next) << "the grid takes the focus";
    // The grid is a local of this test while the combo belongs to the fixture, so the link is cut
    // before the grid goes out of scope.
    combo->grid_capability().set_grid(nullptr);
}

// A list of 1000 rows that holds no texts: it asks for each one through OnGetData. The fixture
// records the rows asked for and the moves of the top row, so tests can check what painting and
// scrolling cause.
struct Virtual_list : Form_fixture {
    ZK_list_box* list = nullptr;
    std::vector<int> asked;
    std::vector<std::pair<int, int>> moves;
    void SetUp() override {
        Form_fixture::SetUp();
        list = add<ZK_list_box>(10, 10, 150, 100);
        list->Style = lbOwnerDrawFixed;
        list->ItemHeight = 20;
        list->set_virtual(true);
        list->set_count(1000);
        list->OnGetData = [this](TObject*, int index, int column, std::string& data, TColor*) {
            // Counting the first column alone gives one entry for each request of a row, however
            // many columns are asked for.
            if (column == 0)
                asked.push_back(index);
            data = "Row " + std::to_string(index);
        };
        list->OnTopIndexChanged = [this](TObject*, int from, int to) {
            moves.push_back({from, to});
        };
        // Fetches the text and draws nothing, so a drawn row leaves one entry in the record.
        list->OnDrawItem = [this](TWinControl*, int index, const TRect&, TOwnerDrawState) {
            list->GetString(index, 0, nullptr);
        };
        form->Show();
    }
};

TEST_F(Virtual_list, EveryDrawnRowIsAskedForAndEachScrollPositionToldOnce) {
    EXPECT_EQ(list->get_count(), 1000);
    EXPECT_EQ(list->Perform(LB_GETCOUNT), 1000);
    painted(list);
    EXPECT_EQ(asked, (std::vector<int>{0, 1, 2, 3, 4})) << "the rows that show, the last one cut";
    EXPECT_TRUE(moves.empty());
    asked.clear();
    // One line down moves the top row from 0 to 1. The second painting at the same position must
    // not tell the move again. A page is the four rows that fit whole, so the next move goes from
    // 1 to 5.
    list->Perform(WM_VSCROLL, SB_LINEDOWN);
    painted(list);
    painted(list);
    list->Perform(WM_VSCROLL, SB_PAGEDOWN);
    painted(list);
    EXPECT_EQ(moves, (std::vector<std::pair<int, int>>{{0, 1}, {1, 5}}));
    EXPECT_EQ(asked.front(), 1);

    // Another list's scrolling is its own.
    auto* other = add<ZK_list_box>(200, 10, 150, 100);
    // Each list has to remember its own last top row. If the two shared it, painting them in turn
    // would report moves that never happened.
    other->set_virtual(true);
    other->set_count(50);
    std::vector<std::pair<int, int>> otherMoves;
    other->OnTopIndexChanged = [&](TObject*, int from, int to) {
        otherMoves.push_back({from, to});
    };
    other->OnGetData = [](TObject*, int, int, std::string& data, TColor*) {
        data = "x";
    };
    painted(other);
    EXPECT_TRUE(otherMoves.empty());
    painted(list);
    EXPECT_EQ(moves.size(), 2u);
}

// Without a drawing routine of its owner, a virtual list draws each row's text as its owner gives it.
TEST_F(Virtual_list, WithoutADrawingRoutineEachRowShowsItsText) {
    list->OnDrawItem = nullptr;
    // Counts the pixels of a row that differ from the list's background, so any drawn text gives
    // more than zero. Row 4 is cut by the lower edge and is left out of the check below.
    auto inked = [this](TBitmap* bmp, int index) {
        TRect r = list->ItemRect(index);
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                n += ColorToRGB(TColor(bmp->Canvas()->Pixels[x][y])) != ColorToRGB(list->Color());
        return n;
    };
    auto bmp = painted(list);
    // The window asks for each drawn row's length, then its text.
    EXPECT_EQ(asked, (std::vector<int>{0, 0, 1, 1, 2, 2, 3, 3, 4, 4}));
    for (int index : {0, 1, 2, 3})
        EXPECT_GT(inked(bmp.get(), index), 20) << "row " << index;
    // An empty text leaves its row blank.
    list->OnGetData = [](TObject*, int index, int, std::string& data, TColor*) {
        data = index == 1 ? "" : "Row";
    };
    bmp = painted(list);
    EXPECT_EQ(inked(bmp.get(), 1), 0);
    EXPECT_GT(inked(bmp.get(), 2), 20);
}

TEST_F(Virtual_list, TheItemTextNeverOverrunsTheCallersBuffer) {
    std::string text = "abc";
    // The handler reads the variable by reference, so the test can change the text between the two
    // messages, as an owner with live data might.
    list->OnGetData = [&](TObject*, int, int, std::string& data, TColor*) {
        data = text;
    };
    EXPECT_EQ(list->Perform(LB_GETTEXTLEN, 7), 3);
    text = "abcdefghij"; // grows before the text is asked for
    // Room for five characters and the end, too little for the ten that the owner now gives. The
    // list therefore keeps to the length of 3 it answered before: three letters, the end at index
    // 3, and the mark at index 4 untouched.
    char16_t buffer[6];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    EXPECT_EQ(list->Perform(LB_GETTEXT, 7, LPARAM(buffer)), 3);
    EXPECT_EQ(std::u16string(buffer), u"abc");
    EXPECT_EQ(buffer[4], u'#') << "nothing written past the answered length and its end";

    list->OnTopIndexChanged = [&](TObject*, int, int) {
        EXPECT_EQ(list->Perform(LB_GETTEXTLEN, 0), LB_ERR) << "no text while the top index is told";
    };
    list->SetTopIndex(3);
    // Once the move has been told, texts are available again, and a new length request gets the
    // current 10.
    EXPECT_EQ(list->Perform(LB_GETTEXTLEN, 3), 10);

    list->OnGetData = nullptr;
    EXPECT_EQ(list->Perform(LB_GETTEXTLEN, 0), LB_ERR);
    list->set_virtual(false);
    list->Items()->Add(u"Roof");
    EXPECT_EQ(list->Perform(LB_GETTEXTLEN, 0), 4) << "a list of texts answers from its items";
    // Four letters and the closing zero fill this buffer exactly.
    char16_t roof[5];
    EXPECT_EQ(list->Perform(LB_GETTEXT, 0, LPARAM(roof)), 4);
    EXPECT_EQ(std::u16string(roof), u"Roof");
    EXPECT_EQ(list->get_count(), 1);
}

TEST_F(Virtual_list, ColumnsColoursAndContent) {
    EXPECT_EQ(list->ColCount(), 1);
    // The three columns share the width of 150 evenly, 50 each. Setting a width for index 3 or -1
    // is ignored, and reading one gives 0.
    list->set_col_count(3);
    EXPECT_EQ(list->get_col_widths(2), 50);
    list->set_col_widths(1, 80);
    list->set_col_widths(3, 99);
    list->set_col_widths(-1, 99);
    EXPECT_EQ(list->get_col_widths(1), 80);
    EXPECT_EQ(list->get_col_widths(3), 0) << "outside the columns";
    EXPECT_EQ(list->get_col_widths(-1), 0);

    // As in the combo box, slots 3 and 2 are the background and text colours with the focus, so
    // they show after SetFocus.
    list->set_color(3, clYellow);
    list->set_color(2, clNavy);
    list->TabStop = true;
    list->SetFocus();
    EXPECT_EQ(list->Color(), clYellow);
    EXPECT_EQ(list->Font()->Color(), clNavy);
    // The rows of a virtual list belong to its owner, so the reset removes nothing. With the
    // virtual mode off the same message empties the items.
    list->Perform(LB_RESETCONTENT);
    EXPECT_EQ(list->get_count(), 1000) << "a virtual list keeps its count";
    list->set_virtual(false);
    list->Items()->Add(u"a");
    list->Perform(LB_RESETCONTENT);
    EXPECT_EQ(list->get_count(), 0);
}

} // namespace
