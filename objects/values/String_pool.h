// The process's pool of interned texts: equal texts share one copy, stored in large chunks that live
// until the library is unloaded, so typed values can hold plain text pointers.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

namespace ZK {

struct CHUNK {
    CHUNK* nextChunk = nullptr;
    std::unique_ptr<uint8_t[]> buffer;
};

class StringPool {
public:
    explicit StringPool(int32_t chunkSize = 2097152) { init(chunkSize); }
    ~StringPool();
    StringPool(const StringPool&) = delete;
    StringPool& operator=(const StringPool&) = delete;

    // Sets the chunk size and starts with no chunk.
    void init(int32_t chunkSize);
    // The pooled text equal to the text; texts are told apart by their 64-bit hash alone, so a different
    // text with the same hash gets the text pooled first. A null or empty text gives emptyText().
    const char16_t* intern(const char16_t* text, int32_t length);
    // A new pooled copy without lookup; length -1 runs to the text's zero unit.
    const char16_t* copy(const char16_t* text, int32_t length);
    void* allocate(int32_t size);
    void addChunk(int32_t size);

    static const char16_t* emptyText();
    int chunkCount() const;
    size_t size() const { return index.size(); }

private:
    // Forgets the chunks; they stay allocated until the pool is destroyed.
    void reset();
    void freeChunks(CHUNK* chunk);

    int32_t chunkSize = 0;
    uint8_t* next = nullptr;
    CHUNK* firstChunk = nullptr;
    CHUNK* lastChunk = nullptr;
    std::unordered_map<int64_t, const char16_t*> index;
    CHUNK* forgotten = nullptr; // chunk lists dropped by reset, freed at destruction
};

// The one pool of the process.
StringPool& stringPool();

} // namespace ZK
