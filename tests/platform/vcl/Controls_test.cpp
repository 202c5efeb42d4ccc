// The control layer driven as a user would: focus order and a refused exit, the key pipeline with the
// dialog keys, mouse capture, the modal loop fed by an input source, posted messages, timers, and a
// painted control read back pixel by pixel.
#include "platform/vcl/ActnList.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win/Win_dialogs.h"

#include "tests/support/Scripted_input.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <string>

namespace {

using testing_support::Script;

// Google Test builds a new fixture for each test, so each starts with its own hidden form, 300 by
// 200 at (100, 100) on the screen. The form is held by a TObjectPtr and has no owner; the controls
// made through add belong to it.
struct Form_fixture : ::testing::Test {
    TObjectPtr<TForm> form = NewObject<TForm>(nullptr);
    void SetUp() override {
        form->SetName(u"TestForm");
        form->SetBounds(100, 100, 300, 200);
    }
    // The form is the owner even when another parent is given: the parent decides where the
    // control sits and what its coordinates are relative to, the owner decides who frees it. A
    // null parent means the form itself.
    template <class C> C* add(int x, int y, int w, int h, TWinControl* parent = nullptr) {
        auto* c = new C(form.get());
        c->SetParent(parent ? parent : form.get());
        c->SetBounds(x, y, w, h);
        return c;
    }
    // Gives screen coordinates, which the simulated mouse works in. Halves are rounded down: a
    // control of 75 by 25 gives the point (37, 12) inside it.
    static TPoint centre(TControl* c) { return c->ClientToScreen(TPoint(c->Width() / 2, c->Height() / 2)); }
};

using Focus = Form_fixture;

// A class left registered by an earlier load of the library names a procedure that is gone: the control's
// window takes the VCL's own procedure, so its messages reach the control.
TEST_F(Form_fixture, AControlReplacesAClassLeftWithAnotherProcedure) {
    // The lambda captures nothing, so it converts to a plain window procedure. It answers 0 to
    // every message and passes nothing on, so a button left with it could not report a click.
    WNDCLASSW stale{0, [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; }, u"TButton"};
    // An earlier test in the same process may have registered the class already, and a name cannot
    // be registered twice. The result is not checked because there may be nothing to remove.
    UnregisterClassW(u"TButton", nullptr);
    ASSERT_TRUE(RegisterClassW(&stale));
    auto* button = add<TButton>(10, 10, 80, 24);
    bool clicked = false;
    button->OnClick = [&](TObject*) {
        clicked = true;
    };
    form->Show();
    win::click(centre(button));
    EXPECT_TRUE(clicked);
    WNDCLASSW registered{};
    // The click shows that messages arrive; this shows why: the class name now stands for a
    // different procedure.
    ASSERT_TRUE(GetClassInfoW(nullptr, u"TButton", &registered));
    EXPECT_NE(registered.lpfnWndProc, stale.lpfnWndProc);
}

TEST_F(Focus, TabOrderFlattensNestedControlsAndSkipsHiddenOrDisabledOnes) {
    auto* a = add<TEdit>(10, 10, 80, 20);
    auto* panel = add<TPanel>(10, 40, 200, 60);
    auto* b = add<TEdit>(5, 5, 80, 20, panel);
    auto* c = add<TEdit>(5, 30, 80, 20, panel);
    auto* d = add<TButton>(10, 120, 75, 25);
    // Created last, the button would otherwise come last. Moved to 0, it goes before the edit and
    // the panel, and the panel's children take the panel's place in the sequence: d, a, b, c.
    d->SetTabOrder(0); // first of the form's own controls
    form->Show();
    EXPECT_TRUE(d->Focused()) << "the first tab stop gets the focus when the form is shown";

    std::vector<TWinControl*> order;
    // The control is read before Tab is pressed, so the first entry is the one focused on showing.
    // Five readings cover the four stops and the wrap back to the first.
    for (int i = 0; i < 5; ++i) {
        order.push_back(Screen->ActiveControl());
        win::pressKey(VK_TAB);
    }
    EXPECT_EQ(order, (std::vector<TWinControl*>{d, a, b, c, d}));

    // With c disabled and b hidden, the panel offers no stop at all, so Tab goes from a straight
    // to d and Shift+Tab comes back.
    c->SetEnabled(false);
    b->SetVisible(false);
    EXPECT_FALSE(c->CanFocus());
    a->SetFocus();
    win::pressKey(VK_TAB);
    EXPECT_EQ(Screen->ActiveControl(), d);
    win::pressKey(VK_TAB, win::Shift);
    EXPECT_EQ(Screen->ActiveControl(), a);
    // The button must hold the focus when it is deleted, or the check of the form's active control
    // would prove nothing.
    d->SetFocus();
    delete d; // a freed control leaves the tab order and is no longer the form's active control
    EXPECT_EQ(form->ActiveControl(), nullptr);
    a->SetFocus();
    win::pressKey(VK_TAB);
    EXPECT_EQ(Screen->ActiveControl(), a) << "the only tab stop left";
    panel->SetVisible(false);
    // The child is visible by its own setting here and still cannot be focused, because its parent
    // is hidden. Asking for the focus anyway raises an exception instead of being ignored.
    b->SetVisible(true);
    EXPECT_FALSE(b->CanFocus()) << "a hidden parent hides the child";
    EXPECT_THROW(b->SetFocus(), EInvalidOperation);
}

TEST_F(Focus, ExitRunsBeforeEnterAndMayRefuseEvenAfterAModalMessage) {
    auto* a = add<TEdit>(10, 10, 80, 20);
    auto* b = add<TEdit>(10, 40, 80, 20);
    std::vector<std::string> log;
    bool refuse = true;
    a->OnExit = [&](TObject*) {
        log.push_back("exit a");
        if (refuse) {
            // The message box runs its own loop and returns when it is answered, so the key press
            // has to be queued before the call.
            Script answer; // the user closes the message box with Enter
            answer.then([] { win::pressKey(VK_RETURN); });
            MessageBoxW(form->Handle(), u"Value is wrong", u"Check", MB_OK);
            // Taking the focus back inside the handler is what refuses the exit. The form must
            // then drop the change it was in the middle of: b gets no enter event, and a gets no
            // second one.
            a->SetFocus();
        }
    };
    a->OnEnter = [&](TObject*) {
        log.push_back("enter a");
    };
    b->OnEnter = [&](TObject*) {
        log.push_back("enter b");
    };
    form->Show();
    ASSERT_TRUE(a->Focused());
    // Showing the form has already logged "enter a"; the log is emptied so that it holds just what
    // the next change of focus causes.
    log.clear();

    b->SetFocus();
    EXPECT_TRUE(a->Focused()) << "the exit handler kept the focus";
    EXPECT_EQ(form->ActiveControl(), a);
    EXPECT_EQ(log, (std::vector<std::string>{"exit a"}));

    // With the refusal switched off, the same handler lets the focus go, and the exit is logged
    // before the enter.
    refuse = false;
    log.clear();
    win::pressKey(VK_TAB);
    EXPECT_TRUE(b->Focused());
    EXPECT_EQ(form->ActiveControl(), b);
    EXPECT_EQ(log, (std::vector<std::string>{"exit a", "enter b"}));
}

TEST_F(Focus, AWindowBeingDestroyedTellsItsControlsHandlersNothing) {
    // A page placed on the form, as a frame is: its focused edit's exit handler would reach the page's
    // own part, which is gone by the time the page leaves the form.
    auto* page = add<TPanel>(10, 10, 200, 100);
    auto* edit = add<TEdit>(5, 5, 80, 20, page);
    auto* other = add<TEdit>(10, 120, 80, 20);
    int exits = 0, enters = 0;
    edit->OnExit = [&](TObject*) {
        ++exits;
    };
    other->OnEnter = [&](TObject*) {
        ++enters;
    };
    form->Show();
    edit->SetFocus();
    // The count starts afresh, so the 1 expected below can come only from the focus set after the
    // page has gone.
    enters = 0;
    // The edit inside the page has the focus at this moment, so the focus is lost through
    // destruction. That must not run the exit handler, unlike an ordinary change of focus.
    delete page;
    EXPECT_EQ(exits, 0);
    other->SetFocus();
    EXPECT_EQ(enters, 1) << "the rest of the form goes on as before";
}

using Keys = Form_fixture;

TEST_F(Keys, KeyDownThenCharThenDefaultThenKeyUp) {
    auto* edit = add<TEdit>(10, 10, 100, 20);
    std::vector<std::string> log;
    edit->OnKeyDown = [&](TObject*, WORD& key, TShiftState) {
        log.push_back("down " + std::to_string(key));
    };
    edit->OnKeyPress = [&](TObject*, char16_t& c) {
        log.push_back(std::string("press ") + char(c));
    };
    edit->OnChange = [&](TObject*) {
        log.push_back("change " + edit->Text().toUtf8());
    };
    edit->OnKeyUp = [&](TObject*, WORD& key, TShiftState) {
        log.push_back("up " + std::to_string(key));
    };
    form->Show();
    // The key-down handler sees the virtual key code 65, the key-press handler the character "a",
    // lower case because Shift is not held. The change event comes after the text has been
    // updated, and the release comes last.
    win::pressKey('A');
    EXPECT_EQ(log, (std::vector<std::string>{"down 65", "press a", "change a", "up 65"}));
    EXPECT_TRUE(edit->Modified);

    // A key cleared in OnKeyDown makes no character; a character cleared in OnKeyPress is not typed.
    edit->OnKeyDown = [&](TObject*, WORD& key, TShiftState) {
        // This handler compares key codes, where the B key is 'B' whatever the case typed; the
        // next one compares characters, hence the lower-case 'c'. Both arguments are references,
        // and writing 0 to one stops the key there.
        if (key == 'B')
            key = 0;
    };
    edit->OnKeyPress = [&](TObject*, char16_t& c) {
        if (c == u'c')
            c = 0;
        else
            c = char16_t(std::toupper(c));
    };
    // Starting from "a": b is stopped at key down, c at key press, and d is turned into D, which
    // gives "aD".
    win::typeText(u"bcd");
    EXPECT_EQ(edit->Text(), u"aD");

    edit->SetText(u"set");
    EXPECT_FALSE(edit->Modified) << "a text set by the program is not a user's change";
}

TEST_F(Keys, DialogKeysGoToTheFormUnlessTheControlClaimsThem) {
    auto* edit = add<TEdit>(10, 10, 100, 20);
    auto* memo = add<TMemo>(10, 40, 100, 60);
    auto* ok = add<TButton>(10, 110, 75, 25);
    auto* cancel = add<TButton>(100, 110, 75, 25);
    // Default ties the button to Enter and Cancel ties the other to Esc. The nonzero ModalResult
    // is what ends ShowModal and becomes its return value.
    ok->Default = true;
    ok->ModalResult = mrOk;
    cancel->Cancel = true;
    cancel->ModalResult = mrCancel;
    int clicks = 0;
    ok->OnClick = [&](TObject*) {
        ++clicks;
    };

    // ShowModal does not return until the dialog ends, so the user's steps are queued first and
    // the modal loop draws on them. No control is focused by hand: the edit is the first tab stop,
    // so the typing lands there.
    Script user;
    user.then([&] { win::typeText(u"abc"); });
    user.then([&] { win::pressKey(VK_RETURN); });
    EXPECT_EQ(form->ShowModal(), mrOk) << "Enter in an edit presses the Default button";
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(edit->Text(), u"abc");

    int cancels = 0;
    cancel->OnClick = [&](TObject*) {
        ++cancels;
    };
    // The same script is refilled after its first steps have been used up, and the form is shown
    // modally a second time.
    user.then([&] { memo->SetFocus(); });
    user.then([&] { win::typeText(u"x"); });
    user.then([&] { win::pressKey(VK_RETURN); });
    // Plain Enter has already added one line break and this adds another, so the text is x and two
    // breaks. The lines are then "x" and an empty one, which makes 2.
    user.then([&] { win::pressKey(VK_RETURN, win::Ctrl); });
    user.then([&] { win::pressKey(VK_TAB); });
    user.then([&] { win::pressKey(VK_ESCAPE); });
    EXPECT_EQ(form->ShowModal(), mrCancel);
    EXPECT_EQ(cancels, 1) << "Tab left the memo, then Esc pressed the Cancel button";
    EXPECT_EQ(memo->Text(), u"x\r\n\r\n") << "the memo keeps Enter, and Ctrl+Enter breaks the line too";
    EXPECT_EQ(memo->Lines()->Count(), 2) << "a final empty line is not counted, as the memo's lines do";
    // Still the one click from the first round: neither Enter typed in the memo reached the
    // Default button.
    EXPECT_EQ(clicks, 1);
}

TEST_F(Keys, SelectionAndEditingKeys) {
    auto* edit = add<TEdit>(10, 10, 100, 20);
    form->Show();
    edit->SetText(u"hello world");
    // The selection covers positions 6 to 11, the word "world". Typing replaces it and leaves the
    // caret behind the new text, at 6 + 5 = 11.
    edit->SetSelStart(6);
    edit->SetSelLength(5);
    EXPECT_EQ(edit->SelText(), u"world");
    win::typeText(u"there");
    EXPECT_EQ(edit->Text(), u"hello there");
    EXPECT_EQ(edit->SelStart(), 11);
    // Delete takes the character after the caret and Backspace the one before it: "hello there"
    // loses its h at the start and its last e at the end, leaving 9 characters for Ctrl+A to
    // select.
    win::pressKey(VK_HOME);
    win::pressKey(VK_DELETE);
    win::pressKey(VK_END);
    win::pressKey(VK_BACK);
    EXPECT_EQ(edit->Text(), u"ello ther");
    win::pressKey('A', win::Ctrl);
    EXPECT_EQ(edit->SelLength(), 9);
    edit->SetSelText(u"new");
    EXPECT_EQ(edit->Text(), u"new");
}

TEST_F(Keys, ComboBoxArrowsChangeItemAndTextAndOwnerDrawUsesTheEvents) {
    auto* combo = add<TComboBox>(10, 10, 120, 21);
    combo->Style = csOwnerDrawVariable;
    combo->Items()->SetText(u"one\ntwo\nthree");
    int changes = 0;
    combo->OnChange = [&](TObject*) {
        ++changes;
    };
    std::vector<int> measured, drawn;
    // The height depends on the index, so that each item gets a different one: item 2 is 10 + 2 =
    // 12 high, which is checked below.
    combo->OnMeasureItem = [&](TWinControl*, int index, int& height) {
        measured.push_back(index);
        height = 10 + index;
    };
    combo->OnDrawItem = [&](TWinControl*, int index, const TRect&, TOwnerDrawState) {
        drawn.push_back(index);
    };
    form->Show();
    // Nothing is chosen at first, so the two presses go to item 0 and then to item 1. Up returns
    // to 0, and a further Up stays there: three changes for four keys.
    win::pressKey(VK_DOWN);
    win::pressKey(VK_DOWN);
    EXPECT_EQ(combo->ItemIndex(), 1);
    EXPECT_EQ(combo->Text(), u"two");
    win::pressKey(VK_UP);
    win::pressKey(VK_UP);
    EXPECT_EQ(combo->ItemIndex(), 0);
    EXPECT_EQ(changes, 3) << "the last Up at the first item changes nothing";
    EXPECT_EQ(combo->Focused(), true) << "arrows belong to the combo box, not to the form";

    // Both logs are emptied because showing the form and moving through the items may already have
    // called the handlers.
    measured.clear();
    drawn.clear();
    // Opening the list measures each item at once, since the heights decide its size. Drawing
    // waits until messages are processed, so the drawn log is checked after that.
    combo->SetDroppedDown(true);
    EXPECT_EQ(measured, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(combo->ItemHeightOf(2), 12);
    Application->ProcessMessages();
    EXPECT_EQ(drawn, (std::vector<int>{0, 0, 1, 2})) << "the edit part, then the open list";
}

TEST_F(Keys, AComboBoxsListOpensOverItsFormAndIsChosenFromByMouseAndKeys) {
    auto* top = add<TComboBox>(10, 10, 120, 21);
    // The combo box is 21 high and starts 31 above the form's lower edge, so 10 pixels remain
    // below it, too few for the list of three items.
    auto* bottom = add<TComboBox>(10, form->ClientHeight() - 31, 120, 21);
    for (TComboBox* combo : {top, bottom}) {
        combo->Style = csDropDownList;
        combo->Items()->SetText(u"one\ntwo\nthree");
        combo->SetItemIndex(0);
    }
    auto* cancel = add<TButton>(200, 10, 75, 25);
    cancel->Cancel = true;
    int cancels = 0;
    cancel->OnClick = [&](TObject*) {
        ++cancels;
    };
    form->Show();
    // The list's window is looked up by the combo box's name with "List" added, so the two combo
    // boxes need different names before this is called. A list that exists but is hidden counts as
    // not shown and gives null.
    auto shownList = [](TComboBox* combo) {
        HWND list = win::findWindow(combo->Name() + u"List");
        return list && IsWindowVisible(list) ? list : nullptr;
    };
    auto listRect = [](HWND list) {
        RECT r{};
        GetWindowRect(list, &r);
        return r;
    };

    // Below the combo box where the form has room, above it where it has none.
    for (TComboBox* combo : {top, bottom}) {
        combo->SetName(combo == top ? u"top" : u"bottom");
        combo->SetFocus();
        win::pressKey(VK_DOWN, win::Alt);
        HWND list = shownList(combo);
        ASSERT_TRUE(list) << "the open list is a window of its own";
        RECT r = listRect(list);
        TPoint corner = combo->ClientToScreen(TPoint(0, 0));
        // The 2 is the border, one pixel above the items and one below.
        EXPECT_EQ(r.bottom - r.top, 2 + 3 * combo->ItemHeight) << "room for the three items";
        if (combo == top)
            EXPECT_EQ(r.top, corner.y + combo->Height());
        else
            EXPECT_EQ(r.bottom, corner.y);
        EXPECT_TRUE(combo->Focused()) << "the list never takes the focus";
        // Looks up the window at a point just inside the list's lower left corner; the form or one
        // of its controls would be found there if the list did not lie on top.
        EXPECT_EQ(WindowFromPoint(POINT{r.left + 5, r.bottom - 5}), list) << "above the form's controls";
        win::pressKey(VK_DOWN, win::Alt);
        EXPECT_FALSE(shownList(combo));
    }

    // A click on an item chooses it and closes the list; a click elsewhere closes it choosing nothing.
    win::pressKey(VK_F1 + 3);
    RECT r = listRect(shownList(bottom));
    // One pixel of border, two whole rows and five pixels more land in the third row, which is
    // item 2.
    win::click(POINT{r.left + 10, r.top + 1 + 2 * bottom->ItemHeight + 5});
    EXPECT_EQ(bottom->ItemIndex(), 2);
    EXPECT_FALSE(bottom->DroppedDown());
    win::pressKey(VK_F1 + 3);
    win::click(centre(top));
    EXPECT_FALSE(shownList(bottom)) << "a press outside closes it";
    EXPECT_EQ(bottom->ItemIndex(), 2);

    // Keys move the choice in the open list; Enter keeps it, Esc goes back to the item it opened with,
    // and neither reaches the form's Cancel button.
    bottom->SetFocus();
    win::pressKey(VK_DOWN, win::Alt);
    // Up moves the choice from 2 to 1 while the list is open, and Esc has to bring back 2, the
    // item from before opening.
    win::pressKey(VK_UP);
    win::pressKey(VK_ESCAPE);
    EXPECT_EQ(bottom->ItemIndex(), 2);
    EXPECT_FALSE(bottom->DroppedDown());
    win::pressKey(VK_DOWN, win::Alt);
    // Home moves to item 0; this time Enter closes the list and the new choice stays.
    win::pressKey(VK_HOME);
    win::pressKey(VK_RETURN);
    EXPECT_EQ(bottom->ItemIndex(), 0);
    EXPECT_FALSE(bottom->DroppedDown());
    // One Esc and one Enter have been pressed so far, both while a list was open, and the list
    // used up both.
    EXPECT_EQ(cancels, 0);
    win::pressKey(VK_ESCAPE);
    EXPECT_EQ(cancels, 1) << "with the list closed, Esc is the form's again";

    // Leaving the combo box or hiding it closes its list.
    win::pressKey(VK_DOWN, win::Alt);
    win::pressKey(VK_TAB);
    EXPECT_FALSE(shownList(bottom));
    bottom->SetFocus();
    win::pressKey(VK_DOWN, win::Alt);
    // The list is a window of its own and would not vanish with the combo box by itself, so hiding
    // the combo box has to close it.
    bottom->SetVisible(false);
    EXPECT_FALSE(shownList(bottom));
}

TEST_F(Keys, CheckBoxClicksOnlyWhenItsStateChanges) {
    auto* box = add<TCheckBox>(10, 10, 100, 17);
    int clicks = 0;
    box->OnClick = [&](TObject*) {
        ++clicks;
    };
    // The box starts unchecked, so this sets what is already there and raises no click. The same
    // holds for the second of the two calls with true below.
    box->SetChecked(false);
    EXPECT_EQ(clicks, 0);
    // A change made by the program raises OnClick just as a user's does. Together with the space
    // key and the mouse click that makes three.
    box->SetChecked(true);
    box->SetChecked(true);
    EXPECT_EQ(clicks, 1);
    form->Show();
    win::pressKey(VK_SPACE);
    EXPECT_FALSE(box->Checked());
    win::clickWindow(box->Handle(), 5, 5);
    EXPECT_TRUE(box->Checked());
    EXPECT_EQ(clicks, 3);
}

TEST_F(Keys, RadioButtonsOfOneParentExcludeEachOther) {
    auto* all = add<TRadioButton>(10, 10, 100, 17);
    auto* active = add<TRadioButton>(10, 30, 100, 17);
    std::vector<TObject*> clicked;
    for (TRadioButton* r : {all, active})
        r->OnClick = [&](TObject* sender) {
            // The handlers share one list, and the sender tells which button became checked.
            clicked.push_back(sender);
        };
    all->SetChecked(true);
    form->Show();
    // Both buttons sit on the form, so checking this one clears the other. The cleared button
    // raises no click of its own.
    win::clickWindow(active->Handle(), 5, 5);
    EXPECT_TRUE(active->Checked());
    EXPECT_FALSE(all->Checked());
    win::clickWindow(active->Handle(), 5, 5);
    EXPECT_TRUE(active->Checked()) << "a click on the checked one keeps it";
    EXPECT_EQ(clicked, (std::vector<TObject*>{all, active})) << "only the button that becomes checked";
}

using Mouse = Form_fixture;

TEST_F(Mouse, PressCapturesMovesAndReleaseDownToGraphicControls) {
    auto* panel = add<TPanel>(10, 10, 200, 100);
    panel->SetName(u"Panel");
    // The speed button has no window of its own. Its parent panel receives the mouse messages and
    // hands them down in the button's coordinates, which is why the panel needs a window and the
    // button needs the panel.
    auto* button = new TSpeedButton(form.get());
    button->SetParent(panel);
    button->SetBounds(20, 20, 40, 30);
    std::vector<std::string> log;
    button->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int x, int y) {
        log.push_back("down " + std::to_string(x) + "," + std::to_string(y));
    };
    button->OnMouseMove = [&](TObject*, TShiftState, int x, int y) {
        log.push_back("move " + std::to_string(x) + "," + std::to_string(y));
    };
    button->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int x, int y) {
        log.push_back("up " + std::to_string(x) + "," + std::to_string(y));
    };
    button->OnClick = [&](TObject*) {
        log.push_back("click");
    };
    int panelMoves = 0;
    panel->OnMouseMove = [&](TObject*, TShiftState, int, int) {
        ++panelMoves;
    };
    form->Show();

    // Points are given relative to the button's corner on the screen, so the numbers in the log
    // are the button's own coordinates.
    TPoint origin = button->ClientToScreen(TPoint(0, 0));
    win::mouseDown(POINT{origin.x + 5, origin.y + 5});
    // The corner is at 100 + 10 + 20 = 130 on the screen and the form ends at 400, so 430 is past
    // its right edge. The move still reaches the button because the press captured the mouse.
    win::mouseMove(POINT{origin.x + 300, origin.y + 5}); // far outside, even outside the form
    win::mouseUp(POINT{origin.x + 300, origin.y + 5});
    EXPECT_EQ(log, (std::vector<std::string>{"down 5,5", "move 300,5", "up 300,5"}))
        << "the captured control gets the move and the release, and no click outside it";
    EXPECT_EQ(panelMoves, 0);
    // The release must end the capture, or later mouse input would keep going to the panel.
    EXPECT_EQ(GetCapture(), nullptr);

    log.clear();
    // The pointer was left far away, so the click starts with a move to the new place. The click
    // event follows the release, and comes this time because the release is inside the button.
    win::click(POINT{origin.x + 5, origin.y + 6});
    EXPECT_EQ(log, (std::vector<std::string>{"move 5,6", "down 5,6", "up 5,6", "click"}));
}

TEST_F(Mouse, EnterLeaveWheelAndPopup) {
    auto* a = add<TPanel>(0, 0, 100, 100);
    auto* b = add<TListBox>(100, 0, 100, 100);
    b->Items()->SetText(u"x\ny");
    std::vector<std::string> log;
    a->OnMouseEnter = [&](TObject*) {
        log.push_back("enter a");
    };
    a->OnMouseLeave = [&](TObject*) {
        log.push_back("leave a");
    };
    b->OnMouseEnter = [&](TObject*) {
        log.push_back("enter b");
    };
    int wheel = 0;
    b->OnMouseWheel = [&](TObject*, TShiftState, int delta, TPoint, bool& handled) {
        // The deltas are added up, so the total is the same whether the turn arrives as one
        // message or as several.
        wheel += delta;
        handled = true;
    };
    TPopupMenu menu(nullptr);
    a->PopupMenu = &menu;
    form->Show();
    win::mouseMove(centre(a));
    // Crossing from one control to the next reports the leave before the enter.
    win::mouseMove(centre(b));
    EXPECT_EQ(log, (std::vector<std::string>{"enter a", "leave a", "enter b"}));
    win::click(centre(b));
    EXPECT_EQ(b->ItemIndex(), 2 > 1 ? b->ItemAtPos(b->ScreenToClient(centre(b))) : -1);
    // One notch of the wheel is 120 in Windows, so two notches towards the user add up to -240.
    win::mouseWheel(centre(b), -2);
    EXPECT_EQ(wheel, -240);
    win::click(centre(a), win::MouseButton::Right);
    EXPECT_EQ(menu.PopupCount, 1);
    // The menu gets the pointer's place in screen coordinates, not in those of the panel.
    EXPECT_EQ(menu.PopupPoint, centre(a));
}

TEST_F(Mouse, DoubleClickHintsAndActions) {
    auto* panel = add<TPanel>(10, 10, 100, 50);
    panel->Hint = u"The status";
    panel->ShowHint = true;
    std::vector<std::string> log;
    panel->OnClick = [&](TObject*) {
        log.push_back("click");
    };
    panel->OnDblClick = [&](TObject*) {
        log.push_back("double");
    };
    auto* button = add<TButton>(10, 70, 75, 25);
    TAction action(form.get());
    int executed = 0;
    action.OnExecute = [&](TObject*) {
        ++executed;
    };
    // The button has no OnClick here; the click reaches the handler through the linked action.
    button->Action = &action;
    form->Show();
    win::mouseMove(centre(panel));
    EXPECT_TRUE(Application->HintWindow()->Active());
    EXPECT_EQ(Application->HintWindow()->Text(), u"The status");
    // The first press and release give an ordinary click; the second press gives the double click
    // and no further click event.
    win::doubleClick(centre(panel));
    EXPECT_EQ(log, (std::vector<std::string>{"click", "double"}));
    win::click(centre(button));
    EXPECT_FALSE(Application->HintWindow()->Active()) << "leaving the control hides its hint";
    EXPECT_EQ(executed, 1);
    // Switching the action off is enough to stop the button, even when the program calls Click
    // itself.
    action.Enabled = false;
    button->Click();
    EXPECT_EQ(executed, 1);
}

TEST(Forms, PositionStateAndCloseActions) {
    TObjectPtr<TForm> form = NewObject<TForm>(nullptr);
    form->SetBounds(0, 0, 400, 300);
    form->Position = poScreenCenter;
    form->Show();
    // On the 1920 by 1080 screen, (1920 - 400) / 2 = 760 and (1080 - 300) / 2 = 390. Adding the
    // size of 400 by 300 gives the right and bottom edges, 1160 and 690.
    EXPECT_EQ(form->BoundsRect(), TRect(760, 390, 1160, 690));
    form->SetWindowState(wsMaximized);
    EXPECT_EQ(form->Width(), Screen->Width());
    // Going back to normal must restore the bounds from before maximizing, so the form has to keep
    // them while it fills the screen.
    form->SetWindowState(wsNormal);
    EXPECT_EQ(form->BoundsRect(), TRect(760, 390, 1160, 690));
    // The handler gets the action by reference and may replace it; caNone means the form stays
    // open.
    form->OnClose = [](TObject*, TCloseAction& action) {
        action = caNone;
    };
    form->Close();
    EXPECT_TRUE(form->Visible()) << "caNone keeps the form";
    form->OnClose = nullptr;
    // Perform hands the message to the form directly, without the queue. With no handler set,
    // closing hides the form and does not free it, so it can still be asked for its visibility.
    form->Perform(WM_CLOSE);
    EXPECT_FALSE(form->Visible());
    EXPECT_GE(Screen->FormCount(), 1);
}

using Modal = Form_fixture;

TEST_F(Modal, InputFillsTheFormAndPressesItsButtonAndRunningOutCancels) {
    auto* edit = add<TEdit>(10, 10, 100, 20);
    auto* ok = add<TButton>(10, 40, 75, 25);
    ok->ModalResult = mrOk;
    ok->SetName(u"OK");
    bool shown = false;
    form->OnShow = [&](TObject*) {
        shown = true;
    };
    TCloseAction seen = caNone;
    // The handler records the action and leaves it alone, which shows that a modal form is closed
    // by hiding it.
    form->OnClose = [&](TObject*, TCloseAction& action) {
        seen = action;
    };
    {
        Script user;
        user.then([&] { win::typeText(u"42"); });
        user.then([&] { win::clickWindow(ok->Handle(), 3, 3); });
        EXPECT_EQ(form->ShowModal(), mrOk);
    }
    EXPECT_TRUE(shown);
    EXPECT_EQ(seen, caHide);
    EXPECT_EQ(edit->Text(), u"42");
    EXPECT_FALSE(form->Visible());
    {
        Script user;
        // This step types but closes nothing. Once the script is used up, the modal loop must end
        // by itself with mrCancel, or the test would never return.
        user.then([&] { win::typeText(u"7"); });
        EXPECT_EQ(form->ShowModal(), mrCancel) << "no more input: the dialog is cancelled";
    }
    // A close query that refuses keeps the form open until the user gives in.
    int asked = 0;
    // The first query counts to 1 and refuses, the second counts to 2 and agrees. This is why the
    // script holds two clicks: after the refused one the modal loop must carry on and take the
    // next.
    form->OnCloseQuery = [&](TObject*, bool& canClose) {
        canClose = ++asked > 1;
    };
    Script user;
    user.then([&] { ok->Click(); });
    user.then([&] { ok->Click(); });
    EXPECT_EQ(form->ShowModal(), mrOk);
    EXPECT_EQ(asked, 2);
}

TEST(Messages, PostedMessagesArriveInOrderThroughTheApplicationPump) {
    TObjectPtr<TForm> form = NewObject<TForm>(nullptr);
    struct Receiver : TCustomControl {
        using TCustomControl::TCustomControl;
        std::vector<WPARAM> got;
        void WndProc(TMessage& m) override {
            // The message is noted and still passed on to the base class, which handles all the
            // other messages the control depends on.
            if (m.Msg == WM_USER + 5)
                got.push_back(m.WParam);
            TCustomControl::WndProc(m);
        }
    };
    auto* r = new Receiver(form.get());
    r->SetParent(form.get());
    bool seen = false;
    // This handler sees each message as the pump takes it from the queue. Marking number 2 as
    // handled keeps it from being dispatched, so the receiver gets 1 and 3.
    Application->OnMessage = [&](MSG& m, bool& handled) {
        if (m.message == WM_USER + 5 && m.wParam == 2) {
            seen = true;
            handled = true; // swallowed before dispatch
        }
    };
    PostMessageW(r->Handle(), WM_USER + 5, 1, 0);
    PostMessageW(r->Handle(), WM_USER + 5, 2, 0);
    PostMessageW(r->Handle(), WM_USER + 5, 3, 0);
    EXPECT_TRUE(r->got.empty()) << "posting does not deliver";
    Application->ProcessMessages();
    // Application outlives the test, while the handler holds a reference to a local variable. Left
    // in place, it would be called by a later test after that variable is gone.
    Application->OnMessage = nullptr;
    EXPECT_TRUE(seen);
    EXPECT_EQ(r->got, (std::vector<WPARAM>{1, 3}));
    // Perform calls the window procedure directly and returns its result; no pumping is needed,
    // unlike with the posted messages.
    EXPECT_EQ(r->Perform(WM_GETTEXTLENGTH), 0);
}

TEST(Timers, FireOnTheVirtualClockWhileEnabled) {
    TTimer timer(nullptr);
    int ticks = 0;
    timer.OnTimer = [&](TObject*) {
        ++ticks;
    };
    // The timer is enabled from the start, so setting the interval is all it takes. Advancing the
    // clock by 350 passes 100, 200 and 300, which makes three ticks, and no real time is spent
    // waiting.
    timer.SetInterval(100);
    win::advanceClock(350);
    EXPECT_EQ(ticks, 3);
    timer.SetEnabled(false);
    win::advanceClock(500);
    EXPECT_EQ(ticks, 3);
    // Enabling starts a full interval again: the 50 left over from before are not counted, so 99
    // is too little and one more brings the tick.
    timer.SetEnabled(true);
    win::advanceClock(99);
    EXPECT_EQ(ticks, 3);
    win::advanceClock(1);
    EXPECT_EQ(ticks, 4);
}

TEST(Layout, AlignAnchorsConstraintsAndAutoSize) {
    TObjectPtr<TForm> form = NewObject<TForm>(nullptr);
    form->SetBounds(0, 0, 400, 300);
    auto* top = new TPanel(form.get());
    top->SetParent(form.get());
    // Alignment keeps the height of a panel at the top and stretches its width, so the height must
    // be set. The client panel then takes what is left, from 40 down to 300.
    top->SetHeight(40);
    top->SetAlign(alTop);
    auto* client = new TPanel(form.get());
    client->SetParent(form.get());
    client->SetAlign(alClient);
    auto* corner = new TButton(form.get());
    corner->SetParent(client);
    corner->SetBounds(300, 200, 75, 25); // 25 from the right, 35 from the bottom of the client panel
    // Anchored right and bottom but not left or top, the button moves with the far edges and keeps
    // its size.
    corner->SetAnchors(AnchorsOf({akRight, akBottom}));
    EXPECT_EQ(top->BoundsRect(), TRect(0, 0, 400, 40));
    EXPECT_EQ(client->BoundsRect(), TRect(0, 40, 400, 300));
    form->SetBounds(0, 0, 500, 400);
    EXPECT_EQ(client->BoundsRect(), TRect(0, 40, 500, 400));
    // The client panel is now 500 by 360. The kept distances of 25 and 35 put the right edge at
    // 475 and the bottom at 325, relative to that panel and not to the form.
    EXPECT_EQ(corner->BoundsRect(), TRect(400, 300, 475, 325));
    corner->Constraints()->MinWidth = 100;
    // The width asked for is raised to the minimum of 100 instead of being refused.
    corner->SetWidth(10);
    EXPECT_EQ(corner->Width(), 100);

    auto* label = new TLabel(form.get());
    label->SetParent(form.get());
    // A font with equal character widths is needed here: only then is a caption of eight
    // characters exactly twice as wide as one of four.
    label->Font()->SetName(u"DejaVu Sans Mono");
    label->SetCaption(u"abcd");
    int four = label->Width();
    label->SetCaption(u"abcdefgh");
    EXPECT_EQ(label->Width(), 2 * four) << "an auto-sized label follows its caption";
}

TEST(Layout, AControlPlacedIntoAForeignWindowIsFoundByItsName) {
    HWND area = CreateWindowExW(0, u"HostArea", u"Area", 0, 0, 0, 300, 200, nullptr, nullptr);
    TObjectPtr<TFrame> frame = NewObject<TFrame>(nullptr);
    // The frame has no VCL parent; it is placed straight into a window known only by its handle.
    frame->SetParentWindow(area);
    frame->SetBounds(10, 10, 100, 50);
    // Called for its effect: the frame's window exists before the name is set, so the new name has
    // to reach an existing window for the search to find it.
    frame->Handle();
    frame->SetName(u"PropertyFrame");
    EXPECT_EQ(win::findWindow(u"PropertyFrame", area), frame->Handle());
    EXPECT_TRUE(IsWindowVisible(frame->Handle()));
    // The host area starts at (0, 0) on the screen, so the frame's place inside it is also its
    // place on the screen.
    EXPECT_EQ(frame->ClientToScreen(TPoint(0, 0)), TPoint(10, 10));
    // The frame goes before the window it sits in, and its own window must go with it. The area
    // belongs to no VCL object, so the test destroys it itself.
    frame.reset();
    EXPECT_EQ(win::findWindow(u"PropertyFrame", area), nullptr);
    DestroyWindow(area);
}

// A window's snapshot, read back as 0xRRGGBB pixels.
class WindowShot {
public:
    // The picture is taken once, here; whatever is painted later needs a new WindowShot. Check
    // valid() before reading pixels, because bits_ stays null when the bitmap cannot be read.
    explicit WindowShot(HWND window) : shot_(win::snapshotWindow(window)) {
        bits_ = win::bitmapBits(shot_, &width_, &height_, &stride_);
    }
    ~WindowShot() { DeleteObject(shot_); }
    // The object owns the bitmap and deletes it at the end, so a copy would delete the same bitmap
    // twice.
    WindowShot(const WindowShot&) = delete;
    WindowShot& operator=(const WindowShot&) = delete;
    bool valid() const { return bits_ != nullptr; }
    // The stride is counted in pixels, not bytes, and the mask drops the top byte. The range is
    // not checked: the caller must keep x and y inside the picture.
    uint32_t at(int x, int y) const { return bits_[size_t(y) * size_t(stride_) + size_t(x)] & 0xFFFFFF; }

private:
    HBITMAP shot_;
    uint32_t* bits_ = nullptr;
    int width_ = 0, height_ = 0, stride_ = 0;
};

TEST(Painting, ControlsPaintAndReadBackPixelByPixel) {
    TObjectPtr<TForm> form = NewObject<TForm>(nullptr);
    form->SetBounds(0, 0, 200, 100);
    form->SetColor(clWhite);
    auto* panel = new TPanel(form.get());
    panel->SetParent(form.get());
    panel->SetBounds(10, 10, 50, 30);
    panel->SetColor(clRed);
    // Without this the panel's outermost pixels would be bevel, and its corner would not show the
    // plain colour.
    panel->BevelOuter = bvNone;
    auto* box = new TPanel(form.get());
    box->SetParent(form.get());
    box->SetBounds(100, 10, 40, 40);
    box->SetColor(clBlue);
    box->BevelOuter = bvRaised;
    form->Show();
    WindowShot shot(form->Handle());
    ASSERT_TRUE(shot.valid());
    auto at = [&](int x, int y) {
        return shot.at(x, y);
    };
    EXPECT_EQ(at(5, 5), 0xFFFFFFu) << "the form's colour";
    EXPECT_EQ(at(10, 10), 0xFF0000u) << "the panel from its first pixel (0xRRGGBB)";
    // The panel covers 10 to 60 across and 10 to 40 down, the ends excluded, so (59, 39) is its
    // last pixel and (60, 40) already belongs to the form.
    EXPECT_EQ(at(59, 39), 0xFF0000u);
    EXPECT_EQ(at(60, 40), 0xFFFFFFu) << "half-open: the right and bottom edges are outside";
    EXPECT_EQ(at(100, 10), 0xFFFFFFu) << "the raised bevel's light edge";
    EXPECT_EQ(at(139, 49), 0xA0A0A0u) << "its dark edge";
    EXPECT_EQ(at(120, 30), 0x0000FFu);

    // The same through the control's own painting into a PNG file.
    auto file = std::filesystem::path(METROLIS_BINARY_DIR) / "test-scratch" / "vcl-panel.png";
    // Saving needs the folder to be there, and in a fresh build folder it is not.
    std::filesystem::create_directories(file.parent_path());
    ASSERT_TRUE(panel->SaveToPng(UnicodeString::fromUtf8(file.string())));
    TPngImage png;
    png.LoadFromFile(UnicodeString::fromUtf8(file.string()));
    EXPECT_EQ(png.Width(), 50);
    // The picture holds the panel alone, so its corner is now (0, 0) instead of (10, 10). The top
    // byte is the alpha value, here fully opaque.
    EXPECT_EQ(png.Pixel(0, 0), 0xFFFF0000u);
}

// Radio buttons are rings in their text colour with a dot when checked, over their own background: on a
// dark panel an unchecked one must not read as a solid light disc.
TEST(Painting, RadioButtonsAreRingsInTheirTextColourOnAnyBackground) {
    for (uint32_t panel : {0xFFFFFFu, 0x3C3C3Cu}) { // greys read the same as 0xRRGGBB and as colours
        uint32_t text = panel == 0xFFFFFFu ? 0x333333u : 0xF0F0F0u;
        TObjectPtr<TForm> form = NewObject<TForm>(nullptr);
        form->SetBounds(0, 0, 200, 60);
        form->SetColor(TColorOf(int32_t(panel)));
        TRadioButton* buttons[2];
        for (int i = 0; i < 2; ++i) {
            buttons[i] = new TRadioButton(form.get());
            buttons[i]->SetParent(form.get());
            buttons[i]->SetBounds(10, 10 + 20 * i, 100, 17);
            // The buttons take over the form's colour, so a filled disc in a colour of its own
            // would show up against it.
            buttons[i]->SetParentColor(true);
            buttons[i]->Font()->SetColor(TColorOf(int32_t(text)));
        }
        // Both buttons share the form as parent and exclude each other, so checking the first
        // leaves the second as the unchecked example.
        buttons[0]->SetChecked(true);
        form->Show();
        WindowShot shot(form->Handle());
        ASSERT_TRUE(shot.valid());
        // Each disc is 13 pixels across, centred in its 17 pixels.
        EXPECT_EQ(shot.at(16, 18), text) << "the checked one's dot";
        EXPECT_EQ(shot.at(16, 38), panel) << "the unchecked one's middle";
        EXPECT_EQ(shot.at(16, 32), text) << "its ring";
    }
}

// A form with the standard controls, kept in the build folder for anyone to look at.
// A selection made by keys, and the caret it moves, are drawn at once, not at some later repaint: Shift
// with Home, End and the arrows moves the caret and keeps the other end; Delete then removes what is
// selected. The selection's colours stand out from the field on a light and a dark one.
TEST(Painting, AKeyboardSelectionIsDrawnAtOnceWithTheCaretAtItsMovingEnd) {
    for (uint32_t field : {0xFFFFFFu, 0x3C3C3Cu}) {
        TObjectPtr<TForm> form = NewObject<TForm>(nullptr);
        form->SetBounds(0, 0, 200, 60);
        auto* edit = new TEdit(form.get());
        edit->SetParent(form.get());
        edit->SetBounds(10, 10, 150, 21);
        edit->SetColor(TColorOf(field));
        edit->Font()->SetColor(field == 0xFFFFFFu ? clBlack : TColorOf(0xF0F0F0));
        form->Show();
        edit->SetFocus();
        edit->SetText(u"hello world");
        edit->SetSelStart(11);
        win::SelectionColors colours = win::selectionColors(COLORREF(field));
        // Windows colours keep red in the low byte while the snapshot's pixels have it in the high
        // one, so red and blue are swapped before comparing.
        const uint32_t marked = win::swapRedBlue(colours.back) & 0xFFFFFF;
        // The columns of the edit's text row drawn in the selection's colour, and whether the caret's
        // column (x) is drawn in the field's ink or the selection's.
        auto markedColumns = [&] {
            // A new snapshot is taken on each call, with no repaint asked for and no messages
            // pumped, so a selection that was merely waiting to be drawn would be missed.
            WindowShot shot(form->Handle());
            int n = 0;
            // The edit spans 10 to 160, and three columns at each side are left out to stay clear
            // of its border. Row 20 runs through the middle of the text.
            for (int x = 13; x < 157; ++x)
                n += shot.at(x, 20) == marked;
            return n;
        };
        // A key to press, with its shift state, and what the edit must report afterwards.
        struct Step {
            WORD key;
            unsigned shift;
            int selStart, selLength, caret;
        };
        // The steps build on each other, so their order matters. Shift+Home selects all 11
        // characters backwards with 11 as the fixed end; Shift+Right moves the caret to 1 and
        // leaves 10. An arrow without Shift drops the selection and goes to its edge: from 9 to 11
        // selected, Right gives 11, not 10.
        const Step steps[] = {
            {VK_HOME, win::Shift, 0, 11, 0}, {VK_RIGHT, win::Shift, 1, 10, 1},
            {VK_END, win::Shift, 11, 0, 11}, {VK_LEFT, win::Shift, 10, 1, 10},
            {VK_LEFT, win::Shift, 9, 2, 9},  {VK_RIGHT, 0, 11, 0, 11},
            {VK_HOME, 0, 0, 0, 0},           {VK_END, win::Shift, 0, 11, 11},
            {VK_LEFT, 0, 0, 0, 0},
        };
        int before = markedColumns();
        EXPECT_EQ(before, 0);
        for (const Step& s : steps) {
            win::pressKey(s.key, s.shift);
            EXPECT_EQ(edit->SelStart(), s.selStart) << s.key << " " << s.shift;
            EXPECT_EQ(edit->SelLength(), s.selLength) << s.key << " " << s.shift;
            EXPECT_EQ(edit->CaretPos(), s.caret) << s.key << " " << s.shift;
            int now = markedColumns();
            // Seen at once: the marked width grows and shrinks with the selection, none without one.
            EXPECT_EQ(now > 0, s.selLength > 0) << s.key << " " << s.shift << " on " << std::hex << field;
            // Widths are compared only between two steps that both have a selection; the appearing
            // and vanishing of the mark is covered by the check above.
            if (s.selLength > 0 && before > 0) {
                EXPECT_NE(now, before) << s.key << " " << s.shift;
            }
            before = now;
        }
        // The caret is one column of the text's ink, at its place: after Shift+Home at the start, on the
        // selection in its ink; the old caret at the end gone.
        edit->SetSelStart(11);
        WindowShot atEnd(form->Handle());
        win::pressKey(VK_HOME, win::Shift);
        WindowShot atStart(form->Handle());
        uint32_t ink = field == 0xFFFFFFu ? 0u : 0xF0F0F0u;
        int endColumn = -1;
        // A column with ink in both rows is taken for the caret, and the last one found wins. That
        // is the caret and not a letter, as it stands to the right of the text.
        for (int x = 13; x < 157; ++x)
            if (atEnd.at(x, 15) == ink && atEnd.at(x, 22) == ink)
                endColumn = x;
        ASSERT_GT(endColumn, 13);
        EXPECT_NE(atStart.at(endColumn, 15), ink) << "the caret left the end";
        EXPECT_EQ(atStart.at(13, 15), win::swapRedBlue(colours.ink) & 0xFFFFFF) << "the caret at the start";
        // The caret moves from 0 to 1 while the other end stays at 11, so Delete removes
        // everything after the h.
        win::pressKey(VK_RIGHT, win::Shift);
        win::pressKey(VK_DELETE);
        EXPECT_EQ(edit->Text(), u"h");
    }
}

// The item marked in an open combo box list and in a list box reads as selected text does: the selection's
// colours, whose text keeps 4.5:1 (white on the system blue kept just under it), on a light and a dark list.
TEST(Painting, ListsMarkTheirItemAsSelectedTextIs) {
    for (uint32_t field : {0xFFFFFFu, 0x3C3C3Cu}) {
        TObjectPtr<TForm> form = NewObject<TForm>(nullptr);
        form->SetBounds(0, 0, 300, 160);
        auto* combo = new TComboBox(form.get());
        auto* list = new TListBox(form.get());
        // The element type is spelled out because the two pointers have different types, from
        // which no common list type would be deduced.
        for (TWinControl* c : std::initializer_list<TWinControl*>{combo, list}) {
            c->SetParent(form.get());
            c->SetColor(TColorOf(field));
            c->Font()->SetColor(field == 0xFFFFFFu ? clBlack : TColorOf(0xF0F0F0));
        }
        combo->SetBounds(10, 10, 120, 21);
        combo->Style = csDropDownList;
        combo->Items()->SetText(u"one\ntwo");
        combo->SetItemIndex(0);
        list->SetBounds(150, 10, 120, 80);
        list->Items()->SetText(u"one\ntwo");
        list->SetItemIndex(1);
        form->Show();
        combo->SetFocus();
        // The list must be open before the snapshot is taken, as the marked item is looked for in
        // it.
        combo->SetDroppedDown(true);
        WindowShot shot(form->Handle());
        win::SelectionColors colours = win::selectionColors(COLORREF(field));
        const uint32_t marked = win::swapRedBlue(colours.back) & 0xFFFFFF;
        // The marked pixels, and within the box around them the text's: those that read at 4.5:1 on the mark.
        auto count = [&](int left, int right, bool text) {
            // The box starts turned inside out, so the first marked pixel sets all four sides. If
            // nothing is marked it stays that way, the second pair of loops does not run and the
            // count is 0.
            int l = right, t = 100, r = left, b = 10, n = 0;
            for (int y = 10; y < 100; ++y)
                for (int x = left; x < right; ++x)
                    if (shot.at(x, y) == marked) {
                        ++n;
                        l = std::min(l, x), t = std::min(t, y), r = std::max(r, x), b = std::max(b, y);
                    }
            if (!text)
                return n;
            n = 0;
            for (int y = t + 1; y < b; ++y)
                for (int x = l + 1; x < r; ++x)
                    n += win::contrastRatio(win::swapRedBlue(shot.at(x, y)), colours.back) >= 4.5;
            return n;
        };
        // The combo box and the list box lie in separate column ranges, 10 to 130 and 150 to 270,
        // so the mark of one cannot be counted for the other.
        EXPECT_GT(count(10, 130, false), 100) << std::hex << field << ": the combo box's list";
        EXPECT_GT(count(10, 130, true), 0) << std::hex << field;
        EXPECT_GT(count(150, 270, false), 100) << std::hex << field << ": the list box";
        EXPECT_GT(count(150, 270, true), 0) << std::hex << field;
    }
}

TEST(Painting, FormWithStandardControlsToPng) {
    TObjectPtr<TForm> form = NewObject<TForm>(nullptr);
    form->SetBounds(0, 0, 320, 230);
    form->SetCaption(u"Sample");
    // Each control gets the form as parent before its bounds, which are relative to that parent.
    // The owner was already given when the control was created.
    auto place = [&](TControl* c, int x, int y, int w, int h) {
        c->SetParent(form.get());
        c->SetBounds(x, y, w, h);
    };
    auto* label = new TLabel(form.get());
    label->SetCaption(u"Name:");
    place(label, 10, 14, 60, 16);
    auto* edit = new TEdit(form.get());
    edit->SetText(u"Wall 1");
    place(edit, 80, 10, 150, 21);
    auto* check = new TCheckBox(form.get());
    check->SetCaption(u"Load-bearing");
    check->SetChecked(true);
    place(check, 80, 40, 150, 17);
    auto* combo = new TComboBox(form.get());
    combo->Items()->SetText(u"Concrete\nBrick");
    combo->SetItemIndex(0);
    place(combo, 80, 65, 150, 21);
    auto* list = new TListBox(form.get());
    list->Items()->SetText(u"Level 1\nLevel 2\nRoof");
    list->SetItemIndex(1);
    place(list, 80, 95, 150, 60);
    auto* panel = new TPanel(form.get());
    panel->SetCaption(u"Status");
    place(panel, 10, 165, 300, 25);
    auto* ok = new TButton(form.get());
    ok->SetCaption(u"OK");
    ok->Default = true;
    place(ok, 155, 197, 75, 25);
    auto* cancel = new TButton(form.get());
    cancel->SetCaption(u"Cancel");
    place(cancel, 235, 197, 75, 25);
    auto file = std::filesystem::path(METROLIS_BINARY_DIR) / "vcl-standard-controls.png";
    // The form is never shown here: saving has to paint it and its controls without a visible
    // window.
    ASSERT_TRUE(form->SaveToPng(UnicodeString::fromUtf8(file.string())));
    // The size only proves that a picture of some substance was written. How the controls look is
    // left to whoever opens the file.
    EXPECT_GT(std::filesystem::file_size(file), 1000u);
}

} // namespace
