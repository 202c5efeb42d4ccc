// The report run: collects the objects of the definition's scope, builds one row per object and hands
// the rows to grouping, counting, aggregation and numbering.
#include "objects/Classification_iterator.h"
#include "objects/Object_info.h"
#include "objects/Property_iterator.h"
#include "plugin/Host_api.h"
#include "report/Exporter.h"

#include <algorithm>

namespace exporter {

namespace {

// A progress bar is worth showing above this many object cells.
constexpr uint64_t heavyCells = 5000;

} // namespace

bool Columns::hasType(int32_t kind) const {
    for (const auto& column : items)
        if (column->Type == kind)
            return true;
    return false;
}

bool Columns::hasGradientColors() const {
    for (const auto& column : items) {
        const auto& points = column->gradient.points;
        if (!points.empty() && (points.front().colour != 0 || points.back().colour != 0))
            return true;
    }
    return false;
}

bool Columns::hasUnits() const {
    for (const auto& column : items)
        if (!column->unit.Name.empty())
            return true;
    return false;
}

std::vector<uint32_t> Columns::collectGroupingColumns() const {
    std::vector<uint32_t> numbers;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i]->Grouping)
            numbers.push_back(uint32_t(i));
    return numbers;
}

bool Exporter::isHeavy() const {
    return columns.hasType(Column::VolumeColumn) || uint64_t(objectIds.size()) * columns.size() > heavyCells;
}

xls::Row* Exporter::findRow(uint64_t objectId) const {
    xls::Row* const* found = rowsById.find(objectId);
    return found ? *found : nullptr;
}

xls::Row* Exporter::newRow() {
    xls::Row* row = sheet.newRow(columns.size());
    row->set_expanded(true);
    return row;
}

void Exporter::run(ProgressCallback progress) {
    progressCallback = std::move(progress);
    const char16_t* path = get_loaded_ifc_path(objects::info().pluginId);
    projectPath = path ? path : u"";
    sheet.reset();
    prepareSheetColumns();
    collectObjects();
    collectObjectColors();
    mapColumns();
    needsRegeneration = buildRows();
    texts.clear();
    groupingColumns = columns.collectGroupingColumns();
    buildGroups(sheet.root, objectRows, 0);
    finishRows();
    mapRowsById();
}

void Exporter::prepareSheetColumns() {
    sheet.root.cells.assign(columns.size(), xls::Cell{});
    sheet.columns.clear();
    for (size_t i = 0; i < columns.size(); ++i) {
        xls::Column column;
        column.name = columns[i].Name + u"\n(" + columns[i].Set + u")";
        sheet.columns.push_back(std::move(column));
    }
}

void Exporter::collectObjects() {
    objects::Info& store = objects::info();
    switch (selector.Mode) {
    case predicate::All:
        objectIds = store.allIds;
        break;
    case predicate::Active:
    case predicate::Selected:
    case predicate::Visible:
        objectIds = store.scopeIds(selector.Mode);
        break;
    default:
        objectIds.clear();
        break;
    }
}

void Exporter::mapColumns() {
    propertyColumns.clear();
    propertyNameLengths = propertyNameStarts = 0;
    classificationColumns.clear();
    materialColumns.clear();
    otherColumns.clear();
    layerColumns.clear();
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
            classificationColumns.emplace(column.displayName(), number);
            break;
        case Column::NamedMaterialColumn:
            materialColumns.emplace(column.Name, number);
            break;
        case Column::LayerColumn:
        case Column::LayerThicknessColumn:
            layerColumns.push_back(number);
            break;
        case Column::MaterialsColumn:
        case Column::VolumeColumn:
        case Column::ObjectLinkColumn:
            otherColumns.push_back(number);
            break;
        default:
            break; // no source: the cells stay empty
        }
    }
    std::stable_sort(propertyColumns.begin(), propertyColumns.end(),
                     [](const NamedColumn& a, const NamedColumn& b) { return a.name < b.name; });
    propertyNamesSeen.assign(256, NameSeen{});
}

bool Exporter::buildRows() {
    objectRows.clear();
    objectRows.reserve(objectIds.size());
    int32_t pluginId = objects::info().pluginId;
    if (!propertyReader)
        propertyReader = std::make_unique<property::FastIterator>(pluginId);
    property::FastIterator& properties = *propertyReader;
    properties.pluginId = pluginId;
    classification::Iterator classifications(pluginId);
    haveMaterialRecords = false; // the model may have changed since the last run
    size_t total = objectIds.size();
    for (size_t i = 0; i < total; ++i) {
        uint64_t id = objectIds[i];
        std::unique_ptr<xls::Row> row(newRow());
        row->objectId = id;
        applyObjectColor(*row, id);
        fillPropertyCells(properties, *row, id);
        if (!otherColumns.empty())
            fillOtherCells(*row, id);
        if (!classificationColumns.empty())
            fillClassificationCells(classifications, *row, id);
        if (!materialColumns.empty() || !layerColumns.empty())
            fillMaterialCells(*row, id);
        objectRows.push_back(row.release());
        if (progressCallback && !progressCallback(int32_t(uint64_t(i) * 100 / total))) {
            // The rows so far are grouped and shown; the report stays due for regeneration.
            return true;
        }
    }
    return false;
}

// Through the object rows in the order they were made, which is their order in memory.
void Exporter::mapRowsById() {
    rowsById.clear();
    rowsById.reserve(objectRows.size());
    for (xls::Row* row : objectRows) {
        xls::Row* parent = row->parentRow();
        rowsById.set(row->objectId,
                     parent && parent != &sheet.root && parent->childrenHidden() ? parent : row);
    }
}

} // namespace exporter
