// The report sheet: the result of a report run as a tree of rows under one root row, each row with an
// outline-number cell, a count cell and one cell per report column; and the report value with its text
// and order.
#pragma once

#include "objects/values/Color.h"
#include "platform/vcl/Ustring.h"
#include "platform/win/Win_pages.h"
#include "platform/win/Windows.h"
#include "report/model/Cell_text.h"
#include "zk/util/Smp_tree.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <mutex>
#include <new>
#include <string_view>
#include <vector>

namespace xls {

// The order of texts in the user's collation, case significant; texts that collate alike are told apart
// by their code units.
bool textLess(std::u16string_view a, std::u16string_view b);

// The COLORREF that marks a cell, row or border without colour.
constexpr uint32_t NoColor = color::NoColor::inColorRef;

struct Value {
    enum Kind : int32_t { Empty = 0, Text = 1, Number = 2, Boolean = 3 };

    int32_t kind = Empty;
    CellText text;
    double number = 0;

    // The value as shown: numbers rounded to six decimals with the user's decimal separator, booleans
    // "yes" and "no".
    UnicodeString displayText() const;
    // A strict weak order for group keys and sorting: empty values first, then numbers by their value
    // as shown, booleans (false first), and texts in the user's collation.
    bool operator<(const Value& other) const;
    // The order of the preview's sorted columns: values of one kind as above, values of different
    // kinds by their texts as shown.
    bool sortsBefore(const Value& other) const;
    // Equal as group keys, as neither coming before the other: texts of the same code units, numbers
    // that show the same, booleans of the same truth, and all empty values.
    bool sameKey(const Value& other) const;
};

// One word a side: a report holds millions of cells with four sides each.
struct Border {
    int32_t width : 3 = 0;          // 0 default, 1 thin, 2 medium
    uint32_t colour : 29 = NoColor; // a COLORREF or NoColor
};
static_assert(sizeof(Border) == 4);

struct Cell {
    enum Alignment : int32_t { DefaultAlignment = 0, Left = 1, Centre = 2, Right = 3 };

    // Ordered so that the small members share their words: a report holds millions of cells.
    uint32_t themeFont = NoColor;
    uint32_t themeFill = NoColor;
    uint32_t userFont = NoColor;
    uint32_t userFill = NoColor;
    Value value;
    Border borders[4]; // left, top, right, bottom
    int32_t alignment = DefaultAlignment;
    bool bold = false;
    bool red = false;
    // The text names an object that the cell links to. The workbook forms the link's address from the
    // text and the report's project path: a report of many objects would otherwise hold an address per
    // row, of which a worksheet keeps no more than its first 65,530.
    bool objectLink = false;
};

class Row;

// Blocks of row memory that a sheet's storages let go at a rewind, kept for the storages of its next runs:
// how many rows each storage takes changes from run to run, and a block given back to the system is
// faulted in again when taken anew.
class SpareBlocks {
public:
    // A kept block of blockSize bytes, or none.
    win::Pages<std::byte> take();
    void keep(win::Pages<std::byte> block);
    // Gives back the blocks that no storage took since they were kept: a sheet holds no more than its
    // last runs needed.
    void clear();
    // One huge page. The blocks are pages of their own, on huge pages where the system gives them: a run
    // whose rows need new blocks faults them in, and a fault of a 4 KB page took longer than filling it
    // with rows (11 microseconds in a virtual machine), where a huge page takes one fault for 2 MB. A
    // report of a few rows takes a block in each storage that builds it.
    static constexpr size_t blockSize = size_t(2) << 20;

private:
    std::mutex mutex; // storages take blocks on the threads that build in them
    std::vector<win::Pages<std::byte>> blocks;
};

// The memory of a sheet's rows and cells, handed out in order from large blocks, so that a report of
// many rows costs few allocations. The storage also destroys the rows made in it: a rewind leaves them
// where they are, and each is destroyed only when a row of the next run takes its memory, which that
// row must load anyway; the rest go with the storage.
class RowStorage : public std::pmr::memory_resource {
public:
    explicit RowStorage(SpareBlocks& spare) : spare(spare) {}
    RowStorage(const RowStorage&) = delete;
    RowStorage& operator=(const RowStorage&) = delete;
    ~RowStorage() override;

    // Where the next allocation starts: a block and an offset in it.
    struct Position {
        size_t block = 0;
        size_t offset = 0;
        auto operator<=>(const Position&) const = default;
    };
    Position position() const { return {current, used}; }
    // The row made at the position, with its cells, is the storage's to destroy.
    void adopt(Row* row, Position start) { made.push_back({row, start, current}); }
    void rewind();

private:
    void* do_allocate(size_t bytes, size_t alignment) override;
    void do_deallocate(void*, size_t, size_t) override {} // freed by the rewind
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override {
        return this == &other;
    }
    // Destroys the rows of earlier runs that start before the position.
    void destroyBefore(Position end);

    struct Block {
        win::Pages<std::byte> data;
        size_t size = 0;
    };
    struct Made {
        Row* row;
        Position start;
        size_t lastBlock; // where its cells end
    };
    SpareBlocks& spare;
    std::vector<Block> blocks;
    size_t current = 0; // the block being filled
    size_t used = 0;    // bytes of it handed out
    // A storage takes as many rows as its thread builds, which changes from run to run, so these lists
    // grow now and then.
    std::vector<Made, win::PageAllocator<Made>> made;    // this run's rows, in the order of their memory
    std::vector<Made, win::PageAllocator<Made>> earlier; // rows of earlier runs not yet destroyed, likewise
    size_t nextEarlier = 0;
};

// A row of the sheet; its children are owned through the tree's links.
class Row : public Smp_Node {
public:
    explicit Row(size_t columnCount = 0,
                 std::pmr::memory_resource* storage = std::pmr::get_default_resource())
        : cells(columnCount, storage) {}
    ~Row() override = default;

    // A row made in a sheet's storage leaves its tree on delete, with the rows of the heap below it;
    // the storage destroys it later (see RowStorage). Any other row is destroyed at once.
    static void operator delete(Row* row, std::destroying_delete_t);
    static void* operator new(size_t bytes);
    static void* operator new(size_t, void* place) noexcept { return place; }
    static void operator delete(void* memory);
    static void operator delete(void*, void*) noexcept {}
    // How many rows live on the heap: while none does, a sheet need not look through its tree for them.
    static int64_t heapRows();

    Row* parentRow() const { return static_cast<Row*>(parent); }
    Row* firstChildRow() const { return static_cast<Row*>(first_child); }
    Row* nextRow() const { return static_cast<Row*>(next); }
    // The row stands for duplicates folded under it, which are neither shown nor written.
    bool childrenHidden() const { return flags & CHILDREN_HIDDEN; }

    uint64_t objectId = 0;
    uint32_t objectColor = NoColor;
    Cell label;
    Cell count;
    std::pmr::vector<Cell> cells;
    Row* summaryRow = nullptr; // a child row
    Row* spacingRow = nullptr; // a child row
    bool inStorage = false;    // made by Sheet::newRow
};

struct Column {
    UnicodeString name;
    Value value;
};

class Sheet {
public:
    Sheet() {
        root.set_expanded(true);
        useStorages(1);
    }
    Sheet(const Sheet&) = delete;
    Sheet& operator=(const Sheet&) = delete;
    ~Sheet() { reset(); }

    // Every row below the root, folded duplicates included; counted once and cached.
    int32_t rowCount();
    // A detached row with one empty cell per column, held by the sheet until the next reset. Rows are
    // built on several threads at once, each in a storage of its own: `storage` numbers it (0 is the
    // calling thread's), and a storage serves one thread at a time.
    Row* newRow(size_t columnCount, size_t storage = 0);
    // The text of a cell of this sheet's rows, kept in the sheet's storage: it goes with the rows.
    void placeText(CellText& target, std::u16string_view text) { target.placeIn(*storages[0], text); }
    // Where such texts are placed, for a run's text pools.
    std::pmr::memory_resource& textStorage(size_t storage = 0) { return *storages.at(storage); }
    // Makes sure that storages 0 to count - 1 exist; a storage once made stays until the sheet goes, so
    // that the rows in it are destroyed by the thread that next builds there.
    void useStorages(size_t count);
    // Deletes every row below the root and empties the root and the column list.
    void reset();

    UnicodeString name;
    std::vector<Column> columns;
    Row root;
    int32_t cachedRowCount = 0;

private:
    SpareBlocks spare; // before the storages, which give their blocks back to it as they go
    std::vector<std::unique_ptr<RowStorage>> storages;
};

} // namespace xls
