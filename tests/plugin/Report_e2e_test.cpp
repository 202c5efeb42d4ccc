// The report as a user makes it in Pelorin: the example house with its data workbook, the walls linked by
// hand and measured, the Report button, a column added through the chooser and summed, the preview page
// grouped by entity type with theme colours and a picture of the model, the workbook saved through the
// save dialog and opened with its program; read back by an independent reader.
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

const char* const ReportScript = R"(shell nolaunch
model {SOURCE}/examples/house.ifc
answer open {SOURCE}/examples/data.xlsx
click Import
select type IfcWall
click Metrolis
press FormManualAdd buttonOk
measure area
click Measure
select none
click Report
key formExport Insert
press "Add Columns" checkShowAvailableProp
type "Add Columns" filterEdit "CO2 Total"
press "Add Columns" buttonOk
click formExport 458 178
snapshot formExport "{FOLDER}/columns.png"
key formExport Ctrl+Shift+Right
press formExport checkAddViews
snapshot formExport "{FOLDER}/preview.png"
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
    // The written workbook went to the shell as a file to open, nothing else.
    EXPECT_NE(run.out.find("open " + workbook + "\n"), std::string::npos) << run.out;
    ASSERT_TRUE(fs::exists(workbook)) << run.out << run.err;
    EXPECT_TRUE(fs::exists(folder / "columns.png"));
    EXPECT_TRUE(fs::exists(folder / "preview.png"));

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
check([ws.cell(head, c).value for c in range(1, 7)] == ["No.", "IfcEntity", "Name", "Object link", "\u2211 CO2 Total", "Count"], "head texts")
walls = rows["9"]
check(ws.cell(walls, 2).value == "IfcWall" and ws.cell(walls, 6).value == 4, "the walls' group with its count")
check([ws.cell(walls + i, 3).value for i in range(1, 5)] == ["Wall South", "Wall East", "Wall North", "Wall West"], "wall names")
check(abs(ws.cell(walls + 1, 5).value - 1.0752) < 1e-9, "the south wall's CO2 total")
check(abs(ws.cell(walls, 5).value - sum(ws.cell(walls + i, 5).value for i in range(1, 5))) < 1e-9, "the group's sum")
check(ws.cell(rows["8"], 5).value == 0, "a group without linked objects sums to 0")
check(ws.row_dimensions[walls].outlineLevel == 0 and ws.row_dimensions[walls + 1].outlineLevel == 1, "outline")
check(ws.cell(walls, 2).fill.fill_type == "solid", "group fill")
check(len(ws._images) == 1, "the model's picture")
print("OK")
)";
    EXPECT_EQ(testing_support::runPython(python, folder, check, {workbook}), "OK\n");
}

} // namespace
