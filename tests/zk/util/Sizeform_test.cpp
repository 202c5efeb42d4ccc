// The form base and the edit helpers: minimum size while sizing, the move-size flag, the insert mode asked
// of the application, the show hook, and the walk that reaches nested in-house edits.
#include "zk/util/Sizeform.h"
#include "zk/util/Winlibzk.h"

#include "platform/vcl/StdCtrls.h"

#include <gtest/gtest.h>

namespace {

// Checks the form base and the edit helpers by sending messages to real forms and recording what
// they do. Insert_edit and Recording_form note the insert mode they are given, and sizing returns
// a proposed rectangle as the form changed it. The Application's message handler and the form
// defaults are shared by all forms, so tests that set them hold a Hook_guard, which puts them back
// when the test ends.
struct Insert_edit : TEdit, ZK_insert_mode_control {
    using TEdit::TEdit;
    int calls = 0;
    bool mode = false;
    void set_insert_mode(bool on) override {
        ++calls;
        mode = on;
    }
};

struct Recording_form : TSizeForm {
    std::vector<bool> modes;
    void setInsertMode(bool on) override {
        // Records the call first and then lets the base class do its work.
        modes.push_back(on);
        TSizeForm::setInsertMode(on);
    }
};

struct Hook_guard {
    // As a destructor this also runs when a failed ASSERT leaves the test early.
    ~Hook_guard() {
        Application->OnMessage = nullptr;
        zk_form_defaults() = ZK_form_defaults{};
    }
};

RECT sizing(TSizeForm& form, int edge, RECT proposed) {
    // The message carries the rectangle's address, and the form corrects it in place.
    form.Perform(WM_SIZING, WPARAM(edge), reinterpret_cast<LPARAM>(&proposed));
    return proposed;
}

TEST(SizeForm, MinimumSizeMovesOnlyTheDraggedEdges) {
    auto form = NewObject<TSizeForm>();
    form->min_client_width = 200;
    form->min_client_height = 100;
    // A rectangle that is too small grows only at the dragged edge. For the top left corner the
    // width of 100 must become 200, so left becomes 250 - 200 = 50, and top becomes 200 - 100 =
    // 100. An edge may go negative, as in 60 - 200 = -140. A size that is large enough stays as
    // proposed.
    struct Case {
        int edge;
        RECT proposed, expected;
    } cases[] = {
        {WMSZ_TOPLEFT, {150, 150, 250, 200}, {50, 100, 250, 200}},
        {WMSZ_BOTTOMRIGHT, {10, 10, 60, 60}, {10, 10, 210, 110}},
        {WMSZ_LEFT, {10, 10, 60, 300}, {-140, 10, 60, 300}},
        {WMSZ_TOPRIGHT, {10, 50, 400, 60}, {10, -40, 400, 60}},
        {WMSZ_BOTTOM, {0, 0, 300, 300}, {0, 0, 300, 300}},
    };
    for (const Case& c : cases) {
        RECT r = sizing(*form, c.edge, c.proposed);
        EXPECT_EQ(r.left, c.expected.left) << c.edge;
        EXPECT_EQ(r.top, c.expected.top) << c.edge;
        EXPECT_EQ(r.right, c.expected.right) << c.edge;
        EXPECT_EQ(r.bottom, c.expected.bottom) << c.edge;
    }
    form->min_client_width = 0;
    form->min_client_height = 0;
    // With no minimum set, a right edge of 90 left of 100 is brought back to 100, so the size
    // stops at 0.
    RECT inverted = sizing(*form, WMSZ_BOTTOMRIGHT, RECT{100, 100, 90, 95});
    EXPECT_EQ(inverted.right, 100) << "never below the frame, which has no size here";
    EXPECT_EQ(inverted.bottom, 100);
}

TEST(SizeForm, MoveSizeFlagAndBackground) {
    auto form = NewObject<TSizeForm>();
    EXPECT_FALSE(zk_moving_or_sizing());
    form->Perform(WM_ENTERSIZEMOVE);
    EXPECT_TRUE(zk_moving_or_sizing());
    form->Perform(WM_EXITSIZEMOVE);
    EXPECT_FALSE(zk_moving_or_sizing());
    // Answering 1 tells Windows that the background needs no further erasing.
    EXPECT_EQ(form->Perform(WM_ERASEBKGND), 1) << "the controls paint the whole client area";
}

TEST(SizeForm, InsertModeIsAskedOfTheApplicationAfterConstruction) {
    Hook_guard guard;
    auto plain = NewObject<Recording_form>();
    // The override can record this only because the call comes after the base constructor; a
    // virtual call made inside that constructor would reach TSizeForm's own version.
    EXPECT_EQ(plain->modes, std::vector<bool>{true}) << "without a handler edits start in insert mode";

    std::vector<UINT> asked;
    // The handler answers the question by writing to the message's lParam.
    Application->OnMessage = [&](MSG& m, bool&) {
        asked.push_back(m.message);
        if (m.message == ZK_MSG_INSERT_MODE) {
            EXPECT_EQ(m.hwnd, Application->Handle());
            m.lParam = 0; // overwrite mode
        }
    };
    auto overwrite = NewObject<Recording_form>();
    // When overwrite mode is the answer, setInsertMode is not called at all, not even with false.
    EXPECT_TRUE(overwrite->modes.empty());
    EXPECT_EQ(asked, std::vector<UINT>{ZK_MSG_INSERT_MODE});
}

TEST(SizeForm, ShowHookRunsBeforeTheFormsOwnShowOnlyWhenSet) {
    Hook_guard guard;
    // The log is static so that lambdas without captures can reach it. It outlives the test run,
    // hence the clear.
    static std::vector<std::string> log;
    log.clear();
    auto form = NewObject<TSizeForm>();
    form->OnShow = [](TObject*) {
        log.push_back("show");
    };
    form->Show();
    form->Hide();
    EXPECT_EQ(log, std::vector<std::string>{"show"});
    // The hook writes "hook" only if it is told that the form is shown and receives the parameter
    // 7, so one log entry checks both.
    zk_form_defaults().show_hook = [](TSizeForm*, bool shown, void*, ZK_font_selector*, int32_t p1, int32_t) {
        log.push_back(shown && p1 == 7 ? "hook" : "bad");
    };
    zk_form_defaults().show_parameter1 = 7;
    auto second = NewObject<TSizeForm>();
    second->OnShow = [](TObject*) {
        log.push_back("show");
    };
    // Drops the first form's entry, leaving only what the second form's Show adds.
    log.clear();
    second->Show();
    EXPECT_EQ(log, (std::vector<std::string>{"hook", "show"}));
}

TEST(SizeForm, DebugNamePanelAndFocusOnlyOnShowingControls) {
    Hook_guard guard;
    zk_form_defaults().debug = true;
    auto form = NewObject<TSizeForm>();
    ASSERT_NE(form->name_panel, nullptr);
    EXPECT_EQ(form->name_panel->Caption(), u"T");
    // The panel's top edge lies 20 pixels above the bottom of the client area.
    EXPECT_EQ(form->name_panel->Top(), form->ClientHeight() - 20);

    auto* hidden = new TEdit(form.get());
    hidden->SetParent(form.get());
    hidden->SetVisible(false);
    auto* shown = new TEdit(form.get());
    shown->SetParent(form.get());
    form->Show();
    // A hidden control is passed over and does not become the active one.
    TSizeForm::focusControlOf(form.get(), hidden);
    EXPECT_NE(form->ActiveControl(), hidden);
    TSizeForm::focusControlOf(form.get(), shown);
    EXPECT_EQ(form->ActiveControl(), shown);
}

TEST(EditHelpers, InsertKeyOfferedOnlyPlainAndOnlyWithAHook) {
    Hook_guard guard;
    std::vector<WPARAM> offered;
    Application->OnMessage = [&](MSG& m, bool& handled) {
        if (m.message == ZK_MSG_INSERT_KEY) {
            offered.push_back(m.wParam);
            // Marking the message as handled is what makes the filter take the key.
            handled = true;
        }
    };
    struct Case {
        WORD key;
        TShiftState shift;
        bool taken;
    } cases[] = {{0x2D, 0, true},
                 {0x2D, ssShift, false},
                 {0x2D, ssCtrl, false},
                 {0x2D, ssAlt, false},
                 {'A', 0, false}};
    for (const Case& c : cases) {
        // The filter changes the key it is given, setting it to 0 when taken, so each case works
        // on a copy.
        WORD key = c.key;
        EXPECT_EQ(minus_key_filter(true, key, c.shift), c.taken);
        EXPECT_EQ(key, c.taken ? 0 : c.key);
    }
    WORD key = 0x2D;
    // Of the table only the plain Insert key reached the handler, with 0; this call outside insert
    // mode adds the 1.
    minus_key_filter(false, key, 0);
    EXPECT_EQ(offered, (std::vector<WPARAM>{0, 1})) << "1 when the edit is not in insert mode";
    Application->OnMessage = nullptr;
    key = 0x2D;
    EXPECT_FALSE(minus_key_filter(true, key, 0)) << "without a hook the key reaches the edit";
    EXPECT_EQ(key, 0x2D);
}

TEST(EditHelpers, InsertModeReachesNestedEdits) {
    auto form = NewObject<TForm>(nullptr);
    auto* group = new TPanel(form.get());
    group->SetParent(form.get());
    auto* panel = new TPanel(form.get());
    panel->SetParent(group);
    // This edit sits two panels deep, so it is reached only if the walk goes down through
    // containers.
    auto* deep = new Insert_edit(form.get());
    deep->SetParent(panel);
    auto* top = new Insert_edit(form.get());
    top->SetParent(form.get());
    // An edit without the insert mode interface may stand among the others; it is passed over.
    auto* plain = new TEdit(form.get());
    plain->SetParent(form.get());
    set_insert_mode_all(form.get(), true);
    EXPECT_EQ(deep->calls, 1);
    EXPECT_TRUE(deep->mode);
    EXPECT_EQ(top->calls, 1);
    // A null root is accepted and changes nothing.
    set_insert_mode_all(nullptr, true);
    EXPECT_FALSE(is_ctrl_down());
    win::keyDown(VK_CONTROL);
    EXPECT_TRUE(is_ctrl_down());
    // The simulated key is released so that later tests do not see Ctrl held down.
    win::keyUp(VK_CONTROL);
}

} // namespace
