/*
 * Feeds simulated keys and mouse actions into the window system and checks which window gets which
 * message, with which wParam and lParam. Every test starts from the fixture's form with a focused
 * edit inside it. The recorder logs what the windows receive, and the tests compare slices of that
 * log, so a test clears it before a step whose messages it counts afresh. Reactions registered for
 * a window and a message let a test act from inside the handling, for example to take the capture
 * during a press.
 */
#include "platform/win/Win_input.h"
#include "tests/platform/win/Win_test_support.h"

#include <gtest/gtest.h>

using namespace wintest;

namespace {

// The form's top left is at screen (100, 100), so the edit covers x 110 to 189 and y 110 to 129.
// The mouse tests' screen points are worked out from these numbers; moving either window means
// recomputing them.
class Input : public ::testing::Test {
protected:
    void SetUp() override {
        reset();
        form = make(u"Form", nullptr, 100, 100, 200, 100);
        edit = make(u"Edit", form, 10, 10, 80, 20);
        SetFocus(edit);
        // Comes last, so that messages from creating and focusing the windows do not count in a
        // test's log.
        recorder().log.clear();
    }
    void TearDown() override { win::resetWindowSystem(); }

    // The keyboard messages the edit received, as (message, wParam).
    std::vector<std::pair<UINT, WPARAM>> keys() const {
        // Selects by message alone, whichever window it went to, and keeps the order of arrival,
        // so the comparisons check the sequence too.
        std::vector<std::pair<UINT, WPARAM>> out;
        for (const Received& r :
             recorder().only({WM_KEYDOWN, WM_KEYUP, WM_CHAR, WM_SYSKEYDOWN, WM_SYSKEYUP, WM_SYSCHAR}))
            out.emplace_back(r.message, r.wParam);
        return out;
    }
    // Joins the WM_CHAR messages, one UTF-16 unit each. WM_SYSCHAR is left out, so characters
    // typed with Alt do not appear here.
    std::u16string chars() const {
        std::u16string out;
        for (const Received& r : recorder().only({WM_CHAR}))
            out += char16_t(r.wParam);
        return out;
    }

    HWND form = nullptr;
    HWND edit = nullptr;
};

using KeyLog = std::vector<std::pair<UINT, WPARAM>>;

} // namespace

TEST_F(Input, AKeyGoesDownTranslatesAndGoesUp) {
    win::pressKey('A');
    // The key messages carry the virtual key 'A', whatever the shift state; the character between
    // them is the lower-case 'a' because Shift is up.
    EXPECT_EQ(keys(), (KeyLog{{WM_KEYDOWN, 'A'}, {WM_CHAR, 'a'}, {WM_KEYUP, 'A'}}));
    auto down = recorder().only({WM_KEYDOWN}).front();
    auto up = recorder().only({WM_KEYUP}).front();
    EXPECT_EQ((down.lParam >> 16) & 0xFF, 0x1E); // the scan code of A
    // On a key up, bit 30 (the key was down before) and bit 31 (it is being released) are both
    // set.
    EXPECT_EQ(up.lParam & LPARAM(0xC0000000u), LPARAM(0xC0000000u));
}

TEST_F(Input, ModifiersShapeTheCharacter) {
    struct Case {
        UINT key;
        unsigned shift;
        std::u16string expected;
    };
    // Ctrl turns a letter into its control code, as C, the third letter, gives 3, and turns
    // Enter's carriage return into a line feed. An arrow key gives no character at all, while
    // Escape does.
    const Case cases[] = {
        {'A', win::Shift, u"A"},          {'1', win::Shift, u"!"},
        {VK_RETURN, win::NoShift, u"\r"}, {VK_RETURN, win::Ctrl, u"\n"},
        {'C', win::Ctrl, u"\x03"},        {VK_OEM_2, win::Shift, u"?"},
        {VK_LEFT, win::NoShift, u""},     {VK_ESCAPE, win::NoShift, u"\x1b"},
    };
    for (const Case& c : cases) {
        // chars() gathers the whole log, so without this each case would also see the characters
        // of those before it.
        recorder().log.clear();
        win::pressKey(c.key, c.shift);
        EXPECT_EQ(chars(), c.expected) << "key " << c.key << " shift " << c.shift;
    }
    recorder().log.clear();
    win::pressKey('A', win::Shift);
    // The modifier is a key press of its own wrapped around the key: first down, last up.
    EXPECT_EQ(keys(), (KeyLog{{WM_KEYDOWN, VK_SHIFT},
                              {WM_KEYDOWN, 'A'},
                              {WM_CHAR, 'A'},
                              {WM_KEYUP, 'A'},
                              {WM_KEYUP, VK_SHIFT}}));
    EXPECT_EQ(GetKeyState(VK_SHIFT) & 0x8000, 0); // released afterwards
}

TEST_F(Input, AltKeysAreSystemKeys) {
    win::pressKey('F', win::Alt);
    // While Alt is held, each message comes in its WM_SYS form, Alt's own down and up included.
    EXPECT_EQ(keys(), (KeyLog{{WM_SYSKEYDOWN, VK_MENU},
                              {WM_SYSKEYDOWN, 'F'},
                              {WM_SYSCHAR, 'f'},
                              {WM_SYSKEYUP, 'F'},
                              {WM_SYSKEYUP, VK_MENU}}));
}

TEST_F(Input, TheKeyboardStateIsSeenDuringTheKeyAndSettable) {
    SHORT seen = 0;
    recorder().reactions[{edit, WM_KEYDOWN}] = [&](WPARAM key, LPARAM) {
        // Ctrl's own key down reaches this reaction as well, so the state is sampled just for
        // Delete.
        if (key == VK_DELETE)
            seen = GetKeyState(VK_CONTROL);
        return LRESULT(0);
    };
    win::pressKey(VK_DELETE, win::Ctrl);
    // The high bit of the SHORT means "down", which makes the value negative.
    EXPECT_LT(seen, 0);

    BYTE state[256] = {};
    // In a state byte the low bit is the toggle and 0x80 means held down. Caps Lock is thus on but
    // not pressed, and GetKeyState answers exactly 1.
    state[VK_CAPITAL] = 0x01;
    SetKeyboardState(state);
    EXPECT_EQ(GetKeyState(VK_CAPITAL), 1);
    recorder().log.clear();
    win::pressKey('Q');
    EXPECT_EQ(chars(), u"Q"); // Caps Lock is on
    WCHAR c[2];
    state[VK_SHIFT] = 0x80;
    // ToUnicode works from the array it is given, where Shift is down and Caps Lock is on; the two
    // cancel out to a lower-case q.
    EXPECT_EQ(ToUnicode('Q', 0, state, c, 2, 0), 1);
    EXPECT_EQ(c[0], u'q');
}

TEST_F(Input, AFilterThatTakesTheKeyDownStopsItsCharacter) {
    // Returning true takes the message out of delivery. Tab's key up does not match and still
    // arrives, but no character is made from the taken key down. The earlier filter is put back
    // before the checks.
    auto previous =
        win::setMessageFilter([](MSG& m) { return m.message == WM_KEYDOWN && m.wParam == VK_TAB; });
    win::pressKey(VK_TAB);
    win::pressKey('B');
    win::setMessageFilter(previous);
    EXPECT_EQ(keys(), (KeyLog{{WM_KEYUP, VK_TAB}, {WM_KEYDOWN, 'B'}, {WM_CHAR, 'b'}, {WM_KEYUP, 'B'}}));
}

TEST_F(Input, TypingGivesEveryCharacterIncludingThoseOffTheKeyboard) {
    win::typeText(u"Hi, é€!\n");
    EXPECT_EQ(chars(), u"Hi, é€!\r");
    // The characters é and € have no key here and travel as VK_PACKET, hence two; the line feed is
    // typed as Enter and arrives as a carriage return.
    auto packets = recorder().only({WM_KEYDOWN});
    EXPECT_EQ(std::count_if(packets.begin(), packets.end(), [](auto& r) { return r.wParam == VK_PACKET; }),
              2);
    for (auto& r : recorder().only({WM_CHAR}))
        EXPECT_EQ(r.lParam & (LPARAM(1) << 29), 0) << "no Alt on character " << r.wParam;
}

TEST_F(Input, KeysByName) {
    EXPECT_TRUE(win::pressKeyNamed("Ctrl+A"));
    EXPECT_TRUE(win::pressKeyNamed("shift+tab"));
    EXPECT_TRUE(win::pressKeyNamed("F2"));
    EXPECT_TRUE(win::pressKeyNamed("Enter"));
    EXPECT_FALSE(win::pressKeyNamed("Hyper+A"));
    EXPECT_FALSE(win::pressKeyNamed("F13"));
    // Ctrl+A gives 1, Shift+Tab still gives a tab and Enter a carriage return. F2 gives none, and
    // neither do the two refused names.
    EXPECT_EQ(chars(), u"\x01\t\r");
}

TEST_F(Input, TheMouseHitsTheTopmostVisibleEnabledWindow) {
    HWND under = make(u"Under", form, 100, 10, 50, 50);
    HWND over = make(u"Over", form, 120, 20, 50, 50); // created later: on top
    HWND hidden = make(u"Hidden", form, 0, 60, 50, 30, u"Rec", 0);
    HWND disabled = make(u"Disabled", form, 60, 60, 30, 30, u"Rec", WS_VISIBLE | WS_DISABLED);
    struct Case {
        POINT at;
        HWND expected;
    };
    // (225, 125) lies in both overlapping windows and goes to the newer one. (110, 170) and (170,
    // 170) lie over the hidden and the disabled child, which are passed over in favour of the
    // form. (50, 50) is outside everything.
    const Case cases[] = {
        {{225, 125}, over}, {{205, 115}, under}, {{110, 170}, form}, {{170, 170}, form}, {{50, 50}, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WindowFromPoint(c.at), c.expected) << c.at.x << "," << c.at.y;
    (void)hidden;
    (void)disabled;

    recorder().log.clear();
    win::click(POINT{225, 125});
    auto down = recorder().only({WM_LBUTTONDOWN});
    ASSERT_EQ(down.size(), 1u);
    EXPECT_EQ(down[0].window, over);
    // The window's origin on screen is (100 + 120, 100 + 20), so (225, 125) becomes (5, 5).
    EXPECT_EQ(down[0].lParam, MAKELPARAM(5, 5)); // client coordinates
    EXPECT_EQ(down[0].wParam & MK_LBUTTON, WPARAM(MK_LBUTTON));
    auto up = recorder().only({WM_LBUTTONUP});
    ASSERT_EQ(up.size(), 1u);
    // The button flags describe the state after the event, so the released button is no longer
    // among them.
    EXPECT_EQ(up[0].wParam & MK_LBUTTON, 0u);
}

TEST_F(Input, CaptureKeepsTheMouseAfterAPress) {
    HWND button = make(u"Button", form, 100, 10, 40, 20);
    recorder().reactions[{button, WM_LBUTTONDOWN}] = [button](WPARAM, LPARAM) {
        SetCapture(button);
        return LRESULT(0);
    };
    recorder().reactions[{button, WM_LBUTTONUP}] = [](WPARAM, LPARAM) {
        ReleaseCapture();
        return LRESULT(0);
    };
    win::mouseDown(POINT{210, 115});
    win::mouseMove(POINT{20, 300}, win::Shift); // far outside the form
    win::mouseUp(POINT{20, 300});
    auto moves = recorder().only({WM_MOUSEMOVE});
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].window, button);
    // Captured moves may have negative client coordinates, here -180, so the low word must be read
    // as signed.
    EXPECT_EQ(GET_X_LPARAM(moves[0].lParam), 20 - 200); // the button's left is at 200
    // The left button is still held from the press above, and Shift comes from this move's
    // argument.
    EXPECT_EQ(moves[0].wParam, WPARAM(MK_LBUTTON | MK_SHIFT));
    auto ups = recorder().only({WM_LBUTTONUP});
    ASSERT_EQ(ups.size(), 1u);
    EXPECT_EQ(ups[0].window, button);
    EXPECT_EQ(GetCapture(), nullptr);

    recorder().log.clear();
    win::mouseMove(POINT{20, 300});
    EXPECT_TRUE(recorder().only({WM_MOUSEMOVE}).empty()); // no window there once released
}

TEST_F(Input, DoubleClicksNeedTheClassStyle) {
    HWND plain = make(u"Plain", form, 100, 10, 40, 20);
    HWND dbl = make(u"Dbl", form, 100, 40, 40, 20, u"RecDbl");
    win::doubleClick(POINT{210, 115});
    win::doubleClick(POINT{210, 145});
    // The class without the double-click style gets a second plain press; the other gets
    // WM_LBUTTONDBLCLK in place of it.
    auto clicks = recorder().only({WM_LBUTTONDOWN, WM_LBUTTONDBLCLK});
    std::vector<std::pair<HWND, UINT>> seen;
    for (auto& r : clicks)
        seen.emplace_back(r.window, r.message);
    EXPECT_EQ(seen, (std::vector<std::pair<HWND, UINT>>{{plain, WM_LBUTTONDOWN},
                                                        {plain, WM_LBUTTONDOWN},
                                                        {dbl, WM_LBUTTONDOWN},
                                                        {dbl, WM_LBUTTONDBLCLK}}));
}

TEST_F(Input, TheWheelGoesToTheFocusAndUpToItsParent) {
    // The point is outside the form, which shows that the wheel follows the focus and not the
    // pointer.
    win::mouseWheel(POINT{0, 0}, -2);
    auto wheels = recorder().only({WM_MOUSEWHEEL});
    ASSERT_EQ(wheels.size(), 2u); // the edit leaves it to the default, which hands it to the form
    EXPECT_EQ(wheels[0].window, edit);
    EXPECT_EQ(wheels[1].window, form);
    // The distance is signed, but HIWORD yields an unsigned word; the cast brings back -240.
    EXPECT_EQ(SHORT(HIWORD(wheels[0].wParam)), -2 * WHEEL_DELTA);
}

TEST_F(Input, LeavingAWindowIsAnnounced) {
    HWND other = make(u"Other", form, 100, 10, 40, 20);
    win::mouseMove(POINT{115, 115}); // over the edit
    win::mouseMove(POINT{210, 115}); // over the other window
    auto leaves = recorder().only({WM_MOUSELEAVE});
    ASSERT_EQ(leaves.size(), 1u);
    EXPECT_EQ(leaves[0].window, edit);
    EXPECT_EQ(recorder().only({WM_MOUSEMOVE}).back().window, other);
}

TEST_F(Input, ThePointerCanBeSetAndRead) {
    SetCursorPos(120, 115); // over the edit
    POINT p;
    ASSERT_TRUE(GetCursorPos(&p));
    EXPECT_EQ(p.x, 120);
    auto moves = recorder().only({WM_MOUSEMOVE});
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].window, edit);
    // Moving the pointer by call also sends a move, in the edit's client coordinates: 120 - 110
    // and 115 - 110.
    EXPECT_EQ(moves[0].lParam, MAKELPARAM(10, 5));
    TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, edit, 0};
    EXPECT_TRUE(TrackMouseEvent(&track));
    EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), 17);
}

TEST_F(Input, ATopmostPopUpStaysAboveTheActiveWindow) {
    HWND popup = make(u"Popup", nullptr, 150, 100, 80, 80);
    SetWindowLongPtrW(popup, GWL_EXSTYLE, WS_EX_TOPMOST);
    HWND other = make(u"Other", nullptr, 120, 90, 200, 200); // newer, and then activated
    SetActiveWindow(other);
    // The point is inside both windows, and the topmost style outweighs both being newer and being
    // active. (300, 250) below is outside the popup.
    EXPECT_EQ(WindowFromPoint(POINT{160, 110}), popup);
    EXPECT_EQ(WindowFromPoint(POINT{300, 250}), other);
    // Clearing the style takes effect at once: the popup drops back among the ordinary windows,
    // below the active one.
    SetWindowLongPtrW(popup, GWL_EXSTYLE, 0);
    EXPECT_EQ(WindowFromPoint(POINT{160, 110}), other);
}
