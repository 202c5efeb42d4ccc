// The running offsets of a grid's rows: every answer matches a plain sum over the extents, through
// changes of one extent, growing, shrinking, moving and filling, with hidden cells and grid lines.
#include "platform/vcl/Grid_axis.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// The plain sums the offsets must agree with.
struct Plain {
    std::vector<int> extents;
    int64_t prefix(int index, int line) const {
        int64_t sum = 0;
        for (int i = 0; i < index; ++i)
            sum += extents[size_t(i)] < 0 ? 0 : extents[size_t(i)] + line;
        return sum;
    }
    int cellAt(int64_t offset, int line) const {
        for (int i = 0; i < int(extents.size()); ++i)
            if (prefix(i + 1, line) > offset)
                return i;
        return int(extents.size());
    }
    int firstEndingWithin(int end, int64_t room, int line) const {
        if (room < 0)
            return end;
        for (int s = 0; s <= end; ++s)
            if (prefix(end, line) - prefix(s, line) <= room)
                return s;
        return end;
    }
};

void expectSame(const Grid_axis& axis, const Plain& plain, int line, const char* step) {
    SCOPED_TRACE(step);
    ASSERT_EQ(axis.size(), int(plain.extents.size()));
    int64_t total = plain.prefix(axis.size(), line);
    for (int i = 0; i <= axis.size(); ++i)
        ASSERT_EQ(axis.prefix(i, line), plain.prefix(i, line)) << "prefix " << i;
    // The steps of 3 start before the first cell and can run past the total, so both ends are
    // compared too.
    for (int64_t offset = -1; offset <= total + 2; offset += 3)
        ASSERT_EQ(axis.cellAt(offset, line), plain.cellAt(offset, line)) << "offset " << offset;
    for (int end : {0, axis.size() / 2, axis.size()})
        for (int64_t room : {-1, 0, 7, 24, 60, 200, 5000})
            ASSERT_EQ(axis.firstEndingWithin(end, room, line), plain.firstEndingWithin(end, room, line))
                << "end " << end << " room " << room;
}

TEST(Grid_axis, OffsetsFollowEveryKindOfChange) {
    // A fixed seed makes a failing sequence repeat on the next run.
    std::mt19937 random(7);
    for (int line : {0, 1, 3}) {
        Grid_axis axis;
        Plain plain;
        axis.resize(40, 24);
        plain.extents.assign(40, 24);
        expectSame(axis, plain, line, "uniform");
        for (int round = 0; round < 60; ++round) {
            int i = int(random() % uint32_t(axis.size()));
            // About one change in five hides the cell; the rest give 0 to 49, so a visible cell of
            // no extent can occur.
            int extent = int(random() % 5) == 0 ? -1 : int(random() % 50);
            axis.set(i, extent);
            plain.extents[size_t(i)] = extent;
        }
        expectSame(axis, plain, line, "single changes");
        axis.resize(77, -1); // grown by hidden cells, one at a time in the sums
        plain.extents.resize(77, -1);
        expectSame(axis, plain, line, "grown");
        axis.set(70, 13);
        plain.extents[70] = 13;
        expectSame(axis, plain, line, "a grown cell changed");
        axis.resize(23, 24);
        plain.extents.resize(23);
        expectSame(axis, plain, line, "shrunk");
        // The target is the index after removal, as the erase and insert below show: the cell ends
        // up at 19.
        axis.move(2, 19);
        int moved = plain.extents[2];
        plain.extents.erase(plain.extents.begin() + 2);
        plain.extents.insert(plain.extents.begin() + 19, moved);
        expectSame(axis, plain, line, "moved");
        axis.fill(-1);
        plain.extents.assign(23, -1);
        expectSame(axis, plain, line, "all hidden");
        // Emptying first drops the hidden extents; going straight from 23 to 9 would keep them at
        // -1.
        axis.resize(0, 5);
        axis.resize(9, 5);
        plain.extents.assign(9, 5);
        expectSame(axis, plain, line, "emptied and grown again");
    }
}

} // namespace
