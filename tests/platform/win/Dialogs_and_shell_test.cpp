/*
 * Plays a user at the modal message and colour dialogs, and checks shell requests and the login
 * name through their Windows calls. A modal call blocks the test, so the answers come from an
 * input source set beforehand: the dialog asks it for the next step whenever it waits, and false
 * means no input is left. The input source, windows, colour answers, shell requests and PATH are
 * shared by the whole process, so the fixtures reset them around each test. The shell tests put a
 * small script in place of xdg-open to see exactly what the launched program receives.
 */
#include "platform/win/Gdi.h"
#include "platform/win/Win_dialogs.h"
#include "platform/win/Win_input.h"
#include "tests/platform/win/Win_test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A user who answers the box: each step is a key name, or "click:CAPTION" for a button.
class User : public win::InputSource {
public:
    explicit User(std::vector<std::string> steps) : steps_(std::move(steps)) {}
    bool next() override {
        if (step_ >= steps_.size())
            return false;
        // The index moves on with each call, so a step is played once. The caption after the six
        // characters of "click:" keeps its ampersand, as in "&No", and is looked up inside the box
        // only.
        const std::string& s = steps_[step_++];
        if (s.starts_with("click:")) {
            HWND dialog = win::findWindow(u"#32770");
            HWND button = win::findWindow(win::fromUtf8(s.substr(6)), dialog);
            EXPECT_NE(button, nullptr) << s;
            win::clickWindow(button, 5, 5);
        } else {
            EXPECT_TRUE(win::pressKeyNamed(s)) << s;
        }
        return true;
    }

private:
    std::vector<std::string> steps_;
    size_t step_ = 0;
};

class MessageBox : public ::testing::Test {
protected:
    void SetUp() override {
        wintest::reset();
        owner = wintest::make(u"Owner", nullptr, 0, 0, 640, 480);
        field = wintest::make(u"Field", owner, 10, 10, 100, 20);
        // The focus is put on a known child first, so that the tests can tell whether a closed
        // dialog gives it back.
        SetFocus(field);
    }
    void TearDown() override {
        // The input source is a local of the test body and no longer exists here, so the pointer
        // to it is dropped before the windows are reset.
        win::setInputSource(nullptr);
        win::resetWindowSystem();
    }
    HWND owner = nullptr;
    HWND field = nullptr;
};

} // namespace

TEST_F(MessageBox, AnswersAsTheUserDoes) {
    struct Case {
        UINT type;
        std::vector<std::string> steps;
        int expected;
    };
    // Tab goes from Yes to No, while Shift+Tab wraps round from Yes to Cancel. With no steps at
    // all the box must still end: OK answers a box with one button, Cancel one that has it.
    // MB_YESNO has no Cancel, so there the answer is No.
    const Case cases[] = {
        {MB_YESNO, {"click:&No"}, IDNO},
        {MB_YESNO, {"Enter"}, IDYES}, // the first button has the focus
        {MB_YESNO | MB_DEFBUTTON2, {"Space"}, IDNO},
        {MB_YESNOCANCEL, {"Tab", "Enter"}, IDNO},
        {MB_YESNOCANCEL, {"Shift+Tab", "Enter"}, IDCANCEL},
        {MB_YESNO, {"n"}, IDNO},   // the underlined letter
        {MB_YESNO, {"Esc"}, IDNO}, // Esc cannot close it; then the input runs out
        {MB_YESNOCANCEL, {"Esc"}, IDCANCEL},
        {MB_OK, {}, IDOK},
        {MB_OKCANCEL, {}, IDCANCEL},
    };
    for (const Case& c : cases) {
        // A fresh user for each case starts again at its first step.
        User user(c.steps);
        win::setInputSource(&user);
        EXPECT_EQ(MessageBoxW(owner, u"Write again?", u"Question", c.type), c.expected) << c.steps.size();
        EXPECT_EQ(win::findWindow(u"#32770"), nullptr); // gone afterwards
        EXPECT_TRUE(IsWindowEnabled(owner));
        EXPECT_EQ(GetFocus(), field); // back where it was
    }
}

TEST_F(MessageBox, IsAWindowThatAutomationCanSeeAndPaint) {
    // Looks at the box from inside: next() runs while MessageBoxW has not returned yet, the only
    // moment at which the dialog exists and the owner is disabled. The first call does all the
    // checks and then answers; a later one reports the end of input.
    struct Looker : win::InputSource {
        HWND owner;
        bool looked = false;
        bool next() override {
            if (looked)
                return false;
            looked = true;
            HWND dialog = win::findWindow(u"Question");
            EXPECT_NE(dialog, nullptr);
            EXPECT_FALSE(IsWindowEnabled(owner)); // the owner waits
            EXPECT_NE(win::findWindow(u"The file could not be written.", dialog), nullptr);
            HBITMAP shot = win::snapshotWindow(dialog);
            EXPECT_TRUE(win::writePng(shot, fs::path(METROLIS_BINARY_DIR) / "message-box.png"));
            int w, h, stride;
            // The stride counts pixels, not bytes, since the pointer is to 32-bit values: 2 *
            // stride + 2 is the third pixel of the third row.
            uint32_t* bits = win::bitmapBits(shot, &w, &h, &stride);
            EXPECT_EQ(bits[2 * stride + 2], 0xFFF0F0F0u); // the face colour
            // The snapshot belongs to the caller. It is deleted only after the last read through
            // its bits.
            DeleteObject(shot);
            // Presses the underlined letter of the Yes button, which ends the box with IDYES.
            win::pressKeyNamed("y");
            return true;
        }
    } looker;
    // This member has no initial value, so it must be set before the box can call next().
    looker.owner = owner;
    win::setInputSource(&looker);
    EXPECT_EQ(MessageBoxW(owner, u"The file could not be written.", u"Question", MB_YESNO | MB_ICONQUESTION),
              IDYES);
}

namespace {

class Shell : public ::testing::Test {
protected:
    void SetUp() override {
        // One folder per test process: CTest runs the tests of this fixture side by side.
        dir = fs::path(METROLIS_BINARY_DIR) / ("test-shell-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "bin");
        // getenv gives null when the variable is not set, and a string cannot be built from null.
        const char* path = std::getenv("PATH");
        savedPath = path ? path : "";
        win::clearShellRequests();
    }
    void TearDown() override {
        ::setenv("PATH", savedPath.c_str(), 1);
        // Launching may have been switched off by a test, and the switch outlives it, so it is
        // turned on again here.
        win::setShellLaunching(true);
        win::clearShellRequests();
        // With an error code the removal reports a failure instead of throwing out of the
        // teardown.
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    fs::path dir;
    std::string savedPath;
};

// ShellExecuteW returns a number dressed up as a handle: above 32 means success, anything else is
// an error code such as SE_ERR_FNF.
intptr_t code(HINSTANCE answer) {
    return reinterpret_cast<intptr_t>(answer);
}

} // namespace

TEST_F(Shell, OpenChecksTheRequestAndRecordsIt) {
    // With launching off, only the checks and the record are tested and no program opens the file
    // or the address.
    win::setShellLaunching(false);
    fs::path file = dir / "report 1.xlsx";
    std::ofstream(file) << "x";
    std::u16string path = win::fromUtf8(file.string());
    EXPECT_GT(code(ShellExecuteW(nullptr, u"open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL)), 32);
    EXPECT_GT(code(ShellExecuteW(nullptr, nullptr, u"https://example.org/", nullptr, nullptr, SW_SHOWNORMAL)),
              32);
    EXPECT_EQ(code(ShellExecuteW(nullptr, u"open", u"/no/such/file.xlsx", nullptr, nullptr, 1)), SE_ERR_FNF);
    EXPECT_EQ(code(ShellExecuteW(nullptr, u"open", nullptr, nullptr, nullptr, 1)), SE_ERR_FNF);
    EXPECT_EQ(code(ShellExecuteW(nullptr, u"print", path.c_str(), nullptr, nullptr, 1)), SE_ERR_NOASSOC);
    // Only the two accepted requests are recorded. The missing file, the null file and the
    // unsupported verb leave no entry.
    ASSERT_EQ(win::shellRequests().size(), 2u);
    EXPECT_EQ(win::shellRequests()[0].file, path);
    EXPECT_EQ(win::shellRequests()[0].verb, u"open");
}

TEST_F(Shell, TheProgramGetsThePathAsOneArgumentWithoutAShell) {
    // A stand-in xdg-open that writes down the arguments it was given.
    fs::path log = dir / "arguments.txt";
    fs::path fake = dir / "bin" / "xdg-open";
    // The script writes the argument count and the first argument to a second file and then
    // renames it, so once the log exists it is complete and the wait below cannot read half of it.
    std::ofstream(fake) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" << log.string() << ".tmp'\nmv '"
                        << log.string() << ".tmp' '" << log.string() << "'\n";
    // A newly written file is not executable, and the search through PATH would not accept it as a
    // program.
    fs::permissions(fake, fs::perms::owner_all);
    ::setenv("PATH", ((dir / "bin").string() + ":/usr/bin:/bin").c_str(), 1);

    // A shell would split this name at the spaces and the semicolon and run both touch commands.
    // Passed on directly, it stays a single argument.
    fs::path file = dir / "a b; touch pwned $(touch pwned2).xlsx";
    std::ofstream(file) << "x";
    std::u16string path = win::fromUtf8(file.string());
    EXPECT_GT(code(ShellExecuteW(nullptr, u"open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL)), 32);
    // The program starts on its own; a loaded machine (sanitizers, parallel tests) can take seconds.
    for (int i = 0; i < 3000 && !fs::exists(log); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // If the wait of at most 3000 times 10 ms, 30 seconds, ran out, this open fails, both strings
    // stay empty and the comparisons report it.
    std::ifstream in(log);
    std::string count, argument;
    std::getline(in, count);
    std::getline(in, argument);
    EXPECT_EQ(count, "1");
    EXPECT_EQ(argument, file.string());
    // The names are relative, so they are looked up in the current directory, which a started
    // program inherits.
    EXPECT_FALSE(fs::exists("pwned"));
    EXPECT_FALSE(fs::exists("pwned2"));

    // Without the program, the request is refused.
    ::setenv("PATH", (dir / "empty").c_str(), 1);
    EXPECT_EQ(code(ShellExecuteW(nullptr, u"open", path.c_str(), nullptr, nullptr, 1)), SE_ERR_NOASSOC);
    // A request that passes the checks is recorded even when no program can be found for it,
    // unlike the ones refused for their file or verb.
    EXPECT_EQ(win::shellRequests().size(), 2u); // both asked for
}

TEST(UserName, LoginNameAndBufferSizes) {
    const passwd* account = ::getpwuid(::getuid());
    ASSERT_NE(account, nullptr);
    std::u16string login = win::fromUtf8(account->pw_name);
    // The size goes in as the room in the buffer and comes back with two meanings: on failure the
    // room needed with the terminator, on success the length without it. A login of five letters
    // gives 6, then 5.
    uint32_t size = 0;
    EXPECT_FALSE(GetUserNameExW(NameSamCompatible, nullptr, &size));
    EXPECT_EQ(size, login.size() + 1); // the size needed
    std::vector<WCHAR> buffer(size);
    EXPECT_TRUE(GetUserNameExW(NameSamCompatible, buffer.data(), &size));
    EXPECT_EQ(std::u16string(buffer.data()), login);
    EXPECT_EQ(size, login.size());
    EXPECT_FALSE(GetUserNameExW(NameSamCompatible, buffer.data(), nullptr));
}

namespace {

// A user who acts in steps, each a small function run when the dialog waits for input.
class Steps : public win::InputSource {
public:
    explicit Steps(std::vector<std::function<void()>> steps) : steps_(std::move(steps)) {}
    bool next() override {
        if (step_ >= steps_.size())
            return false;
        // The index is advanced before the step runs, so if a step itself led to a box that waits
        // for input, that box would get the following step and not the same one again.
        steps_[step_++]();
        return true;
    }

private:
    std::vector<std::function<void()>> steps_;
    size_t step_ = 0;
};

void typeInto(const char16_t* control, const char16_t* text) {
    HWND edit = win::findWindow(control, win::findWindow(u"ColorDialog"));
    // A failed assertion leaves only this helper; the test itself goes on and reports the wrong
    // answer as well.
    ASSERT_NE(edit, nullptr);
    SetFocus(edit);
    win::typeText(text);
}

// Takes the owner and the focused field from the message box fixture, and empties the colour
// answers before that one is torn down.
class ColorDialog : public MessageBox {
protected:
    void TearDown() override {
        win::clearColorAnswers();
        MessageBox::TearDown();
    }
};

} // namespace

TEST_F(ColorDialog, AnswersWhatTheUserTypesOrTheHostAnswers) {
    struct Case {
        const char* name;
        std::vector<std::function<void()>> steps;
        BOOL chosen;
        COLORREF colour; // the answer, or what stays when cancelled
        BYTE alpha;
    };
    const COLORREF red = RGB(255, 0, 0);
    std::vector<Case> cases;
    // The text reads as red 00, green ff and blue 80, so 0, 255 and 128. Six digits carry no
    // opacity, so the 200 set before the call stays.
    cases.push_back({"typed, Enter",
                     {[] { typeInto(u"editColor", u"00ff80"); },
                      [] {
                          win::pressKeyNamed("Enter");
                      }},
                     TRUE,
                     RGB(0, 255, 128),
                     200});
    // Opacity is typed as a decimal number: 64 comes back as 64, where hexadecimal would give 100.
    cases.push_back({"opacity typed, OK pressed",
                     {[] { typeInto(u"editAlpha", u"64"); },
                      [] {
                          win::clickWindow(win::findWindow(u"OK", win::findWindow(u"ColorDialog")), 5, 5);
                      }},
                     TRUE,
                     red,
                     64});
    cases.push_back({"answered while open",
                     {[] {
                         win::queueColorAnswer({true, RGB(1, 2, 3), 9});
                     }},
                     TRUE,
                     RGB(1, 2, 3),
                     9});
    cases.push_back({"Esc",
                     {[] {
                         win::pressKeyNamed("Esc");
                     }},
                     FALSE,
                     red,
                     200});
    // The colour 0 and opacity 255 of a cancelling answer are ignored, and the caller's values
    // stay.
    cases.push_back({"cancel answered",
                     {[] {
                         win::queueColorAnswer({false, 0, 255});
                     }},
                     FALSE,
                     red,
                     200});
    cases.push_back({"no more input", {}, FALSE, red, 200});
    // A text that is no colour is refused with a message, and the dialog stays open.
    cases.push_back({"bad text, then cancelled",
                     {[] { typeInto(u"editColor", u"12345"); }, [] { win::pressKeyNamed("Enter"); },
                      [] { win::pressKeyNamed("Enter"); },
                      [] {
                          // The first Enter submits five digits, the second closes the message
                          // about them, and this key then cancels the dialog that stayed open.
                          win::pressKeyNamed("Esc");
                      }},
                     FALSE,
                     red,
                     200});
    for (const Case& c : cases) {
        // This has to empty the list of dialogs shown too, as each case expects exactly one entry
        // in it.
        win::clearColorAnswers();
        Steps user(c.steps);
        win::setInputSource(&user);
        CHOOSECOLORW dialog;
        dialog.hwndOwner = owner;
        dialog.rgbResult = red;
        dialog.alpha = 200;
        dialog.Flags = CC_RGBINIT | CC_ALPHA;
        EXPECT_EQ(ChooseColorW(&dialog), c.chosen) << c.name;
        EXPECT_EQ(dialog.rgbResult, c.colour) << c.name;
        EXPECT_EQ(dialog.alpha, c.alpha) << c.name;
        // The record holds what the dialog opened with, not its answer: opacity 200 is C8 in the
        // top byte, and a COLORREF keeps red in the lowest byte, hence 0000FF.
        EXPECT_EQ(win::colorDialogsShown(), std::vector<uint32_t>{0xC80000FFu}) << c.name;
        EXPECT_EQ(win::findWindow(u"ColorDialog"), nullptr) << c.name;
        EXPECT_TRUE(IsWindowEnabled(owner)) << c.name;
        EXPECT_EQ(GetFocus(), field) << c.name;
    }
}

TEST_F(ColorDialog, AnAnswerQueuedBeforeItOpensIsTaken) {
    win::ColorAnswer answer;
    ASSERT_TRUE(win::parseColorText("80FF0000", answer)); // AARRGGBB
    EXPECT_EQ(answer.colour, RGB(255, 0, 0));
    EXPECT_EQ(answer.alpha, 0x80);
    EXPECT_FALSE(win::parseColorText("FF00", answer));
    EXPECT_FALSE(win::parseColorText("GG0000", answer));
    // The two refused texts above must have left the answer alone, since the red and the opacity
    // parsed before them are queued here.
    win::queueColorAnswer(answer);
    CHOOSECOLORW dialog; // no opacity asked for: the answer's is not handed out
    // The test sets no input source, so TRUE can only come from the queued answer; running out of
    // input would cancel.
    EXPECT_TRUE(ChooseColorW(&dialog));
    EXPECT_EQ(dialog.rgbResult, RGB(255, 0, 0));
    EXPECT_EQ(dialog.alpha, 255);
    EXPECT_EQ(win::pendingColorAnswers(), 0u);
}
