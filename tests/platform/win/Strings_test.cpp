// Texts ended by a zero.
#include "platform/win/Windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

namespace {

// The length is found a block at a time: every start within a block and lengths around the block's
// size, with zeros lying just before the text (which must not count) and units past its end that are
// not zeros.
TEST(Strings, TheLengthOfATextEndedByAZeroFromAnyStart) {
    alignas(16) WCHAR buffer[64];
    for (size_t start = 0; start < 8; ++start)
        for (int length : {0, 1, 2, 7, 8, 9, 15, 16, 17, 31, 40}) {
            std::fill(std::begin(buffer), std::end(buffer), u'x');
            std::fill(buffer, buffer + start, u'\0');
            buffer[start + size_t(length)] = 0;
            EXPECT_EQ(lstrlenW(buffer + start), length) << "start " << start << ", length " << length;
        }
    EXPECT_EQ(lstrlenW(nullptr), 0);
}

} // namespace
