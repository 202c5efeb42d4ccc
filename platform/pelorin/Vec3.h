// A point or direction in the model's space, with the few operations the shape reader and the view need.
#pragma once

#include <cmath>

namespace pelorin {

struct Vec3 {
    double x = 0, y = 0, z = 0;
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
inline double length(Vec3 a) {
    return std::sqrt(dot(a, a));
}
// The unit vector, or the fallback when a is too short (or too long) to have a direction.
inline Vec3 unit(Vec3 a, Vec3 fallback) {
    double l = length(a);
    return l > 1e-12 && std::isfinite(l) ? a * (1 / l) : fallback;
}

} // namespace pelorin
