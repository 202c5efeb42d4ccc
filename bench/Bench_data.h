// A data workbook of many rows shaped like a user's: a BCCA code per row, repeated classes and
// units, a long unique description and distinct figures.
#pragma once

#include "tests/support/Example_workbook.h"

#include <cstdio>
#include <stdexcept>
#include <string>

namespace bench {

// Writes row by row, so that a million rows need no more memory than the library takes for them:
// nothing beyond a row with inline strings (as a streaming writer writes them), every cell with shared
// strings.
inline void writeDataWorkbook(const std::string& file, int rows, bool inlineStrings = false) {
    using namespace testing_support;
    lxw_workbook_options options{};
    options.constant_memory = inlineStrings ? LXW_TRUE : LXW_FALSE;
    lxw_workbook* book = workbook_new_opt(file.c_str(), &options);
    if (!book)
        throw std::runtime_error("cannot create " + file);
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Data");
    XlsxRows head = dataWorkbook({});
    writeCells(sheet, head);
    const char* units[] = {"u", "m", "m2", "m3"};
    char text[64];
    for (int i = 0; i < rows; ++i) {
        std::snprintf(text, sizeof text, "EHA%06d", i);
        std::string bcca = text;
        std::snprintf(text, sizeof text, "Ss_%02d_%02d_%02d", i % 90, i % 70, i % 50);
        std::string uniclass = text;
        std::snprintf(text, sizeof text, "Description of the data row number %d", i);
        writeRow(sheet, head.size() + size_t(i),
                 dataRow(i % 10 == 0 ? "IfcBuildingElementProxy" : "", "Class " + std::to_string(i % 20),
                         bcca, uniclass, units[i % 4], text, i * 0.001, i * 0.002, i * 0.5, i * 1.25));
    }
    if (workbook_close(book) != LXW_NO_ERROR)
        throw std::runtime_error("cannot write " + file);
}

} // namespace bench
