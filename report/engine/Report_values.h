// A step of a report run: the cells of an object's row. Values are read from Pelorin's answers by column
// kind, several matches are joined into one cell, numbers are converted to the column's unit and object
// links are made; the distinct test folds the rows that show the same values.
#pragma once

#include "objects/info/Classification_iterator.h"
#include "objects/info/Property_iterator.h"
#include "report/engine/Report_columns.h"
#include "report/model/Exporter.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace exporter {

// A record of an object's properties as the asking thread passes it to a builder: a property value that
// a column may show, or the start of a property set.
struct PropertyAnswer {
    const char16_t* name; // of the property, or of the set; may be null
    union {
        const char16_t* text; // of a text value; may be null
        double number;        // of the other kinds
    };
    const char* unit;  // may be null
    int32_t kind;      // viewer::PropertyRecord or viewer::PropertySetRecord
    int32_t valueKind; // viewer::ValueText, ValueReal...
};

// A material layer of an object as the asking thread passes it to a builder.
struct MaterialAnswer {
    const char16_t* name; // may be null
    double thickness;     // metres
};

class CellValues {
public:
    CellValues(const Exporter& report, ColumnMap& columnMap) : report(report), columnMap(columnMap) {}

    // From an object's property records, in Pelorin's order.
    void fillPropertyCells(std::span<const PropertyAnswer> answers, xls::Row& row);
    // The materials, named material and layer columns, from the object's material layers.
    void fillMaterialCells(xls::Row& row, std::span<const MaterialAnswer> layers);
    // The cells that ask Pelorin while they are filled: volumes, object links and classifications.
    void fillHostCells(xls::Row& row, classification::Iterator& classifications);
    void fillClassificationCells(classification::Iterator& it, xls::Row& row, uint64_t id);
    UnicodeString objectLinkText(uint64_t id) const;

    // The distinct test: the hash of the cells that take part, and the folding of the rows below a group
    // that show the same values below the first of them, whose row then shows their objects.
    uint64_t rowHash(const xls::Row& row) const;
    static uint64_t hashValue(const xls::Value& value, uint64_t hash);
    void foldDuplicateRows(xls::Row& group) const;

    // Before the rows are built: a pool of texts for each column, placing its texts in the sheet's
    // storage of the building thread when they are mostly distinct.
    void startTexts(xls::Sheet& sheet, size_t storage = 0);
    // The distinct texts of the run's cells go when the rows are built; the cells keep theirs.
    void dropTexts() { pools.clear(); }

private:
    // The unit of a column's last number, by the address of Pelorin's text: the same few units come
    // for every object, so each is read once a run.
    struct UnitSeen {
        const char* address = nullptr;
        double factor = 1.0;
        bool shown = false; // another unit than the column's: the cell shows it
    };
    const UnitSeen& unitOf(uint32_t number, const char* unit);

    const Exporter& report;
    ColumnMap& columnMap;
    std::vector<xls::TextPool> pools;   // by column
    std::vector<UnitSeen> units;        // by column
    std::vector<const char16_t*> names; // of an object's material layers, kept for the next row
};

} // namespace exporter
