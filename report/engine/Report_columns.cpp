/*
 * Sorts the report columns by the source of their values and finds the property columns for a
 * name. mapColumns must run first, as it fills the lists and the bit filters and empties the
 * cache. Lookups then try the cache, the length filter and a binary search, in that order.
 */
#include "report/engine/Report_columns.h"

#include <algorithm>

namespace exporter {

namespace {

// Places of the cache of names by address: a power of two.
constexpr size_t namesSeen = 256;

bool byName(const ColumnMap::NamedColumn& a, const ColumnMap::NamedColumn& b) {
    return a.name < b.name;
}

} // namespace

// The property entries hold views of the columns' names, so the columns must outlive the map's use
// and keep their names unchanged.
void ColumnMap::mapColumns(const Columns& columns) {
    propertyColumns.clear();
    propertyNameLengths = propertyNameStarts = propertyNameSeconds = 0;
    setsMatter_ = false;
    classificationColumns_.clear();
    materialColumns_.clear();
    otherColumns_.clear();
    layerColumns_.clear();
    for (size_t i = 0; i < columns.size(); ++i) {
        const Column& column = columns[i];
        uint32_t number = uint32_t(i);
        switch (column.Type) {
        case Column::PropertyColumn:
            propertyColumns.push_back({column.Name, number});
            // "Width" sets bit 5 for its length, bit 23 for W (87 % 64) and bit 41 for i (105 %
            // 64). A clear bit rules a name out; a set one proves nothing, as a length of 69 also
            // hits bit 5.
            propertyNameLengths |= uint64_t(1) << (column.Name.size() % 64);
            propertyNameStarts |= uint64_t(1) << ((column.Name.empty() ? 0 : column.Name[0]) % 64);
            propertyNameSeconds |= uint64_t(1) << ((column.Name.size() < 2 ? 0 : column.Name[1]) % 64);
            setsMatter_ = setsMatter_ || !column.Set.empty();
            break;
        case Column::ClassificationColumn:
            classificationColumns_.emplace(column.displayName(), number);
            break;
        case Column::NamedMaterialColumn:
            materialColumns_.emplace(column.Name, number);
            break;
        case Column::LayerColumn:
        case Column::LayerThicknessColumn:
            layerColumns_.push_back(number);
            break;
        case Column::MaterialsColumn:
        case Column::VolumeColumn:
        case Column::ObjectLinkColumn:
            otherColumns_.push_back(number);
            break;
        default:
            break; // no source: the cells stay empty
        }
    }
    // Stable, so columns with equal names stay in report order within their range.
    std::stable_sort(propertyColumns.begin(), propertyColumns.end(), byName);
    // Cached answers are positions in the old list and would be wrong for the new one.
    propertyNamesSeen.assign(namesSeen, NameSeen{});
}

std::pair<uint32_t, uint32_t> ColumnMap::propertyColumnsNamed(const char16_t* name) {
    if (propertyNamesSeen.empty())
        propertyNamesSeen.assign(namesSeen, NameSeen{});
    // Addresses 0x1000 and 0x1800 both fall on place 0; the later one replaces the earlier, which
    // costs a new search but never a wrong answer, since the full address is compared.
    NameSeen& seen = propertyNamesSeen[(reinterpret_cast<uintptr_t>(name) >> 3) & (namesSeen - 1)];
    if (seen.address == name)
        return {seen.first, seen.last};
    std::u16string_view text(name);
    uint32_t first = 0, last = 0;
    if (propertyNameLengths >> (text.size() % 64) & 1) {
        auto range =
            std::equal_range(propertyColumns.begin(), propertyColumns.end(), NamedColumn{text, 0}, byName);
        first = uint32_t(range.first - propertyColumns.begin());
        last = uint32_t(range.second - propertyColumns.begin());
    }
    seen.address = name;
    seen.first = first;
    seen.last = last;
    return {first, last};
}

} // namespace exporter
