// The data linked to model objects: one record per object (a data row with its measured quantity), the
// map that holds them, their publishing into the model as the "Metrolis" properties, and the project
// entry "Metrolismap.xml".
#pragma once

#include "data/Data_structures.h"
#include "data/Revision.h"

#include <cstdint>
#include <map>

// The texts are shared: with the data row the record was linked from, or, read from a project, with the
// other records of the same texts.
struct MetrolisDataTab {
    SharedText ExcelFileName;
    double quantity = 0.0;
    uint8_t unit = 0; // Pelorin's measure kind of the quantity; 7 for pieces
    SharedText elementIFC;
    SharedText classMetrolis;
    SharedText BCCA;
    SharedText unicode; // the Uniclass code
    SharedText Description;
    UnitOfMeasure unitOfRef = 0;
    double CO2reference = 0.0;
    double H2Oreference = 0.0;
    double energyReference = 0.0;
    double budgetReference = 0.0;

    bool operator==(const MetrolisDataTab&) const = default;
};

// Whether a measurement of the kind fits the record's unit of reference.
bool unitMatches(const MetrolisDataTab& record, uint8_t measureKind);

class MetrolisMap {
public:
    // Records by object id; never removed, only added or overwritten.
    std::map<uint64_t, MetrolisDataTab> mapMetrolis;

    // The object's record; null when it has none. Valid as long as the map.
    MetrolisDataTab* find(uint64_t objectId);
    const MetrolisDataTab* find(uint64_t objectId) const;

    // Links the row (from the given table, whose workbook path the record keeps) to the object; a
    // quantity measured before is discarded: 1 piece for a piece row, else 0.
    void assign(uint64_t objectId, const DataRow& row, const DataSheet& sheet);
    // Writes the object's record into the model as the fifteen properties of the set "Metrolis"; an
    // object without a record writes nothing.
    void publish(int32_t pluginId, uint64_t objectId) const;

    [[nodiscard]] bool save(TStream& stream) const;
    // Reads such a document over the map; raises an Exception for a malformed document, keeping the
    // records read so far. A large document read into an empty map is read in parts of at least
    // `partBytes` on several CPUs at once, to the same records.
    [[nodiscard]] bool load(TStream& stream, size_t partBytes = size_t(4) << 20);
    static TXMLDocument createDocument();

    // What the map holds, as a stamp: 0 while it holds no record, as at the plug-in's start; else that of
    // its last change. Whatever changes the map, or a record found in it, calls changed().
    uint64_t revision() const { return mapMetrolis.empty() ? 0 : revision_.stamp(); }
    void changed() { revision_.changed(); }

private:
    Revision revision_;
};
