#include "report/engine/Report_columns.h"

#include <algorithm>

namespace exporter {

namespace {

bool byName(const ColumnMap::NamedColumn& a, const ColumnMap::NamedColumn& b) {
    return a.name < b.name;
}

} // namespace

void ColumnMap::mapColumns(const Columns& columns) {
    propertyColumns.clear();
    propertyNameLengths = propertyNameStarts = 0;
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
            propertyNameLengths |= uint64_t(1) << (column.Name.size() % 64);
            propertyNameStarts |= uint64_t(1) << ((column.Name.empty() ? 0 : column.Name[0]) % 64);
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
    std::stable_sort(propertyColumns.begin(), propertyColumns.end(), byName);
    propertyNamesSeen.assign(256, NameSeen{});
}

std::pair<const ColumnMap::NamedColumn*, const ColumnMap::NamedColumn*>
ColumnMap::propertyColumnsNamed(const char16_t* name) {
    const NamedColumn* begin = propertyColumns.data();
    NameSeen* seen = nullptr;
    if (!propertyNamesSeen.empty()) {
        seen = &propertyNamesSeen[(reinterpret_cast<uintptr_t>(name) >> 3) % propertyNamesSeen.size()];
        if (seen->address == name && xls::sameText(name, begin[seen->first].name))
            return {begin + seen->first, begin + seen->last};
    }
    std::u16string_view text(name);
    if (!(propertyNameLengths >> (text.size() % 64) & 1))
        return {};
    auto [first, last] =
        std::equal_range(propertyColumns.begin(), propertyColumns.end(), NamedColumn{text, 0}, byName);
    if (first == last)
        return {};
    if (seen)
        *seen = NameSeen{name, uint32_t(first - propertyColumns.begin()),
                         uint32_t(last - propertyColumns.begin())};
    return {&*first, &*first + (last - first)};
}

} // namespace exporter
