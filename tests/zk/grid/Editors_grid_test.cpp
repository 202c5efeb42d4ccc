// Editing cells in place: each in-house editor opened by typing, Enter or a double click, filled from
// the cell, placed over it, and left with Tab, Enter, Esc, Up or Down for the next editable cell.
#include "Grid_fixture.h"

#include "platform/vcl/ComCtrls.h"
#include "zk/controls/Zk_combo.h"
#include "zk/controls/Zk_date_picker.h"
#include "zk/controls/Zk_edit.h"
#include "zk/controls/Zk_multi_edit.h"

#include <cmath>

namespace {

// The fixture for in-place editing: columns 1 to 3 get a text, a combo and a number editor, and
// the fixture plays the owner of the data. Only name and qty have an OnExit handler, so text left
// in the combo is not written back to data.rows by these tests.
struct Editors_grid : Grid_fixture<ZK_editors_grid> {
    ZK_line_edit* name = nullptr;
    ZK_combo* unit = nullptr;
    ZK_number_edit* qty = nullptr;

    // The base SetUp has to come first, because grid and form are used right after it. The window
    // is not shown here: each test that needs it calls show() itself and can rebind editors or
    // change the data before that.
    void SetUp() override {
        Grid_fixture::SetUp();
        grid->SetOptions(grid->Options() | goEditing);
        name = new ZK_line_edit(form.get());
        unit = new ZK_combo(form.get());
        qty = new ZK_number_edit(form.get());
        for (const char16_t* u : {u"m", u"m2", u"m3", u"u"})
            unit->Items()->Add(u);
        grid->setColEditors(1, name);
        grid->setColEditors(2, unit);
        grid->setColEditors(3, qty);
        // The owner keeps what an editor leaves in its cell.
        name->OnExit = [this](TObject*, bool&) {
            // store writes to the current cell, so this relies on OnExit running before the grid
            // moves on. If the move came first, Beam typed in column 1 would land in column 2.
            store(name->Text());
        };
        qty->OnExit = [this](TObject*, bool&) {
            store(qty->Text());
        };
    }
    // data.rows is indexed by row first, then by column, the reverse of the pair that cell()
    // returns.
    void store(const UnicodeString& text) { data.rows[size_t(grid->Row())][size_t(grid->Col())] = text; }
    // Column first, then row: make_pair(2, 1) is column 2 of row 1.
    std::pair<int, int> cell() const { return {grid->Col(), grid->Row()}; }
};

TEST_F(Editors_grid, TypingOpensTheEditorAndTabMovesOn) {
    show();
    EXPECT_FALSE(name->Visible());
    EXPECT_EQ(name->Parent(), grid);
    EXPECT_FALSE(name->TabStop);
    // Only the first letter goes to the grid and opens the editor. The rest reach name because it
    // has taken the focus by then.
    win::typeText(u"Beam");
    ASSERT_TRUE(name->Visible());
    EXPECT_TRUE(name->Focused());
    EXPECT_TRUE(grid->EditorMode());
    EXPECT_EQ(name->Text(), u"Beam");            // the first letter replaced the selected cell text
    EXPECT_EQ(grid->GetCellText(1, 1), u"Beam"); // the cell shows what is being typed
    win::pressKey(VK_TAB);
    EXPECT_FALSE(name->Visible());
    EXPECT_FALSE(grid->EditorMode());
    EXPECT_TRUE(grid->Focused());
    EXPECT_EQ(data.rows[1][1], u"Beam");
    EXPECT_EQ(cell(), std::make_pair(2, 1));
}

TEST_F(Editors_grid, EnterOpensWithTheCellTextAndEscRestoresIt) {
    show();
    // Enter opens the editor without replacing anything, so the text is still the cell's own,
    // unlike after typing a letter.
    win::pressKey(VK_RETURN);
    ASSERT_TRUE(name->Visible());
    EXPECT_EQ(name->Text(), u"Wall");
    // The editor covers the cell, one pixel over each side.
    TRect r = grid->CellRect(1, 1);
    EXPECT_EQ(name->BoundsRect(), TRect(r.left - 1, r.top - 1, r.right + 1, r.bottom + 1));
    win::typeText(u"Column");
    win::pressKey(VK_ESCAPE);
    EXPECT_FALSE(name->Visible());
    // The OnExit handler stores whatever the editor holds, so Wall here also proves that Column
    // never got through it.
    EXPECT_EQ(data.rows[1][1], u"Wall");
    EXPECT_EQ(cell(), std::make_pair(2, 1)); // Esc goes on like Tab
    // Enter ends the editing the same way and keeps the text.
    grid->SetSelection({1, 2, 1, 2});
    win::pressKey(VK_RETURN);
    win::typeText(u"Floor");
    win::pressKey(VK_RETURN);
    EXPECT_EQ(data.rows[2][1], u"Floor");
    EXPECT_EQ(cell(), std::make_pair(2, 2));
}

TEST_F(Editors_grid, EnterIsNeverTypedIntoAnEditorAndBeepsWhenAsked) {
    ZK_grid_capability& capability = name->grid_capability();
    EXPECT_EQ(capability.grid(), grid);
    int before = win::beepCount();
    char16_t key = 13;
    // Called directly, without a window message. The key is passed by reference, and setting it to
    // 0 marks it as used up.
    capability.key_press(key);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(win::beepCount(), before);
    ZK_grid_capability::BeepOnEnter = true;
    // The first call left 0 in key, so it needs the Enter code again.
    key = 13;
    capability.key_press(key);
    // The flag belongs to the class, not to one editor, so it is switched back before the check to
    // keep it from reaching other tests.
    ZK_grid_capability::BeepOnEnter = false;
    EXPECT_EQ(win::beepCount(), before + 1);
}

TEST_F(Editors_grid, UpEndsTheEditingAndMovesUpAColumnStays) {
    show();
    grid->SetSelection({3, 3, 3, 3});
    win::pressKey(VK_RETURN);
    ASSERT_TRUE(qty->Visible());
    win::pressKey(VK_UP);
    EXPECT_FALSE(qty->Visible());
    EXPECT_EQ(cell(), std::make_pair(3, 2));
}

TEST_F(Editors_grid, TabSkipsReadOnlyAndRefusedCellsAndStopsAtTheEnd) {
    show();
    // Two cells of row 2 are ruled out by different routes, one by its cell data and one by the
    // select event. Tab from (1,2) has to respect both, and so wraps to column 1 of row 3.
    data.extra = [](GridCellData& c) {
        if (c.row == 2 && c.col == 2)
            c.setReadOnly();
    };
    grid->OnSelectCellEx = [](TObject*, GridSelectCell& s) {
        s.can_select = !(s.new_row == 2 && s.new_col == 3);
    };
    grid->SetSelection({1, 2, 1, 2});
    win::pressKey(VK_RETURN);
    win::pressKey(VK_TAB);
    EXPECT_EQ(cell(), std::make_pair(1, 3)); // (2,2) is read-only, (3,2) refused
    // The last editable cell of the last row keeps the current cell.
    grid->SetSelection({3, 4, 3, 4});
    win::pressKey(VK_RETURN);
    ASSERT_TRUE(qty->Visible());
    // With no editable cell left ahead, Tab still closes the editor, but the selection has nowhere
    // to go.
    win::pressKey(VK_TAB);
    EXPECT_FALSE(qty->Visible());
    EXPECT_FALSE(grid->EditorMode());
    EXPECT_EQ(cell(), std::make_pair(3, 4));
}

TEST_F(Editors_grid, PlusDoesNothingAndARefusedActivationGoesToTheKeys) {
    show();
    std::vector<char16_t> keys;
    grid->OnKeyPress = [&](TObject*, char16_t& k) {
        keys.push_back(k);
    };
    win::typeText(u"+");
    EXPECT_FALSE(name->Visible());
    EXPECT_TRUE(keys.empty());
    grid->OnCanActivateEditor = [](TObject*, char16_t) {
        return false;
    };
    win::typeText(u"q");
    EXPECT_FALSE(name->Visible());
    // Comparing the whole list also shows that the earlier plus never arrived, while q came
    // through once.
    EXPECT_EQ(keys, std::vector<char16_t>{u'q'});
}

TEST_F(Editors_grid, ComboLivesOnTheGridsParentAndNumbersAlignRight) {
    show();
    EXPECT_EQ(unit->Parent(), form.get());
    grid->SetSelection({2, 2, 2, 2});
    win::pressKey(VK_RETURN);
    ASSERT_TRUE(unit->Visible());
    EXPECT_EQ(unit->Text(), u"m3");
    TRect r = grid->CellRect(2, 2);
    // The combo is a child of the form, so the grid's own offset is added to the cell rectangle.
    // With a cell at 60 and the grid at 10, Left is 69.
    EXPECT_EQ(unit->Left(), r.left - 1 + grid->Left());
    // The -1 and +1 cancel out, so the combo's top is level with the cell's top, unlike the other
    // editors, which start one pixel above.
    EXPECT_EQ(unit->Top(), r.top - 1 + grid->Top() + 1);
    EXPECT_EQ(unit->Height(), r.Height() + 2);
    win::pressKey(VK_TAB);
    EXPECT_EQ(cell(), std::make_pair(3, 2));

    uint32_t format = 0;
    ZK_editors_grid::update_text_format(qty, format);
    EXPECT_EQ(format, uint32_t(DT_RIGHT));
    // The argument resets format to 0 first, otherwise DT_RIGHT from the call before would still
    // be in it.
    ZK_editors_grid::update_text_format(name, format = 0);
    EXPECT_EQ(format, 0u);
}

// Alt+Down and F4 open a combo cell with its list, as on a combo box; on a cell with another editor
// Alt+Down is the grid's own Down and F4 opens nothing.
TEST_F(Editors_grid, AltDownAndF4OpenACombosListAndNothingElse) {
    show();
    struct Case {
        int col;
        unsigned shift;
        UINT key;
        bool opens;
        int rowAfter;
    };
    // VK_F1 + 3 is F4. Each case starts in row 1, so a rowAfter of 2 means that the grid took the
    // key as a plain Down.
    for (const Case& c : {Case{2, win::Alt, VK_DOWN, true, 1}, Case{2, win::NoShift, VK_F1 + 3, true, 1},
                          Case{1, win::Alt, VK_DOWN, false, 2}, Case{1, win::NoShift, VK_F1 + 3, false, 1}}) {
        grid->SetSelection({c.col, 1, c.col, 1});
        win::pressKey(c.key, c.shift);
        EXPECT_EQ(grid->EditorMode(), c.opens) << c.col << ' ' << c.key;
        EXPECT_EQ(unit->Visible() && unit->Focused() && unit->DroppedDown(), c.opens) << c.col;
        if (c.opens) {
            EXPECT_EQ(unit->Text(), u"m2");
        }
        EXPECT_FALSE(name->Visible()) << c.key;
        EXPECT_EQ(grid->Row(), c.rowAfter) << c.col << ' ' << c.key;
        if (c.opens)
            win::pressKey(VK_ESCAPE);
        // The same combo serves every case, so a list left open would spoil the next one.
        unit->SetDroppedDown(false);
    }
}

TEST_F(Editors_grid, MultiLineEditAndDatePicker) {
    auto* memo = new ZK_multi_edit(form.get());
    auto* date = new ZK_date_picker(form.get());
    grid->setColEditors(1, memo);
    grid->setColEditors(3, date);
    // Binding another editor to a column does not take the old one off the grid.
    EXPECT_EQ(name->Parent(), grid); // unbound, but left where it was
    data.rows[1][3] = u"2026-03-14";
    data.rows[2][3] = u"soon";
    show();
    win::pressKey(VK_RETURN);
    ASSERT_TRUE(memo->Visible());
    EXPECT_EQ(memo->Text(), u"Wall");
    win::pressKey(VK_TAB);
    EXPECT_FALSE(memo->Visible());
    EXPECT_EQ(cell(), std::make_pair(2, 1));
    win::pressKey(VK_RIGHT);
    win::pressKey(VK_RETURN);
    ASSERT_TRUE(date->Visible());
    TDateTime expected = 0;
    ASSERT_TRUE(TryIsoTextToDate(u"2026-03-14", expected));
    EXPECT_EQ(date->Date(), expected);
    win::pressKey(VK_ESCAPE);
    grid->SetSelection({3, 2, 3, 2});
    win::pressKey(VK_RETURN);
    // The whole part of a TDateTime is the day, so floor drops the time: 45000.6 becomes 45000.
    EXPECT_EQ(date->Date(), std::floor(Now())); // not a date: today
}

TEST_F(Editors_grid, DoubleClickOpensAnEditorButNotOnACheckBox) {
    grid->DblClickActivateEditor = true;
    int before = 0;
    grid->OnBeforeDblClick = [&](TObject*) {
        ++before;
    };
    data.extra = [](GridCellData& c) {
        if (c.col == 3 && c.row > 0)
            c.setFlags(CS_CHECKBOX);
    };
    show();
    win::doubleClick(cellPoint(3, 2));
    EXPECT_FALSE(qty->Visible());
    win::doubleClick(cellPoint(1, 2));
    EXPECT_TRUE(name->Visible());
    EXPECT_EQ(name->Text(), u"Slab");
    // The event comes for both double clicks, also for the one on the check box that opens no
    // editor.
    EXPECT_EQ(before, 2);
}

TEST_F(Editors_grid, OnlyInHouseEditorsAreAccepted) {
    auto* button = new TButton(form.get());
    try {
        grid->setColEditors(1, button);
        // Reached only if setColEditors accepted the button.
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, u"Niedozwolony typ edytora w ZK_editors_grid!");
    }
    EXPECT_EQ(grid->getColEditors(1), name); // nothing changed
    // A null control gives null, while a control of an unsupported type throws.
    EXPECT_EQ(ZK_editors_grid::getGridCapability(nullptr), nullptr);
    EXPECT_THROW(ZK_editors_grid::getGridCapability(new TEdit(form.get())), Exception);
    // Beyond the columns nothing happens; a destroyed editor leaves the list.
    grid->setColEditors(9, name);
    EXPECT_EQ(grid->getColEditors(9), nullptr);
    delete qty;
    // The grid must forget a deleted editor, or the column would keep a dangling pointer.
    EXPECT_EQ(grid->getColEditors(3), nullptr);
}

} // namespace
