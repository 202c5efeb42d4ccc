// What a keyboard and screen-reader user gets from the standard controls: the button Enter presses is
// the one that looks so, a group of radio buttons is one tab stop walked by arrows, check boxes and radio
// buttons tell a reader whether they are checked, the context menu key opens the menu a right click
// opens and the menu is driven by keys, and a hint shows the key of its command.
#include "platform/vcl/ActnList.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win/Win_accessibility.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Dialog : ::testing::Test {
    TObjectPtr<TForm> form = NewObject<TForm>(nullptr);
    TButton* ok = button(u"OK", 100);
    TButton* cancel = button(u"Cancel", 180);
    std::vector<std::string> pressed;

    TButton* button(const char16_t* caption, int left) {
        auto* b = new TButton(form.get());
        b->SetParent(form.get());
        b->SetName(caption);
        b->SetCaption(caption);
        b->SetBounds(left, 150, 75, 25);
        b->OnClick = [this, caption](TObject*) {
            pressed.push_back(win::toUtf8(caption));
        };
        return b;
    }
    void SetUp() override {
        form->SetBounds(100, 100, 300, 200);
        ok->Default = true;
    }
    // The accessible line of a control: what a screen reader says of it.
    static std::string read(TWinControl* control) {
        auto lines = win::readAccessible(control->Handle());
        return lines.empty() ? std::string() : win::toUtf8(lines.front());
    }
    // A pixel of the control as the form shows it (0xRRGGBB).
    uint32_t pixel(TControl* control, int x, int y) {
        HBITMAP shot = win::snapshotWindow(form->Handle());
        int w, h, stride;
        uint32_t* bits = win::bitmapBits(shot, &w, &h, &stride);
        uint32_t p = bits[(control->Top() + y) * stride + control->Left() + x] & 0xFFFFFF;
        DeleteObject(shot);
        return p;
    }
};

} // namespace

TEST_F(Dialog, TheButtonEnterPressesIsTheOneThatLooksAndReadsAsTheDefault) {
    auto* edit = new TEdit(form.get());
    edit->SetParent(form.get());
    edit->SetBounds(10, 10, 100, 21);
    form->Show();
    edit->SetFocus();
    constexpr uint32_t Accent = 0x0078D7;
    EXPECT_EQ(pixel(ok, 1, 12), Accent) << "the default button's inner frame";
    EXPECT_NE(pixel(cancel, 1, 12), Accent);
    EXPECT_NE(read(ok).find("push button, default focusable"), std::string::npos) << read(ok);

    // Tab to Cancel: it takes the look, OK gives it up, and Enter presses Cancel.
    win::pressKey(VK_TAB);
    win::pressKey(VK_TAB);
    ASSERT_TRUE(cancel->Focused());
    EXPECT_EQ(pixel(cancel, 1, 12), Accent) << "repainted when it took the focus";
    EXPECT_NE(pixel(ok, 1, 12), Accent) << "repainted when another button took the focus";
    EXPECT_NE(read(cancel).find("focused default"), std::string::npos) << read(cancel);
    EXPECT_EQ(read(ok).find("default"), std::string::npos) << read(ok);
    win::pressKey(VK_RETURN);
    EXPECT_EQ(pressed, std::vector<std::string>{"Cancel"});

    // Back in the edit, Enter presses OK again; a disabled default button is neither pressed nor marked.
    edit->SetFocus();
    win::pressKey(VK_RETURN);
    EXPECT_EQ(pressed.back(), "OK");
    ok->SetEnabled(false);
    EXPECT_EQ(read(ok).find("default"), std::string::npos) << read(ok);
    EXPECT_EQ(form->DefaultButton(), nullptr);
}

TEST_F(Dialog, ARadioGroupIsOneTabStopAndArrowsMoveAndChoose) {
    std::vector<TRadioButton*> radios;
    for (const char16_t* caption : {u"All", u"Active", u"Selected"}) {
        auto* r = new TRadioButton(form.get());
        r->SetParent(form.get());
        r->SetCaption(caption);
        r->SetBounds(10, 10 + 20 * int(radios.size()), 100, 17);
        // The group comes first in the tab order, the buttons after it.
        r->SetTabOrder(int(radios.size()));
        radios.push_back(r);
    }
    form->Show();
    ok->SetFocus();
    // None checked: Tab stops at the group's first button only.
    win::pressKey(VK_TAB); // Cancel
    win::pressKey(VK_TAB);
    EXPECT_TRUE(radios[0]->Focused());
    win::pressKey(VK_TAB);
    EXPECT_TRUE(ok->Focused()) << "Tab leaves the group";

    // Arrows move over the group, wrapping, and check the button they reach.
    radios[0]->SetFocus();
    win::pressKey(VK_DOWN);
    EXPECT_TRUE(radios[1]->Focused());
    EXPECT_TRUE(radios[1]->Checked());
    win::pressKey(VK_UP);
    win::pressKey(VK_UP);
    EXPECT_TRUE(radios[2]->Focused());
    EXPECT_TRUE(radios[2]->Checked());
    EXPECT_FALSE(radios[1]->Checked());
    EXPECT_NE(read(radios[2]).find("radio button, focused checked focusable"), std::string::npos)
        << read(radios[2]);
    EXPECT_NE(read(radios[0]).find("radio button, focusable"), std::string::npos);
    EXPECT_EQ(read(radios[0]).find("checked"), std::string::npos);

    // Checked, the group's stop is its checked button, from either side.
    ok->SetFocus();
    win::pressKey(VK_TAB, win::Shift);
    EXPECT_TRUE(radios[2]->Focused());
    cancel->SetFocus();
    win::pressKey(VK_TAB);
    EXPECT_TRUE(radios[2]->Focused());
}

TEST_F(Dialog, ACheckBoxReadsItsStateAndShowsItsFocus) {
    auto* check = new TCheckBox(form.get());
    check->SetParent(form.get());
    check->SetCaption(u"Add views");
    check->SetBounds(10, 10, 120, 19);
    check->AllowGrayed = true;
    form->Show();
    auto shot = [&] {
        std::vector<uint32_t> pixels;
        for (int y = 0; y < check->Height(); ++y)
            for (int x = 14; x < check->Width(); ++x)
                pixels.push_back(pixel(check, x, y));
        return pixels;
    };
    std::vector<uint32_t> unfocused = shot();
    check->SetFocus();
    std::vector<uint32_t> focused = shot();
    int marked = 0;
    for (size_t i = 0; i < focused.size(); ++i)
        marked += focused[i] != unfocused[i];
    EXPECT_GT(marked, 40) << "a dotted frame around the caption";
    const char* reads[] = {"check box, focused focusable", "check box, focused mixed focusable",
                           "check box, focused checked focusable"};
    for (const char* expected : reads) {
        EXPECT_NE(read(check).find(expected), std::string::npos) << read(check);
        win::pressKey(VK_SPACE);
    }
    check->SetState(cbUnchecked);
    ok->SetFocus();
    EXPECT_EQ(shot(), unfocused) << "the frame goes with the focus";
}

namespace {

struct ContextKey : Dialog {
    TPopupMenu* menu = new TPopupMenu(form.get());
    TEdit* edit = new TEdit(form.get());
    std::vector<std::string> ran;
    void SetUp() override {
        Dialog::SetUp();
        edit->SetParent(form.get());
        edit->SetBounds(10, 10, 100, 21);
        form->PopupMenu = menu;
        for (const char16_t* name : {u"itemCopy", u"-", u"itemDisabled", u"itemPaste"}) {
            auto* item = new TMenuItem(form.get());
            item->Caption = name;
            item->Enabled = std::u16string(name) != u"itemDisabled";
            item->OnClick = [this, name](TObject*) {
                ran.push_back(win::toUtf8(name));
            };
            menu->Items()->Add(item);
        }
        form->Show();
        edit->SetFocus();
    }
};

} // namespace

TEST_F(ContextKey, AppsAndShiftF10OpenTheMenuThatKeysDrive) {
    struct Case {
        WORD key;
        int shift;
        std::vector<WORD> inMenu;
        std::vector<std::string> ran;
    };
    const Case cases[] = {
        {VK_APPS, 0, {VK_DOWN, VK_RETURN}, {"itemCopy"}},
        // Up from none is the last; the separator and the disabled item are passed over.
        {VK_F1 + 9, win::Shift, {VK_UP, VK_UP, VK_RETURN}, {"itemCopy"}},
        {VK_APPS, 0, {VK_UP, VK_SPACE}, {"itemPaste"}},
        {VK_APPS, 0, {VK_DOWN, VK_ESCAPE}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        ran.clear();
        win::pressKey(c.key, c.shift);
        ASSERT_NE(menu->MenuWindow(), nullptr);
        EXPECT_EQ(menu->PopupComponent, edit);
        EXPECT_EQ(GetFocus(), menu->MenuWindow()) << "the open menu has the keyboard";
        for (WORD key : c.inMenu)
            win::pressKey(key);
        EXPECT_EQ(menu->MenuWindow(), nullptr);
        EXPECT_EQ(ran, c.ran);
        EXPECT_TRUE(edit->Focused()) << "the focus goes back";
    }
    // F10 alone and Ctrl+Apps open nothing.
    win::pressKey(VK_F1 + 9);
    win::pressKey(VK_APPS, win::Ctrl);
    EXPECT_EQ(menu->MenuWindow(), nullptr);
}

TEST(ShortCutText, NamesTheKeysAsMenusAndHintsShowThem) {
    const std::pair<TShortCut, const char16_t*> cases[] = {
        {ShortCut('U', ssCtrl | ssShift), u"Ctrl+Shift+U"},
        {ShortCut(VK_DELETE, ssCtrl | ssShift), u"Ctrl+Shift+Del"},
        {ShortCut(VK_INSERT, 0), u"Ins"},
        {ShortCut('1', ssAlt), u"Alt+1"},
        {ShortCut(VK_F1 + 1, 0), u"F2"},
        {ShortCut(VK_BACK, ssCtrl), u"Ctrl+Backspace"},
        {scNone, u""},
    };
    for (auto [shortCut, text] : cases)
        EXPECT_EQ(ShortCutToText(shortCut), UnicodeString(text)) << shortCut;

    TObjectPtr<TForm> form = NewObject<TForm>(nullptr);
    auto* plain = new TButton(form.get());
    plain->Hint = u"Update colours";
    plain->HintShortCut = ShortCut('U', ssCtrl);
    EXPECT_EQ(plain->HintText(), u"Update colours (Ctrl+U)");
    auto* withAction = new TButton(form.get());
    auto* action = new TAction(form.get());
    action->ShortCut = ShortCut('D', ssCtrl | ssShift);
    withAction->Action = action;
    withAction->Hint = u"Restore default settings";
    EXPECT_EQ(withAction->HintText(), u"Restore default settings (Ctrl+Shift+D)");
    withAction->Action = nullptr;
    EXPECT_EQ(withAction->HintText(), u"Restore default settings");
}
