// Pages for large tables.
#include "platform/win/Win_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace win {

namespace {

constexpr size_t hugePage = size_t(2) << 20;

// What is mapped for a table: whole pages, and from a huge page on whole huge pages, so that all of it may
// be huge pages.
size_t mappedBytes(size_t bytes) {
    const size_t length = wholePages(bytes);
    return length < hugePage ? length : (length + hugePage - 1) & ~(hugePage - 1);
}

// Room that is never written needs no swap set aside for it.
constexpr int Mapping = MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE;

} // namespace

size_t pageBytes() {
    static const auto page = size_t(::sysconf(_SC_PAGESIZE));
    return page;
}

void* allocatePages(size_t bytes) {
    if (bytes == 0)
        return nullptr;
    const size_t length = mappedBytes(bytes);
    if (length < hugePage) {
        void* pages = mmap(nullptr, length, PROT_READ | PROT_WRITE, Mapping, -1, 0);
        return pages == MAP_FAILED ? nullptr : pages;
    }
    // Huge pages back only whole, aligned 2 MB ranges: a huge page more is mapped, and what lies outside
    // the aligned range is given back.
    void* mapped = mmap(nullptr, length + hugePage, PROT_READ | PROT_WRITE, Mapping, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t aligned = (start + hugePage - 1) & ~uintptr_t(hugePage - 1);
    if (aligned != start)
        munmap(mapped, aligned - start);
    munmap(reinterpret_cast<void*>(aligned + length), start + hugePage - aligned);
    auto* pages = reinterpret_cast<void*>(aligned);
    madvise(pages, length, MADV_HUGEPAGE); // a hint: without huge pages the memory is as good
    return pages;
}

void freePages(void* pages, size_t bytes) {
    if (!pages)
        return;
#if defined(__SANITIZE_ADDRESS__)
    // A user may have poisoned its pages; the system hands the same addresses out again, to anyone.
    ASAN_UNPOISON_MEMORY_REGION(pages, mappedBytes(bytes));
#endif
    munmap(pages, mappedBytes(bytes));
}

void faultInPages(void* pages, size_t bytes) {
#ifdef MADV_POPULATE_WRITE
    // The system counts a last page begun as whole.
    madvise(pages, bytes, MADV_POPULATE_WRITE);
#else
    (void)pages;
    (void)bytes;
#endif
}

} // namespace win
