#include "report/model/Sheet.h"

#include "platform/vcl/Sysutils.h"
#include "platform/win/Windows.h"
#include "zk/util/Zkstr.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <unicode/coll.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// Memory of rows that a reset took back is poisoned, so a row kept past the reset is caught.
#define STORAGE_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define STORAGE_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
#define STORAGE_POISON(address, size) ((void)(address), (void)(size))
#define STORAGE_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

namespace xls {

namespace {

// The user's collation, case significant: the stand-in's user has English regional settings.
const icu::Collator* collator() {
    static const std::unique_ptr<icu::Collator> instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(icu::Locale::getEnglish(), status));
        if (U_FAILURE(status))
            c.reset();
        else
            c->setStrength(icu::Collator::TERTIARY);
        return c;
    }();
    return instance.get();
}

int group(int32_t kind) {
    switch (kind) {
    case Value::Number:
        return 1;
    case Value::Boolean:
        return 2;
    case Value::Text:
        return 3;
    default:
        return 0;
    }
}

double shown(double number) {
    return round_to_decimals(number, 6);
}

constexpr size_t blockSize = SpareBlocks::blockSize;

std::atomic<int64_t> heapRowCount{0};

// A row of an earlier run, destroyed where it lies: its links are dropped first, since the rows it
// links to may be gone already.
void destroyInPlace(Row* row) {
    STORAGE_UNPOISON(row, sizeof(Row));
    Cell* cells = row->cells.data();
    size_t cellBytes = row->cells.capacity() * sizeof(Cell);
    STORAGE_UNPOISON(cells, cellBytes);
    row->parent = row->first_child = row->last_child = row->prev = row->next = nullptr;
    row->~Row();
    STORAGE_POISON(row, sizeof(Row));
    STORAGE_POISON(cells, cellBytes);
}

// Deletes the rows of the heap below the node; rows of a storage stay linked, for their storage.
void deleteHeapRows(Smp_Node* node) {
    for (Smp_Node* child = node->first_child; child;) {
        Smp_Node* next = child->next;
        auto* row = static_cast<Row*>(child);
        if (row->inStorage)
            deleteHeapRows(row);
        else
            delete row;
        child = next;
    }
}

} // namespace

// Texts that collate alike are told apart by their code units, so that different texts stay different
// keys.
bool textLess(std::u16string_view a, std::u16string_view b) {
    if (const icu::Collator* c = collator()) {
        UErrorCode status = U_ZERO_ERROR;
        UCollationResult result =
            c->compare(reinterpret_cast<const UChar*>(a.data()), int32_t(a.size()),
                       reinterpret_cast<const UChar*>(b.data()), int32_t(b.size()), status);
        if (U_SUCCESS(status) && result != UCOL_EQUAL)
            return result == UCOL_LESS;
    }
    return a < b;
}

win::Pages<std::byte> SpareBlocks::take() {
    std::lock_guard lock(mutex);
    if (blocks.empty())
        return nullptr;
    win::Pages<std::byte> block = std::move(blocks.back());
    blocks.pop_back();
    return block;
}

void SpareBlocks::keep(win::Pages<std::byte> block) {
    std::lock_guard lock(mutex);
    blocks.push_back(std::move(block));
}

void SpareBlocks::clear() {
    std::lock_guard lock(mutex);
    blocks.clear();
}

RowStorage::~RowStorage() {
    for (const Made& m : made)
        destroyInPlace(m.row);
    for (size_t i = nextEarlier; i < earlier.size(); ++i)
        destroyInPlace(earlier[i].row);
}

void RowStorage::rewind() {
    // This run's rows lie before the rows of earlier runs that no run has reached yet.
    made.insert(made.end(), earlier.begin() + ptrdiff_t(nextEarlier), earlier.end());
    earlier.swap(made);
    made.clear();
    nextEarlier = 0;
    // Blocks past the last one filled are let go, with the rows of earlier runs in them.
    while (!earlier.empty() && earlier.back().lastBlock > current) {
        destroyInPlace(earlier.back().row);
        earlier.pop_back();
    }
    for (size_t i = current + 1; i < blocks.size(); ++i)
        if (blocks[i].size == blockSize) {
            STORAGE_POISON(blocks[i].data.get(), blocks[i].size);
            spare.keep(std::move(blocks[i].data));
        }
    if (blocks.size() > current + 1)
        blocks.resize(current + 1);
    for (Block& block : blocks)
        STORAGE_POISON(block.data.get(), block.size);
    current = 0;
    used = 0;
}

void RowStorage::destroyBefore(Position end) {
    while (nextEarlier < earlier.size() && earlier[nextEarlier].start < end) {
        // The rows of earlier runs lie out of the cache, each on lines of its own: a row a few ahead is
        // asked for while this one goes and a new row is filled, so that destroying it waits for less.
        constexpr size_t ahead = 2;
        if (nextEarlier + ahead + 1 < earlier.size()) {
            const auto* from = reinterpret_cast<const char*>(earlier[nextEarlier + ahead].row);
            const auto* to = reinterpret_cast<const char*>(earlier[nextEarlier + ahead + 1].row);
            size_t bytes = to > from ? std::min<size_t>(size_t(to - from), 1024) : 512;
            for (size_t line = 0; line < bytes; line += 64)
                PreFetchCacheLine(PF_TEMPORAL_LEVEL_1, from + line);
        }
        destroyInPlace(earlier[nextEarlier++].row);
    }
    if (nextEarlier == earlier.size() && nextEarlier != 0) {
        earlier.clear();
        nextEarlier = 0;
    }
}

void* RowStorage::do_allocate(size_t bytes, size_t alignment) {
    for (; current < blocks.size(); ++current, used = 0) {
        Block& block = blocks[current];
        auto base = reinterpret_cast<uintptr_t>(block.data.get());
        size_t start = ((base + used + alignment - 1) & ~uintptr_t(alignment - 1)) - base;
        if (start <= block.size && bytes <= block.size - start) {
            // The rows of earlier runs in this memory go first; a row's memory ends before the next
            // row starts, so those that start before its end are all that it can overlap.
            destroyBefore(Position{current, start + bytes});
            used = start + bytes;
            STORAGE_UNPOISON(block.data.get() + start, bytes);
            return block.data.get() + start;
        }
    }
    size_t size = std::max(blockSize, bytes + alignment);
    win::Pages<std::byte> data = size == blockSize ? spare.take() : nullptr;
    if (!data)
        data = win::takePages<std::byte>(size);
    blocks.push_back(Block{std::move(data), size});
    STORAGE_POISON(blocks.back().data.get(), size);
    current = blocks.size() - 1;
    used = 0;
    return do_allocate(bytes, alignment);
}

void Row::operator delete(Row* row, std::destroying_delete_t) {
    if (!row->inStorage) {
        row->~Row();
        ::operator delete(row);
        --heapRowCount;
        return;
    }
    row->unlink();
    if (heapRowCount != 0)
        deleteHeapRows(row);
}

void* Row::operator new(size_t bytes) {
    void* memory = ::operator new(bytes);
    ++heapRowCount;
    return memory;
}

void Row::operator delete(void* memory) {
    // Only for a row whose constructor failed after the heap gave its memory.
    ::operator delete(memory);
    --heapRowCount;
}

int64_t Row::heapRows() {
    return heapRowCount;
}

UnicodeString Value::displayText() const {
    switch (kind) {
    case Text:
        return text.str();
    case Number:
        return figure_text(shown(number));
    case Boolean:
        return number != 0 ? u"yes" : u"no";
    default:
        return {};
    }
}

bool Value::operator<(const Value& other) const {
    int a = group(kind), b = group(other.kind);
    if (a != b)
        return a < b;
    switch (a) {
    case 1: {
        double x = shown(number), y = shown(other.number);
        if (std::isnan(x) || std::isnan(y))
            return std::isnan(x) && !std::isnan(y);
        return x < y;
    }
    case 2:
        return (number != 0) < (other.number != 0);
    case 3:
        return textLess(text, other.text);
    default:
        return false;
    }
}

bool Value::sortsBefore(const Value& other) const {
    if (group(kind) == group(other.kind))
        return *this < other;
    return textLess(displayText(), other.displayText());
}

bool Value::sameKey(const Value& other) const {
    int a = group(kind), b = group(other.kind);
    if (a != b)
        return false;
    switch (a) {
    case 1: {
        double x = shown(number), y = shown(other.number);
        return x == y || (std::isnan(x) && std::isnan(y));
    }
    case 2:
        return (number != 0) == (other.number != 0);
    case 3:
        // The collation orders texts that it finds alike by their code units.
        return text == other.text;
    default:
        return true;
    }
}

Row* Sheet::newRow(size_t columnCount, size_t number) {
    RowStorage& storage = *storages.at(number);
    RowStorage::Position start = storage.position();
    Row* row = new (storage.allocate(sizeof(Row), alignof(Row))) Row(columnCount, &storage);
    row->inStorage = true;
    storage.adopt(row, start);
    return row;
}

void Sheet::useStorages(size_t count) {
    while (storages.size() < count)
        storages.push_back(std::make_unique<RowStorage>(spare));
}

int32_t Sheet::rowCount() {
    if (cachedRowCount != 0)
        return cachedRowCount;
    int32_t counted = 0;
    for (const Smp_Node* node = root.first_child; node; node = node->next_in_tree()) {
        if (node == &root)
            break;
        ++counted;
    }
    cachedRowCount = counted;
    return counted;
}

void Sheet::reset() {
    if (Row::heapRows() != 0)
        deleteHeapRows(&root);
    // The rows of the storage are destroyed by the storage, as the next run's rows take their memory.
    root.first_child = root.last_child = nullptr;
    spare.clear();
    for (const std::unique_ptr<RowStorage>& storage : storages)
        storage->rewind();
    root.cells.clear();
    root.label = Cell{};
    root.count = Cell{};
    root.objectColor = NoColor;
    root.summaryRow = nullptr;
    root.spacingRow = nullptr;
    columns.clear();
    cachedRowCount = 0;
}

} // namespace xls
