// The geometry kernel's transforms and convex volumes: composition, axes, planes moved, the volumes of
// meshes convex or not, closed or not, and what a cut leaves of a triangle.
#include "platform/pelorin/geometry/Convex.h"

#include <gtest/gtest.h>

#include <string>

using namespace pelorin;

namespace {

void expectNear(Vec3 actual, Vec3 expected, const std::string& what = "") {
    EXPECT_NEAR(actual.x, expected.x, 1e-12) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-12) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-12) << what;
}

// A turn of a quarter about z, scaled by 2 along its new x, moved to (1, 2, 3).
const Transform Turned{{0, 2, 0}, {-1, 0, 0}, {0, 0, 1}, {1, 2, 3}};
const Transform Tilted = axes({5, 0, -1}, {1, 0, 1}, {0, 1, 0});

// A mesh of items, each from its start in the indices.
struct Mesh {
    std::vector<Vec3> vertices;
    std::vector<uint32_t> indices;
    std::vector<size_t> starts;

    // A prism over a polygon in the xy plane, from z = 0 to 1, its triangles facing out; without its top
    // when open.
    void prism(std::vector<P2> polygon, bool open = false) {
        starts.push_back(indices.size());
        std::vector<std::vector<P2>> loops{polygon};
        std::vector<uint32_t> caps;
        ASSERT_TRUE(triangulate(loops, caps));
        auto first = uint32_t(vertices.size()), n = uint32_t(loops[0].size());
        for (double z : {0.0, 1.0})
            for (P2 p : loops[0])
                vertices.push_back({p.x, p.y, z});
        for (size_t k = 0; k + 2 < caps.size(); k += 3) {
            indices.insert(indices.end(), {first + caps[k], first + caps[k + 2], first + caps[k + 1]});
            if (!open)
                indices.insert(indices.end(),
                               {first + n + caps[k], first + n + caps[k + 1], first + n + caps[k + 2]});
        }
        for (uint32_t k = 0; k < n; ++k) {
            uint32_t a = first + k, b = first + (k + 1) % n;
            indices.insert(indices.end(), {a, b, b + n, a, b + n, a + n});
        }
    }
    std::vector<std::vector<Plane>> volumes() const {
        std::vector<std::vector<Plane>> out;
        convexVolumes(vertices, indices, starts, out);
        return out;
    }
};

const std::vector<P2> Square{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
const std::vector<P2> Ell{{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};

} // namespace

TEST(Transform, ComposesAsOneAfterTheOther) {
    for (Vec3 p : {Vec3{0, 0, 0}, Vec3{1, -2, 0.5}, Vec3{-3, 4, 7}}) {
        expectNear((Turned * Tilted).apply(p), Turned.apply(Tilted.apply(p)), "point");
        expectNear((Tilted * Turned).apply(p), Tilted.apply(Turned.apply(p)), "point, the other order");
        expectNear((Turned * Tilted).direction(p), Turned.direction(Tilted.direction(p)), "direction");
        expectNear((Transform{} * Turned).apply(p), Turned.apply(p), "identity");
    }
    expectNear(Turned.apply({1, 1, 1}), {0, 4, 4});
    expectNear(Turned.direction({1, 1, 1}), {-1, 2, 1});
    // Placed relative to an origin, in floats.
    Point3f r = Turned.relative({1, 1, 1}, {0, 4, 3});
    EXPECT_EQ(r.x, 0.0f);
    EXPECT_EQ(r.y, 0.0f);
    EXPECT_EQ(r.z, 1.0f);
}

TEST(Transform, AxesAreRightHandedAndOrthonormal) {
    struct Case {
        const char* name;
        Vec3 axis, reference, z, x;
    } cases[] = {
        {"reference made orthogonal to the axis",
         {0, 0, 2},
         {1, 1, 0},
         {0, 0, 1},
         {1 / std::sqrt(2.0), 1 / std::sqrt(2.0), 0}},
        {"reference along the axis", {0, 0, 1}, {0, 0, 3}, {0, 0, 1}, {1, 0, 0}},
        {"no axis: z", {0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 1, 0}},
        {"tilted", {1, 0, 1}, {0, 1, 0}, {1 / std::sqrt(2.0), 0, 1 / std::sqrt(2.0)}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        Transform t = axes({1, 2, 3}, c.axis, c.reference);
        expectNear(t.z, c.z, c.name);
        expectNear(t.x, c.x, c.name);
        expectNear(t.y, cross(t.z, t.x), c.name);
        EXPECT_NEAR(dot(t.x, t.z), 0, 1e-12) << c.name;
        EXPECT_NEAR(length(t.x), 1, 1e-12) << c.name;
        expectNear(t.o, {1, 2, 3}, c.name);
    }
}

TEST(Convex, PlanesMoveWithThePointsTheyBound) {
    Plane p{0, 0, 1, -2}; // z = 2, outside above
    for (const Transform& t : {Turned, Tilted}) {
        // Turned scales: its plane's normal stays a unit one.
        Plane moved = placed(p, t);
        EXPECT_NEAR(length({moved.nx, moved.ny, moved.nz}), 1, 1e-12);
        EXPECT_NEAR(side(moved, t.apply({0.3, -4, 2})), 0, 1e-12);
        EXPECT_GT(side(moved, t.apply({0, 0, 3})), 0);
        EXPECT_LT(side(moved, t.apply({7, 1, 1})), 0);
    }
}

TEST(Convex, AConvexClosedMeshIsOneVolumeOfItsFaces) {
    Mesh cube;
    cube.prism(Square);
    auto volumes = cube.volumes();
    ASSERT_EQ(volumes.size(), 1u);
    ASSERT_EQ(volumes[0].size(), 6u); // coplanar triangles give one plane
    for (const Plane& p : volumes[0]) {
        EXPECT_LT(side(p, {0.5, 0.5, 0.5}), 0) << "the centre is inside every plane";
        for (Vec3 corner : cube.vertices)
            EXPECT_NEAR(std::min(side(p, corner), 0.0), side(p, corner), 1e-9) << "no corner is outside";
    }
}

TEST(Convex, OnlyConvexItemsCut) {
    struct Case {
        const char* name;
        std::vector<std::vector<P2>> prisms;
        bool open;
        std::vector<size_t> planes; // of each volume
    } cases[] = {
        {"an L is not convex", {Ell}, false, {}},
        {"each item alone: the square cuts, the L does not", {Ell, Square}, false, {6}},
        {"an open box is convex by its corners, its five planes", {Square}, true, {5}},
        {"an open L is not", {Ell}, true, {}},
    };
    for (const Case& c : cases) {
        Mesh mesh;
        for (const auto& polygon : c.prisms)
            mesh.prism(polygon, c.open);
        auto volumes = mesh.volumes();
        ASSERT_EQ(volumes.size(), c.planes.size()) << c.name;
        for (size_t k = 0; k < volumes.size(); ++k)
            EXPECT_EQ(volumes[k].size(), c.planes[k]) << c.name;
    }
}

TEST(Convex, PolygonsTurningOneWayAreConvex) {
    EXPECT_TRUE(convexLoop(Square));
    EXPECT_TRUE(convexLoop({{0, 0}, {0, 1}, {1, 1}, {1, 0}})); // clockwise
    EXPECT_FALSE(convexLoop(Ell));
    // The prism of a square along z: a point inside is inside every side, one outside is out of one.
    std::vector<Plane> sides;
    prismSides(Square, Transform{}, {0, 0, 5}, sides);
    ASSERT_EQ(sides.size(), 4u);
    for (const Plane& p : sides)
        EXPECT_LT(side(p, {0.5, 0.5, 100}), 0);
    EXPECT_EQ(std::count_if(sides.begin(), sides.end(),
                            [](const Plane& p) {
                                return side(p, {1.5, 0.5, 0}) > 0;
                            }),
              1);
}

TEST(Convex, ACutLeavesWhatLiesOutsideItOfATriangle) {
    const Vec3 triangle[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // The volume x <= 0.5 takes the left of the triangle away.
    std::vector<Plane> planes{{1, 0, 0, -0.5}};
    std::vector<Cut> cuts{{0, 1}};
    std::vector<const Cut*> near{&cuts[0]};
    std::vector<std::vector<Vec3>> pieces;
    ASSERT_TRUE(keptPieces(triangle, near, planes, 1e-9, pieces));
    double area = 0;
    for (const auto& piece : pieces) {
        for (Vec3 p : piece)
            EXPECT_GE(p.x, 0.5 - 1e-12);
        for (size_t k = 1; k + 1 < piece.size(); ++k)
            area += length(cross(piece[k] - piece[0], piece[k + 1] - piece[0])) / 2;
    }
    EXPECT_NEAR(area, 0.125, 1e-12);
    // A cut that holds the whole triangle leaves nothing; none leaves it whole.
    planes = {{1, 0, 0, -2}};
    ASSERT_TRUE(keptPieces(triangle, near, planes, 1e-9, pieces));
    EXPECT_TRUE(pieces.empty());
    ASSERT_TRUE(keptPieces(triangle, {}, planes, 1e-9, pieces));
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].size(), 3u);
}

TEST(Convex, WherePiecesGiveUpTheCornersNoCutHoldsAreKept) {
    const Vec3 triangle[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // A box over the triangle's corner at the origin: -1 <= x, y <= 0.5 and -1 <= z <= 1.
    std::vector<Plane> planes{{1, 0, 0, -0.5}, {0, 1, 0, -0.5}, {-1, 0, 0, -1},
                              {0, -1, 0, -1},  {0, 0, 1, -1},   {0, 0, -1, -1}};
    std::vector<Cut> cuts{{0, 6}};
    std::vector<const Cut*> near{&cuts[0]};
    std::vector<Vec3> kept;
    keptCorners(triangle, near, planes, 1e-9, 1, kept);
    // The two corners outside it, where the edges leave it, and where its two sides meet on the long edge;
    // not the corner it holds.
    const std::vector<Vec3> expected{{1, 0, 0}, {0, 1, 0}, {0.5, 0, 0}, {0.5, 0.5, 0}, {0, 0.5, 0}};
    auto among = [](const std::vector<Vec3>& points, Vec3 p) {
        return std::any_of(points.begin(), points.end(), [&](Vec3 q) { return length(q - p) < 1e-12; });
    };
    for (Vec3 p : expected)
        EXPECT_TRUE(among(kept, p)) << p.x << " " << p.y << " " << p.z << " is kept";
    for (Vec3 p : kept)
        EXPECT_TRUE(among(expected, p)) << p.x << " " << p.y << " " << p.z << " is not kept";
    // A triangle without area keeps nothing.
    const Vec3 flat[3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    keptCorners(flat, near, planes, 1e-9, 2, kept);
    EXPECT_TRUE(kept.empty());
}
