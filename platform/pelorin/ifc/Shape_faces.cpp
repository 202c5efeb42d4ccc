// Faces and breps: faces bounded by poly loops or edge loops (faceted and planar advanced breps, surface
// models), and polygonal and triangulated face sets.
#include "platform/pelorin/ifc/Shape_reader.h"

#include <algorithm>
#include <unordered_set>

namespace pelorin::shape {

// Appends a planar face given as 3D loops (outline, holes) as triangles; the loops come back with the
// points added where holes are joined to their edges.
void addFace(Mesh& mesh, std::vector<std::vector<Vec3>>& loops) {
    // Only the outline is checked here. Fewer than three points in it drop the whole face, holes
    // included, and leave the mesh as it was.
    if (loops.empty() || loops[0].size() < 3)
        return;
    // A face the triangulator refuses (points not finite, or too far apart) adds no point either.
    std::vector<uint32_t> triangles;
    if (!triangulateFace(loops, triangles))
        return;
    // The triangulator numbers points through all loops in order, so the offset is taken before
    // any point is added, and the points go in loop by loop. With 10 vertices already in the mesh,
    // an outline of 4 and a hole of 4, the hole's points land at 14 to 17, and triangle index 5
    // becomes 15.
    uint32_t first = uint32_t(mesh.vertices.size());
    for (const auto& loop : loops)
        for (const Vec3& p : loop)
            mesh.add(p);
    for (uint32_t k : triangles)
        mesh.indices.push_back(first + k);
}

// Walks the edges in their listed order and adds each one's points except its last, which the next
// edge brings as its first, so a closed loop holds each corner once. On false, points may be half
// filled and must not be used; the caller looks at over_ to tell a spent budget from an edge that
// could not be resolved.
bool BodyReader::edgeLoop(const step::Instance& loop, const Transform& t, std::vector<Vec3>& points) {
    const Value* edges = param(loop, at::IfcEdgeLoop::EdgeList);
    if (!edges)
        return false;
    for (const Value& v : step::File::items(*edges)) {
        const step::Instance* oriented = deref(&v);
        const step::Instance* edge = oriented ? ref(*oriented, at::IfcOrientedEdge::EdgeElement) : nullptr;
        if (!edge)
            return false;
        bool forward = enumeration(*oriented, at::IfcOrientedEdge::Orientation) != "F";
        // A polyline edge brings its inner points; any other edge its start.
        const step::Instance* geometry = ref(*edge, at::IfcEdgeCurve::EdgeGeometry);
        const Value* list = geometry && kind(*geometry) == E::IfcPolyline
                                ? param(*geometry, at::IfcPolyline::Points)
                                : nullptr;
        // A polyline of two points has no inner ones, so it takes the vertex path below like a
        // straight edge.
        if (list && step::File::items(*list).size() > 2) {
            // Counted before they are copied: one long polyline named by every edge of a loop.
            if (!spend(step::File::items(*list).size()))
                return false;
            std::vector<Vec3> along;
            for (const Value& p : step::File::items(*list))
                along.push_back(t.apply(point(deref(&p))));
            // Two flags can each turn the polyline round, and two turns cancel: with both
            // Orientation and SameSense "F" the points already run the way the loop does. They are
            // reversed only when exactly one of the flags is "F".
            if (forward != (enumeration(*edge, at::IfcEdgeCurve::SameSense) != "F"))
                std::reverse(along.begin(), along.end());
            points.insert(points.end(), along.begin(), along.end() - 1);
            continue;
        }
        // An edge walked backwards starts at its EdgeEnd.
        const step::Instance* vertex = ref(*edge, forward ? at::IfcEdge::EdgeStart : at::IfcEdge::EdgeEnd);
        const step::Instance* geometryPoint =
            vertex ? ref(*vertex, at::IfcVertexPoint::VertexGeometry) : nullptr;
        if (!geometryPoint)
            return false;
        points.push_back(t.apply(point(geometryPoint)));
    }
    return true;
}

void BodyReader::faces(const Value* list, const Transform& t, Mesh& mesh, int depth, FaceSurfaces surfaces) {
    if (!list || depth > MaxDepth)
        return;
    // The mesh may already hold other items, so a rollback cuts back to the sizes at entry and not
    // to nothing.
    size_t vertices = mesh.vertices.size(), indices = mesh.indices.size();
    auto unread = [&] {
        mesh.vertices.resize(vertices);
        mesh.indices.resize(indices);
    };
    std::vector<std::vector<Vec3>> loops, outlines;
    for (const Value& v : step::File::items(*list)) {
        const step::Instance* face = deref(&v);
        if (!face)
            continue;
        // All or nothing: one face without a plane, or without any surface, takes back the flat
        // faces already added by this call, so that no brep is drawn with gaps.
        if (surfaces == FaceSurfaces::PlanarOnly) {
            const step::Instance* surface = ref(*face, at::IfcFaceSurface::FaceSurface);
            if (!surface || kind(*surface) != E::IfcPlane) {
                notRead("IfcAdvancedBrep with curved faces");
                return unread();
            }
        }
        loops.clear();
        outlines.clear();
        bool outerSeen = false;
        LoopSet seen;
        // A loop that the face names again bounds nothing more: it is read once.
        std::unordered_set<const step::Instance*> named;
        const Value* bounds = param(*face, at::IfcFace::Bounds);
        if (!bounds)
            continue;
        for (const Value& b : step::File::items(*bounds)) {
            const step::Instance* bound = deref(&b);
            const step::Instance* loop = bound ? ref(*bound, at::IfcFaceBound::Bound) : nullptr;
            if (!loop || !named.insert(loop).second)
                continue;
            std::vector<Vec3> points;
            if (kind(*loop) == E::IfcPolyLoop) {
                // Counted as they are read, before the face is built of them.
                const Value* polygon = param(*loop, at::IfcPolyLoop::Polygon);
                if (polygon && !spend(step::File::items(*polygon).size()))
                    return;
                if (polygon)
                    for (const Value& p : step::File::items(*polygon))
                        points.push_back(t.apply(point(deref(&p))));
            } else if (kind(*loop) == E::IfcEdgeLoop) {
                // A spent budget ends the whole list, while a loop that merely cannot be resolved
                // is skipped and the face goes on with its other bounds.
                if (!edgeLoop(*loop, t, points)) {
                    if (over_)
                        return;
                    continue;
                }
            }
            if (points.empty())
                continue;
            // The outer bound goes first; a face of several outer bounds has as many outlines, each
            // drawn alone, and once.
            bool outer = kind(*bound) == E::IfcFaceOuterBound;
            if (outer && !seen.insert(points))
                continue;
            // For bounds listed as hole, outer A, hole, outer B, loops ends as A and both holes,
            // and B waits in outlines. Where no bound is marked as outer, the first one listed
            // stays in front and serves as the outline.
            if (outer && outerSeen)
                outlines.push_back(std::move(points));
            else
                loops.push_back(std::move(points));
            if (outer && !outerSeen)
                std::swap(loops.front(), loops.back());
            outerSeen = outerSeen || outer;
        }
        addFace(mesh, loops);
        for (auto& outline : outlines) {
            // Replaces the previous outline and its holes, so that those holes are not cut from
            // this one too.
            loops.assign(1, std::move(outline));
            addFace(mesh, loops);
        }
    }
}

// Both kinds of face set look up their corners through the same lambda. Triangles then share mesh
// vertices, while polygons go through addFace, which gives each face vertices of its own.
void BodyReader::faceSet(const step::Instance& i, const Transform& t, Mesh& mesh) {
    bool triangles = kind(i) == E::IfcTriangulatedFaceSet;
    const step::Instance* list = ref(i, at::IfcTessellatedFaceSet::Coordinates);
    const Value* coords = list ? param(*list, at::IfcCartesianPointList3D::CoordList) : nullptr;
    if (!coords)
        return;
    auto all = step::File::items(*coords);
    std::vector<uint32_t> pn;
    if (const Value* map =
            param(i, triangles ? at::IfcTriangulatedFaceSet::PnIndex : at::IfcPolygonalFaceSet::PnIndex);
        map && map->kind == Kind::List)
        for (const Value& v : step::File::items(*map))
            pn.push_back(v.kind == Kind::Integer && v.integer > 0 ? uint32_t(v.integer) : 0);
    auto corner = [&](const Value& v) -> const Value* {
        if (v.kind != Kind::Integer || v.integer < 1)
            return nullptr;
        // Indices count from 1, and a PnIndex list adds a step: with (5, 7, 9), index 2 gives 7
        // and so all[6], while index 4 is past the list and gives null. Without such a list the
        // index points straight into the coordinates.
        size_t k = size_t(v.integer);
        if (!pn.empty())
            k = k <= pn.size() ? pn[k - 1] : 0;
        return k >= 1 && k <= all.size() ? &all[k - 1] : nullptr;
    };
    if (triangles) {
        const Value* index = param(i, at::IfcTriangulatedFaceSet::CoordIndex);
        if (!index)
            return;
        // Only the points the triangles use: face sets may share one long list of points.
        if (slots_.size() < all.size()) {
            slots_.resize(all.size());
            stamps_.resize(all.size());
        }
        // Raising the stamp makes all slots of earlier face sets stale without clearing them.
        // Entries new from a resize hold 0, so the stamp must never be 0; when it wraps round, old
        // stamps could match again and are wiped.
        if (++stamp_ == 0) {
            std::fill(stamps_.begin(), stamps_.end(), 0);
            stamp_ = 1;
        }
        auto vertex = [&](const Value* c) {
            // Works only because corner returns pointers into all, so the difference is the
            // point's place in the list.
            auto k = size_t(c - all.data());
            if (stamps_[k] != stamp_) {
                stamps_[k] = stamp_;
                slots_[k] = mesh.add(t.apply(triple(c, {})));
            }
            return slots_[k];
        };
        for (const Value& tri : step::File::items(*index)) {
            auto k = step::File::items(tri);
            if (k.size() != 3)
                continue;
            const Value *a = corner(k[0]), *b = corner(k[1]), *c = corner(k[2]);
            if (!a || !b || !c)
                continue;
            if (!spend(1))
                return;
            // Reached only once all three corners are resolved and the triangle is paid for, so a
            // skipped triangle leaves no unused vertices behind.
            uint32_t va = vertex(a), vb = vertex(b), vc = vertex(c);
            mesh.triangle(va, vb, vc);
        }
        return;
    }
    const Value* facesList = param(i, at::IfcPolygonalFaceSet::Faces);
    if (!facesList)
        return;
    std::vector<std::vector<Vec3>> loops;
    auto loopOf = [&](const Value& indices) {
        std::vector<Vec3> points;
        // Indices that resolve to no point are left out and the loop closes over the gap; an
        // outline left with fewer than three points is then dropped by addFace.
        for (const Value& v : step::File::items(indices))
            if (const Value* c = corner(v))
                points.push_back(t.apply(triple(c, {})));
        return points;
    };
    for (const Value& f : step::File::items(*facesList)) {
        const step::Instance* face = deref(&f);
        const Value* outer = face ? param(*face, at::IfcIndexedPolygonalFace::CoordIndex) : nullptr;
        if (!outer)
            continue;
        loops.clear();
        loops.push_back(loopOf(*outer));
        // The inner loops count only for the kind that has voids, and they follow the outline
        // because addFace takes the first loop as the outline.
        if (const Value* inner = param(*face, at::IfcIndexedPolygonalFaceWithVoids::InnerCoordIndices);
            inner && kind(*face) == E::IfcIndexedPolygonalFaceWithVoids)
            for (const Value& hole : step::File::items(*inner))
                loops.push_back(loopOf(hole));
        size_t points = 0;
        for (const auto& loop : loops)
            points += loop.size();
        if (!spend(points))
            return;
        addFace(mesh, loops);
    }
}

} // namespace pelorin::shape
