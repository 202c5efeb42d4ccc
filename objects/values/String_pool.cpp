#include "objects/values/String_pool.h"

#include "zk/util/Zkbuff.h"
#include "zk/util/Zkstr.h"

#include <algorithm>
#include <cstring>
#include <string>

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
    index.clear();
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
    auto key = int64_t(hash_wide_string(text));
    auto found = index.find(key);
    if (found != index.end())
        return found->second;
    const char16_t* pooled = copy(text, length);
    index.emplace(key, pooled);
    return pooled;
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
