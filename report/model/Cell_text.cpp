#include "report/model/Cell_text.h"

#include "platform/win/Windows.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <stdexcept>

namespace xls {

size_t CellText::hashOf(std::u16string_view text) {
    return std::hash<std::u16string_view>()(text);
}

size_t CellText::emptyHash() {
    static const size_t hash = hashOf({});
    return hash;
}

CellText::CellText(std::u16string_view text) : CellText(text, hashOf(text)) {}

CellText::CellText(std::u16string_view text, size_t hash) {
    checkLength(text.size());
    if (!text.empty())
        bits = reinterpret_cast<uintptr_t>(makeBody(::operator new(bodyBytes(text.size())), text, hash));
}

void CellText::placeIn(std::pmr::memory_resource& storage, std::u16string_view text) {
    placeIn(storage, text, unknownHash);
}

void CellText::placeIn(std::pmr::memory_resource& storage, std::u16string_view text, size_t hash) {
    checkLength(text.size());
    uintptr_t placed = 0;
    // Copied before the present text goes, which the new one may be read from.
    if (!text.empty())
        placed = reinterpret_cast<uintptr_t>(
                     makeBody(storage.allocate(bodyBytes(text.size()), alignof(Body)), text, hash)) |
                 Stored;
    release();
    bits = placed;
}

void CellText::checkLength(size_t length) {
    if (length > std::numeric_limits<uint32_t>::max())
        throw std::length_error("cell text too long");
}

CellText::Body* CellText::makeBody(void* memory, std::u16string_view text, size_t hash) {
    // Ended by a zero, as the texts that Pelorin and the platform take.
    Body* made = new (memory) Body{1, uint32_t(text.size()), hash};
    std::memcpy(made->chars(), text.data(), text.size() * sizeof(char16_t));
    made->chars()[text.size()] = 0;
    return made;
}

void CellText::releaseCounted() noexcept {
    Body* b = body();
    if (--b->references == 0)
        ::operator delete(b);
}

bool sameText(const char16_t* text, std::u16string_view view) {
    for (size_t i = 0; i < view.size(); ++i)
        if (text[i] != view[i] || text[i] == 0)
            return false;
    return text[view.size()] == 0;
}

std::u16string_view zeroEnded(const char16_t* text) {
    return std::u16string_view(text, size_t(lstrlenW(text)));
}

const CellText& TextPool::pooled(std::u16string_view text) {
    // At most half full, so that probes stay short.
    if ((count + 1) * 2 > slots.size()) {
        std::vector<Slot> old(std::max<size_t>(64, slots.size() * 2));
        old.swap(slots);
        size_t mask = slots.size() - 1;
        for (Slot& held : old)
            if (!held.text.empty()) {
                size_t i = held.hash & mask;
                while (!slots[i].text.empty())
                    i = (i + 1) & mask;
                slots[i].hash = held.hash;
                slots[i].text.swap(held.text); // a text in the storage moves as it is
            }
    }
    size_t hash = CellText::hashOf(text), mask = slots.size() - 1;
    size_t i = hash & mask;
    for (; !slots[i].text.empty(); i = (i + 1) & mask)
        if (slots[i].hash == hash && slots[i].text.view() == text)
            return slots[i].text;
    slots[i].hash = hash;
    if (storage)
        slots[i].text.placeIn(*storage, text, hash);
    else
        slots[i].text = CellText(text, hash);
    ++count;
    return slots[i].text;
}

CellText TextPool::intern(std::u16string_view text) {
    CellText shared;
    if (!text.empty())
        shared.share(pooled(text));
    return shared;
}

namespace {

// Texts a pool looks at before it decides, and texts it then places before it looks again: spans long
// enough that a column of repeated texts is seldom taken for new, and short enough that a column found
// new loses little sharing if its texts start to repeat.
constexpr uint32_t lookSpan = 256;
constexpr uint32_t placeSpan = 4096;

} // namespace

void TextPool::tally(bool isNew) {
    ++asked;
    added += isNew;
    if (asked < lookSpan)
        return;
    placing = storage && added * 8 >= asked * 7;
    asked = added = 0;
}

void TextPool::set(CellText& target, std::u16string_view text) {
    if (text.empty()) {
        target.clear();
    } else if (placing) {
        target.placeIn(*storage, text);
        if (++asked == placeSpan) {
            placing = false;
            asked = 0;
        }
    } else {
        size_t before = count;
        target.share(pooled(text));
        tally(count != before);
    }
}

// A cache by address starts small and grows with the pool's texts: a run makes a pool per column and
// builder, most columns have few texts, and every place of a cache is memory the run first touches. A
// cache that grows starts empty again, which costs only lookups.
template <class Entry> void TextPool::growCache(std::vector<Entry>& cache, size_t most) {
    constexpr size_t fewest = 64;
    size_t wanted = std::min(most, std::max(fewest, std::bit_ceil(count * 4)));
    if (cache.size() < wanted)
        cache.assign(wanted, Entry{});
}

void TextPool::set(CellText& target, const char16_t* text) {
    if (!text)
        return target.clear();
    if (placing)
        return set(target, zeroEnded(text));
    growCache(seen, 16384);
    Seen& entry = seen[(reinterpret_cast<uintptr_t>(text) >> 3) & (seen.size() - 1)];
    if (entry.address == text) {
        tally(false);
    } else {
        std::u16string_view given = zeroEnded(text);
        if (given.empty())
            return target.clear();
        size_t before = count;
        entry.address = text;
        entry.text.share(pooled(given));
        tally(count != before);
    }
    target.share(entry.text);
}

void TextPool::setJoined(CellText& target, std::span<const char16_t* const> parts,
                         std::u16string_view separator) {
    auto join = [&] {
        joining.clear();
        for (const char16_t* part : parts) {
            if (!*part)
                continue;
            if (!joining.empty())
                joining += separator;
            joining += part;
        }
        return std::u16string_view(joining);
    };
    if (placing || parts.size() > joinedParts)
        return set(target, join());
    growCache(joined, 1024);
    uint64_t key = parts.size();
    for (const char16_t* part : parts)
        key = (key ^ reinterpret_cast<uintptr_t>(part)) * 0x9E3779B97F4A7C15ull;
    Joined& entry = joined[(key >> 40) & (joined.size() - 1)];
    if (!entry.text.empty() && entry.count == parts.size() &&
        std::equal(parts.begin(), parts.end(), entry.parts.begin())) {
        target.share(entry.text);
        tally(false);
        return;
    }
    std::u16string_view text = join();
    if (text.empty()) {
        target.clear();
        return;
    }
    size_t before = count;
    entry.count = parts.size();
    std::copy(parts.begin(), parts.end(), entry.parts.begin());
    entry.text.share(pooled(text));
    target.share(entry.text);
    tally(count != before);
}

void TextPool::clear() {
    slots.clear();
    slots.shrink_to_fit();
    seen.clear();
    seen.shrink_to_fit();
    joined.clear();
    joined.shrink_to_fit();
    count = 0;
    placing = false;
    asked = added = 0;
}

} // namespace xls
