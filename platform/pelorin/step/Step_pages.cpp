#include "platform/pelorin/step/Step_pages.h"

#include <fstream>
#include <string>

#include <sys/mman.h>

namespace pelorin::step {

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

void* take(size_t bytes) {
    return win::takePages<std::byte>(bytes).release();
}

void* takeFaultedIn(size_t bytes) {
    void* at = take(bytes);
    win::faultInPages(at, bytes);
    return at;
}

void* grow(void* at, size_t from, size_t to) {
    // Copied, not remapped: the thread sanitizer does not see a remapping, and would take the pages that
    // are left and later handed out again for pages that another thread wrote.
    void* moved = take(to);
    std::memcpy(moved, at, from);
    win::freePages(at, from);
    return moved;
}

void release(void* at, size_t bytes) {
    ::madvise(at, bytes, MADV_DONTNEED); // a hint: memory kept is only memory
}

void readIn(const void* at, size_t bytes) {
#ifdef MADV_POPULATE_READ
    uintptr_t begin = reinterpret_cast<uintptr_t>(at) & ~uintptr_t(win::pageBytes() - 1);
    ::madvise(reinterpret_cast<void*>(begin), reinterpret_cast<uintptr_t>(at) + bytes - begin,
              MADV_POPULATE_READ); // a hint: errors are harmless
#else
    (void)at;
    (void)bytes;
#endif
}

} // namespace pages

} // namespace pelorin::step
