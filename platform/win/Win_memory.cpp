// Pages for large tables.
#include "platform/win/Windows.h"

#include <sys/mman.h>

namespace win {

void* allocatePages(size_t bytes) {
    if (bytes == 0)
        return nullptr;
    void* pages = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED)
        return nullptr;
    constexpr size_t hugePage = size_t(2) << 20;
    if (bytes >= hugePage)
        madvise(pages, bytes, MADV_HUGEPAGE);
    return pages;
}

void freePages(void* pages, size_t bytes) {
    if (pages)
        munmap(pages, bytes);
}

} // namespace win
