// The column dialog driven as a user drives it (state images, the tool buttons, OK and Cancel), what it
// applies to the columns, and the column layout left in the registry when the schedule goes.
#include "Plan_fixture.h"
#include "Plan_images.h"

#include "platform/vcl/Registry.h"
#include "platform/win/Win_input.h"
#include "tests/support/Scripted_input.h"
#include "zk/plan/Zk_column_dialog.h"
#include "zk/util/Zk_custom_button.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

using testing_support::Script;
using ZK::TColumn;
using ZK::TColumnDialog;

// Five columns with IDs 0 to 4, in a plan that has state and tool images. Tests that open the
// dialog modally queue a Script first, because ShowDialog returns only once the dialog has closed.
// What the script sees is copied into locals and checked afterwards.
struct Column_dialog : Plan_fixture {
    // The process ID is part of the path, so test processes running side by side do not read or
    // delete each other's layouts.
    fs::path home = fs::temp_directory_path() / ("metrolis-plan-layout-" + std::to_string(::getpid()));
    TColumn* columns[5] = {};

    void SetUp() override {
        Plan_fixture::SetUp();
        // Leftovers go before the variable is set, so a check that nothing was written cannot trip
        // over files of an earlier process with the same ID.
        fs::remove_all(home);
        ::setenv("XDG_CONFIG_HOME", home.c_str(), 1);
        plan->SetCheckImages(check_images(form.get()));
        plan->SetImages(tool_images(form.get()));
        // The line break in the second caption is deliberate: the dialog has to show it as a
        // space.
        const char16_t* captions[] = {u"Nazwa", u"Czas\ntrwania", u"Początek", u"Koniec", u"Zasoby"};
        int widths[] = {100, 60, 40, 70, 50};
        for (int i = 0; i < 5; ++i)
            columns[i] = addColumn(captions[i], widths[i]);
        place(600, 250);
    }
    void TearDown() override {
        ::unsetenv("XDG_CONFIG_HOME");
        fs::remove_all(home);
    }

    // Gives null when the active form is of another class, so it is useful only while the dialog
    // is open, that is, inside a script.
    static TColumnDialog* dialog() { return dynamic_cast<TColumnDialog*>(Screen->ActiveForm()); }
    // The input functions take screen positions, while the tests think in the control's own
    // coordinates.
    static POINT at(TControl* control, int x, int y) {
        TPoint p = control->ClientToScreen(TPoint(x, y));
        return POINT{p.x, p.y};
    }
    // A click on the item's state image, or on its name.
    static void clickItem(TColumnDialog& d, int index, bool stateImage) {
        // The offset of 9 pixels falls on the state image and toggles the item; 60 falls on the
        // name and only selects it.
        TRect r = d.List->ItemRect((*d.List->Items())[index]);
        win::click(at(d.List, stateImage ? r.left + 9 : r.left + 60, (r.top + r.bottom) / 2));
    }
    static void press(TControl* button) { win::click(at(button, button->Width() / 2, button->Height() / 2)); }

    // IDs in display order. A column keeps its ID when it moves, so {0, 2, 1, 3, 4} means that the
    // third column now stands second.
    std::vector<int> order() const {
        std::vector<int> ids;
        for (int i = 0; i < plan->Columns()->Count(); ++i)
            ids.push_back(plan->Columns()->Items(i)->ID());
        return ids;
    }
    // Goes through the fixture's own array and therefore answers by ID, whatever the display
    // order. It must not be called after one of the columns has been deleted.
    std::vector<bool> visible() const {
        std::vector<bool> v;
        for (TColumn* c : columns)
            v.push_back(c->Visible());
        return v;
    }
    // In item order: 3 is the locked first column, 1 a shown column and 0 a hidden one.
    static std::vector<int> states(const TColumnDialog& d) {
        std::vector<int> s;
        for (int i = 0; i < d.List->Items()->Count(); ++i)
            s.push_back((*d.List->Items())[i]->StateIndex());
        return s;
    }
    // Each item carries its column in Data, so this shows the order in the dialog even before it
    // is applied to the plan.
    static std::vector<int> ids(const TColumnDialog& d) {
        std::vector<int> s;
        for (int i = 0; i < d.List->Items()->Count(); ++i)
            s.push_back(static_cast<TColumn*>((*d.List->Items())[i]->Data)->ID());
        return s;
    }
    // A missing key, a missing value and a value of no bytes all come back as an empty vector. The
    // key is opened without being created, so asking leaves no trace.
    std::vector<uint8_t> storedLayout(const UnicodeString& name) const {
        TRegistry registry;
        if (!registry.OpenKey(u"Software\\Zerkovan\\Common", false) || !registry.ValueExists(name))
            return {};
        std::vector<uint8_t> data(size_t(registry.GetDataSize(name)));
        registry.ReadBinaryData(name, data.data(), int(data.size()));
        return data;
    }
};

TEST_F(Column_dialog, FillShowsEachColumnOnOneLineWithTheFirstLockedAndSizesTheDialog) {
    columns[3]->SetVisible(false);
    TObjectPtr<TColumnDialog> d = NewObject<TColumnDialog>();
    d->Fill(plan->Columns());
    EXPECT_EQ(d->Caption(), u"Zarządzanie kolumnami");
    // 21 pixels for each of the five items and 60 for the rest, 165 in all.
    EXPECT_EQ(d->ClientHeight(), 5 * 21 + 60);
    EXPECT_EQ(states(*d), (std::vector<int>{3, 1, 1, 0, 1}));
    EXPECT_EQ((*d->List->Items())[1]->SubItems()[0], u"Czas trwania");
    EXPECT_TRUE(d->List->Selected() == (*d->List->Items())[0]);
    EXPECT_EQ(d->OK->Caption(), u"OK");
    EXPECT_EQ(d->Cancel->Caption(), u"Anuluj");
    EXPECT_EQ(d->MoveUp->Hint, u"Przesuń w górę|Przesuwa kolumnę w górę");

    // Which item may move where: the first never, the second not up, the last not down.
    struct Case {
        // Item 1 may not go up because the first place belongs to the locked column.
        int selected;
        bool up, down;
    } cases[] = {{0, false, false}, {1, false, true}, {2, true, true}, {4, true, false}};
    for (const Case& c : cases) {
        d->List->SetSelected((*d->List->Items())[c.selected]);
        EXPECT_EQ(d->MoveUp->Enabled(), c.up) << c.selected;
        EXPECT_EQ(d->MoveDown->Enabled(), c.down) << c.selected;
    }
    // The last item stays last even when its handler runs.
    d->MoveDown->Click();
    // Click() calls the button's handler directly, although the button is disabled here, so the
    // handler has to check the limits itself.
    EXPECT_EQ(ids(*d), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(d->List->Selected() == (*d->List->Items())[4]);
    // The second item is not moved into the first place.
    d->List->SetSelected((*d->List->Items())[1]);
    d->MoveUp->Click();
    EXPECT_EQ(ids(*d), (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(Column_dialog, OkAppliesTheMovesAndTogglesMadeWithTheMouse) {
    Script user;
    std::vector<int> seenStates, seenIds;
    user.then([&] {
        TColumnDialog* d = dialog();
        ASSERT_NE(d, nullptr);
        // Both toggles come before the move, so the hidden state has to travel with its item:
        // 3,1,1,1,1 becomes 3,0,1,1,1 and, after the move, 3,1,0,1,1.
        clickItem(*d, 0, true); // locked: stays
        clickItem(*d, 1, true); // hides the second column
        // The move buttons act on the selected item, so the name is clicked to select it without
        // toggling it.
        clickItem(*d, 2, false);
        press(d->MoveUp); // the third item takes the second place
        clickItem(*d, 4, false);
        press(d->MoveDown); // disabled: the last stays
        // Read before OK is pressed, while the dialog is certainly still there.
        seenStates = states(*d);
        seenIds = ids(*d);
        press(d->OK);
    });
    plan->Columns()->ShowDialog();
    EXPECT_EQ(seenStates, (std::vector<int>{3, 1, 0, 1, 1}));
    EXPECT_EQ(seenIds, (std::vector<int>{0, 2, 1, 3, 4}));
    EXPECT_EQ(order(), (std::vector<int>{0, 2, 1, 3, 4}));
    EXPECT_EQ(visible(), (std::vector<bool>{true, false, true, true, true}));
    // The layout follows: the moved column starts where the first ends.
    EXPECT_EQ(columns[2]->Left, 100);
    // 100 + 40: the hidden column, 60 wide, now lies between them in the order but takes no room.
    EXPECT_EQ(columns[3]->Left, 140);
    EXPECT_EQ(plan->Columns()->TotalWidth, 100 + 40 + 70 + 50);
}

TEST_F(Column_dialog, APressAndReleaseMustBothBeOnTheSameStateImage) {
    Script user;
    std::vector<int> seen;
    user.then([&] {
        TColumnDialog& d = *dialog();
        // Both rectangles are in the list's coordinates, so x = 9 is over the image and x = 60
        // over the name, as in clickItem.
        TRect first = d.List->ItemRect((*d.List->Items())[1]);
        TRect second = d.List->ItemRect((*d.List->Items())[2]);
        // Pressed on one image and released on another: nothing.
        win::mouseDown(at(d.List, 9, (first.top + first.bottom) / 2));
        win::mouseUp(at(d.List, 9, (second.top + second.bottom) / 2));
        // Pressed on the name and released on the image: nothing.
        win::mouseDown(at(d.List, 60, (first.top + first.bottom) / 2));
        win::mouseUp(at(d.List, 9, (first.top + first.bottom) / 2));
        // The right button: nothing.
        win::click(at(d.List, 9, (first.top + first.bottom) / 2), win::MouseButton::Right);
        seen = states(d);
        press(d.Cancel);
    });
    plan->Columns()->ShowDialog();
    // Still the states the dialog opened with, so none of the three gestures counted as a click on
    // an image.
    EXPECT_EQ(seen, (std::vector<int>{3, 1, 1, 1, 1}));
}

TEST_F(Column_dialog, ALinkedColumnFollowsTheToggleAndALinkToNoColumnIsIgnored) {
    // Toggling item 1 takes item 4 with it, both when hiding and when showing again.
    columns[1]->LinkedColumn = 4;
    columns[2]->LinkedColumn = 9; // no such column
    columns[3]->LinkedColumn = 0; // the locked first column is never toggled
    Script user;
    std::vector<std::vector<int>> seen;
    user.then([&] {
        TColumnDialog& d = *dialog();
        clickItem(d, 1, true);
        seen.push_back(states(d));
        clickItem(d, 1, true);
        seen.push_back(states(d));
        clickItem(d, 2, true);
        seen.push_back(states(d));
        clickItem(d, 3, true);
        seen.push_back(states(d));
        press(d.OK);
    });
    plan->Columns()->ShowDialog();
    // A script that stopped early would leave fewer entries, and the indexing below would run past
    // the end.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0], (std::vector<int>{3, 0, 1, 1, 0}));
    EXPECT_EQ(seen[1], (std::vector<int>{3, 1, 1, 1, 1}));
    EXPECT_EQ(seen[2], (std::vector<int>{3, 1, 0, 1, 1}));
    // Item 3 is hidden, but its link to column 0 has no effect: that item keeps state 3.
    EXPECT_EQ(seen[3], (std::vector<int>{3, 1, 0, 0, 1}));
    EXPECT_TRUE(columns[0]->Visible());
    EXPECT_EQ(visible(), (std::vector<bool>{true, true, false, false, true}));
}

TEST_F(Column_dialog, RestoreGoesBackToIdOrderAndDefaultsAndCancelKeepsOnlyTheWidthReset) {
    // The user's order and visibility before the dialog.
    columns[3]->SetIndex(1);
    columns[2]->SetVisible(false);
    columns[4]->DefaultVisible = false;
    for (TColumn* c : columns)
        c->DefaultWidth = 30;
    // Cancel has to come first. It leaves order and visibility as they were, so the second round
    // starts from the same 0, 3, 1, 2, 4; after OK that order would be gone.
    for (bool ok : {false, true}) {
        Script user;
        std::vector<int> seenIds, seenStates;
        user.then([&] {
            TColumnDialog& d = *dialog();
            EXPECT_EQ(ids(d), (std::vector<int>{0, 3, 1, 2, 4}));
            press(d.Restore);
            seenIds = ids(d);
            seenStates = states(d);
            // The widths change at once, while the dialog is open.
            EXPECT_EQ(columns[1]->Width(), 30);
            press(ok ? d.OK : d.Cancel);
        });
        plan->Columns()->ShowDialog();
        EXPECT_EQ(seenIds, (std::vector<int>{0, 1, 2, 3, 4}));
        // Column 2, hidden by the user, is shown again, and column 4 is hidden because its default
        // says so.
        EXPECT_EQ(seenStates, (std::vector<int>{3, 1, 1, 1, 0}));
        for (TColumn* c : columns)
            EXPECT_EQ(c->Width(), 30);
        if (!ok) {
            EXPECT_EQ(order(), (std::vector<int>{0, 3, 1, 2, 4}));
            // By ID: column 2 is still hidden and column 4 still shown, so the restored defaults
            // stayed in the dialog.
            EXPECT_EQ(visible(), (std::vector<bool>{true, true, false, true, true}));
            for (TColumn* c : columns)
                c->SetWidth(50);
        } else {
            // Only this round carries the restored order and visibility over to the columns.
            EXPECT_EQ(order(), (std::vector<int>{0, 1, 2, 3, 4}));
            EXPECT_EQ(visible(), (std::vector<bool>{true, true, true, true, false}));
        }
    }
}

TEST_F(Column_dialog, ClosingWithoutAButtonChangesNothingAndTheDialogIsPainted) {
    columns[3]->SetVisible(false);
    Script user;
    user.then([&] {
        TColumnDialog& d = *dialog();
        // Selects an item, so that the picture shows a selection as well.
        clickItem(d, 2, false);
        std::string error;
        EXPECT_TRUE(
            d.SaveToPng(UnicodeString::fromUtf8(METROLIS_BINARY_DIR "/plan_column_dialog.png"), &error))
            << error;
        // Leaves a toggle pending when the script ends without OK or Cancel; column 1 must still
        // be visible afterwards.
        clickItem(d, 1, true);
    });
    plan->Columns()->ShowDialog();
    EXPECT_EQ(visible(), (std::vector<bool>{true, true, true, false, true}));
    EXPECT_EQ(order(), (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(Column_dialog, TheLayoutIsWrittenByIdWhenTheScheduleGoes) {
    // Three columns with IDs 0, 1, 2, widths 100, 60, 40, the second hidden and the first two swapped.
    for (int i = 4; i >= 3; --i)
        delete columns[i];
    // The last two columns were deleted, not the middle ones, so the remaining IDs run from 0
    // without a gap; with a gap nothing would be written.
    columns[1]->SetVisible(false);
    columns[1]->SetIndex(0);
    plan->LayoutValueName = u"PlanLayout";
    {
        // A shorter value is already there, so the test also shows that the layout replaces it
        // whole. The block ends this registry object before the plan writes.
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey(u"Software\\Zerkovan\\Common", true));
        registry.WriteBinaryData(u"PlanLayout", "old", 3);
    }
    // The layout is written during destruction. The pointer is cleared next because it no longer
    // names an object.
    delete plan;
    plan = nullptr;
    std::vector<uint8_t> expected = {1, 0, 0, 0, 100, 0, 0, 0, 1, 0, 0,  0, 0, 0, 0, 0, 60, 0,
                                     0, 0, 0, 0, 0,   0, 2, 0, 0, 0, 40, 0, 0, 0, 1, 0, 0,  0};
    // Comparing whole vectors checks the length along with the contents.
    EXPECT_EQ(storedLayout(u"PlanLayout"), expected);
}

TEST_F(Column_dialog, NoLayoutIsWrittenWithoutANameOrWithAMissingColumnId) {
    delete plan; // no LayoutValueName
    plan = nullptr;
    // The whole registry directory must be absent, which is stricter than one missing value. It
    // holds because SetUp started from an empty home.
    EXPECT_FALSE(fs::exists(home / "pelorin" / "registry"));

    // A column taken away leaves its ID unused: nothing is written.
    auto* other = new ZK::TPlan(form.get());
    for (int i = 0; i < 3; ++i)
        other->Columns()->Add()->SetWidth(20);
    // Leaves two columns with IDs 0 and 2. The name is set, so the missing ID 1 is the only reason
    // for not writing.
    delete other->Columns()->Items(1);
    other->LayoutValueName = u"Gap";
    delete other;
    EXPECT_TRUE(storedLayout(u"Gap").empty());
}

} // namespace
