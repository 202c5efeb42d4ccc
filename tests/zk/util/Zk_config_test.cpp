// Component persistence: published properties written as XML and read back, the settings file's
// exact form, and the save that never destroys the previous file.
#include "platform/win/Atomic_write.h"
#include "tests/support/File_modes.h"
#include "tests/support/Growth.h"
#include "zk/util/Cmpt_common.h"
#include "zk/util/Isfile.h"
#include "zk/util/Xml_simple_dom.h"
#include "zk/util/Zk_config.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace fs = std::filesystem;

namespace {

enum TTheme { Green, Blue, Red };
// The names stand in the order of the enumerators, because a value is saved by name: previewTheme
// with the value Red (2) is written as "Red".
const TTypeInfo TypeInfoTTheme(tkEnumeration, "TTheme", {"Green", "Blue", "Red"});
enum TPart { pLeft, pRight, pTop };
const TTypeInfo TypeInfoTPart(tkEnumeration, "TPart", {"pLeft", "pRight", "pTop"});
// A set has no names of its own and takes them from TPart, where enumerator n is bit n. pLeft and
// pTop give 1 | 4 = 5, written as "pLeft, pTop".
const TTypeInfo TypeInfoTParts(tkSet, "TParts", {}, &TypeInfoTPart);

// A nested object that is no component. Its property is not written in an element of its own but
// under a dotted name, "options.depth".
class Options : public TPersistent {
public:
    int32_t depth = 0;
    static const TClassInfo& StaticClassInfo() {
        // The last argument is the default. A property that holds its default is left out of the
        // file, so a depth of 0 leaves no trace there.
        static const TClassInfo info("Options", &TPersistent::StaticClassInfo(),
                                     {Published<Options>::Integer("depth", &Options::depth, 0)});
        return info;
    }
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
};

// Stands for a component owned by the settings. It is written as an Object element inside theirs
// and found again by its name, so it needs SetName before a save or a load can match it.
class Child : public TComponent {
public:
    using TComponent::TComponent;
    UnicodeString caption;
    static const TClassInfo& StaticClassInfo() {
        static const TClassInfo info("Child", &TComponent::StaticClassInfo(),
                                     {Published<Child>::String("caption", &Child::caption)});
        return info;
    }
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
};

// A settings class in the shape of the plug-in's: a collection first, then plain values.
class Test_settings : public ZK_config {
public:
    // The three objects are created only after the ZK_config constructor has returned, so the file
    // cannot be read into them from there. The tests go through open(), whose result has already
    // been read from the file.
    explicit Test_settings(const UnicodeString& file) : ZK_config(file) {
        windowsGeometry = new ZK_windows_config;
        customColors = new TStringList;
        options = new Options;
    }
    // This body runs before the destructor of ZK_config, which therefore finds the three objects
    // gone. The save at destruction writes their contents, so it has to happen before this point.
    ~Test_settings() override {
        delete windowsGeometry;
        delete customColors;
        delete options;
    }
    ZK_windows_config* windowsGeometry;
    // The initial values here repeat the defaults in StaticClassInfo. If the two differed, a value
    // saved while equal to its published default would be left out of the file and come back as
    // the initialiser instead.
    bool filterCaseSensitive = false;
    bool filterHighlightResults = true;
    int32_t expandLevel = 8;
    TStringList* customColors;
    TTheme previewTheme = Green;
    // Holds bit n for enumerator n of TPart; 0 is the empty set.
    uint32_t parts = 0;
    double ratio = 0;
    UnicodeString label;
    Options* options;

    static const TClassInfo& StaticClassInfo() {
        using P = Published<Test_settings>;
        // The order of this list is the order in the file: windowsGeometry comes first there
        // although it is the larger element, and the plain values follow.
        static const TClassInfo info(
            "Test_settings", &ZK_config::StaticClassInfo(),
            {
                P::Object("windowsGeometry", &Test_settings::windowsGeometry),
                P::Boolean("filterCaseSensitive", &Test_settings::filterCaseSensitive, false),
                P::Boolean("filterHighlightResults", &Test_settings::filterHighlightResults, true),
                P::Integer("expandLevel", &Test_settings::expandLevel, 8),
                P::Object("customColors", &Test_settings::customColors),
                P::Enum("previewTheme", &Test_settings::previewTheme, &TypeInfoTTheme, Green),
                P::Set("parts", &Test_settings::parts, &TypeInfoTParts),
                P::Float("ratio", &Test_settings::ratio),
                P::String("label", &Test_settings::label),
                P::Object("options", &Test_settings::options),
            });
        return info;
    }
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
};

// Binary mode keeps line ends as they are on disk, which the byte comparisons need. A file that
// cannot be opened gives an empty string.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Each test starts without a folder and without a file. The process id in the path keeps test
// programs running at the same time apart, and SetUp also clears what an interrupted run left
// behind.
struct ConfigTest : ::testing::Test {
    void SetUp() override {
        dir = fs::temp_directory_path() / ("zk_config_test_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        // The folder "Zerkovan" is not created here, so a first save has to create it. Tests that
        // write the file by hand create it themselves.
        file = dir / "Zerkovan" / "settings.xml";
    }
    void TearDown() override { fs::remove_all(dir); }
    UnicodeString name() const { return file.u16string(); }
    // Each call makes a new object on the same file, as a new session would. An object still alive
    // saves again when it is destroyed, so the tests use blocks or reset() to fix when that
    // happens.
    TObjectPtr<Test_settings> open() { return NewObject<Test_settings>(name()); }
    fs::path dir, file;
};

TEST_F(ConfigTest, TheExampleSettingsFileByteForByte) {
    auto s = open();
    ZK_window_config* w = s->windowsGeometry->Add();
    w->Id = u"formExport";
    w->Left = 120, w->Top = 80, w->Width = 900, w->Height = 640;
    s->filterHighlightResults = false;
    s.reset(); // written when destroyed, folders created
    // Only what differs from its default appears: expandLevel (8) and the item's WindowState are
    // missing. The Type of an integer depends on its size: 80 and 120 have 2, while 640 and 900
    // have 3. No line feed follows the last tag.
    EXPECT_EQ(readFile(file), "<?xml version=\"1.0\"  encoding=\"none\"?>\n"
                              "\n"
                              "<Object>\n"
                              "   <Property Name=\"windowsGeometry\" Type=\"14\">\n"
                              "      <Items>\n"
                              "         <Item>\n"
                              "            <Property Name=\"Id\" Type=\"18\">formExport</Property>\n"
                              "            <Property Name=\"Left\" Type=\"2\">120</Property>\n"
                              "            <Property Name=\"Top\" Type=\"2\">80</Property>\n"
                              "            <Property Name=\"Width\" Type=\"3\">900</Property>\n"
                              "            <Property Name=\"Height\" Type=\"3\">640</Property>\n"
                              "         </Item>\n"
                              "      </Items>\n"
                              "   </Property>\n"
                              "   <Property Name=\"filterHighlightResults\" Type=\"8\">0</Property>\n"
                              "</Object>");
    auto back = open();
    ASSERT_EQ(back->windowsGeometry->Count(), 1);
    EXPECT_EQ(back->windowsGeometry->Items(0)->Width, 900);
    // The file says nothing of WindowState, so this value is the item's default.
    EXPECT_EQ(back->windowsGeometry->Items(0)->WindowState, wsNormal);
    EXPECT_FALSE(back->filterHighlightResults);
    // An object that has read its file counts as saved before any save is called.
    EXPECT_TRUE(back->saved());
}

TEST_F(ConfigTest, EveryKindReadsBack) {
    {
        // The closing brace of this block destroys the settings and so writes the file, which has
        // to be complete before readFile looks at it.
        auto s = open();
        s->filterCaseSensitive = true;
        // Negative and too large for 16 bits, so it takes the next integer Type, 4.
        s->expandLevel = -100000;
        s->customColors->Add(u"ColorA=FFFFFF");
        s->customColors->Add(u"Łódź");
        s->previewTheme = Red;
        s->parts = (1u << pLeft) | (1u << pTop);
        s->ratio = 0.1;
        s->label = u"Zażółć <gęślą> & \"jaźń\" 'x'";
        s->options->depth = 3;
        // Left is not set on purpose: it must come back as ZK_GEOMETRY_UNSET and not as 0, which
        // would be a real position.
        ZK_window_config* w = s->windowsGeometry->Add();
        w->Id = u"formMax";
        w->WindowState = wsMaximized;
        w->Data = u"a|b";
    }
    std::string xml = readFile(file);
    EXPECT_NE(xml.find("<Property Name=\"expandLevel\" Type=\"4\">-100000</Property>"), std::string::npos);
    EXPECT_NE(xml.find("<Property Name=\"parts\" Type=\"11\">pLeft, pTop</Property>"), std::string::npos);
    // 0.1 has no exact binary form. The file must hold the short text and not a long row of
    // digits, and that text must still read back as the same value.
    EXPECT_NE(xml.find("<Property Name=\"ratio\" Type=\"21\">0.1</Property>"), std::string::npos);
    EXPECT_NE(xml.find("<Property Name=\"previewTheme\" Type=\"7\">Red</Property>"), std::string::npos);
    EXPECT_NE(xml.find("<Property Name=\"options.depth\" Type=\"2\">3</Property>"), std::string::npos);
    // The items of a string list carry no Name, since their order is enough. Text is written as
    // UTF-8. The letter d is given as \x64 because a plain d after \xB3 would be taken as one more
    // hexadecimal digit of that escape.
    EXPECT_NE(xml.find("   <Property Name=\"customColors.Strings\" Type=\"1\">\n"
                       "      <Property Type=\"18\">ColorA=FFFFFF</Property>\n"
                       "      <Property Type=\"18\">\xC5\x81\xC3\xB3\x64\xC5\xBA</Property>\n"
                       "   </Property>\n"),
              std::string::npos);
    // Markup characters inside a value are escaped. Without that the label would open a tag of its
    // own and the file could not be read back.
    EXPECT_NE(xml.find("&lt;g"), std::string::npos);

    auto s = open();
    EXPECT_TRUE(s->filterCaseSensitive);
    EXPECT_EQ(s->expandLevel, -100000);
    ASSERT_EQ(s->customColors->Count(), 2);
    EXPECT_EQ(s->customColors->Get(1), u"Łódź");
    EXPECT_EQ(s->previewTheme, Red);
    EXPECT_EQ(s->parts, (1u << pLeft) | (1u << pTop));
    EXPECT_DOUBLE_EQ(s->ratio, 0.1);
    EXPECT_EQ(s->label, u"Zażółć <gęślą> & \"jaźń\" 'x'");
    EXPECT_EQ(s->options->depth, 3);
    ASSERT_EQ(s->windowsGeometry->Count(), 1);
    EXPECT_EQ(s->windowsGeometry->Items(0)->WindowState, wsMaximized);
    EXPECT_EQ(s->windowsGeometry->Items(0)->Data, u"a|b");
    EXPECT_EQ(s->windowsGeometry->Items(0)->Left, ZK_GEOMETRY_UNSET);
}

// The text is changed by reading and not by writing: the file still holds the leading blanks and
// the single line feed.
TEST_F(ConfigTest, TextValuesKeepTheReadersHabits) {
    {
        auto s = open();
        s->label = u"  two lines\nhere";
    }
    EXPECT_NE(readFile(file).find(">  two lines\nhere</Property>"), std::string::npos);
    auto s = open();
    EXPECT_EQ(s->label, u"two lines\r\nhere"); // leading blanks dropped, line feed read as CR LF
    // Text made of blanks alone is all leading blanks, so it comes back empty.
    s->label = u"   ";
    // Destroying the object writes the file before the next line opens it.
    s.reset();
    EXPECT_EQ(open()->label, u"");
}

// One bad entry must not stop the ones after it: ratio, the last entry, is still read. The name of
// the root element does not matter either.
TEST_F(ConfigTest, UnknownNamesAndRejectedValuesAreSkipped) {
    fs::create_directories(file.parent_path());
    // The entries are, in order: an unknown name, an unknown enumerator, a Type that expandLevel
    // does not accept, a set with one unknown member, a property without a name, a foreign element
    // and an empty collection. The last two are accepted: a name in other letter case, and an
    // integer for a floating-point property.
    std::ofstream(file) << "<?xml version=\"1.0\"  encoding=\"none\"?>\n<Whatever>\n"
                           "<Property Name=\"noSuchThing\" Type=\"2\">5</Property>\n"
                           "<Property Name=\"previewTheme\" Type=\"7\">Purple</Property>\n"
                           "<Property Name=\"expandLevel\" Type=\"9\">1</Property>\n"
                           "<Property Name=\"parts\" Type=\"11\">pRight, pBottom</Property>\n"
                           "<Property Type=\"2\">5</Property>\n"
                           "<Note>ignored</Note>\n"
                           "<Property Name=\"windowsGeometry\" Type=\"14\"></Property>\n"
                           "<Property Name=\"FILTERCASESENSITIVE\" Type=\"9\">1</Property>\n"
                           "<Property Name=\"ratio\" Type=\"2\">2</Property>\n"
                           "</Whatever>";
    auto s = open();
    EXPECT_EQ(s->previewTheme, Green);
    EXPECT_EQ(s->expandLevel, 8);
    // pRight alone would give 2. The result 0 shows that one unknown member rejects the whole set.
    EXPECT_EQ(s->parts, 0u);
    EXPECT_EQ(s->windowsGeometry->Count(), 0);
    EXPECT_TRUE(s->filterCaseSensitive);
    EXPECT_DOUBLE_EQ(s->ratio, 2.0);
}

TEST_F(ConfigTest, ChildComponentsByName) {
    {
        auto s = open();
        // The settings own the child, so it is still there when their save at destruction writes
        // it, and the test does not delete it.
        auto* c = new Child(s.get());
        c->SetName(u"child");
        c->caption = u"hello";
    }
    std::string xml = readFile(file);
    EXPECT_NE(
        xml.find(
            "\n   <Object Name=\"child\">\n      <Property Name=\"caption\" Type=\"18\">hello</Property>\n"
            "   </Object>\n</Object>"),
        std::string::npos)
        << xml;
    auto s = open(); // its child does not exist yet when the file is read
    auto* c = new Child(s.get());
    c->SetName(u"child");
    // Reading again, now that a child of that name exists, fills its caption. The name has to be
    // set before this call.
    s->load();
    EXPECT_EQ(c->caption, u"hello");
}

TEST_F(ConfigTest, ADamagedFileIsKeptAndTheDefaultsStay) {
    fs::create_directories(file.parent_path());
    // The closing tag of the root is missing, yet the property before the end is complete.
    std::ofstream(file) << "<Object><Property Name=\"expandLevel\" Type=\"2\">3</Property>";
    {
        auto s = open();
        // The value is 8 and not 3: nothing from a damaged file is applied, not even the part that
        // could be read.
        EXPECT_EQ(s->expandLevel, 8);
        // A change gives the save at destruction something to write in place of the damaged file,
        // which by then must be kept under the name ending in ".bad".
        s->expandLevel = 4;
    }
    EXPECT_EQ(readFile(file.string() + ".bad"),
              "<Object><Property Name=\"expandLevel\" Type=\"2\">3</Property>");
    EXPECT_EQ(open()->expandLevel, 4);

    // A file that cannot be read just now is not damaged: nothing is kept aside.
    fs::remove(file.string() + ".bad");
    // The handle denies sharing to others, so the settings cannot read a file that is otherwise in
    // order.
    int held = file_open(name(), ZKFL_READ, ZKSH_DENY_ALL);
    ASSERT_GE(held, 0);
    {
        auto s = open();
        EXPECT_EQ(s->expandLevel, 8);
        // Closed while the settings are still alive, so their destruction no longer meets the
        // lock.
        file_close(held);
    }
    EXPECT_FALSE(fs::exists(file.string() + ".bad"));
}

TEST_F(ConfigTest, AFailedSaveKeepsThePreviousFile) {
    {
        auto s = open();
        s->expandLevel = 5;
    }
    std::string before = readFile(file);
    // The fault is bound to the file's name and lasts until clearWriteFaults(). It is cleared only
    // after the block, so the save at destruction fails too; cleared inside, that save would write
    // 6 over the 5.
    win::failWrites(file.filename().string()); // as a full disk would
    {
        auto s = open();
        s->expandLevel = 6;
        s->save();
        EXPECT_FALSE(s->saved());
        EXPECT_EQ(s->saveError(), std::strerror(ENOSPC));
    }
    win::clearWriteFaults();
    EXPECT_EQ(readFile(file), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1)
        << "no temporary file is left";
    // A new session writes again once the fault is gone, and still finds the 5 of the last good
    // save.
    auto s = open();
    s->save();
    EXPECT_TRUE(s->saved());
    EXPECT_EQ(s->expandLevel, 5);

    auto nowhere = NewObject<Test_settings>(UnicodeString(u""));
    nowhere->save();
    EXPECT_TRUE(nowhere->saved()); // no file name: nothing to write
}

// A settings file that is a named pipe or a folder is neither read (a pipe would block the host's start)
// nor replaced: the reason is told and the file left as it is.
TEST_F(ConfigTest, WhatIsNoRegularFileIsNeitherReadNorReplaced) {
    // Each case creates one kind of entry under the file's name, then gives the exact reason
    // expected and the kind that must still be there afterwards.
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* reason;
        fs::file_type type;
    } cases[] = {
        {"a named pipe", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, "it is no regular file",
         fs::file_type::fifo},
        {"a folder", [&] { fs::create_directory(file); }, "it is a folder", fs::file_type::directory},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the entry of the case before, whether pipe or folder, so that make() finds the
        // name free.
        fs::remove_all(file);
        fs::create_directories(file.parent_path());
        c.make();
        {
            auto s = open();
            EXPECT_EQ(s->readError(), c.reason);
            s->expandLevel = 5;
            // Both this save and the one at the closing brace have to leave the entry alone.
            s->save();
        }
        // The kind is asked without opening the entry and without following a link, so a link put
        // in its place would be noticed.
        EXPECT_EQ(fs::symlink_status(file).type(), c.type);
    }
    fs::remove_all(file);
}

// The user declined to try a failed save again: the save at destruction leaves the file alone, also once
// the fault is gone; a later load starts over.
TEST_F(ConfigTest, AGivenUpSaveIsNotTriedAgainAtDestruction) {
    {
        auto s = open();
        s->expandLevel = 5;
    }
    std::string before = readFile(file);
    {
        auto s = open();
        s->expandLevel = 6;
        win::failWrites(file.filename().string());
        s->save();
        // The fault is gone before the object is destroyed, so a save then would succeed. That the
        // file is unchanged shows that none was tried.
        win::clearWriteFaults();
        ASSERT_FALSE(s->saved());
        s->giveUpSaving();
    }
    EXPECT_EQ(readFile(file), before);
    // Giving up belongs to the object that gave up: a new one saves as usual.
    auto s = open();
    s->expandLevel = 7;
    s->save();
    EXPECT_TRUE(s->saved());
    EXPECT_EQ(open()->expandLevel, 7);
}

// Saved at unload and again at destruction: the second save of the same text leaves the file alone,
// while a change, or a file removed meanwhile, is written. A session that changes nothing read leaves the
// file alone too, unless the file says it in another form than a save writes.
TEST_F(ConfigTest, TheSameTextIsNotWrittenTwice) {
    auto s = open();
    s->expandLevel = 5;
    s->save();
    std::string first = readFile(file);
    fs::path marker = file.string() + ".same";
    fs::create_hard_link(file, marker); // a rename over the file would leave the marker alone
    s->save();
    // Both names still lead to the same file. A save that writes puts a new file under the name,
    // and that one has a single link.
    EXPECT_EQ(fs::hard_link_count(file), 2u) << "the file was written again";
    s->expandLevel = 6;
    s->save();
    // The settings now have a file of their own, and the marker holds the old text alone.
    EXPECT_EQ(fs::hard_link_count(file), 1u);
    EXPECT_NE(readFile(file), first);
    fs::remove(marker);
    // The text to save is the same as last time, so comparing texts is not enough: a save must
    // also notice that its file is gone.
    fs::remove(file);
    s->save();
    EXPECT_TRUE(fs::exists(file));

    fs::create_hard_link(file, marker);
    {
        auto unchanged = open();
        EXPECT_EQ(unchanged->expandLevel, 6);
        unchanged->save();
    }
    EXPECT_EQ(fs::hard_link_count(file), 2u) << "a session that changed nothing wrote the file";
    fs::remove(marker);
    std::string saved = readFile(file);
    // The added line feed changes no setting but makes the bytes differ from what a save would
    // write.
    std::ofstream(file, std::ios::binary) << saved << "\n"; // the same settings, said otherwise
    {
        // Nothing is changed and save() is not called: the save at destruction alone brings the
        // file back to its usual form.
        auto otherwise = open();
        EXPECT_EQ(otherwise->expandLevel, 6);
    }
    EXPECT_EQ(readFile(file), saved);
}

TEST_F(ConfigTest, TheSettingsFileTakesTheModeOfTheFileItReplacesOrTheUmasks) {
    fs::create_directories(file.parent_path());
    for (const auto& c : testing_support::modeCases()) {
        SCOPED_TRACE(c.name);
        // The function does the write and tells whether it succeeded; the mode found afterwards is
        // compared with the one the case expects.
        EXPECT_EQ(testing_support::modeAfterWrite(c, file,
                                                  [&] {
                                                      auto s = open();
                                                      s->save();
                                                      return s->saved();
                                                  }),
                  int(c.expected));
    }
}

// A file the user cannot read (its permissions) must not be replaced by the defaults. Root reads every
// file, so the reading side runs as nobody in a child process.
TEST_F(ConfigTest, AFileTheUserCannotReadIsReportedAndNeverReplaced) {
    {
        auto s = open();
        s->expandLevel = 5;
    }
    // Read before the permissions are taken away, since without root rights this process could not
    // read the file afterwards.
    std::string before = readFile(file);
    // The folders let anyone replace the file: only the settings' own care keeps it.
    fs::permissions(dir, fs::perms::all);
    fs::permissions(file.parent_path(), fs::perms::all);
    fs::permissions(file, fs::perms::none);
    pid_t child = ::fork();
    if (child == 0) {
        // Exit code 2 means that the user could not be changed. Going on as root would prove
        // nothing, since root could read the file.
        if (::geteuid() == 0 && ::setuid(65534) != 0)
            ::_exit(2);
        auto s = open();
        // Both must hold: an error is told, and the defaults stand in place of the saved 5.
        bool reported = !s->readError().empty() && s->expandLevel == 8;
        s->expandLevel = 6;
        s->save();
        // _exit runs no destructors, so the object has to be destroyed by hand. _exit also keeps
        // the child from running TearDown and the remaining tests.
        s.reset(); // the write at destruction too
        ::_exit(reported ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child ended by a signal has not exited, so a crash fails the test as well.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the read error is not reported";
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(readFile(file), before);
    // The settings file is alone in its folder: no temporary file and no copy put aside.
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
}

TEST(WindowGeometryTest, RestoreKeepsTheFormOnTheDesktop) {
    ZK_window_config item;
    // The position lies to the right of the desktop and above it, so both directions are tested at
    // once.
    item.Left = 5000, item.Top = -900, item.Width = 400, item.Height = 300;
    item.WindowState = wsMaximized;
    item.Data = u"cols=3";
    Form_placement form;
    Zk_rect desktop{0, 0, 1920, 1080};
    EXPECT_EQ(restore_window_geometry(item, form, desktop), u"cols=3");
    // 1920 - 100: the form is pulled back until 100 pixels of it show at the right edge.
    EXPECT_EQ(form.Left, 1820);
    EXPECT_EQ(form.Top, -200); // top + height - 100 < 0: 100 pixels stay visible
    EXPECT_EQ(form.Width, 400);
    EXPECT_EQ(form.WindowState, wsMaximized);

    // An item never stored holds no geometry, so the form keeps the place it has.
    ZK_window_config unset;
    Form_placement kept;
    kept.Left = 10, kept.Top = 20, kept.Width = 30, kept.Height = 40;
    restore_window_geometry(unset, kept, desktop);
    EXPECT_EQ(kept.Left, 10);
    EXPECT_EQ(kept.Height, 40);
}

TEST(WindowGeometryTest, StoreFindsByExactIdAndStoresTheNormalRectangle) {
    ZK_windows_config windows;
    Form_placement shown;
    shown.Left = 1, shown.Top = 2, shown.Width = 300, shown.Height = 200;
    // Without an id the entry could not be found again, so nothing is stored.
    store_window_geometry(windows, u"", shown, u"x");
    EXPECT_EQ(windows.Count(), 0);
    store_window_geometry(windows, u"formA", shown, u"x");
    Form_placement minimised;
    minimised.WindowState = wsMinimized;
    minimised.shown_normally = false;
    // While a form is minimised its normal rectangle is stored and not its current one: the width
    // is 850 - 50 = 800. The state is stored as wsNormal, so the form does not come back
    // minimised.
    minimised.normal = Zk_rect{50, 60, 850, 660};
    store_window_geometry(windows, u"formA", minimised, u"");
    // The second store under the same id changed the entry and added none. Its empty data also
    // replaced the "x".
    ASSERT_EQ(windows.Count(), 1);
    ZK_window_config* a = find_window_config(windows, u"formA");
    EXPECT_EQ(a->Left, 50);
    EXPECT_EQ(a->Width, 800);
    EXPECT_EQ(a->WindowState, wsNormal);
    EXPECT_EQ(a->Data, u"");
    EXPECT_EQ(find_window_config(windows, u"FORMA"), nullptr);
    Form_placement unknown{};
    // A placement that could not be read must not overwrite the one stored before: Left stays 50
    // and does not become 0.
    unknown.placement_read = false;
    store_window_geometry(windows, u"formA", unknown, u"z");
    EXPECT_EQ(a->Left, 50);
}

} // namespace

namespace {

// Loading a settings file and saving it are each linear in its dialog placements.
TEST_F(ConfigTest, ManyPlacementsLoadAndSaveInLinearTime) {
    struct Held {
        TObjectPtr<Test_settings> settings;
    };
    enum Phase { Load, Save };
    for (Phase phase : {Load, Save}) {
        std::function<Held(int)> prepare = [&](int size) {
            // Without this, open() would read the placements of the run before and the new ones
            // would be added to them.
            fs::remove(file);
            {
                auto s = open();
                for (int i = 0; i < size; ++i)
                    s->windowsGeometry->Add()->Id = u"form" + IntToStr(i);
            }
            Held held;
            if (phase != Load) {
                held.settings = open();
                // An unchanged session leaves the file alone, so one value is changed to make the
                // measured save write all placements.
                held.settings->windowsGeometry->Items(0)->Left = 1;
            }
            return held;
        };
        // Only the load or the save itself is done here. Filling the file belongs to prepare,
        // since it grows with the size too.
        std::function<void(Held&)> work = [&](Held& held) {
            if (phase == Load)
                held.settings = open();
            else
                held.settings->save();
        };
        EXPECT_LT(testing_support::growthOverSixteenfold(prepare, work, 2000),
                  testing_support::LinearGrowthBound)
            << "phase " << phase;
    }
}

} // namespace
