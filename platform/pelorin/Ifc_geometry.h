// The shapes a viewer draws for the objects of an IFC file: each product's body as triangles in the model's
// coordinates, read once when a picture first needs them. Placements are followed up their chains; bodies are
// read from extrusions of rectangles, circles, ellipses, I, L, T, U, C and Z sections and closed curves
// (polylines, composite curves of lines and trimmed arcs, with voids), faceted breps, advanced breps of
// planar faces, polygonal and triangulated face sets, mapped items and booleans. A body of any other kind
// falls back to the product's bounding box representation, else to its placement's point. The openings that
// void an element, and what its booleans take away (half spaces, bounded or not, and solids), are kept as
// convex volumes that the renderer cuts out of it.
#pragma once

#include "platform/pelorin/Ifc_schema.h"
#include "platform/pelorin/Step_reader.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace pelorin {

struct Point3 {
    double x = 0, y = 0, z = 0;
};

struct Point3f {
    float x = 0, y = 0, z = 0;
};

// A plane n·p + d = 0 whose normal points out of the volume it bounds.
struct Plane {
    double nx = 0, ny = 0, nz = 0, d = 0;
};

struct ObjectShape {
    uint64_t id = 0;
    Point3 origin;      // the vertices are relative to it, so that floats keep their precision far out
    uint32_t chunk = 0; // which of the geometry's chunks holds its vertices and indices
    uint32_t firstVertex = 0, vertices = 0;
    uint32_t firstIndex = 0, indices = 0; // three per triangle, into the object's own vertices
    uint32_t firstCut = 0, cuts = 0;      // convex volumes cut out of the body
    bool point = false;                   // no body: one vertex at the placement's origin
    // A whole (a roof, a stair, an assembly, a layered wall) whose parts carry the bodies: it draws nothing
    // over them, and its vertices are the corners of their box, for a view fitted to it.
    bool whole = false;
    bool roof = false; // a slab that is a roof: drawn as a roof
};

// A convex volume: a range of planes.
struct Cut {
    uint32_t firstPlane = 0, planes = 0;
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
    std::vector<Cut> cuts;
    std::vector<Plane> planes;

    const ObjectShape* find(uint64_t id) const;
    const Point3f* vertices(const ObjectShape& s) const {
        return chunks[s.chunk].vertices.data() + s.firstVertex;
    }
    const uint32_t* indices(const ObjectShape& s) const {
        return chunks[s.chunk].indices.data() + s.firstIndex;
    }
    size_t triangles() const;
    // The points that give the extent of a shape's body once its cuts are taken away, relative to its
    // origin: its vertices outside every cut, and where its triangles' edges and faces meet the cuts.
    void keptPoints(const ObjectShape& s, const std::function<void(const Point3f&)>& visit) const;
};

// What one model's shapes may take: a shape past it is left out with a warning, so that no file can make a
// picture take minutes or gigabytes.
struct ShapeBudget {
    size_t shapeTriangles = size_t(1) << 20; // triangles and curve points read for one shape
    size_t triangles = size_t(1) << 25;      // the whole model's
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
// an unknown kind is passed over without a problem noted, as a viewer draws what it can. A shape past the
// budget is noted in warnings (by its instance, in the file's order).
std::shared_ptr<const ModelGeometry> readGeometry(const step::File& file, ifc::Schema schema,
                                                  uint32_t fileIndex,
                                                  std::vector<std::string>* warnings = nullptr,
                                                  const ShapeBudget& budget = {});

} // namespace pelorin
