// Faces and profiles cut into triangles: a polygon given as loops (its outline, then its holes), in a plane
// or in space.
#pragma once

#include "platform/pelorin/geometry/Vec3.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace pelorin {

struct P2 {
    double x = 0, y = 0;
};

// Twice the signed area of the triangle o, a, b: positive when it turns counter-clockwise.
double cross2(P2 o, P2 a, P2 b);
// The signed area of a closed polygon: positive when it runs counter-clockwise.
double signedArea(const std::vector<P2>& loop);
bool same(P2 a, P2 b);

// Loops met before, told apart by their points: a loop given again is found in about constant time, so that
// copies of a hole or of an outline are drawn once.
class LoopSet {
public:
    // False when the loop was inserted before.
    template <class Point> bool insert(const std::vector<Point>& loop) {
        std::string_view bytes(reinterpret_cast<const char*>(loop.data()), loop.size() * sizeof(Point));
        return seen_.emplace(bytes).second;
    }

private:
    std::unordered_set<std::string> seen_;
};

// Triangulates a polygon given as loops of points (the first the outline, the others holes) by clipping
// ears, in a time about linear in its points; appends the triangles, counter-clockwise, as indices into the
// loops' points taken in order. Every hole stays open: where a hole is joined to an edge of a loop, a point
// is added to that loop on the edge (the loops come back with it, so that what is drawn of their sides
// meets the triangles). False, with nothing appended or added, when a point is not finite, the points lie
// too far apart to be compared, or the loops cross each other where no ear is left: such a polygon has no
// inside to fill. A hole given twice is left out the second time.
bool triangulate(std::vector<std::vector<P2>>& loops, std::vector<uint32_t>& out);

// Triangulates a planar face given as 3D loops (the first the outline, the others holes); appends the
// triangles as indices into the loops' points taken in order, adding points to the loops as triangulate does.
// False as triangulate is.
bool triangulateFace(std::vector<std::vector<Vec3>>& loops, std::vector<uint32_t>& out);

} // namespace pelorin
