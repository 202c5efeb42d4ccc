// The report as a user makes it in Pelorin: the example house with its data workbook, the Report button,
// the preview page grouped by entity type with theme colours and a picture of the model, the workbook
// saved through the save dialog and opened with its program; read back by an independent reader.
#include "tests/support/Python.h"
#include "tests/support/Run_host.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using testing_support::runHost;

namespace {

TEST(ReportEndToEnd, TheSavedWorkbookHoldsTheGroupedReportWithItsPicture) {
    fs::path folder = testing_support::scratchFolder("report-e2e");
    std::string source = METROLIS_SOURCE_DIR;
    std::string workbook = (folder / "house report.xlsx").string();
    auto run =
        runHost("shell nolaunch\n"
                "model " +
                    source +
                    "/examples/house.ifc\n"
                    "answer open " +
                    source +
                    "/examples/data.xlsx\n"
                    "click Import\n"
                    "click Report\n"
                    "key formExport Ctrl+Shift+Right\n"
                    "press formExport checkAddViews\n"
                    "snapshot formExport " +
                    (folder / "preview.png").string() +
                    "\n"
                    "answer save \"" +
                    workbook +
                    "\"\n"
                    "key formExport Ctrl+E\n"
                    "messages\n"
                    "shell\n",
                {}, {"XDG_DATA_HOME=" + (folder / "home").string()}); // the user's settings of a fresh start
    ASSERT_EQ(run.status, 0) << run.err;
    // The written workbook went to the shell as a file to open, nothing else.
    EXPECT_NE(run.out.find("open " + workbook + "\n"), std::string::npos) << run.out;
    ASSERT_TRUE(fs::exists(workbook)) << run.out << run.err;
    EXPECT_TRUE(fs::exists(folder / "preview.png"));

    std::string python = testing_support::pythonWithOpenpyxl();
    if (python.empty())
        GTEST_SKIP() << "python3 with openpyxl is not installed";
    std::string script = R"(import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
def check(ok, what):
    if not ok:
        print("FAILED:", what); sys.exit(1)
rows = {ws.cell(r, 1).value: r for r in range(1, ws.max_row + 1) if ws.cell(r, 1).value}
check("No." in rows, "heads")
head = rows["No."]
check([ws.cell(head, c).value for c in range(1, 6)] == ["No.", "IfcEntity", "Name", "Object link", "Count"], "head texts")
walls = rows["9"]
check(ws.cell(walls, 2).value == "IfcWall" and ws.cell(walls, 5).value == 4, "the walls' group with its count")
check([ws.cell(walls + i, 3).value for i in range(1, 5)] == ["Wall South", "Wall East", "Wall North", "Wall West"], "wall names")
check(ws.row_dimensions[walls].outlineLevel == 0 and ws.row_dimensions[walls + 1].outlineLevel == 1, "outline")
check(ws.cell(walls, 2).fill.fill_type == "solid", "group fill")
check(len(ws._images) == 1, "the model's picture")
print("OK")
)";
    EXPECT_EQ(testing_support::runPython(python, folder, script, {workbook}), "OK\n");
}

} // namespace
