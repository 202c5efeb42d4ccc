// Writes the example data workbook: make_example_data PATH (examples/data.xlsx in the source tree).
#include "tests/support/Example_workbook.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_example_data PATH\n");
        return 2;
    }
    testing_support::XlsxRows rows = testing_support::exampleWorkbook();
    lxw_workbook* book = workbook_new(argv[1]);
    if (!book) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Data");
    testing_support::writeCells(sheet, rows);
    // Opened in a spreadsheet program, every title and text shows whole.
    std::vector<double> widths = testing_support::columnWidths(rows);
    for (size_t c = 0; c < widths.size(); ++c)
        if (widths[c] > 0)
            worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), widths[c], nullptr);
    if (workbook_close(book) != LXW_NO_ERROR) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
