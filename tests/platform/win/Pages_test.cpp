// Pages of their own for large tables and long lists.
#include "platform/win/Win_pages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace {

constexpr size_t hugePage = size_t(2) << 20;

// The process's mapped address space in KB.
long mappedKb() {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmSize:", 0) == 0)
            return std::stol(line.substr(7));
    return 0;
}

// Zeroed, whole pages of any size, and from 2 MB on aligned to 2 MB, which huge pages need; giving them
// back returns all that was mapped for them, the slack mapped for the alignment included.
TEST(Pages, ZeroedAndLargeOnesOnHugePageBoundariesWithNothingLeftMapped) {
    EXPECT_EQ(win::allocatePages(0), nullptr);
    const size_t sizes[] = {1, 4096, 100000, hugePage - 1, hugePage, hugePage + 1, 5 * hugePage};
    long before = mappedKb();
    for (int round = 0; round < 20; ++round)
        for (size_t bytes : sizes) {
            auto* pages = static_cast<unsigned char*>(win::allocatePages(bytes));
            ASSERT_NE(pages, nullptr) << bytes;
            EXPECT_EQ(pages[0] | pages[bytes / 2] | pages[bytes - 1], 0) << bytes;
            if (bytes >= hugePage) {
                EXPECT_EQ(reinterpret_cast<uintptr_t>(pages) % hugePage, 0u) << bytes;
            }
            std::memset(pages, 0xA5, bytes);
            win::freePages(pages, bytes);
        }
    // Twenty rounds that left their slack mapped would have added at least 40 MB.
    EXPECT_LT(mappedKb() - before, 4096);
}

// A list grows from the heap into pages of its own and on into huge pages with its items intact, and
// lets all of them go, whether its pages are faulted in as written or at once.
template <win::Faulting F> void growAndLetGo() {
    long before = mappedKb();
    for (int round = 0; round < 5; ++round) {
        std::vector<uint64_t, win::PageAllocator<uint64_t, F>> list;
        for (uint64_t i = 0; i < 1000000; ++i)
            list.push_back(i * 7);
        for (uint64_t i = 0; i < list.size(); i += 4093)
            ASSERT_EQ(list[i], i * 7);
        std::vector<uint64_t, win::PageAllocator<uint64_t, F>> other(10, 1);
        list.swap(other);
        EXPECT_EQ(list.size(), 10u);
        EXPECT_EQ(other.back(), 999999u * 7);
    }
    EXPECT_LT(mappedKb() - before, 4096);
}

TEST(Pages, AListOnThemGrowsThroughEveryKindOfMemoryAndLetsItGo) {
    growAndLetGo<win::Faulting::AsWritten>();
    growAndLetGo<win::Faulting::AtOnce>();
}

// A user that poisoned its pages for the address sanitizer leaves no poison behind when it gives them
// back: the system hands the same addresses out again, to a user that knows nothing of it.
TEST(Pages, PoisonDoesNotOutliveThePages) {
    for (size_t bytes : {size_t(100000), 3 * hugePage}) {
        for (int round = 0; round < 4; ++round) {
            void* pages = win::allocatePages(bytes);
            ASSERT_NE(pages, nullptr);
#if defined(__SANITIZE_ADDRESS__)
            ASAN_POISON_MEMORY_REGION(pages, bytes);
#endif
            win::freePages(pages, bytes);
            auto* again = static_cast<unsigned char*>(win::allocatePages(bytes));
            ASSERT_NE(again, nullptr);
            std::memset(again, 0x5A, bytes);
            win::freePages(again, bytes);
        }
    }
}

} // namespace
