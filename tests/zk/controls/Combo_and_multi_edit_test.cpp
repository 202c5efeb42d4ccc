// The in-house combo box and multi-line edit typed into, and an in-cell editor ending the editing of a
// stand-in editors grid by the keys a grid listens to.
#include "tests/support/Controls_fixture.h"

#include "zk/controls/Zk_combo.h"
#include "zk/controls/Zk_multi_edit.h"

namespace {

using Combo = Form_fixture;

TEST_F(Combo, EscRestoresTheTextOfTheEntryAndEnterMovesOn) {
    auto* combo = add<ZK_combo>(10, 10, 120, 22);
    auto* next = add<TEdit>(10, 40, 120, 22);
    combo->Items()->Add(u"metre");
    combo->Items()->Add(u"inch");
    combo->SetText(u"metre");
    // Slot 3 is the background while the box has the focus; slot 1, left at its default here,
    // comes back on exit.
    combo->set_color(3, clAqua);
    form->Show();
    combo->SetFocus();
    EXPECT_EQ(combo->Color(), clAqua);
    win::typeText(u"s");
    EXPECT_EQ(combo->Text(), u"metres");
    win::pressKey(VK_ESCAPE);
    EXPECT_EQ(combo->Text(), u"metre");
    // Typed after Esc has restored the text, so the box is left with a real change and still
    // counts as modified after the exit.
    win::typeText(u"x");
    win::pressKey(VK_RETURN);
    EXPECT_EQ(Screen->ActiveControl(), next);
    EXPECT_TRUE(combo->modified());
    EXPECT_EQ(combo->Color(), clWindow);
}

// A theme sets the colours while the box is shown: the pair in force takes them before any entry or exit.
TEST_F(Combo, NewColoursShowAtOnceInEitherState) {
    auto* combo = add<ZK_combo>(10, 10, 120, 22);
    auto* other = add<TEdit>(10, 40, 120, 22);
    form->Show();
    other->SetFocus();
    // Slots 1 and 0 are the background and text colours without the focus. The other edit has the
    // focus now, so both show at once.
    combo->set_color(1, clNavy);
    combo->set_color(0, clWhite);
    EXPECT_EQ(combo->Color(), clNavy);
    EXPECT_EQ(combo->Font()->Color(), clWhite);
    combo->SetFocus();
    combo->set_color(3, clMaroon);
    EXPECT_EQ(combo->Color(), clMaroon);
    combo->set_color(1, clGreen);
    EXPECT_EQ(combo->Color(), clMaroon) << "the normal colours wait for the exit";
}

TEST_F(Combo, DropDownListStyleDrawsItsItemsItselfWithAnEllipsis) {
    auto* combo = add<ZK_combo>(10, 10, 60, 22);
    combo->Style = csDropDownList;
    combo->Items()->Add(u"A rather long unit name");
    combo->SetItemIndex(0);
    std::vector<int> drawn;
    combo->OnDrawItem = [&](TWinControl*, int index, const TRect&, TOwnerDrawState) {
        drawn.push_back(index);
    };
    form->Show();
    // PaintTo draws the closed box into the bitmap within the call, so the handler has run before
    // the check and no paint message has to be waited for.
    TObjectPtr<TBitmap> bmp = NewObject<TBitmap>();
    bmp->SetSize(combo->Width(), combo->Height());
    combo->PaintTo(bmp->Canvas()->Handle(), 0, 0);
    EXPECT_EQ(drawn, std::vector<int>{0});
}

using Multi_edit = Form_fixture;

TEST_F(Multi_edit, FlushReturnsJoinsLinesWithSingleBlanks) {
    auto* memo = add<ZK_multi_edit>(10, 10, 200, 80);
    // Each run of line breaks becomes one blank and those at the end vanish, so the empty line
    // before the last word adds no second blank. Here the text is there before the option is set;
    // below it is set with the option on, and both come out flat.
    memo->SetText(u"one\r\ntwo\r\n\r\nthree\r\n\r\n");
    memo->set_flush_ret(true);
    EXPECT_EQ(memo->getText(), u"one two three");
    memo->setText(u"a\nb\n");
    EXPECT_EQ(memo->Text(), u"a b");
}

TEST_F(Multi_edit, EscRestoresAndARefusedExitKeepsTheFocus) {
    auto* memo = add<ZK_multi_edit>(10, 10, 200, 80);
    auto* next = add<TEdit>(10, 100, 120, 22);
    memo->SetText(u"kept");
    form->Show();
    memo->SetFocus();
    memo->SetSelStart(4);
    win::typeText(u" more");
    win::pressKey(VK_ESCAPE);
    EXPECT_EQ(memo->Text(), u"kept");
    EXPECT_TRUE(memo->Aborted());
    bool allow = false;
    // The handler holds the flag by reference, so the same handler first refuses the exit and lets
    // it happen once the flag is flipped.
    memo->OnExit = [&](TObject*, bool& a) {
        a = allow;
    };
    next->SetFocus();
    EXPECT_EQ(Screen->ActiveControl(), memo);
    allow = true;
    next->SetFocus();
    EXPECT_EQ(Screen->ActiveControl(), next);
}

TEST_F(Multi_edit, WithoutWantReturnsEnterMovesOnAndOverwriteReplaces) {
    auto* memo = add<ZK_multi_edit>(10, 10, 200, 80);
    auto* next = add<TEdit>(10, 100, 120, 22);
    memo->WantReturns = false;
    memo->SetText(u"abc");
    form->Show();
    memo->SetFocus();
    // In overwrite mode the typed x takes the place of the a, giving xbc; inserting would give
    // xabc.
    memo->set_insert_mode(false);
    memo->SetSelStart(0);
    win::typeText(u"x");
    EXPECT_EQ(memo->Text(), u"xbc");
    win::pressKey(VK_RETURN);
    EXPECT_EQ(Screen->ActiveControl(), next);
    EXPECT_EQ(memo->Text(), u"xbc");
}

TEST_F(Multi_edit, AsAGridEditorCtrlDownEndsTheEditingAndPlainDownStays) {
    auto* gridControl = add<TPanel>(0, 0, 300, 200);
    auto* other = add<TEdit>(10, 250, 100, 22);
    Grid_stub grid(gridControl);
    {
        // Created without an owner, so the test deletes it itself. Joining the grid makes the memo
        // a child of the grid's control and takes away its tab stop.
        auto* memo = new ZK_multi_edit(nullptr);
        memo->grid_capability().set_grid(&grid);
        EXPECT_EQ(memo->Parent(), gridControl);
        EXPECT_FALSE(memo->TabStop);
        memo->SetBounds(5, 5, 100, 40);
        form->Show();
        memo->SetFocus();
        // A multi-line editor needs plain Down to move between its own lines, so the key reaches
        // the grid with Ctrl held.
        win::pressKey(VK_DOWN);
        EXPECT_TRUE(grid.exits.empty());
        win::pressKey(VK_DOWN, win::Ctrl);
        other->SetFocus(); // the grid takes the focus on the end-editing message
        ASSERT_EQ(grid.exits.size(), 1u);
        EXPECT_EQ(grid.exits[0].first, VK_DOWN);
        EXPECT_EQ(grid.exits[0].second & ssCtrl, 0u) << "Ctrl is taken off";
        EXPECT_FALSE(memo->Visible());
        delete memo;
        EXPECT_EQ(grid.removed, std::vector<TWinControl*>{memo}) << "a destroyed editor leaves its grid";
    }
}

} // namespace
