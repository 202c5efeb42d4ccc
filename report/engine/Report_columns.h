// The first step of a report run: which columns take which of Pelorin's answers, made once per run from
// the report columns, and asked for every record of every object.
#pragma once

#include "report/model/Exporter.h"

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace exporter {

class ColumnMap {
public:
    // A property column with its name.
    struct NamedColumn {
        std::u16string_view name; // the column's own
        uint32_t number = 0;
    };

    void mapColumns(const Columns& columns);

    // The property columns of the name, in column order, as positions in the list of property columns
    // (first == last for none). Pelorin hands the same text for the same name again and keeps its texts
    // where they are while the model is loaded, so the answer, also for a name that no column shows, is
    // kept by the text's address for the map's life, one run: a name met again is not read again. That
    // matters beside Pelorin: a builder thread that reads a name's memory slows the thread asking
    // Pelorin whenever Pelorin writes beside the name (a heap block it takes and frees for each answer).
    std::pair<uint32_t, uint32_t> propertyColumnsNamed(const char16_t* name);
    const NamedColumn& propertyColumn(uint32_t position) const { return propertyColumns[position]; }
    // Whether some property column may show a record of the name: most of Pelorin's records are shown
    // by no column and are passed over, by their first two characters, before any name is compared.
    bool mayShow(const char16_t* name) const {
        char16_t first = name ? name[0] : 0;
        if (!(propertyNameStarts >> (first % 64) & 1))
            return false;
        char16_t second = first ? name[1] : 0;
        return propertyNameSeconds >> (second % 64) & 1;
    }
    // Whether some property column takes its values from a set of a given name only: else the records
    // that start the sets need not be read.
    bool setsMatter() const { return setsMatter_; }

    bool hasPropertyColumns() const { return !propertyColumns.empty(); }
    const ColumnNoMap& classificationColumns() const { return classificationColumns_; }
    const ColumnNoMap& materialColumns() const { return materialColumns_; }
    // The materials, volume and object link columns.
    const std::vector<uint32_t>& otherColumns() const { return otherColumns_; }
    const std::vector<uint32_t>& layerColumns() const { return layerColumns_; }

private:
    struct NameSeen {
        const char16_t* address = nullptr;
        uint32_t first = 0, last = 0; // in propertyColumns
    };

    std::vector<NamedColumn> propertyColumns; // by name, then in column order
    std::vector<NameSeen> propertyNamesSeen;
    // Bits by first character and by length (both modulo 64) of the property columns' names.
    uint64_t propertyNameLengths = 0;
    uint64_t propertyNameStarts = 0;
    uint64_t propertyNameSeconds = 0; // by second character, 0 for a name shorter than two
    bool setsMatter_ = false;
    ColumnNoMap classificationColumns_;
    ColumnNoMap materialColumns_;
    std::vector<uint32_t> otherColumns_;
    std::vector<uint32_t> layerColumns_;
};

} // namespace exporter
