// What the user is told, through the pelorin program with the real plug-in: the cells an import could not
// take as written, why a measurement took nothing, and the plug-in's own questions answered by the script.
#include "tests/support/Example_workbook.h"
#include "tests/support/Project_entry.h"
#include "tests/support/Run_host.h"

#include <gtest/gtest.h>

#include <limits>

namespace fs = std::filesystem;
using namespace testing_support;

namespace {

const std::string Source = METROLIS_SOURCE_DIR;

// The element of the data table entry that holds the row of this BCCA code.
std::string dataRowOf(const std::string& table, const std::string& bcca) {
    size_t at = table.find("BCCA=\"" + bcca + "\"");
    if (at == std::string::npos)
        return "<no row " + bcca + ">";
    size_t begin = table.rfind('<', at);
    return table.substr(begin, table.find('>', at) + 1 - begin);
}

TEST(ToldEndToEnd, AnImportListsTheUnitsAndFiguresItCouldNotTake) {
    auto folder = scratchFolder("told-import");
    XlsxRows rows = dataWorkbook({
        dataRow("IfcWall", "Walls", "GOOD", "Ss_1", "m2", "Brick wall", 0.0512, 0.083, 612.5, 48.9),
        dataRow("", "Walls", "SQUARE", "Ss_2", "m\xC2\xB2", "Written m squared", 1, 2, 3, 4),
        dataRow("IfcSlab", "Floors", "CUBIC", "Ss_3", "m\xC2\xB3", "Written m cubed", 1, 2, 3, 4),
        dataRow("", "Floors", "SQM", "Ss_4", "sqm", "An unknown unit", 1, 2, 3, 4),
        dataRow("IfcBeam", "Beams", "TEXT", "Ss_5", "m", "A figure typed as text", 0, 2, 3, 4),
    });
    rows[6][7] = std::string("0,05");
    writeWorkbook(folder / "data.xlsx", rows);
    writeWorkbook(folder / "good.xlsx", dataWorkbook({rows[2]}));
    std::string project = (folder / "house.plx").string(), good = (folder / "good.plx").string();

    auto run = runHost("model " + Source + "/examples/house.ifc\nanswer open " +
                       (folder / "data.xlsx").string() + "\nclick Import\nmessages\nsave " + project + "\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "metrolis\tThe data workbook was read, but some of its cells were not understood.\n\n"
              "These rows name no known unit of reference (u, m, m2 or m3; m\xC2\xB2 and m\xC2\xB3 count "
              "as m2 and m3); they were taken as u, per piece:\nrow 6: \"sqm\"\n\n"
              "These figures are not numbers; they were taken as 0:\n"
              "H7 (CO2 reference): \"0,05\"\n");
    std::string table = projectEntry(project, "Metrolis/DataSheet.xml");
    for (auto [bcca, unit] : {std::pair{"SQUARE", "m2"}, {"CUBIC", "m3"}, {"SQM", "u"}, {"TEXT", "m"}})
        EXPECT_NE(dataRowOf(table, bcca).find("unitOfRef=\"" + std::string(unit) + "\""), std::string::npos)
            << dataRowOf(table, bcca);
    EXPECT_NE(dataRowOf(table, "TEXT").find("environmentalImpactCO2=\"0\""), std::string::npos)
        << dataRowOf(table, "TEXT");

    // The good row is stored as a workbook of it alone stores it, and such a workbook is read silently.
    auto alone = runHost("model " + Source + "/examples/house.ifc\nanswer open " +
                         (folder / "good.xlsx").string() + "\nclick Import\nmessages\nsave " + good + "\n");
    ASSERT_EQ(alone.status, 0) << alone.err;
    EXPECT_EQ(alone.out, "");
    EXPECT_EQ(dataRowOf(table, "GOOD"), dataRowOf(projectEntry(good, "Metrolis/DataSheet.xml"), "GOOD"));
}

// A workbook's line break pasted into a cell (CR LF, which the file holds as "_x000D_" and a line feed), a
// NUL ("_x0000_") and figures that are no numbers, through an import, a link, a save and an open: the
// texts stay as typed, the NUL shows as U+FFFD with what follows it, and the figures are told and taken
// as 0.
TEST(ToldEndToEnd, LineBreaksNulsAndOddFiguresOfAWorkbookOutliveASaveAndAnOpen) {
    auto folder = scratchFolder("told-texts");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    writeWorkbook(folder / "data.xlsx",
                  dataWorkbook({dataRow("IfcWall", "Walls\r\nand more", "B1", "Ss_1", "m2",
                                        "pasted\r\nnul _x0000_ end", nan, infinity, 612.5, 48.9)}));
    std::string project = (folder / "house.plx").string();
    const std::string wall = "4294967396", other = "4294967398";
    auto first = runHost("model " + Source + "/examples/house.ifc\nanswer open " +
                         (folder / "data.xlsx").string() + "\nclick Import\nmessages\necho --\nselect " +
                         wall + "\nclick Metrolis\npress FormManualAdd buttonOk\nproperties " + wall +
                         "\nsave " + project + "\n");
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out.substr(0, first.out.find("--\n")),
              "metrolis\tThe data workbook was read, but some of its cells were not understood.\n\n"
              "These figures are not numbers; they were taken as 0:\n"
              "H3 (CO2 reference): \"NAN\"\nI3 (H2O reference): \"INF\"\n");
    // Linked again in a new session: the data table read back; measured there: the linked data read back.
    auto second =
        runHost("open " + project + "\nselect " + other +
                "\nclick Metrolis\npress FormManualAdd buttonOk\nmeasure area " + wall + "=2 " + other +
                "=3\nclick Measure\nproperties " + wall + "\necho --\nproperties " + other + "\n");
    ASSERT_EQ(second.status, 0) << second.err;
    const std::string shown[] = {first.out.substr(first.out.find("--\n")),
                                 second.out.substr(0, second.out.find("--\n")),
                                 second.out.substr(second.out.find("--\n"))};
    for (const std::string& properties : shown) {
        EXPECT_EQ(metrolisValue(properties, "Class Metrolis"), "Walls\r\nand more") << properties;
        EXPECT_EQ(metrolisValue(properties, "Description"), "pasted\r\nnul \xEF\xBF\xBD end") << properties;
        EXPECT_EQ(metrolisValue(properties, "CO2 Reference"), "0") << properties;
        EXPECT_EQ(metrolisValue(properties, "H2O Total"), "0") << properties;
        EXPECT_EQ(metrolisValue(properties, "Energy Reference"), "612.5") << properties;
    }
}

// The report save asks "Try again?" when the workbook cannot be written, with the system's reason, and the
// script's answers reach that question: Yes to a folder that does not exist (then a full disk), No after.
TEST(ToldEndToEnd, MessageAnswersReachTheReportSavesQuestion) {
    auto folder = scratchFolder("told-save");
    std::string missing = (folder / "no-such-folder" / "report.xlsx").string();
    std::string full = (folder / "report.xlsx").string();
    std::string open = "model " + Source +
                       "/examples/house.ifc\nshell nolaunch\nclick Report\n"
                       "key formExport Ctrl+Shift+Right\nfail write workbook\n";
    auto run =
        runHost(open + "answer save " + missing + "\nanswer save " + full +
                "\nanswer message 6\nanswer message 7\npress formExport buttonSave\nmessages\necho done\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Question\tThe file " + missing +
                           " could not be written. Try again?\n\nCannot write \"" + missing +
                           "\": cannot create a file in its folder: No such file or directory\n"
                           "Question\tThe file " +
                           full + " could not be written. Try again?\n\nCannot write \"" + full +
                           "\": No space left on device\ndone\n");
    EXPECT_FALSE(fs::exists(full));
}

// A good workbook, linked and measured, stores the project entries it stored before the import and the
// measurement learnt to tell what they could not take: tests/plugin/stored holds them as they were, with
// the source folder as {SOURCE} and the report definition's random identifiers as {GUID}.
TEST(ToldEndToEnd, AGoodWorkbookStoresTheEntriesItStoredBefore) {
    auto folder = scratchFolder("told-stored");
    std::string project = (folder / "good.plx").string();
    auto run = runHost("model " + Source + "/examples/house.ifc\nanswer open " + Source +
                       "/examples/data.xlsx\nclick Import\nselect type IfcWall\nclick Metrolis\n"
                       "press FormManualAdd buttonOk\nmeasure area\nclick Measure\n"
                       "select 4294967398 4294967399\nclick Metrolis\nclick FormManualAdd 400 48\n"
                       "press FormManualAdd buttonOk\nmeasure area\nclick Measure\nsave " +
                       project + "\n");
    ASSERT_EQ(run.status, 0) << run.err;
    auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
        return text;
    };
    for (const char* entry : {"DataSheet.xml", "Metrolismap.xml", "exporter.xml"}) {
        std::string stored = projectEntry(project, ("Metrolis/" + std::string(entry)).c_str());
        std::string expected = readFile(fs::path(Source) / "tests" / "plugin" / "stored" / entry);
        expected = replaced(expected, "{SOURCE}", Source);
        // Each identifier as the stored one, in turn.
        for (size_t at = stored.find("Guid=\"{"); at != std::string::npos;
             at = stored.find("Guid=\"{", at + 1))
            if (size_t mark = expected.find("{GUID}"); mark != std::string::npos)
                expected.replace(mark, 6, stored.substr(at + 6, stored.find('}', at) + 1 - at - 6));
        EXPECT_EQ(stored, expected) << entry;
    }
}

} // namespace
