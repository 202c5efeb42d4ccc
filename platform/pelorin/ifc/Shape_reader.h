// The reader of one product's body, construct by construct, and what it reads into: private to the shapes
// of ifc/ (Ifc_geometry.h is their public face) and to their tests.
#pragma once

#include "platform/pelorin/geometry/Convex.h"
#include "platform/pelorin/ifc/Ifc_attributes.h"
#include "platform/pelorin/ifc/Ifc_entities.h"
#include "platform/pelorin/ifc/Ifc_geometry.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numbers>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pelorin::shape {

using step::Kind;
using step::Value;
namespace at = ifc::attributes;
using E = ifc::Entity;

// A conic's first size: a circle's radius, an ellipse's first semi-axis.
constexpr uint32_t Radius = at::IfcCircle::Radius;
static_assert(at::IfcEllipse::SemiAxis1 == Radius);

constexpr int MaxDepth = 32; // references followed in one chain: a file can make them loop

// Arcs are drawn with a segment for every so many radians.
constexpr double ArcStep = 2 * std::numbers::pi / 48;

struct Mesh;

// A map's mesh drawn where a product's item maps it, not copied into the product's.
struct MeshUse {
    const Mesh* mesh;
    const step::Instance* source; // the representation map
    Transform at;
    size_t item; // the product's item that maps it
};

// An object's triangles in the model's coordinates, and where each body item's triangles and cuts start:
// an opening's items are each cut out as a volume of its own, and a clipping cuts only its own item.
struct Mesh {
    std::vector<Vec3> vertices;
    std::vector<uint32_t> indices;
    std::vector<size_t> itemStarts; // into indices
    std::vector<size_t> itemCuts;   // into cuts, one for each item start
    // The convex volumes that booleans take away from the body: the view cuts them out as it cuts openings.
    std::vector<std::vector<Plane>> cuts;
    std::vector<MeshUse> uses;
    Box3 box;           // of a map's vertices
    bool ended = false; // read past the budget: the shape is left out
    std::string unread; // of a map's mesh: the first construct in it that is not drawn
    // Begins an item: what comes now is its own.
    void item() {
        itemStarts.push_back(indices.size());
        itemCuts.push_back(cuts.size());
    }
    uint32_t add(Vec3 p) {
        vertices.push_back(p);
        return uint32_t(vertices.size() - 1);
    }
    // Empty, keeping its memory for the next object's.
    void clear() {
        vertices.clear();
        indices.clear();
        itemStarts.clear();
        itemCuts.clear();
        cuts.clear();
        uses.clear();
        ended = false;
    }
    void triangle(uint32_t a, uint32_t b, uint32_t c) {
        indices.push_back(a);
        indices.push_back(b);
        indices.push_back(c);
    }
};

// Appends a planar face given as 3D loops (outline, holes) as triangles; the loops come back with the
// points added where holes are joined to their edges.
void addFace(Mesh& mesh, std::vector<std::vector<Vec3>>& loops);

inline bool isAny(E kind, std::initializer_list<E> kinds) {
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}
inline bool isName(std::string_view type, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), type) != names.end();
}

// A construct's name as the schema spells it, for the messages about what is not drawn; a name this table
// does not hold is given as the file writes it.
std::string_view constructName(std::string_view entity);

// The parameter at that place, or null when the instance has fewer.
inline const Value* parameter(std::span<const Value> parameters, size_t n) {
    return n < parameters.size() ? &parameters[n] : nullptr;
}

// Keeps the part of a path between two of its parameters, which rise along it; a range it does not span
// keeps what lies within it.
void trimPath(std::vector<Vec3>& points, const std::vector<double>& parameters, double from, double to);

// What a product without a body draws: nothing, or the point of its placement.
enum class WithoutBody { Nothing, Point };
// How a product's mapped items are drawn: the map's mesh kept once and placed where each uses it, or copied
// into the product's mesh (an opening's, cut out as volumes of its own).
enum class MappedItems { Shared, Copied };
// The faces a list may hold: any, or advanced faces on planes alone.
enum class FaceSurfaces { Any, PlanarOnly };

// Reads bodies on one thread: only what is parsed already is read, so that threads never parse or note.
class BodyReader {
public:
    // angleUnit: the radians of the file's plane angle unit, in which arcs are trimmed.
    // kinds: of the file's entity types, looked up once per file.
    BodyReader(const step::File& file, const ifc::EntityKinds& kinds, const ShapeBudget& budget,
               double angleUnit)
        : f_(file), kinds_(kinds), angleUnit_(angleUnit), triangleLimit_(budget.shapeTriangles),
          planeLimit_(budget.shapeCutPlanes) {}

    // The product's shape; false when it has none to draw: no placement, a body past the budget or one
    // that draws nothing. Without a body at all, it draws what withoutBody says; its mapped items are
    // shared (the map's mesh placed where they use it) or copied into the mesh as maps says.
    bool product(const step::Instance& product, WithoutBody withoutBody, MappedItems maps, Mesh& mesh,
                 Transform& placement);
    // Whether the last product's shape went past the budget.
    bool ended() const { return over_; }
    // What the next shapes may take at most: their own budget, or what is left of the model's when that is
    // less. Never raised: what was read past a limit before stays past it.
    void limit(size_t triangles, size_t planes) {
        triangleLimit_ = std::min(triangleLimit_, triangles);
        planeLimit_ = std::min(planeLimit_, planes);
    }
    // The construct of the last product's body that was not read (empty when it was, or it had none).
    const std::string& unread() const { return unread_; }

private:
    // A profile as read once, with the triangles of its face.
    struct Profile {
        std::vector<std::vector<P2>> loops;
        std::vector<uint32_t> caps;
        bool ended = false; // past the budget
    };

    const step::Instance* deref(const Value* v) const {
        if (!v || v->kind != Kind::Ref)
            return nullptr;
        int64_t at = f_.position(v->ref);
        if (at < 0)
            return nullptr;
        const step::Instance& i = f_.instances()[size_t(at)];
        return step::File::state(i) == step::Instance::State::Parsed ? &i : nullptr;
    }
    std::span<const Value> params(const step::Instance& i) const { return f_.parameters(i); }
    const Value* param(const step::Instance& i, size_t n) const { return parameter(params(i), n); }
    const step::Instance* ref(const step::Instance& i, size_t n) const { return deref(param(i, n)); }
    // The name as the file writes it, for messages; the kind for everything else.
    std::string_view type(const step::Instance& i) const { return f_.type(i); }
    E kind(const step::Instance& i) const { return kinds_.of(i); }
    std::string_view enumeration(const step::Instance& i, size_t n) const {
        const Value* v = param(i, n);
        return v && v->kind == Kind::Enum ? v->view() : std::string_view();
    }
    static bool number(const Value* v, double& out) {
        if (!v)
            return false;
        if (v->kind == Kind::Typed && v->items[1].length > 0)
            v = &v->items[1].items[0];
        if (v->kind == Kind::Real)
            out = v->real;
        else if (v->kind == Kind::Integer)
            out = double(v->integer);
        else
            return false;
        return std::isfinite(out);
    }
    double number(const step::Instance& i, size_t n, double fallback) const {
        double out;
        return number(param(i, n), out) ? out : fallback;
    }
    // The numbers of a list: coordinates, direction ratios.
    Vec3 triple(const Value* list, Vec3 fallback) const {
        if (!list || list->kind != Kind::List)
            return fallback;
        auto items = step::File::items(*list);
        Vec3 out;
        double* slots[3] = {&out.x, &out.y, &out.z};
        for (size_t k = 0; k < 3 && k < items.size(); ++k)
            if (!number(&items[k], *slots[k]))
                return fallback;
        return items.empty() ? fallback : out;
    }
    Vec3 point(const step::Instance* p, Vec3 fallback = {}) const {
        return p ? triple(param(*p, at::IfcCartesianPoint::Coordinates), fallback) : fallback;
    }
    Vec3 direction(const step::Instance* d, Vec3 fallback) const {
        return d ? triple(param(*d, at::IfcDirection::DirectionRatios), fallback) : fallback;
    }
    // The faces of a brep's outer shell, or null.
    const Value* outerFaces(const step::Instance& brep) const {
        const step::Instance* shell = ref(brep, at::IfcManifoldSolidBrep::Outer);
        return shell ? param(*shell, at::IfcConnectedFaceSet::CfsFaces) : nullptr;
    }
    // Counts what a shape takes; false, and the shape ended, once it is past its budget.
    bool spend(size_t triangles) {
        spent_ += triangles;
        over_ = over_ || spent_ > triangleLimit_;
        return !over_;
    }
    // Reads what is kept for later uses on a budget of its own, whatever this shape spent before: each use
    // spends what it places. True when it went past it.
    template <class Read> bool readApart(Read read) {
        size_t spent = spent_;
        spent_ = 0;
        read();
        spent_ = spent;
        return over_;
    }
    void spendCuts(const Mesh& mesh) {
        size_t planes = usePlanes_;
        for (const auto& v : mesh.cuts)
            planes += v.size();
        over_ = over_ || planes > planeLimit_;
    }

    Transform placement3(const step::Instance* a) const;
    Transform placementOf(const step::Instance* p, int depth);
    Transform mapping(const step::Instance* op) const;
    // A profile as loops in its plane (outline first), placed by its position.
    bool profile(const step::Instance& p, std::vector<std::vector<P2>>& loops, int depth);
    // The loops of a parameterized profile in its own position; false for a kind that is not read.
    bool parameterized(const step::Instance& p, E t, std::vector<std::vector<P2>>& own) const;
    // The I, L, T, U, C and Z sections.
    bool sections(const step::Instance& p, E t, std::vector<std::vector<P2>>& own) const;
    // The profile read and triangulated once, however many solids use it.
    const Profile& profileOnce(const step::Instance& p);
    // Appends a curve's points (a closed curve without its first point repeated); each curve is read once
    // per shape, however often a composite curve uses it.
    void curve(const step::Instance& c, std::vector<P2>& points, int depth);
    void readCurve(const step::Instance& c, std::vector<P2>& points, int depth);
    void trimmed(const step::Instance& c, std::vector<P2>& points, int depth);
    // One end of a trimmed curve: a point on it, a parameter of its basis curve, or both.
    struct Trim {
        bool hasPoint = false, hasParameter = false;
        bool atPoint = false; // trimmed at its point rather than its parameter
        Vec3 point;
        double parameter = 0;
    };
    // A trimmed curve's two ends, each at its point or its parameter as the curve prefers.
    void trims(const step::Instance& c, Trim (&out)[2]) const;
    // A line or a conic between two trims, in space, with the basis curve's parameter at each point
    // (rising along the points); false, drawing nothing, for any other basis.
    bool trimmedBasis(const step::Instance& basis, const Trim (&ends)[2], bool sense,
                      std::vector<Vec3>& points, std::vector<double>& parameters);
    // A curve drawn as points (a polyline, a composite curve) between two trims.
    void trimmedPoints(const step::Instance& basis, const Trim& from, const Trim& to, bool sense,
                       std::vector<P2>& points, int depth);
    void item(const step::Instance& i, const Transform& t, Mesh& mesh, int depth);
    // A mapped item's mesh in the map's coordinates, read once, and where the item places it within t; null
    // when the item maps nothing.
    const Mesh* mapped(const step::Instance& i, const Transform& t, int depth, Transform& at);
    // A mapped item of the product's own, drawn from the map's mesh where it is placed.
    void use(const step::Instance& i, const Transform& t, Mesh& mesh);
    // Appends a mesh read in its own coordinates, placed.
    void append(Mesh& mesh, const Mesh& own, const Transform& t);
    // A boolean's result in its own coordinates, read once per shape.
    const Mesh& boolean(const step::Instance& i, int depth);
    // Takes a boolean's second operand away: half spaces, and solids as convex volumes.
    void subtract(const step::Instance& operand, Mesh& mesh, int depth);
    void extrusion(const step::Instance& i, const Transform& t, Mesh& mesh);
    void revolution(const step::Instance& i, const Transform& t, Mesh& mesh);
    void sweptDisk(const step::Instance& i, const Transform& t, Mesh& mesh);
    // Appends the points of a curve in space drawn as straight segments, each with the curve's parameter
    // there: polylines and indexed curves (their arcs through their points; 1 from one point to the next),
    // trimmed lines and arcs, and composite curves of them.
    void path(const step::Instance& c, std::vector<Vec3>& points, std::vector<double>& parameters, int depth);
    // Faces of poly loops or (PlanarOnly: advanced faces on planes) edge loops; with PlanarOnly, a face on
    // any other surface leaves the whole list unread.
    void faces(const Value* list, const Transform& t, Mesh& mesh, int depth,
               FaceSurfaces surfaces = FaceSurfaces::Any);
    bool edgeLoop(const step::Instance& loop, const Transform& t, std::vector<Vec3>& points);
    // A triangulated or a polygonal face set, as the item's kind says.
    void faceSet(const step::Instance& i, const Transform& t, Mesh& mesh);
    void box(Vec3 corner, Vec3 size, const Transform& t, Mesh& mesh);
    // Blocks, pyramids, cylinders, cones and spheres, in their positions.
    void primitive(const step::Instance& i, const Transform& t, Mesh& mesh);
    // The solid that an outline of (radius, height) points turns about the z axis sweeps, from a point on
    // the axis at its bottom to one at its top.
    void lathe(const std::vector<P2>& outline, const Transform& t, Mesh& mesh);
    // A half space taken away, in its own coordinates, as its convex volumes: read once, however many
    // elements it clips.
    struct HalfSpace {
        std::vector<std::vector<Plane>> volumes;
        size_t pieces = 0;  // of its polygon
        bool ended = false; // past the budget
    };
    void halfSpace(const step::Instance& h, Mesh& mesh);
    // Its plane, whose normal points out of what is taken away, and for a bounded one the sides of the prism
    // of its polygon (of each convex piece of it).
    void halfSpaceVolumes(const step::Instance& h, HalfSpace& out);
    // The representation of that identifier (a Body also by a solid's type when it has none), or null.
    const step::Instance* representation(const step::Instance& shape, std::string_view identifier) const;

    // The items of a representation, each once: an item listed again draws the same triangles again.
    std::vector<const step::Instance*> distinctItems(const Value& items) const;
    // Items of a kind that is not read are not even parsed: each is named by its entity alone. The first
    // of them, or null.
    const step::Instance* unparsedItems(const Value& items);

    const step::File& f_;
    const ifc::EntityKinds& kinds_;
    double angleUnit_;
    size_t triangleLimit_, planeLimit_;
    size_t spent_ = 0;
    size_t usePlanes_ = 0; // the planes of the cuts of the maps' meshes that the shape uses
    bool over_ = false;
    std::string unread_; // the first construct of the shape that the reader does not draw
    // Notes a construct not drawn, unless one was noted before.
    void notRead(std::string_view construct) {
        if (unread_.empty())
            unread_ = construct;
    }
    std::unordered_map<const step::Instance*, Transform> placements_;
    std::unordered_map<const step::Instance*, Mesh> mappedShapes_; // by representation map
    std::unordered_map<const step::Instance*, Profile> profiles_;
    std::unordered_map<const step::Instance*, HalfSpace> halfSpaces_;
    // Read once per shape: a file can make each use the next one twice, over and over.
    std::unordered_map<const step::Instance*, Mesh> booleans_;
    std::unordered_map<const step::Instance*, std::vector<P2>> curves_;
    // Where each point of a face set's list went in the mesh, valid where its stamp is the set's.
    std::vector<uint32_t> slots_, stamps_;
    uint32_t stamp_ = 0;
};

} // namespace pelorin::shape
