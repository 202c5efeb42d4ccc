// The data table: the rows of the imported data workbook with the workbook's path, and its project
// entry "DataSheet.xml".
#pragma once

#include "data/Conversions.h"
#include "data/Revision.h"
#include "data/Shared_text.h"
#include "platform/vcl/Xml_doc.h"

#include <vector>

// One row of the data workbook. Its texts are shared with the records of the objects linked to it.
struct DataRow {
    SharedText ElementIFC;
    SharedText classMetrolis;
    SharedText BCCA;
    SharedText uniclass;
    UnitOfMeasure unitOfRef = 0;
    SharedText Description;
    double environmentalImpactCO2 = 0.0;
    double environmentalImpactH2O = 0.0;
    double environmentalImpactEnergy = 0.0;
    double budget = 0.0;

    bool operator==(const DataRow&) const = default;
};

class DataSheet {
public:
    // Rows in workbook order; a row's position is its identity.
    std::vector<DataRow> vecDataRows;
    // The workbook last imported or read from the project; empty when none was. Shared with the records
    // linked from the table.
    SharedText ExcelPath;

    // Writes the whole table as one XML document; true.
    [[nodiscard]] bool save(TStream& stream) const;
    // Reads such a document over the table, row by row; raises an Exception for a malformed document,
    // leaving the rows read so far in place.
    [[nodiscard]] bool load(TStream& stream);
    static TXMLDocument createDocument();

    // What the table holds, as a stamp: 0 while it holds nothing, as at the plug-in's start; else that of
    // its last change. Whatever changes the table calls changed().
    uint64_t revision() const { return vecDataRows.empty() && ExcelPath.empty() ? 0 : revision_.stamp(); }
    void changed() { revision_.changed(); }

private:
    Revision revision_;
};

// Sets a figure of a row or a record from the element's attribute when it has it (a text that is no
// number raises EConvertError). A figure that is not finite, which an import once let through, reads as
// 0: it would make every total of the objects linked to it unreadable.
void readFigure(const TXMLAttributes& attributes, std::string_view name, double& field);
// Sets a text of a row or a record from the element's attribute when it has it, one copy shared by the
// rows or records that repeat it.
void readText(const TXMLAttributes& attributes, std::string_view name, TextSharer& texts, SharedText& field);
// Sets a unit of reference of a row or a record from the element's attribute when it has it.
void readUnit(const TXMLAttributes& attributes, std::string_view name, UnitOfMeasure& field);
