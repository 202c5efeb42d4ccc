#include "platform/pelorin/geometry/Triangulation.h"

#include <algorithm>
#include <cmath>

namespace pelorin {

double cross2(P2 o, P2 a, P2 b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

double signedArea(const std::vector<P2>& loop) {
    double area = 0;
    for (size_t i = 0, n = loop.size(); i < n; ++i)
        area += loop[i].x * loop[(i + 1) % n].y - loop[(i + 1) % n].x * loop[i].y;
    return area / 2;
}

bool same(P2 a, P2 b) {
    return a.x == b.x && a.y == b.y;
}

namespace {

// Cuts made where no ear is left before the rest is drawn as a fan, when the loops do not cross: only
// rounding leaves such a polygon without an ear.
constexpr int MaxFailedPasses = 4;
// Looks round the whole ring for ears: the first finds them all, later ones only ears that a cut freed away
// from its own neighbours (points passed twice, or in line with their neighbours, can). Past these the rest
// is drawn as a fan, so that no polygon costs more than so many looks at each of its points.
constexpr int MaxRounds = 32;
// Coordinates further apart than this would overflow the products of the orientation tests.
constexpr double MaxExtent = 1e150;
// The most cells of a grid: its lists of cells stay small beside the points.
constexpr size_t MaxCells = size_t(1) << 22;
// The entries an edge grid may hold, per point: long edges (spikes, a fan's spokes) cross many cells of a
// grid of one cell a point, which is then made coarser, so that the grid stays linear in the points.
constexpr size_t EdgeEntriesPerPoint = 8;
// Pairs of edges compared, per edge, in the search for two that cross before the search gives up: edges
// that share cells without crossing only come so many to an edge in a polygon that rounding left earless.
constexpr size_t CrossingTestsPerEdge = 64;

bool inTriangle(P2 p, P2 a, P2 b, P2 c) {
    return cross2(a, b, p) >= 0 && cross2(b, c, p) >= 0 && cross2(c, a, p) >= 0;
}

// A uniform grid over the polygon's box, of about one cell per point, each cell listing the points or the
// segments that touch it: a test near a place looks only at what lies there, so that each test costs about
// the same however many points the polygon has.
class Grid {
public:
    Grid(P2 lo, P2 hi, size_t items) : x0_(lo.x), y0_(lo.y) {
        double w = hi.x - lo.x, h = hi.y - lo.y, cells = double(std::clamp<size_t>(items, 1, MaxCells));
        double across = w > 0 && h > 0 ? std::sqrt(cells * w / h) : w > 0 ? cells : 1;
        columns_ = int(std::clamp(std::round(across), 1.0, cells));
        rows_ = h > 0 ? int(std::clamp(std::round(cells / columns_), 1.0, cells)) : 1;
        cellWidth_ = w / columns_;
        cellHeight_ = h / rows_;
        if (!(cellWidth_ > 0))
            columns_ = 1, cellWidth_ = 1;
        if (!(cellHeight_ > 0))
            rows_ = 1, cellHeight_ = 1;
        head_.assign(size_t(columns_) * size_t(rows_), 0);
    }
    int columns() const { return columns_; }
    int column(double x) const {
        return int(std::clamp(std::floor((x - x0_) / cellWidth_), 0.0, columns_ - 1.0));
    }
    int row(double y) const { return int(std::clamp(std::floor((y - y0_) / cellHeight_), 0.0, rows_ - 1.0)); }
    // Where a column begins and ends, and where a row begins, at the bottom.
    double left(int column) const { return x0_ + column * cellWidth_; }
    double right(int column) const { return x0_ + (column + 1) * cellWidth_; }
    double bottom(int row) const { return y0_ + row * cellHeight_; }
    void add(uint32_t item, P2 p) { link(column(p.x), row(p.y), item); }
    // A segment in every cell it passes through, and in `margin` more columns on either side of them.
    void add(uint32_t item, P2 a, P2 b, int margin) {
        for (int r = row(std::min(a.y, b.y)), last = row(std::max(a.y, b.y)); r <= last; ++r) {
            auto [x0, x1] = span(a, b, r);
            for (int c = std::max(column(x0) - margin, 0), end = std::min(column(x1) + margin, columns_ - 1);
                 c <= end; ++c)
                link(c, r, item);
        }
    }
    // Calls f as each does with the items of the cells a triangle passes through, row by row: a long thin
    // triangle looks at far fewer cells than its box holds.
    template <class F> bool each(P2 a, P2 b, P2 c, F f) const {
        for (int r = row(std::min({a.y, b.y, c.y})), last = row(std::max({a.y, b.y, c.y})); r <= last; ++r) {
            // Where a band crosses the triangle, it crosses its edges at the ends.
            double x0 = INFINITY, x1 = -INFINITY, bottom = y0_ + r * cellHeight_, top = bottom + cellHeight_;
            for (auto [p, q] : {std::pair{a, b}, std::pair{b, c}, std::pair{c, a}})
                if (std::max(p.y, q.y) >= bottom && std::min(p.y, q.y) <= top) {
                    auto [from, to] = span(p, q, r);
                    x0 = std::min(x0, from);
                    x1 = std::max(x1, to);
                }
            if (x0 <= x1 && !each(column(x0), r, column(x1), r, f))
                return false;
        }
        return true;
    }
    // Calls f with each item listed in the cells of the columns and rows given, while it answers true;
    // false when f stopped it. An item in several of the cells comes once for each.
    template <class F> bool each(int c0, int r0, int c1, int r1, F f) const {
        for (int r = std::max(r0, 0); r <= std::min(r1, rows_ - 1); ++r)
            for (int c = std::max(c0, 0); c <= std::min(c1, columns_ - 1); ++c)
                for (uint32_t e = head_[size_t(r) * size_t(columns_) + size_t(c)]; e; e = next_[e - 1])
                    if (!f(item_[e - 1]))
                        return false;
        return true;
    }
    // About how many cells a segment passes through.
    size_t crossings(P2 a, P2 b) const {
        return size_t(std::abs(column(b.x) - column(a.x)) + std::abs(row(b.y) - row(a.y)) + 1);
    }
    // The cells of a box, counted.
    size_t cellsOf(P2 lo, P2 hi) const {
        return size_t(column(hi.x) - column(lo.x) + 1) * size_t(row(hi.y) - row(lo.y) + 1);
    }
    template <class F> bool each(P2 lo, P2 hi, F f) const {
        return each(column(lo.x), row(lo.y), column(hi.x), row(hi.y), f);
    }

private:
    // The least and the most x of a segment in a row's band of y.
    std::pair<double, double> span(P2 a, P2 b, int r) const {
        double x0 = std::min(a.x, b.x), x1 = std::max(a.x, b.x);
        if (a.y == b.y)
            return {x0, x1};
        double ylo = std::min(a.y, b.y), yhi = std::max(a.y, b.y);
        double from = std::clamp(y0_ + r * cellHeight_, ylo, yhi),
               to = std::clamp(y0_ + (r + 1) * cellHeight_, ylo, yhi);
        double xa = a.x + (from - a.y) * (b.x - a.x) / (b.y - a.y),
               xb = a.x + (to - a.y) * (b.x - a.x) / (b.y - a.y);
        return {std::clamp(std::min(xa, xb), x0, x1), std::clamp(std::max(xa, xb), x0, x1)};
    }
    void link(int c, int r, uint32_t item) {
        uint32_t& head = head_[size_t(r) * size_t(columns_) + size_t(c)];
        item_.push_back(item);
        next_.push_back(head);
        head = uint32_t(item_.size());
    }

    double x0_, y0_, cellWidth_ = 1, cellHeight_ = 1;
    int columns_ = 1, rows_ = 1;
    std::vector<uint32_t> head_;        // per cell: its last entry, counted from 1; 0 for none
    std::vector<uint32_t> item_, next_; // per entry: its item, and the cell's entry before it
};

// The items a grid of `count` segments is sized for: one cell a segment, fewer where the segments are long
// (spikes, a fan's spokes), so that the entries stay about linear in the segments. `segment(k)` gives the
// ends of segment k.
template <class Segment> size_t edgeGridItems(size_t count, P2 lo, P2 hi, Segment segment) {
    Grid fine(lo, hi, count);
    double entries = 0;
    for (size_t k = 0; k < count; ++k) {
        auto [a, b] = segment(k);
        entries += double(fine.crossings(a, b) + 2);
    }
    // Each side of a coarser grid's cell spans `f` fine ones: an edge crosses about f times fewer.
    double f = entries / double(EdgeEntriesPerPoint * std::max<size_t>(count, 1));
    return f <= 1 ? count : std::max<size_t>(1, size_t(double(count) / (f * f)));
}

// Whether two edges of the loops cross, each through the inside of the other (edges that only touch or run
// along each other do not): a polygon that crosses itself has no inside to fill. False when the search
// gives up before it found a crossing.
bool loopsCross(const std::vector<std::vector<P2>>& loops, P2 lo, P2 hi) {
    std::vector<std::pair<P2, P2>> edges;
    for (const auto& loop : loops)
        for (size_t i = 0, n = loop.size(); n >= 3 && i < n; ++i)
            edges.push_back({loop[i], loop[(i + 1) % n]});
    Grid grid(lo, hi, edgeGridItems(edges.size(), lo, hi, [&](size_t e) { return edges[e]; }));
    for (size_t e = 0; e < edges.size(); ++e)
        grid.add(uint32_t(e), edges[e].first, edges[e].second, 0);
    auto sides = [](double u, double v) {
        return (u > 0 && v < 0) || (u < 0 && v > 0);
    };
    size_t budget = CrossingTestsPerEdge * edges.size();
    std::vector<uint32_t> cell;
    for (int r = 0, rows = grid.row(hi.y); r <= rows; ++r)
        for (int c = 0; c < grid.columns(); ++c) {
            cell.clear();
            grid.each(c, r, c, r, [&](uint32_t e) {
                cell.push_back(e);
                return true;
            });
            for (size_t i = 0; i < cell.size(); ++i)
                for (size_t j = i + 1; j < cell.size(); ++j) {
                    if (budget-- == 0)
                        return false;
                    auto [a, b] = edges[cell[i]];
                    auto [p, q] = edges[cell[j]];
                    if (sides(cross2(a, b, p), cross2(a, b, q)) && sides(cross2(p, q, a), cross2(p, q, b)))
                        return true;
                }
        }
    return false;
}

// The polygon as a ring of nodes linked both ways, each node at a point of the loops: a hole is spliced in
// through a bridge whose two ends are passed twice, by nodes of their own at the same points.
struct Ring {
    std::vector<uint32_t> point, before, after;

    uint32_t add(uint32_t p) {
        point.push_back(p);
        before.push_back(0);
        after.push_back(0);
        return uint32_t(point.size() - 1);
    }
};

// A point added where a hole's bridge meets an edge of a loop: on the edge from the loops' point `edge` to
// the one that follows it in its loop, a share `t` of the way along.
struct Split {
    uint32_t edge;
    double t;
};

// Cuts a polygon of outline and holes into triangles: the holes spliced in through bridges found in a grid
// of the edges, then ears clipped, tested against a grid of the points where the polygon turns back.
class EarClipper {
public:
    // `following` gives, for each of the loops' points, the one after it in its loop.
    EarClipper(std::vector<P2>& at, std::vector<uint32_t> following, P2 lo, P2 hi)
        : at_(at), originals_(uint32_t(at.size())), following_(std::move(following)), lo_(lo), hi_(hi),
          points_(lo, hi, at.size()), edges_(lo, hi, edgeGridItems(at.size(), lo, hi, [&](size_t k) {
                                                 return std::pair{at[k], at[following_[k]]};
                                             })) {}

    // The points added where bridges meet edges, in the order of their indices after the loops' points.
    const std::vector<Split>& splits() const { return splits_; }

    // The outline's nodes, for the points from the first given, linked counter-clockwise.
    void outline(uint32_t first, size_t count, bool reversed) {
        start_ = link(first, count, reversed);
        for (uint32_t k = start_, n = 0; n < count; k = ring_.after[k], ++n)
            enter(k);
    }

    // Splices a hole (clockwise) in through a bridge from its rightmost point to a point of the polygon that
    // it sees, so that one ring holds both. A hole that finds none (it lies outside) is left out.
    void hole(uint32_t first, size_t count, bool reversed) {
        uint32_t m = link(first, count, reversed);
        for (uint32_t k = ring_.after[m], n = 1; n < count; k = ring_.after[k], ++n)
            if (at(k).x > at(m).x)
                m = k;
        P2 M = at(m);
        uint32_t bridge = bridgeFrom(M);
        if (bridge == None)
            return;
        if (bridge >= Hit) {
            // The bridge ends on an edge, which is split there: nothing lies between the edge and M.
            bridge = split(bridge - Hit, M.y);
        }
        // Of the passes through the bridge's point, the one whose inside the bridge enters.
        P2 B = at(bridge);
        points_.each(B, B, [&](uint32_t k) {
            if (!same(at(k), B) || !locallyInside(k, M))
                return true;
            bridge = k;
            return false;
        });
        // bridge -> m ... (the hole) ... -> m' -> bridge' -> what followed the bridge.
        uint32_t last = ring_.before[m], m2 = ring_.add(ring_.point[m]), b2 = ring_.add(ring_.point[bridge]);
        uint32_t following = ring_.after[bridge];
        joint(bridge, m);
        joint(last, m2);
        joint(m2, b2);
        joint(b2, following);
        // The bridge's old edge runs on from its second pass.
        edgeFrom_[outEdge_[bridge]] = b2;
        outEdge_.resize(ring_.point.size(), None);
        outEdge_[b2] = outEdge_[bridge];
        for (uint32_t k = m; k != b2; k = ring_.after[k])
            enter(k);
        points_.add(b2, B);
        addEdge(bridge);
    }

    // Clips the ears of the ring; false, with nothing appended, when none is left before the end and the
    // loops cross.
    bool clip(const std::vector<std::vector<P2>>& loops, std::vector<uint32_t>& out);

private:
    class Ears;
    static constexpr uint32_t None = UINT32_MAX;
    // Answers of bridgeFrom from here up name the node whose edge a bridge meets.
    static constexpr uint32_t Hit = UINT32_MAX / 2;

    P2 at(uint32_t node) const { return at_[ring_.point[node]]; }
    void joint(uint32_t a, uint32_t b) {
        ring_.after[a] = b;
        ring_.before[b] = a;
    }
    // Links a loop's points, from the first given, into a ring of as many nodes, reversed or not; answers
    // its first node.
    uint32_t link(uint32_t first, size_t count, bool reversed) {
        uint32_t base = uint32_t(ring_.point.size());
        for (size_t k = 0; k < count; ++k)
            ring_.add(first + uint32_t(k));
        for (size_t k = 0; k < count; ++k) {
            uint32_t a = base + uint32_t(k), b = base + uint32_t((k + 1) % count);
            reversed ? joint(b, a) : joint(a, b);
        }
        return base;
    }
    // A node of the polygon, with the edge that leaves it, into the grids.
    void enter(uint32_t node) {
        points_.add(node, at(node));
        addEdge(node);
    }
    void addEdge(uint32_t node) {
        outEdge_.resize(ring_.point.size(), None);
        outEdge_[node] = uint32_t(edgeFrom_.size());
        edgeFrom_.push_back(node);
        // A ray along a row never crosses a level edge: bridges run level, often across the whole polygon.
        if (at(node).y != at(ring_.after[node]).y)
            edges_.add(outEdge_[node], at(node), at(ring_.after[node]), 1);
    }
    uint32_t bridgeFrom(P2 M) const;
    uint32_t hiddenBehind(P2 M, P2 hit, uint32_t bridge) const;
    // The loops' point at which the edge from node u to node v starts in its loop, or None when the edge is
    // a bridge.
    uint32_t loopEdge(uint32_t u, uint32_t v) const {
        uint32_t p = ring_.point[u], q = ring_.point[v];
        auto on = [&](uint32_t split, uint32_t other) {
            uint32_t e = splits_[split - originals_].edge;
            return (other >= originals_ && splits_[other - originals_].edge == e) || other == e ||
                           other == following_[e]
                       ? e
                       : None;
        };
        if (p >= originals_)
            return on(p, q);
        if (q >= originals_)
            return on(q, p);
        return following_[p] == q ? p : following_[q] == p ? q : None;
    }
    // Adds a point where the ray from a hole's rightmost point, at height y, meets the edge leaving node u,
    // and a node for it between u and the next: answers that node.
    uint32_t split(uint32_t u, double y) {
        uint32_t v = ring_.after[u], e = loopEdge(u, v);
        P2 a = at_[e], b = at_[following_[e]];
        double t = (y - a.y) / (b.y - a.y);
        P2 hit{a.x + t * (b.x - a.x), y};
        // Rounding must not put the point past the ends of the piece it splits.
        P2 p = at(u), q = at(v);
        hit.x = std::clamp(hit.x, std::min(p.x, q.x), std::max(p.x, q.x));
        splits_.push_back({e, t});
        at_.push_back(hit);
        uint32_t s = ring_.add(uint32_t(at_.size() - 1));
        joint(s, v);
        joint(u, s);
        enter(s);
        return s;
    }
    // Whether the segment from the node to p leaves it into the polygon's inside, between the node's two
    // edges: a point that the polygon passes twice (the end of another hole's bridge) is entered only on
    // one of its passes.
    bool locallyInside(uint32_t node, P2 p) const {
        P2 prev = at(ring_.before[node]), v = at(node), next = at(ring_.after[node]);
        if (cross2(prev, v, next) >= 0) // convex: the inside lies between the edges
            return cross2(v, next, p) >= 0 && cross2(v, p, prev) >= 0;
        return cross2(v, prev, p) <= 0 || cross2(v, p, next) <= 0;
    }

    std::vector<P2>& at_;
    uint32_t originals_;
    std::vector<uint32_t> following_;
    std::vector<Split> splits_;
    P2 lo_, hi_;
    Ring ring_;
    uint32_t start_ = None;
    Grid points_, edges_;
    std::vector<uint32_t> edgeFrom_, outEdge_; // per edge its first node; per node the edge leaving it
};

// Where a bridge from M (a hole's rightmost point) goes: the nearest edge of a loop that a ray from M to
// the right meets (Hit + the node it leaves), a point of the polygon on that ray before it, or, when the
// ray meets another bridge first, the end of that bridge that M sees.
uint32_t EarClipper::bridgeFrom(P2 M) const {
    // The grid of edges may be coarser than that of the points: the points of each of its cells on the ray
    // are looked at in the finer grid. A point of the polygon on the ray before the first edge it crosses
    // is seen straight ahead.
    double nearest = INFINITY, ahead = INFINITY;
    uint32_t bridge = None, straight = None, crossed = None;
    P2 hit{};
    for (int c = edges_.column(M.x), r = edges_.row(M.y); c < edges_.columns(); ++c) {
        edges_.each(c, r, c, r, [&](uint32_t e) {
            uint32_t u = edgeFrom_[e], v = ring_.after[u];
            P2 a = at(u), b = at(v);
            if ((a.y > M.y) == (b.y > M.y))
                return true;
            double x = a.x + (M.y - a.y) * (b.x - a.x) / (b.y - a.y);
            if (x >= M.x && x < nearest) {
                nearest = x;
                hit = {x, M.y};
                bridge = a.x > b.x ? u : v;
                crossed = u;
            }
            return true;
        });
        int pointsRow = points_.row(M.y);
        points_.each(points_.column(std::max(M.x, edges_.left(c))), pointsRow,
                     points_.column(edges_.right(c)), pointsRow, [&](uint32_t k) {
                         P2 q = at(k);
                         if (q.y == M.y && q.x >= M.x && q.x < ahead)
                             ahead = q.x, straight = k;
                         return true;
                     });
        if (std::min(nearest, ahead) <= edges_.right(c))
            break;
    }
    if (straight != None && ahead <= nearest)
        return straight;
    if (bridge == None) {
        // No edge to the right: M lies on the outline, or outside it. The nearest point around it, if any.
        double best = INFINITY;
        int c = points_.column(M.x), r = points_.row(M.y);
        points_.each(c - 1, r - 1, c + 1, r + 1, [&](uint32_t k) {
            double d = std::hypot(at(k).x - M.x, at(k).y - M.y);
            if (d < best)
                best = d, bridge = k;
            return true;
        });
        return bridge;
    }
    // A corner on the ray is gone to itself: rounding may put the crossing a little off it.
    for (uint32_t k : {crossed, ring_.after[crossed]})
        if (at(k).y == M.y)
            return k;
    if (loopEdge(crossed, ring_.after[crossed]) != None)
        return Hit + crossed;
    return hiddenBehind(M, hit, bridge);
}

// Of the points of the polygon in the triangle (M, hit, the bridge's point), the one that a bridge from M
// may go to in its place.
uint32_t EarClipper::hiddenBehind(P2 M, P2 hit, uint32_t bridge) const {
    // A point of the polygon inside the triangle (M, hit, bridge point) would hide the bridge: the one
    // nearest in angle to the ray is seen, and of equal angles the nearest. The rows are looked at from the
    // ray's outwards, until none can hold a point nearer in angle than the best found.
    P2 P = at(bridge);
    double bestAngle = std::atan2(std::fabs(P.y - M.y), P.x - M.x),
           bestDistance = std::hypot(P.x - M.x, P.y - M.y);
    bool up = cross2(M, hit, P) >= 0;
    double reach = std::max(hit.x, P.x);
    int c0 = points_.column(M.x), c1 = points_.column(reach), first = points_.row(M.y),
        last = points_.row(P.y);
    // Rows towards P's (the ray and P may lie in one row, or rounding may put P on the ray).
    int step = last >= first ? 1 : -1;
    for (int r = first;; r += step) {
        double gap = r == first ? 0 : std::fabs(points_.bottom(step > 0 ? r : r + 1) - M.y);
        if (gap > 0 && std::atan2(gap, reach - M.x) > bestAngle)
            break;
        points_.each(c0, r, c1, r, [&](uint32_t k) {
            P2 q = at(k);
            if (q.x < M.x || same(q, P) || !(up ? inTriangle(q, M, hit, P) : inTriangle(q, M, P, hit)))
                return true;
            double angle = std::atan2(std::fabs(q.y - M.y), q.x - M.x),
                   distance = std::hypot(q.x - M.x, q.y - M.y);
            if (angle < bestAngle || (angle == bestAngle && distance < bestDistance))
                bestAngle = angle, bestDistance = distance, bridge = k;
            return true;
        });
        if (r == last)
            break;
    }
    return bridge;
}

// One clipping of the ring: which places of the polygon are reflex and where, and the ears waiting.
class EarClipper::Ears {
public:
    Ears(EarClipper& clipper, std::vector<uint32_t>& out)
        : clipper_(clipper), point_(clipper.ring_.point), before_(clipper.ring_.before),
          after_(clipper.ring_.after), out_(out), appended_(out.size()), place_(point_.size()),
          where_(placesOf(place_)), bounds_(reflexBounds()),
          reflexGrid_(bounds_.lo, bounds_.hi, std::min(where_.size(), bounds_.count)),
          reflexAt_(where_.size()), reflex_(point_.size()), removed_(point_.size()), gridded_(where_.size()),
          listed_(where_.size()), version_(point_.size()) {}

    bool clip(const std::vector<std::vector<P2>>& loops);

private:
    struct Bounds {
        P2 lo, hi;
        size_t count; // the reflex nodes at the start
    };

    P2 at(uint32_t node) const { return clipper_.at(node); }
    // The nodes where the polygon turns back: only these can lie in an ear (a point where it turns on that
    // lies on the ear's side leaves it whole). Cutting an ear only sharpens its neighbours' turns, but a
    // cut made where no ear is left may turn them back.
    // The grid and the list hold places, not nodes: the nodes at one place (a star's centre, passed by
    // every spike) hide the same ears, and are looked at once, with the count of those still reflex.
    std::vector<P2> placesOf(std::vector<uint32_t>& place) const;
    // The grid spans the places reflex at the start, which may crowd a small part of the polygon (the
    // inner corners of a star): over the whole polygon, they would fill few cells, each with many. A place
    // that turns reflex later outside it (only cuts made where no ear is left turn places back) is kept in
    // a list of its own, looked at by every ear.
    Bounds reflexBounds() const;
    bool reflexNow(uint32_t k) const { return cross2(at(before_[k]), at(k), at(after_[k])) <= 0; }
    bool inGrid(P2 q) const {
        return q.x >= bounds_.lo.x && q.x <= bounds_.hi.x && q.y >= bounds_.lo.y && q.y <= bounds_.hi.y;
    }
    void unreflex(uint32_t k) {
        reflex_[k] = false;
        --reflexCount_;
        --reflexAt_[place_[k]];
    }
    void update(uint32_t k);
    bool isEar(uint32_t i);
    void look(uint32_t k) {
        if (isEar(k))
            ears_.push_back({k, version_[k]});
    }
    void cut(uint32_t i);
    // What is left, from where the clipping stopped: three points, or the rest of a polygon with no ear,
    // as a fan.
    void fanRest();

    EarClipper& clipper_;
    const std::vector<uint32_t>&point_, &before_, &after_;
    std::vector<uint32_t>& out_;
    const size_t appended_;
    std::vector<uint32_t> place_;
    std::vector<P2> where_;
    Bounds bounds_;
    Grid reflexGrid_;
    std::vector<uint32_t> reflexList_, reflexAt_, outside_;
    std::vector<char> reflex_, removed_, gridded_, listed_;
    size_t reflexCount_ = 0;
    // The ears waiting, in the order found; an entry is stale once its node's triangle changed. Ears are
    // taken round the ring, each neighbour of a cut one looked at again after the others: cut in a row,
    // they would fan out from one point into ever longer triangles.
    std::vector<std::pair<uint32_t, uint32_t>> ears_; // node, its triangle's version
    std::vector<uint32_t> version_;
    size_t next_ = 0, left_ = 0;
    uint32_t at0_ = None;
};

std::vector<P2> EarClipper::Ears::placesOf(std::vector<uint32_t>& place) const {
    size_t n = place.size();
    std::vector<P2> where;
    std::vector<uint32_t> order(n);
    for (uint32_t k = 0; k < n; ++k)
        order[k] = k;
    std::sort(order.begin(), order.end(), [&](uint32_t u, uint32_t v) {
        P2 p = at(u), q = at(v);
        return p.x != q.x ? p.x < q.x : p.y < q.y;
    });
    for (size_t k = 0; k < n; ++k) {
        if (k == 0 || !same(at(order[k]), where.back()))
            where.push_back(at(order[k]));
        place[order[k]] = uint32_t(where.size() - 1);
    }
    return where;
}

EarClipper::Ears::Bounds EarClipper::Ears::reflexBounds() const {
    Bounds b{{INFINITY, INFINITY}, {-INFINITY, -INFINITY}, 0};
    for (uint32_t k = clipper_.start_;; k = after_[k]) {
        if (reflexNow(k)) {
            ++b.count;
            P2 q = at(k);
            b.lo = {std::min(b.lo.x, q.x), std::min(b.lo.y, q.y)};
            b.hi = {std::max(b.hi.x, q.x), std::max(b.hi.y, q.y)};
        }
        if (after_[k] == clipper_.start_)
            break;
    }
    if (b.count == 0)
        b.lo = b.hi = clipper_.lo_;
    return b;
}

void EarClipper::Ears::update(uint32_t k) {
    bool now = reflexNow(k);
    if (now == bool(reflex_[k]))
        return;
    if (!now)
        return unreflex(k);
    reflex_[k] = true;
    ++reflexCount_;
    uint32_t p = place_[k];
    ++reflexAt_[p];
    if (!gridded_[p]) {
        gridded_[p] = true;
        inGrid(where_[p]) ? reflexGrid_.add(p, where_[p]) : outside_.push_back(p);
    }
    if (!listed_[p])
        listed_[p] = true, reflexList_.push_back(p);
}

// Whether the node is an ear: it turns on (a point in line with its neighbours goes without a triangle),
// and no reflex node other than its neighbours lies in its triangle.
bool EarClipper::Ears::isEar(uint32_t i) {
    uint32_t prev = before_[i], next = after_[i];
    P2 a = at(prev), b = at(i), c = at(next);
    double turn = cross2(a, b, c);
    if (turn < 0)
        return false;
    if (turn == 0 || reflexCount_ == 0)
        return true;
    // The ear's own corners are passed by its neighbours: a reflex node there hides nothing.
    auto hides = [&](uint32_t p) {
        if (!reflexAt_[p])
            return false;
        P2 q = where_[p];
        return !same(q, a) && !same(q, b) && !same(q, c) && inTriangle(q, a, b, c);
    };
    P2 lo{std::min({a.x, b.x, c.x}), std::min({a.y, b.y, c.y})},
        hi{std::max({a.x, b.x, c.x}), std::max({a.y, b.y, c.y})};
    // A large ear among few reflex places: the list costs less than the cells.
    if (reflexGrid_.cellsOf(lo, hi) > reflexList_.size()) {
        if (reflexList_.size() > 2 * reflexCount_ + 64)
            std::erase_if(reflexList_, [&](uint32_t p) { return !reflexAt_[p] && !(listed_[p] = false); });
        return std::none_of(reflexList_.begin(), reflexList_.end(), hides);
    }
    return std::none_of(outside_.begin(), outside_.end(), hides) &&
           reflexGrid_.each(a, b, c, [&](uint32_t k) { return !hides(k); });
}

void EarClipper::Ears::cut(uint32_t i) {
    uint32_t prev = before_[i], following = after_[i];
    if (cross2(at(prev), at(i), at(following)) != 0)
        out_.insert(out_.end(), {point_[prev], point_[i], point_[following]});
    clipper_.joint(prev, following);
    removed_[i] = true;
    if (reflex_[i])
        unreflex(i);
    --left_;
    for (uint32_t k : {prev, following}) {
        ++version_[k];
        update(k);
    }
    if (left_ > 3)
        for (uint32_t k : {prev, following})
            look(k);
}

bool EarClipper::Ears::clip(const std::vector<std::vector<P2>>& loops) {
    at0_ = clipper_.start_;
    for (uint32_t k = clipper_.start_;; k = after_[k]) {
        ++left_;
        update(k);
        if (after_[k] == clipper_.start_)
            break;
    }
    int failedPasses = 0, rounds = 0;
    bool crossingSought = false;
    while (left_ > 3) {
        if (next_ == ears_.size()) {
            // None waiting: look round the whole ring again, as a cut far away may have freed an ear.
            if (++rounds > MaxRounds)
                break;
            ears_.clear();
            next_ = 0;
            for (uint32_t k = at0_, m = 0; m < left_; k = after_[k], ++m)
                look(k);
            if (!ears_.empty())
                continue;
            if (!crossingSought) {
                crossingSought = true;
                if (loopsCross(loops, clipper_.lo_, clipper_.hi_)) {
                    out_.resize(appended_);
                    return false;
                }
            }
            // A polygon that has no ear left (rounding took them) is cut where it is, a few times.
            if (++failedPasses > MaxFailedPasses)
                break;
            uint32_t k = at0_;
            at0_ = after_[k];
            cut(k);
            continue;
        }
        auto [i, seen] = ears_[next_++];
        if (removed_[i] || seen != version_[i])
            continue;
        at0_ = after_[i];
        cut(i);
    }
    fanRest();
    return true;
}

void EarClipper::Ears::fanRest() {
    for (uint32_t k = after_[at0_]; after_[k] != at0_; k = after_[k])
        if (cross2(at(at0_), at(k), at(after_[k])) != 0)
            out_.insert(out_.end(), {point_[at0_], point_[k], point_[after_[k]]});
}

bool EarClipper::clip(const std::vector<std::vector<P2>>& loops, std::vector<uint32_t>& out) {
    return Ears(*this, out).clip(loops);
}

// The points added where bridges meet edges put into their loops, each on its edge in order along it, and
// the triangles' indices from `from` on renumbered to match. `added(k)` gives the point of split k.
template <class Point, class Added>
void insertSplits(std::vector<std::vector<Point>>& loops, const std::vector<Split>& splits, Added added,
                  std::vector<uint32_t>& out, size_t from) {
    if (splits.empty())
        return;
    uint32_t originals = 0;
    for (const auto& loop : loops)
        originals += uint32_t(loop.size());
    std::vector<uint32_t> order(splits.size());
    for (uint32_t k = 0; k < order.size(); ++k)
        order[k] = k;
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        return splits[a].edge != splits[b].edge ? splits[a].edge < splits[b].edge : splits[a].t < splits[b].t;
    });
    std::vector<uint32_t> renumbered(originals + splits.size());
    uint32_t old = 0, now = 0;
    size_t next = 0;
    for (auto& loop : loops) {
        // A loop no bridge met keeps its points: only their numbers move.
        if (next == order.size() || splits[order[next]].edge >= old + loop.size()) {
            for (size_t k = 0; k < loop.size(); ++k)
                renumbered[old++] = now++;
            continue;
        }
        std::vector<Point> points;
        points.reserve(loop.size());
        for (const Point& p : loop) {
            renumbered[old] = now++;
            points.push_back(p);
            for (; next < order.size() && splits[order[next]].edge == old; ++next) {
                renumbered[originals + order[next]] = now++;
                points.push_back(added(order[next]));
            }
            ++old;
        }
        loop = std::move(points);
    }
    for (size_t k = from; k < out.size(); ++k)
        out[k] = renumbered[out[k]];
}

// The first point of each loop, counted through the loops in order, and the count of all after the last.
template <class Point> std::vector<uint32_t> loopFirsts(const std::vector<std::vector<Point>>& loops) {
    std::vector<uint32_t> firsts{0};
    for (const auto& loop : loops)
        firsts.push_back(firsts.back() + uint32_t(loop.size()));
    return firsts;
}

bool triangulateDistinct(std::vector<std::vector<P2>>& loops, std::vector<uint32_t>& out,
                         std::vector<Split>& splits) {
    std::vector<P2> at;
    P2 lo{INFINITY, INFINITY}, hi{-INFINITY, -INFINITY};
    for (const auto& loop : loops)
        for (const P2& p : loop) {
            if (!std::isfinite(p.x) || !std::isfinite(p.y))
                return false;
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
            at.push_back(p);
        }
    if (at.empty())
        return true;
    if (!(std::max(hi.x, hi.y) - std::min(lo.x, lo.y) <= MaxExtent))
        return false;
    if (loops[0].size() < 3)
        return true;
    // The outline runs counter-clockwise, the holes clockwise: a loop the other way round is linked reversed.
    const std::vector<uint32_t> firsts = loopFirsts(loops);
    auto reversed = [&](size_t l) {
        return (l == 0) != (signedArea(loops[l]) > 0);
    };
    std::vector<uint32_t> following(at.size());
    for (size_t l = 0; l < loops.size(); ++l)
        for (uint32_t k = firsts[l]; k < firsts[l + 1]; ++k)
            following[k] = k + 1 < firsts[l + 1] ? k + 1 : firsts[l];
    EarClipper clipper(at, std::move(following), lo, hi);
    clipper.outline(0, loops[0].size(), reversed(0));
    // Holes from right to left: each bridge then runs to a part of the polygon already spliced.
    std::vector<std::pair<double, size_t>> rightmost;
    for (size_t h = 1; h < loops.size(); ++h)
        if (loops[h].size() >= 3) {
            double x = -INFINITY;
            for (const P2& p : loops[h])
                x = std::max(x, p.x);
            rightmost.push_back({-x, h});
        }
    std::sort(rightmost.begin(), rightmost.end());
    for (const auto& [x, h] : rightmost)
        clipper.hole(firsts[h], loops[h].size(), reversed(h));
    size_t from = out.size();
    if (!clipper.clip(loops, out))
        return false;
    splits = clipper.splits();
    uint32_t originals = firsts.back();
    insertSplits(
        loops, splits, [&](uint32_t k) { return at[originals + k]; }, out, from);
    return true;
}

// A hole given twice takes nothing more away: the copies are left out before anything is built of their
// points, so that a face of many copies of one hole costs what the hole alone does. The triangles and the
// added points are numbered as if the copies had been there.
bool triangulate(std::vector<std::vector<P2>>& loops, std::vector<uint32_t>& out,
                 std::vector<Split>& splits) {
    LoopSet holes;
    std::vector<size_t> kept{0};
    for (size_t h = 1; h < loops.size(); ++h)
        if (loops[h].size() < 3 || holes.insert(loops[h]))
            kept.push_back(h);
    if (loops.empty() || kept.size() == loops.size())
        return triangulateDistinct(loops, out, splits);
    std::vector<std::vector<P2>> distinct;
    for (size_t l : kept)
        distinct.push_back(loops[l]);
    const std::vector<uint32_t> firstsBefore = loopFirsts(loops), distinctBefore = loopFirsts(distinct);
    size_t from = out.size();
    if (!triangulateDistinct(distinct, out, splits))
        return false;
    const std::vector<uint32_t> distinctAfter = loopFirsts(distinct);
    for (size_t k = 0; k < kept.size(); ++k)
        loops[kept[k]] = std::move(distinct[k]);
    const std::vector<uint32_t> firstsAfter = loopFirsts(loops);
    // A point of the distinct loops, as numbered in them, to its number in all the loops.
    auto renumber = [&](uint32_t p, const std::vector<uint32_t>& distinctFirsts,
                        const std::vector<uint32_t>& allFirsts) {
        if (p >= distinctFirsts.back()) // a point added past the loops' own
            return allFirsts.back() + (p - distinctFirsts.back());
        size_t l = size_t(std::upper_bound(distinctFirsts.begin(), distinctFirsts.end(), p) -
                          distinctFirsts.begin()) -
                   1;
        return allFirsts[kept[l]] + (p - distinctFirsts[l]);
    };
    for (size_t k = from; k < out.size(); ++k)
        out[k] = renumber(out[k], distinctAfter, firstsAfter);
    for (Split& split : splits)
        split.edge = renumber(split.edge, distinctBefore, firstsBefore);
    return true;
}

} // namespace

bool triangulate(std::vector<std::vector<P2>>& loops, std::vector<uint32_t>& out) {
    std::vector<Split> splits;
    return triangulate(loops, out, splits);
}

bool triangulateFace(std::vector<std::vector<Vec3>>& loops, std::vector<uint32_t>& out) {
    if (loops.empty() || loops[0].size() < 3)
        return true;
    const std::vector<Vec3>& outer = loops[0];
    for (const auto& loop : loops)
        for (const Vec3& p : loop)
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
                return false;
    if (loops.size() == 1 && outer.size() == 3) {
        out.insert(out.end(), {0, 1, 2});
        return true;
    }
    // Newell's normal picks the axis the face is flattened along.
    Vec3 normal;
    for (size_t i = 0, n = outer.size(); i < n; ++i) {
        Vec3 p = outer[i], q = outer[(i + 1) % n];
        normal =
            normal + Vec3{(p.y - q.y) * (p.z + q.z), (p.z - q.z) * (p.x + q.x), (p.x - q.x) * (p.y + q.y)};
    }
    double ax = std::fabs(normal.x), ay = std::fabs(normal.y), az = std::fabs(normal.z);
    int drop = ax >= ay && ax >= az ? 0 : ay >= az ? 1 : 2;
    std::vector<std::vector<P2>> flat;
    for (const auto& loop : loops) {
        flat.emplace_back();
        for (const Vec3& p : loop)
            flat.back().push_back(drop == 0 ? P2{p.y, p.z} : drop == 1 ? P2{p.z, p.x} : P2{p.x, p.y});
    }
    std::vector<Split> splits;
    if (!triangulate(flat, out, splits))
        return false;
    if (splits.empty())
        return true;
    // The triangles are numbered for the flat loops already: the loops in space take the same points, each
    // the same share of the way along its edge.
    const std::vector<uint32_t> firsts = loopFirsts(loops);
    std::vector<uint32_t> renumbered;
    insertSplits(
        loops, splits,
        [&](uint32_t k) {
            const Split& s = splits[k];
            size_t l = size_t(std::upper_bound(firsts.begin(), firsts.end(), s.edge) - firsts.begin()) - 1;
            const std::vector<Vec3>& loop = loops[l];
            size_t at = s.edge - firsts[l];
            Vec3 from = loop[at], to = loop[(at + 1) % loop.size()];
            return from + (to - from) * s.t;
        },
        renumbered, 0);
    return true;
}

} // namespace pelorin
