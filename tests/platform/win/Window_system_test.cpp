/*
 * Drives the window system through its public calls and checks what reaches the windows. Windows
 * of the class "Rec" or "RecDbl" share one procedure, which logs each message and then runs the
 * reaction set for that window and message, or the default handling. Tests read that log, or
 * change behaviour by adding a reaction. Posted messages and paints arrive when the queue is
 * pumped, timers when the virtual clock is advanced, and a modal loop takes its steps from a
 * scripted input source. Many tests clear the log after their setup, so that its messages do not
 * count.
 */
#include "platform/win/Win_input.h"
#include "platform/win/Win_system.h"
#include "tests/platform/win/Win_test_support.h"

#include <gtest/gtest.h>

using namespace wintest;

namespace {

// The reset before each test also empties the shared recorder. This matters because reactions
// capture locals of the test that set them, and must not run once that test has returned.
class WindowSystem : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { win::resetWindowSystem(); }
};

// Narrows the log to one window, keeping the order of arrival and just the message numbers.
std::vector<UINT> messagesOf(HWND window, std::initializer_list<UINT> kinds) {
    std::vector<UINT> out;
    for (const Received& r : recorder().only(kinds))
        if (r.window == window)
            out.push_back(r.message);
    return out;
}

} // namespace

TEST_F(WindowSystem, ChildrenKeepZOrderAndAreDestroyedFirst) {
    HWND form = make(u"Form", nullptr, 100, 50, 300, 200);
    HWND first = make(u"First", form, 0, 0, 10, 10);
    HWND second = make(u"Second", form, 0, 0, 10, 10);
    EXPECT_EQ(GetWindow(form, GW_CHILD), second); // the newest child is on top
    EXPECT_EQ(GetWindow(second, GW_HWNDNEXT), first);
    // With SWP_NOMOVE and SWP_NOSIZE the zeros for place and size are ignored, and just the order
    // of the siblings changes.
    SetWindowPos(first, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetWindow(form, GW_CHILD), first);
    EXPECT_TRUE(IsChild(form, first));

    recorder().log.clear();
    DestroyWindow(form);
    // Three messages, one for each window, with the form's last: a child can still reach its
    // parent while it is being destroyed.
    auto destroyed = recorder().only({WM_DESTROY});
    ASSERT_EQ(destroyed.size(), 3u);
    EXPECT_EQ(destroyed.back().window, form);
    EXPECT_FALSE(IsWindow(first));
    EXPECT_FALSE(IsWindow(second));
}

TEST_F(WindowSystem, CaptionsGeometryAndVisibility) {
    HWND form = make(u"Form", nullptr, 100, 50, 300, 200);
    HWND panel = make(u"Panel", form, 10, 20, 100, 50);
    HWND edit = make(u"Edit", panel, 5, 6, 40, 12);
    SetWindowTextW(edit, u"Hello");
    // Room for three characters and the closing zero.
    WCHAR buffer[4];
    EXPECT_EQ(GetWindowTextW(edit, buffer, 4), 3); // cut to the buffer, terminated
    EXPECT_EQ(std::u16string(buffer), u"Hel");
    EXPECT_EQ(GetWindowTextLengthW(edit), 5);

    RECT r;
    // The offsets of the whole chain add up: 100 + 10 + 5 = 115 across and 50 + 20 + 6 = 76 down.
    // Turning the screen's origin into the edit's coordinates gives the same sum with its sign
    // changed, -115.
    GetWindowRect(edit, &r);
    EXPECT_EQ(r.left, 115);
    EXPECT_EQ(r.top, 76);
    POINT p{0, 0};
    ScreenToClient(edit, &p);
    EXPECT_EQ(p.x, -115);

    EXPECT_TRUE(IsWindowVisible(edit));
    ShowWindow(panel, SW_HIDE);
    EXPECT_FALSE(IsWindowVisible(edit)); // a hidden parent hides its children
    // The window's own flag is kept apart from whether it can be seen, so showing the panel again
    // would bring the edit back.
    EXPECT_TRUE(win::windowInfo(edit).visible);

    MoveWindow(panel, 1, 2, 30, 40, TRUE);
    auto sizes = recorder().only({WM_SIZE});
    ASSERT_FALSE(sizes.empty());
    // WM_SIZE carries the width in the low word and the height in the high word.
    EXPECT_EQ(sizes.back().lParam, MAKELPARAM(30, 40));
}

// A window is found by its caption, by the name given with setWindowName, by its class or by '#'
// and its handle in decimal digits. The second argument limits the search to the windows below
// that one, which tells the two "OK" buttons apart.
TEST_F(WindowSystem, FindsWindowsAsAutomationDoes) {
    HWND form = make(u"Report", nullptr, 0, 0, 300, 200);
    HWND other = make(u"Other", nullptr, 0, 0, 300, 200);
    HWND ok = make(u"OK", form, 0, 0, 10, 10, u"RecDbl");
    HWND okElsewhere = make(u"OK", other, 0, 0, 10, 10);
    win::setWindowName(ok, u"btnOk");

    EXPECT_EQ(win::findWindow(u"Report"), form);
    EXPECT_EQ(win::findWindow(u"btnOk"), ok);
    EXPECT_EQ(win::findWindow(u"OK", other), okElsewhere);
    EXPECT_EQ(win::findWindow(u"RecDbl", form), ok);
    std::string hex = "#" + std::to_string(reinterpret_cast<uintptr_t>(ok));
    EXPECT_EQ(win::findWindow(std::u16string(hex.begin(), hex.end())), ok);
    EXPECT_EQ(win::findWindow(u"Missing"), nullptr);
    EXPECT_EQ(win::findWindow(u"OK", form), ok);
    EXPECT_EQ(win::descendants(form), std::vector<HWND>{ok});

    // Of two controls of one name, the shown one, though the hidden one lies above it; a hidden one only
    // when no other is shown.
    HWND shown = make(u"", form, 0, 0, 10, 10), hidden = make(u"", form, 0, 0, 10, 10, u"Rec", 0);
    // The hidden one was made last and so lies above, which means that a search going by the order
    // alone would find it first.
    win::setWindowName(shown, u"grid");
    win::setWindowName(hidden, u"grid");
    EXPECT_EQ(win::findWindow(u"grid", form), shown);
    EXPECT_EQ(win::findWindow(u"grid"), shown);
    ShowWindow(shown, SW_HIDE);
    EXPECT_EQ(win::findWindow(u"grid", form), hidden);
}

TEST_F(WindowSystem, FocusMovesWithKillBeforeSet) {
    HWND form = make(u"Form", nullptr, 0, 0, 300, 200);
    HWND a = make(u"A", form, 0, 0, 10, 10);
    HWND b = make(u"B", form, 20, 0, 10, 10);
    SetFocus(a);
    recorder().log.clear();
    EXPECT_EQ(SetFocus(b), a);
    auto focus = recorder().only({WM_KILLFOCUS, WM_SETFOCUS});
    ASSERT_EQ(focus.size(), 2u);
    EXPECT_EQ(focus[0].window, a);
    EXPECT_EQ(focus[0].message, UINT(WM_KILLFOCUS));
    // Each message names the other window: the one losing the focus learns who gets it, and the
    // one getting it learns who had it.
    EXPECT_EQ(focus[0].wParam, reinterpret_cast<WPARAM>(b));
    EXPECT_EQ(focus[1].window, b);
    EXPECT_EQ(focus[1].wParam, reinterpret_cast<WPARAM>(a));
    EXPECT_EQ(GetFocus(), b);
    // The focus is on a child, but the active window is the top-level one that holds it.
    EXPECT_EQ(GetActiveWindow(), form);

    ShowWindow(b, SW_HIDE);
    EXPECT_EQ(GetFocus(), nullptr); // a hidden window cannot keep the focus
}

TEST_F(WindowSystem, AWindowMayRefuseToLoseTheFocus) {
    HWND form = make(u"Form", nullptr, 0, 0, 300, 200);
    HWND a = make(u"A", form, 0, 0, 10, 10);
    HWND b = make(u"B", form, 20, 0, 10, 10);
    SetFocus(a);
    // The reaction takes the focus back while the outer SetFocus(b) is still under way. That outer
    // call has to notice the change after WM_KILLFOCUS returns and stop, otherwise b would be told
    // it has a focus that a holds.
    recorder().reactions[{a, WM_KILLFOCUS}] = [a](WPARAM, LPARAM) {
        SetFocus(a);
        return LRESULT(0);
    };
    recorder().log.clear();
    SetFocus(b);
    EXPECT_EQ(GetFocus(), a);
    EXPECT_TRUE(messagesOf(b, {WM_SETFOCUS}).empty());
}

TEST_F(WindowSystem, CaptureNotifiesTheWindowThatLosesIt) {
    HWND form = make(u"Form", nullptr, 0, 0, 300, 200);
    HWND a = make(u"A", form, 0, 0, 10, 10);
    HWND b = make(u"B", form, 20, 0, 10, 10);
    SetCapture(a);
    EXPECT_EQ(GetCapture(), a);
    EXPECT_EQ(SetCapture(b), a);
    auto changed = recorder().only({WM_CAPTURECHANGED});
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].window, a);
    // The window losing the capture is told which one takes it. The new holder gets no such
    // message, hence the count of one.
    EXPECT_EQ(changed[0].lParam, reinterpret_cast<LPARAM>(b));
    // Destroying the holder must end the capture, or later mouse input would go to a window that
    // is gone.
    DestroyWindow(b);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(WindowSystem, PostedMessagesArriveInOrderThroughTheFilter) {
    HWND form = make(u"Form", nullptr, 0, 0, 300, 200);
    PostMessageW(form, WM_USER + 1, 1, 0);
    PostMessageW(form, WM_USER + 2, 2, 0);
    PostMessageW(form, WM_USER + 3, 3, 0);
    EXPECT_TRUE(messagesOf(form, {WM_USER + 1}).empty()); // nothing before the pump runs
    // A filter that returns true swallows the message. It still counts as processed, so the pump
    // reports 3 although just two reach the form.
    auto previous = win::setMessageFilter([](MSG& m) { return m.message == WM_USER + 2; });
    EXPECT_EQ(win::processMessages(), 3);
    win::setMessageFilter(previous);
    EXPECT_EQ(messagesOf(form, {WM_USER + 1, WM_USER + 2, WM_USER + 3}),
              (std::vector<UINT>{WM_USER + 1, WM_USER + 3}));
    EXPECT_FALSE(PostMessageW(reinterpret_cast<HWND>(0x4), WM_USER, 0, 0)); // no such window
}

TEST_F(WindowSystem, TimersFireOnTheVirtualClock) {
    HWND form = make(u"Form", nullptr, 0, 0, 300, 200);
    std::vector<DWORD> ticks;
    recorder().reactions[{form, WM_TIMER}] = [&](WPARAM id, LPARAM) {
        if (id == 7)
            ticks.push_back(GetTickCount());
        return LRESULT(0);
    };
    DWORD start = GetTickCount();
    EXPECT_EQ(SetTimer(form, 7, 100, nullptr), 7u);
    win::advanceClock(99);
    EXPECT_TRUE(ticks.empty());
    // The clock moves on to 99 + 251 = 350, passing the due times 100, 200 and 300. Each tick
    // reads its own due time from GetTickCount, not 350, so the clock has to stop at each timer on
    // its way.
    win::advanceClock(251);
    EXPECT_EQ(ticks, (std::vector<DWORD>{start + 100, start + 200, start + 300}));
    EXPECT_EQ(GetTickCount(), start + 350);
    KillTimer(form, 7);
    win::advanceClock(1000);
    EXPECT_EQ(ticks.size(), 3u);

    // Static because a timer procedure is a plain function pointer, and a lambda that captures
    // cannot become one. It is set to zero again so that a repeated run counts afresh.
    static int procCalls = 0;
    procCalls = 0;
    // Without a window the system picks the id, so the returned one is needed to stop the timer.
    // In 120 ms a period of 50 fires at 50 and 100.
    UINT_PTR id = SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR, DWORD) { ++procCalls; });
    win::advanceClock(120);
    EXPECT_EQ(procCalls, 2);
    KillTimer(nullptr, id);
}

namespace {

// A test's input source: each action is the user's next step.
class ScriptedInput : public win::InputSource {
public:
    std::vector<std::function<void()>> actions;
    size_t next_ = 0;
    bool next() override {
        if (next_ >= actions.size())
            return false;
        // The index moves on before the action runs, so an action that itself runs a modal loop
        // goes on with the next step instead of repeating this one.
        actions[next_++]();
        return true;
    }
};

} // namespace

TEST_F(WindowSystem, ModalLoopRunsTheInputUntilDoneOrExhausted) {
    HWND dialog = make(u"Dialog", nullptr, 0, 0, 100, 100);
    int result = 0;
    recorder().reactions[{dialog, WM_USER}] = [&](WPARAM w, LPARAM) {
        result = int(w);
        return LRESULT(0);
    };
    ScriptedInput input;
    // The first message has no reaction, so the result stays 0 and the loop asks for more input.
    // The second sets it to IDOK and ends the loop before the third action is taken.
    input.actions = {[&] { PostMessageW(dialog, WM_USER + 5, 0, 0); },
                     [&] { PostMessageW(dialog, WM_USER, IDOK, 0); },
                     [] {
                         FAIL() << "the loop ran past its end";
                     }};
    win::setInputSource(&input);
    EXPECT_TRUE(win::runModalLoop([&] { return result != 0; }));
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(input.next_, 2u);

    // With no more input the loop gives up, and the caller cancels.
    ScriptedInput empty;
    win::setInputSource(&empty);
    // Cleared first, as the result left from the loop above would count as done at once and the
    // input running out would not be tested.
    result = 0;
    EXPECT_FALSE(win::runModalLoop([&] { return result != 0; }));
    // The source is a local of this test and is registered by its address, so it has to be taken
    // out before it goes.
    win::setInputSource(nullptr);
}

// A dialog opened by a click, over a modeless one of the same owner: the click's capture ends with the
// modal loop, and the dialog shown last is the one under the pointer.
TEST_F(WindowSystem, AModalDialogTakesTheClicksMadeOnIt) {
    HWND main = make(u"Main", nullptr, 0, 0, 800, 600);
    HWND dialog = make(u"Dialog", main, 100, 100, 200, 200, u"Rec", WS_POPUP);
    HWND modeless = make(u"Modeless", main, 50, 50, 400, 400, u"Rec", WS_POPUP | WS_VISIBLE);
    // The dialog is still hidden, and the modeless window covers 50 to 450 both ways. Once shown,
    // the dialog covers 100 to 300, so the point lies in both and the order decides.
    ASSERT_EQ(WindowFromPoint(POINT{150, 150}), modeless);
    SetCapture(modeless); // the button press that opens the dialog
    ShowWindow(dialog, SW_SHOW);
    EXPECT_EQ(WindowFromPoint(POINT{150, 150}), dialog) << "the dialog shown last is on top";
    ScriptedInput input;
    input.actions = {[] {
    }};
    win::setInputSource(&input);
    // The condition is never met, so the loop ends when the single empty step is used up. The
    // capture must be gone after that kind of end too.
    win::runModalLoop([] { return false; });
    win::setInputSource(nullptr);
    EXPECT_EQ(GetCapture(), nullptr);
}

// A press queued for a window that a modal dialog has since disabled reaches no one; the dialog, an
// owned pop-up, still takes presses while its owner is disabled.
TEST_F(WindowSystem, PressesForADisabledWindowAreDropped) {
    HWND main = make(u"Main", nullptr, 0, 0, 800, 600);
    HWND modeless = make(u"Modeless", main, 50, 50, 400, 400, u"Rec", WS_POPUP | WS_VISIBLE);
    HWND grid = make(u"Grid", modeless, 10, 10, 100, 100);
    HWND dialog = make(u"Dialog", main, 100, 100, 200, 200, u"Rec", WS_POPUP | WS_VISIBLE);
    win::processMessages();
    // Both presses are queued while their windows are still enabled, so the check has to be made
    // on delivery. The grid itself is never disabled, just the window above it, and that is enough
    // to drop its press.
    PostMessageW(grid, WM_LBUTTONDBLCLK, MK_LBUTTON, 0);
    PostMessageW(dialog, WM_LBUTTONDOWN, MK_LBUTTON, 0);
    EnableWindow(modeless, FALSE);
    EnableWindow(main, FALSE);
    recorder().log.clear();
    win::processMessages();
    EXPECT_TRUE(messagesOf(grid, {WM_LBUTTONDBLCLK}).empty());
    EXPECT_EQ(messagesOf(dialog, {WM_LBUTTONDOWN}).size(), 1u);
}

TEST_F(WindowSystem, InvalidAreasAccumulateIntoOnePaint) {
    HWND form = make(u"Form", nullptr, 0, 0, 100, 100);
    HWND child = make(u"Child", form, 50, 50, 20, 20);
    win::processMessages();
    recorder().log.clear();
    RECT a{0, 0, 10, 10}, b{20, 5, 30, 15};
    InvalidateRect(form, &a, TRUE);
    InvalidateRect(form, &b, TRUE);
    RECT update;
    // The update area is the smallest rectangle around both parts, 0, 0 to 30, 15. The child
    // begins at 50, 50, outside it, and so gets no paint.
    ASSERT_TRUE(GetUpdateRect(form, &update, FALSE));
    EXPECT_EQ(update.right, 30);
    EXPECT_EQ(update.bottom, 15);
    win::processMessages();
    EXPECT_EQ(messagesOf(form, {WM_PAINT}).size(), 1u);
    EXPECT_TRUE(messagesOf(child, {WM_PAINT}).empty()); // outside the invalid area
    // Handling the paint has emptied the area; if it stayed, the pump would find the same paint
    // due again.
    EXPECT_FALSE(GetUpdateRect(form, &update, FALSE));

    // With no rectangle the whole form is invalid, and this time the child within it has to paint
    // as well.
    InvalidateRect(form, nullptr, FALSE);
    recorder().log.clear();
    win::processMessages();
    auto paints = recorder().only({WM_PAINT});
    ASSERT_EQ(paints.size(), 2u);
    EXPECT_EQ(paints[0].window, form); // parents paint before their children
    EXPECT_EQ(paints[1].window, child);
}

TEST_F(WindowSystem, TheHostsWindowsStayVisibleAndMovable) {
    // Neither class is registered by the test support and the style is 0, yet the windows are made
    // and count as visible. The size set from outside is kept, and with no procedure a sent
    // message returns 0.
    HWND main = CreateWindowExW(0, u"PelorinMainWindow", u"Pelorin", 0, 0, 0, 1280, 800, nullptr, nullptr);
    HWND area = CreateWindowExW(0, u"PelorinTabSheet", u"Metrolis", 0, 0, 0, 320, 600, main, nullptr);
    EXPECT_TRUE(IsWindowVisible(area));
    EXPECT_TRUE(win::setWindowBounds(area, 5, 6, 300, 500));
    auto info = win::windowInfo(area);
    EXPECT_EQ(info.width, 300);
    EXPECT_EQ(info.parent, main);
    EXPECT_EQ(SendMessageW(area, WM_USER, 0, 0), 0); // no procedure: messages are dropped
}
