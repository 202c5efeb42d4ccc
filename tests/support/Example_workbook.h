// The small data workbook kept in examples/data.xlsx, and the layout of every data workbook: a title
// row, the column titles in the second row from column B, data from the third row.
#pragma once

#include "tests/support/Xlsx_fixture.h"

#include <algorithm>
#include <charconv>

namespace testing_support {

// The English column titles, in the order of the plug-in's ten columns.
inline const std::vector<std::string>& columnTitles() {
    static const std::vector<std::string> titles = {
        "Element IFC", "Class Metrolis", "BCCA code",     "Uniclass code",    "Unit of reference",
        "Description", "CO2 reference",  "H2O reference", "Energy reference", "Budget reference"};
    return titles;
}

// One data row in the ten columns, starting at column B.
inline std::vector<XlsxCell> dataRow(const std::string& element, const std::string& cls,
                                     const std::string& bcca, const std::string& uniclass,
                                     const std::string& unit, const std::string& description, double co2,
                                     double h2o, double energy, double budget) {
    auto text = [](const std::string& s) {
        return s.empty() ? XlsxCell() : XlsxCell(s);
    };
    return {XlsxCell(),        text(element), text(cls), text(bcca), text(uniclass), text(unit),
            text(description), co2,           h2o,       energy,     budget};
}

inline XlsxRows dataWorkbook(const XlsxRows& data) {
    XlsxRows rows;
    rows.push_back({std::string("Metrolis data workbook")});
    std::vector<XlsxCell> header{XlsxCell()};
    for (const std::string& title : columnTitles())
        header.push_back(title);
    rows.push_back(header);
    rows.insert(rows.end(), data.begin(), data.end());
    return rows;
}

inline XlsxRows exampleWorkbook() {
    return dataWorkbook({
        dataRow("IfcWall", "Walls", "EFH010", "Ss_25_10_30", "m2", "Brick wall, 24 cm", 0.0512, 0.083, 612.5,
                48.9),
        dataRow("", "Walls", "EFH020", "Ss_25_10_32", "m2", "Concrete block wall, 20 cm", 0.0395, 0.061, 480,
                41.2),
        dataRow("IfcSlab", "Floors", "EHS010", "Ss_30_10_30", "m3", "Reinforced concrete slab", 0.318, 1.2,
                2150, 215),
        {XlsxCell(), std::string("Finishes")}, // a group title without a BCCA code
        dataRow("IfcDoor", "Doors", "LPM010", "Pr_30_59_24", "u", "Interior wooden door", 0.045, 0.15, 920,
                185),
        dataRow("IfcBeam", "Structure", "EAV010", "Ss_20_10_75", "m", "Steel beam IPE 300", 0.0965, 0.21,
                1420, 96.4),
    });
}

// Widths in characters that show every title and text of a column whole, from the header row on (the
// workbook's title overflows into the empty cells beside it); 0 leaves a column at the default width.
inline std::vector<double> columnWidths(const XlsxRows& rows) {
    std::vector<double> widths;
    for (size_t r = 1; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c) {
            size_t length = 0;
            if (auto* text = std::get_if<std::string>(&rows[r][c]))
                for (unsigned char byte : *text)
                    length += (byte & 0xC0) != 0x80; // characters, not bytes
            else if (auto* number = std::get_if<double>(&rows[r][c])) {
                char shortest[32];
                length = size_t(std::to_chars(shortest, shortest + sizeof shortest, *number).ptr - shortest);
            }
            if (widths.size() <= c)
                widths.resize(c + 1, 0.0);
            if (length > 0)
                widths[c] = std::max(widths[c], double(length) + 2);
        }
    return widths;
}

} // namespace testing_support
