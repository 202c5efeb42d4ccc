#include "platform/pelorin/step/Step_pages.h"

#include <fstream>
#include <string>

#include <sys/mman.h>

namespace pelorin::step {

namespace {

// Large tables are filled page by page; with large pages that costs a few faults instead of thousands.
void preferLargePages(void* at, size_t size) {
#ifdef MADV_HUGEPAGE
    constexpr uintptr_t Page = 4096;
    uintptr_t begin = (reinterpret_cast<uintptr_t>(at) + Page - 1) & ~(Page - 1);
    uintptr_t end = (reinterpret_cast<uintptr_t>(at) + size) & ~(Page - 1);
    if (size >= (uintptr_t(2) << 20) && end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)at;
    (void)size;
#endif
}

} // namespace

bool largePagesOffered() {
    static const bool on = [] {
        std::ifstream in("/sys/kernel/mm/transparent_hugepage/enabled");
        std::string setting;
        std::getline(in, setting);
        return in && setting.find("[never]") == std::string::npos;
    }();
    return on;
}

namespace pages {

namespace {
// A region of at least a large page starts on a large page's boundary and ends on one, so that all of it
// may be large pages.
constexpr size_t LargePage = size_t(2) << 20;

size_t rounded(size_t bytes) {
    return bytes >= LargePage ? (bytes + LargePage - 1) & ~(LargePage - 1) : bytes;
}
} // namespace

void* take(size_t bytes) {
    size_t size = rounded(bytes);
    size_t slack = size >= LargePage ? LargePage : 0;
    void* at = ::mmap(nullptr, size + slack, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (at == MAP_FAILED)
        throw std::bad_alloc();
    if (slack) {
        auto begin = reinterpret_cast<uintptr_t>(at);
        uintptr_t aligned = (begin + LargePage - 1) & ~(LargePage - 1);
        if (aligned > begin)
            ::munmap(at, aligned - begin);
        if (aligned + size < begin + size + slack)
            ::munmap(reinterpret_cast<void*>(aligned + size), begin + slack - aligned);
        at = reinterpret_cast<void*>(aligned);
    }
    preferLargePages(at, size);
    return at;
}

void* takeFaultedIn(size_t bytes) {
    void* at = take(bytes);
    faultIn(at, bytes);
    return at;
}

void* grow(void* at, size_t from, size_t to) {
    // Copied, not remapped: the thread sanitizer does not see a remapping, and would take the pages that
    // are left and later handed out again for pages that another thread wrote.
    void* moved = take(to);
    std::memcpy(moved, at, from);
    giveBack(at, from);
    return moved;
}

void giveBack(void* at, size_t bytes) {
    ::munmap(at, rounded(bytes));
}

void release(void* at, size_t bytes) {
    ::madvise(at, bytes, MADV_DONTNEED); // a hint: memory kept is only memory
}

void readIn(const void* at, size_t bytes) {
#ifdef MADV_POPULATE_READ
    uintptr_t begin = reinterpret_cast<uintptr_t>(at) & ~uintptr_t(PageBytes - 1);
    ::madvise(reinterpret_cast<void*>(begin), reinterpret_cast<uintptr_t>(at) + bytes - begin,
              MADV_POPULATE_READ); // a hint: errors are harmless
#else
    (void)at;
    (void)bytes;
#endif
}

void faultIn(void* at, size_t bytes) {
#ifdef MADV_POPULATE_WRITE
    // The system counts a last page begun as whole. A hint: errors are harmless.
    ::madvise(at, bytes, MADV_POPULATE_WRITE);
#else
    (void)at;
    (void)bytes;
#endif
}

} // namespace pages

} // namespace pelorin::step
