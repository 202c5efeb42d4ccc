// Counts the heap bytes a benchmark's program holds: the global operator new and delete go through it
// (include this header in exactly one source of the program). heap::now and heap::peak are in bytes.
#pragma once

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <new>

namespace heap {

inline size_t now = 0;
inline size_t peak = 0;

// Plain malloc, so that the program's allocations and the counted ones are the same blocks.
inline void* allocate(size_t size) {
    void* p = std::malloc(size ? size : 1);
    if (p) {
        now += malloc_usable_size(p);
        peak = std::max(peak, now);
    }
    return p;
}

inline void release(void* p) {
    if (p) {
        now -= malloc_usable_size(p);
        std::free(p);
    }
}

} // namespace heap

// GCC pairs the free() in heap::release with these operators once inlined, and warns; every block here
// came from malloc.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t size) {
    if (void* p = heap::allocate(size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size) {
    if (void* p = heap::allocate(size))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    heap::release(p);
}
void operator delete(void* p, size_t) noexcept {
    heap::release(p);
}
void operator delete[](void* p) noexcept {
    heap::release(p);
}
void operator delete[](void* p, size_t) noexcept {
    heap::release(p);
}
#pragma GCC diagnostic pop
