/*
 * Keeps each non-empty text in one block with its reference count, length and hash, so copying a
 * cell text copies a pointer. An empty text has no block, which lets TextPool use it as the mark
 * of a free slot. The pool finds texts by hash with linear probing and doubles its table as it
 * fills.
 */
#include "report/Cell_text.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <stdexcept>

namespace xls {

namespace {

size_t hashOf(std::u16string_view text) {
    return std::hash<std::u16string_view>()(text);
}

} // namespace

size_t CellText::emptyHash() {
    static const size_t hash = hashOf({});
    return hash;
}

CellText::CellText(std::u16string_view text) : CellText(text, hashOf(text)) {}

// The hash must be hashOf(text): equality compares hashes before texts, and the pool picks slots
// by it.
CellText::CellText(std::u16string_view text, size_t hash) {
    if (text.empty())
        return;
    if (text.size() > std::numeric_limits<uint32_t>::max())
        throw std::length_error("cell text too long");
    // Ended by a zero, as the texts that Pelorin and the platform take.
    void* memory = ::operator new(sizeof(Body) + (text.size() + 1) * sizeof(char16_t));
    body = new (memory) Body{1, uint32_t(text.size()), hash};
    std::memcpy(body->chars(), text.data(), text.size() * sizeof(char16_t));
    body->chars()[text.size()] = 0;
}

// The count is a plain integer, so threads must not copy or release the same text at once.
void CellText::release() noexcept {
    if (body && --body->references == 0)
        ::operator delete(body);
    body = nullptr;
}

CellText TextPool::intern(std::u16string_view text) {
    if (text.empty())
        return {};
    // At most half full, so that probes stay short.
    if ((count + 1) * 2 > slots.size()) {
        // With 32 texts held, the next call doubles 64 slots to 128. The kept hashes place the old
        // texts again without hashing them anew.
        std::vector<CellText> old(std::max<size_t>(64, slots.size() * 2));
        old.swap(slots);
        size_t mask = slots.size() - 1;
        for (CellText& held : old)
            if (!held.empty()) {
                size_t i = held.hash() & mask;
                while (!slots[i].empty())
                    i = (i + 1) & mask;
                slots[i] = std::move(held);
            }
    }
    size_t hash = hashOf(text), mask = slots.size() - 1;
    size_t i = hash & mask;
    // At least half the slots are free, so the probe ends.
    for (; !slots[i].empty(); i = (i + 1) & mask)
        if (slots[i].hash() == hash && slots[i].view() == text)
            return slots[i];
    slots[i] = CellText(text, hash);
    ++count;
    return slots[i];
}

void TextPool::clear() {
    slots.clear();
    slots.shrink_to_fit();
    count = 0;
}

} // namespace xls
