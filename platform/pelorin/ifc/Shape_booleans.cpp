// Booleans and half spaces: a difference takes its second operand away as convex volumes that the view cuts
// out, a union draws both operands.
#include "platform/pelorin/ifc/Shape_reader.h"

namespace pelorin::shape {

void BodyReader::halfSpace(const step::Instance& h, Mesh& mesh) {
    auto known = halfSpaces_.find(&h);
    if (known == halfSpaces_.end()) {
        HalfSpace read;
        read.ended = readApart([&] { halfSpaceVolumes(h, read); });
        known = halfSpaces_.emplace(&h, std::move(read)).first;
    }
    const HalfSpace& volumes = known->second;
    over_ = over_ || volumes.ended;
    if (over_ || !spend(volumes.pieces))
        return;
    mesh.cuts.insert(mesh.cuts.end(), volumes.volumes.begin(), volumes.volumes.end());
    spendCuts(mesh);
}

void BodyReader::halfSpaceVolumes(const step::Instance& h, HalfSpace& out) {
    const step::Instance* plane = ref(h, at::IfcHalfSpaceSolid::BaseSurface);
    if (!plane || kind(*plane) != E::IfcPlane)
        return;
    Transform frame = placement3(ref(*plane, at::IfcPlane::Position));
    Vec3 normal = unit(frame.z, {0, 0, 0});
    if (length(normal) == 0)
        return;
    // The agreement flag is true when the plane's normal points away from the half space's material.
    if (enumeration(h, at::IfcHalfSpaceSolid::AgreementFlag) == "F")
        normal = normal * -1.0;
    Plane base{normal.x, normal.y, normal.z, -dot(normal, frame.o)};
    // A boxed half space's box only bounds the computing: it takes away the whole half space.
    if (kind(h) != E::IfcPolygonalBoundedHalfSpace) {
        out.volumes.push_back({base});
        return;
    }
    // A bounded one takes away only what lies in the prism of its polygon, along its position's z: in
    // convex pieces, the polygon's triangles when it is not convex itself.
    const step::Instance* boundary = ref(h, at::IfcPolygonalBoundedHalfSpace::PolygonalBoundary);
    std::vector<P2> polygon;
    // A polyline of more corners than the budget has planes is past it whatever its shape: it is not read.
    const Value* corners =
        boundary && kind(*boundary) == E::IfcPolyline ? param(*boundary, at::IfcPolyline::Points) : nullptr;
    if (corners && step::File::items(*corners).size() > planeLimit_ + 2) {
        over_ = true;
        return;
    }
    if (boundary)
        curve(*boundary, polygon, 1);
    if (polygon.size() < 3)
        return;
    // The planes it will cut with, asked of the budget before the polygon is cut into pieces: its sides and
    // base when it is convex, else a triangle's three sides and the base for each corner.
    bool convex = convexLoop(polygon);
    if ((convex ? polygon.size() + 1 : 4 * (polygon.size() - 2)) > planeLimit_) {
        over_ = true;
        return;
    }
    Transform prism = placement3(ref(h, at::IfcPolygonalBoundedHalfSpace::Position));
    std::vector<std::vector<P2>> pieces;
    if (convex) {
        pieces.push_back(std::move(polygon));
    } else {
        std::vector<uint32_t> corners;
        std::vector<std::vector<P2>> loops{polygon};
        triangulate(loops, corners);
        for (size_t k = 0; k + 2 < corners.size(); k += 3)
            pieces.push_back({loops[0][corners[k]], loops[0][corners[k + 1]], loops[0][corners[k + 2]]});
    }
    out.pieces = pieces.size();
    for (const auto& piece : pieces) {
        std::vector<Plane> volume{base};
        prismSides(piece, prism, prism.z, volume);
        out.volumes.push_back(std::move(volume));
    }
}

const Mesh& BodyReader::boolean(const step::Instance& i, int depth) {
    if (auto it = booleans_.find(&i); it != booleans_.end())
        return it->second;
    Mesh own;
    own.ended = readApart([&] {
        if (const step::Instance* first = ref(i, at::IfcBooleanResult::FirstOperand))
            item(*first, Transform{}, own, depth + 1);
        std::string_view operation = enumeration(i, at::IfcBooleanResult::Operator);
        const step::Instance* second = ref(i, at::IfcBooleanResult::SecondOperand);
        // A solid joined to itself is itself.
        if (second && !(operation == "UNION" && second == ref(i, at::IfcBooleanResult::FirstOperand))) {
            if (operation == "UNION")
                item(*second, Transform{}, own, depth + 1);
            else if (operation == "DIFFERENCE")
                subtract(*second, own, depth + 1);
        }
    });
    return booleans_.emplace(&i, std::move(own)).first->second;
}

void BodyReader::subtract(const step::Instance& operand, Mesh& mesh, int depth) {
    E k = kind(operand);
    if (isAny(k, {E::IfcHalfSpaceSolid, E::IfcBoxedHalfSpace, E::IfcPolygonalBoundedHalfSpace})) {
        halfSpace(operand, mesh);
        return;
    }
    // A solid is cut out as an opening is: a convex one whole; an extrusion that is not convex as the prisms
    // of its profile's triangles.
    Mesh solid;
    solid.item();
    item(operand, Transform{}, solid, depth);
    size_t before = mesh.cuts.size();
    convexVolumes(solid.vertices, solid.indices, solid.itemStarts, mesh.cuts);
    if (mesh.cuts.size() == before && isAny(k, {E::IfcExtrudedAreaSolid, E::IfcExtrudedAreaSolidTapered})) {
        const step::Instance* area = ref(operand, at::IfcSweptAreaSolid::SweptArea);
        const Profile* profile = area ? &profileOnce(*area) : nullptr;
        if (!profile || profile->loops.empty() || !spend(profile->caps.size() / 3))
            return;
        std::vector<P2> corners;
        for (const auto& loop : profile->loops)
            corners.insert(corners.end(), loop.begin(), loop.end());
        Transform frame = placement3(ref(operand, at::IfcExtrudedAreaSolid::Position));
        Vec3 along =
            frame.direction(direction(ref(operand, at::IfcExtrudedAreaSolid::ExtrudedDirection), {0, 0, 1}) *
                            number(operand, at::IfcExtrudedAreaSolid::Depth, 0));
        // The prism's ends lie in the profile's plane and its copy at the extrusion's end.
        Vec3 normal = unit(frame.z, {0, 0, 0});
        if (dot(normal, along) < 0)
            normal = normal * -1.0;
        if (length(normal) == 0 || dot(normal, along) <= 0)
            return;
        for (size_t c = 0; c + 2 < profile->caps.size(); c += 3) {
            std::vector<P2> triangle{corners[profile->caps[c]], corners[profile->caps[c + 1]],
                                     corners[profile->caps[c + 2]]};
            if (signedArea(triangle) == 0)
                continue;
            std::vector<Plane> volume{{-normal.x, -normal.y, -normal.z, dot(normal, frame.o)},
                                      {normal.x, normal.y, normal.z, -dot(normal, frame.o + along)}};
            prismSides(triangle, frame, along, volume);
            mesh.cuts.push_back(std::move(volume));
        }
    }
    spendCuts(mesh);
}

} // namespace pelorin::shape
