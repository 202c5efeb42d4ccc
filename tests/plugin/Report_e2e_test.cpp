// The report as a user makes it in Pelorin: the example house with its data workbook, the walls linked by
// hand to two rows and measured, the Report button, a description column added through the chooser and
// grouped by, a CO2 column summed and coloured through the gradient editor, the preview page grouped by
// entity type and description with theme colours and a picture of the model, the workbook saved through
// the save dialog and opened with its program; read back by an independent reader.
#include "tests/support/Project_entry.h"
#include "tests/support/Python.h"
#include "tests/support/Run_host.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using testing_support::runHost;

namespace {

// The script with each {NAME} replaced by its value.
std::string fill(std::string text, const std::vector<std::pair<std::string, std::string>>& values) {
    for (const auto& [name, value] : values)
        for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + value.size()))
            text.replace(at, name.size(), value);
    return text;
}

// Clicks are by pixel of the window's client area, where the interface font puts the cells.
const char* const ReportScript = R"(shell nolaunch
model {SOURCE}/examples/house.ifc
answer open {SOURCE}/examples/data.xlsx
click Import
select type IfcWall
click Metrolis
press FormManualAdd buttonOk
select 4294967398 4294967399
click Metrolis
# The second data row, "Concrete block wall, 20 cm", for the north and west walls.
click FormManualAdd 400 48
press FormManualAdd buttonOk
select type IfcWall
measure area
click Measure
click Report
# The Selected scope: a report of the selected walls.
click formExport 275 39
key formExport Insert
type "Add Columns" filterEdit "Description"
press "Add Columns" buttonOk
# The Group box of the new fourth row, Description.
click formExport 414 178
key formExport Insert
type "Add Columns" filterEdit "CO2 Total"
press "Add Columns" buttonOk
# The Sum box of the fifth row, CO2 Total; then a double click on its Colour cell opens the gradient editor.
click formExport 458 197
dblclick formExport 585 197
accessible formGradient comboType
# The editor's preset button, below the gradient type; the third preset runs from blue to red.
click formGradient 178 50
press popupGradient itemPreset2
snapshot formGradient "{FOLDER}/gradient.png"
press formGradient buttonOk
# The objects' links are of no use here: the third row, Object link, goes.
click formExport 150 159
key formExport Delete
snapshot formExport "{FOLDER}/columns.png"
key formExport Ctrl+Shift+Right
press formExport checkAddViews
snapshot formExport "{FOLDER}/preview.png"
# The options button hides the panel; a click on a wall's row and End bring the coloured totals into view.
click formExport 607 39
click formExport 500 208
key formExport End
snapshot formExport "{FOLDER}/report.png"
click formExport 607 39
answer save "{WORKBOOK}"
key formExport Ctrl+E
shell
)";

TEST(ReportEndToEnd, TheSavedWorkbookHoldsTheGroupedReportWithItsPicture) {
    fs::path folder = testing_support::scratchFolder("report-e2e");
    std::string workbook = (folder / "house report.xlsx").string();
    std::string script =
        fill(ReportScript,
             {{"{SOURCE}", METROLIS_SOURCE_DIR}, {"{FOLDER}", folder.string()}, {"{WORKBOOK}", workbook}});
    // The user's settings of a fresh start: the views option is off.
    auto run = runHost(script, {}, {"XDG_DATA_HOME=" + (folder / "home").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    // The gradient editor names the gradient's kind in the user's language.
    EXPECT_NE(run.out.find("value \"Continuous\""), std::string::npos) << run.out;
    // The written workbook went to the shell as a file to open, nothing else.
    EXPECT_NE(run.out.find("open " + workbook + "\n"), std::string::npos) << run.out;
    ASSERT_TRUE(fs::exists(workbook)) << run.out << run.err;
    EXPECT_TRUE(fs::exists(folder / "gradient.png"));
    EXPECT_TRUE(fs::exists(folder / "columns.png"));
    EXPECT_TRUE(fs::exists(folder / "preview.png"));
    EXPECT_TRUE(fs::exists(folder / "report.png"));

    std::string python = testing_support::pythonWithOpenpyxl();
    if (python.empty())
        GTEST_SKIP() << "python3 with openpyxl is not installed";
    std::string check = R"(import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
def check(ok, what):
    if not ok:
        print("FAILED:", what); sys.exit(1)
rows = {ws.cell(r, 1).value: r for r in range(1, ws.max_row + 1) if ws.cell(r, 1).value}
check("No." in rows, "heads")
head = rows["No."]
check([ws.cell(head, c).value for c in range(1, 7)] == ["No.", "IfcEntity", "Name", "Description", "\u2211 CO2 Total", "Count"], "head texts")
# The selected walls only, grouped by entity type, then by the linked row's description.
check(sorted(k for k in rows if k.count(".") == 0 and k[0].isdigit()) == ["1", "2"], "two entity groups")
walls = rows["1"]
check(ws.cell(walls, 2).value == "IfcWall" and ws.cell(walls, 6).value == 4, "the walls' group with its count")
check(ws.cell(rows["2"], 2).value == "IfcWallStandardCase" and ws.cell(rows["2"], 6).value == 2, "the gable walls")
groups = [("1.1", "Brick wall, 24 cm", ["Wall South", "Wall East"]),
          ("1.2", "Concrete block wall, 20 cm", ["Wall North", "Wall West"])]
for number, description, names in groups:
    g = rows[number]
    check(ws.cell(g, 4).value == description and ws.cell(g, 6).value == 2, number + " group")
    check(ws.row_dimensions[g].outlineLevel == 1, number + " outline")
    check([ws.cell(g + i, 3).value for i in (1, 2)] == names, number + " names")
    check(all(ws.row_dimensions[g + i].outlineLevel == 2 for i in (1, 2)), number + " rows' outline")
    check(abs(ws.cell(g, 5).value - ws.cell(g + 1, 5).value - ws.cell(g + 2, 5).value) < 1e-9, number + " sum")
check(ws.row_dimensions[walls].outlineLevel == 0, "outline of the entity group")
check(abs(ws.cell(walls, 5).value - ws.cell(rows["1.1"], 5).value - ws.cell(rows["1.2"], 5).value) < 1e-9, "the walls' sum")
check(abs(ws.cell(rows["1.1.1"], 5).value - 1.0752) < 1e-9, "the south wall's CO2 total, 21 m2 of brick")
check(abs(ws.cell(rows["1.2.1"], 5).value - 0.8295) < 1e-9, "the north wall's CO2 total, 21 m2 of concrete block")
check(ws.cell(walls, 2).fill.fill_type == "solid", "group fill")
# The gradient runs over the CO2 totals: the largest is red, the smallest blue, the others between.
def fill(number):
    f = ws.cell(rows[number], 5).fill
    return f.fgColor.rgb[-6:] if f.fill_type == "solid" else None
check(fill("1.1.1") == "FF0000", "the largest total is red, not %s" % fill("1.1.1"))
check(fill("1.2.2") == "0000FF", "the smallest total is blue, not %s" % fill("1.2.2"))
between = fill("1.1.2")
check(between not in (None, "FF0000", "0000FF", "FFFFFF"), "a total between them is a colour between, not %s" % between)
check(fill("1.1") != fill("1.1.1"), "a group's sum keeps its group colour")
check(len(ws._images) == 1, "the model's picture")
print("OK")
)";
    EXPECT_EQ(testing_support::runPython(python, folder, check, {workbook}), "OK\n");
}

// A data row whose CO2 figure is 1E+308: measured, the brick walls' CO2 totals overflow to infinity.
// The workbook holds no number for them, nor for the sums over them, and a strict reader (openpyxl)
// reads the whole file; the other walls keep their numbers. The leftovers of killed writes of the workbook
// are gone after it.
TEST(ReportEndToEnd, TotalsBeyondAnyNumberLeaveTheirCellsEmpty) {
    std::string python = testing_support::pythonWithOpenpyxl();
    if (python.empty())
        GTEST_SKIP() << "python3 with openpyxl is not installed";
    fs::path folder = testing_support::scratchFolder("report-infinite");
    std::string data = (folder / "data.xlsx").string(), workbook = (folder / "report.xlsx").string();
    ASSERT_EQ(testing_support::runPython(python, folder, R"(import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
wb.worksheets[0]["H3"] = 1e308
wb.save(sys.argv[2])
)",
                                         {std::string(METROLIS_SOURCE_DIR) + "/examples/data.xlsx", data}),
              "");
    std::string script = fill(ReportScript, {{"{SOURCE}/examples/data.xlsx", data},
                                             {"{SOURCE}", METROLIS_SOURCE_DIR},
                                             {"{FOLDER}", folder.string()},
                                             {"{WORKBOOK}", workbook}});
    // What three earlier writes of the workbook left when they were killed midway: this write takes them.
    for (const char* suffix : {"0123456789abcdef", "00000000deadbeef", "fedcba9876543210"})
        std::ofstream(folder / (".report.xlsx." + std::string(suffix) + ".tmp")) << "PK partial";
    auto run = runHost(script, {}, {"XDG_DATA_HOME=" + (folder / "home").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_TRUE(fs::exists(workbook)) << run.out << run.err;
    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_FALSE(entry.path().extension() == ".tmp") << entry.path();
    std::string check = R"(import sys, zipfile, openpyxl
sheet = zipfile.ZipFile(sys.argv[1]).read("xl/worksheets/sheet1.xml").decode()
if "INF" in sheet or "NAN" in sheet.upper():
    print("FAILED: a number the file cannot hold"); sys.exit(1)
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
rows = {ws.cell(r, 1).value: r for r in range(1, ws.max_row + 1) if ws.cell(r, 1).value}
def co2(number):
    return ws.cell(rows[number], 5).value
for number in ("1", "1.1", "1.1.1", "1.1.2"):
    if co2(number) is not None:
        print("FAILED:", number, co2(number)); sys.exit(1)
if abs(co2("1.2.1") - 0.8295) > 1e-9 or abs(co2("1.2") - co2("1.2.1") - co2("1.2.2")) > 1e-9:
    print("FAILED: the concrete block walls", co2("1.2.1"), co2("1.2")); sys.exit(1)
if ws.cell(rows["1.1"], 6).value != 2:
    print("FAILED: the count"); sys.exit(1)
print("OK")
)";
    EXPECT_EQ(testing_support::runPython(python, folder, check, {workbook}), "OK\n");
}

// The report of one model on the preview page, and another file loaded before "Refresh preview": the
// workbook written then, by Ctrl+E and by the options panel's button, names the new file and holds its
// objects and totals, none of the rows made from the first model, whose objects are gone.
TEST(ReportEndToEnd, AWorkbookWrittenAfterAnotherFileLoadsHoldsOnlyThatFilesObjects) {
    fs::path folder = testing_support::scratchFolder("report-other-model");
    std::string byKey = (folder / "by key.xlsx").string(), byButton = (folder / "by button.xlsx").string();
    std::string script = fill(R"(shell nolaunch
model {SOURCE}/examples/house.ifc
click Report
key formExport Ctrl+Shift+Right
model {SOURCE}/tests/platform/pelorin/ifc/section_sign.ifc
answer save "{KEY}"
key formExport Ctrl+E
model {SOURCE}/examples/house.ifc
model {SOURCE}/tests/platform/pelorin/ifc/section_sign.ifc
answer save "{BUTTON}"
press formExport buttonSaveToFile
)",
                              {{"{SOURCE}", METROLIS_SOURCE_DIR}, {"{KEY}", byKey}, {"{BUTTON}", byButton}});
    auto run = runHost(script, {}, {"XDG_DATA_HOME=" + (folder / "home").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    for (const std::string& workbook : {byKey, byButton}) {
        std::string sheet = testing_support::projectEntry(workbook, "xl/worksheets/sheet1.xml");
        EXPECT_NE(sheet.find("section_sign.ifc"), std::string::npos) << workbook << "\n" << sheet;
        EXPECT_NE(sheet.find("Wall \u00a74"), std::string::npos) << workbook;
        EXPECT_NE(sheet.find("<v>8</v>"), std::string::npos) << "the new model's total count";
        for (const char* gone : {"Wall South", "Ground Floor", "Front Door", "<v>20</v>"})
            EXPECT_EQ(sheet.find(gone), std::string::npos) << workbook << ": " << gone;
    }
}

} // namespace
