#include "platform/pelorin/Triangulation.h"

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

bool inTriangle(P2 p, P2 a, P2 b, P2 c) {
    return cross2(a, b, p) >= 0 && cross2(b, c, p) >= 0 && cross2(c, a, p) >= 0;
}

// Whether the segment from the polygon's vertex at i to p leaves it into the polygon's inside, between the
// vertex's two edges: a point that the polygon passes twice (the end of another hole's bridge) is entered
// only on one of its passes.
bool locallyInside(const std::vector<uint32_t>& polygon, size_t i, P2 p, const std::vector<P2>& at) {
    size_t n = polygon.size();
    P2 prev = at[polygon[(i + n - 1) % n]], v = at[polygon[i]], next = at[polygon[(i + 1) % n]];
    if (cross2(prev, v, next) >= 0) // convex: the inside lies between the edges
        return cross2(v, next, p) >= 0 && cross2(v, p, prev) >= 0;
    return cross2(v, prev, p) <= 0 || cross2(v, p, next) <= 0;
}

// Splices a hole (clockwise) into the polygon (counter-clockwise) through a bridge from the hole's
// rightmost point to a point of the polygon it sees, so that one loop holds both. A hole that finds no
// bridge is left out.
void bridgeHole(std::vector<uint32_t>& polygon, const std::vector<uint32_t>& hole,
                const std::vector<P2>& at) {
    size_t m = 0;
    for (size_t i = 1; i < hole.size(); ++i)
        if (at[hole[i]].x > at[hole[m]].x)
            m = i;
    P2 M = at[hole[m]];
    // The nearest edge that a ray from M to the right meets; its endpoint further right.
    double nearest = INFINITY;
    size_t bridge = SIZE_MAX;
    P2 hit{};
    for (size_t i = 0, n = polygon.size(); i < n; ++i) {
        P2 a = at[polygon[i]], b = at[polygon[(i + 1) % n]];
        if ((a.y > M.y) == (b.y > M.y))
            continue;
        double x = a.x + (M.y - a.y) * (b.x - a.x) / (b.y - a.y);
        if (x >= M.x && x < nearest) {
            nearest = x;
            hit = {x, M.y};
            bridge = a.x > b.x ? i : (i + 1) % n;
        }
    }
    if (bridge == SIZE_MAX) {
        double best = INFINITY;
        for (size_t i = 0; i < polygon.size(); ++i) {
            double d = std::hypot(at[polygon[i]].x - M.x, at[polygon[i]].y - M.y);
            if (d < best)
                best = d, bridge = i;
        }
    } else {
        // A point of the polygon inside the triangle (M, hit, bridge point) would hide the bridge: the one
        // nearest in angle to the ray is seen, and of equal angles the nearest.
        P2 P = at[polygon[bridge]];
        double bestAngle = std::atan2(std::fabs(P.y - M.y), P.x - M.x),
               bestDistance = std::hypot(P.x - M.x, P.y - M.y);
        for (size_t i = 0; i < polygon.size(); ++i) {
            P2 q = at[polygon[i]];
            if (q.x < M.x || same(q, P))
                continue;
            bool inside = cross2(M, hit, P) >= 0 ? inTriangle(q, M, hit, P) : inTriangle(q, M, P, hit);
            if (!inside)
                continue;
            double angle = std::atan2(std::fabs(q.y - M.y), q.x - M.x),
                   distance = std::hypot(q.x - M.x, q.y - M.y);
            if (angle < bestAngle || (angle == bestAngle && distance < bestDistance))
                bestAngle = angle, bestDistance = distance, bridge = i;
        }
    }
    if (bridge >= polygon.size())
        return;
    // Of the passes through the bridge's point, the one whose inside the bridge enters.
    P2 B = at[polygon[bridge]];
    for (size_t i = 0; i < polygon.size(); ++i)
        if (same(at[polygon[i]], B) && locallyInside(polygon, i, M, at)) {
            bridge = i;
            break;
        }
    std::vector<uint32_t> spliced;
    spliced.reserve(polygon.size() + hole.size() + 2);
    spliced.insert(spliced.end(), polygon.begin(), polygon.begin() + std::ptrdiff_t(bridge) + 1);
    for (size_t k = 0; k <= hole.size(); ++k)
        spliced.push_back(hole[(m + k) % hole.size()]);
    spliced.insert(spliced.end(), polygon.begin() + std::ptrdiff_t(bridge), polygon.end());
    polygon = std::move(spliced);
}

constexpr size_t MaxEarPoints = 4096;
// Passes round the polygon that find no ear before the rest is drawn as a fan: a polygon that crosses itself
// has none, and each pass costs the square of its points.
constexpr int MaxFailedPasses = 4;
// Coordinates further apart than this would overflow the products of the orientation tests.
constexpr double MaxExtent = 1e150;

} // namespace

bool triangulate(const std::vector<std::vector<P2>>& loops, std::vector<uint32_t>& out) {
    std::vector<P2> at;
    std::vector<uint32_t> polygon;
    std::vector<std::vector<uint32_t>> holes;
    double lo = INFINITY, hi = -INFINITY;
    for (const auto& loop : loops)
        for (const P2& p : loop) {
            if (!std::isfinite(p.x) || !std::isfinite(p.y))
                return false;
            lo = std::min({lo, p.x, p.y});
            hi = std::max({hi, p.x, p.y});
        }
    if (!(hi - lo <= MaxExtent))
        return lo > hi; // no points at all: nothing to draw, and nothing wrong
    for (size_t l = 0; l < loops.size(); ++l) {
        std::vector<uint32_t> loop;
        for (const P2& p : loops[l]) {
            loop.push_back(uint32_t(at.size()));
            at.push_back(p);
        }
        if (loop.size() < 3)
            continue;
        bool counterClockwise = signedArea(loops[l]) > 0;
        if ((l == 0) != counterClockwise)
            std::reverse(loop.begin(), loop.end());
        if (l == 0)
            polygon = std::move(loop);
        else
            holes.push_back(std::move(loop));
    }
    if (polygon.size() < 3)
        return true;
    // Clipping ears takes a time that grows with the square of the points: an outline of very many is
    // drawn as a fan of its outline alone.
    if (at.size() > MaxEarPoints) {
        for (size_t k = 1; k + 1 < polygon.size(); ++k)
            out.insert(out.end(), {polygon[0], polygon[k], polygon[k + 1]});
        return true;
    }
    std::vector<std::pair<double, size_t>> rightmost; // holes from right to left
    for (size_t h = 0; h < holes.size(); ++h) {
        double x = -INFINITY;
        for (uint32_t i : holes[h])
            x = std::max(x, at[i].x);
        rightmost.push_back({-x, h});
    }
    std::sort(rightmost.begin(), rightmost.end());
    for (const auto& [x, h] : rightmost)
        bridgeHole(polygon, holes[h], at);

    // The polygon as a ring of nodes linked both ways, and the nodes where it turns back: only these can lie
    // in an ear (a point where it turns on that lies on the ear's side leaves it whole).
    size_t n = polygon.size();
    std::vector<uint32_t> before(n), after(n);
    std::vector<uint32_t> reflex;
    for (size_t k = 0; k < n; ++k) {
        before[k] = uint32_t((k + n - 1) % n);
        after[k] = uint32_t((k + 1) % n);
        if (cross2(at[polygon[before[k]]], at[polygon[k]], at[polygon[after[k]]]) <= 0)
            reflex.push_back(uint32_t(k));
    }
    std::vector<bool> removed(n);
    uint32_t i = 0;
    size_t misses = 0, left = n;
    int failedPasses = 0;
    while (left > 3) {
        uint32_t prev = before[i], next = after[i];
        P2 a = at[polygon[prev]], b = at[polygon[i]], c = at[polygon[next]];
        double turn = cross2(a, b, c);
        bool ear = turn >= 0; // a point in line with its neighbours goes without a triangle
        for (size_t r = 0; turn > 0 && ear && r < reflex.size(); ++r) {
            uint32_t k = reflex[r];
            P2 q = at[polygon[k]];
            if (!removed[k] && k != prev && k != next && !same(q, a) && !same(q, b) && !same(q, c) &&
                inTriangle(q, a, b, c) && cross2(at[polygon[before[k]]], q, at[polygon[after[k]]]) <= 0)
                ear = false;
        }
        if (!ear && misses > left && ++failedPasses > MaxFailedPasses)
            break;
        // A polygon that has no ear left (it crosses itself) is cut where it is.
        if (ear || misses > left) {
            if (turn != 0)
                out.insert(out.end(), {polygon[prev], polygon[i], polygon[next]});
            after[prev] = next;
            before[next] = prev;
            removed[i] = true;
            --left;
            misses = 0;
        } else {
            ++misses;
        }
        i = next;
    }
    // What is left, from its first point on: three points, or the rest of a polygon with no ear, as a fan.
    uint32_t first = 0;
    while (removed[first])
        ++first;
    for (uint32_t k = after[first]; after[k] != first; k = after[k])
        if (cross2(at[polygon[first]], at[polygon[k]], at[polygon[after[k]]]) != 0)
            out.insert(out.end(), {polygon[first], polygon[k], polygon[after[k]]});
    return true;
}

bool triangulateFace(const std::vector<std::vector<Vec3>>& loops, std::vector<uint32_t>& out) {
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
    return triangulate(flat, out);
}

} // namespace pelorin
