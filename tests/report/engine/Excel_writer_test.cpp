// The workbook writer over a report run: header block, heads, rows with outline levels, colours and
// borders, cancelling, the view pictures; read back with the project's reader and with openpyxl.
#include "objects/info/Object_info.h"
#include "platform/win/Atomic_write.h"
#include "report/engine/Excel_writer.h"
#include "report/engine/Shell_open.h"
#include "tests/support/Model_fixture.h"
#include "tests/support/Python.h"
#include "tests/support/Run_host.h"
#include "zk/util/Zk_localization.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

namespace {

namespace fs = std::filesystem;
using exporter::Column;
using exporter::Excel;
using testing_support::ModelFixture;

// Answers each library text with its own key, so the tests can expect text.Title or column.Date in
// a cell.
std::u16string keyAsText(const char* key) {
    return win::fromUtf8(key);
}

UnicodeString wide(const fs::path& path) {
    return win::fromUtf8(path.string());
}

// Gives each test a model to fill, a report over it and an empty folder to write to. The usual
// order is objects, then columns and options, then run, then an Excel over the report; cell
// formats can be read from its workbook once write has filled it.
class ExcelWriterTest : public ModelFixture {
protected:
    void SetUp() override {
        ModelFixture::SetUp();
        set_library_translator(keyAsText);
        // Process id and test name keep parallel runs apart. Remains of an earlier process with
        // the same id are removed before the folder is made, because one test counts the entries
        // in it.
        folder =
            fs::temp_directory_path() / ("metrolis-writer-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        win::setShellLaunching(false);
        win::clearShellRequests();
    }
    void TearDown() override {
        set_library_translator(nullptr);
        fs::remove_all(folder);
        ModelFixture::TearDown();
    }
    Column& column(UnicodeString name, int32_t kind = Column::PropertyColumn) {
        return report.columns.append(std::make_unique<Column>(std::move(name), u"", kind));
    }
    uint64_t object(std::u16string name, double cost) {
        uint64_t id = add(u"IfcWall", std::move(name));
        model().addReal(model().addPropertySet(id, u"P"), u"Cost", cost);
        return id;
    }
    // Takes the model over and then builds the rows. Objects added afterwards are not in the
    // report until this is called again, which the cancelling test does.
    void run() {
        readModel();
        report.run();
    }
    const TXLSCellFormat& format(Excel& excel, int col, int row, int sheet = 0) {
        return excel.workbook->Sheets(sheet)->GetCell(col, row).Format();
    }

    exporter::Exporter report;
    fs::path folder;
};

// The costs report: a project object for the header, two groups, an aggregated column with a unit.
class CostsReportTest : public ExcelWriterTest {
protected:
    // Grouped by name, the model gives three groups: a with cost 2, b with 3 and 4, and p, the
    // project itself, which has no cost. That makes four objects in the count and a total of 9.
    void SetUp() override {
        ExcelWriterTest::SetUp();
        uint64_t project = add(u"IfcProject", u"p", 0, 1);
        auto& file = model().addPropertySet(project, u"File");
        model().addText(file, u"FileName", u"house.ifc");
        model().addText(file, u"Time Stamp", u"2026-12-14T10:00");
        object(u"a", 2);
        object(u"b", 3);
        object(u"b", 4);
        report.name = u"Costs";
        column(u"Name").Grouping = true;
        Column& cost = column(u"Cost");
        cost.Aggregation = true;
        cost.unit.Name = "EUR";
        cost.width = 80;
        report.firstColumnWidth = 30;
        report.SummaryOnTop = false;
        run();
        path = folder / "costs.xlsx";
    }
    fs::path path;
};

// Row by row: 0 to 4 header block, 5 empty, 6 to 8 heads with the unit in the last, 9 root. Then
// group a at 10 with object 11 and summary 12, group b at 13 with objects 14 and 15 and summary 16
// (3 + 4 = 7), group p at 17 with object 18 and summary 19, and the root's summary at 20 (2 + 7 =
// 9).
TEST_F(CostsReportTest, ReadsBackCellByCellWithTheProjectsReader) {
    Excel excel(report);
    ASSERT_TRUE(excel.write(wide(path)));
    TXLSReadWriteII5 reader;
    reader.Filename = wide(path);
    reader.Read();
    const TXLSWorksheet& sheet = *reader.Sheets(0);
    struct Expect {
        int col, row;
        const char16_t* text;
    };
    for (const Expect& e : {Expect{0, 0, u"text.Title"},
                            {1, 0, u"Costs"},
                            {0, 1, u"column.Date"},
                            {0, 2, u"text.Author"},
                            {0, 3, u"text.FileName"},
                            {1, 3, u"house.ifc"},
                            {0, 4, u"text.TimeStamp"},
                            {1, 4, u"2026-12-14T10:00"},
                            {0, 5, u""},
                            {0, 6, u"column.Number"},
                            {1, 6, u"Name"},
                            {2, 6, u"\u2211 Cost"},
                            {3, 6, u"column.Count"},
                            {2, 8, u"[EUR]"},
                            {0, 9, u""}, // the root row: grand totals
                            {3, 9, u"4"},
                            {0, 10, u"1"},
                            {1, 10, u"a"},
                            {0, 11, u"1.1"},
                            {2, 11, u"2"},
                            {2, 12, u"2"}, // group a's summary
                            {1, 13, u"b"},
                            {3, 13, u"2"},
                            {0, 15, u"2.2"},
                            {2, 16, u"7"},
                            {1, 17, u"p"},
                            {2, 20, u"9"}}) // the root's summary
        EXPECT_EQ(sheet.AsString(e.col, e.row), e.text) << e.col << "," << e.row;
    // Only the type is checked, since the value changes with the day of the run.
    EXPECT_EQ(sheet.CellType(1, 1), TXLSCellType::Number); // the date
    EXPECT_EQ(sheet.LastRow(), 20);

    const TXLSWorksheet& written = *excel.workbook->Sheets(0);
    ASSERT_EQ(written.MergedCells().size(), 5u);
    EXPECT_EQ(written.MergedCells()[0].col1, 1);
    EXPECT_EQ(written.MergedCells()[0].col2, 3);
    TXLSWorksheet& outline = *excel.workbook->Sheets(0);
    // Group rows and their summaries stay at level 0 and only objects get level 1, so folding a
    // group leaves its name and its sum in sight.
    for (auto [row, level] :
         std::vector<std::pair<int, int>>{{9, 0}, {10, 0}, {11, 1}, {12, 0}, {14, 1}, {15, 1}, {16, 0}})
        EXPECT_EQ(outline.Rows(row).OutlineLevel(), level) << row;
    // Both widths come out 20 pixels wider than they were set: 30 + 20 here and 80 + 20 for the
    // cost column.
    EXPECT_EQ(outline.Columns(0).GetPixelWidth(), 50);
    EXPECT_EQ(outline.Columns(2).GetPixelWidth(), 100);
    EXPECT_EQ(format(excel, 1, 10).fill, 0xEBF1DEu); // group row, theme level 1 as RGB
    EXPECT_TRUE(format(excel, 1, 10).bold);
    EXPECT_EQ(format(excel, 1, 11).fill, 0xFFFFFFu); // object rows are white
    EXPECT_EQ(format(excel, 0, 20).fill, 0xC5D9F1u); // the root's summary row
    EXPECT_EQ(format(excel, 2, 6).fill, 0xE6E6E6u);  // heads
    EXPECT_EQ(format(excel, 2, 6).border[1], cbsThin);
    EXPECT_EQ(format(excel, 2, 8).border[3], cbsThin);
    EXPECT_EQ(format(excel, 1, 1).horiz, chaLeft);
}

TEST_F(CostsReportTest, AnIndependentReaderSeesValuesMergesOutlinesColoursAndThePicture) {
    std::string python = testing_support::pythonWithOpenpyxl();
    if (python.empty())
        GTEST_SKIP() << "python3 with openpyxl is not installed";
    report.AddView = true;
    report.View = exporter::Exporter::Current;
    Excel excel(report);
    ASSERT_TRUE(excel.write(wide(path)));
    // openpyxl counts rows and columns from 1 and takes the row first. So cell(rows + 17, 3) is
    // column 2, row 16 of the layout in the test above, pushed down by the 12 picture rows: b's
    // sum of 7.
    std::string script = R"(import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.worksheets[0]
rows = 12  # the picture's rows come first: 600 * 0.4 / 20
def check(ok, what):
    if not ok:
        print("FAILED:", what); sys.exit(1)
check(ws.cell(rows + 1, 2).value == "Costs", "title")
check(any(str(r) == "B%d:D%d" % (rows + 1, rows + 1) for r in ws.merged_cells.ranges), "merged title")
check(ws.cell(rows + 7, 3).value == "\u2211 Cost", "head")
check(ws.cell(rows + 17, 3).value == 7, "group sum")
check(ws.row_dimensions[rows + 12].outlineLevel == 1, "outline of an object row")
check(ws.row_dimensions[rows + 13].outlineLevel == 0, "summary row outside its group")
check(ws.cell(rows + 11, 2).fill.fgColor.rgb.endswith("EBF1DE"), "group fill")
check(ws.cell(rows + 11, 2).font.b, "bold key")
check(ws.cell(rows + 11, 2).border.top.style == "medium", "group top border")
check(ws.sheet_properties.outlinePr is None or ws.sheet_properties.outlinePr.summaryBelow is False, "sums above")
check(len(ws._images) == 1, "one picture")
check(ws._images[0].anchor._from.row == 0, "picture at the top")
print("OK")
)";
    EXPECT_EQ(testing_support::runPython(python, folder, script, {path.string()}), "OK\n");
}

TEST_F(CostsReportTest, CancellingWritesNothingAndKeepsAnEarlierFile) {
    for (int i = 0; i < 150; ++i)
        object(u"c", 1);
    run();
    { std::ofstream(path) << "earlier"; }
    Excel excel(report);
    std::vector<int32_t> asked;
    excel.progressCallback = [&](int32_t percent) {
        asked.push_back(percent);
        // False from the callback asks for the stop. The write must obey the first answer, hence
        // one question only, and it reports the stop by returning false, not by an exception.
        return false;
    };
    EXPECT_FALSE(excel.write(wide(path)));
    EXPECT_EQ(asked.size(), 1u);
    std::ifstream in(path);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "earlier");
    // Counts every entry in the folder: the earlier file alone, with no half-written or temporary
    // file beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST_F(CostsReportTest, AFailedWriteRaisesAndLeavesNoFile) {
    Excel excel(report);
    fs::path missing = folder / "no such folder" / "costs.xlsx";
    EXPECT_THROW((void)excel.write(wide(missing)), Exception);
    EXPECT_FALSE(fs::exists(missing));

    // A full disk under an earlier report: it stays, the report in memory too, and the error says why.
    { std::ofstream(path) << "earlier"; }
    // The fault applies to file names of this pattern until it is cleared, so it must be gone
    // before the retry below. That retry uses the same Excel object to show that the failure left
    // it usable.
    win::failWrites("*.xlsx");
    try {
        (void)excel.write(wide(path));
        ADD_FAILURE() << "written";
    } catch (const Exception& e) {
        EXPECT_NE(std::string(e.what()).find("No space left on device"), std::string::npos) << e.what();
    }
    win::clearWriteFaults();
    EXPECT_EQ(testing_support::readFile(path), "earlier");
    ASSERT_TRUE(excel.write(wide(path)));
    EXPECT_NE(testing_support::readFile(path), "earlier");
}

TEST_F(CostsReportTest, TheWrittenFileOpensWithoutAShell) {
    Excel excel(report);
    // Blanks, a semicolon and a dollar sign are ordinary characters of a file name here: the
    // recorded request must hold the path whole and unchanged.
    fs::path odd = folder / "costs; rm -rf $HOME.xlsx";
    ASSERT_TRUE(excel.write(wide(odd)));
    fs::path cwd = fs::current_path();
    fs::current_path(folder);
    { std::ofstream("-n.xlsx") << "x"; }
    EXPECT_TRUE(shellOpen(nullptr, wide(odd)));
    EXPECT_TRUE(shellOpen(nullptr, u"-n.xlsx"));
    // Must happen before TearDown deletes the folder, or the process would be left standing in a
    // directory that is gone.
    fs::current_path(cwd);
    ASSERT_EQ(win::shellRequests().size(), 2u);
    EXPECT_EQ(win::shellRequests()[0].file, wide(odd));
    // The relative name is completed to a full path, so its leading dash no longer stands first,
    // where a program could read it as an option.
    EXPECT_EQ(win::shellRequests()[1].file, wide(folder / "-n.xlsx"));
    EXPECT_EQ(win::shellRequests()[1].verb, u"open");
}

TEST_F(ExcelWriterTest, WithoutCountColumnTheHeaderStillSpansIt) {
    object(u"a", 1);
    column(u"Name");
    report.AddColumnCount = false;
    run();
    Excel excel(report);
    ASSERT_TRUE(excel.write(wide(folder / "r.xlsx")));
    const TXLSWorksheet& sheet = *excel.workbook->Sheets(0);
    // The label in column 0 and Name in column 1 leave column 2 for the count; the merged title
    // still reaches to it, though no count is written.
    EXPECT_EQ(sheet.MergedCells()[0].col2, 2);
    EXPECT_EQ(sheet.Written(2, 6), nullptr); // head row: no count head
    EXPECT_EQ(sheet.Written(0, 8), nullptr); // two head rows without units: the root row is row 7
    EXPECT_NE(sheet.Written(0, 7), nullptr);
}

TEST_F(ExcelWriterTest, OutlinesLeaveOutOnlyExistingRowsAndStopAtSevenLevels) {
    object(u"a", 1);
    object(u"a", 2);
    // Both objects share one name, so grouping by it eight times nests eight groups in one
    // another: rows 7 to 14 with levels 0 to 7, then the objects at 15 and 16.
    for (int i = 0; i < 8; ++i)
        column(u"Name").Grouping = true;
    report.SummaryOnTop = false; // no aggregated column: no summary rows
    run();
    Excel excel(report);
    ASSERT_TRUE(excel.write(wide(folder / "deep.xlsx")));
    TXLSWorksheet& sheet = *excel.workbook->Sheets(0);
    int first = 6; // the root row: three header rows and the empty row, two head rows
    // Eight group rows, then the two objects at the last level, the second one inside its group.
    for (int level = 0; level < 8; ++level)
        EXPECT_EQ(sheet.Rows(first + 1 + level).OutlineLevel(), std::min(level, 7)) << level;
    // By depth the objects would be at level 8, but a worksheet's outline ends at 7, so they share
    // the innermost group's level.
    EXPECT_EQ(sheet.Rows(first + 9).OutlineLevel(), 7);
    EXPECT_EQ(sheet.Rows(first + 10).OutlineLevel(), 7);
}

// Each group's rows as ranges: from the row after the group's row to its last row, but the summary and
// spacing rows that close it. Answers the last row.
int32_t groupAsRanges(const xls::Row& report, int32_t at, TXLSWorksheet& sheet) {
    // The walk numbers the rows as they are written, parent first: at is this row's own number,
    // each child starts one after the last row of the child before it, and hidden children take no
    // rows.
    int32_t last = at;
    if (!report.childrenHidden())
        for (const xls::Row* child = report.firstChildRow(); child; child = child->nextRow())
            last = groupAsRanges(*child, last + 1, sheet);
    // Summary and spacing rows are children too and already counted in last, so they are taken off
    // again. A group at 10 with objects at 11 and 12, a summary at 13 and a spacing row at 14 has
    // last 14 and groups 11 to 12. The root at depth 0 gets no range, nor do depths beyond the
    // allowed levels. A row without children gives an empty range, from at + 1 to at.
    if (report.depth > 0 && report.depth <= XLSMaxOutlineLevel)
        sheet.GroupRows(at + 1, last - (report.summaryRow ? 1 : 0) - (report.spacingRow ? 1 : 0), false);
    return last;
}

// The levels are set as each row is written, before the groups above it end; they are those of the
// groups' ranges, with summaries and spacing rows closing groups at several depths at once.
TEST_F(ExcelWriterTest, NestedGroupsLeaveOutTheSummaryAndSpacingRowsThatCloseThem) {
    for (auto [name, cost] : {std::pair{u"a", 1.0}, {u"a", 2.0}, {u"b", 3.0}, {u"c", 4.0}, {u"c", 5.0}})
        object(name, cost);
    column(u"Name").Grouping = true;
    column(u"Name").Grouping = true;
    column(u"Cost").Aggregation = true;
    report.SummaryOnTop = false;
    report.ExtraSpacing = true;
    run();
    Excel excel(report);
    ASSERT_TRUE(excel.write(wide(folder / "nested.xlsx")));
    TXLSWorksheet& sheet = *excel.workbook->Sheets(0);
    TXLSReadWriteII5 scratch;
    TXLSWorksheet& expected = *scratch.Workbook().Add();
    int root = 6; // three header rows and the empty row, two head rows
    // The call also fills the expected levels, so it has to come before the loop. Its answer must
    // match the number of written rows, or the comparison by row number would pair different rows.
    ASSERT_EQ(groupAsRanges(report.sheet.root, root, expected) + 1, int(sheet.WrittenRows().size()));
    for (int row = root; row < int(sheet.WrittenRows().size()); ++row)
        EXPECT_EQ(sheet.Rows(row).OutlineLevel(), expected.Rows(row).OutlineLevel()) << row;
    // Guards against two sheets that agree only because both are flat. Row 9 lies below the group
    // rows 7 and 8, hence level 2.
    EXPECT_EQ(expected.Rows(root + 3).OutlineLevel(), 2); // an object row within both groups
}

TEST_F(ExcelWriterTest, CellColoursFollowTheOptions) {
    column(u"Name");
    // The rows are put into the sheet by hand and the report is not run, so each row carries just
    // the colour settings under test. One cell stands for the one column, and the root is expanded
    // so that its children are written.
    xls::Sheet& sheet = report.sheet;
    sheet.root.cells.resize(1);
    sheet.root.set_expanded(true);
    auto row = [&](auto change, uint32_t objectColor = xls::NoColor) {
        auto* r = new xls::Row(1);
        r->objectColor = objectColor;
        change(r->cells[0]);
        sheet.root.append_child(r);
    };
    row([](xls::Cell& c) { c.userFill = 0; }); // black fill
    row([](xls::Cell&) {}, 0xFFFFFF);          // white object
    row([](xls::Cell&) {}, 0x808080);          // grey 128: black font
    row([](xls::Cell&) {}, 0x7F7F7F);          // grey 127: white font
    // Cell colours keep red in the low byte while the written format has it in the high byte. So
    // the theme fill 0x0000FF is expected as 0xFF0000, and the fill 0xFF0000 of the last row as
    // 0x0000FF.
    row([](xls::Cell& c) {
        c.red = true;
        c.themeFill = 0x0000FF;
    });                    // red font, theme fill red
    // Width 2 is written as a medium line and width 1 as a thin one; a border without a colour
    // gets the grey 0xC0C0C0.
    row([](xls::Cell& c) { // borders
        c.borders[1] = xls::Border{2, 0x00FF00};
        c.borders[3] = xls::Border{1, xls::NoColor};
    });
    row([](xls::Cell& c) {
        c.userFill = 0xFF0000;
        c.userFont = 0xFFFFFF;
    });            // blue with white
    int first = 7; // the root row stands at 6
    // Every call writes a new workbook, so options changed between calls take effect. make_pair
    // copies both formats, which is needed because the workbook ends with the lambda; first is the
    // Name column, second the label column.
    auto writeAndGet = [&](int row) {
        Excel excel(report);
        EXPECT_TRUE(excel.write(wide(folder / "c.xlsx")));
        return std::make_pair(format(excel, 1, first + row), format(excel, 0, first + row));
    };
    // Black is written one step off, as 0x010000, and not as 0.
    EXPECT_EQ(writeAndGet(0).first.fill, 0x010000u);
    EXPECT_EQ(writeAndGet(1).first.fill, 0xFFFFFFu);
    EXPECT_EQ(writeAndGet(1).first.fontColor, 0u);
    EXPECT_EQ(writeAndGet(2).first.fontColor, 0u);
    EXPECT_EQ(writeAndGet(3).first.fontColor, 0xFFFFFFu);
    EXPECT_EQ(writeAndGet(4).first.fontColor, 0xFF0000u);
    EXPECT_EQ(writeAndGet(4).first.fill, 0xFF0000u);
    EXPECT_EQ(writeAndGet(5).first.border[1], cbsMedium);
    EXPECT_EQ(writeAndGet(5).first.borderColor[1], 0x00FF00u);
    EXPECT_EQ(writeAndGet(5).first.border[3], cbsThin);
    EXPECT_EQ(writeAndGet(5).first.borderColor[3], 0xC0C0C0u);
    EXPECT_EQ(writeAndGet(6).first.fill, 0x0000FFu);
    EXPECT_EQ(writeAndGet(6).first.fontColor, 0xFFFFFFu);

    // Without these colours the theme fill gives way to white and the cell's own borders to a thin
    // grey line. The option stays off for the remaining checks.
    report.UseColors = false;
    EXPECT_EQ(writeAndGet(4).first.fill, 0xFFFFFFu);
    EXPECT_EQ(writeAndGet(5).first.border[1], cbsThin);
    EXPECT_EQ(writeAndGet(5).first.borderColor[1], 0xC0C0C0u);
    // This option covers the cell's own colours and those of the objects alike, so the blue cell
    // and the grey object both turn white.
    report.UseUserColors = false;
    EXPECT_EQ(writeAndGet(6).first.fill, 0xFFFFFFu);
    EXPECT_EQ(writeAndGet(1).first.fill, 0xFFFFFFu);
    EXPECT_EQ(writeAndGet(2).first.fill, 0xFFFFFFu);

    // With gradient colours in some column, object colours fill only the label column.
    report.UseUserColors = true;
    report.columns[0].gradient.points = {{0xFF0000FF, 1}};
    EXPECT_EQ(writeAndGet(2).first.fill, 0xFFFFFFu);
    EXPECT_EQ(writeAndGet(2).second.fill, 0x808080u);
}

class ViewPicturesTest : public ExcelWriterTest {
protected:
    // The report is run before the view options are set, which is enough because the pictures are
    // taken when the workbook is written. Commands sent so far are dropped, so clicks holds just
    // those of the capture.
    void SetUp() override {
        ExcelWriterTest::SetUp();
        object(u"a", 1);
        column(u"Name");
        run();
        report.AddView = true;
        pelorin::host().itemCommands.clear();
    }
    std::vector<std::u16string>& clicks() { return pelorin::host().itemCommands; }
};

TEST_F(ViewPicturesTest, FacadesOnTheirOwnSheetInTwoRowsOfTwo) {
    pelorin::host().view().rect = {0, 0, 200, 100};
    viewer::Camera before = pelorin::host().view().camera;
    report.View = exporter::Exporter::Facades;
    report.ViewsOnSeparateSheet = true;
    Excel excel(report);
    ASSERT_TRUE(excel.write(wide(folder / "v.xlsx")));
    EXPECT_EQ(excel.viewPictures.size(), 4u);
    // Four views at half size, 100 by 50 each, in two rows of two give 200 by 100 again.
    EXPECT_EQ(excel.viewsPicture->Width(), 200);
    EXPECT_EQ(excel.viewsPicture->Height(), 100);
    EXPECT_EQ(excel.pictureRows(), 0);
    ASSERT_EQ(excel.workbook->SheetCount(), 2);
    EXPECT_EQ(excel.workbook->Sheets(1)->Name, u"text.Views");
    ASSERT_EQ(excel.workbook->Sheets(1)->Images().size(), 1u);
    EXPECT_TRUE(excel.workbook->Sheets(0)->Images().empty());
    EXPECT_EQ(clicks(), (std::vector<std::u16string>{u"btn_clear_all_offsets click",
                                                     u"btn_storey_reset click", u"btn_perspective click"}));
    EXPECT_EQ(pelorin::host().view().camera.direction.x, before.direction.x); // given back
    // One call for each of the four facades and a fifth to give the user's direction back.
    EXPECT_EQ(callsOf("set_direction_camera"), 5u);
    EXPECT_EQ(callsOf("render_screenshot"), 4u);
}

TEST_F(ViewPicturesTest, OnTheReportSheetThePicturesStandInOneRowAboveTheReport) {
    pelorin::host().view().rect = {0, 0, 200, 100};
    report.View = exporter::Exporter::Facades;
    Excel excel(report);
    ASSERT_TRUE(excel.write(wide(folder / "v.xlsx")));
    // The scale on the report sheet is 0.4: four pictures of 80 by 40 side by side make 320 by 40.
    EXPECT_EQ(excel.viewsPicture->Width(), 320);
    EXPECT_EQ(excel.viewsPicture->Height(), 40);
    EXPECT_EQ(excel.pictureRows(), 2); // 0.4 * 100 / 20 + 0.5
    const TXLSWorksheet& sheet = *excel.workbook->Sheets(0);
    EXPECT_EQ(sheet.Images().size(), 1u);
    EXPECT_EQ(sheet.Images()[0].row, 0);
    EXPECT_NE(sheet.Written(0, 2), nullptr); // the header block starts below the picture
    EXPECT_EQ(sheet.Written(0, 0), nullptr);
}

TEST_F(ViewPicturesTest, ObliqueViewsAtSevenTenthsAreTruncated) {
    pelorin::host().view().rect = {0, 0, 801, 601};
    report.View = exporter::Exporter::Oblique;
    report.ViewsOnSeparateSheet = true;
    Excel excel(report);
    ASSERT_TRUE(excel.write(wide(folder / "v.xlsx")));
    EXPECT_EQ(excel.viewsScale(), 0.7);
    // Two pictures side by side: 2 * 801 * 0.7 = 1121.4 and 601 * 0.7 = 420.7, both cut. The cut
    // comes after the multiplying; cutting each picture first would give 2 * 560 = 1120.
    EXPECT_EQ(excel.viewsSize(), (std::pair<int32_t, int32_t>{1121, 420}));
    EXPECT_EQ(clicks().back(), u"btn_view_default click");
}

TEST_F(ViewPicturesTest, AKindOutsideTheTableIsTheCurrentView) {
    for (int32_t kind : {0, 7, -1}) {
        clicks().clear();
        pelorin::host().takeCalls();
        report.View = exporter::ViewKind(kind);
        Excel excel(report);
        ASSERT_TRUE(excel.write(wide(folder / "v.xlsx")));
        EXPECT_EQ(excel.viewPictures.size(), 1u) << kind;
        EXPECT_TRUE(clicks().empty());
        EXPECT_EQ(callsOf("set_direction_camera"), 0u);
    }
}

TEST_F(ViewPicturesTest, NoPictureWithoutASoundViewRectangle) {
    // In turn: no width, a right edge left of the left one, a width far too large, and edges whose
    // distance of 4294967294 does not fit 32 bits. The write must still succeed in each case, with
    // the report's header at row 0 and no picture.
    for (viewer::ViewRect rect :
         {viewer::ViewRect{0, 0, 0, 100}, viewer::ViewRect{10, 10, 5, 50},
          viewer::ViewRect{0, 0, 100000, 100}, viewer::ViewRect{-2147483647, 0, 2147483647, 10}}) {
        pelorin::host().view().rect = rect;
        report.View = exporter::Exporter::Current;
        Excel excel(report);
        ASSERT_TRUE(excel.write(wide(folder / "v.xlsx")));
        EXPECT_TRUE(excel.viewPictures.empty());
        EXPECT_EQ(excel.viewsPicture, nullptr);
        EXPECT_EQ(excel.pictureRows(), 0);
        const TXLSWorksheet& sheet = *excel.workbook->Sheets(0);
        EXPECT_TRUE(sheet.Images().empty());
        EXPECT_NE(sheet.Written(0, 0), nullptr); // the header block at the top
    }
}

// Each pixel tells where it came from: its first byte is the buffer row, its second the column.
// Pixels take three bytes and rows follow one another without padding.
bool stripes(int32_t, int32_t width, int32_t height, uint8_t* buffer) {
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* p = buffer + (size_t(y) * size_t(width) + size_t(x)) * 3;
            p[0] = uint8_t(y), p[1] = uint8_t(x), p[2] = 7;
        }
    return true;
}

TEST(CaptureBitmapTest, BufferRowsGoBottomUpInRedGreenBlue) {
    host_api::unbind();
    // Names other than render_screenshot resolve to null, so the capture has just this one host
    // function to work with. Unbinding first clears what earlier tests bound, and the last line
    // does the same for later ones.
    host_api::bindFrom([](const char* name) -> FARPROC {
        return std::string_view(name) == "render_screenshot" ? reinterpret_cast<FARPROC>(&stripes) : nullptr;
    });
    std::unique_ptr<TBitmap> bitmap = captureBitmap(1, 3, 4);
    ASSERT_NE(bitmap, nullptr);
    // Buffer row 0, column 0 holds 0, 0, 7 and must end up in the lowest line, while the top
    // line's third pixel comes from row 3, column 2. The mask leaves only the three colour bytes
    // to compare.
    EXPECT_EQ(bitmap->ScanLine(3)[0] & 0xFFFFFF, 0x000007u); // buffer row 0 is the bottom
    EXPECT_EQ(bitmap->ScanLine(0)[2] & 0xFFFFFF, 0x030207u); // red 3, green 2, blue 7
    EXPECT_EQ(captureBitmap(1, 0, 4), nullptr);
    // Looking straight down, z would lie along the view itself, so y serves as up; for a slanted
    // view it is z.
    EXPECT_EQ(upVector({0, 0, -1}).y, 1);
    EXPECT_EQ(upVector({0.5, 0.5, -0.5}).z, 1);
    host_api::unbind();
}

} // namespace

namespace {

// A square standing in the x-z plane for each object, side by side along x: the model's shapes.
std::shared_ptr<const pelorin::ModelGeometry> squares(const std::vector<uint64_t>& ids) {
    auto g = std::make_shared<pelorin::ModelGeometry>();
    pelorin::ModelGeometry::Chunk& chunk = g->chunks.emplace_back();
    for (size_t k = 0; k < ids.size(); ++k) {
        pelorin::ObjectShape s;
        s.id = ids[k];
        s.origin = {double(k) * 2, 0, 0};
        // The starts are read before the square is appended: object k begins at vertex 4k and
        // index 6k. The indices repeat 0 to 3 for each square, so they count from firstVertex and
        // not from the start of the chunk.
        s.firstVertex = uint32_t(chunk.vertices.size());
        s.vertices = 4;
        s.firstIndex = uint32_t(chunk.indices.size());
        s.indices = 6;
        s.firstPart = uint32_t(g->parts.size());
        s.parts = 1;
        g->parts.push_back({.indices = 6});
        chunk.vertices.insert(chunk.vertices.end(), {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}});
        chunk.indices.insert(chunk.indices.end(), {0, 1, 2, 0, 2, 3});
        g->shapes.push_back(s);
    }
    return g;
}

TEST_F(ViewPicturesTest, TheHostDrawsItsVisibleObjectsInTheirColours) {
    uint64_t red = add(u"IfcSlab", u"red"), blue = add(u"IfcSlab", u"blue"),
             hidden = add(u"IfcSlab", u"hidden");
    model().geometry = squares({red, blue, hidden});
    model().find(red)->color = 0xFF0000FF; // the plug-in's colour word: red in the low byte
    model().find(blue)->color = 0xFFFF0000;
    model().find(hidden)->color = 0xFF00FF00;
    model().find(hidden)->visible = false;
    pelorin::host().view().camera.direction = {0, 1, 0}; // from the front
    // The pixels' colours as RGB: shades of red and blue on the theme's background, none of the hidden green.
    auto colours = [&] {
        std::unique_ptr<TBitmap> bitmap = captureBitmap(pluginId, 60, 30);
        std::set<uint32_t> seen;
        for (int y = 0; y < bitmap->Height(); ++y)
            for (int x = 0; x < bitmap->Width(); ++x)
                seen.insert(bitmap->ScanLine(y)[x] & 0xFFFFFF);
        return seen;
    };
    std::set<uint32_t> seen = colours();
    // True if some colour has no bits outside the mask, so any shade counts. Black has no bits at
    // all and would pass every mask, hence the test for 0.
    auto any = [&](uint32_t mask) {
        return std::any_of(seen.begin(), seen.end(),
                           [mask](uint32_t c) { return c != 0 && (c & ~mask) == 0; });
    };
    EXPECT_TRUE(any(0xFF0000));
    EXPECT_TRUE(any(0x0000FF));
    EXPECT_FALSE(any(0x00FF00));
    EXPECT_TRUE(seen.count(pelorin::host().guiColor(1) & 0xFFFFFF)); // a grey: the same in both orders
    // Seen from the other side, the objects stand in the opposite order.
    std::unique_ptr<TBitmap> front = captureBitmap(pluginId, 60, 30);
    pelorin::host().view().camera.direction = {0, -1, 0};
    std::unique_ptr<TBitmap> back = captureBitmap(pluginId, 60, 30);
    EXPECT_NE(front->ScanLine(15)[15], back->ScanLine(15)[15]);
}

} // namespace

namespace {

TEST_F(ExcelWriterTest, FoldedDuplicatesAreWrittenAsOneRowThatGroupsNothing) {
    object(u"same", 1);
    object(u"same", 2);
    object(u"other", 3);
    column(u"Name");
    report.Distinct = true;
    run();
    Excel excel(report);
    ASSERT_TRUE(excel.write(wide(folder / "d.xlsx")));
    TXLSWorksheet& sheet = *excel.workbook->Sheets(0);
    // The root row at 6, then one row per holder.
    EXPECT_EQ(sheet.WrittenRows().size(), 9u);
    ASSERT_EQ(sheet.Written(1, 7)->type, TXLSCellType::String);
    EXPECT_STREQ(sheet.Written(1, 7)->text, "same");
    EXPECT_DOUBLE_EQ(sheet.Written(2, 7)->number, 2); // the holder's count
    // The folded object is not written as a row, so its holder has nothing to group and stays at
    // level 0.
    for (int row = 6; row < 9; ++row)
        EXPECT_EQ(sheet.Rows(row).OutlineLevel(), 0);
}

// Kept outside the test because the host functions are plain pointers and cannot capture. Nothing
// resets them, so a further test that uses them has to clear them first.
std::vector<std::u16string> clicked;
int renders = 0;

int32_t recordClick(int32_t, const char16_t* item, const char16_t*) {
    clicked.emplace_back(item);
    return 1;
}

void wideView(int32_t, viewer::ViewRect* rect) {
    *rect = {0, 0, 4, 2};
}

bool failSecondRender(int32_t, int32_t, int32_t, uint8_t*) {
    // The count goes up before the throw, so it includes the failed attempt. Failing at the second
    // picture means that the capture breaks off midway, with one picture already done.
    if (++renders == 2)
        throw std::runtime_error("the view cannot be drawn");
    return true;
}

TEST(CaptureViewsTest, AFailureRestoresTheDefaultViewAndReachesTheCaller) {
    host_api::unbind();
    host_api::bindFrom([](const char* name) -> FARPROC {
        std::string_view n = name;
        if (n == "item_command")
            return reinterpret_cast<FARPROC>(&recordClick);
        if (n == "get_view_rect")
            return reinterpret_cast<FARPROC>(&wideView);
        if (n == "render_screenshot")
            return reinterpret_cast<FARPROC>(&failSecondRender);
        return nullptr;
    });
    EXPECT_THROW(captureViews(1, exporter::Exporter::Oblique), std::runtime_error);
    ASSERT_GE(clicked.size(), 2u);
    // The view is restored while the exception is on its way out: these are the last two commands
    // of a capture that broke off, and the count of renders shows that no third picture was tried.
    EXPECT_EQ(clicked[clicked.size() - 2], u"btn_perspective");
    EXPECT_EQ(clicked.back(), u"btn_view_default");
    EXPECT_EQ(renders, 2);
    host_api::unbind();
}

} // namespace

namespace {

// An object-link cell holds only the object's identifier: the workbook links it to the object in the
// project the report was run on, and an object without an identifier keeps its empty link.
TEST_F(ExcelWriterTest, ObjectLinkCellsLinkToTheirObjectsInTheRunsProject) {
    uint64_t a = object(u"a", 1);
    object(u"b", 2);
    model().find(a)->globalId = model().texts().store(u"GID-A");
    model().path = u"/models/house.ifc";
    column(u"Name");
    column(u"", Column::ObjectLinkColumn);
    run();
    model().path = u"/models/other.ifc"; // the links name the project of the run
    Excel excel(report);
    ASSERT_TRUE(excel.write(wide(folder / "l.xlsx")));
    const TXLSWorksheet& sheet = *excel.workbook->Sheets(0);
    std::map<std::string, std::string> links; // by name
    // Starts below the root row at 6, so only the rows of the two objects are collected.
    for (int row = 7; row < int(sheet.WrittenRows().size()); ++row) {
        const TXLSWorksheet::WrittenCell* name = sheet.Written(1, row);
        const TXLSWorksheet::WrittenCell* link = sheet.Written(2, row);
        ASSERT_TRUE(name && link) << row;
        ASSERT_TRUE(link->link) << row;
        // Link and cell text, parted by a space. For b both lack the identifier, so its entry ends
        // with the question mark and that space.
        links[name->text] = std::string(link->link) + " " + link->text;
    }
    EXPECT_EQ(links, (std::map<std::string, std::string>{{"a", "pelorin:///models/house.ifc?GID-A GID-A"},
                                                         {"b", "pelorin:///models/house.ifc? "}}));
}

} // namespace
