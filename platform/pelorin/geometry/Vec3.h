// A point or direction in the model's space, with the few operations the shape reader and the view need.
#pragma once

#include <algorithm>
#include <cmath>

namespace pelorin {

struct Vec3 {
    double x = 0, y = 0, z = 0;
};

// The float form of a point, kept for storage: relative to an origin near it, so that it keeps its
// precision.
struct Point3f {
    float x = 0, y = 0, z = 0;
};

inline Vec3 operator+(Vec3 a, Vec3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vec3 operator-(Vec3 a, Vec3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vec3 operator*(Vec3 a, double s) {
    return {a.x * s, a.y * s, a.z * s};
}
inline double dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vec3 cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline bool finite(Vec3 a) {
    return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z);
}
inline double length(Vec3 a) {
    return std::sqrt(dot(a, a));
}
// The unit vector, or the fallback when a is too short (or too long) to have a direction.
inline Vec3 unit(Vec3 a, Vec3 fallback) {
    double l = length(a);
    return l > 1e-12 && std::isfinite(l) ? a * (1 / l) : fallback;
}

// The box around the points added, empty until the first.
struct Box3 {
    Vec3 lo{INFINITY, INFINITY, INFINITY}, hi{-INFINITY, -INFINITY, -INFINITY};
    void add(Vec3 p) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    bool empty() const { return !(lo.x <= hi.x); }
    // One of its eight corners: bits 0, 1 and 2 take the high x, y and z.
    Vec3 corner(int c) const { return {c & 1 ? hi.x : lo.x, c & 2 ? hi.y : lo.y, c & 4 ? hi.z : lo.z}; }
    // The corner furthest along a direction.
    Vec3 furthest(Vec3 n) const {
        return {n.x > 0 ? hi.x : lo.x, n.y > 0 ? hi.y : lo.y, n.z > 0 ? hi.z : lo.z};
    }
};

} // namespace pelorin
