// The host script's window commands driving a modal form of the widget layer: the script line that opens
// the dialog is followed by the lines that fill it and press its buttons, as a person would.
#include "platform/pelorin/Script.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "tests/support/Script_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace {

// Runs script text against a real modal form and checks both the form's state and what the script
// prints. Each fixture owns one dialog and publishes it through a file-level pointer, which the
// registered options command reads when a script line names it. That command stays inside
// ShowModal while the following script lines type, press and click, then prints the modal result
// and the values left in the controls. The pointer must therefore be set before a script runs
// options.
struct Options_dialog {
    // Declared first because members are initialised in declaration order and each control below
    // takes this form as its owner.
    TObjectPtr<TForm> form = NewObject<TForm>(nullptr);
    TEdit* name = new TEdit(form.get());
    TCheckBox* bearing = new TCheckBox(form.get());
    TButton* ok = new TButton(form.get());
    TButton* cancel = new TButton(form.get());
    Options_dialog() {
        form->SetName(u"OptionsForm");
        form->SetCaption(u"Options");
        form->SetBounds(200, 150, 260, 120);
        name->SetName(u"NameEdit");
        bearing->SetName(u"Bearing");
        bearing->SetCaption(u"Load-bearing");
        ok->SetName(u"OkButton");
        ok->SetCaption(u"OK");
        ok->ModalResult = mrOk;
        ok->Default = true;
        cancel->SetName(u"CancelButton");
        cancel->SetCaption(u"Cancel");
        cancel->ModalResult = mrCancel;
        cancel->Cancel = true;
        int y = 10;
        // The edit lands at y 10 and the check box at y 40, ending at 61, clear of the buttons
        // that start at 80.
        for (TControl* c : std::initializer_list<TControl*>{name, bearing}) {
            c->SetParent(form.get());
            c->SetBounds(10, y, 150, 21);
            y += 30;
        }
        ok->SetParent(form.get());
        ok->SetBounds(90, 80, 75, 25);
        cancel->SetParent(form.get());
        cancel->SetBounds(170, 80, 75, 25);
    }
};

Options_dialog* dialog = nullptr;

// Opens the dialog modally and reports how it ended.
const pelorin::CommandRegistration
    options("options", "options: the test's modal dialog",
            [](pelorin::ScriptRunner&, const pelorin::Arguments&, std::ostream& out) {
                // Blocks until the dialog closes, so the line below reports the final values and
                // precedes output of script lines that run after closing.
                TModalResult r = dialog->form->ShowModal();
                out << "modal " << r << " name=" << dialog->name->Text().toUtf8()
                    << " bearing=" << dialog->bearing->Checked() << "\n";
            });

using testing_support::Script_run;

Script_run run(const std::string& script, bool keepGoing = false) {
    return testing_support::runScript(script, keepGoing);
}

struct WindowCommands : ::testing::Test {
    // Built anew for each test, so text, ticks and a disabled button never carry over into another
    // test; within one test they persist from run to run.
    Options_dialog d;
    void SetUp() override { dialog = &d; }
    void TearDown() override { dialog = nullptr; }
};

// The click at (100, 90) falls inside OK, which spans x 90 to 165 and y 80 to 105, hence modal 1.
TEST_F(WindowCommands, ScriptFillsAndClosesAModalDialog) {
    // OK is at (90, 80) in the form's client area.
    Script_run r = run("options\n"
                       "type Options NameEdit \"Wall 1\"\n"
                       "press OptionsForm Bearing\n"
                       "key Options Tab Shift+Tab\n"
                       "click Options 100 90\n"
                       "echo after\n");
    EXPECT_EQ(r.failures, 0) << r.err;
    EXPECT_EQ(r.out, "modal 1 name=Wall 1 bearing=1\nafter\n");

    // The same form is shown again: typing replaces "Wall 1" with "abc", while the tick from the
    // first run remains.
    r = run("options\n"
            "type Options NameEdit abc\n"
            "key Options Esc\n");
    EXPECT_EQ(r.out, "modal 2 name=abc bearing=1\n");
    r = run("options\n"
            "key Options Enter\n");
    EXPECT_EQ(r.out, "modal 1 name=abc bearing=1\n") << "Enter presses the Default button";
    r = run("options\n");
    EXPECT_EQ(r.out, "modal 2 name=abc bearing=1\n") << "no more lines: the dialog is cancelled";
}

TEST_F(WindowCommands, ListsFindsAndPicturesWindows) {
    // Shown without a modal loop, so the commands find the window without options being run first.
    d.form->Show();
    Script_run r = run("windows\ncontrols Options\n");
    EXPECT_EQ(r.failures, 0) << r.err;
    EXPECT_NE(r.out.find("TForm name=\"OptionsForm\" caption=\"Options\" 200,150 260x120"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("TEdit name=\"NameEdit\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("TButton name=\"OkButton\" caption=\"OK\" 90,80 75x25"), std::string::npos) << r.out;

    auto png = std::filesystem::path(METROLIS_BINARY_DIR) / "test-scratch" / "options-dialog.png";
    std::filesystem::create_directories(png.parent_path());
    // A picture left by an earlier run would satisfy the existence check below.
    std::filesystem::remove(png);
    r = run("snapshot Options " + png.string() + "\n");
    EXPECT_EQ(r.failures, 0) << r.err;
    EXPECT_TRUE(std::filesystem::exists(png));

    d.cancel->SetEnabled(false);
    // Each of the six lines fails for its own reason; keepGoing is true so that the first failure
    // does not end the script, and the count must reach 6.
    r = run("press Options Missing\n"
            "press Options CancelButton\n"
            "click Nowhere 1 2\n"
            "click Options x 2\n"
            "key Options NoSuchKey\n"
            "snapshot Options /no/such/folder/x.png\n",
            true);
    EXPECT_EQ(r.failures, 6) << r.err;
    EXPECT_NE(r.err.find("no control 'Missing'"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("'CancelButton' is disabled"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("no window 'Nowhere'"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("unknown key 'NoSuchKey'"), std::string::npos) << r.err;
    d.form->Hide();
}

} // namespace
