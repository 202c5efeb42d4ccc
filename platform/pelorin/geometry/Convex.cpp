#include "platform/pelorin/geometry/Convex.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <unordered_map>

namespace pelorin {

// A plane moved by a transform.
Plane placed(const Plane& c, const Transform& t) {
    Vec3 n = unit(t.direction({c.nx, c.ny, c.nz}), {0, 0, 0});
    Vec3 on = t.apply(Vec3{c.nx, c.ny, c.nz} * -c.d); // the plane's point nearest the origin
    return {n.x, n.y, n.z, -dot(n, on)};
}

// Whether a closed polygon turns one way only.
bool convexLoop(const std::vector<P2>& loop) {
    int sign = 0;
    for (size_t i = 0, n = loop.size(); i < n; ++i) {
        double turn = cross2(loop[i], loop[(i + 1) % n], loop[(i + 2) % n]);
        int s = turn > 0 ? 1 : turn < 0 ? -1 : 0;
        if (s != 0 && sign != 0 && s != sign)
            return false;
        sign = s ? s : sign;
    }
    return true;
}

void prismSides(const std::vector<P2>& polygon, const Transform& frame, Vec3 along,
                std::vector<Plane>& volume) {
    double orientation = signedArea(polygon) > 0 ? 1 : -1;
    Vec3 up = unit(along, {0, 0, 0}) * (dot(along, frame.z) < 0 ? -1.0 : 1.0);
    for (size_t i = 0, n = polygon.size(); i < n; ++i) {
        P2 a = polygon[i], b = polygon[(i + 1) % n];
        if (same(a, b))
            continue;
        // Counter-clockwise, the outside of an edge lies to its right.
        Vec3 out = unit(cross(frame.direction({b.x - a.x, b.y - a.y, 0}), up) * orientation, {0, 0, 0});
        if (length(out) == 0)
            continue;
        volume.push_back({out.x, out.y, out.z, -dot(out, frame.apply({a.x, a.y, 0}))});
    }
}

namespace {

constexpr size_t MaxConvexityTests = size_t(1) << 22;

// A hash of the numbers of a key.
size_t hashOf(std::span<const double> values) {
    size_t h = 0;
    for (double v : values)
        h = h * 1099511628211u ^ std::hash<double>{}(v);
    return h;
}

// One item's triangles, with the size that its tolerances scale with.
struct ItemTriangles {
    std::span<const Vec3> vertices;
    std::span<const uint32_t> indices;
    size_t begin, end; // into the indices
    Vec3 centre;
    Box3 box;
    double tolerance = 0;

    ItemTriangles(std::span<const Vec3> v, std::span<const uint32_t> i, size_t from, size_t to)
        : vertices(v), indices(i), begin(from), end(to) {
        double lo = INFINITY, hi = -INFINITY;
        for (size_t i = begin; i < end; ++i) {
            Vec3 p = corner(i);
            centre = centre + p * (1.0 / double(end - begin));
            lo = std::min({lo, p.x, p.y, p.z});
            hi = std::max({hi, p.x, p.y, p.z});
            box.add(p);
        }
        tolerance = 1e-6 * std::max(1.0, hi - lo);
    }
    Vec3 corner(size_t i) const { return vertices[indices[i]]; }
    // The unit normal of the triangle that starts at i, by its corners' order; zero when it has no area.
    Vec3 normal(size_t i) const {
        Vec3 a = corner(i), n = cross(corner(i + 1) - a, corner(i + 2) - a);
        double l = length(n);
        return l > 1e-12 ? n * (1 / l) : Vec3{};
    }
};

// Whether a closed mesh bounds one convex volume, decided from its edges alone: each edge of a triangle
// is met once the other way round by one other triangle, the triangles make one piece of a sphere's
// shape, and at every edge the surface folds inward (or lies flat). orientation is then 1 when the
// corners run counter-clockwise seen from outside, else -1. Nothing is known of a mesh that is not
// closed: only then is unknown set.
bool convexByEdges(const ItemTriangles& item, double& orientation, bool& unknown) {
    unknown = true;
    // Corners at one place are one corner, however many faces repeat them.
    struct Hash {
        size_t operator()(const std::array<double, 3>& k) const { return hashOf(k); }
    };
    std::unordered_map<std::array<double, 3>, uint32_t, Hash> welded;
    std::vector<uint32_t> corners;
    corners.reserve(item.end - item.begin);
    for (size_t i = item.begin; i < item.end; ++i) {
        Vec3 p = item.corner(i);
        std::array<double, 3> key{std::round(p.x / item.tolerance), std::round(p.y / item.tolerance),
                                  std::round(p.z / item.tolerance)};
        corners.push_back(welded.emplace(key, uint32_t(welded.size())).first->second);
    }
    // Each edge by its ends, to the triangle that runs along it that way.
    std::unordered_map<uint64_t, size_t> edges;
    size_t triangles = 0;
    double volume = 0;
    for (size_t t = 0; t + 2 < corners.size(); t += 3) {
        uint32_t a = corners[t], b = corners[t + 1], c = corners[t + 2];
        if (a == b || b == c || c == a)
            continue; // no area: its edges are met both ways by its neighbours
        ++triangles;
        for (auto [from, to] : {std::pair{a, b}, {b, c}, {c, a}})
            if (!edges.emplace(uint64_t(from) << 32 | to, t).second)
                return false; // three faces at one edge, or two running it the same way
        Vec3 p = item.corner(item.begin + t) - item.centre, q = item.corner(item.begin + t + 1) - item.centre,
             r = item.corner(item.begin + t + 2) - item.centre;
        volume += dot(p, cross(q, r));
    }
    std::vector<uint32_t> piece(welded.size());
    for (uint32_t k = 0; k < piece.size(); ++k)
        piece[k] = k;
    auto root = [&](uint32_t k) {
        while (piece[k] != k)
            k = piece[k] = piece[piece[k]];
        return k;
    };
    for (const auto& [edge, t] : edges) {
        auto from = uint32_t(edge >> 32), to = uint32_t(edge);
        if (!edges.contains(uint64_t(to) << 32 | from))
            return false;
        piece[root(from)] = root(to);
    }
    unknown = false;
    std::vector<bool> used(welded.size());
    for (const auto& [edge, t] : edges)
        used[edge >> 32] = true;
    size_t pieces = 0, kept = 0;
    for (uint32_t k = 0; k < piece.size(); ++k) {
        kept += used[k];
        pieces += used[k] && root(k) == k;
    }
    // One piece, and corners less edges plus faces make two: no ring, no shell within a shell.
    if (pieces != 1 || kept + triangles != edges.size() / 2 + 2 ||
        std::fabs(volume) <= item.tolerance * item.tolerance * item.tolerance)
        return false;
    orientation = volume > 0 ? 1 : -1;
    // At each edge, the far corner of the triangle beyond it lies on the inner side of this one's plane.
    for (const auto& [edge, t] : edges) {
        size_t s = edges.at(uint64_t(uint32_t(edge)) << 32 | (edge >> 32));
        Vec3 n = item.normal(item.begin + t) * orientation;
        uint32_t from = uint32_t(edge >> 32), to = uint32_t(edge);
        size_t far = s;
        while (corners[far] == from || corners[far] == to)
            ++far;
        if (dot(n, item.corner(item.begin + far) - item.corner(item.begin + t)) > item.tolerance)
            return false;
    }
    return true;
}

// Planes put in an order that spreads their directions: a point outside a volume of many planes, tested
// plane by plane, meets one that has it outside within a few tests, where the mesh's order (round a curve)
// would have it test half of them first.
void spread(std::vector<Plane>& planes) {
    size_t n = planes.size();
    if (n < 16)
        return;
    // A step of the golden section of the count, prime to it, reaches every plane once.
    size_t step = size_t(double(n) * 0.6180339887);
    while (std::gcd(step, n) != 1)
        ++step;
    std::vector<Plane> spreadOut(n);
    for (size_t k = 0; k < n; ++k)
        spreadOut[k] = planes[k * step % n];
    planes = std::move(spreadOut);
}

} // namespace

void convexVolumes(std::span<const Vec3> vertices, std::span<const uint32_t> indices,
                   std::span<const size_t> itemStarts, std::vector<std::vector<Plane>>& volumes) {
    std::vector<uint32_t> corners;
    for (size_t k = 0; k < itemStarts.size(); ++k) {
        size_t begin = itemStarts[k], end = k + 1 < itemStarts.size() ? itemStarts[k + 1] : indices.size();
        if (end - begin < 12)
            continue;
        ItemTriangles item(vertices, indices, begin, end);
        double orientation = 1, tolerance = item.tolerance;
        bool unknown = false;
        bool convex = convexByEdges(item, orientation, unknown);
        if (!convex && !unknown)
            continue;
        if (unknown) {
            corners.assign(indices.begin() + std::ptrdiff_t(begin), indices.begin() + std::ptrdiff_t(end));
            std::sort(corners.begin(), corners.end());
            corners.erase(std::unique(corners.begin(), corners.end()), corners.end());
        }
        // Planes by their normals and distances rounded to the tolerance: equal planes meet in one bucket, or
        // in two where a value lies on a rounding's edge (a plane kept twice costs a test, nothing more).
        auto key = [&](Vec3 n, double d) {
            return hashOf(std::array{std::round(n.x * 1e8), std::round(n.y * 1e8), std::round(n.z * 1e8),
                                     std::round(d / tolerance)});
        };
        std::unordered_multimap<size_t, size_t> known;
        std::vector<Plane> planes;
        convex = true;
        size_t tests = 0;
        for (size_t i = begin; convex && i + 2 < end; i += 3) {
            Vec3 n = item.normal(i), a = item.corner(i);
            if (length(n) == 0)
                continue;
            // Outward: by the corners' order when the edges told it, else away from the centre.
            n = n * (unknown ? (dot(n, item.centre - a) > 0 ? -1.0 : 1.0) : orientation);
            double d = -dot(n, a);
            size_t h = key(n, d);
            auto [from, to] = known.equal_range(h);
            if (std::any_of(from, to, [&](const auto& entry) {
                    const Plane& q = planes[entry.second];
                    return std::fabs(q.nx - n.x) < 1e-9 && std::fabs(q.ny - n.y) < 1e-9 &&
                           std::fabs(q.nz - n.z) < 1e-9 && std::fabs(q.d - d) < tolerance;
                }))
                continue;
            // The box's corner furthest out: when it lies inside, every corner does.
            Vec3 far = item.box.furthest(n);
            if (unknown && dot(n, far) + d > tolerance) {
                tests += corners.size();
                if (tests > MaxConvexityTests)
                    convex = false;
                for (size_t j = 0; convex && j < corners.size(); ++j)
                    convex = dot(n, vertices[corners[j]]) + d <= tolerance;
            }
            known.emplace(h, planes.size());
            planes.push_back({n.x, n.y, n.z, d});
        }
        if (convex && planes.size() >= 4) {
            spread(planes);
            volumes.push_back(std::move(planes));
        }
    }
}

namespace {

enum class Side { Inside, Outside };

// The part of a convex polygon on one side of a plane (outside: where it is more than the tolerance out), or
// nothing; a polygon that lies in the plane is inside it, as the view cuts.
void clipped(const std::vector<Vec3>& polygon, const Plane& p, double tolerance, Side kept,
             std::vector<Vec3>& out) {
    out.clear();
    bool outside = kept == Side::Outside;
    // How far a point lies on the kept side: nought within the tolerance.
    auto into = [&](Vec3 x) {
        double d = side(p, x);
        return std::fabs(d) <= tolerance ? 0.0 : outside ? d : -d;
    };
    bool any = false;
    for (size_t k = 0, n = polygon.size(); k < n; ++k)
        any = any || into(polygon[k]) > 0 || (!outside && into(polygon[k]) == 0);
    if (!any)
        return;
    for (size_t k = 0, n = polygon.size(); k < n; ++k) {
        Vec3 a = polygon[k], b = polygon[(k + 1) % n];
        double sa = into(a), sb = into(b);
        if (sa >= 0)
            out.push_back(a);
        if ((sa > 0 && sb < 0) || (sa < 0 && sb > 0))
            out.push_back(a + (b - a) * (sa / (sa - sb)));
    }
    if (out.size() < 3)
        out.clear();
}
} // namespace

bool keptPieces(const Vec3 (&corners)[3], const std::vector<const Cut*>& cuts,
                const std::vector<Plane>& planes, double tolerance, std::vector<std::vector<Vec3>>& pieces) {
    // A triangle cut by very many volumes at once breaks into as many pieces: its points are then taken as
    // the corners and crossings alone.
    constexpr size_t MostPieces = 256;
    pieces.assign(1, std::vector<Vec3>(corners, corners + 3));
    std::vector<std::vector<Vec3>> next;
    std::vector<Vec3> rest, outside, inside;
    for (const Cut* cut : cuts) {
        next.clear();
        for (const auto& piece : pieces) {
            rest = piece;
            for (uint32_t q = cut->firstPlane; q < cut->firstPlane + cut->planes && !rest.empty(); ++q) {
                clipped(rest, planes[q], tolerance, Side::Outside, outside);
                if (!outside.empty())
                    next.push_back(outside);
                clipped(rest, planes[q], tolerance, Side::Inside, inside);
                rest.swap(inside);
            }
        }
        pieces.swap(next);
        if (pieces.size() > MostPieces)
            return false;
    }
    return true;
}

void keptCorners(const Vec3 (&c)[3], const std::vector<const Cut*>& cuts, const std::vector<Plane>& planes,
                 double tolerance, double size, std::vector<Vec3>& kept) {
    kept.assign(c, c + 3);
    Vec3 normal = cross(c[1] - c[0], c[2] - c[0]);
    double area = length(normal);
    if (area <= 0) {
        kept.clear();
        return;
    }
    normal = normal * (1 / area);
    for (const Cut* cut : cuts)
        for (uint32_t q = cut->firstPlane; q < cut->firstPlane + cut->planes; ++q) {
            const Plane& p = planes[q];
            for (int e = 0; e < 3; ++e) {
                double a = side(p, c[e]), b = side(p, c[(e + 1) % 3]);
                if ((a < 0) != (b < 0) && a != b)
                    kept.push_back(c[e] + (c[(e + 1) % 3] - c[e]) * (a / (a - b)));
            }
            for (uint32_t r = q + 1; r < cut->firstPlane + cut->planes; ++r) {
                Vec3 n1{p.nx, p.ny, p.nz}, n2{planes[r].nx, planes[r].ny, planes[r].nz};
                Vec3 n1n2 = cross(n1, n2), n2n3 = cross(n2, normal), n3n1 = cross(normal, n1);
                double det = dot(n1, n2n3);
                if (std::fabs(det) < 1e-9)
                    continue;
                Vec3 x = (n2n3 * -p.d + n3n1 * -planes[r].d + n1n2 * dot(normal, c[0])) * (1 / det);
                bool inside = true;
                for (int e = 0; inside && e < 3; ++e)
                    inside = dot(cross(c[(e + 1) % 3] - c[e], x - c[e]), normal) >= -tolerance * size;
                if (inside)
                    kept.push_back(x);
            }
        }
    // A cut holds a point that lies within all its planes by more than the tolerance.
    std::erase_if(kept, [&](Vec3 x) {
        return std::any_of(cuts.begin(), cuts.end(), [&](const Cut* cut) {
            for (uint32_t q = cut->firstPlane; q < cut->firstPlane + cut->planes; ++q)
                if (side(planes[q], x) >= -tolerance)
                    return false;
            return true;
        });
    });
}

} // namespace pelorin
