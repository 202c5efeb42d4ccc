// The text of a report cell: immutable and shared. A report holds millions of cells but few distinct
// texts, so a cell keeps one pointer, copies share the text, and a run hands each distinct text out once
// from its pool. The count of sharers is not atomic: the texts of a sheet belong to one thread at a
// time (a run's building thread destroys the rows of the run before, and makes its own).
#pragma once

#include "platform/vcl/Ustring.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace xls {

class CellText {
public:
    CellText() = default;
    CellText(std::u16string_view text);
    CellText(const char16_t* text) : CellText(std::u16string_view(text ? text : u"")) {}
    CellText(const std::u16string& text) : CellText(std::u16string_view(text)) {}
    // A copy shares the text; a copy of a text placed in a sheet's storage is a text of its own.
    CellText(const CellText& other) : bits(other.bits) {
        if (stored())
            bits = CellText(other.view(), other.hash()).take();
        else if (Body* b = body())
            ++b->references;
    }
    CellText(CellText&& other) : bits(std::exchange(other.bits, 0)) {
        if (stored()) {
            other.bits = bits; // the storage's text stays with its cell
            bits = CellText(other.view(), other.hash()).take();
        }
    }
    CellText& operator=(const CellText& other) {
        CellText(other).swap(*this);
        return *this;
    }
    CellText& operator=(CellText&& other) {
        CellText(std::move(other)).swap(*this);
        return *this;
    }
    ~CellText() { release(); }

    void swap(CellText& other) noexcept { std::swap(bits, other.bits); }
    void clear() { CellText().swap(*this); }
    // Places the text in the memory of a sheet's storage, for a cell of that sheet: it costs no block
    // of its own and goes with the cell's row, which a report of many rows needs for its outline
    // numbers.
    void placeIn(std::pmr::memory_resource& storage, std::u16string_view text);

    bool empty() const { return bits == 0; }
    size_t size() const { return bits ? body()->length : 0; }
    // Ended by a zero.
    const char16_t* data() const { return bits ? body()->chars() : u""; }
    std::u16string_view view() const { return {data(), size()}; }
    operator std::u16string_view() const { return view(); }
    UnicodeString str() const { return UnicodeString(view()); }
    // Of the code units; kept with a pooled text, so that group keys and pools hash it once. A text
    // placed in a sheet's storage is mostly never hashed, so its hash is formed when asked for.
    size_t hash() const {
        if (!bits)
            return emptyHash();
        size_t known = body()->hash;
        return known != unknownHash ? known : hashOf(view());
    }

    friend bool operator==(const CellText& a, const CellText& b) {
        if (a.bits == b.bits)
            return true;
        if (a.size() != b.size())
            return false;
        if (a.bits && b.bits && a.body()->hash != unknownHash && b.body()->hash != unknownHash &&
            a.body()->hash != b.body()->hash)
            return false;
        return a.view() == b.view();
    }
    friend bool operator==(const CellText& a, std::u16string_view b) { return a.view() == b; }
    friend bool operator==(const CellText& a, const char16_t* b) {
        return a.view() == std::u16string_view(b);
    }
    friend bool operator==(const CellText& a, const std::u16string& b) {
        return a.view() == std::u16string_view(b);
    }

private:
    friend class TextPool;
    CellText(std::u16string_view text, size_t hash);

    struct Body {
        uint32_t references; // not counted for a text in a sheet's storage
        uint32_t length;
        size_t hash; // unknownHash when not formed; a text whose hash it is forms it again when asked
        char16_t* chars() { return reinterpret_cast<char16_t*>(this + 1); }
    };
    // The lowest bit of the body's address marks a text in a sheet's storage, so that letting it go
    // does not read its body.
    static constexpr uintptr_t Stored = 1;
    Body* body() const { return reinterpret_cast<Body*>(bits & ~Stored); }
    bool stored() const { return bits & Stored; }
    uintptr_t take() { return std::exchange(bits, 0); }
    // Becomes the pool's text: a text in a sheet's storage is shared by its address alone, as it goes
    // with the sheet's rows, with no count of sharers to keep.
    void share(const CellText& pooled) {
        if (pooled.stored()) {
            uintptr_t shared = pooled.bits; // read before letting go, should it be this text
            release();
            bits = shared;
        } else {
            *this = pooled;
        }
    }
    // With the hash known, as a pool knows it.
    void placeIn(std::pmr::memory_resource& storage, std::u16string_view text, size_t hash);
    static constexpr size_t unknownHash = 0;
    static size_t hashOf(std::u16string_view text);
    static size_t emptyHash();
    static size_t bodyBytes(size_t length) { return sizeof(Body) + (length + 1) * sizeof(char16_t); }
    static void checkLength(size_t length);
    static Body* makeBody(void* memory, std::u16string_view text, size_t hash);
    // Most texts of a report lie in a sheet's storage and are let go without a count: only a text of
    // its own goes through the call.
    void release() noexcept {
        if (bits && !stored())
            releaseCounted();
        bits = 0;
    }
    void releaseCounted() noexcept;

    uintptr_t bits = 0;
};

// Whether a text ended by a zero equals the view; the text is read no further than its zero.
bool sameText(const char16_t* text, std::u16string_view view);

// A text ended by a zero, as Pelorin gives it, measured a block at a time (most are tens of units long).
std::u16string_view zeroEnded(const char16_t* text);

// The distinct texts of one column of a report run: a text met again is the same shared text, without a
// copy. Some columns repeat their texts over the model (materials, ratings, types), others hardly ever
// (names, descriptions), where pooling would only hash each text and fill the table with texts never met
// again. A pool given a storage therefore places the texts of a column that it finds mostly new in that
// storage, beside their cells, and looks again now and then.
class TextPool {
public:
    TextPool() = default;
    // Texts found mostly new go to the storage, a sheet's: they go with its rows.
    explicit TextPool(std::pmr::memory_resource* storage) : storage(storage) {}

    // The target becomes the text: the pool's text when met before.
    void set(CellText& target, std::u16string_view text);
    // A text that Pelorin gives, ended by a zero. Pelorin hands out one text at one address again and
    // again and keeps it there while the model is loaded, so while the pool lasts (a run) a cache by
    // address finds it without hashing or reading it again: Pelorin may write beside its texts while
    // another thread asks it, and every read of such a line slows that thread.
    void set(CellText& target, const char16_t* text);
    // The texts that Pelorin gives, ended by zeros, joined with the separator between the non-empty
    // text so far and the next. The same few texts come joined again and again (an object's materials),
    // so the joined text is found by their addresses, as above, without joining, hashing or reading them.
    void setJoined(CellText& target, std::span<const char16_t* const> parts, std::u16string_view separator);
    // Always the pool's text, for a text that several cells share.
    CellText intern(std::u16string_view text);
    void clear();

private:
    // The pool's own text; a pool given a storage keeps its texts there, so that the cells that share
    // them hold no counts and their rows go without touching them.
    const CellText& pooled(std::u16string_view text);
    // Counts a text asked for, and after a span of them decides whether the next ones are placed.
    void tally(bool isNew);
    // Sizes a cache by address to the pool's texts, up to `most` places (a power of two).
    template <class Entry> void growCache(std::vector<Entry>& cache, size_t most);

    struct Slot {
        size_t hash = 0;
        CellText text;
    };
    struct Seen {
        const char16_t* address = nullptr;
        CellText text;
    };
    std::vector<Slot> slots; // open addressing; a power of two in size
    size_t count = 0;
    std::vector<Seen> seen; // by address, one entry a place
    // Joined texts by the addresses of their parts, one entry a place; only for a few parts.
    static constexpr size_t joinedParts = 4;
    struct Joined {
        std::array<const char16_t*, joinedParts> parts{};
        size_t count = 0;
        CellText text;
    };
    std::vector<Joined> joined;
    std::u16string joining;
    std::pmr::memory_resource* storage = nullptr;
    bool placing = false;
    uint32_t asked = 0, added = 0; // since the last decision
};

} // namespace xls
