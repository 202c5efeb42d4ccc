// The spin edit and the drop-down button as a user drives them: by keys, typed digits and the mouse,
// within the spin edit's bounds; the button's menu opens from its arrow or as a whole, by mouse and keys,
// and its body still runs its command.
#include "platform/dx/cxButtons.h"
#include "platform/dx/cxSpinEdit.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Win_accessibility.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Form : ::testing::Test {
    TObjectPtr<TForm> form = NewObject<TForm>(nullptr);
    TEdit* other = new TEdit(form.get());
    void SetUp() override {
        form->SetBounds(100, 100, 400, 200);
        other->SetParent(form.get());
        other->SetBounds(200, 100, 100, 21);
        form->Show();
    }
};

struct SpinEdit : Form {
    TcxSpinEdit* spin = new TcxSpinEdit(form.get());
    std::vector<int> changes;
    void SetUp() override {
        Form::SetUp();
        spin->SetParent(form.get());
        spin->SetBounds(10, 10, 60, 22);
        spin->Properties.MinValue = 1;
        spin->Properties.MaxValue = 8;
        spin->SetValue(3);
        spin->Properties.OnChange = [this](TObject*) {
            changes.push_back(spin->Value());
        };
        spin->SetFocus();
    }
};

struct DropDownButton : Form {
    TPopupMenu* menu = new TPopupMenu(form.get());
    TcxButton* button = new TcxButton(form.get());
    int commands = 0, chosen = 0;
    void SetUp() override {
        Form::SetUp();
        auto* item = new TMenuItem(form.get());
        item->Caption = u"Restore";
        item->OnClick = [this](TObject*) {
            ++chosen;
        };
        menu->Items()->Add(item);
        button->SetParent(form.get());
        button->SetCaption(u"Update");
        button->SetBounds(10, 10, 100, 25);
        button->DropDownMenu = menu;
        button->OnClick = [this](TObject*) {
            ++commands;
        };
    }
};

} // namespace

TEST_F(SpinEdit, KeysStepWithinTheBoundsAndTellEachChange) {
    struct Case {
        UINT key;
        int expected;
    };
    // From 3: up twice, a page up stops at the top, down once, a page down stops at the bottom.
    for (Case c : {Case{VK_UP, 4}, Case{VK_UP, 5}, Case{VK_PRIOR, 8}, Case{VK_UP, 8}, Case{VK_DOWN, 7},
                   Case{VK_NEXT, 1}, Case{VK_DOWN, 1}}) {
        win::pressKey(c.key);
        EXPECT_EQ(spin->Value(), c.expected) << "key " << c.key;
        EXPECT_EQ(spin->Text(), IntToStr(c.expected));
    }
    EXPECT_EQ(changes, (std::vector<int>{4, 5, 8, 7, 1})) << "a step that stays at a bound changes nothing";
}

TEST_F(SpinEdit, TypedDigitsCountAtOnceWithinTheBoundsAndAreBroughtBackWithinThemOnLeaving) {
    // The focus selected the whole number: a digit replaces it; letters are not taken.
    win::typeText(u"6x");
    EXPECT_EQ(spin->Text(), u"6");
    EXPECT_EQ(spin->Value(), 6);
    // A number above the maximum waits; leaving the edit puts the maximum in its place.
    win::typeText(u"5");
    EXPECT_EQ(spin->Text(), u"65");
    EXPECT_EQ(spin->Value(), 6);
    other->SetFocus();
    EXPECT_EQ(spin->Value(), 8);
    EXPECT_EQ(spin->Text(), u"8");
    // An emptied field gets its value back on Enter.
    spin->SetFocus();
    win::pressKey(VK_BACK);
    EXPECT_EQ(spin->Text(), u"");
    win::pressKey(VK_RETURN);
    EXPECT_EQ(spin->Text(), u"8");
    EXPECT_EQ(changes, (std::vector<int>{6, 8}));
}

// Only digits are taken as typed, and whatever number they make, past the integer's range too, is put
// back within the bounds when the edit is left.
TEST_F(SpinEdit, AnyTypedNumberIsPutBackWithinTheBounds) {
    struct Case {
        const char16_t* typed;
        int value;
    };
    for (Case c :
         {Case{u"99999999999", 8}, Case{u"99999999999999999999999", 8}, Case{u"9", 8}, Case{u"12", 8},
          Case{u"3.5", 8}, Case{u"-3", 3}, Case{u"0", 1}, Case{u"0000000000000000000002", 2}}) {
        spin->SetValue(3);
        spin->SetFocus();
        spin->SelectAll();
        win::typeText(c.typed);
        other->SetFocus();
        EXPECT_EQ(spin->Value(), c.value) << win::toUtf8(c.typed);
        EXPECT_EQ(spin->Text(), IntToStr(c.value)) << win::toUtf8(c.typed);
    }
}

// Typing a long number paints the field at each key, measuring and drawing only what shows.
TEST_F(SpinEdit, TypingALongNumberPlacesOnlyWhatShows) {
    const size_t typed = 4000;
    uint64_t before = win::placedTextUnits();
    win::typeText(std::u16string(typed, u'7'));
    EXPECT_EQ(spin->Text().Length(), int(typed));
    EXPECT_LT(win::placedTextUnits() - before, 200 * typed);
    other->SetFocus();
    EXPECT_EQ(spin->Value(), 8);
}

TEST_F(SpinEdit, TheArrowButtonsStepUpAndDownAndAValueSetOutsideTheBoundsIsKeptWithin) {
    HWND window = spin->Handle();
    int arrows = spin->Width() - TcxSpinEdit::ButtonWidth / 2;
    win::clickWindow(window, arrows, 4);
    EXPECT_EQ(spin->Value(), 4);
    win::clickWindow(window, arrows, spin->Height() - 4);
    win::clickWindow(window, arrows, spin->Height() - 4);
    EXPECT_EQ(spin->Value(), 2);
    // A click on the number itself steps nothing.
    win::clickWindow(window, 5, 5);
    EXPECT_EQ(spin->Value(), 2);
    spin->SetValue(9);
    EXPECT_EQ(spin->Value(), 8);
    spin->SetValue(-3);
    EXPECT_EQ(spin->Value(), 1);
}

TEST_F(DropDownButton, ASplitButtonsArrowOpensTheMenuAndItsBodyRunsTheCommand) {
    button->Kind = cxbkDropDownButton;
    win::clickWindow(button->Handle(), 95, 12);
    EXPECT_TRUE(button->DroppedDown());
    EXPECT_EQ(commands, 0) << "the arrow runs no command";
    win::pressKey(VK_DOWN);
    win::pressKey(VK_RETURN);
    EXPECT_FALSE(button->DroppedDown());
    EXPECT_EQ(chosen, 1);
    EXPECT_TRUE(button->Focused()) << "the focus goes back to the button";

    win::clickWindow(button->Handle(), 20, 12);
    EXPECT_EQ(commands, 1);
    EXPECT_FALSE(button->DroppedDown());
    // Space presses the body; Alt+Down and F4 open the menu, and Esc closes it again.
    win::pressKey(VK_SPACE);
    EXPECT_EQ(commands, 2);
    for (UINT key : {UINT(VK_DOWN), UINT(VK_F1 + 3)}) {
        win::pressKey(key, key == VK_DOWN ? win::Alt : win::NoShift);
        EXPECT_TRUE(button->DroppedDown()) << key;
        win::pressKey(VK_ESCAPE);
        EXPECT_FALSE(button->DroppedDown());
    }
    EXPECT_EQ(commands, 2);
    EXPECT_EQ(chosen, 1);
}

TEST_F(DropDownButton, AWholeDropDownButtonOpensItsMenuWhereverPressedAndRunsNoCommand) {
    button->Kind = cxbkDropDown;
    for (int x : {10, 95}) {
        win::clickWindow(button->Handle(), x, 12);
        EXPECT_TRUE(button->DroppedDown()) << x;
        win::pressKey(VK_ESCAPE);
    }
    for (UINT key : {UINT(VK_SPACE), UINT(VK_RETURN)}) {
        win::pressKey(key);
        EXPECT_TRUE(button->DroppedDown()) << key;
        win::pressKey(VK_ESCAPE);
    }
    EXPECT_EQ(commands, 0);
    // A plain button has no menu to open: Alt+Down moves on as in any dialog.
    button->Kind = cxbkStandard;
    button->SetFocus();
    win::pressKey(VK_DOWN, win::Alt);
    EXPECT_FALSE(button->DroppedDown());
}

TEST_F(SpinEdit, ReadsAsASpinButtonNamedByItsLabelWithItsNumberAsValue) {
    auto* label = new TLabel(form.get());
    label->SetParent(form.get());
    label->SetCaption(u"Expand to &level:");
    label->SetBounds(80, 60, 90, 16); // elsewhere: it names the edit by its FocusControl
    label->SetFocusControl(spin);
    std::vector<std::u16string> lines = win::readAccessible(spin->Handle());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(win::toUtf8(lines[0]), "\"Expand to level\" spin button, focused focusable, value \"3\"");
}
