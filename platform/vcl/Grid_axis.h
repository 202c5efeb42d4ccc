// The widths of a grid's columns or the heights of its rows (-1 hides a cell), with their running offsets,
// so that placing a cell, finding the cell at a point and sizing a scroll range cost O(log n) whatever the
// count, and nothing when every cell has the same extent. A cell takes its extent plus the grid line; a
// hidden one takes nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class Grid_axis {
public:
    int size() const { return int(extents_.size()); }
    int operator[](int index) const { return extents_[size_t(index)]; }
    void set(int index, int extent);
    // Grows with cells of `extent`, or drops the last ones.
    void resize(int count, int extent);
    void fill(int extent);
    void move(int from, int to);

    // The room that the cells [from, to) take with a grid line of `line` after each shown one.
    int64_t span(int from, int to, int line) const { return prefix(to, line) - prefix(from, line); }
    // The room that the cells before `index` take.
    int64_t prefix(int index, int line) const;
    // The cell whose room holds `offset` from the start of the axis (the count for one past the end).
    int cellAt(int64_t offset, int line) const;
    // The first cell from which the cells on to the end take at most `room`.
    int firstFitting(int64_t room, int line) const { return firstEndingWithin(size(), room, line); }
    // The first cell from which the cells up to `end` (not included) take at most `room`.
    int firstEndingWithin(int end, int64_t room, int line) const;

    // The steps taken placing and finding cells, for the tests that hold it linear.
    uint64_t work() const { return work_; }

private:
    void rebuild() const;
    void add(int index, int extent, int sign) const;
    int64_t shown(int extent) const { return extent < 0 ? 0 : extent; }
    std::vector<int> extents_;
    // While every cell has the extent `uniform_`, offsets are products; otherwise two Fenwick trees hold
    // the extents of the shown cells and their count (the grid line counts once a shown cell), built on
    // first use after a change that moved many cells.
    bool uniform_ = true;
    int uniformExtent_ = 0;
    mutable bool dirty_ = false;
    mutable std::vector<int64_t> sums_;
    mutable std::vector<int> counts_;
    mutable uint64_t work_ = 0;
};
