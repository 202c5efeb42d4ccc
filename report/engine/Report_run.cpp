#include "report/engine/Report_run.h"

#include "objects/info/Classification_iterator.h"
#include "objects/info/Count_query.h"
#include "objects/info/Object_info.h"
#include "platform/win/Windows.h"
#include "plugin/frame/Host_api.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace exporter {

void Exporter::run(ProgressCallback progress) {
    const char16_t* path = get_loaded_ifc_path(objects::info().pluginId);
    projectPath = path ? path : u"";
    sheet.reset();
    lastRun_ = {new Run(*this), [](Run* run) {
                    delete run;
                }};
    needsRegeneration = lastRun_->run(progress);
}

xls::Row* Exporter::findRow(uint64_t objectId) const {
    return lastRun_ ? lastRun_->findRow(objectId) : nullptr;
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

Run::Run(Exporter& report) : report(report) {}

bool Run::run(const Exporter::ProgressCallback& progress) {
    prepareSheetColumns();
    report.collectObjects();
    colors.collectObjectColors(report.selector);
    columnMap.mapColumns(report.columns);
    groups.startGroups(report.columns.collectGroupingColumns());
    values.startTexts(report.sheet);
    bool cancelled = buildRows(progress);
    values.dropTexts();
    groups.arrangeGroups();
    groups.finishRows();
    groups.clear();
    mapRowsById();
    return cancelled;
}

namespace {

// The row that shows the object of a row: its holder when it was folded as a duplicate.
xls::Row* shownRow(xls::Row* row, const xls::Row& root) {
    xls::Row* parent = row->parentRow();
    return parent && parent != &root && parent->childrenHidden() ? parent : row;
}

} // namespace

xls::Row* Run::findRow(uint64_t objectId) const {
    if (objectId == 0)
        return nullptr;
    if (!idsAscending) {
        xls::Row* const* found = rowsById.find(objectId);
        return found ? *found : nullptr;
    }
    auto found = std::lower_bound(objectRows_.begin(), objectRows_.end(), objectId,
                                  [](const xls::Row* row, uint64_t id) { return row->objectId < id; });
    if (found == objectRows_.end() || (*found)->objectId != objectId)
        return nullptr;
    return shownRow(*found, report.sheet.root);
}

void Run::prepareSheetColumns() {
    report.sheet.root.cells.assign(report.columns.size(), xls::Cell{});
    report.sheet.columns.clear();
    for (size_t i = 0; i < report.columns.size(); ++i) {
        xls::Column column;
        column.name = report.columns[i].Name + u"\n(" + report.columns[i].Set + u")";
        report.sheet.columns.push_back(std::move(column));
    }
}

// The answers of Pelorin for a batch of objects: each object's property records and material layers.
struct Run::Fetched {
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
    using Batch = Run::Fetched;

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

bool Run::buildRows(const Exporter::ProgressCallback& progress) {
    objectRows_.clear();
    objectRows_.reserve(report.objectIds.size());
    int32_t pluginId = objects::info().pluginId;
    bool withMaterials = !columnMap.materialColumns().empty() || !columnMap.layerColumns().empty() ||
                         report.columns.hasType(Column::MaterialsColumn);

    // Pelorin's ids mostly come in ascending order: then the rows, made in that order, are their own
    // index, and the building thread need not map them one by one.
    const std::vector<uint64_t>& ids = report.objectIds;
    idsAscending = std::adjacent_find(ids.begin(), ids.end(), std::greater_equal<uint64_t>()) == ids.end();
    rowsById.clear();
    // With one usable CPU a second thread would only take turns with this one: the batches are built
    // here, each once it is full.
    const bool alone = win::usableProcessors() < 2;
    property::FastIterator walker(pluginId);
    Handoff handoff;
    std::exception_ptr failure;
    std::thread builder;
    if (!alone)
        builder = std::thread([&] {
            try {
                property::FastIterator own(pluginId);
                while (Fetched* batch = handoff.next()) {
                    buildFetchedRows(*batch, own);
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
    auto hand = [&](Fetched* full) -> Fetched* {
        if (!alone) {
            handoff.full(full);
            return handoff.empty();
        }
        buildFetchedRows(*full, walker);
        full->clear();
        return full;
    };

    bool cancelled = false;
    size_t total = report.objectIds.size();
    Fetched* batch = handoff.empty();
    for (size_t i = 0; i < total && batch; ++i) {
        fetch(*batch, report.objectIds[i], withMaterials);
        if (batch->objects.size() == batchObjects)
            batch = hand(batch);
        if (progress && !progress(int32_t(uint64_t(i) * 100 / total))) {
            // The rows so far are grouped and shown; the report stays due for regeneration.
            cancelled = true;
            break;
        }
    }
    if (batch)
        hand(batch);
    handoff.finish();
    if (builder.joinable())
        builder.join();
    if (failure)
        std::rethrow_exception(failure);

    if (!columnMap.classificationColumns().empty() || report.columns.hasType(Column::VolumeColumn) ||
        report.columns.hasType(Column::ObjectLinkColumn)) {
        classification::Iterator classifications(pluginId);
        for (xls::Row* row : objectRows_)
            values.fillHostCells(*row, classifications);
    }
    return cancelled;
}

void Run::fetch(Fetched& batch, uint64_t id, bool withMaterials) {
    int32_t pluginId = objects::info().pluginId;
    Fetched::Object object;
    object.id = id;
    if (columnMap.hasPropertyColumns()) {
        // Pelorin writes into a buffer that stays with this thread; only the set records and the
        // records that a column may show go to the building thread.
        propertyReader.pluginId = pluginId;
        propertyReader.load(id);
        object.firstRecord = batch.records.size();
        for (int32_t i = 0; i < propertyReader.count; ++i) {
            const viewer::PropertySetData& record = propertyReader.records[size_t(i)];
            if (record.kind == viewer::PropertySetRecord ||
                (record.kind == viewer::PropertyRecord && columnMap.mayShow(record.name)))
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

void Run::buildFetchedRows(const Fetched& batch, property::FastIterator& walker) {
    for (const Fetched::Object& object : batch.objects) {
        std::unique_ptr<xls::Row> row(newRow(report));
        row->objectId = object.id;
        colors.applyObjectColor(*row, object.id);
        walker.show(batch.records.data() + object.firstRecord, int32_t(object.recordCount));
        values.fillPropertyCells(walker, *row);
        values.fillMaterialCells(*row, std::span(batch.layers.data() + object.firstLayer, object.layerCount));
        groups.placeRow(row.get());
        objectRows_.push_back(row.release());
    }
}

// Unless the ids ascend, each maps to the row that shows it; an id met twice maps to its later row in
// pre-order, which only the tree tells: then the tree is walked.
void Run::mapRowsById() {
    if (idsAscending)
        return;
    bool repeated = false;
    for (xls::Row* row : objectRows_)
        if (!rowsById.set(row->objectId, shownRow(row, report.sheet.root)) && row->objectId != 0)
            repeated = true;
    if (!repeated)
        return;
    for (Smp_Node* node = report.sheet.root.first_child; node; node = node->next_in_tree()) {
        auto* row = static_cast<xls::Row*>(node);
        rowsById.set(row->objectId, shownRow(row, report.sheet.root));
    }
}

} // namespace exporter
