// The shapes a viewer draws for the objects of an IFC file: each product's body as triangles in the model's
// coordinates, read once when a picture first needs them. Placements are followed up their chains; bodies are
// read from extrusions of rectangles, circles, ellipses, I, L, T, U, C and Z sections and closed curves
// (polylines, composite curves of lines and trimmed arcs, with voids), faceted breps, advanced breps of
// planar faces, polygonal and triangulated face sets, mapped items and booleans. A body of any other kind
// falls back to the product's bounding box representation, else it is not drawn; an element without any
// body is its placement's point, unless it is a whole whose parts carry its body. The openings that
// void an element, and what its booleans take away (half spaces, bounded or not, and solids), are kept as
// convex volumes that the renderer cuts out of it: an opening out of all of it, a boolean out of its own item
// only. A type's mesh that products map is kept once and drawn where each of them places it.
#pragma once

#include "platform/pelorin/geometry/Convex.h"
#include "platform/pelorin/ifc/Ifc_schema.h"
#include "platform/pelorin/step/Step_reader.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace pelorin {

// A mesh that many shapes draw (the shape of a type, mapped into each of its occurrences): kept once, in its
// own coordinates, and placed by each use.
struct SharedMesh {
    std::vector<Vec3> vertices;
    std::vector<uint32_t> indices;
};

// A range of the triangles a shape draws: of its own, or of a shared mesh placed; with the convex volumes
// cut out of that range alone (what the clipping of one item takes away from it).
struct ShapePart {
    static constexpr uint32_t Own = UINT32_MAX;
    uint32_t mesh = Own;                  // into the geometry's shared meshes
    uint32_t firstIndex = 0, indices = 0; // into the shape's own indices, or the shared mesh's
    uint32_t firstCut = 0, cuts = 0;
    uint32_t placement = 0; // of a shared mesh: into the geometry's placements
};

struct ObjectShape {
    uint64_t id = 0;
    Vec3 origin;        // the vertices are relative to it, so that floats keep their precision far out
    uint32_t chunk = 0; // which of the geometry's chunks holds its own vertices and indices
    uint32_t firstVertex = 0, vertices = 0;
    uint32_t firstIndex = 0, indices = 0; // three per triangle, into the object's own vertices
    uint32_t firstPart = 0, parts = 0;    // what it draws
    uint32_t firstCut = 0, cuts = 0;      // convex volumes cut out of all its parts (its openings)
    bool point = false;                   // no body: one vertex at the placement's origin
    // A whole (a roof, a stair, an assembly, a layered wall) whose parts carry the bodies: it draws nothing
    // over them, and its vertices are the corners of their box, for a view fitted to it.
    bool whole = false;
    bool roof = false; // a slab that is a roof: drawn as a roof
};

class ModelGeometry {
public:
    // Vertices and indices in chunks, as the parts that threads read filled them: joining them would copy
    // them all into fresh memory once more.
    struct Chunk {
        step::Vector<Point3f> vertices;
        step::Vector<uint32_t> indices;
    };
    std::vector<ObjectShape> shapes; // by id, ascending
    std::vector<Chunk> chunks;
    std::vector<ShapePart> parts;
    std::vector<SharedMesh> meshes;
    std::vector<Transform> placements;
    std::vector<Cut> cuts;
    std::vector<Plane> planes;

    const ObjectShape* find(uint64_t id) const;
    // A shape's own vertices and indices.
    const Point3f* vertices(const ObjectShape& s) const {
        return chunks[s.chunk].vertices.data() + s.firstVertex;
    }
    const uint32_t* indices(const ObjectShape& s) const {
        return chunks[s.chunk].indices.data() + s.firstIndex;
    }
    // Calls visit(corners) for each triangle of a part, its corners relative to the shape's origin; a
    // triangle with a corner beyond its mesh is passed over.
    template <class Visit> void triangles(const ObjectShape& s, const ShapePart& part, Visit&& visit) const {
        Point3f c[3];
        if (part.mesh == ShapePart::Own) {
            const Point3f* v = vertices(s);
            const uint32_t* index = indices(s) + part.firstIndex;
            for (uint32_t t = 0; t + 2 < part.indices; t += 3) {
                if (index[t] >= s.vertices || index[t + 1] >= s.vertices || index[t + 2] >= s.vertices)
                    continue;
                c[0] = v[index[t]], c[1] = v[index[t + 1]], c[2] = v[index[t + 2]];
                visit(c);
            }
            return;
        }
        const SharedMesh& mesh = meshes[part.mesh];
        const Transform& placement = placements[part.placement];
        const uint32_t* index = mesh.indices.data() + part.firstIndex;
        auto count = uint32_t(mesh.vertices.size());
        for (uint32_t t = 0; t + 2 < part.indices; t += 3) {
            if (index[t] >= count || index[t + 1] >= count || index[t + 2] >= count)
                continue;
            for (int k = 0; k < 3; ++k)
                c[k] = placement.relative(mesh.vertices[index[t + uint32_t(k)]], s.origin);
            visit(c);
        }
    }
    // Every triangle a shape draws: visit(part, corners).
    template <class Visit> void triangles(const ObjectShape& s, Visit&& visit) const {
        for (uint32_t p = s.firstPart; p < s.firstPart + s.parts; ++p)
            triangles(s, parts[p], [&](const Point3f(&c)[3]) { visit(parts[p], c); });
    }
    // The triangles a shape draws, and those stored for the whole model (a shared mesh's once).
    size_t triangles(const ObjectShape& s) const;
    size_t triangles() const;
    // The points that give the extent of a shape's body once its cuts are taken away, relative to its
    // origin: its vertices outside every cut, and where its triangles' edges and faces meet the cuts.
    void keptPoints(const ObjectShape& s, const std::function<void(const Point3f&)>& visit) const;
};

// What one model's shapes may take: a shape past it is left out with a warning, so that no file can make a
// picture take minutes or gigabytes. The model's is asked in the file's order: it ends at the first product
// it does not hold, and what follows is neither read nor kept.
struct ShapeBudget {
    size_t shapeTriangles = size_t(1) << 20; // triangles and curve points read for one shape
    size_t triangles = size_t(1) << 22;      // the whole model's
    size_t shapeCutPlanes = size_t(1) << 16;
    size_t cutPlanes = size_t(1) << 22;
};

// A model's shapes, read when first asked for: a model load reads none, so that a load that no picture
// follows does not wait for them. Copies share them; safe to ask from several threads.
class Shapes {
public:
    using Reader = std::function<std::shared_ptr<const ModelGeometry>()>;
    Shapes() = default;
    Shapes(std::shared_ptr<const ModelGeometry> read) : read_(std::move(read)) {}
    // Shapes that reader gives when first asked for; the reader is dropped once it has run.
    static Shapes deferred(Reader reader);

    // Null when there are none.
    const ModelGeometry* get() const;
    const ModelGeometry* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    struct Pending {
        std::mutex lock;
        Reader reader;
        std::shared_ptr<const ModelGeometry> read;
    };
    std::shared_ptr<const ModelGeometry> read_;
    std::shared_ptr<Pending> pending_;
};

// Reads the shapes of every product of the file, on several threads; objects get the ids the mapping gives
// them ((fileIndex << 32) | instance number). Parses the file's geometry on the way; what is damaged or of
// an unknown kind is passed over without a problem noted, as a viewer draws what it can. Warnings get one
// line counting the shapes past the budgets, and one counting the bodies not drawn by construct.
std::shared_ptr<const ModelGeometry> readGeometry(const step::File& file, ifc::Schema schema,
                                                  uint32_t fileIndex,
                                                  std::vector<std::string>* warnings = nullptr,
                                                  const ShapeBudget& budget = {});

} // namespace pelorin
