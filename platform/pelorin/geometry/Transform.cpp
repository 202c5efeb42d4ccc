#include "platform/pelorin/geometry/Transform.h"

#include <cmath>

namespace pelorin {

Transform axes(Vec3 origin, Vec3 axis, Vec3 reference) {
    Transform t;
    t.z = unit(axis, {0, 0, 1});
    Vec3 x = reference - t.z * dot(reference, t.z);
    if (length(x) <= 1e-12) // a reference along the axis: any direction across it
        x = cross(std::fabs(t.z.z) < 0.9 ? Vec3{0, 0, 1} : Vec3{0, 1, 0}, t.z);
    t.x = unit(x, {1, 0, 0});
    t.y = cross(t.z, t.x);
    t.o = origin;
    return t;
}

} // namespace pelorin
