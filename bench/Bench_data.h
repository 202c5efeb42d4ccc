// A data workbook of many rows shaped like a user's: a BCCA code per row, repeated classes and
// units, a long unique description and distinct figures.
#pragma once

#include "tests/support/Example_workbook.h"

#include <cstdio>
#include <string>

namespace bench {

inline void writeDataWorkbook(const std::string& file, int rows) {
    using namespace testing_support;
    XlsxRows data;
    data.reserve(rows);
    const char* units[] = {"u", "m", "m2", "m3"};
    char text[64];
    for (int i = 0; i < rows; ++i) {
        std::snprintf(text, sizeof text, "EHA%06d", i);
        std::string bcca = text;
        std::snprintf(text, sizeof text, "Ss_%02d_%02d_%02d", i % 90, i % 70, i % 50);
        std::string uniclass = text;
        std::snprintf(text, sizeof text, "Description of the data row number %d", i);
        data.push_back(dataRow(i % 10 == 0 ? "IfcBuildingElementProxy" : "",
                               "Class " + std::to_string(i % 20), bcca, uniclass, units[i % 4], text,
                               i * 0.001, i * 0.002, i * 0.5, i * 1.25));
    }
    writeWorkbook(file, {{"Data", dataWorkbook(data)}});
}

} // namespace bench
