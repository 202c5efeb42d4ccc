// The real metrolis.so in the pelorin program, driven by host scripts.
#include "tests/support/Png_image.h"
#include "tests/support/Project_entry.h"
#include "tests/support/Run_host.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <zip.h>

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using testing_support::binaryDir;
using testing_support::runHost;

namespace {

TEST(PluginEndToEnd, TranslatedTextsFollowTheLanguageWithEnglishFallback) {
    auto folder = testing_support::scratchFolder("language");
    fs::copy(binaryDir() / "lib" / "metrolis.so", folder / "metrolis.so");
    fs::create_directories(folder / "metrolis_data");
    std::ofstream(folder / "metrolis_data" / "lang.pl") << "ribbon_group=Metrolis PL\nbtn_import=Importuj\n";
    std::ofstream(folder / "metrolis_data" / "lang.en") << "ribbon_group=Metrolis EN\n";
    auto polish = runHost("ribbon\n", {"--plugin", (folder / "metrolis.so").string(), "--language", "pl"});
    EXPECT_NE(polish.out.find("group 1 \"Metrolis PL\"\n  button 100 \"Importuj\""), std::string::npos)
        << polish.out << polish.err;
    auto german = runHost("ribbon\n", {"--plugin", (folder / "metrolis.so").string(), "--language", "de"});
    EXPECT_NE(german.out.find("group 1 \"Metrolis EN\""), std::string::npos) << german.out;
}

TEST(PluginEndToEnd, DataFolderIsNamedAfterTheLibraryFile) {
    auto folder = testing_support::scratchFolder("names");
    for (auto [file, expected] :
         {std::pair{"a.b.so", "a.b_data/"}, std::pair{"metrolis", "metrolis_data/"}}) {
        fs::copy(binaryDir() / "lib" / "metrolis.so", folder / file);
        auto run = runHost("info\n", {"--plugin", (folder / file).string()});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find("data_folder: " + (folder / expected).string() + "\n"), std::string::npos)
            << run.out;
    }
}

} // namespace

namespace {

using testing_support::projectEntry;

TEST(PluginEndToEnd, ImportedWorkbookTravelsWithTheProjectFile) {
    auto folder = testing_support::scratchFolder("project");
    std::string source = METROLIS_SOURCE_DIR;
    std::string project = (folder / "house.plx").string();
    auto first = runHost("model " + source +
                         "/examples/house.ifc\n"
                         "answer open " +
                         source +
                         "/examples/data.xlsx\n"
                         "click Import\n"
                         "messages\n"
                         "save " +
                         project + "\n");
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out, ""); // no message: the workbook was read
    std::string table = projectEntry(project, "Metrolis/DataSheet.xml");
    EXPECT_NE(table.find("ExcelPath=\"" + source + "/examples/data.xlsx\""), std::string::npos) << table;
    EXPECT_NE(projectEntry(project, "Metrolis/exporter.xml").find("<Exporter"), std::string::npos);

    // Reopened in a new session, the plug-in reads its entries back and saves them unchanged.
    std::string again = (folder / "again.plx").string();
    auto second = runHost("open " + project + "\nsave " + again + "\nmessages\n");
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.out, "");
    EXPECT_EQ(projectEntry(again, "Metrolis/DataSheet.xml"), table);
}

} // namespace

namespace {

// The library is unloaded when Pelorin closes it, and its settings are written then.
TEST(PluginEndToEnd, SettingsAreWrittenWhenPelorinUnloadsThePlugin) {
    auto home = testing_support::scratchFolder("settings-home");
    auto run = runHost("info\n", {}, {"XDG_DATA_HOME=" + home.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    std::string settings = testing_support::readFile(home / "Zerkovan" / "Repots" / "settings.xml");
    EXPECT_NE(settings.find("previewViewType"), std::string::npos) << settings;
}

} // namespace

namespace {

std::string settingsFile(const fs::path& home) {
    return (home / "Zerkovan" / "Repots" / "settings.xml").string();
}

// A settings file that cannot be written when Pelorin unloads the plug-in: the user is asked whether to try
// again, the log says why, and the previous file stays as it was.
TEST(PluginEndToEnd, ASettingsFileThatCannotBeWrittenIsReportedAndKept) {
    auto home = testing_support::scratchFolder("settings-fault");
    ASSERT_EQ(runHost("info\n", {}, {"XDG_DATA_HOME=" + home.string()}).status, 0);
    // Said otherwise than a save writes it, so that the session's save writes it (an unchanged file is
    // left alone).
    std::ofstream(settingsFile(home), std::ios::app) << "\n";
    std::string before = testing_support::readFile(settingsFile(home));
    ASSERT_FALSE(before.empty());

    auto run = runHost("fail write settings\n"
                       "unload\n"
                       "controls Question\n"
                       "press Question &No\n",
                       {}, {"XDG_DATA_HOME=" + home.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("The file " + settingsFile(home) + " could not be written. Try again?"),
              std::string::npos)
        << run.out;
    EXPECT_NE(
        run.err.find("metrolis: settings save failed: " + settingsFile(home) + ": No space left on device"),
        std::string::npos)
        << run.err;
    EXPECT_EQ(testing_support::readFile(settingsFile(home)), before);

    // Trying again once the fault is gone writes the file.
    fs::remove(settingsFile(home));
    run = runHost("fail write settings\n"
                  "unload\n"
                  "fail clear\n"
                  "press Question &Yes\n",
                  {}, {"XDG_DATA_HOME=" + home.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(testing_support::readFile(settingsFile(home)).find("previewViewType"), std::string::npos);
}

// A settings file that another program holds (as one the user may not read) is reported at load and never
// replaced by the defaults.
TEST(PluginEndToEnd, ASettingsFileThatCannotBeReadIsReportedAndLeftUntouched) {
    auto home = testing_support::scratchFolder("settings-unreadable");
    fs::create_directories(fs::path(settingsFile(home)).parent_path());
    std::string held = "<?xml version=\"1.0\"?>\n<Object>\n</Object>\n";
    std::ofstream(settingsFile(home)) << held;
    int fd = ::open(settingsFile(home).c_str(), O_RDONLY);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    auto run = runHost("messages\n", {}, {"XDG_DATA_HOME=" + home.string()});
    ::close(fd);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("The settings file " + settingsFile(home) +
                           " could not be read. It is left as it is, and the default settings are used."),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.err.find("metrolis: settings read failed: Cannot open the file"), std::string::npos)
        << run.err;
    EXPECT_EQ(testing_support::readFile(settingsFile(home)), held);
}

// A damaged settings file is kept aside as "settings.xml.bad", and the user is told so once, with the
// copy's name; the defaults written at unload then load without a word.
TEST(PluginEndToEnd, ADamagedSettingsFileIsKeptAsideAndTheUserIsTold) {
    auto home = testing_support::scratchFolder("settings-damaged");
    fs::create_directories(fs::path(settingsFile(home)).parent_path());
    std::string damaged = "<?xml version=\"1.0\"?>\n<Object>\n<Property Name=\"expandLevel\"";
    std::ofstream(settingsFile(home)) << damaged;
    auto run = runHost("messages\n", {}, {"XDG_DATA_HOME=" + home.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("metrolis\tThe settings file was damaged and could not be read. It is kept as " +
                           settingsFile(home) + ".bad, and the default settings are used."),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.err.find("metrolis: settings read failed: "), std::string::npos) << run.err;
    EXPECT_EQ(testing_support::readFile(settingsFile(home) + ".bad"), damaged);

    run = runHost("messages\n", {}, {"XDG_DATA_HOME=" + home.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
}

} // namespace

namespace {

// The walls of examples/house.ifc, from south to west.
const char* const Walls[] = {"4294967396", "4294967397", "4294967398", "4294967399"};

// A linked-data entry that links the brick wall row of examples/data.xlsx (unit m2) to each wall, as
// the manual attribution leaves it.
std::string wallLinks(const std::string& workbook) {
    std::string xml = "<?xml version=\"1.0\"?>\n<MetrolisMap mapMetroliscount=\"4\">";
    for (const char* wall : Walls)
        xml += std::string("<FirstParam OBJECT_ID=\"") + wall + "\"><SecondParam ExcelFileName=\"" +
               workbook +
               "\" quantity=\"0\" unit=\"0\" elementIFC=\"IfcWall\" classMetrolis=\"Walls\" BCCA=\"EFH010\" "
               "unicode=\"Ss_25_10_30\" unitOfRef=\"m2\" CO2reference=\"0.0512\" H2Oreference=\"0.083\" "
               "energyReference=\"612.5\" budgetReference=\"48.9\"><Description>Brick wall, 24 "
               "cm</Description></SecondParam></FirstParam>";
    return xml + "</MetrolisMap>\n";
}

// The user's way: walls linked to a row of the workbook, measured in Pelorin, then Measure. A volume
// does not fit the row's square metres and changes nothing; their area becomes the walls' quantity,
// with the totals, and travels with the project.
// The example model with the imported workbook saved as a project whose linked data link the walls.
std::string projectWithLinkedWalls(const fs::path& folder) {
    std::string source = METROLIS_SOURCE_DIR;
    std::string project = (folder / "house.plx").string();
    EXPECT_EQ(runHost("model " + source + "/examples/house.ifc\nanswer open " + source +
                      "/examples/data.xlsx\nclick Import\nsave " + project + "\n")
                  .status,
              0);
    std::string links = wallLinks(source + "/examples/data.xlsx");
    int error = 0;
    zip_t* archive = zip_open(project.c_str(), 0, &error);
    EXPECT_NE(archive, nullptr);
    if (archive) {
        zip_file_add(archive, "Metrolis/Metrolismap.xml",
                     zip_source_buffer(archive, links.data(), links.size(), 0), ZIP_FL_OVERWRITE);
        zip_close(archive);
    }
    return project;
}

TEST(PluginEndToEnd, MeasuringLinkedWallsFillsTheirQuantityAndTotals) {
    auto folder = testing_support::scratchFolder("measure");
    std::string source = METROLIS_SOURCE_DIR;
    std::string project = projectWithLinkedWalls(folder);

    std::string again = (folder / "again.plx").string();
    auto run = runHost("open " + project +
                       "\nselect type IfcWall\n"
                       "measure volume\nclick Measure\nmessages\nproject\n"
                       "echo --\nmeasure area\nclick Measure\nproject\nproperties 4294967396\n"
                       "save " +
                       again + "\n");
    ASSERT_EQ(run.status, 0) << run.err;
    std::string metrolis = "Metrolis\tQuantity\t21\tm2\n"
                           "Metrolis\tElement IFC\tIfcWall\t\n"
                           "Metrolis\tClass Metrolis\tWalls\t\n"
                           "Metrolis\tBCCA\tEFH010\t\n"
                           "Metrolis\tUnicode\tSs_25_10_30\t\n"
                           "Metrolis\tDescription\tBrick wall, 24 cm\t\n"
                           "Metrolis\tUnit of ref.\t \tm2\n"
                           "Metrolis\tCO2 Reference\t0.0512\tt/m2\n"
                           "Metrolis\tCO2 Total\t1.0752\tt\n"
                           "Metrolis\tH2O Reference\t0.083\tm3/m2\n"
                           "Metrolis\tH2O Total\t1.743\tm3\n"
                           "Metrolis\tEnergy Reference\t612.5\tMJ/m2\n"
                           "Metrolis\tEnergy Total\t12862.5\tMJ\n"
                           "Metrolis\tBudget Reference\t48.9\tEUR/m2\n"
                           "Metrolis\tBudget Total\t1026.9\tEUR\n";
    // The volume is taken of the six walls; the four linked ones are named as left unchanged.
    EXPECT_EQ(
        run.out.substr(0, run.out.find("--")),
        "measured volume: 6 objects, total 33.816\n"
        "Metrolis\t4 objects were not changed: the unit of reference of their data row does not fit the "
        "kind of the measurement.\nWall South, Wall East, Wall North, Wall West\nunmodified\n");
    std::string measured = run.out.substr(run.out.find("--") + 3);
    EXPECT_EQ(measured.substr(0, measured.find("\n") + 1), "measured area: 6 objects, total 112.72\n");
    measured = measured.substr(measured.find("\n") + 1);
    EXPECT_EQ(measured.substr(0, 9), "modified\n");
    EXPECT_NE(measured.find(metrolis), std::string::npos) << measured;
    std::string saved = projectEntry(again, "Metrolis/Metrolismap.xml");
    EXPECT_NE(saved.find("<FirstParam OBJECT_ID=\"4294967396\"><SecondParam ExcelFileName=\"" + source +
                         "/examples/data.xlsx\" quantity=\"21\" unit=\"1\""),
              std::string::npos)
        << saved;
}

// Writes the entry into the project archive in place of what it held.
void replaceEntry(const std::string& project, const char* name, const std::string& content) {
    int error = 0;
    zip_t* archive = zip_open(project.c_str(), 0, &error);
    ASSERT_NE(archive, nullptr);
    zip_source_t* bytes = zip_source_buffer(archive, content.data(), content.size(), 0);
    zip_file_add(archive, name, bytes, ZIP_FL_OVERWRITE);
    ASSERT_EQ(zip_close(archive), 0);
}

// A project whose data table entry is damaged (empty, then cut short) still gives its intact link map and
// report definition, and a plain open and save keeps all three as they were stored; the user is told
// which entry was damaged and why. Once a workbook is imported, the new table is written.
TEST(PluginEndToEnd, ADamagedEntryLosesNoIntactEntry) {
    auto folder = testing_support::scratchFolder("damaged");
    std::string source = METROLIS_SOURCE_DIR;
    std::string project = projectWithLinkedWalls(folder);
    // The entries as the plug-in writes them.
    ASSERT_EQ(runHost("open " + project + "\nsave " + project + "\n").status, 0);
    std::string links = projectEntry(project, "Metrolis/Metrolismap.xml");
    std::string definition = projectEntry(project, "Metrolis/exporter.xml");
    std::string table = projectEntry(project, "Metrolis/DataSheet.xml");
    ASSERT_NE(links.find("4294967399"), std::string::npos) << links;
    for (const std::string& damaged : {std::string(), table.substr(0, table.size() / 2)}) {
        replaceEntry(project, "Metrolis/DataSheet.xml", damaged);
        std::string again = (folder / "again.plx").string();
        auto run = runHost("open " + project + "\nmessages\nsave " + again + "\n");
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find("metrolis\tThe Metrolis data of this project could not be read.\n\n"
                               "Metrolis/DataSheet.xml: XML error"),
                  std::string::npos)
            << run.out;
        EXPECT_NE(run.err.find("metrolis: project read failed: Metrolis/DataSheet.xml: XML error"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(projectEntry(again, "Metrolis/Metrolismap.xml"), links);
        EXPECT_EQ(projectEntry(again, "Metrolis/exporter.xml"), definition);
        EXPECT_EQ(projectEntry(again, "Metrolis/DataSheet.xml"), damaged);
    }

    std::string imported = (folder / "imported.plx").string();
    auto run = runHost("open " + project + "\nanswer open " + source +
                       "/examples/data.xlsx\nclick Import\nsave " + imported + "\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(projectEntry(imported, "Metrolis/DataSheet.xml"), table);
    EXPECT_EQ(projectEntry(imported, "Metrolis/Metrolismap.xml"), links);
}

// A save that cannot write one entry fails as a whole: walls measured (their "Metrolis" values in the model
// and in the links) and the link map refused, the user asked and answering No, the project file stays
// byte for byte as it was, the user is told, and the project still needs saving. Answered Yes once the
// fault is gone, all of it is written.
TEST(PluginEndToEnd, ASaveThatCannotWriteAnEntryLeavesTheProjectAsItWas) {
    auto folder = testing_support::scratchFolder("entry-fault");
    std::string project = projectWithLinkedWalls(folder);
    std::string before = testing_support::readFile(project);
    std::string measureAndSave = "open " + project +
                                 "\nselect type IfcWall\nmeasure area\nclick Measure\n"
                                 "fail write entry Metrolis/Metrolismap.xml\nsave " +
                                 project + "\n";
    auto run = runHost(measureAndSave + "controls Question\npress Question &No\nproject\n", {"--keep-going"});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.out.find("The file Metrolis/Metrolismap.xml could not be written. Try again?\n\n"
                           "Pelorin refused to open it"),
              std::string::npos)
        << run.out;
    EXPECT_NE(
        run.err.find("metrolis: project save failed: entry Metrolis/Metrolismap.xml: Pelorin refused to "
                     "open it"),
        std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find(project + ": cannot write: the plug-in's entry 'Metrolis/Metrolismap.xml' could "
                                     "not be written; the project file is left as it was"),
              std::string::npos)
        << run.err;
    EXPECT_TRUE(run.out.ends_with("modified\n") && !run.out.ends_with("unmodified\n")) << run.out;
    EXPECT_EQ(testing_support::readFile(project), before);

    run = runHost(measureAndSave + "fail clear\npress Question &Yes\nproject\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.out.ends_with("unmodified\n")) << run.out;
    EXPECT_NE(projectEntry(project, "Metrolis/Metrolismap.xml").find("quantity=\"21\""), std::string::npos);
    EXPECT_NE(projectEntry(project, "Pelorin/Properties.txt").find("CO2 Total"), std::string::npos);
}

// The pixel of a PNG snapshot, as 0xRRGGBB.
uint32_t pixel(const std::string& png, int x, int y) {
    return testing_support::PngImage(png).at(x, y);
}

// The property window in the "Metrolis" tab sheet, read as a person and a screen reader read it: a
// linked wall selected, a group opened by a click on its sign, then Pelorin's dark theme, then the next wall,
// whose record shows with the group still open.
TEST(PluginEndToEnd, ThePropertyWindowShowsTheSelectedWallInBothThemes) {
    auto folder = testing_support::scratchFolder("property-window");
    std::string project = projectWithLinkedWalls(folder);
    std::string light = (folder / "light.png").string(), dark = (folder / "dark.png").string();
    auto run = runHost("open " + project + "\ntab Metrolis 360 300\nselect " + Walls[0] +
                       "\ncontrols FormProperties\n"
                       "click FormProperties 17 112\n" // the sign of "Environmental impact"
                       "accessible FormProperties gridProperties\nsnapshot FormProperties " +
                       light + "\ntheme 2\nsnapshot FormProperties " + dark + "\necho --\nselect " +
                       Walls[1] + "\naccessible FormProperties gridProperties\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("ZK_tree_grid name=\"gridProperties\" caption=\"\" 0,0 360x300 focused\n"),
              std::string::npos)
        << run.out;
    for (const char* line :
         {"2: \"Value\" cell", "1001: \"Metrolis Data\" cell",
          "2002: \"" METROLIS_SOURCE_DIR "/examples/data.xlsx\" cell", "3001: \"Quantity\" cell",
          "3002: \"0\" cell", "5001: \"Environmental impact\" cell, focused", "6001: \"CO2\" cell",
          "8001: \"Energy\" cell", "9001: \"Budget\" cell"})
        EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
    // The next wall: the same record, the group still open.
    std::string next = run.out.substr(run.out.find("--"));
    EXPECT_NE(next.find("7001: \"H2O\" cell"), std::string::npos) << next;
    // Below the rows the grid shows Pelorin's background colour of each theme.
    EXPECT_EQ(pixel(light, 200, 290), 0xFFFFFFu);
    EXPECT_EQ(pixel(dark, 200, 290), 0x444444u);
}

// The dark pixels of a PNG snapshot: how much text it shows.
int inkOf(const std::string& png) {
    testing_support::PngImage image(png);
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            uint32_t p = image.at(x, y);
            dark += ((p >> 16 & 0xFF) * 3 + (p >> 8 & 0xFF) * 6 + (p & 0xFF)) / 10 < 128;
        }
    return dark;
}

// Text of the workbook or the model is never read as markup: a description starting with "ţ" (U+0163, the
// grids' markup marker) shows whole in the property window, its tags as letters, never as a bold word
// without its first letter; screen readers get it as it stands.
TEST(PluginEndToEnd, ADescriptionStartingWithTheMarkupMarkerShowsAsItStands) {
    auto folder = testing_support::scratchFolder("markup-marker");
    std::string project = projectWithLinkedWalls(folder);
    std::string links = projectEntry(project, "Metrolis/Metrolismap.xml");
    auto shown = [&](const std::string& description, std::string& read) {
        std::string escaped = description;
        for (size_t at = 0; (at = escaped.find_first_of("<>", at)) != std::string::npos; at += 4)
            escaped.replace(at, 1, escaped[at] == '<' ? "&lt;" : "&gt;");
        std::string text = links;
        for (size_t at; (at = text.find("Brick wall, 24 cm")) != std::string::npos;)
            text.replace(at, 17, escaped);
        replaceEntry(project, "Metrolis/Metrolismap.xml", text);
        std::string png = (folder / "window.png").string();
        auto run = runHost("open " + project + "\ntab Metrolis 360 300\nselect " + Walls[0] +
                           "\nclick FormProperties 17 95\naccessible FormProperties gridProperties\nsnapshot "
                           "FormProperties " +
                           png + "\n");
        EXPECT_EQ(run.status, 0) << run.err;
        read = run.out;
        return inkOf(png);
    };
    std::string marked, literal;
    int markedInk = shown("\u0163<b>igl\u0103</b>", marked);
    int literalInk = shown("<b>igl\u0103</b>", literal);
    EXPECT_NE(marked.find("\"\u0163<b>igl\u0103</b>\" cell"), std::string::npos) << marked;
    EXPECT_GT(markedInk, literalInk) << "the letter and the tags are drawn";
}

} // namespace
