#include "objects/values/String_pool.h"

#include "platform/win/Windows.h"

#include "zk/util/Zkbuff.h"
#include "zk/util/Zkstr.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <string>
#include <utility>

namespace ZK {

StringPool::~StringPool() {
    freeChunks(firstChunk);
    freeChunks(forgotten);
}

void StringPool::freeChunks(CHUNK* chunk) {
    while (chunk) {
        CHUNK* following = chunk->nextChunk;
        delete chunk;
        chunk = following;
    }
}

void StringPool::init(int32_t size) {
    chunkSize = std::max<int32_t>(size, 1);
    reset();
    slots.reset();
    capacity = 0;
    used = 0;
    shift = 64;
}

void StringPool::reset() {
    // Texts handed out before stay valid: their chunks are kept aside, not freed.
    if (lastChunk) {
        lastChunk->nextChunk = forgotten;
        forgotten = firstChunk;
    }
    firstChunk = lastChunk = nullptr;
    next = nullptr;
}

const char16_t* StringPool::emptyText() {
    static const char16_t empty[1] = {0};
    return empty;
}

const char16_t* StringPool::intern(const char16_t* text, int32_t length) {
    if (!text || text[0] == 0)
        return emptyText();
    uint64_t hash = hash_wide_string(text);
    if (2 * (used + 1) > capacity)
        grow();
    Slot* slot = slotOf(hash);
    if (!slot->text) {
        *slot = {hash, copy(text, length)};
        ++used;
    }
    return slot->text;
}

StringPool::Slot* StringPool::slotOf(uint64_t hash) {
    // The top bits of a Fibonacci product: the text hash's low bits follow its last unit alone.
    size_t mask = capacity - 1;
    for (size_t i = size_t((hash * 0x9E3779B97F4A7C15ull) >> shift);; i = (i + 1) & mask)
        if (!slots[i].text || slots[i].hash == hash)
            return &slots[i];
}

void StringPool::grow() {
    size_t oldCapacity = std::exchange(capacity, std::max<size_t>(capacity * 2, 1024));
    // The table is pages of its own: zeroed as they come, and huge when it is large, since a probe is
    // one random access that with small pages would mostly miss the address cache too.
    Slots old = std::exchange(slots, win::takePages<Slot>(capacity));
    shift = 64 - std::countr_zero(capacity);
    for (size_t i = 0; i < oldCapacity; ++i)
        if (old[i].text)
            *slotOf(old[i].hash) = old[i];
}

const char16_t* StringPool::copy(const char16_t* text, int32_t length) {
    if (length < 0)
        length = int32_t(std::char_traits<char16_t>::length(text));
    if (length > INT32_MAX / 2 - 1)
        zk_out_of_memory();
    auto* p = static_cast<char16_t*>(allocate(2 * (length + 1)));
    std::memcpy(p, text, size_t(length) * 2);
    p[length] = 0;
    return p;
}

void* StringPool::allocate(int32_t size) {
    // The fit is always counted from the chunk's start by chunkSize, also for an enlarged chunk.
    if (!lastChunk || int64_t(next - lastChunk->buffer.get()) + size >= chunkSize)
        addChunk(size);
    void* result = next;
    next += size;
    return result;
}

void StringPool::addChunk(int32_t size) {
    auto* chunk = new CHUNK;
    try {
        chunk->buffer.reset(new uint8_t[size_t(std::max(chunkSize, size))]);
    } catch (...) {
        delete chunk;
        throw;
    }
    if (lastChunk)
        lastChunk->nextChunk = chunk;
    else
        firstChunk = chunk;
    lastChunk = chunk;
    next = chunk->buffer.get();
}

int StringPool::chunkCount() const {
    int n = 0;
    for (CHUNK* c = firstChunk; c; c = c->nextChunk)
        ++n;
    return n;
}

StringPool& stringPool() {
    static StringPool pool(2097152);
    return pool;
}

} // namespace ZK
