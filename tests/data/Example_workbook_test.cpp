// The example data workbook as a user opens it in a spreadsheet program: every title and text of a column
// shows whole. Read with an independent reader.
#include "tests/support/Python.h"

#include <gtest/gtest.h>

namespace {

TEST(ExampleWorkbook, ColumnsAreWideEnoughForTheirTitlesAndTexts) {
    std::string python = testing_support::pythonWithOpenpyxl();
    if (python.empty())
        GTEST_SKIP() << "python3 with openpyxl is not installed";
    auto folder = std::filesystem::temp_directory_path() / ("example_workbook_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // A character takes about one unit of width; a cell needs a little more for its margins.
    std::string script = R"(import sys, openpyxl
from openpyxl.utils import get_column_letter
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
narrow = []
for column in range(2, ws.max_column + 1):
    letter = get_column_letter(column)
    longest = max(len(str(ws.cell(row, column).value)) for row in range(2, ws.max_row + 1)
                  if ws.cell(row, column).value is not None)
    width = ws.column_dimensions[letter].width
    if width is None or width < longest + 1:
        narrow.append("%s: width %s for %d characters" % (letter, width, longest))
print("; ".join(narrow) if narrow else "OK")
)";
    std::string workbook = std::string(METROLIS_SOURCE_DIR) + "/examples/data.xlsx";
    EXPECT_EQ(testing_support::runPython(python, folder, script, {workbook}), "OK\n");
    std::filesystem::remove_all(folder);
}

} // namespace
