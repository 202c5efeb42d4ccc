// Convex volumes bounded by planes, as openings and booleans cut them out of a body: the planes of a
// convex mesh, the prisms of convex polygons, and what is left of a triangle once they are taken away.
#pragma once

#include "platform/pelorin/geometry/Transform.h"
#include "platform/pelorin/geometry/Triangulation.h"

#include <cstdint>
#include <span>
#include <vector>

namespace pelorin {

// A plane n·p + d = 0 whose normal points out of the volume it bounds.
struct Plane {
    double nx = 0, ny = 0, nz = 0, d = 0;
};

// Where a point lies from a plane: positive outside.
inline double side(const Plane& p, Vec3 q) {
    return p.nx * q.x + p.ny * q.y + p.nz * q.z + p.d;
}

// A convex volume: a range of planes.
struct Cut {
    uint32_t firstPlane = 0, planes = 0;
};

// A plane moved by a transform.
Plane placed(const Plane& c, const Transform& t);

// Whether a closed polygon turns one way only.
bool convexLoop(const std::vector<P2>& loop);

// The sides of the prism that a convex polygon in a frame's plane sweeps along a direction (on the side of
// the frame's z): one plane each.
void prismSides(const std::vector<P2>& polygon, const Transform& frame, Vec3 along,
                std::vector<Plane>& volume);

// The convex volumes of a mesh's items (each from its start in the indices to the next one's), each bounded
// by the planes of its triangles, each plane kept once (coplanar triangles give one); an item that is not
// convex cuts nothing.
void convexVolumes(std::span<const Vec3> vertices, std::span<const uint32_t> indices,
                   std::span<const size_t> itemStarts, std::vector<std::vector<Plane>>& volumes);

// What is left of a triangle once the cuts (ranges of the planes) are taken away, as convex pieces; false
// when that is too many.
bool keptPieces(const Vec3 (&corners)[3], const std::vector<const Cut*>& cuts,
                const std::vector<Plane>& planes, double tolerance, std::vector<std::vector<Vec3>>& pieces);

// Where keptPieces gives up, the corners of what is left: the triangle's corners, where its edges pass
// through a cut's planes, and where two planes of a cut meet inside it (size: its longest edge, to which
// that tolerance is scaled); those that no cut holds. None for a triangle without area.
void keptCorners(const Vec3 (&corners)[3], const std::vector<const Cut*>& cuts,
                 const std::vector<Plane>& planes, double tolerance, double size, std::vector<Vec3>& kept);

} // namespace pelorin
