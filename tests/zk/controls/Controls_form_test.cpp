// A small form of the in-house controls used as a person uses it: clicking into an edit, typing, tabbing
// through, an exit refused by the range check, Esc, overwrite typing; and the form painted into a PNG
// file in the build folder.
#include "tests/support/Controls_fixture.h"

#include "platform/vcl/StdCtrls.h"
#include "zk/controls/Zk_combo.h"
#include "zk/controls/Zk_date_picker.h"
#include "zk/controls/Zk_edit.h"
#include "zk/controls/Zk_multi_edit.h"
#include "zk/controls/Zk_splitter.h"
#include "zk/controls/Zk_sum_panel.h"
#include "zk/util/Messagedialog.h"
#include "zk/util/Zk_captionpanel.h"
#include "zk/util/Zk_custom_button.h"

#include <filesystem>

namespace {

// Lays out a caption panel, a splitter and a body panel with edits, a combo, a date picker, a memo
// and buttons, then works them with simulated mouse and keyboard input. The order in which SetUp
// creates the inputs is the order in which the first test expects Tab to reach them. That test is
// one long session in which a step starts from the focus and text left by the step before, so its
// steps can't be reordered. The second test paints the same form to an image file.
struct Small_form : Form_fixture {
    ZK_line_edit* name = nullptr;
    ZK_number_edit* count = nullptr;
    ZK_combo* unit = nullptr;
    ZK_date_picker* date = nullptr;
    ZK_multi_edit* note = nullptr;
    TButton* ok = nullptr;
    ZK_sum_panel* sum = nullptr;

    void SetUp() override {
        // The base set-up comes first because the lines after it already use form.
        Form_fixture::SetUp();
        form->SetBounds(100, 100, 420, 340);
        form->SetCaption(u"In-house controls");
        auto* top = add<ZK_CaptionPanel>(0, 0, 420, 60);
        top->SetAlign(alTop);
        top->SetCaption(u"Caption panel");
        auto* splitter = add<ZK_splitter>(0, 0, 6, 100);
        splitter->SetAlign(alRight);
        splitter->Beveled = true;
        splitter->setBevelType(bvtDots);
        auto* body = add<ZK_Panel>(0, 0, 300, 200);
        body->SetAlign(alClient);
        body->BevelOuter = bvNone;
        body->set_grad(1, clWhite);
        body->set_grad(0, clBtnFace);
        name = add<ZK_line_edit>(10, 10, 150, 22, body);
        count = add<ZK_number_edit>(10, 40, 150, 22, body);
        count->set_char_range(u"0123456789-,.");
        // With limits 1 and 100, the starting 5 and the later 7 may be left, while 500 must be
        // refused.
        count->Min = 1;
        count->Max = 100;
        count->set_text(u"5");
        unit = add<ZK_combo>(10, 70, 150, 22, body);
        for (const char16_t* item : {u"m", u"m²", u"m³"})
            unit->Items()->Add(item);
        unit->SetItemIndex(0);
        date = add<ZK_date_picker>(10, 100, 150, 22, body);
        date->SetText(u"2026-12-14");
        note = add<ZK_multi_edit>(170, 10, 200, 82, body);
        note->set_show_button(true);
        ok = add<TButton>(170, 100, 90, 25, body);
        ok->SetCaption(u"OK");
        auto* run = add<ZK_custom_button>(270, 100, 90, 25, body);
        run->SetCaption(u"Run");
        sum = add<ZK_sum_panel>(10, 140, 100, 24, body);
        sum->MinWidth = 150;
        sum->set_caption(u"Total: 5 m");
        name->set_color(ZK_COLOR_ACTV_BKGR, TColorOf(0xE0FFFF));
        // Shown last, with the controls in place; the clicks and focus changes of the tests need a
        // visible window.
        form->Show();
    }
};

TEST_F(Small_form, ClickTypeAndTabThroughWithARefusedExitEscAndOverwrite) {
    win::click(centre(name));
    EXPECT_EQ(Screen->ActiveControl(), name);
    win::typeText(u"Slab");
    win::pressKey(VK_TAB);
    EXPECT_EQ(Screen->ActiveControl(), count);

    // Out of range: the user reads the message and confirms; the focus stays and the entry's number is back.
    count->SelectAll();
    win::typeText(u"500");
    Script user;
    bool told = false;
    // The step is queued before Tab is pressed because it has to run while the message is the
    // active form, which is during that key press. Its Enter closes the message.
    user.then([&] {
        told = dynamic_cast<Tdlg_message*>(Screen->ActiveForm()) != nullptr;
        win::pressKey(VK_RETURN);
    });
    win::pressKey(VK_TAB);
    EXPECT_TRUE(told);
    EXPECT_EQ(Screen->ActiveControl(), count);
    EXPECT_EQ(count->Text(), u"5");

    count->SelectAll();
    win::typeText(u"12");
    win::pressKey(VK_ESCAPE);
    EXPECT_EQ(count->Text(), u"5") << "Esc restores the entry's text";
    // In overwrite mode with the caret before the 5, typing 7 gives "7"; inserting would give
    // "75".
    count->set_insert_mode(false);
    count->SetSelStart(0);
    win::typeText(u"7");
    EXPECT_EQ(count->Text(), u"7") << "overwrite replaces";
    win::pressKey(VK_RETURN);
    EXPECT_EQ(Screen->ActiveControl(), unit);
    EXPECT_DOUBLE_EQ(count->get_value(), 7);

    win::pressKey(VK_TAB);
    EXPECT_EQ(Screen->ActiveControl(), date);
    win::pressKey(VK_TAB);
    EXPECT_EQ(Screen->ActiveControl(), note);
    win::typeText(u"first");
    win::pressKey(VK_RETURN);
    win::typeText(u"second");
    EXPECT_EQ(note->Lines()->Count(), 2) << "a memo keeps Enter";
    win::pressKey(VK_TAB);
    EXPECT_EQ(Screen->ActiveControl(), ok);
    // The focus goes from OK straight to name, so neither the Run button nor the sum panel is a
    // tab stop.
    win::pressKey(VK_TAB);
    EXPECT_EQ(Screen->ActiveControl(), name) << "round to the first control";
    EXPECT_EQ(name->Text(), u"Slab");
}

TEST_F(Small_form, TheFormPaintedIntoAPngFile) {
    name->SetText(u"Slab");
    // Entering the edit applies the active background chosen in SetUp.
    name->SetFocus();
    std::filesystem::path file = std::filesystem::path(METROLIS_BINARY_DIR) / "controls_form.png";
    std::string error;
    // A failed save must end the test here, since file_size throws when the file doesn't exist.
    ASSERT_TRUE(form->SaveToPng(UnicodeString::fromUtf8(file.string()), &error)) << error;
    EXPECT_GT(std::filesystem::file_size(file), 1000u);
}

} // namespace
