// The shapes a viewer draws for the objects of an IFC file: each product's body as triangles in the model's
// coordinates, read once when a picture first needs them. Placements are followed up their chains; bodies are
// read from extrusions of rectangles, circles, ellipses, I-sections and closed curves (with voids), faceted
// breps, polygonal and triangulated face sets, mapped items, and the first operand of a boolean. A body of
// any other kind falls back to the product's bounding box representation, else to its placement's point.
// The openings that void an element, and the half spaces that its booleans take away, are kept as convex
// volumes that the renderer cuts out of it.
#pragma once

#include "platform/pelorin/Ifc_schema.h"
#include "platform/pelorin/Step_reader.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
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
// an unknown kind is passed over without a problem noted, as a viewer draws what it can.
std::shared_ptr<const ModelGeometry> readGeometry(const step::File& file, ifc::Schema schema,
                                                  uint32_t fileIndex);

} // namespace pelorin
