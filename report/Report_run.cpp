// The report run: collects the objects of the definition's scope, builds one row per object and hands
// the rows to grouping, counting, aggregation and numbering.
#include "objects/Classification_iterator.h"
#include "objects/Count_query.h"
#include "objects/Object_info.h"
#include "objects/Property_iterator.h"
#include "plugin/Host_api.h"
#include "report/Exporter.h"
#include "report/Grouping.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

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
    groupingColumns = columns.collectGroupingColumns();
    startGroups();
    needsRegeneration = buildRows();
    texts.clear();
    arrangeGroups();
    finishRows();
    grouping.reset();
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

// The answers of Pelorin for a batch of objects: each object's property records and material layers.
struct Exporter::Fetched {
    struct Object {
        uint64_t id = 0;
        size_t firstRecord = 0, recordCount = 0;
        size_t firstLayer = 0, layerCount = 0;
    };
    std::vector<Object> objects;
    std::vector<viewer::PropertySetData> records;
    std::vector<viewer::Material3> layers; // Pelorin writes into it directly

    void clear() {
        objects.clear();
        records.clear();
        layers.clear();
    }
};

namespace {

// Objects a batch: enough that handing batches over costs little, few enough that both threads start
// at once.
constexpr size_t batchObjects = 256;

// The batches passed between the thread that asks Pelorin and the one that builds the rows: three in
// all, so that one is filled while another is built.
class Handoff {
public:
    using Batch = Exporter::Fetched;

    Handoff() {
        for (Batch& batch : batches)
            free.push_back(&batch);
    }

    // A batch to fill; none once the builder has failed.
    Batch* empty() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return failed || !free.empty(); });
        if (failed)
            return nullptr;
        Batch* batch = free.back();
        free.pop_back();
        batch->clear();
        return batch;
    }
    void full(Batch* batch) {
        std::lock_guard lock(mutex);
        filled.push_back(batch);
        changed.notify_all();
    }
    // No batch follows.
    void finish() {
        std::lock_guard lock(mutex);
        finished = true;
        changed.notify_all();
    }
    // The next batch to build, in the order filled; none at the end.
    Batch* next() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return finished || !filled.empty(); });
        if (filled.empty())
            return nullptr;
        Batch* batch = filled.front();
        filled.pop_front();
        return batch;
    }
    void done(Batch* batch) {
        std::lock_guard lock(mutex);
        free.push_back(batch);
        changed.notify_all();
    }
    void fail() {
        std::lock_guard lock(mutex);
        failed = true;
        changed.notify_all();
    }

private:
    Batch batches[3];
    std::vector<Batch*> free;
    std::deque<Batch*> filled;
    bool finished = false, failed = false;
    std::mutex mutex;
    std::condition_variable changed;
};

} // namespace

bool Exporter::buildRows() {
    objectRows.clear();
    objectRows.reserve(objectIds.size());
    int32_t pluginId = objects::info().pluginId;
    bool withMaterials =
        !materialColumns.empty() || !layerColumns.empty() || columns.hasType(Column::MaterialsColumn);

    rowsById.clear();
    rowsById.reserve(objectIds.size());
    idsRepeated = false;
    Handoff handoff;
    std::exception_ptr failure;
    std::thread builder([&] {
        try {
            property::FastIterator walker(pluginId);
            while (Fetched* batch = handoff.next()) {
                buildFetchedRows(*batch, walker);
                handoff.done(batch);
            }
        } catch (...) {
            failure = std::current_exception();
            handoff.fail();
        }
    });
    // However this thread leaves, the builder is told and waited for.
    struct Join {
        Handoff& handoff;
        std::thread& builder;
        ~Join() {
            handoff.finish();
            if (builder.joinable())
                builder.join();
        }
    } join{handoff, builder};

    bool cancelled = false;
    size_t total = objectIds.size();
    Fetched* batch = handoff.empty();
    for (size_t i = 0; i < total && batch; ++i) {
        fetch(*batch, objectIds[i], withMaterials);
        if (batch->objects.size() == batchObjects) {
            handoff.full(batch);
            batch = handoff.empty();
        }
        if (progressCallback && !progressCallback(int32_t(uint64_t(i) * 100 / total))) {
            // The rows so far are grouped and shown; the report stays due for regeneration.
            cancelled = true;
            break;
        }
    }
    if (batch)
        handoff.full(batch);
    handoff.finish();
    builder.join();
    if (failure)
        std::rethrow_exception(failure);

    if (!classificationColumns.empty() || columns.hasType(Column::VolumeColumn) ||
        columns.hasType(Column::ObjectLinkColumn)) {
        classification::Iterator classifications(pluginId);
        for (xls::Row* row : objectRows)
            fillHostCells(*row, classifications);
    }
    return cancelled;
}

void Exporter::fetch(Fetched& batch, uint64_t id, bool withMaterials) {
    int32_t pluginId = objects::info().pluginId;
    Fetched::Object object;
    object.id = id;
    if (!propertyColumns.empty()) {
        // Pelorin writes into a buffer that stays with this thread; only the set records and the
        // records that a column may show go to the building thread.
        propertyReader.pluginId = pluginId;
        propertyReader.load(id);
        object.firstRecord = batch.records.size();
        for (int32_t i = 0; i < propertyReader.count; ++i) {
            const viewer::PropertySetData& record = propertyReader.records[size_t(i)];
            if (record.kind == viewer::PropertySetRecord ||
                (record.kind == viewer::PropertyRecord && mayShow(record.name)))
                batch.records.push_back(record);
        }
        object.recordCount = batch.records.size() - object.firstRecord;
    }
    if (withMaterials) {
        object.firstLayer = batch.layers.size();
        object.layerCount =
            objects::appendList(batch.layers, [&](viewer::Material3* buffer, int32_t capacity) {
                return get_object_materials3(pluginId, id, buffer, capacity);
            });
    }
    batch.objects.push_back(object);
}

void Exporter::buildFetchedRows(const Fetched& batch, property::FastIterator& walker) {
    for (const Fetched::Object& object : batch.objects) {
        std::unique_ptr<xls::Row> row(newRow());
        row->objectId = object.id;
        applyObjectColor(*row, object.id);
        walker.show(batch.records.data() + object.firstRecord, int32_t(object.recordCount));
        fillPropertyCells(walker, *row);
        fillMaterialCells(*row, std::span(batch.layers.data() + object.firstLayer, object.layerCount));
        placeRow(row.get());
        if (!rowsById.set(object.id, row.get()) && object.id != 0)
            idsRepeated = true;
        objectRows.push_back(row.release());
    }
}

namespace {

// The row that shows the object of a row: its holder when it was folded as a duplicate.
xls::Row* shownRow(xls::Row* row, const xls::Row& root) {
    xls::Row* parent = row->parentRow();
    return parent && parent != &root && parent->childrenHidden() ? parent : row;
}

} // namespace

// Rows are mapped as they are made and as they are folded. An id met twice maps to its later row in
// pre-order, which only the tree tells: then the tree is walked.
void Exporter::mapRowsById() {
    if (!idsRepeated)
        return;
    for (Smp_Node* node = sheet.root.first_child; node; node = node->next_in_tree()) {
        auto* row = static_cast<xls::Row*>(node);
        rowsById.set(row->objectId, shownRow(row, sheet.root));
    }
}

} // namespace exporter
