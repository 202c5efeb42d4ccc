// Pages of their own for large tables and long lists, taken from the system and given back whole.
#pragma once

#include "platform/win/Windows.h"

#include <cstddef>
#include <memory>
#include <new>

namespace win {

// The size of the system's pages, asked of it once.
WIN_EXPORT size_t pageBytes();
// Bytes rounded up to whole pages.
inline size_t wholePages(size_t bytes) {
    const size_t page = pageBytes();
    return (bytes + page - 1) / page * page;
}

// Zeroed pages of their own for a large table, on huge pages where the system gives them (from 2 MB on),
// so that random access into it misses the address cache less and touching it first costs one fault for
// 2 MB, not one for each 4 KB; null when there is no memory. freePages takes the same size. Room that is
// never written costs no memory: a table may take ahead what it may grow into.
WIN_EXPORT void* allocatePages(size_t bytes);
WIN_EXPORT void freePages(void* pages, size_t bytes);
// `pages` on a page's start: the pages that hold these bytes faulted in at once, for memory that is written
// whole soon after (on a virtual machine a fault costs far more than the write). A hint: errors are harmless.
WIN_EXPORT void faultInPages(void* pages, size_t bytes);

// Pages from allocatePages, owned as an array: given back when their owner goes.
struct PagesFree {
    size_t bytes = 0;
    void operator()(void* pages) const noexcept { freePages(pages, bytes); }
};
template <class T> using Pages = std::unique_ptr<T[], PagesFree>;
// Pages for `count` elements of T; throws std::bad_alloc when there is no memory.
template <class T> Pages<T> takePages(size_t count) {
    const size_t bytes = count * sizeof(T);
    auto* pages = static_cast<T*>(allocatePages(bytes));
    if (!pages)
        throw std::bad_alloc();
    return Pages<T>(pages, PagesFree{bytes});
}

// When a list's own pages are faulted in: as the list is first written, or all at once when they are
// taken (for the lists a load fills, whose memory is written whole soon after: a list grown by doubling
// meets fresh pages at every step).
enum class Faulting { AsWritten, AtOnce };

// An allocator for long lists that grow while they are filled: from 64 KB on their memory is pages of
// its own, huge from 2 MB on, so that what a list grows into takes a fault for each 2 MB rather than for
// each 4 KB (and is not left to the heap to give back and fault in again). Shorter lists stay with the heap.
template <class T, Faulting F = Faulting::AsWritten> struct PageAllocator {
    using value_type = T;
    template <class U> struct rebind { using other = PageAllocator<U, F>; };
    static constexpr size_t OwnPagesFrom = size_t(64) << 10;

    PageAllocator() = default;
    template <class U> PageAllocator(const PageAllocator<U, F>&) noexcept {}

    T* allocate(size_t count) {
        const size_t bytes = count * sizeof(T);
        if (bytes < OwnPagesFrom)
            return std::allocator<T>().allocate(count);
        T* items = takePages<T>(count).release();
        if constexpr (F == Faulting::AtOnce)
            faultInPages(items, bytes);
        return items;
    }
    void deallocate(T* items, size_t count) noexcept {
        if (count * sizeof(T) < OwnPagesFrom)
            std::allocator<T>().deallocate(items, count);
        else
            freePages(items, count * sizeof(T));
    }
    friend bool operator==(const PageAllocator&, const PageAllocator&) { return true; }
};

} // namespace win
