#include "platform/pelorin/ifc/Ifc_geometry.h"

#include <algorithm>

namespace pelorin {

void ModelGeometry::keptPoints(const ObjectShape& s, const std::function<void(const Point3f&)>& visit) const {
    const Point3f* v = vertices(s);
    bool cut = s.cuts > 0;
    for (uint32_t p = s.firstPart; p < s.firstPart + s.parts; ++p)
        cut = cut || parts[p].cuts > 0;
    if (!cut || s.point || s.whole) {
        for (uint32_t k = 0; k < s.vertices; ++k)
            visit(v[k]);
        for (uint32_t p = s.firstPart; p < s.firstPart + s.parts && !s.whole; ++p)
            if (parts[p].mesh != ShapePart::Own)
                for (const Vec3& q : meshes[parts[p].mesh].vertices)
                    visit(placements[parts[p].placement].relative(q, s.origin));
        return;
    }
    // The cuts' planes around the shape's origin: the element's first, then each part's own.
    Vec3 origin = s.origin;
    std::vector<Plane> planes;
    std::vector<Cut> volumes;
    auto around = [&](uint32_t first, uint32_t count) {
        for (uint32_t k = first; k < first + count; ++k) {
            volumes.push_back({uint32_t(planes.size()), cuts[k].planes});
            for (uint32_t q = cuts[k].firstPlane; q < cuts[k].firstPlane + cuts[k].planes; ++q) {
                Plane p = this->planes[q];
                p.d += p.nx * origin.x + p.ny * origin.y + p.nz * origin.z;
                planes.push_back(p);
            }
        }
    };
    std::vector<const Cut*> near;
    std::vector<Vec3> corners;
    std::vector<std::vector<Vec3>> pieces;
    around(s.firstCut, s.cuts);
    const size_t elementCuts = volumes.size(), elementPlanes = planes.size();
    const ShapePart* current = nullptr;
    triangles(s, [&](const ShapePart& part, const Point3f(&corner)[3]) {
        if (&part != current) {
            current = &part;
            volumes.resize(elementCuts);
            planes.resize(elementPlanes);
            around(part.firstCut, part.cuts);
        }
        Vec3 c[3];
        for (int k = 0; k < 3; ++k)
            c[k] = {corner[k].x, corner[k].y, corner[k].z};
        double size = std::max({length(c[1] - c[0]), length(c[2] - c[1]), length(c[0] - c[2])});
        double tolerance = 1e-6 * std::max(1.0, size);
        // The cuts that reach the triangle, as the view cuts: none of their planes has it wholly outside.
        near.clear();
        bool gone = false;
        for (const Cut& cut : volumes) {
            bool reaches = true, holds = true;
            for (uint32_t q = cut.firstPlane; reaches && q < cut.firstPlane + cut.planes; ++q) {
                double a = side(planes[q], c[0]), b = side(planes[q], c[1]), d = side(planes[q], c[2]);
                reaches = std::min({a, b, d}) <= tolerance;
                holds = holds && std::max({a, b, d}) <= tolerance;
            }
            if (reaches && holds)
                gone = true;
            if (reaches)
                near.push_back(&cut);
        }
        if (gone)
            return;
        // Corners that no cut holds, as the view cuts (a point on a cut's face is cut), give the kept part's
        // extent: what the cuts take lies between them. Only a cut over a corner brings points of its own,
        // which for a cut of many planes would cost their pairs.
        auto cutAway = [&](Vec3 x) {
            return std::any_of(near.begin(), near.end(), [&](const Cut* cut) {
                for (uint32_t q = cut->firstPlane; q < cut->firstPlane + cut->planes; ++q)
                    if (side(planes[q], x) > tolerance)
                        return false;
                return true;
            });
        };
        if (std::none_of(c, c + 3, cutAway)) {
            for (const Vec3& p : c)
                visit({float(p.x), float(p.y), float(p.z)});
            return;
        }
        // The triangle less each cut in turn, in convex pieces: what is left where a cut's face meets the
        // triangle's (a wall's face on a bounded half space's side) or where two cuts meet (the pieces of one
        // polygon) is cut as the view cuts it.
        if (keptPieces(c, near, planes, tolerance, pieces)) {
            for (const auto& piece : pieces)
                for (const Vec3& p : piece)
                    visit({float(p.x), float(p.y), float(p.z)});
            return;
        }
        keptCorners(c, near, planes, tolerance, size, corners);
        for (const Vec3& p : corners)
            visit({float(p.x), float(p.y), float(p.z)});
    });
}

size_t ModelGeometry::triangles() const {
    size_t indices = 0;
    for (const Chunk& c : chunks)
        indices += c.indices.size();
    for (const SharedMesh& m : meshes)
        indices += m.indices.size();
    return indices / 3;
}

size_t ModelGeometry::triangles(const ObjectShape& s) const {
    size_t indices = 0;
    for (uint32_t p = s.firstPart; p < s.firstPart + s.parts; ++p)
        indices += parts[p].indices;
    return indices / 3;
}

Shapes Shapes::deferred(Reader reader) {
    Shapes shapes;
    shapes.pending_ = std::make_shared<Pending>();
    shapes.pending_->reader = std::move(reader);
    return shapes;
}

const ModelGeometry* Shapes::get() const {
    if (!pending_)
        return read_.get();
    std::lock_guard hold(pending_->lock);
    if (pending_->reader) {
        Reader reader = std::move(pending_->reader);
        pending_->reader = nullptr;
        pending_->read = reader();
    }
    return pending_->read.get();
}

const ObjectShape* ModelGeometry::find(uint64_t id) const {
    auto it = std::lower_bound(shapes.begin(), shapes.end(), id,
                               [](const ObjectShape& s, uint64_t key) { return s.id < key; });
    return it != shapes.end() && it->id == id ? &*it : nullptr;
}

} // namespace pelorin
