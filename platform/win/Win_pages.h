// Pages of their own for large tables and long lists, taken from the system and given back whole.
#pragma once

#include "platform/win/Windows.h"

#include <cstddef>
#include <memory>
#include <new>

namespace win {

// Zeroed pages of their own for a large table, on huge pages where the system gives them (from 2 MB on),
// so that random access into it misses the address cache less and touching it first costs one fault for
// 2 MB, not one for each 4 KB; null when there is no memory. freePages takes the same size.
WIN_EXPORT void* allocatePages(size_t bytes);
WIN_EXPORT void freePages(void* pages, size_t bytes);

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

// An allocator for long lists that grow while they are filled: from 64 KB on their memory is pages of
// its own, huge from 2 MB on, so that what a list grows into takes a fault for each 2 MB rather than for
// each 4 KB (and is not left to the heap to give back and fault in again).
template <class T> struct PageAllocator {
    using value_type = T;
    PageAllocator() = default;
    template <class U> PageAllocator(const PageAllocator<U>&) noexcept {}

    T* allocate(size_t count) {
        if (count * sizeof(T) < ownPages)
            return static_cast<T*>(::operator new(count * sizeof(T)));
        return takePages<T>(count).release();
    }
    void deallocate(T* items, size_t count) noexcept {
        if (count * sizeof(T) < ownPages)
            ::operator delete(items);
        else
            freePages(items, count * sizeof(T));
    }
    friend bool operator==(const PageAllocator&, const PageAllocator&) { return true; }

private:
    static constexpr size_t ownPages = size_t(64) << 10;
};

} // namespace win
