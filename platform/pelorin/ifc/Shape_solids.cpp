// Swept and revolved solids and the CSG primitives: extrusions (tapered too), revolutions, swept disks,
// blocks, pyramids, cylinders, cones and spheres.
#include "platform/pelorin/ifc/Shape_reader.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pelorin::shape {

void BodyReader::extrusion(const step::Instance& i, const Transform& t, Mesh& mesh) {
    const step::Instance* area = ref(i, at::IfcSweptAreaSolid::SweptArea);
    if (!area)
        return;
    const Profile& profile = profileOnce(*area);
    const auto& loops = profile.loops;
    // A tapered solid ends in a profile of its own, its points joined to the start's in turn: one whose
    // loops do not match the start's point for point is drawn without its taper.
    const Profile* end = &profile;
    if (const step::Instance* endArea = kind(i) == E::IfcExtrudedAreaSolidTapered
                                            ? ref(i, at::IfcExtrudedAreaSolidTapered::EndSweptArea)
                                            : nullptr) {
        const Profile& own = profileOnce(*endArea);
        bool matches = own.loops.size() == loops.size() &&
                       std::equal(loops.begin(), loops.end(), own.loops.begin(),
                                  [](const auto& a, const auto& b) { return a.size() == b.size(); });
        if (matches)
            end = &own;
    }
    size_t points = 0;
    for (const auto& loop : loops)
        points += loop.size();
    if (loops.empty() || !spend((profile.caps.size() + end->caps.size()) / 3 + points * 2))
        return;
    Transform frame = t * placement3(ref(i, at::IfcExtrudedAreaSolid::Position));
    Vec3 along = direction(ref(i, at::IfcExtrudedAreaSolid::ExtrudedDirection), {0, 0, 1}) *
                 number(i, at::IfcExtrudedAreaSolid::Depth, 0);
    uint32_t bottom = uint32_t(mesh.vertices.size());
    for (const auto& loop : loops)
        for (const P2& q : loop)
            mesh.add(frame.apply({q.x, q.y, 0}));
    uint32_t top = uint32_t(mesh.vertices.size());
    for (const auto& loop : end->loops)
        for (const P2& q : loop)
            mesh.add(frame.apply(Vec3{q.x, q.y, 0} + along));
    for (size_t k = 0; k + 2 < profile.caps.size(); k += 3)
        mesh.triangle(bottom + profile.caps[k], bottom + profile.caps[k + 2], bottom + profile.caps[k + 1]);
    for (size_t k = 0; k + 2 < end->caps.size(); k += 3)
        mesh.triangle(top + end->caps[k], top + end->caps[k + 1], top + end->caps[k + 2]);
    uint32_t start = 0;
    for (const auto& loop : loops) {
        auto n = uint32_t(loop.size());
        for (uint32_t k = 0; n >= 2 && k < n; ++k) {
            uint32_t a = start + k, b = start + (k + 1) % n;
            mesh.triangle(bottom + a, bottom + b, top + b);
            mesh.triangle(bottom + a, top + b, top + a);
        }
        start += n;
    }
}

// Rings of the profile's points at every step of the turn, its sides between them, and its face at either
// end unless it turns whole; its triangles face out whichever way it turns.
void BodyReader::revolution(const step::Instance& i, const Transform& t, Mesh& mesh) {
    const step::Instance* area = ref(i, at::IfcSweptAreaSolid::SweptArea);
    const step::Instance* axis = ref(i, at::IfcRevolvedAreaSolid::Axis);
    if (!area || !axis)
        return;
    constexpr double Turn = 2 * std::numbers::pi;
    double angle = std::clamp(number(i, at::IfcRevolvedAreaSolid::Angle, 0) * angleUnit_, -Turn, Turn);
    const Profile& profile = profileOnce(*area);
    const auto& loops = profile.loops;
    if (loops.empty() || !(std::fabs(angle) > 1e-9))
        return;
    bool whole = std::fabs(angle) > Turn - 1e-9;
    auto steps = uint32_t(std::max(1.0, std::ceil(std::fabs(angle) / ArcStep - 1e-9)));
    uint32_t points = 0;
    for (const auto& loop : loops)
        points += uint32_t(loop.size());
    if (!spend(profile.caps.size() * 2 / 3 + size_t(points) * 2 * steps))
        return;
    Transform frame = t * placement3(ref(i, at::IfcSweptAreaSolid::Position));
    Vec3 origin = point(ref(*axis, at::IfcPlacement::Location));
    Vec3 a = unit(direction(ref(*axis, at::IfcAxis1Placement::Axis), {0, 0, 1}), {0, 0, 1});
    // The outline's first point moves off the profile's face to the side of its normal or the other: the
    // triangles are turned to match.
    Vec3 start{loops[0][0].x, loops[0][0].y, 0};
    bool flipped = cross(a, start - origin).z * angle < 0;
    auto triangle = [&](uint32_t p, uint32_t q, uint32_t r) {
        flipped ? mesh.triangle(p, r, q) : mesh.triangle(p, q, r);
    };
    uint32_t first = uint32_t(mesh.vertices.size());
    for (uint32_t j = 0; j <= steps; ++j) {
        double turn = angle * j / steps, c = std::cos(turn), s = std::sin(turn);
        for (const auto& loop : loops)
            for (const P2& q : loop) {
                Vec3 p = Vec3{q.x, q.y, 0} - origin;
                mesh.add(frame.apply(origin + p * c + cross(a, p) * s + a * (dot(a, p) * (1 - c))));
            }
    }
    for (uint32_t j = 0; j < steps; ++j) {
        uint32_t ring = first + j * points, next = ring + points, at = 0;
        for (const auto& loop : loops) {
            auto n = uint32_t(loop.size());
            for (uint32_t k = 0; n >= 2 && k < n; ++k) {
                uint32_t p = at + k, q = at + (k + 1) % n;
                triangle(ring + p, ring + q, next + q);
                triangle(ring + p, next + q, next + p);
            }
            at += n;
        }
    }
    const std::vector<uint32_t>& caps = profile.caps;
    for (size_t k = 0; !whole && k + 2 < caps.size(); k += 3) {
        uint32_t end = first + steps * points;
        triangle(first + caps[k], first + caps[k + 2], first + caps[k + 1]);
        triangle(end + caps[k], end + caps[k + 1], end + caps[k + 2]);
    }
}

// A tube of a disk's radius along a path (less its inner radius, when it has one): a ring at each of the
// path's points, mitred where the path bends so that the segments' tubes meet, and closed at either end.
void BodyReader::sweptDisk(const step::Instance& i, const Transform& t, Mesh& mesh) {
    const step::Instance* directrix = ref(i, at::IfcSweptDiskSolid::Directrix);
    double radius = number(i, at::IfcSweptDiskSolid::Radius, 0),
           inner = number(i, at::IfcSweptDiskSolid::InnerRadius, 0);
    if (!directrix || !(radius > 0))
        return;
    std::vector<Vec3> line;
    std::vector<double> parameters;
    path(*directrix, line, parameters, 0);
    // Only the part between the parameters given, when they give one; a missing one leaves its end open.
    double from = number(i, at::IfcSweptDiskSolid::StartParam, -INFINITY),
           to = number(i, at::IfcSweptDiskSolid::EndParam, INFINITY);
    if ((std::isfinite(from) || std::isfinite(to)) && from < to)
        trimPath(line, parameters, from, to);
    // Points that repeat the one before make no segment.
    line.erase(
        std::unique(line.begin(), line.end(), [&](Vec3 a, Vec3 b) { return length(b - a) <= 1e-9 * radius; }),
        line.end());
    if (line.size() < 2 || !std::all_of(line.begin(), line.end(), [](Vec3 p) { return finite(p); }))
        return;
    bool hollow = inner > 0 && inner < radius;
    constexpr uint32_t Sides = 16;
    auto n = uint32_t(line.size());
    if (!spend(size_t(n) * Sides * (hollow ? 4 : 2) + Sides * 4))
        return;
    // A frame across the path: each segment's is the one before mirrored in the mitre between them, so
    // that the ring there lies on both tubes.
    Vec3 along = unit(line[1] - line[0], {1, 0, 0});
    Vec3 u = unit(cross(along, std::fabs(along.z) < 0.9 ? Vec3{0, 0, 1} : Vec3{1, 0, 0}), {1, 0, 0});
    Vec3 v = cross(along, u);
    uint32_t outer = uint32_t(mesh.vertices.size()), rings = hollow ? 2 : 1;
    for (uint32_t p = 0; p < n; ++p) {
        Vec3 out = p + 1 < n ? unit(line[p + 1] - line[p], along) : along;
        // The mitre: the plane halfway between the segments, unless they turn back almost onto themselves.
        Vec3 mitre = unit(along + out, along);
        double slant = dot(along, mitre);
        bool sharp = slant < 0.2;
        if (sharp)
            mitre = along, slant = 1;
        for (uint32_t ring = 0; ring < rings; ++ring) {
            double r = ring ? inner : radius;
            for (uint32_t k = 0; k < Sides; ++k) {
                double a = 2 * std::numbers::pi * k / Sides;
                Vec3 offset = u * (r * std::cos(a)) + v * (r * std::sin(a));
                mesh.add(t.apply(line[p] + offset - along * (dot(offset, mitre) / slant)));
            }
        }
        if (sharp) {
            u = unit(u - out * dot(u, out), u);
            v = cross(out, u);
        } else {
            u = u - mitre * (2 * dot(mitre, u));
            v = v - mitre * (2 * dot(mitre, v));
        }
        along = out;
    }
    auto vertex = [&](uint32_t p, uint32_t ring, uint32_t k) {
        return outer + (p * rings + ring) * Sides + k % Sides;
    };
    for (uint32_t p = 0; p + 1 < n; ++p)
        for (uint32_t k = 0; k < Sides; ++k) {
            mesh.triangle(vertex(p, 0, k), vertex(p, 0, k + 1), vertex(p + 1, 0, k + 1));
            mesh.triangle(vertex(p, 0, k), vertex(p + 1, 0, k + 1), vertex(p + 1, 0, k));
            if (hollow) {
                mesh.triangle(vertex(p, 1, k), vertex(p + 1, 1, k + 1), vertex(p, 1, k + 1));
                mesh.triangle(vertex(p, 1, k), vertex(p + 1, 1, k), vertex(p + 1, 1, k + 1));
            }
        }
    // The ends: a disk, or the ring between the radii.
    for (uint32_t p : {0u, n - 1}) {
        bool last = p != 0;
        for (uint32_t k = 0; k < Sides; ++k) {
            uint32_t a = vertex(p, 0, k), b = vertex(p, 0, k + 1);
            if (hollow) {
                uint32_t c = vertex(p, 1, k), d = vertex(p, 1, k + 1);
                last ? mesh.triangle(a, b, d) : mesh.triangle(a, d, b);
                last ? mesh.triangle(a, d, c) : mesh.triangle(a, c, d);
            } else if (k > 0 && k + 1 < Sides) {
                uint32_t o = vertex(p, 0, 0);
                last ? mesh.triangle(o, a, b) : mesh.triangle(o, b, a);
            }
        }
    }
}

void BodyReader::box(Vec3 corner, Vec3 size, const Transform& t, Mesh& mesh) {
    if (!spend(12))
        return;
    uint32_t first = uint32_t(mesh.vertices.size());
    for (int c = 0; c < 8; ++c)
        mesh.add(t.apply(corner + Vec3{c & 1 ? size.x : 0, c & 2 ? size.y : 0, c & 4 ? size.z : 0}));
    static const uint32_t quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                         {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& q : quads) {
        mesh.triangle(first + q[0], first + q[1], first + q[2]);
        mesh.triangle(first + q[0], first + q[2], first + q[3]);
    }
}

void BodyReader::primitive(const step::Instance& i, const Transform& t, Mesh& mesh) {
    E k = kind(i);
    Transform frame = t * placement3(ref(i, at::IfcCsgPrimitive3D::Position));
    // Sizes past this are a damaged file's: the view could not place their points.
    constexpr double Largest = 1e12;
    auto size = [&](size_t n) {
        double v = number(i, n, 0);
        return v > 0 && v < Largest ? v : 0;
    };
    if (k == E::IfcBlock) {
        Vec3 extent{size(at::IfcBlock::XLength), size(at::IfcBlock::YLength), size(at::IfcBlock::ZLength)};
        if (extent.x > 0 && extent.y > 0 && extent.z > 0)
            box({}, extent, frame, mesh);
    } else if (k == E::IfcRectangularPyramid) {
        using Pyramid = at::IfcRectangularPyramid;
        double x = size(Pyramid::XLength), y = size(Pyramid::YLength), h = size(Pyramid::Height);
        if (!(x > 0 && y > 0 && h > 0) || !spend(6))
            return;
        // The base from the position's origin along x and y, the apex above its centre.
        uint32_t first = uint32_t(mesh.vertices.size());
        for (Vec3 p : {Vec3{0, 0, 0}, Vec3{x, 0, 0}, Vec3{x, y, 0}, Vec3{0, y, 0}, Vec3{x / 2, y / 2, h}})
            mesh.add(frame.apply(p));
        mesh.triangle(first, first + 2, first + 1);
        mesh.triangle(first, first + 3, first + 2);
        for (uint32_t c = 0; c < 4; ++c)
            mesh.triangle(first + c, first + (c + 1) % 4, first + 4);
    } else if (k == E::IfcRightCircularCylinder) {
        double h = size(at::IfcRightCircularCylinder::Height), r = size(at::IfcRightCircularCylinder::Radius);
        if (h > 0 && r > 0)
            lathe({{0, 0}, {r, 0}, {r, h}, {0, h}}, frame, mesh);
    } else if (k == E::IfcRightCircularCone) {
        double h = size(at::IfcRightCircularCone::Height), r = size(at::IfcRightCircularCone::BottomRadius);
        if (h > 0 && r > 0)
            lathe({{0, 0}, {r, 0}, {0, h}}, frame, mesh);
    } else if (double r = size(at::IfcSphere::Radius); r > 0) {
        // Centred on the position's origin, from pole to pole.
        std::vector<P2> outline;
        const int n = int(std::ceil(std::numbers::pi / ArcStep));
        for (int k = 0; k <= n; ++k) {
            double angle = std::numbers::pi * k / n;
            outline.push_back({k == 0 || k == n ? 0 : r * std::sin(angle), -r * std::cos(angle)});
        }
        lathe(outline, frame, mesh);
    }
}

void BodyReader::lathe(const std::vector<P2>& outline, const Transform& t, Mesh& mesh) {
    const auto sides = uint32_t(std::ceil(2 * std::numbers::pi / ArcStep));
    auto rings = uint32_t(outline.size() - 2); // the outline's ends lie on the axis
    if (!spend(size_t(sides) * 2 * (rings + 1)))
        return;
    uint32_t bottom = mesh.add(t.apply({0, 0, outline.front().y}));
    uint32_t first = uint32_t(mesh.vertices.size());
    for (uint32_t j = 1; j <= rings; ++j)
        for (uint32_t k = 0; k < sides; ++k) {
            double angle = 2 * std::numbers::pi * k / sides;
            P2 q = outline[j];
            mesh.add(t.apply({q.x * std::cos(angle), q.x * std::sin(angle), q.y}));
        }
    uint32_t top = mesh.add(t.apply({0, 0, outline.back().y}));
    auto at = [&](uint32_t ring, uint32_t k) {
        return first + ring * sides + k % sides;
    };
    for (uint32_t k = 0; k < sides; ++k) {
        mesh.triangle(bottom, at(0, k + 1), at(0, k));
        for (uint32_t j = 0; j + 1 < rings; ++j) {
            mesh.triangle(at(j, k), at(j, k + 1), at(j + 1, k + 1));
            mesh.triangle(at(j, k), at(j + 1, k + 1), at(j + 1, k));
        }
        mesh.triangle(top, at(rings - 1, k), at(rings - 1, k + 1));
    }
}

} // namespace pelorin::shape
