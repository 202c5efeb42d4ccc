#include "platform/pelorin/Triangulation.h"

#include <algorithm>
#include <cmath>

namespace pelorin {

namespace {

double cross2(P2 o, P2 a, P2 b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

double signedArea(const std::vector<P2>& loop) {
    double area = 0;
    for (size_t i = 0, n = loop.size(); i < n; ++i)
        area += loop[i].x * loop[(i + 1) % n].y - loop[(i + 1) % n].x * loop[i].y;
    return area / 2;
}

bool inTriangle(P2 p, P2 a, P2 b, P2 c) {
    return cross2(a, b, p) >= 0 && cross2(b, c, p) >= 0 && cross2(c, a, p) >= 0;
}

bool same(P2 a, P2 b) {
    return a.x == b.x && a.y == b.y;
}

// Splices a hole (clockwise) into the polygon (counter-clockwise) through a bridge from the hole's
// rightmost point to a point of the polygon it sees, so that one loop holds both.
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
        // nearest in angle to the ray is seen.
        P2 P = at[polygon[bridge]];
        double bestAngle = INFINITY;
        size_t chosen = bridge;
        for (size_t i = 0; i < polygon.size(); ++i) {
            P2 q = at[polygon[i]];
            if (i == bridge || q.x < M.x || same(q, P))
                continue;
            bool inside = cross2(M, hit, P) >= 0 ? inTriangle(q, M, hit, P) : inTriangle(q, M, P, hit);
            if (!inside)
                continue;
            double angle = std::atan2(std::fabs(q.y - M.y), q.x - M.x);
            if (angle < bestAngle)
                bestAngle = angle, chosen = i;
        }
        bridge = chosen;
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

} // namespace

void triangulate(const std::vector<std::vector<P2>>& loops, std::vector<uint32_t>& out) {
    std::vector<P2> at;
    std::vector<uint32_t> polygon;
    std::vector<std::vector<uint32_t>> holes;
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
        return;
    // Clipping ears takes a time that grows with the square of the points: an outline of very many is
    // drawn as a fan of its outline alone.
    if (at.size() > MaxEarPoints) {
        for (size_t k = 1; k + 1 < polygon.size(); ++k)
            out.insert(out.end(), {polygon[0], polygon[k], polygon[k + 1]});
        return;
    }
    std::sort(holes.begin(), holes.end(), [&](const auto& a, const auto& b) {
        auto right = [&](const std::vector<uint32_t>& h) {
            double x = -INFINITY;
            for (uint32_t i : h)
                x = std::max(x, at[i].x);
            return x;
        };
        return right(a) > right(b);
    });
    for (const auto& hole : holes)
        bridgeHole(polygon, hole, at);

    std::vector<uint32_t> ring = polygon;
    size_t misses = 0, i = 0;
    while (ring.size() > 3) {
        size_t n = ring.size();
        size_t prev = (i + n - 1) % n, next = (i + 1) % n;
        P2 a = at[ring[prev]], b = at[ring[i]], c = at[ring[next]];
        double turn = cross2(a, b, c);
        bool ear = turn >= 0; // a point in line with its neighbours goes without a triangle
        if (turn > 0) {
            for (size_t k = 0; ear && k < n; ++k) {
                if (k == prev || k == i || k == next)
                    continue;
                P2 q = at[ring[k]];
                if (!same(q, a) && !same(q, b) && !same(q, c) && inTriangle(q, a, b, c))
                    ear = false;
            }
        }
        // A polygon that has no ear left (it crosses itself) is cut where it is.
        if (ear || misses > n) {
            if (turn != 0) {
                out.push_back(ring[prev]);
                out.push_back(ring[i]);
                out.push_back(ring[next]);
            }
            ring.erase(ring.begin() + std::ptrdiff_t(i));
            misses = 0;
            if (i >= ring.size())
                i = 0;
        } else {
            ++misses;
            i = next;
        }
    }
    if (cross2(at[ring[0]], at[ring[1]], at[ring[2]]) != 0)
        out.insert(out.end(), ring.begin(), ring.end());
}

void triangulateFace(const std::vector<std::vector<Vec3>>& loops, std::vector<uint32_t>& out) {
    if (loops.empty() || loops[0].size() < 3)
        return;
    const std::vector<Vec3>& outer = loops[0];
    if (loops.size() == 1 && outer.size() == 3) {
        out.insert(out.end(), {0, 1, 2});
        return;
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
    triangulate(flat, out);
}

} // namespace pelorin
