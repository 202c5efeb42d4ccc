// An affine transform of the model's space: a placement, a mapping, where a shared mesh is drawn.
#pragma once

#include "platform/pelorin/geometry/Vec3.h"

namespace pelorin {

// p' = o + x px + y py + z pz (axes scaled where a mapping scales).
struct Transform {
    Vec3 x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1}, o{};
    Vec3 apply(Vec3 p) const { return o + x * p.x + y * p.y + z * p.z; }
    Vec3 direction(Vec3 d) const { return x * d.x + y * d.y + z * d.z; }
    // This after inner.
    Transform operator*(const Transform& inner) const {
        return {direction(inner.x), direction(inner.y), direction(inner.z), apply(inner.o)};
    }
    // A point placed, relative to an origin: rounded to floats only once placed, as a shape's own are.
    Point3f relative(Vec3 p, Vec3 origin) const {
        Vec3 q = apply(p);
        return {float(q.x - origin.x), float(q.y - origin.y), float(q.z - origin.z)};
    }
};

// Axes from a main axis and a reference direction, made orthogonal to it.
Transform axes(Vec3 origin, Vec3 axis, Vec3 reference);

} // namespace pelorin
