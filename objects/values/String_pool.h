// The process's pool of interned texts: equal texts share one copy, stored in large chunks that live
// until the library is unloaded, so typed values can hold plain text pointers.
#pragma once

#include "platform/win/Win_pages.h"
#include "platform/win/Windows.h"

#include <cstdint>
#include <memory>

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
    size_t size() const { return used; }
    // The bytes of the index's table, which has pages of its own.
    size_t indexBytes() const { return capacity * sizeof(Slot); }

private:
    // Forgets the chunks; they stay allocated until the pool is destroyed.
    void reset();
    void freeChunks(CHUNK* chunk);

    // The index: open addressing over a power-of-two table, probed linearly, at most half full. A model
    // brings a distinct text for most of its numbers, so a probe that stays in one cache line, and no
    // allocation per text, is most of an intern's time.
    struct Slot {
        uint64_t hash;
        const char16_t* text; // null: a free slot
    };
    using Slots = win::Pages<Slot>;
    Slot* slotOf(uint64_t hash);
    void grow();

    int32_t chunkSize = 0;
    uint8_t* next = nullptr;
    CHUNK* firstChunk = nullptr;
    CHUNK* lastChunk = nullptr;
    Slots slots;
    size_t capacity = 0;
    size_t used = 0;
    int shift = 64;
    CHUNK* forgotten = nullptr; // chunk lists dropped by reset, freed at destruction
};

// The one pool of the process.
StringPool& stringPool();

} // namespace ZK
