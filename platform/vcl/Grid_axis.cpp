/*
 * Keeps the extents of a row of cells and answers how much room the first cells take and which
 * cell lies at an offset. While uniform_ holds, the answers are plain arithmetic; otherwise they
 * come from a 1-based Fenwick tree that sums extents and counts the cells whose extent is not
 * negative (negative means hidden). Edits patch the tree or set dirty_, and a later query rebuilds
 * it first. The line width is added per counted cell at query time, so a new width needs no
 * rebuild.
 */
#include "platform/vcl/Grid_axis.h"

#include <algorithm>
#include <bit>

void Grid_axis::set(int index, int extent) {
    int old = extents_[size_t(index)];
    if (old == extent)
        return;
    extents_[size_t(index)] = extent;
    if (uniform_) {
        // The tree is not maintained while uniform, so a first differing extent cannot be patched
        // in. A lone cell stays uniform.
        if (size() > 1) {
            uniform_ = false;
            dirty_ = true;
        } else {
            uniformExtent_ = extent;
        }
        return;
    }
    if (!dirty_) {
        add(index, old, -1);
        add(index, extent, 1);
    }
}

void Grid_axis::add(int index, int extent, int sign) const {
    int64_t room = sign * shown(extent);
    int count = extent < 0 ? 0 : sign;
    // Adding the lowest set bit climbs to each node covering the cell: with 8 cells, index 4
    // updates nodes 5, 6 and 8.
    for (size_t i = size_t(index) + 1; i < sums_.size(); i += i & (~i + 1)) {
        sums_[i] += room;
        counts_[i] += count;
        ++work_;
    }
}

void Grid_axis::resize(int count, int extent) {
    int old = size();
    if (count == old)
        return;
    if (uniform_ && (old == 0 || count < old || extent == uniformExtent_)) {
        if (old == 0)
            uniformExtent_ = extent;
        extents_.resize(size_t(count), extent);
        return;
    }
    extents_.resize(size_t(count), extent);
    if (uniform_) {
        uniform_ = false;
        dirty_ = true;
    }
    // When shrinking, cutting the arrays is enough, since node i covers no cell after i.
    if (dirty_)
        return;
    // Appended cells take their node from the sums already there: O(log n) each.
    sums_.resize(size_t(count) + 1, 0);
    counts_.resize(size_t(count) + 1, 0);
    for (int i = old + 1; i <= count; ++i) {
        int low = i & -i;
        const int64_t value = shown(extent);
        int64_t sum = value;
        int visible = extent < 0 ? 0 : 1;
        // The node covers (i - low, i]: the cells before i within it are the sums of its children.
        for (int j = i - 1; j > i - low; j -= j & -j) {
            sum += sums_[size_t(j)];
            visible += counts_[size_t(j)];
            ++work_;
        }
        sums_[size_t(i)] = sum;
        counts_[size_t(i)] = visible;
    }
}

void Grid_axis::fill(int extent) {
    std::fill(extents_.begin(), extents_.end(), extent);
    uniform_ = true;
    uniformExtent_ = extent;
    dirty_ = false;
    sums_.clear();
    counts_.clear();
}

void Grid_axis::move(int from, int to) {
    int extent = extents_[size_t(from)];
    extents_.erase(extents_.begin() + from);
    // The target counts after the removal, so it is the cell's final index.
    extents_.insert(extents_.begin() + to, extent);
    if (!uniform_)
        dirty_ = true;
}

void Grid_axis::rebuild() const {
    size_t n = extents_.size();
    sums_.assign(n + 1, 0);
    counts_.assign(n + 1, 0);
    for (size_t i = 1; i <= n; ++i) {
        sums_[i] += shown(extents_[i - 1]);
        counts_[i] += extents_[i - 1] < 0 ? 0 : 1;
        // A node is complete when reached, so one push to its parent builds the tree in O(n).
        size_t parent = i + (i & (~i + 1));
        if (parent <= n) {
            sums_[parent] += sums_[i];
            counts_[parent] += counts_[i];
        }
    }
    work_ += n;
    dirty_ = false;
}

int64_t Grid_axis::prefix(int index, int line) const {
    index = std::clamp(index, 0, size());
    ++work_;
    if (uniform_)
        return uniformExtent_ < 0 ? 0 : int64_t(index) * (uniformExtent_ + line);
    if (dirty_)
        rebuild();
    int64_t sum = 0;
    for (size_t i = size_t(index); i > 0; i -= i & (~i + 1)) {
        sum += sums_[i] + int64_t(line) * counts_[i];
        ++work_;
    }
    return sum;
}

int Grid_axis::cellAt(int64_t offset, int line) const {
    ++work_;
    if (offset < 0)
        return 0;
    if (uniform_) {
        int64_t step = uniformExtent_ < 0 ? 0 : int64_t(uniformExtent_) + line;
        return step <= 0 ? size() : int(std::min<int64_t>(offset / step, size()));
    }
    if (dirty_)
        rebuild();
    // The Fenwick descent: the most cells whose room ends at or before the offset.
    size_t pos = 0, n = extents_.size();
    for (size_t step = std::bit_floor(std::max<size_t>(n, 1)); step > 0; step >>= 1) {
        ++work_;
        if (pos + step > n)
            continue;
        int64_t room = sums_[pos + step] + int64_t(line) * counts_[pos + step];
        if (room <= offset) {
            pos += step;
            offset -= room;
        }
    }
    return int(pos);
}

int Grid_axis::firstEndingWithin(int end, int64_t room, int line) const {
    end = std::clamp(end, 0, size());
    // This call also rebuilds a dirty tree, which the descent below relies on.
    int64_t target = prefix(end, line) - room; // the first cell must start at or after it
    if (room < 0)
        return end;
    if (target <= 0)
        return 0;
    if (uniform_) {
        int64_t step = uniformExtent_ < 0 ? 0 : int64_t(uniformExtent_) + line;
        return step <= 0 ? 0 : int(std::min<int64_t>((target + step - 1) / step, end));
    }
    // The most cells whose room stays below the target; the next cell starts at or after it.
    size_t pos = 0, n = extents_.size();
    for (size_t step = std::bit_floor(std::max<size_t>(n, 1)); step > 0; step >>= 1) {
        ++work_;
        if (pos + step > n)
            continue;
        int64_t part = sums_[pos + step] + int64_t(line) * counts_[pos + step];
        // Strict, so a cell starting exactly at the target still qualifies.
        if (part < target) {
            pos += step;
            target -= part;
        }
    }
    return std::min(int(pos) + 1, end);
}
