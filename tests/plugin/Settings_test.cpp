// The settings file: its folder, the start values of a fresh user, values kept across a restart
// (also those equal to what the stream would take for a default), and the report's preview options.
#include "plugin/Settings.h"

#include "report/model/Exporter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Points XDG_DATA_HOME at an emptied scratch folder before a test body runs, so settingsFileName()
// leads there and a user's own settings stay untouched. A test builds Settings from that name,
// with no file or with one written by hand, and checks the fields. Freeing the object writes the
// file, which contents() or a second object then reads, so the first object must be gone before
// that reading.
struct SettingsFile : ::testing::Test {
    // One folder per test: CTest may run the tests at the same time.
    fs::path home =
        fs::path(METROLIS_BINARY_DIR) / "test-scratch" /
        (std::string("settings-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::path file = home / "Zerkovan" / "Repots" / "settings.xml";
    void SetUp() override {
        // A settings.xml left by an earlier run would otherwise be loaded where a test expects a
        // fresh user.
        fs::remove_all(home);
        fs::create_directories(home);
        ::setenv("XDG_DATA_HOME", home.c_str(), 1);
    }
    void TearDown() override { ::unsetenv("XDG_DATA_HOME"); }
    // A file that cannot be opened gives an empty text. A check that a name is absent therefore
    // means something only beside one that finds a name.
    std::string contents() {
        std::ifstream in(file);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST_F(SettingsFile, LivesInTheLocalApplicationDataFolder) {
    EXPECT_EQ(settingsFileName().toUtf8(), file.string());
    ::unsetenv("XDG_DATA_HOME");
    const char* savedHome = std::getenv("HOME");
    // Copied before HOME is unset, since the pointer from getenv need not stay valid after that;
    // savedHome then serves just to tell "was set" from "was not".
    std::string keep = savedHome ? savedHome : "";
    ::unsetenv("HOME");
    // EXPECT, not ASSERT: an ASSERT would return here and leave the rest of the program without
    // HOME.
    EXPECT_EQ(settingsFileName(), u"Zerkovan/Repots/settings.xml")
        << "no folder: relative to the current one";
    if (savedHome)
        ::setenv("HOME", keep.c_str(), 1);
}

TEST_F(SettingsFile, AFreshUserGetsTheStartValuesAndAFileAtTheEnd) {
    auto settings = NewObject<Settings>(settingsFileName());
    EXPECT_EQ(settings->expandLevel, 8);
    EXPECT_EQ(settings->propertyWindowSortColumn, 1);
    EXPECT_TRUE(settings->previewSummaryOnTop);
    EXPECT_EQ(settings->previewViewType, Settings::Oblique);
    EXPECT_EQ(settings->windowsGeometry->Count(), 0);
    settings.reset(); // written when freed, folder created
    std::string xml = contents();
    // These are written even while they hold their start values, unlike expandLevel below.
    for (const char* name : {"previewAddColumnCount", "previewSummaryOnTop", "previewViewType",
                             "previewUseUserColors", "previewUseThemeColors", "windowsGeometry"})
        EXPECT_NE(xml.find(std::string("Name=\"") + name + "\""), std::string::npos) << name;
    EXPECT_EQ(xml.find("expandLevel"), std::string::npos) << "a value equal to its default is not written";
    EXPECT_NE(xml.find(">Oblique<"), std::string::npos);
}

// A property missing from the file keeps its start value. If false were left out as a stream
// default, previewSummaryOnTop, which starts as true, would be saved as false and come back as
// true.
TEST_F(SettingsFile, ChoicesSurviveARestartEvenWhenTheyEqualTheStreamDefault) {
    {
        auto settings = NewObject<Settings>(settingsFileName());
        settings->previewViewType = Settings::Current;
        settings->previewAddColumnCount = false;
        settings->previewSummaryOnTop = false;
        settings->previewUseUserColors = false;
        settings->previewUseThemeColors = false;
        settings->previewTheme = Settings::Teal;
        settings->expandLevel = 3;
        settings->customColors->Add(u"ColorA=FFFFFF");
        // Destroyed before settings, which is declared earlier and writes the file when freed at
        // the closing brace. The entry must therefore outlive this local list to be found again
        // below.
        ZK_windows_config geometry;
        geometry.Add()->Id = u"TformExport";
        settings->setWindowsGeometry(&geometry);
    }
    auto again = NewObject<Settings>(settingsFileName());
    EXPECT_EQ(again->previewViewType, Settings::Current);
    EXPECT_FALSE(again->previewAddColumnCount);
    EXPECT_FALSE(again->previewSummaryOnTop);
    EXPECT_FALSE(again->previewUseUserColors);
    EXPECT_FALSE(again->previewUseThemeColors);
    EXPECT_EQ(again->previewTheme, Settings::Teal);
    EXPECT_EQ(again->expandLevel, 3);
    ASSERT_EQ(again->customColors->Count(), 1);
    // ASSERT, so that Items(0) is not asked of an empty list.
    ASSERT_EQ(again->windowsGeometry->Count(), 1);
    EXPECT_EQ(again->windowsGeometry->Items(0)->Id, u"TformExport");
}

TEST_F(SettingsFile, MissingValuesKeepTheirStartAndTheReportTakesThePreviewOptions) {
    fs::create_directories(file.parent_path());
    // The unnamed stream closes at the end of the statement, so the whole text is on disk before
    // Settings reads it.
    std::ofstream(file) << "<?xml version=\"1.0\"?>\n<Object>\n"
                           "   <Property Name=\"previewViewType\" Type=\"7\">Current</Property>\n"
                           "   <Property Name=\"previewDistinct\" Type=\"9\">1</Property>\n"
                           "</Object>";
    auto settings = NewObject<Settings>(settingsFileName());
    EXPECT_EQ(settings->expandLevel, 8);
    EXPECT_EQ(settings->previewViewType, Settings::Current);
    exporter::Exporter definition;
    // Set to a value other than the expected one, so that Current below can only come from
    // applyPreviewOptions.
    definition.View = exporter::Exporter::Isometric;
    applyPreviewOptions(*settings, definition);
    EXPECT_EQ(definition.View, exporter::Exporter::Current);
    EXPECT_TRUE(definition.Distinct);
    EXPECT_TRUE(definition.SummaryOnTop);
    EXPECT_TRUE(definition.AddColumnCount);
    EXPECT_TRUE(definition.UseUserColors);
    EXPECT_TRUE(definition.UseColors);
    EXPECT_EQ(definition.Theme, exporter::Exporter::Green);
    EXPECT_FALSE(definition.AddView);
}

TEST_F(SettingsFile, ADamagedFileLeavesTheStartValues) {
    fs::create_directories(file.parent_path());
    // Cut off inside the closing tag, after the 4 could already be read: expandLevel must still be
    // 8, so nothing from before the break is kept.
    std::ofstream(file) << "<Object><Property Name=\"expandLevel\" Type=\"2\">4</Prop";
    auto settings = NewObject<Settings>(settingsFileName());
    EXPECT_EQ(settings->expandLevel, 8);
    EXPECT_TRUE(settings->previewUseThemeColors);
}

} // namespace
