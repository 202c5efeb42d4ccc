// The Windows helpers: the yes/no question with its one placeholder, opening with the default program,
// shell folders and fitting a control to its caption.
#include "plugin/frame/Host_api.h"
#include "plugin/frame/Plugin_base.h"
#include "plugin/frame/Winlib.h"

#include "platform/pelorin/Host.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win/Win_dialogs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>

namespace {

// The user's one action while a dialog is open.
class Answer : public win::InputSource {
public:
    // Installs itself for its own lifetime and gives the previous source back at the end, so these
    // objects must end in the reverse order of their creation.
    Answer() : previous_(win::inputSource()) { win::setInputSource(this); }
    ~Answer() override { win::setInputSource(previous_); }
    bool next() override {
        if (!action)
            return false;
        // The action is taken out before it runs: if its click makes the dialog ask for input
        // again, that call must find nothing left instead of pressing a second time.
        auto a = std::move(action);
        action = nullptr;
        a();
        return true;
    }
    std::function<void()> action;
    std::u16string shownText, shownCaption;
    bool ownerDisabled = false; // the owner takes no input while its box is open

private:
    win::InputSource* previous_;
};

// Reads the open message box and presses one of its buttons.
void pressInBox(Answer& answer, const char16_t* button) {
    // #32770 is the window class Windows gives its dialogs. The ASSERT leaves only this helper, so
    // when no box is found the test goes on and its text checks fail too.
    HWND box = win::findWindow(u"#32770");
    ASSERT_NE(box, nullptr);
    answer.shownCaption = win::windowInfo(box).caption;
    answer.shownText = win::windowInfo(win::findWindow(u"Static", box)).caption;
    // Has to be read before the click, since the owner takes input again once the box has closed.
    answer.ownerDisabled = !IsWindowEnabled(pelorin::host().mainWindow());
    HWND b = win::findWindow(button, box);
    ASSERT_NE(b, nullptr);
    win::clickWindow(b, 2, 2);
}

// The host is one shared object, so it is reset before and after each test. The plug-in keeps the
// host's main window as its owner and therefore goes first in TearDown.
struct Helpers : ::testing::Test {
    int32_t id = 0;
    std::unique_ptr<cpp::PluginBase> plugin;
    void SetUp() override {
        pelorin::host().reset();
        bindHostApi();
        id = pelorin::host().registerPlugin("test");
        plugin = std::make_unique<cpp::PluginBase>(ModuleOfAddress(reinterpret_cast<const void*>(&shellOpen)),
                                                   u"metrolis");
        plugin->pluginId = id;
        plugin->ownerWindow = pelorin::host().mainWindow();
        auto& texts = pelorin::host().plugin(id)->texts;
        texts["text.Question"] = u"Question";
        texts["message.CantWriteFile"] = u"The file %s could not be written. Try again?";
        texts["message.Plain"] = u"Go on?";
        texts["message.Tricky"] = u"100%% of %s, not %d %s %n";
    }
    void TearDown() override {
        plugin.reset();
        pelorin::host().reset();
    }
};

// The rules the cases pin down: %% gives one percent sign, the first %s gives the argument and
// everything else is copied, even a single % at the end. So 100%% %s with x becomes 100% x.
TEST(OneTextFormat, OnlyTheFirstPlaceholderTakesTheArgument) {
    struct Case {
        std::u16string format, argument, expected;
    } cases[] = {
        {u"File %s?", u"a.xlsx", u"File a.xlsx?"},
        {u"%s and %s", u"x", u"x and %s"},
        {u"100%% %s", u"x", u"100% x"},
        {u"%d %n %x %s", u"x", u"%d %n %x x"},     // other conversions are plain text
        {u"File %s?", u"%s%d%n", u"File %s%d%n?"}, // the argument is never read as a format
        {u"No placeholder", u"ignored", u"No placeholder"},
        {u"ends with %", u"x", u"ends with %"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatWithOneText(c.format, c.argument), c.expected);
}

TEST_F(Helpers, AskYesNoShowsTheTranslatedQuestionOverTheMainWindow) {
    {
        Answer answer;
        answer.action = [&] {
            pressInBox(answer, u"&Yes");
        };
        EXPECT_TRUE(askYesNo(plugin.get(), "message.CantWriteFile", u"C:/out/%s.xlsx"));
        EXPECT_EQ(answer.shownText, u"The file C:/out/%s.xlsx could not be written. Try again?");
        EXPECT_EQ(answer.shownCaption, u"Question");
        EXPECT_TRUE(answer.ownerDisabled) << "Pelorin's main window owns the box";
    }
    {
        Answer answer;
        answer.action = [&] {
            pressInBox(answer, u"&No");
        };
        EXPECT_FALSE(askYesNo(plugin.get(), "message.Plain", u"unused"));
        EXPECT_EQ(answer.shownText, u"Go on?") << "a text without a placeholder shows as it is";
    }
    {
        Answer answer;
        answer.action = [&] {
            pressInBox(answer, u"&Yes");
        };
        // A null argument counts as an empty text: the first %s vanishes and leaves a space before
        // the comma.
        EXPECT_TRUE(askYesNo(plugin.get(), "message.Tricky", nullptr));
        EXPECT_EQ(answer.shownText, u"100% of , not %d %s %n");
    }
    Answer none;
    EXPECT_FALSE(askYesNo(plugin.get(), nullptr, nullptr)) << "closing the box without an answer is No";
}

TEST(ShellHelpers, OpenFoldersAndNames) {
    // Requests are recorded instead of started, in a list shared by the whole program, hence the
    // clearing. The count of one further down proves that the two refused calls recorded nothing.
    win::setShellLaunching(false);
    win::clearShellRequests();
    EXPECT_FALSE(shellOpen(nullptr, u"/no/such/file.xlsx"));
    EXPECT_FALSE(shellOpen(nullptr, nullptr));
    auto file = std::filesystem::temp_directory_path() / "metrolis-winlib-open.txt";
    std::ofstream(file) << "x";
    EXPECT_TRUE(shellOpen(nullptr, win::fromUtf8(file.string()).c_str()));
    ASSERT_EQ(win::shellRequests().size(), 1u);
    EXPECT_EQ(win::shellRequests()[0].verb, u"open");
    std::filesystem::remove(file);

    ::setenv("XDG_DATA_HOME", "/tmp/metrolis-local", 1);
    ::setenv("XDG_CONFIG_HOME", "/tmp/metrolis-roaming", 1);
    EXPECT_EQ(special_folder_path(0), u"/tmp/metrolis-local");
    EXPECT_EQ(special_folder_path(7), u"/tmp/metrolis-local") << "any other kind is the local folder";
    EXPECT_EQ(special_folder_path(1), u"/tmp/metrolis-roaming");
    EXPECT_EQ(special_folder_path(2), u"/var/lib");
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("XDG_CONFIG_HOME");

    WCHAR buffer[1000];
    // Goes in as the room in characters. Where the account has no display name the call fails, and
    // the function under test must then answer an empty text.
    uint32_t size = 1000;
    std::u16string expected = GetUserNameExW(NameDisplay, buffer, &size) ? std::u16string(buffer) : u"";
    EXPECT_EQ(userDisplayName(), expected);
}

TEST(ShellHelpers, FitControlToTextAddsItsHeightAndThirty) {
    auto form = NewObject<TForm>(nullptr);
    auto* button = new TButton(form.get());
    button->SetParent(form.get());
    button->Font()->SetName(u"DejaVu Sans Mono");
    button->Font()->SetHeight(-12);
    button->SetCaption(u"Columns");
    button->SetBounds(5, 5, 40, 20);
    // The expected size is measured with the button's own font in a separate device context. The
    // old font goes back in before the context is deleted, as GDI requires.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, button->Font()->Handle());
    SIZE text{0, 0};
    GetTextExtentPoint32W(dc, u"Columns", 7, &text);
    SelectObject(dc, old);
    DeleteDC(dc);
    fitControlToText(button);
    // The 20 is the button's height before the call, not the new one. Code that set the height
    // first would add text.cy + 2 in its place and come out with another width.
    EXPECT_EQ(button->Width(), text.cx + 20 + 30);
    EXPECT_EQ(button->Height(), text.cy + 2);
    EXPECT_EQ(button->Left(), 5);
    fitControlToText(nullptr);
}

} // namespace
