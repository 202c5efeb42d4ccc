// Reads an ISO 10303-21 ("STEP") physical file: one pass over the file's bytes indexes every instance
// (its number, entity name, line and text); an instance's parameters are parsed when first asked for.
// Texts stay raw views into the buffer; decodeStepString() turns one into UTF-16.
// The memory of its tables is in Step_pages.h, the file's text held in Step_mapped_file.h.
#pragma once

#include "platform/pelorin/step/Step_mapped_file.h"
#include "platform/pelorin/step/Step_pages.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace pelorin::step {

enum class Kind : uint8_t { Null, Derived, Integer, Real, String, Enum, Ref, List, Typed, Binary };

// One parameter. A list's items lie together in the file's value store, which never moves them; a typed
// value holds two values there: its type name, then the list of its parameters. 16 bytes: a large file
// holds millions of them.
struct Value {
    Kind kind = Kind::Null;
    uint32_t length = 0; // of text; of a list, its item count
    union {
        int64_t integer = 0;
        double real;
        uint64_t ref;
        const char* text;   // String (raw, escapes kept), Enum, Binary
        const Value* items; // List: the first item; Typed: its name and its list
    };
    // A String's, an Enum's or a Binary's text; a Typed value's type name.
    std::string_view view() const {
        if (kind == Kind::String || kind == Kind::Enum || kind == Kind::Binary)
            return {text, length};
        return kind == Kind::Typed ? items[0].view() : std::string_view();
    }
    bool isNull() const { return kind == Kind::Null || kind == Kind::Derived; }
};
static_assert(sizeof(Value) == 16);

// One instance as the index holds it: 12 bytes, as a large file holds millions. Its text is found in the
// file by the offset of its '#', where its number is read again when asked for (File::number()), and its
// line counted from a line known nearby (File::line()): keeping them per instance would make the table
// twice as large, and few are asked for once the index by number is made. Its parameters, once parsed,
// are found by their place in the file's value store.
struct Instance {
    enum class State : uint8_t { Unparsed, Parsed, Damaged };
    uint32_t parameters = 0; // the list of its parameters in the value store, once parsed (0: none)
    uint32_t at = 0;         // the offset of its '#' in the text: the low 32 bits
    uint16_t typeId = 0;     // its entity name's place in File::typeNames(), or ManyTypes
    State state = State::Unparsed;
    uint8_t flags = 0; // bit 0: complex; bits 1 to 7: the offset's next bits

    size_t offset() const { return size_t(flags >> 1) << 32 | at; }
    // (A(...)B(...)): the text starts inside the first part
    bool complex() const { return flags & 1; }
};
static_assert(sizeof(Instance) == 12);

struct Problem {
    uint32_t line = 0;
    std::string message;
};

// How much of the file is parsed at once: Full parses every instance while indexing (every damaged
// instance is reported), OnDemand only those whose parameters or whose reference are asked for.
enum class Parsing : uint8_t { Full, OnDemand };

// Not for use from several threads at once: reading parameters parses and caches them.
class File {
public:
    File();
    ~File();
    File(File&&) noexcept;
    File& operator=(File&&) noexcept;

    // Reads the whole text; answers false when it is not a STEP file at all. Damaged parts are skipped
    // and noted in problems(); everything else is kept.
    bool parse(std::string content, Parsing parsing = Parsing::Full);
    // Reads a file from disk; a file that cannot be opened is a problem on line 0. When parsing on demand,
    // the instances whose entity name parseNow takes are parsed while the file is indexed, where their text
    // is at hand; a damaged one stays unparsed, to be noted where it is read.
    [[nodiscard]] bool read(const std::string& path, Parsing parsing = Parsing::Full,
                            const std::function<bool(std::string_view)>& parseNow = {});
    // The same from a file held open (which stays open).
    [[nodiscard]] bool read(const OpenedFile& opened, Parsing parsing = Parsing::Full,
                            const std::function<bool(std::string_view)>& parseNow = {});

    // Every indexed instance, in file order; a damaged one has no parameters.
    std::span<const Instance> instances() const { return instances_.all(); }
    // Every distinct entity name, in the order first met: a reader classifies each once, not per instance.
    // A file of more names than an id holds gives the rest ManyTypes.
    static constexpr uint16_t ManyTypes = 0xFFFF;
    const std::vector<std::string_view>& typeNames() const { return typeNames_; }
    // The position of an instance in instances(), or -1.
    int64_t position(uint64_t number) const;
    // The instance with its parameters parsed, or null when there is none or it is damaged.
    const Instance* find(uint64_t number) const {
        int64_t at = position(number);
        return at < 0 || !sound(size_t(at)) ? nullptr : &instances_[size_t(at)];
    }
    // Parses the instance at a position when it is not yet; false when it is damaged (noted in problems()).
    bool sound(size_t position) const;
    // Parses now, on several threads, every unparsed instance whose type id is marked in wanted: what a
    // reader is about to read anyway. A damaged one stays unparsed, to be noted where it is read. Answers
    // the positions, in file order, of the instances whose type id is marked in listed or is ManyTypes.
    Vector<uint32_t> parseAhead(const std::vector<bool>& wanted, const std::vector<bool>& listed) const;
    std::span<const Value> parameters(const Instance& instance) const {
        if (instance.state == Instance::State::Unparsed)
            sound(size_t(&instance - instances_.data()));
        if (!instance.parameters)
            return {};
        const Value& list = stored(instance.parameters);
        return {list.items, list.length};
    }
    // Asks memory for what reading an instance will touch, a few steps before it is read: a reader that goes
    // through instances scattered over a large file would otherwise wait for memory at each. In the order
    // a loop reaches them: the record; then its text and its parameter list; then the list's items; then
    // the index entries of the instances its first items refer to. Never parses.
    void prefetchRecord(size_t position) const {
        const char* record = reinterpret_cast<const char*>(&instances_[position]);
        __builtin_prefetch(record);
        __builtin_prefetch(record + sizeof(Instance) - 1); // records cross cache lines
    }
    void prefetchText(size_t position) const {
        const Instance& instance = instances_[position];
        const char* text = text_.data() + instance.offset();
        __builtin_prefetch(text);
        __builtin_prefetch(text + 64);
        if (const Value* list = parsedList(instance))
            __builtin_prefetch(list);
    }
    void prefetchItems(size_t position) const {
        if (const Value* list = parsedList(instances_[position])) {
            __builtin_prefetch(list->items);
            __builtin_prefetch(list->items + 4);
        }
    }
    void prefetchReferences(size_t position) const {
        eachReferred(position, [&](uint64_t number) { __builtin_prefetch(&dense_[size_t(number)]); });
    }
    // Then, once their index entries are at hand, the records of those instances.
    void prefetchReferredRecords(size_t position) const {
        eachReferred(position, [&](uint64_t number) {
            if (uint32_t at = dense_[size_t(number)])
                __builtin_prefetch(&instances_[at - 1]);
        });
    }
    // The index entry of an instance number, a step before position() is asked for it.
    void prefetchPosition(uint64_t number) const {
        if (number < dense_.size())
            __builtin_prefetch(&dense_[size_t(number)]);
    }
    // An instance's state, read while another thread may be parsing it.
    static Instance::State state(const Instance& instance) {
        return std::atomic_ref(const_cast<Instance::State&>(instance.state)).load(std::memory_order_acquire);
    }
    // The entity name, upper case as written.
    std::string_view type(const Instance& instance) const {
        if (instance.typeId != ManyTypes)
            return typeNames_[instance.typeId];
        return nameOf(instance);
    }
    // Its number, read again from its text.
    uint64_t number(const Instance& instance) const;
    // The line it starts on, counted from the start of the block of text it starts in.
    uint32_t line(const Instance& instance) const;
    uint64_t highestNumber() const { return highestNumber_; }
    static std::span<const Value> items(const Value& value) {
        if (value.kind == Kind::List)
            return {value.items, value.length};
        if (value.kind == Kind::Typed)
            return {value.items[1].items, value.items[1].length};
        return {};
    }

    // From the header: FILE_NAME's name and time stamp (raw) and FILE_SCHEMA's schema names.
    std::string_view headerName() const { return headerName_; }
    std::string_view headerTimeStamp() const { return headerTimeStamp_; }
    const std::vector<std::string_view>& schemas() const { return schemas_; }
    uint32_t schemaLine() const { return schemaLine_; }
    bool complete() const { return complete_; } // the end marker was reached
    // The file read from disk was shortened by another program while it was held (mapped: the lost part
    // reads as zeros) or read (what came is taken): what was read from it is not the file.
    bool changed() const;

    // What was found damaged so far: with OnDemand parsing, damage in an instance is found when it is read.
    const std::vector<Problem>& problems() const { return problems_; }

private:
    friend class Parser;
    friend class Indexer;
    bool index(Parsing parsing, const std::function<bool(std::string_view)>& parseNow = {});
    void buildIndex();
    // The index by number filled on several threads; false when a number is defined twice, which the
    // single pass then reports.
    bool indexDenseInParts();
    void freshDense(); // an index by number of zeros, up to the highest number
    // Completes the index that indexing filled when the numbers ascend but for a few: none of them can be
    // defined twice but those few, which are put in after. False when one of the few is defined twice or
    // they are too many, or the index could not hold every number.
    bool indexAscending();
    // Gives back the room of the stores' last blocks that nothing was written to: a block is a large
    // page, taken whole when first written, and a store keeps it for values that may never come.
    void trimStores() const;
    void parseInstance(Instance& instance) const;
    // Where its entity name starts, past its number and '=' (and the '(' of a complex one), as the index
    // found them; the name itself.
    const char* nameStart(const Instance& instance) const;
    std::string_view nameOf(const Instance& instance) const;

public:
    class Store; // where parsed values live
    struct Blocks;

private:
    // Parses into the given store; the parser's error when the instance is damaged, else empty.
    std::string parseInto(Store& store, Instance& instance) const;
    const Value& stored(uint32_t place) const;
    // The numbers that the first items of a parsed instance refer to, where the index by number is dense.
    template <class F> void eachReferred(size_t position, const F& f) const {
        const Value* list = parsedList(instances_[position]);
        if (!list || dense_.empty())
            return;
        for (const Value& item : std::span(list->items, std::min<size_t>(list->length, 8))) {
            for (const Value& ref : item.kind == Kind::List
                                        ? std::span(item.items, std::min<size_t>(item.length, 4))
                                        : std::span(&item, 1))
                if (ref.kind == Kind::Ref && ref.ref < dense_.size())
                    f(ref.ref);
        }
    }
    const Value* parsedList(const Instance& instance) const {
        return state(instance) == Instance::State::Parsed && instance.parameters
                   ? &stored(instance.parameters)
                   : nullptr;
    }

    FileText source_;       // what holds the text
    std::string_view text_; // the text
    mutable Table<Instance> instances_;
    std::unique_ptr<Blocks> blocks_; // the value store's blocks, which every store fills
    std::unique_ptr<Store> store_;
    mutable std::vector<std::unique_ptr<Store>> aheadStores_; // one per thread of parseAhead()
    // Position + 1 by number, when the numbers are compact; fresh pages, so gaps need no clearing. Room is
    // reserved ahead, and indexing writes the entries of the numbers that ascend as it meets them.
    Table<uint32_t> dense_;
    std::unordered_map<uint64_t, uint32_t> sparse_;
    std::string_view headerName_, headerTimeStamp_;
    std::vector<std::string_view> schemas_;
    mutable std::vector<Problem> problems_;
    std::vector<std::string_view> typeNames_;
    uint64_t highestNumber_ = 0;
    // The positions of the instances that parseNow chose while the file was indexed, in file order; which
    // type ids it chose; whether the list holds every instance of those ids at its position.
    Vector<uint32_t> chosen_;
    std::vector<bool> chosenTypes_;
    bool chosenComplete_ = false;
    // Most writers number the instances in ascending order: the instances whose number is not above every
    // number before them are noted with their position, to be put in the index by number apart.
    bool ascending_ = true; // false when the parts of the table broke that order where they joined
    uint64_t nextAscending_ = 0;
    struct Numbered {
        uint32_t position;
        uint64_t number;
    };
    Vector<Numbered> outOfOrder_;
    // Of a part indexed apart, the number of each instance (NotInOrder for those out of order), until the
    // part's place in the table is known and their index entries are written.
    static constexpr uint64_t NotInOrder = UINT64_MAX;
    Vector<uint64_t> numbers_;
    // The line of the first byte of every block of text that an instance starts in, by block: an
    // instance's line is counted from there. Of a part indexed apart, the same counted from the part's
    // start, until the part's first line is known.
    static constexpr unsigned LineBlockShift = 12;
    Table<uint32_t> blockLines_;
    struct BlockLine {
        uint32_t block;
        uint32_t line;
    };
    std::vector<BlockLine> partBlockLines_;
    uint32_t schemaLine_ = 0;
    bool complete_ = false;
};

// "#number", as messages name an instance.
std::string instanceName(uint64_t number);

// Decodes a raw STEP string (the text between its quotes) to UTF-16: '' and \\, the \S\, \X\, \X2\ and
// \X4\ escapes, and bytes outside ASCII as UTF-8; a NUL, which would end the text where it is handed on,
// as U+FFFD.
std::u16string decodeStepString(std::string_view raw);
// The same into out, whose memory is used again.
void decodeStepString(std::string_view raw, std::u16string& out);

} // namespace pelorin::step
