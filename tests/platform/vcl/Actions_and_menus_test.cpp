// Actions reached from the keyboard and kept up to date while the application is idle, and popup menus
// that open as a window of items which paint themselves and are clicked by the user.
#include "platform/vcl/ActnList.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win/Win_accessibility.h"

#include "tests/support/Scripted_input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using testing_support::Script;

// The form is declared first because the list is built with it as owner. SetUp leaves the form
// hidden, so a test can still add actions, reparent the edit or give the form to ShowModal before
// anything takes the focus.
struct Actions : ::testing::Test {
    TObjectPtr<TForm> form = NewObject<TForm>(nullptr);
    TActionList* list = new TActionList(form.get());
    TEdit* edit = nullptr;
    // Names in the order the actions ran, so one comparison checks both which actions ran and
    // which came first.
    std::vector<std::string> ran;
    void SetUp() override {
        form->SetBounds(100, 100, 300, 200);
        edit = new TEdit(form.get());
        edit->SetParent(form.get());
        edit->SetBounds(10, 10, 100, 20);
    }
    // The name is captured by value because the handler runs long after this call has returned.
    // The action is owned by the form but found through the list; a test may move it to another
    // list afterwards.
    TAction* action(const std::string& name, TShortCut shortCut) {
        auto* a = new TAction(form.get());
        a->ShortCut = shortCut;
        a->SetActionList(list);
        a->OnExecute = [this, name](TObject*) {
            ran.push_back(name);
        };
        return a;
    }
};

} // namespace

TEST(ShortCuts, KeepTheStoredCodes) {
    struct Case {
        WORD key;
        TShiftState shift;
        TShortCut code;
    };
    // A code is the key plus one bit for each modifier: 0x4000 for Ctrl, 0x2000 for Shift and
    // 0x8000 for Alt. Ctrl+Up is 16384 + 38 = 16422, Alt+1 is 32768 + 49 = 32817, and Ctrl+Shift+U
    // is 0x4000 + 0x2000 + 0x55 = 0x6055.
    const Case cases[] = {{VK_INSERT, 0, 45},     {VK_DELETE, 0, 46},
                          {VK_UP, ssCtrl, 16422}, {VK_DOWN, ssCtrl, 16424},
                          {'1', ssAlt, 32817},    {VK_DELETE, ssCtrl, 16430},
                          {'M', ssCtrl, 16461},   {'U', ssCtrl | ssShift, 0x6055}};
    for (const Case& c : cases)
        EXPECT_EQ(ShortCut(c.key, c.shift), c.code) << c.key;
}

TEST_F(Actions, AShortCutRunsItsEnabledActionBeforeTheFocusedControlSeesTheKey) {
    action("up", ShortCut(VK_UP, ssCtrl));
    action("alt1", ShortCut('1', ssAlt));
    TAction* remove = action("remove", ShortCut(VK_DELETE, 0));
    // Disabled while the edit has the focus: Del then edits the text.
    remove->OnUpdate = [&](TObject*) {
        // The test does not call this handler itself, so Del reaches the edit only if the update
        // has run by the time the key is handled.
        remove->Enabled = !edit->Focused();
    };
    form->Show();
    edit->SetFocus();
    // Home puts the caret before "ab", the two shortcuts leave the text alone, and Del then
    // removes the "a". The later "1" is typed at the same caret, which gives "1b".
    win::typeText(u"ab");
    win::pressKey(VK_HOME);
    win::pressKey(VK_UP, win::Ctrl);
    win::pressKey('1', win::Alt);
    win::pressKey(VK_DELETE);
    EXPECT_EQ(ran, (std::vector<std::string>{"up", "alt1"}));
    EXPECT_EQ(edit->Text(), u"b") << "Del reached the edit";
    win::pressKey('1');
    EXPECT_EQ(edit->Text(), u"1b") << "the key without Alt is a character";

    // Freed actions leave the list; a freed list leaves its actions.
    delete remove;
    EXPECT_EQ(list->ActionCount(), 2);
    // Fetched before the list is deleted, since the action must outlive the list for the next
    // check to read it.
    TAction* up = list->Actions(0);
    delete list;
    EXPECT_EQ(up->ActionList(), nullptr);
    // The action still exists and keeps its shortcut, but without a list the key no longer finds
    // it, so the count stays at two.
    win::pressKey(VK_UP, win::Ctrl);
    EXPECT_EQ(ran.size(), 2u);
}

TEST_F(Actions, AFramesActionsComeBeforeItsFormsAndADisabledOneLetsTheKeyOutward) {
    auto* frame = new TForm(form.get()); // a frame placed on the form, with actions of its own
    frame->BorderStyle = bsNone;
    frame->SetParent(form.get());
    frame->SetBounds(0, 40, 200, 100);
    // With the edit inside the frame, a key pressed in it meets the frame's actions first and the
    // form's after them.
    edit->SetParent(frame);
    auto* inner = new TActionList(frame);
    // The helper puts the action in the form's list, and the next line moves it to the frame's.
    // Its owner remains the form.
    TAction* innerRefresh = action("inner refresh", ShortCut('R', ssCtrl));
    innerRefresh->SetActionList(inner);
    action("outer refresh", ShortCut('R', ssCtrl));
    action("next page", ShortCut(VK_RIGHT, ssCtrl | ssShift));
    form->Show();
    frame->Show();
    edit->SetFocus();
    win::pressKey('R', win::Ctrl);
    win::pressKey(VK_RIGHT, win::Ctrl | win::Shift);
    // The first Ctrl+R stops at the frame. Ctrl+Shift+Right matches nothing there and goes on to
    // the form. With the inner action disabled, the second Ctrl+R also goes on and runs the outer
    // one.
    innerRefresh->Enabled = false;
    win::pressKey('R', win::Ctrl);
    EXPECT_EQ(ran, (std::vector<std::string>{"inner refresh", "next page", "outer refresh"}));
}

TEST_F(Actions, UpdatesRunWhenTheModalLoopWaitsForInput) {
    // Without a shortcut no key can reach this action, so the updates seen here come from the
    // waiting loop.
    TAction* a = action("a", scNone);
    std::vector<bool> seen; // whether the edit had the focus at each update
    a->OnUpdate = [&](TObject*) {
        seen.push_back(edit->Focused());
    };
    // The steps are queued before ShowModal because that call holds the test until the form
    // closes. A failed ASSERT inside a step leaves just that step, not the test.
    Script user;
    user.then([&] {
        ASSERT_FALSE(seen.empty()) << "updated before the first action of the user";
        // Dropping the earlier updates means that the next step can pass only if another update
        // ran after the focus moved.
        seen.clear();
        edit->SetFocus();
    });
    user.then([&] {
        ASSERT_FALSE(seen.empty());
        EXPECT_TRUE(seen.back());
    });
    form->ShowModal();
}

namespace {

// Clicks and the drawing handlers write to the same log, so their order relative to each other can
// be checked.
struct Popup : ::testing::Test {
    TPopupMenu menu{nullptr};
    std::vector<std::string> log;
    // The name serves twice: tests find the item's window by it, and the click handler logs it.
    // The handler keeps the pointer and not a copy of the text, so pass a string literal.
    TMenuItem* add(const char16_t* caption, const char16_t* name) {
        auto* item = new TMenuItem(nullptr);
        item->Caption = caption;
        item->SetName(name);
        item->OnClick = [this, name](TObject*) {
            log.push_back("click " + win::toUtf8(name));
        };
        menu.Items()->Add(item);
        return item;
    }
    static uint32_t pixel(HWND window, int x, int y) {
        HBITMAP shot = win::snapshotWindow(window);
        int w, h, stride;
        uint32_t* bits = win::bitmapBits(shot, &w, &h, &stride);
        // The stride counts pixels, not bytes, as it indexes 32-bit values. The value is read
        // before the bitmap that holds it is deleted, and the mask below drops the alpha byte.
        uint32_t p = bits[y * stride + x];
        DeleteObject(shot);
        return p & 0xFFFFFF;
    }
};

} // namespace

TEST_F(Popup, OwnerDrawnItemsAreMeasuredPaintedAndClickedInTheMenuWindow) {
    menu.OwnerDraw = true;
    TMenuItem* random = add(u"Random", u"itemRandom");
    // The separator gets no handlers, so it adds nothing to the log when the menu is painted or
    // when it is clicked.
    add(u"-", u"line");
    TMenuItem* preset = add(u"Preset", u"itemPreset");
    for (TMenuItem* item : {random, preset}) {
        // Only the width is set. The height stays as the menu passed it in, which is the 22 in the
        // logged sizes.
        item->OnMeasureItem = [](TObject*, TCanvas*, int& width, int&) {
            width = 150;
        };
        item->OnDrawItem = [this](TObject* sender, TCanvas* canvas, const TRect& rect, bool selected) {
            log.push_back("draw " +
                          win::toUtf8(std::u16string(static_cast<TMenuItem*>(sender)->Name().c_str())) + " " +
                          std::to_string(rect.Width()) + "x" + std::to_string(rect.Height()) +
                          (selected ? " selected" : ""));
            // A TColor holds red in its low byte, while the snapshot holds it in the high one of
            // the three, so this 0x0000FF is read back as 0xFF0000.
            canvas->Brush()->SetColor(TColorOf(0x0000FF)); // red
            canvas->FillRect(TRect(rect.left + 4, rect.top + 4, rect.right - 4, rect.bottom - 4));
        };
    }
    // Popup returns with the menu still open, which lets the test inspect the window and click in
    // it.
    menu.Popup(300, 200);
    HWND window = menu.MenuWindow();
    ASSERT_NE(window, nullptr);
    win::WindowInfo info = win::windowInfo(window);
    EXPECT_EQ(info.className, u"#32768");
    EXPECT_EQ(std::make_pair(info.x, info.y), std::make_pair(300, 200));
    EXPECT_EQ(info.width, 154) << "the measured width and the frame";
    HWND item = win::findWindow(u"itemPreset", window);
    ASSERT_NE(item, nullptr);
    win::WindowInfo itemInfo = win::windowInfo(item);
    EXPECT_EQ(pixel(window, 10, itemInfo.y + 10), 0xFF0000u) << "painted by the item (0xAARRGGBB)";
    // Each item once, in whatever order the window system paints them.
    std::sort(log.begin(), log.end());
    EXPECT_EQ(log, (std::vector<std::string>{"draw itemPreset 150x22", "draw itemRandom 150x22"}));

    // The paints from opening the menu are dropped, so that the first entry after the click on the
    // preset can be its selected drawing.
    log.clear();
    win::clickWindow(win::findWindow(u"line", window), 5, 3);
    EXPECT_TRUE(log.empty()) << "the separator does nothing";
    win::clickWindow(item, 5, 5);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "click itemPreset");
    EXPECT_EQ(log.front(), "draw itemPreset 150x22 selected")
        << "the item under the pointer is drawn selected first";
    EXPECT_EQ(menu.MenuWindow(), nullptr);
    EXPECT_FALSE(IsWindow(window)) << "closed before the command ran";
}

TEST_F(Popup, PlainItemsShowTheirTextAndAMenuOpensOnce) {
    add(u"&Copy", u"itemCopy")->Enabled = false;
    add(u"Paste", u"itemPaste");
    menu.Popup(10, 10);
    HWND first = menu.MenuWindow();
    EXPECT_EQ(win::windowInfo(win::findWindow(u"itemCopy", first)).caption, u"Copy");
    win::clickWindow(win::findWindow(u"itemCopy", first), 5, 5);
    EXPECT_TRUE(log.empty()) << "a disabled item is not chosen";
    // The first menu is not closed by the test, so this call has to replace it. Each Popup adds a
    // request, hence two below.
    menu.Popup(20, 20);
    EXPECT_FALSE(IsWindow(first)) << "popping up again replaces the window";
    ASSERT_EQ(PopupRequests().size(), 2u);
    HWND second = menu.MenuWindow();
    // Escape goes to the window with the focus, so the menu is given it first.
    SetFocus(second);
    win::pressKey(VK_ESCAPE);
    EXPECT_FALSE(IsWindow(second));
    PopupRequests().clear();
}

// A checked item shows its tick in the room before its caption: a check mark, a dot for a radio item, or
// the framed check background behind its image; an item linked to an action shows the action's state. A
// screen reader reads the items as menu items, checked or not, and the one the arrows light as focused.
TEST_F(Popup, CheckedItemsShowTheirTickAndReadAsCheckedMenuItems) {
    TImageList images(nullptr);
    images.SetSize(16, 16);
    TObjectPtr<TBitmap> picture = NewObject<TBitmap>();
    picture->SetSize(16, 16);
    picture->Canvas()->Brush()->SetColor(TColorOf(0x00FF00));
    picture->Canvas()->FillRect(TRect(0, 0, 16, 16));
    images.Add(picture.get());
    menu.Images = &images;
    add(u"Plain", u"itemPlain");
    add(u"Case sensitive", u"itemTicked")->Checked = true;
    TAction highlight(nullptr);
    highlight.Checked = true;
    TMenuItem* pictured = add(u"Highlight the hits", u"itemPictured");
    pictured->ImageIndex = 0;
    // The item's own Checked is not set; its tick has to come from the linked action.
    pictured->Action = &highlight;
    TMenuItem* radio = add(u"One of two", u"itemRadio");
    radio->RadioItem = true;
    radio->Checked = true;

    // The pixels of the room before the captions that are not the item's background (0xAARRGGBB).
    auto look = [this](std::vector<int>& inked, uint32_t& frameCorner) {
        // The menu is opened afresh on each call, so a changed action state shows in the second
        // look.
        menu.Popup(10, 10);
        HWND window = menu.MenuWindow();
        HBITMAP shot = win::snapshotWindow(window);
        int w, h, stride;
        uint32_t* bits = win::bitmapBits(shot, &w, &h, &stride);
        inked.clear();
        for (const char16_t* name : {u"itemPlain", u"itemTicked", u"itemPictured", u"itemRadio"}) {
            win::WindowInfo item = win::windowInfo(win::findWindow(name, window));
            // The background is sampled near the item's right edge, away from the tick and the
            // image, and then compared with the first 26 columns of the item.
            uint32_t background = bits[(item.y + 2) * stride + item.x + item.width - 3];
            int count = 0;
            for (int y = item.y; y < item.y + item.height; ++y)
                for (int x = item.x; x < item.x + 26; ++x)
                    count += bits[y * stride + x] != background;
            inked.push_back(count);
            // Compared as text, because equal literals need not share an address.
            if (name == std::u16string_view(u"itemPictured"))
                frameCorner = bits[(item.y + 1) * stride + item.x + 2] & 0xFFFFFF;
        }
        DeleteObject(shot);
    };
    std::vector<int> inked;
    uint32_t checkedCorner = 0, plainCorner = 0;
    // The count for the pictured item, inked[2], is not checked, as its image adds pixels whether
    // ticked or not. Its frame corner is compared instead.
    look(inked, checkedCorner);
    EXPECT_EQ(inked[0], 0) << "an unchecked item without an image";
    EXPECT_GT(inked[1], 15) << "the check mark";
    EXPECT_GT(inked[3], 15) << "the radio dot";
    uint32_t highlightRgb = uint32_t(ColorToRGB(clMenuHighlight));
    // ColorToRGB gives red in the low byte and the snapshot gives blue there, so the two are
    // swapped before comparing.
    uint32_t highlightArgb = win::swapRedBlue(highlightRgb);
    EXPECT_EQ(checkedCorner, highlightArgb) << "the frame of the check background";

    HWND window = menu.MenuWindow();
    EXPECT_EQ(
        win::readAccessible(window),
        (std::vector<std::u16string>{u"\"\" menu, focused focusable", u"1: \"Plain\" menu item, focusable",
                                     u"2: \"Case sensitive\" menu item, checked focusable",
                                     u"3: \"Highlight the hits\" menu item, checked focusable",
                                     u"4: \"One of two\" menu item, checked focusable"}));
    // Events from opening the menu are dropped, so the last one belongs to the arrow keys. The
    // first Down lights "Plain" and the second "Case sensitive".
    win::clearWinEvents();
    win::pressKey(VK_DOWN);
    win::pressKey(VK_DOWN);
    EXPECT_EQ(win::readAccessible(window)[2], u"2: \"Case sensitive\" menu item, focused checked focusable");
    ASSERT_FALSE(win::winEvents().empty());
    EXPECT_EQ(win::winEvents().back().event, EVENT_OBJECT_FOCUS);
    EXPECT_EQ(win::winEvents().back().window, win::findWindow(u"itemTicked", window));

    highlight.Checked = false;
    look(inked, plainCorner);
    EXPECT_NE(plainCorner, highlightArgb) << "unchecked, the image stands alone";
    // The images and the action are locals, while the menu belongs to the fixture and outlives
    // them, so it is closed while they still exist.
    menu.CloseMenu();
    PopupRequests().clear();
}
