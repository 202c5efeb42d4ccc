#include "report/engine/Report_run.h"

#include "objects/info/Classification_iterator.h"
#include "objects/info/Count_query.h"
#include "objects/info/Object_info.h"
#include "platform/win/Win_tasks.h"
#include "platform/win/Windows.h"
#include "plugin/frame/Host_api.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <new>
#include <type_traits>
#include <utility>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace exporter {

void Exporter::run(ProgressCallback progress) {
    const char16_t* path = get_loaded_ifc_path(objects::info().pluginId);
    projectPath = path ? path : u"";
    sheet.reset();
    auto* next = new Run(*this);
    if (lastRun_)
        next->takeBuffers(*lastRun_);
    lastRun_ = {next, [](Run* run) {
                    delete run;
                }};
    needsRegeneration = lastRun_->run(progress);
}

void Exporter::dropRun() {
    sheet.reset();
    lastRun_.reset(); // its map of rows by object points into the sheet
    projectPath.clear();
    // objectIds stay: their number only tells whether the next run shows the progress bar.
    needsRegeneration = true;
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
    groups.finishRows(walkStorage);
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

namespace {

// Entries that one thread writes in order and another reads once, later, on another core: they go to
// memory past the writer's cache, a line at a time. Written the usual way, each line was first fetched
// from the core that read it last and then held in the writer's cache, which cost the asking thread's
// calls to Pelorin beside it more than the writes themselves. Whole lines are what make such writes
// cheap: entries are whole words, taken one after the other, and the writer fences once the list is
// complete, before it hands the list over.
template <class T> class StreamedList {
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) % sizeof(long long) == 0);

public:
    StreamedList() = default;
    StreamedList(StreamedList&& other) noexcept
        : items(std::exchange(other.items, nullptr)), count(std::exchange(other.count, 0)),
          capacity(std::exchange(other.capacity, 0)) {}
    StreamedList& operator=(StreamedList&& other) noexcept {
        std::swap(items, other.items);
        std::swap(count, other.count);
        std::swap(capacity, other.capacity);
        return *this;
    }
    ~StreamedList() { ::operator delete(items, alignment); }

    void push_back(const T& item) {
        if (count == capacity)
            grow();
        const auto* from = reinterpret_cast<const long long*>(&item);
        auto* to = reinterpret_cast<long long*>(items + count);
        for (size_t word = 0; word < sizeof(T) / sizeof(long long); ++word)
            streamWord(to + word, from[word]);
        ++count;
    }
    // The entries written so far reach the memory that the next thread to take the list reads.
    void publish() const { fenceStreams(); }
    void clear() { count = 0; }
    const T* data() const { return items; }
    size_t size() const { return count; }

private:
    static constexpr std::align_val_t alignment{64};

#if defined(__x86_64__)
    static void streamWord(long long* to, long long word) {
        _mm_stream_si64(to, word);
    }
    static void fenceStreams() {
        _mm_sfence();
    }
#else
    static void streamWord(long long* to, long long word) {
        *to = word;
    }
    static void fenceStreams() {
        std::atomic_thread_fence(std::memory_order_release);
    }
#endif

    void grow() {
        size_t larger = std::max<size_t>(capacity * 2, 4096);
        T* moved = static_cast<T*>(::operator new(larger * sizeof(T), alignment));
        if (count != 0)
            std::memcpy(moved, items, count * sizeof(T));
        ::operator delete(items, alignment);
        items = moved;
        capacity = larger;
    }

    T* items = nullptr;
    size_t count = 0, capacity = 0;
};

} // namespace

// The answers of Pelorin for a batch of objects, in as few bytes as a builder needs: the asking thread
// writes them and a builder on another core reads them, and every cache line costs a transfer. Then the
// rows built of them. Each batch has lines of its own: the asking thread adds to one batch's lists
// while a builder adds to another's, and lists side by side would pass their lines to and fro.
struct alignas(128) Run::Fetched {
    struct Object {
        uint64_t id = 0;
        uint32_t recordCount = 0, layerCount = 0;
    };
    std::vector<Object> objects;
    StreamedList<PropertyAnswer> records; // those that a column may show (and the set records)
    std::vector<MaterialAnswer> layers;
    std::vector<xls::Row*> rows; // one per object, once built
    size_t sequence = 0;         // the order in which the batches were filled

    void clear() {
        objects.clear();
        records.clear();
        layers.clear();
        rows.clear();
    }
};

struct Run::Builder {
    Builder(Exporter& report, const ColumnMap& map, size_t storage)
        : columnMap(map), values(report, columnMap), storage(storage) {
        values.startTexts(report.sheet, storage);
    }
    ColumnMap columnMap; // a copy: its cache of names is the thread's own
    CellValues values;
    size_t storage;
};

Run::Run(Exporter& report) : report(report) {}

Run::~Run() = default;

void Run::takeBuffers(Run& earlier) {
    objectRows_.swap(earlier.objectRows_);
    objectRows_.clear();
    batches_.swap(earlier.batches_);
}

namespace {

// Objects a batch: enough that handing batches over costs little, few enough that the threads start
// at once.
constexpr size_t batchObjects = 256;

// A builder read the batch's memory last: its lines a little past the end of a list are asked for
// ahead of the asking thread's writes, which then need not wait for the builder's core to let them go.
template <class T> void prefetchForWriting(const std::vector<T>& list, size_t lines) {
    constexpr size_t ahead = 2048;
    const char* start = reinterpret_cast<const char*>(list.data() + list.size()) + ahead;
    const char* end = reinterpret_cast<const char*>(list.data() + list.capacity());
    for (size_t line = 0; line < lines && start + line * 64 < end; ++line)
        _m_prefetchw(start + line * 64);
}

// Threads that build besides the calling one: one, which nearly keeps up with Pelorin's answers while
// the calling thread builds a batch whenever it would otherwise wait. A second one would keep up alone,
// but the memory that two builders fill at once slows the asking, on which everything waits, by more
// than it saves.
size_t builderThreads() {
    return win::threadsFor(2) - 1;
}

// The batches passed between the thread that asks Pelorin and the builders. A batch is free, then
// filled, then built, then placed in the order filled, after which it is free again, behind the other
// free ones. The builder that finishes the batch next in order places it, and the ones built after it
// meanwhile: one builder places at a time.
class Handoff {
public:
    using Batch = Run::Fetched;

    // Batches enough that the asking thread fills a batch again only well after a builder read it: the
    // lines that a builder has just read cost the asking thread, on which the run waits, more to write
    // again than lines that have left the builder's cache (the run took about a tenth longer when the
    // batch just freed was filled next). Sixteen batches hold about 1.2 MB of answers.
    static size_t countFor(size_t builderThreads) { return builderThreads == 0 ? 1 : 16; }

    // The batches may hold the lists of an earlier run, which keep their memory.
    Handoff(std::vector<Batch>& batches, size_t count) {
        batches.resize(count);
        for (Batch& batch : batches)
            free.push_back(&batch);
    }

    // The asking thread's side.
    Batch* takeFree() {
        std::lock_guard lock(mutex);
        if (free.empty())
            return nullptr;
        Batch* batch = free.front();
        free.pop_front();
        batch->clear();
        return batch;
    }
    void submit(Batch* batch) {
        batch->records.publish();
        std::lock_guard lock(mutex);
        batch->sequence = submitted++;
        filled.push_back(batch);
        noteDue();
        changed.notify_all();
    }
    // Waits until a batch is free (or, with `all`, every batch submitted is placed) or one waits to be
    // built; answers false when a builder failed.
    bool wait(bool all) {
        std::unique_lock lock(mutex);
        changed.wait(
            lock, [&] { return failed || !filled.empty() || (all ? placed == submitted : !free.empty()); });
        return !failed;
    }
    bool allPlaced() {
        std::lock_guard lock(mutex);
        return placed == submitted;
    }
    // No batch follows; the builders leave once the filled ones are taken, or at once when stopped.
    void finish(bool stop) {
        std::lock_guard lock(mutex);
        finished = true;
        stopped = stopped || stop;
        noteDue();
        changed.notify_all();
    }

    // A builder's side. The oldest batch not yet taken; with `wait`, waits for one until the end.
    Batch* next(bool wait) {
        if (wait)
            watchForDue();
        std::unique_lock lock(mutex);
        if (wait)
            changed.wait(lock, [&] { return builderDue(); });
        if (stopped || filled.empty())
            return nullptr;
        Batch* batch = filled.front();
        filled.pop_front();
        noteDue();
        return batch;
    }
    // The batch is built: answers the batch that this builder is now to place, if any.
    Batch* built(Batch* batch) {
        std::lock_guard lock(mutex);
        done.push_back(batch);
        if (placing)
            return nullptr;
        return takeNextToPlace();
    }
    // The batch is placed: answers the next one to place, if it is built.
    Batch* placedOne(Batch* batch) {
        std::lock_guard lock(mutex);
        free.push_back(batch);
        ++placed;
        changed.notify_all();
        placing = false;
        return takeNextToPlace();
    }
    void fail() {
        std::lock_guard lock(mutex);
        failed = stopped = true;
        noteDue();
        changed.notify_all();
    }

private:
    // Under the lock: whether a builder has something to do, a batch or the end.
    bool builderDue() const { return stopped || finished || !filled.empty(); }
    // The same, for builders watching without the lock.
    void noteDue() { due.store(builderDue(), std::memory_order_release); }
    // A builder that is out of batches watches for the next one a while before it sleeps: the asking
    // thread fills a batch in about a tenth of a millisecond, and waking a sleeping thread costs the
    // waker tens of microseconds, which the asking thread, on which the run waits, would pay for every
    // batch.
    void watchForDue() const {
        using Clock = std::chrono::steady_clock;
        const Clock::time_point until = Clock::now() + std::chrono::microseconds(250);
        while (!due.load(std::memory_order_acquire)) {
            for (int i = 0; i < 64; ++i)
                YieldProcessor();
            if (Clock::now() > until)
                return;
        }
    }

    Batch* takeNextToPlace() {
        auto found = std::find_if(done.begin(), done.end(), [&](Batch* b) { return b->sequence == placed; });
        if (found == done.end())
            return nullptr;
        Batch* batch = *found;
        done.erase(found);
        placing = true;
        return batch;
    }

    std::deque<Batch*> free, filled;
    std::vector<Batch*> done;
    size_t submitted = 0, placed = 0;
    bool placing = false;
    bool finished = false, stopped = false, failed = false;
    std::atomic<bool> due{false};
    std::mutex mutex;
    std::condition_variable changed;
};

} // namespace

bool Run::buildRows(const Exporter::ProgressCallback& progress) {
    objectRows_.clear();
    objectRows_.reserve(report.objectIds.size());
    bool withMaterials = !columnMap.materialColumns().empty() || !columnMap.layerColumns().empty() ||
                         report.columns.hasType(Column::MaterialsColumn);

    // Pelorin's ids mostly come in ascending order: then the rows, made in that order, are their own
    // index, and the rows need not be mapped one by one.
    const std::vector<uint64_t>& ids = report.objectIds;
    idsAscending = std::adjacent_find(ids.begin(), ids.end(), std::greater_equal<uint64_t>()) == ids.end();
    rowsById.clear();

    // Storage 0 is this thread's, builder thread k builds in storage k, the group rows made while rows
    // are placed go to the next one, and the walk that numbers the rows uses those after it.
    const size_t threads = builderThreads();
    report.sheet.useStorages(threads + 2);
    groups.placeIn(threads + 1);
    walkStorage = threads + 2;
    // A builder thread makes its own builder, so that what it writes for every row (its pools, its cache
    // of names) lies in that thread's memory, not beside what this thread and Pelorin write for every
    // object: such neighbours made Pelorin's answers come up to a third slower while a builder ran.
    std::vector<std::unique_ptr<Builder>> builders(threads + 1);
    builders[0] = std::make_unique<Builder>(report, columnMap, 0);
    Handoff handoff(batches_, Handoff::countFor(threads));
    // Builds a batch and places those that are due.
    auto build = [&](Fetched* batch, Builder& builder) {
        buildFetchedRows(*batch, builder);
        for (Fetched* due = handoff.built(batch); due; due = handoff.placedOne(due))
            placeFetchedRows(*due);
    };
    // A builder that the system gives no thread for is done without: this thread builds what is left.
    win::TasksBeside workers;
    // However this thread leaves, the builders are told and waited for.
    struct Join {
        Handoff& handoff;
        win::TasksBeside& workers;
        ~Join() {
            handoff.finish(true);
            workers.join();
        }
    } join{handoff, workers};
    workers = win::TasksBeside(threads, [&](size_t worker) {
        size_t k = worker + 1;
        try {
            builders[k] = std::make_unique<Builder>(report, columnMap, k);
            while (Fetched* batch = handoff.next(true))
                build(batch, *builders[k]);
            // Its pools go while the other builders let go of theirs.
            builders[k].reset();
        } catch (...) {
            handoff.fail();
            throw;
        }
    });
    // Builds a batch that no builder has taken, or waits until a batch is free (or, with `all`, every
    // batch is placed) or one waits to be built; false once a builder failed.
    auto help = [&](bool all) -> bool {
        if (Fetched* batch = handoff.next(false)) {
            build(batch, *builders[0]);
            return true;
        }
        return handoff.wait(all);
    };
    // A batch to fill; none once a builder has failed.
    auto nextFree = [&]() -> Fetched* {
        for (;;) {
            if (Fetched* batch = handoff.takeFree())
                return batch;
            if (!help(false))
                return nullptr;
        }
    };

    bool cancelled = false;
    size_t total = report.objectIds.size();
    Fetched* batch = nextFree();
    const Asked* waiting = nullptr; // asked for, not yet passed
    for (size_t i = 0; i < total && batch; ++i) {
        Asked& now = asked[i % 2];
        ask(now, report.objectIds[i], withMaterials);
        if (waiting) {
            pass(*waiting, *batch, withMaterials);
            if (batch->objects.size() == batchObjects) {
                handoff.submit(batch);
                batch = nextFree();
            }
        }
        waiting = &now;
        if (progress && !progress(int32_t(uint64_t(i) * 100 / total))) {
            // The rows so far are grouped and shown; the report stays due for regeneration.
            cancelled = true;
            break;
        }
    }
    if (batch) {
        if (waiting)
            pass(*waiting, *batch, withMaterials);
        handoff.submit(batch);
    }
    while (!handoff.allPlaced() && help(true)) {
    }
    handoff.finish(false);
    builders[0].reset();
    workers.wait(); // raises a builder's failure
    groups.placeIn(0);

    if (!columnMap.classificationColumns().empty() || report.columns.hasType(Column::VolumeColumn) ||
        report.columns.hasType(Column::ObjectLinkColumn)) {
        classification::Iterator classifications(objects::info().pluginId);
        for (xls::Row* row : objectRows_)
            values.fillHostCells(*row, classifications);
    }
    return cancelled;
}

void Run::ask(Asked& into, uint64_t id, bool withMaterials) {
    int32_t pluginId = objects::info().pluginId;
    into.id = id;
    if (columnMap.hasPropertyColumns()) {
        into.properties.pluginId = pluginId;
        into.properties.load(id);
    }
    into.layers.clear();
    if (withMaterials)
        objects::appendList(into.layers, [&](viewer::Material3* buffer, int32_t capacity) {
            return get_object_materials3(pluginId, id, buffer, capacity);
        });
}

// Only the records that a column may show go to the builders, with the set records when a column
// asks for a set.
void Run::pass(const Asked& from, Fetched& batch, bool withMaterials) {
    Fetched::Object object;
    object.id = from.id;
    if (columnMap.hasPropertyColumns()) {
        size_t before = batch.records.size();
        const property::FastIterator& properties = from.properties;
        bool sets = columnMap.setsMatter();
        for (int32_t i = 0; i < properties.count; ++i) {
            const viewer::PropertySetData& r = properties.walked[i];
            if ((r.kind == viewer::PropertySetRecord && sets) ||
                (r.kind == viewer::PropertyRecord && columnMap.mayShow(r.name))) {
                PropertyAnswer answer;
                answer.name = r.name;
                if (r.valueKind == viewer::ValueText)
                    answer.text = r.textValue;
                else
                    answer.number = r.numberValue;
                answer.unit = r.unit;
                answer.kind = r.kind;
                answer.valueKind = r.valueKind;
                batch.records.push_back(answer);
            }
        }
        object.recordCount = uint32_t(batch.records.size() - before);
    }
    if (withMaterials) {
        prefetchForWriting(batch.layers, 1);
        for (const viewer::Material3& layer : from.layers)
            batch.layers.push_back({layer.name, layer.thickness});
        object.layerCount = uint32_t(from.layers.size());
    }
    prefetchForWriting(batch.objects, 1);
    batch.objects.push_back(object);
}

void Run::buildFetchedRows(Fetched& batch, Builder& builder) {
    batch.rows.reserve(batch.objects.size());
    const PropertyAnswer* record = batch.records.data();
    const MaterialAnswer* layer = batch.layers.data();
    // An object's own texts (names, descriptions) lie where Pelorin keeps them, mostly out of the cache:
    // they are asked for while the rows of the objects before it are built.
    size_t ahead = 0;
    const PropertyAnswer* aheadRecord = record;
    auto askAhead = [&] {
        if (ahead == batch.objects.size())
            return;
        for (const PropertyAnswer* end = aheadRecord + batch.objects[ahead++].recordCount; aheadRecord != end;
             ++aheadRecord)
            if (aheadRecord->kind == viewer::PropertyRecord && aheadRecord->valueKind == viewer::ValueText &&
                aheadRecord->text) {
                PreFetchCacheLine(PF_TEMPORAL_LEVEL_1, aheadRecord->text);
                PreFetchCacheLine(PF_TEMPORAL_LEVEL_1, reinterpret_cast<const char*>(aheadRecord->text) + 64);
            }
    };
    askAhead();
    askAhead();
    for (const Fetched::Object& object : batch.objects) {
        askAhead();
        xls::Row* row = newRow(report, builder.storage);
        batch.rows.push_back(row);
        row->objectId = object.id;
        colors.applyObjectColor(*row, object.id);
        builder.values.fillPropertyCells(std::span(record, object.recordCount), *row);
        record += object.recordCount;
        builder.values.fillMaterialCells(*row, std::span(layer, object.layerCount));
        layer += object.layerCount;
    }
}

void Run::placeFetchedRows(const Fetched& batch) {
    for (xls::Row* row : batch.rows) {
        groups.placeRow(row);
        objectRows_.push_back(row);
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
