#include "platform/pelorin/ifc/Ifc_geometry.h"
#include "platform/pelorin/geometry/Convex.h"
#include "platform/pelorin/ifc/Ifc_attributes.h"

#include "platform/win/Win_tasks.h"
#include "platform/win/Windows.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstring>
#include <numbers>
#include <numeric>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace pelorin {

namespace {

using step::Kind;
using step::Value;
namespace at = ifc::attributes;

// Entities read by one read hold what it reads at the same places.
static_assert(at::IfcCartesianPointList2D::CoordList == at::IfcCartesianPointList3D::CoordList);
static_assert(at::IfcShellBasedSurfaceModel::SbsmBoundary == at::IfcFaceBasedSurfaceModel::FbsmFaces);
static_assert(at::IfcTrimmedCurve::Trim2 == at::IfcTrimmedCurve::Trim1 + 1);
// IFC4X3 moved a local placement's PlacementRelTo and a face set's Closed up to their supertypes: what is
// read stays where IFC4 has it.
static_assert(at::IfcLocalPlacement_IFC4X3::PlacementRelTo == at::IfcLocalPlacement::PlacementRelTo &&
              at::IfcLocalPlacement_IFC4X3::RelativePlacement == at::IfcLocalPlacement::RelativePlacement);
static_assert(at::IfcTriangulatedFaceSet_IFC4X3::Coordinates == at::IfcTessellatedFaceSet::Coordinates &&
              at::IfcTriangulatedFaceSet_IFC4X3::CoordIndex == at::IfcTriangulatedFaceSet::CoordIndex &&
              at::IfcTriangulatedFaceSet_IFC4X3::PnIndex == at::IfcTriangulatedFaceSet::PnIndex &&
              at::IfcPolygonalFaceSet_IFC4X3::Faces == at::IfcPolygonalFaceSet::Faces &&
              at::IfcPolygonalFaceSet_IFC4X3::PnIndex == at::IfcPolygonalFaceSet::PnIndex);
// A conic's first size: a circle's radius, an ellipse's first semi-axis.
constexpr uint32_t Radius = at::IfcCircle::Radius;
static_assert(at::IfcEllipse::SemiAxis1 == Radius);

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
void addFace(Mesh& mesh, std::vector<std::vector<Vec3>>& loops) {
    if (loops.empty() || loops[0].size() < 3)
        return;
    // A face the triangulator refuses (points not finite, or too far apart) adds no point either.
    std::vector<uint32_t> triangles;
    if (!triangulateFace(loops, triangles))
        return;
    uint32_t first = uint32_t(mesh.vertices.size());
    for (const auto& loop : loops)
        for (const Vec3& p : loop)
            mesh.add(p);
    for (uint32_t k : triangles)
        mesh.indices.push_back(first + k);
}

bool isName(std::string_view type, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), type) != names.end();
}

// The entities that a body is read from: they are parsed ahead, on several threads, before the bodies are
// read on several more.
bool geometryEntity(std::string_view name) {
    return name.starts_with("IFCAXIS2PLACEMENT") || name.starts_with("IFCCARTESIAN") ||
           name.find("PROFILEDEF") != std::string_view::npos || name.starts_with("IFCFACE") ||
           name.starts_with("IFCINDEXED") || name.starts_with("IFCBOOLEAN") || name.ends_with("SHELL") ||
           name.ends_with("SURFACEMODEL") ||
           isName(name, {"IFCLOCALPLACEMENT",
                         "IFCDIRECTION",
                         "IFCPRODUCTDEFINITIONSHAPE",
                         "IFCSHAPEREPRESENTATION",
                         "IFCEXTRUDEDAREASOLID",
                         "IFCEXTRUDEDAREASOLIDTAPERED",
                         "IFCREVOLVEDAREASOLID",
                         "IFCAXIS1PLACEMENT",
                         "IFCSWEPTDISKSOLID",
                         "IFCPOLYLINE",
                         "IFCPOLYLOOP",
                         "IFCCOMPOSITECURVE",
                         "IFCCOMPOSITECURVESEGMENT",
                         "IFCFACETEDBREP",
                         "IFCFACETEDBREPWITHVOIDS",
                         "IFCPOLYGONALFACESET",
                         "IFCTRIANGULATEDFACESET",
                         "IFCMAPPEDITEM",
                         "IFCREPRESENTATIONMAP",
                         "IFCBOUNDINGBOX",
                         "IFCCONNECTEDFACESET",
                         "IFCRELVOIDSELEMENT",
                         "IFCRELAGGREGATES",
                         "IFCHALFSPACESOLID",
                         "IFCBOXEDHALFSPACE",
                         "IFCPOLYGONALBOUNDEDHALFSPACE",
                         "IFCPLANE",
                         "IFC2DCOMPOSITECURVE",
                         "IFCREPARAMETRISEDCOMPOSITECURVESEGMENT",
                         "IFCTRIMMEDCURVE",
                         "IFCLINE",
                         "IFCVECTOR",
                         "IFCCIRCLE",
                         "IFCELLIPSE",
                         "IFCADVANCEDBREP",
                         "IFCADVANCEDBREPWITHVOIDS",
                         "IFCADVANCEDFACE",
                         "IFCEDGELOOP",
                         "IFCORIENTEDEDGE",
                         "IFCEDGECURVE",
                         "IFCVERTEXPOINT",
                         "IFCCSGSOLID",
                         "IFCBLOCK",
                         "IFCRECTANGULARPYRAMID",
                         "IFCRIGHTCIRCULARCYLINDER",
                         "IFCRIGHTCIRCULARCONE",
                         "IFCSPHERE",
                         "IFCCONVERSIONBASEDUNIT",
                         "IFCMEASUREWITHUNIT"});
}

constexpr int MaxDepth = 32; // references followed in one chain: a file can make them loop

// Arcs are drawn with a segment for every so many radians.
constexpr double ArcStep = 2 * std::numbers::pi / 48;

// A construct's name as the schema spells it, for the messages about what is not drawn; a name this table
// does not hold is given as the file writes it.
std::string_view constructName(std::string_view entity) {
    static constexpr std::string_view Names[] = {"IfcAdvancedBrep",
                                                 "IfcAdvancedBrepWithVoids",
                                                 "IfcBooleanClippingResult",
                                                 "IfcBooleanResult",
                                                 "IfcBoundingBox",
                                                 "IfcCsgSolid",
                                                 "IfcDirectrixCurveSweptAreaSolid",
                                                 "IfcExtrudedAreaSolid",
                                                 "IfcExtrudedAreaSolidTapered",
                                                 "IfcFaceBasedSurfaceModel",
                                                 "IfcFacetedBrep",
                                                 "IfcFacetedBrepWithVoids",
                                                 "IfcFixedReferenceSweptAreaSolid",
                                                 "IfcGeometricCurveSet",
                                                 "IfcGeometricSet",
                                                 "IfcMappedItem",
                                                 "IfcPolygonalFaceSet",
                                                 "IfcRevolvedAreaSolid",
                                                 "IfcRevolvedAreaSolidTapered",
                                                 "IfcSectionedSolid",
                                                 "IfcSectionedSolidHorizontal",
                                                 "IfcSectionedSpine",
                                                 "IfcShellBasedSurfaceModel",
                                                 "IfcSurfaceCurveSweptAreaSolid",
                                                 "IfcSweptDiskSolid",
                                                 "IfcSweptDiskSolidPolygonal",
                                                 "IfcTriangulatedFaceSet",
                                                 "IfcTriangulatedIrregularNetwork"};
    for (std::string_view name : Names)
        if (name.size() == entity.size() &&
            std::equal(name.begin(), name.end(), entity.begin(), [](char a, char b) {
                return std::toupper(static_cast<unsigned char>(a)) == static_cast<unsigned char>(b);
            }))
            return name;
    return entity;
}

// The parameter at that place, or null when the instance has fewer.
const Value* parameter(std::span<const Value> parameters, size_t n) {
    return n < parameters.size() ? &parameters[n] : nullptr;
}

// Reads bodies on one thread: only what is parsed already is read, so that threads never parse or note.
class BodyReader {
public:
    // angleUnit: the radians of the file's plane angle unit, in which arcs are trimmed.
    BodyReader(const step::File& file, const ShapeBudget& budget, double angleUnit)
        : f_(file), angleUnit_(angleUnit), triangleLimit_(budget.shapeTriangles),
          planeLimit_(budget.shapeCutPlanes) {}

    // The product's shape; false when it has none to draw: no placement, a body past the budget or one
    // that draws nothing. Without a body at all, it is drawn as a point when pointWithoutBody.
    // share: mapped items are used where they are placed, not copied into the mesh.
    bool product(const step::Instance& product, bool pointWithoutBody, bool share, Mesh& mesh,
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
    std::string_view type(const step::Instance& i) const { return f_.type(i); }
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
    // (rising along the points).
    void trimmedBasis(const step::Instance& basis, const Trim (&ends)[2], bool sense,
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
    // Faces of poly loops or (planarOnly: advanced faces on planes) edge loops; with planarOnly, a face on
    // any other surface leaves the whole list unread.
    void faces(const Value* list, const Transform& t, Mesh& mesh, int depth, bool planarOnly = false);
    bool edgeLoop(const step::Instance& loop, const Transform& t, std::vector<Vec3>& points);
    void faceSet(const step::Instance& i, const Transform& t, Mesh& mesh, bool triangles);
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

    const step::File& f_;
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

Transform BodyReader::placement3(const step::Instance* a) const {
    if (!a)
        return {};
    std::string_view t = type(*a);
    if (t == "IFCAXIS2PLACEMENT2D") {
        Vec3 x = direction(ref(*a, at::IfcAxis2Placement2D::RefDirection), {1, 0, 0});
        return axes(point(ref(*a, at::IfcPlacement::Location)), {0, 0, 1}, {x.x, x.y, 0});
    }
    if (t != "IFCAXIS2PLACEMENT3D")
        return {};
    return axes(point(ref(*a, at::IfcPlacement::Location)),
                direction(ref(*a, at::IfcAxis2Placement3D::Axis), {0, 0, 1}),
                direction(ref(*a, at::IfcAxis2Placement3D::RefDirection), {1, 0, 0}));
}

Transform BodyReader::placementOf(const step::Instance* p, int depth) {
    if (!p || depth > MaxDepth || type(*p) != "IFCLOCALPLACEMENT")
        return {};
    if (auto it = placements_.find(p); it != placements_.end())
        return it->second;
    Transform t = placementOf(ref(*p, at::IfcLocalPlacement::PlacementRelTo), depth + 1) *
                  placement3(ref(*p, at::IfcLocalPlacement::RelativePlacement));
    placements_.emplace(p, t);
    return t;
}

Transform BodyReader::mapping(const step::Instance* op) const {
    if (!op || !type(*op).starts_with("IFCCARTESIANTRANSFORMATIONOPERATOR3D"))
        return {};
    using Operator = at::IfcCartesianTransformationOperator3DnonUniform;
    Transform t =
        axes(point(ref(*op, Operator::LocalOrigin)), direction(ref(*op, Operator::Axis3), {0, 0, 1}),
             direction(ref(*op, Operator::Axis1), {1, 0, 0}));
    double s = number(*op, Operator::Scale, 1.0);
    bool nonUniform = type(*op).ends_with("NONUNIFORM");
    t.x = t.x * s;
    t.y = t.y * (nonUniform ? number(*op, Operator::Scale2, s) : s);
    t.z = t.z * (nonUniform ? number(*op, Operator::Scale3, s) : s);
    return t;
}

// A closed curve that goes round its outline more than once (a composite of one segment twice, nested)
// keeps one round: the area it bounds is the same, and the rounds drawn again would only overlap.
void oneRound(std::vector<P2>& loop) {
    size_t n = loop.size();
    if (n < 2)
        return;
    // The longest proper prefix that is also a suffix tells the loop's shortest period.
    std::vector<size_t> border(n, 0);
    for (size_t k = 1, b = 0; k < n; ++k) {
        while (b > 0 && !same(loop[k], loop[b]))
            b = border[b - 1];
        if (same(loop[k], loop[b]))
            ++b;
        border[k] = b;
    }
    size_t period = n - border[n - 1];
    if (period < n && n % period == 0)
        loop.resize(period);
}

void BodyReader::curve(const step::Instance& c, std::vector<P2>& points, int depth) {
    if (depth > MaxDepth || over_)
        return;
    auto cached = curves_.find(&c);
    if (cached == curves_.end()) {
        std::vector<P2> own;
        readApart([&] { readCurve(c, own, depth); });
        // Segments meet at a point that both give.
        own.erase(std::unique(own.begin(), own.end(), same), own.end());
        // A closed curve repeats its first point at its end.
        while (own.size() > 1 && same(own.front(), own.back()))
            own.pop_back();
        oneRound(own);
        cached = curves_.emplace(&c, std::move(own)).first;
    }
    if (spend(cached->second.size()))
        points.insert(points.end(), cached->second.begin(), cached->second.end());
}

void BodyReader::readCurve(const step::Instance& c, std::vector<P2>& points, int depth) {
    std::string_view t = type(c);
    if (t == "IFCPOLYLINE") {
        if (const Value* list = param(c, at::IfcPolyline::Points))
            for (const Value& v : step::File::items(*list)) {
                Vec3 p = point(deref(&v));
                points.push_back({p.x, p.y});
            }
    } else if (t == "IFCINDEXEDPOLYCURVE") {
        const step::Instance* list = ref(c, at::IfcIndexedPolyCurve::Points);
        const Value* coords = list ? param(*list, at::IfcCartesianPointList2D::CoordList) : nullptr;
        if (!coords)
            return;
        auto all = step::File::items(*coords);
        auto add = [&](int64_t index) {
            Vec3 p = index >= 1 && size_t(index) <= all.size() ? triple(&all[size_t(index - 1)], {}) : Vec3{};
            points.push_back({p.x, p.y});
        };
        const Value* segments = param(c, at::IfcIndexedPolyCurve::Segments);
        if (!segments || segments->kind != Kind::List) {
            for (size_t k = 1; k <= all.size(); ++k)
                add(int64_t(k));
        } else {
            // Line and arc segments by their points' indices; an arc is drawn through its three points.
            for (const Value& s : step::File::items(*segments)) {
                auto indices = step::File::items(s);
                if (indices.size() == 1 && indices[0].kind == Kind::List)
                    indices = step::File::items(indices[0]);
                for (size_t k = points.empty() ? 0 : 1; k < indices.size(); ++k)
                    if (indices[k].kind == Kind::Integer)
                        add(indices[k].integer);
            }
        }
    } else if (t == "IFCCOMPOSITECURVE" || t == "IFC2DCOMPOSITECURVE") {
        if (const Value* list = param(c, at::IfcCompositeCurve::Segments))
            for (const Value& v : step::File::items(*list))
                if (const step::Instance* segment = deref(&v))
                    if (const step::Instance* parent =
                            ref(*segment, at::IfcCompositeCurveSegment::ParentCurve)) {
                        std::vector<P2> part;
                        curve(*parent, part, depth + 1);
                        if (enumeration(*segment, at::IfcCompositeCurveSegment::SameSense) == "F")
                            std::reverse(part.begin(), part.end());
                        points.insert(points.end(), part.begin(), part.end());
                    }
    } else if (t == "IFCTRIMMEDCURVE") {
        trimmed(c, points, depth);
    } else if (t == "IFCCIRCLE" || t == "IFCELLIPSE") {
        Transform frame = placement3(ref(c, at::IfcConic::Position));
        double a = number(c, Radius, 0), b = t == "IFCELLIPSE" ? number(c, at::IfcEllipse::SemiAxis2, 0) : a;
        int n = int(std::ceil(2 * std::numbers::pi / ArcStep));
        for (int k = 0; k < n; ++k) {
            double angle = 2 * std::numbers::pi * k / n;
            Vec3 p = frame.apply({a * std::cos(angle), b * std::sin(angle), 0});
            points.push_back({p.x, p.y});
        }
    }
}

void BodyReader::trims(const step::Instance& c, Trim (&out)[2]) const {
    bool byParameter = enumeration(c, at::IfcTrimmedCurve::MasterRepresentation) == "PARAMETER";
    for (size_t k = 0; k < 2; ++k) {
        Trim& trim = out[k];
        if (const Value* set = param(c, at::IfcTrimmedCurve::Trim1 + k); set && set->kind == Kind::List)
            for (const Value& v : step::File::items(*set)) {
                if (const step::Instance* p = deref(&v); p && type(*p) == "IFCCARTESIANPOINT") {
                    trim.point = point(p);
                    trim.hasPoint = true;
                } else if (double u; number(&v, u)) {
                    trim.parameter = u;
                    trim.hasParameter = true;
                }
            }
        trim.atPoint = trim.hasPoint && !(byParameter && trim.hasParameter);
    }
}

// A line or a conic between two trims, each a point or a parameter (the conics' parameters are angles in
// the file's unit); against the basis curve's sense when the curve says so.
void BodyReader::trimmed(const step::Instance& c, std::vector<P2>& points, int depth) {
    const step::Instance* basis = ref(c, at::IfcTrimmedCurve::BasisCurve);
    if (!basis)
        return;
    std::string_view kind = type(*basis);
    Trim ends[2];
    trims(c, ends);
    bool sense = enumeration(c, at::IfcTrimmedCurve::SenseAgreement) != "F";
    if (kind != "IFCLINE" && kind != "IFCCIRCLE" && kind != "IFCELLIPSE") {
        trimmedPoints(*basis, ends[0], ends[1], sense, points, depth);
        return;
    }
    std::vector<Vec3> drawn;
    std::vector<double> parameters;
    trimmedBasis(*basis, ends, sense, drawn, parameters);
    for (Vec3 p : drawn)
        points.push_back({p.x, p.y});
}

void BodyReader::trimmedBasis(const step::Instance& basis, const Trim (&ends)[2], bool sense,
                              std::vector<Vec3>& points, std::vector<double>& parameters) {
    std::string_view kind = type(basis);
    if (kind == "IFCLINE") {
        Vec3 origin = point(ref(basis, at::IfcLine::Pnt));
        const step::Instance* vector = ref(basis, at::IfcLine::Dir);
        Vec3 along = vector
                         ? unit(direction(ref(*vector, at::IfcVector::Orientation), {1, 0, 0}), {1, 0, 0}) *
                               number(*vector, at::IfcVector::Magnitude, 1)
                         : Vec3{1, 0, 0};
        double squared = dot(along, along);
        for (const Trim& trim : ends) {
            points.push_back(trim.atPoint ? trim.point : origin + along * trim.parameter);
            parameters.push_back(trim.atPoint ? (squared > 0 ? dot(trim.point - origin, along) / squared : 0)
                                              : trim.parameter);
        }
        return;
    }
    Transform frame = placement3(ref(basis, at::IfcConic::Position));
    double a = number(basis, Radius, 0),
           b = kind == "IFCELLIPSE" ? number(basis, at::IfcEllipse::SemiAxis2, 0) : a;
    if (!(a > 0 && b > 0))
        return;
    double angles[2];
    for (size_t k = 0; k < 2; ++k) {
        const Trim& trim = ends[k];
        if (trim.atPoint) {
            Vec3 d = trim.point - frame.o;
            angles[k] = std::atan2(dot(d, frame.y) / b, dot(d, frame.x) / a);
        } else {
            angles[k] = trim.parameter * angleUnit_;
        }
    }
    double sweep = angles[1] - angles[0];
    constexpr double Turn = 2 * std::numbers::pi;
    if (!std::isfinite(sweep) || std::fabs(sweep) > 1e6)
        return;
    sweep = std::fmod(sweep, Turn);
    if (sense && sweep <= 1e-12)
        sweep += Turn;
    else if (!sense && sweep >= -1e-12)
        sweep -= Turn;
    // A sweep of a whole number of steps, however its angles were rounded, takes no step more.
    int n = std::max(1, int(std::ceil(std::fabs(sweep) / ArcStep - 1e-9)));
    if (!spend(size_t(n)))
        return;
    for (int k = 0; k <= n; ++k) {
        double angle = angles[0] + sweep * k / n;
        Vec3 p = frame.apply({a * std::cos(angle), b * std::sin(angle), 0});
        // The ends where the trims put them, so that the next segment starts where this one ends.
        if (k == 0 && ends[0].atPoint)
            p = ends[0].point;
        if (k == n && ends[1].atPoint)
            p = ends[1].point;
        points.push_back(p);
        // Rising along the arc drawn, in the file's angle unit.
        parameters.push_back((angles[0] + std::fabs(sweep) * k / n) / angleUnit_);
    }
}

// A polyline's parameter runs from 0 at its first point to n - 1 at its last, by 1 along each segment; any
// other curve drawn as points is trimmed by points alone, and by parameters drawn whole. The trimmed part
// runs from the first trim to the second, with the basis curve's points rising when the sense agrees and
// falling when not; across the curve's start when it is closed and the trims lie the other way round.
void BodyReader::trimmedPoints(const step::Instance& basis, const Trim& from, const Trim& to, bool sense,
                               std::vector<P2>& points, int depth) {
    if (depth > MaxDepth || over_)
        return; // a curve trimmed from itself
    bool polyline = type(basis) == "IFCPOLYLINE";
    std::vector<P2> drawn;
    readApart([&] { readCurve(basis, drawn, depth + 1); });
    size_t n = drawn.size();
    if (n < 2 || (!polyline && !(from.atPoint && to.atPoint))) {
        curve(basis, points, depth + 1);
        return;
    }
    // A trim's parameter: the nearest place to its point, or its own value within the curve.
    auto parameterOf = [&](const Trim& t) {
        if (!t.atPoint)
            return std::clamp(t.parameter, 0.0, double(n - 1));
        P2 p{t.point.x, t.point.y};
        double best = INFINITY, at = 0;
        for (size_t k = 0; k + 1 < n; ++k) {
            P2 a = drawn[k], b = drawn[k + 1];
            double dx = b.x - a.x, dy = b.y - a.y, l = dx * dx + dy * dy;
            double u = l > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / l, 0.0, 1.0) : 0;
            double ex = a.x + dx * u - p.x, ey = a.y + dy * u - p.y;
            if (ex * ex + ey * ey < best) {
                best = ex * ex + ey * ey;
                at = double(k) + u;
            }
        }
        return at;
    };
    auto place = [&](double u) {
        size_t k = std::min(size_t(u), n - 2);
        double f = u - double(k);
        return P2{drawn[k].x + (drawn[k + 1].x - drawn[k].x) * f,
                  drawn[k].y + (drawn[k + 1].y - drawn[k].y) * f};
    };
    double u0 = parameterOf(from), u1 = parameterOf(to);
    bool closed = same(drawn.front(), drawn.back());
    bool rising = closed ? sense : u1 >= u0;
    if (!spend(n + 2))
        return;
    points.push_back(from.atPoint ? P2{from.point.x, from.point.y} : place(u0));
    // The points passed on the way: across the start of a closed curve, whose last point is its first.
    double last = double(n - 1);
    if (rising) {
        if (closed && u1 < u0) {
            for (double k = std::floor(u0) + 1; k <= last; ++k)
                points.push_back(drawn[size_t(k)]);
            u0 = 0;
        }
        for (double k = std::floor(u0) + 1; k < u1; ++k)
            points.push_back(drawn[size_t(k)]);
    } else {
        if (closed && u1 > u0) {
            for (double k = std::ceil(u0) - 1; k >= 0; --k)
                points.push_back(drawn[size_t(k)]);
            u0 = last;
        }
        for (double k = std::ceil(u0) - 1; k > u1; --k)
            points.push_back(drawn[size_t(k)]);
    }
    points.push_back(to.atPoint ? P2{to.point.x, to.point.y} : place(u1));
}

bool BodyReader::profile(const step::Instance& p, std::vector<std::vector<P2>>& loops, int depth) {
    if (depth > MaxDepth)
        return false;
    std::string_view t = type(p);
    Transform position = placement3(ref(p, at::IfcParameterizedProfileDef::Position));
    auto placed = [&](std::vector<P2> loop) {
        for (P2& q : loop) {
            Vec3 r = position.apply({q.x, q.y, 0});
            q = {r.x, r.y};
        }
        loops.push_back(std::move(loop));
    };
    // A rectangle centred at the origin, its corners rounded by a quarter circle of that radius when it
    // fits: as many points whatever the radius, so that a tapered solid's ends match.
    auto rectangle = [](double w, double h, double r = 0) {
        if (!(r > 0 && 2 * r <= std::min(w, h)))
            return std::vector<P2>{{-w / 2, -h / 2}, {w / 2, -h / 2}, {w / 2, h / 2}, {-w / 2, h / 2}};
        constexpr int Quarter = 12;
        std::vector<P2> loop;
        const P2 centres[4] = {{w / 2 - r, -h / 2 + r},
                               {w / 2 - r, h / 2 - r},
                               {-w / 2 + r, h / 2 - r},
                               {-w / 2 + r, -h / 2 + r}};
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k <= Quarter; ++k) {
                double angle = std::numbers::pi / 2 * (c - 1 + double(k) / Quarter);
                loop.push_back({centres[c].x + r * std::cos(angle), centres[c].y + r * std::sin(angle)});
            }
        // Where a side is all fillet, the corners' ends meet.
        loop.erase(std::unique(loop.begin(), loop.end(), same), loop.end());
        while (loop.size() > 1 && same(loop.front(), loop.back()))
            loop.pop_back();
        return loop;
    };
    auto ellipse = [](double a, double b) {
        std::vector<P2> loop;
        const int n = 24;
        for (int k = 0; k < n; ++k) {
            double angle = 2 * std::numbers::pi * k / n;
            loop.push_back({a * std::cos(angle), b * std::sin(angle)});
        }
        return loop;
    };
    if (t == "IFCRECTANGLEPROFILEDEF" || t == "IFCROUNDEDRECTANGLEPROFILEDEF") {
        placed(rectangle(number(p, at::IfcRectangleProfileDef::XDim, 0),
                         number(p, at::IfcRectangleProfileDef::YDim, 0),
                         t == "IFCROUNDEDRECTANGLEPROFILEDEF"
                             ? number(p, at::IfcRoundedRectangleProfileDef::RoundingRadius, 0)
                             : 0));
    } else if (t == "IFCRECTANGLEHOLLOWPROFILEDEF") {
        using Hollow = at::IfcRectangleHollowProfileDef;
        double w = number(p, Hollow::XDim, 0), h = number(p, Hollow::YDim, 0),
               wall = number(p, Hollow::WallThickness, 0);
        placed(rectangle(w, h, number(p, Hollow::OuterFilletRadius, 0)));
        if (wall > 0 && 2 * wall < std::min(w, h))
            placed(rectangle(w - 2 * wall, h - 2 * wall, number(p, Hollow::InnerFilletRadius, 0)));
    } else if (t == "IFCTRAPEZIUMPROFILEDEF") {
        // The bottom side centred on the position's x axis, the top one moved along x by its offset.
        using Trapezium = at::IfcTrapeziumProfileDef;
        double bottom = number(p, Trapezium::BottomXDim, 0) / 2, top = number(p, Trapezium::TopXDim, 0),
               h = number(p, Trapezium::YDim, 0) / 2, offset = number(p, Trapezium::TopXOffset, 0);
        placed({{-bottom, -h}, {bottom, -h}, {offset - bottom + top, h}, {offset - bottom, h}});
    } else if (t == "IFCCIRCLEPROFILEDEF") {
        double r = number(p, at::IfcCircleProfileDef::Radius, 0);
        placed(ellipse(r, r));
    } else if (t == "IFCCIRCLEHOLLOWPROFILEDEF") {
        double r = number(p, at::IfcCircleHollowProfileDef::Radius, 0),
               wall = number(p, at::IfcCircleHollowProfileDef::WallThickness, 0);
        placed(ellipse(r, r));
        if (wall > 0 && wall < r)
            placed(ellipse(r - wall, r - wall));
    } else if (t == "IFCELLIPSEPROFILEDEF") {
        placed(ellipse(number(p, at::IfcEllipseProfileDef::SemiAxis1, 0),
                       number(p, at::IfcEllipseProfileDef::SemiAxis2, 0)));
    } else if (t == "IFCISHAPEPROFILEDEF" || t == "IFCASYMMETRICISHAPEPROFILEDEF") {
        // Flanges centred on the web, the position at the centre of the depth; an asymmetric section's top
        // flange of its own width and thickness (the bottom one's when unset). Fillets are left out.
        using I = at::IfcAsymmetricIShapeProfileDef;
        static_assert(I::BottomFlangeWidth == at::IfcIShapeProfileDef::OverallWidth &&
                      I::OverallDepth == at::IfcIShapeProfileDef::OverallDepth &&
                      I::WebThickness == at::IfcIShapeProfileDef::WebThickness &&
                      I::BottomFlangeThickness == at::IfcIShapeProfileDef::FlangeThickness);
        bool asymmetric = t == "IFCASYMMETRICISHAPEPROFILEDEF";
        double b = number(p, I::BottomFlangeWidth, 0) / 2, h = number(p, I::OverallDepth, 0) / 2,
               web = number(p, I::WebThickness, 0) / 2, bf = number(p, I::BottomFlangeThickness, 0),
               tw = asymmetric ? number(p, I::TopFlangeWidth, 0) / 2 : b,
               tf = asymmetric ? number(p, I::TopFlangeThickness, bf) : bf;
        placed({{-b, -h},
                {b, -h},
                {b, -h + bf},
                {web, -h + bf},
                {web, h - tf},
                {tw, h - tf},
                {tw, h},
                {-tw, h},
                {-tw, h - tf},
                {-web, h - tf},
                {-web, -h + bf},
                {-b, -h + bf}});
    } else if (t == "IFCLSHAPEPROFILEDEF") {
        // Depth, Width (the depth when unset), Thickness; the corner at the bottom left, the position at
        // the centre of the box. Fillets and slopes are left out.
        using L = at::IfcLShapeProfileDef;
        double d = number(p, L::Depth, 0), w = number(p, L::Width, d) / 2, s = number(p, L::Thickness, 0);
        d /= 2;
        placed({{-w, -d}, {w, -d}, {w, -d + s}, {-w + s, -d + s}, {-w + s, d}, {-w, d}});
    } else if (t == "IFCTSHAPEPROFILEDEF") {
        // Depth, FlangeWidth, WebThickness, FlangeThickness: the flange on top.
        using T = at::IfcTShapeProfileDef;
        double d = number(p, T::Depth, 0) / 2, w = number(p, T::FlangeWidth, 0) / 2,
               web = number(p, T::WebThickness, 0) / 2, flange = number(p, T::FlangeThickness, 0);
        placed({{-web, -d},
                {web, -d},
                {web, d - flange},
                {w, d - flange},
                {w, d},
                {-w, d},
                {-w, d - flange},
                {-web, d - flange}});
    } else if (t == "IFCUSHAPEPROFILEDEF") {
        // Depth, FlangeWidth, WebThickness, FlangeThickness: the web on the left, open to the right.
        using U = at::IfcUShapeProfileDef;
        double d = number(p, U::Depth, 0) / 2, w = number(p, U::FlangeWidth, 0) / 2,
               web = number(p, U::WebThickness, 0), flange = number(p, U::FlangeThickness, 0);
        placed({{-w, -d},
                {w, -d},
                {w, -d + flange},
                {-w + web, -d + flange},
                {-w + web, d - flange},
                {w, d - flange},
                {w, d},
                {-w, d}});
    } else if (t == "IFCCSHAPEPROFILEDEF") {
        // Depth, Width, WallThickness, Girth: a U open to the right whose flanges turn their lips inwards.
        using C = at::IfcCShapeProfileDef;
        double d = number(p, C::Depth, 0) / 2, w = number(p, C::Width, 0) / 2,
               s = number(p, C::WallThickness, 0), g = number(p, C::Girth, 0);
        placed({{-w, -d},
                {w, -d},
                {w, -d + g},
                {w - s, -d + g},
                {w - s, -d + s},
                {-w + s, -d + s},
                {-w + s, d - s},
                {w - s, d - s},
                {w - s, d - g},
                {w, d - g},
                {w, d},
                {-w, d}});
    } else if (t == "IFCZSHAPEPROFILEDEF") {
        // Depth, FlangeWidth, WebThickness, FlangeThickness: the web at the centre, the top flange to the
        // left and the bottom one to the right, as the letter.
        using Z = at::IfcZShapeProfileDef;
        double d = number(p, Z::Depth, 0) / 2, w = number(p, Z::FlangeWidth, 0),
               web = number(p, Z::WebThickness, 0) / 2, flange = number(p, Z::FlangeThickness, 0);
        placed({{-web, -d},
                {w - web, -d},
                {w - web, -d + flange},
                {web, -d + flange},
                {web, d},
                {web - w, d},
                {web - w, d - flange},
                {-web, d - flange}});
    } else if (t == "IFCARBITRARYCLOSEDPROFILEDEF" || t == "IFCARBITRARYPROFILEDEFWITHVOIDS") {
        // No position: the curves are in the profile's plane.
        std::vector<P2> outer;
        if (const step::Instance* c = ref(p, at::IfcArbitraryClosedProfileDef::OuterCurve))
            curve(*c, outer, depth + 1);
        loops.push_back(std::move(outer));
        if (const Value* inner = param(p, at::IfcArbitraryProfileDefWithVoids::InnerCurves);
            inner && t == "IFCARBITRARYPROFILEDEFWITHVOIDS")
            for (const Value& v : step::File::items(*inner))
                if (const step::Instance* c = deref(&v)) {
                    std::vector<P2> hole;
                    curve(*c, hole, depth + 1);
                    loops.push_back(std::move(hole));
                }
    } else if (t == "IFCDERIVEDPROFILEDEF") {
        const step::Instance* parent = ref(p, at::IfcDerivedProfileDef::ParentProfile);
        if (!parent || !profile(*parent, loops, depth + 1))
            return false;
        if (const step::Instance* op = ref(p, at::IfcDerivedProfileDef::Operator)) {
            using Operator = at::IfcCartesianTransformationOperator;
            Vec3 x = direction(ref(*op, Operator::Axis1), {1, 0, 0});
            Transform m = axes(point(ref(*op, Operator::LocalOrigin)), {0, 0, 1}, {x.x, x.y, 0});
            double s = number(*op, Operator::Scale, 1.0);
            for (auto& loop : loops)
                for (P2& q : loop) {
                    Vec3 r = m.apply({q.x * s, q.y * s, 0});
                    q = {r.x, r.y};
                }
        }
    } else {
        return false;
    }
    return !loops.empty() && loops[0].size() >= 3;
}

const BodyReader::Profile& BodyReader::profileOnce(const step::Instance& p) {
    if (auto it = profiles_.find(&p); it != profiles_.end()) {
        over_ = over_ || it->second.ended;
        return it->second;
    }
    Profile read;
    read.ended = readApart([&] {
        // A profile the triangulator refuses is unreadable: no solid is swept from it.
        if (!profile(p, read.loops, 0) || !triangulate(read.loops, read.caps))
            read.loops.clear();
    });
    return profiles_.emplace(&p, std::move(read)).first->second;
}

void BodyReader::extrusion(const step::Instance& i, const Transform& t, Mesh& mesh) {
    const step::Instance* area = ref(i, at::IfcSweptAreaSolid::SweptArea);
    if (!area)
        return;
    const Profile& profile = profileOnce(*area);
    const auto& loops = profile.loops;
    // A tapered solid ends in a profile of its own, its points joined to the start's in turn: one whose
    // loops do not match the start's point for point is drawn without its taper.
    const Profile* end = &profile;
    if (const step::Instance* endArea = type(i) == "IFCEXTRUDEDAREASOLIDTAPERED"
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

void BodyReader::path(const step::Instance& c, std::vector<Vec3>& points, std::vector<double>& parameters,
                      int depth) {
    if (depth > MaxDepth || over_)
        return;
    std::string_view k = type(c);
    size_t before = points.size();
    auto counted = [&] {
        for (size_t n = parameters.size(); n < points.size(); ++n)
            parameters.push_back(double(n - before));
    };
    if (k == "IFCPOLYLINE") {
        if (const Value* list = param(c, at::IfcPolyline::Points))
            for (const Value& v : step::File::items(*list))
                points.push_back(point(deref(&v)));
        counted();
    } else if (k == "IFCINDEXEDPOLYCURVE") {
        const step::Instance* list = ref(c, at::IfcIndexedPolyCurve::Points);
        const Value* coords = list ? param(*list, at::IfcCartesianPointList3D::CoordList) : nullptr;
        if (coords)
            for (const Value& v : step::File::items(*coords))
                points.push_back(triple(&v, {}));
        counted();
    } else if (k == "IFCTRIMMEDCURVE") {
        // Lines and arcs; any other basis is drawn whole.
        const step::Instance* basis = ref(c, at::IfcTrimmedCurve::BasisCurve);
        std::string_view kind = basis ? type(*basis) : std::string_view();
        if (isName(kind, {"IFCLINE", "IFCCIRCLE", "IFCELLIPSE"})) {
            Trim ends[2];
            trims(c, ends);
            trimmedBasis(*basis, ends, enumeration(c, at::IfcTrimmedCurve::SenseAgreement) != "F", points,
                         parameters);
        } else if (basis) {
            path(*basis, points, parameters, depth + 1);
        }
    } else if (k == "IFCCOMPOSITECURVE") {
        // Each segment's parameters follow on from the last one's, over the range of its own.
        double reached = 0;
        if (const Value* list = param(c, at::IfcCompositeCurve::Segments))
            for (const Value& v : step::File::items(*list))
                if (const step::Instance* segment = deref(&v))
                    if (const step::Instance* parent =
                            ref(*segment, at::IfcCompositeCurveSegment::ParentCurve)) {
                        size_t from = points.size();
                        path(*parent, points, parameters, depth + 1);
                        if (from == points.size())
                            continue;
                        auto first = parameters.begin() + std::ptrdiff_t(from);
                        double low = *first, high = parameters.back();
                        if (enumeration(*segment, at::IfcCompositeCurveSegment::SameSense) == "F") {
                            std::reverse(points.begin() + std::ptrdiff_t(from), points.end());
                            std::reverse(first, parameters.end());
                            for (auto u = first; u != parameters.end(); ++u)
                                *u = reached + (high - *u);
                        } else {
                            for (auto u = first; u != parameters.end(); ++u)
                                *u = reached + (*u - low);
                        }
                        reached = parameters.back();
                    }
    }
    parameters.resize(points.size());
    // Each curve visited counts, its points or none: a file can make a composite use the next one twice
    // over and over.
    spend(points.size() - before + 1);
}

// Keeps the part of a path between two of its parameters, which rise along it; a range it does not span
// keeps what lies within it.
void trimPath(std::vector<Vec3>& points, const std::vector<double>& parameters, double from, double to) {
    std::vector<Vec3> kept;
    auto at = [&](size_t k, double u) {
        double span = parameters[k + 1] - parameters[k];
        double f = span > 0 ? (u - parameters[k]) / span : 0;
        return points[k] + (points[k + 1] - points[k]) * f;
    };
    for (size_t k = 0; k + 1 < points.size(); ++k) {
        double u0 = parameters[k], u1 = parameters[k + 1];
        if (u1 < from || u0 > to)
            continue;
        kept.push_back(u0 >= from ? points[k] : at(k, from));
        if (u1 > to) {
            kept.push_back(at(k, to));
            break;
        }
        if (k + 2 == points.size())
            kept.push_back(points[k + 1]);
    }
    points = std::move(kept);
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
    // Only the part between the parameters given, when they give one.
    double from = number(i, at::IfcSweptDiskSolid::StartParam, -INFINITY),
           to = number(i, at::IfcSweptDiskSolid::EndParam, INFINITY);
    if (from < to && (std::isfinite(from) || std::isfinite(to)))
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
        const Value* list = geometry && type(*geometry) == "IFCPOLYLINE"
                                ? param(*geometry, at::IfcPolyline::Points)
                                : nullptr;
        if (list && step::File::items(*list).size() > 2) {
            // Counted before they are copied: one long polyline named by every edge of a loop.
            if (!spend(step::File::items(*list).size()))
                return false;
            std::vector<Vec3> along;
            for (const Value& p : step::File::items(*list))
                along.push_back(t.apply(point(deref(&p))));
            if (forward != (enumeration(*edge, at::IfcEdgeCurve::SameSense) != "F"))
                std::reverse(along.begin(), along.end());
            points.insert(points.end(), along.begin(), along.end() - 1);
            continue;
        }
        const step::Instance* vertex = ref(*edge, forward ? at::IfcEdge::EdgeStart : at::IfcEdge::EdgeEnd);
        const step::Instance* geometryPoint =
            vertex ? ref(*vertex, at::IfcVertexPoint::VertexGeometry) : nullptr;
        if (!geometryPoint)
            return false;
        points.push_back(t.apply(point(geometryPoint)));
    }
    return true;
}

void BodyReader::faces(const Value* list, const Transform& t, Mesh& mesh, int depth, bool planarOnly) {
    if (!list || depth > MaxDepth)
        return;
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
        if (planarOnly) {
            const step::Instance* surface = ref(*face, at::IfcFaceSurface::FaceSurface);
            if (!surface || type(*surface) != "IFCPLANE") {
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
            if (type(*loop) == "IFCPOLYLOOP") {
                // Counted as they are read, before the face is built of them.
                const Value* polygon = param(*loop, at::IfcPolyLoop::Polygon);
                if (polygon && !spend(step::File::items(*polygon).size()))
                    return;
                if (polygon)
                    for (const Value& p : step::File::items(*polygon))
                        points.push_back(t.apply(point(deref(&p))));
            } else if (type(*loop) == "IFCEDGELOOP") {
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
            bool outer = type(*bound) == "IFCFACEOUTERBOUND";
            if (outer && !seen.insert(points))
                continue;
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
            loops.assign(1, std::move(outline));
            addFace(mesh, loops);
        }
    }
}

void BodyReader::faceSet(const step::Instance& i, const Transform& t, Mesh& mesh, bool triangles) {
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
        if (++stamp_ == 0) {
            std::fill(stamps_.begin(), stamps_.end(), 0);
            stamp_ = 1;
        }
        auto vertex = [&](const Value* c) {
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
        if (const Value* inner = param(*face, at::IfcIndexedPolygonalFaceWithVoids::InnerCoordIndices);
            inner && type(*face) == "IFCINDEXEDPOLYGONALFACEWITHVOIDS")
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
    std::string_view k = type(i);
    Transform frame = t * placement3(ref(i, at::IfcCsgPrimitive3D::Position));
    // Sizes past this are a damaged file's: the view could not place their points.
    constexpr double Largest = 1e12;
    auto size = [&](size_t n) {
        double v = number(i, n, 0);
        return v > 0 && v < Largest ? v : 0;
    };
    if (k == "IFCBLOCK") {
        Vec3 extent{size(at::IfcBlock::XLength), size(at::IfcBlock::YLength), size(at::IfcBlock::ZLength)};
        if (extent.x > 0 && extent.y > 0 && extent.z > 0)
            box({}, extent, frame, mesh);
    } else if (k == "IFCRECTANGULARPYRAMID") {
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
    } else if (k == "IFCRIGHTCIRCULARCYLINDER") {
        double h = size(at::IfcRightCircularCylinder::Height), r = size(at::IfcRightCircularCylinder::Radius);
        if (h > 0 && r > 0)
            lathe({{0, 0}, {r, 0}, {r, h}, {0, h}}, frame, mesh);
    } else if (k == "IFCRIGHTCIRCULARCONE") {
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
    if (!plane || type(*plane) != "IFCPLANE")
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
    if (type(h) != "IFCPOLYGONALBOUNDEDHALFSPACE") {
        out.volumes.push_back({base});
        return;
    }
    // A bounded one takes away only what lies in the prism of its polygon, along its position's z: in
    // convex pieces, the polygon's triangles when it is not convex itself.
    const step::Instance* boundary = ref(h, at::IfcPolygonalBoundedHalfSpace::PolygonalBoundary);
    std::vector<P2> polygon;
    // A polyline of more corners than the budget has planes is past it whatever its shape: it is not read.
    const Value* corners =
        boundary && type(*boundary) == "IFCPOLYLINE" ? param(*boundary, at::IfcPolyline::Points) : nullptr;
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

void BodyReader::append(Mesh& mesh, const Mesh& own, const Transform& t) {
    if (own.ended)
        over_ = true;
    if (!spend(own.indices.size() / 3))
        return;
    auto first = uint32_t(mesh.vertices.size());
    // The items of a map stay items of their own: an opening's are each cut out as a volume, a clipping cuts
    // its own.
    for (size_t k = 0; k < own.itemStarts.size(); ++k)
        if (own.itemStarts[k] > 0) {
            mesh.itemStarts.push_back(mesh.indices.size() + own.itemStarts[k]);
            mesh.itemCuts.push_back(mesh.cuts.size() + own.itemCuts[k]);
        }
    for (const Vec3& p : own.vertices)
        mesh.vertices.push_back(t.apply(p));
    for (uint32_t index : own.indices)
        mesh.indices.push_back(first + index);
    for (const auto& volume : own.cuts) {
        std::vector<Plane>& moved = mesh.cuts.emplace_back();
        for (const Plane& c : volume)
            moved.push_back(placed(c, t));
    }
    spendCuts(mesh);
}

std::vector<const step::Instance*> BodyReader::distinctItems(const Value& items) const {
    std::vector<const step::Instance*> distinct;
    std::unordered_set<const step::Instance*> seen;
    for (const Value& v : step::File::items(items))
        if (const step::Instance* i = deref(&v); i && seen.insert(i).second)
            distinct.push_back(i);
    return distinct;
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
    std::string_view k = type(operand);
    if (isName(k, {"IFCHALFSPACESOLID", "IFCBOXEDHALFSPACE", "IFCPOLYGONALBOUNDEDHALFSPACE"})) {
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
    if (mesh.cuts.size() == before && isName(k, {"IFCEXTRUDEDAREASOLID", "IFCEXTRUDEDAREASOLIDTAPERED"})) {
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

const Mesh* BodyReader::mapped(const step::Instance& i, const Transform& t, int depth, Transform& at) {
    const step::Instance* source = ref(i, at::IfcMappedItem::MappingSource);
    const step::Instance* shape =
        source ? ref(*source, at::IfcRepresentationMap::MappedRepresentation) : nullptr;
    const Value* items = shape ? param(*shape, at::IfcRepresentation::Items) : nullptr;
    if (!items)
        return nullptr;
    at = t * mapping(ref(i, at::IfcMappedItem::MappingTarget)) *
         placement3(ref(*source, at::IfcRepresentationMap::MappingOrigin));
    // A type's shape is mapped into many occurrences: it is read once, in its own coordinates, and then
    // only placed.
    auto cached = mappedShapes_.find(source);
    if (cached == mappedShapes_.end()) {
        Mesh own;
        std::string before = std::exchange(unread_, std::string());
        own.ended = readApart([&] {
            for (const step::Instance* inner : distinctItems(*items)) {
                own.item();
                item(*inner, Transform{}, own, depth + 1);
            }
        });
        own.unread = std::exchange(unread_, std::move(before));
        if (own.ended) { // nothing of it is drawn: its memory goes back at once
            Mesh none;
            none.ended = true;
            none.unread = std::move(own.unread);
            own = std::move(none);
        }
        for (Vec3 p : own.vertices)
            own.box.add(p);
        cached = mappedShapes_.emplace(source, std::move(own)).first;
    }
    notRead(cached->second.unread);
    return &cached->second;
}

void BodyReader::use(const step::Instance& i, const Transform& t, Mesh& mesh) {
    if (over_)
        return;
    Transform at;
    const Mesh* own = mapped(i, t, 0, at);
    if (!own)
        return;
    over_ = over_ || own->ended;
    for (const auto& v : own->cuts)
        usePlanes_ += v.size();
    spendCuts(mesh);
    // What each use draws is spent, though the mesh is kept once.
    if (!spend(own->indices.size() / 3) || own->indices.empty())
        return;
    mesh.uses.push_back({own, ref(i, at::IfcMappedItem::MappingSource), at, mesh.itemStarts.size() - 1});
}

void BodyReader::item(const step::Instance& i, const Transform& t, Mesh& mesh, int depth) {
    if (depth > MaxDepth || over_)
        return;
    std::string_view k = type(i);
    if (k == "IFCEXTRUDEDAREASOLID" || k == "IFCEXTRUDEDAREASOLIDTAPERED") {
        extrusion(i, t, mesh);
    } else if (k == "IFCREVOLVEDAREASOLID") {
        revolution(i, t, mesh);
    } else if (k == "IFCSWEPTDISKSOLID") {
        sweptDisk(i, t, mesh);
    } else if (k == "IFCFACETEDBREP" || k == "IFCFACETEDBREPWITHVOIDS") {
        if (const step::Instance* shell = ref(i, at::IfcManifoldSolidBrep::Outer))
            faces(param(*shell, at::IfcConnectedFaceSet::CfsFaces), t, mesh, depth + 1);
    } else if (k == "IFCADVANCEDBREP" || k == "IFCADVANCEDBREPWITHVOIDS") {
        if (const step::Instance* shell = ref(i, at::IfcManifoldSolidBrep::Outer))
            faces(param(*shell, at::IfcConnectedFaceSet::CfsFaces), t, mesh, depth + 1, true);
    } else if (k == "IFCSHELLBASEDSURFACEMODEL" || k == "IFCFACEBASEDSURFACEMODEL") {
        if (const Value* shells = param(i, at::IfcShellBasedSurfaceModel::SbsmBoundary))
            for (const Value& s : step::File::items(*shells))
                if (const step::Instance* shell = deref(&s))
                    faces(param(*shell, at::IfcConnectedFaceSet::CfsFaces), t, mesh, depth + 1);
    } else if (k == "IFCTRIANGULATEDFACESET" || k == "IFCPOLYGONALFACESET") {
        faceSet(i, t, mesh, k == "IFCTRIANGULATEDFACESET");
    } else if (k == "IFCMAPPEDITEM") {
        Transform at;
        if (const Mesh* own = mapped(i, t, depth, at))
            append(mesh, *own, at);
    } else if (k == "IFCBOOLEANCLIPPINGRESULT" || k == "IFCBOOLEANRESULT") {
        const Mesh& own = boolean(i, depth);
        append(mesh, own, t);
    } else if (k == "IFCCSGSOLID") {
        if (const step::Instance* root = ref(i, at::IfcCsgSolid::TreeRootExpression))
            item(*root, t, mesh, depth + 1);
    } else if (isName(k, {"IFCBLOCK", "IFCRECTANGULARPYRAMID", "IFCRIGHTCIRCULARCYLINDER",
                          "IFCRIGHTCIRCULARCONE", "IFCSPHERE"})) {
        primitive(i, t, mesh);
    } else if (k == "IFCBOUNDINGBOX") {
        using Bounds = at::IfcBoundingBox;
        box(point(ref(i, Bounds::Corner)),
            {number(i, Bounds::XDim, 0), number(i, Bounds::YDim, 0), number(i, Bounds::ZDim, 0)}, t, mesh);
    } else {
        notRead(constructName(k));
    }
}
const step::Instance* BodyReader::representation(const step::Instance& shape,
                                                 std::string_view identifier) const {
    const Value* list = param(shape, at::IfcProductRepresentation::Representations);
    if (!list)
        return nullptr;
    const step::Instance* solid = nullptr;
    for (const Value& v : step::File::items(*list)) {
        const step::Instance* r = deref(&v);
        if (!r || type(*r) != "IFCSHAPEREPRESENTATION")
            continue;
        const Value* id = param(*r, at::IfcRepresentation::RepresentationIdentifier);
        std::string_view name = id && id->kind == Kind::String ? id->view() : std::string_view();
        if (name == identifier)
            return r;
        const Value* kind = param(*r, at::IfcRepresentation::RepresentationType);
        std::string_view k = kind && kind->kind == Kind::String ? kind->view() : std::string_view();
        if (identifier == "Body" && !solid &&
            (name == "Facetation" ||
             (name.empty() && isName(k, {"SweptSolid", "Brep", "MappedRepresentation", "Tessellation",
                                         "Clipping", "SurfaceModel", "AdvancedSweptSolid", "CSG"}))))
            solid = r;
    }
    return solid;
}

bool BodyReader::product(const step::Instance& product, bool pointWithoutBody, bool share, Mesh& mesh,
                         Transform& placement) {
    const step::Instance* local = ref(product, at::IfcProduct::ObjectPlacement);
    if (!local)
        return false;
    placement = placementOf(local, 0);
    spent_ = 0;
    usePlanes_ = 0;
    over_ = false;
    unread_.clear();
    booleans_.clear();
    curves_.clear();
    const step::Instance* shape = ref(product, at::IfcProduct::Representation);
    const step::Instance* first = nullptr; // the first item of a body
    for (std::string_view identifier : {"Body", "Box"}) {
        const step::Instance* rep = shape ? representation(*shape, identifier) : nullptr;
        const Value* items = rep ? param(*rep, at::IfcRepresentation::Items) : nullptr;
        if (!items)
            continue;
        // Items of a kind that is not read are not even parsed: they are named by their entity alone.
        for (const Value& v : step::File::items(*items))
            if (int64_t at = v.kind == Kind::Ref ? f_.position(v.ref) : -1; at >= 0 && !deref(&v)) {
                const step::Instance& other = f_.instances()[size_t(at)];
                first = first ? first : &other;
                notRead(constructName(type(other)));
            }
        for (const step::Instance* i : distinctItems(*items)) {
            first = first ? first : i;
            mesh.item();
            if (share && type(*i) == "IFCMAPPEDITEM")
                use(*i, placement, mesh);
            else
                item(*i, placement, mesh, 0);
        }
        if (over_)
            break;
        if (!mesh.indices.empty() || !mesh.uses.empty()) {
            unread_.clear();
            return true;
        }
    }
    mesh.clear();
    // A body that draws nothing is left out, as one past the budget: its placement's point would stand
    // away from the model and draw the view's eye to it.
    if (over_ || first) {
        if (over_)
            unread_.clear();
        else
            notRead(constructName(type(*first)));
        return false;
    }
    return pointWithoutBody;
}

// A chunk's room, taken whole when it is begun: a part that outgrows it begins another chunk, where a
// growing one copied everything into fresh memory at each doubling.
constexpr size_t ChunkVertices = (size_t(1) << 20) / sizeof(Point3f);
constexpr size_t ChunkIndices = (size_t(1) << 20) / sizeof(uint32_t);

// What one task read: shapes with their vertices relative to their origins, and the openings' volumes.
struct Part {
    std::vector<ObjectShape> shapes; // their chunks numbered within the part
    std::vector<ModelGeometry::Chunk> chunks;
    // The chunk that has room for vertices and indices more, begun when the last has not.
    ModelGeometry::Chunk& roomFor(size_t vertices, size_t indices) {
        if (chunks.empty() || chunks.back().vertices.capacity() - chunks.back().vertices.size() < vertices ||
            chunks.back().indices.capacity() - chunks.back().indices.size() < indices) {
            ModelGeometry::Chunk& chunk = chunks.emplace_back();
            chunk.vertices.reserve(std::max(ChunkVertices, vertices));
            chunk.indices.reserve(std::max(ChunkIndices, indices));
        }
        return chunks.back();
    }
    std::unordered_map<uint64_t, std::vector<std::vector<Plane>>> volumes; // by opening instance number
    std::vector<uint32_t> products; // of each shape: its product's place in the file's order
    std::vector<std::pair<size_t, std::string>> unread; // by the product's place: what is not drawn
    // The shapes' parts, their cuts and the maps' meshes they use, all numbered within the part.
    std::vector<ShapePart> shapeParts;
    std::vector<Transform> placements;
    std::vector<Cut> cuts;
    std::vector<Plane> planes;
    std::vector<const Mesh*> meshes;
    std::vector<const step::Instance*> sources; // the map of each mesh
    std::unordered_map<const Mesh*, uint32_t> meshNumbers;

    // The parts of a shape read into that mesh, from its origin: a range of its own triangles for each item
    // (or for each run of items with the same cuts), and for each map it uses a range of the map's mesh for
    // each of the map's items, with the cuts of that item alone.
    void addParts(const Mesh& mesh, ObjectShape& shape);

private:
    void addPart(uint32_t meshNumber, size_t first, size_t end, std::span<const std::vector<Plane>> volumes,
                 const Transform* at, ObjectShape& shape);
    // The cuts of this shape's parts by their planes, so that parts with the same cuts share them.
    std::unordered_map<std::string, std::pair<uint32_t, uint32_t>> cutsOfShape_;
    std::unordered_set<std::string> usesOfShape_;
    std::string key_, lastKey_;
};

void Part::addParts(const Mesh& mesh, ObjectShape& shape) {
    shape.firstPart = uint32_t(shapeParts.size());
    cutsOfShape_.clear();
    usesOfShape_.clear();
    lastKey_.clear();
    auto end = [](const std::vector<size_t>& starts, size_t k, size_t last) {
        return k + 1 < starts.size() ? starts[k + 1] : last;
    };
    size_t u = 0;
    for (size_t k = 0; k < mesh.itemStarts.size(); ++k) {
        std::span<const std::vector<Plane>> own(mesh.cuts.data() + mesh.itemCuts[k],
                                                end(mesh.itemCuts, k, mesh.cuts.size()) - mesh.itemCuts[k]);
        addPart(ShapePart::Own, mesh.itemStarts[k], end(mesh.itemStarts, k, mesh.indices.size()), own,
                nullptr, shape);
        for (; u < mesh.uses.size() && mesh.uses[u].item == k; ++u) {
            const MeshUse& use = mesh.uses[u];
            const Mesh& m = *use.mesh;
            auto [known, added] = meshNumbers.try_emplace(&m, uint32_t(meshes.size()));
            if (added) {
                meshes.push_back(&m);
                sources.push_back(use.source);
            }
            for (size_t j = 0; j < m.itemStarts.size(); ++j) {
                size_t cut = m.itemCuts[j];
                addPart(known->second, m.itemStarts[j], end(m.itemStarts, j, m.indices.size()),
                        std::span<const std::vector<Plane>>(m.cuts.data() + cut,
                                                            end(m.itemCuts, j, m.cuts.size()) - cut),
                        &use.at, shape);
            }
        }
    }
    shape.parts = uint32_t(shapeParts.size()) - shape.firstPart;
}

void Part::addPart(uint32_t meshNumber, size_t first, size_t end, std::span<const std::vector<Plane>> volumes,
                   const Transform* at, ObjectShape& shape) {
    if (end <= first)
        return;
    // The volumes placed, each once, those with a number that is not finite left out; as bytes, so that
    // equal lists are found.
    std::vector<std::vector<Plane>> placedVolumes;
    key_.clear();
    for (const std::vector<Plane>& volume : volumes) {
        std::vector<Plane> v;
        for (const Plane& c : volume)
            v.push_back(at ? placed(c, *at) : c);
        if (std::any_of(v.begin(), v.end(), [](const Plane& c) {
                return !finite({c.nx, c.ny, c.nz}) || !std::isfinite(c.d);
            }))
            continue;
        if (std::any_of(placedVolumes.begin(), placedVolumes.end(), [&](const std::vector<Plane>& known) {
                return known.size() == v.size() &&
                       std::memcmp(known.data(), v.data(), v.size() * sizeof(Plane)) == 0;
            }))
            continue;
        key_ += std::to_string(v.size()) + ":";
        key_.append(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(Plane));
        placedVolumes.push_back(std::move(v));
    }
    Transform placement = at ? *at : Transform{};
    // A map's range used again where it was used already, cut alike (one mapped item listed many times),
    // draws nothing more.
    if (at) {
        std::string use(reinterpret_cast<const char*>(&placement), sizeof placement);
        for (size_t v : {size_t(meshNumber), first, end})
            use.append(reinterpret_cast<const char*>(&v), sizeof v);
        if (!usesOfShape_.insert(use + key_).second)
            return;
    }
    // A range that follows the last part's in the same mesh, placed alike and cut alike, extends it.
    if (shapeParts.size() > shape.firstPart) {
        ShapePart& last = shapeParts.back();
        if (last.mesh == meshNumber && last.firstIndex + last.indices == first && key_ == lastKey_ &&
            (!at || std::memcmp(&placements[last.placement], &placement, sizeof(Transform)) == 0)) {
            last.indices += uint32_t(end - first);
            return;
        }
    }
    auto [known, added] =
        cutsOfShape_.try_emplace(key_, uint32_t(cuts.size()), uint32_t(placedVolumes.size()));
    if (added)
        for (const std::vector<Plane>& v : placedVolumes) {
            cuts.push_back({uint32_t(planes.size()), uint32_t(v.size())});
            planes.insert(planes.end(), v.begin(), v.end());
        }
    ShapePart part;
    part.mesh = meshNumber;
    part.firstIndex = uint32_t(first);
    part.indices = uint32_t(end - first);
    part.firstCut = known->second.first;
    part.cuts = known->second.second;
    if (at) {
        part.placement = uint32_t(placements.size());
        placements.push_back(placement);
    }
    shapeParts.push_back(part);
    lastKey_ = key_;
}

// What a product's shape costs the model's budget, and whether it was read.
struct ProductCost {
    enum State : uint8_t { Unread, Read, PastOwnBudget };
    size_t triangles = 0, planes = 0;
    State state = Unread;
    bool shape = false;
};

// The products read so far from the file's start, one after the other, and what they left of the model's
// budget; and where that budget ends: at the first product that would take it past it. A product past its
// own budget costs nothing, unless what is left of the model's is less than that: read under a lower limit
// it would have ended as well, so that it ends the model's budget whatever limit it was read under.
class ReadPrefix {
public:
    ReadPrefix(const std::vector<ProductCost>& costs, const ShapeBudget& budget)
        : costs_(costs), budget_(budget), done_(costs.size()), ends_(costs.size()) {}
    // What is left of the model's budget after the products read from the start, or nothing once it has
    // ended.
    std::pair<size_t, size_t> left() {
        std::lock_guard hold(lock_);
        if (ends_ < costs_.size())
            return {0, 0};
        return {budget_.triangles - triangles_, budget_.cutPlanes - planes_};
    }
    void done(size_t k) {
        std::lock_guard hold(lock_);
        done_[k] = true;
        while (next_ < costs_.size() && ends_ == costs_.size() && done_[next_])
            take(next_++);
    }
    // Where the model's budget ended, or the count of products when it did not; every product up to there
    // must be done.
    size_t ends() {
        std::lock_guard hold(lock_);
        while (next_ < costs_.size() && ends_ == costs_.size()) {
            if (costs_[next_].state == ProductCost::Unread)
                ends_ = next_; // not reached: the budget ended before it
            else
                take(next_++);
        }
        return ends_;
    }

private:
    void take(size_t k) {
        const ProductCost& cost = costs_[k];
        size_t triangles = budget_.triangles - triangles_, planes = budget_.cutPlanes - planes_;
        bool past = cost.state == ProductCost::PastOwnBudget;
        if (past ? triangles <= budget_.shapeTriangles || planes <= budget_.shapeCutPlanes
                 : cost.triangles > triangles || cost.planes > planes) {
            ends_ = k;
            return;
        }
        if (!past)
            triangles_ += cost.triangles, planes_ += cost.planes;
    }

    const std::vector<ProductCost>& costs_;
    ShapeBudget budget_;
    std::mutex lock_;
    std::vector<bool> done_;
    size_t next_ = 0, ends_, triangles_ = 0, planes_ = 0;
};

std::string counted(size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The one line that says how many shapes the budgets left out: those past their own, each, and from which
// product on the model's took no more.
std::string pastBudgets(const ShapeBudget& budget, size_t pastOwn, size_t pastModel, uint64_t firstPast) {
    std::string line = "shapes past the budgets:";
    if (pastOwn)
        line += " " + std::to_string(pastOwn) + (pastOwn == 1 ? " needs" : " need") + " more than " +
                std::to_string(budget.shapeTriangles) + " triangles or " +
                std::to_string(budget.shapeCutPlanes) + " cutting planes" + (pastModel ? ";" : "");
    if (pastModel)
        line += " the model's need more than " + std::to_string(budget.triangles) + " triangles or " +
                std::to_string(budget.cutPlanes) + " cutting planes from #" + std::to_string(firstPast) +
                " on, " + counted(pastModel, "product", "products") + " left out";
    return line;
}

// The one line that says which bodies are not drawn, by construct, the most frequent first.
std::string notDrawn(const std::vector<std::string>& constructs) {
    std::unordered_map<std::string, size_t> counts;
    for (const std::string& c : constructs)
        ++counts[c];
    std::vector<std::pair<std::string, size_t>> sorted(counts.begin(), counts.end());
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    std::string line = counted(constructs.size(), "product", "products") + " not drawn: ";
    for (size_t k = 0; k < sorted.size(); ++k)
        line += (k ? ", " : "") + (sorted.size() > 1 ? std::to_string(sorted[k].second) + " " : "") +
                sorted[k].first;
    return line;
}

// The radians of the file's plane angle unit: a unit converted from radians (degrees, most often), else
// radians themselves.
double angleUnit(const step::File& file, const std::vector<uint32_t>& units) {
    for (uint32_t named : units) {
        auto p = file.parameters(file.instances()[named]);
        const Value* type = parameter(p, at::IfcNamedUnit::UnitType);
        const Value* conversion = parameter(p, at::IfcConversionBasedUnit::ConversionFactor);
        if (!type || type->kind != Kind::Enum || type->view() != "PLANEANGLEUNIT" || !conversion ||
            conversion->kind != Kind::Ref)
            continue;
        int64_t measure = file.position(conversion->ref);
        if (measure < 0 ||
            step::File::state(file.instances()[size_t(measure)]) != step::Instance::State::Parsed)
            continue;
        auto m = file.parameters(file.instances()[size_t(measure)]);
        const Value* v = parameter(m, at::IfcMeasureWithUnit::ValueComponent);
        if (v && v->kind == Kind::Typed && v->items[1].length > 0)
            v = &v->items[1].items[0];
        double factor = v && v->kind == Kind::Real      ? v->real
                        : v && v->kind == Kind::Integer ? double(v->integer)
                                                        : 0;
        if (std::isfinite(factor) && factor > 0)
            return factor;
    }
    return 1;
}

// A whole whose parts carry bodies (a roof of slabs, a stair of flights, an assembly, a wall of layers) is
// not drawn over them: it keeps the corners of their box after their cuts, for a view fitted to it.
void drawPartsForWholes(const step::File& file, const std::vector<uint32_t>& aggregates, uint32_t fileIndex,
                        const std::vector<bool>& elements, ModelGeometry& geometry) {
    std::unordered_map<uint64_t, std::vector<uint64_t>> partsOf;
    for (uint32_t relation : aggregates) {
        auto p = file.parameters(file.instances()[relation]);
        const Value* whole = parameter(p, at::IfcRelAggregates::RelatingObject);
        const Value* parts = parameter(p, at::IfcRelAggregates::RelatedObjects);
        if (whole && parts && whole->kind == Kind::Ref && parts->kind == Kind::List)
            for (const Value& v : step::File::items(*parts))
                if (v.kind == Kind::Ref)
                    partsOf[whole->ref].push_back(v.ref);
    }
    // The bodies under a whole, its parts' parts' too; a chain of wholes is followed so far and no further.
    std::unordered_map<uint64_t, Box3> boxes;
    auto bodiesUnder = [&](auto& self, uint64_t whole, int depth) -> Box3 {
        if (auto it = boxes.find(whole); it != boxes.end())
            return it->second;
        Box3 box;
        auto parts = partsOf.find(whole);
        if (parts == partsOf.end() || depth > MaxDepth)
            return box;
        for (uint64_t part : parts->second) {
            if (const ObjectShape* s = geometry.find(uint64_t(fileIndex) << 32 | part); s && !s->point)
                geometry.keptPoints(*s, [&](const Point3f& v) {
                    box.add({s->origin.x + v.x, s->origin.y + v.y, s->origin.z + v.z});
                });
            Box3 under = self(self, part, depth + 1);
            if (!under.empty())
                box.add(under.lo), box.add(under.hi);
        }
        boxes.emplace(whole, box);
        return box;
    };
    std::vector<std::pair<ObjectShape*, Box3>> wholes;
    for (const auto& [whole, parts] : partsOf) {
        ObjectShape* s = const_cast<ObjectShape*>(geometry.find(uint64_t(fileIndex) << 32 | whole));
        int64_t at = s ? file.position(whole) : -1;
        if (at < 0 || !elements[file.instances()[size_t(at)].typeId])
            continue;
        if (Box3 box = bodiesUnder(bodiesUnder, whole, 0); !box.empty())
            wholes.emplace_back(s, box);
    }
    if (wholes.empty())
        return;
    ModelGeometry::Chunk& chunk = geometry.chunks.emplace_back();
    chunk.vertices.reserve(wholes.size() * 8);
    for (auto& [s, box] : wholes) {
        *s = {s->id, s->origin, uint32_t(geometry.chunks.size() - 1), uint32_t(chunk.vertices.size()), 8};
        s->whole = true;
        for (int c = 0; c < 8; ++c)
            chunk.vertices.push_back({float((c & 1 ? box.hi.x : box.lo.x) - s->origin.x),
                                      float((c & 2 ? box.hi.y : box.lo.y) - s->origin.y),
                                      float((c & 4 ? box.hi.z : box.lo.z) - s->origin.z)});
    }
}

} // namespace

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
    Vec3 origin{s.origin.x, s.origin.y, s.origin.z};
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
    auto side = [](const Plane& p, Vec3 q) {
        return p.nx * q.x + p.ny * q.y + p.nz * q.z + p.d;
    };
    std::vector<const Cut*> near;
    std::vector<Vec3> candidates;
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
        auto held = [&](Vec3 x) {
            return std::any_of(near.begin(), near.end(), [&](const Cut* cut) {
                for (uint32_t q = cut->firstPlane; q < cut->firstPlane + cut->planes; ++q)
                    if (side(planes[q], x) >= -tolerance)
                        return false;
                return true;
            });
        };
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
        // The kept part's corners: the triangle's corners, where its edges pass through a cut's planes, and
        // where two planes of a cut meet inside it; those that no cut holds.
        candidates.assign(c, c + 3);
        Vec3 normal = cross(c[1] - c[0], c[2] - c[0]);
        double area = length(normal);
        if (area <= 0)
            return;
        normal = normal * (1 / area);
        for (const Cut* cut : near)
            for (uint32_t q = cut->firstPlane; q < cut->firstPlane + cut->planes; ++q) {
                const Plane& p = planes[q];
                for (int e = 0; e < 3; ++e) {
                    double a = side(p, c[e]), b = side(p, c[(e + 1) % 3]);
                    if ((a < 0) != (b < 0) && a != b)
                        candidates.push_back(c[e] + (c[(e + 1) % 3] - c[e]) * (a / (a - b)));
                }
                for (uint32_t r = q + 1; r < cut->firstPlane + cut->planes; ++r) {
                    Vec3 n1{p.nx, p.ny, p.nz}, n2{planes[r].nx, planes[r].ny, planes[r].nz};
                    Vec3 n1n2 = cross(n1, n2), n2n3 = cross(n2, normal), n3n1 = cross(normal, n1);
                    double det = dot(n1, n2n3);
                    if (std::fabs(det) < 1e-9)
                        continue;
                    Vec3 x = (n2n3 * -p.d + n3n1 * -planes[r].d + n1n2 * dot(normal, c[0])) * (1 / det);
                    bool inside = true;
                    for (int e = 0; inside && e < 3; ++e)
                        inside = dot(cross(c[(e + 1) % 3] - c[e], x - c[e]), normal) >= -tolerance * size;
                    if (inside)
                        candidates.push_back(x);
                }
            }
        for (const Vec3& x : candidates)
            if (!held(x))
                visit({float(x.x), float(x.y), float(x.z)});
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

std::shared_ptr<const ModelGeometry> readGeometry(const step::File& file, ifc::Schema schema,
                                                  uint32_t fileIndex, std::vector<std::string>* warnings,
                                                  const ShapeBudget& budget) {
    const auto& names = file.typeNames();
    std::vector<bool> wanted(names.size()), listed(names.size()), products(names.size()),
        points(names.size()), openings(names.size()), slabs(names.size());
    const ifc::EntityType* element = ifc::entityType(schema, std::string_view("IFCELEMENT"));
    const ifc::EntityType* opening =
        ifc::entityType(schema, std::string_view("IFCFEATUREELEMENTSUBTRACTION"));
    for (size_t id = 0; id < names.size(); ++id) {
        const ifc::EntityType* entity = ifc::entityType(schema, names[id]);
        products[id] = ifc::isProduct(entity);
        points[id] = ifc::isA(entity, element) && !ifc::isA(entity, opening);
        openings[id] = ifc::isA(entity, opening);
        slabs[id] = names[id].starts_with("IFCSLAB");
        wanted[id] = geometryEntity(names[id]);
        listed[id] = products[id] ||
                     isName(names[id], {"IFCRELVOIDSELEMENT", "IFCRELAGGREGATES", "IFCCONVERSIONBASEDUNIT"});
    }
    step::Vector<uint32_t> positions = file.parseAhead(wanted, listed);
    std::vector<uint32_t> productAt, voids, aggregates, units;
    for (uint32_t at : positions) {
        const step::Instance& i = file.instances()[at];
        if (step::File::state(i) != step::Instance::State::Parsed || i.typeId == step::File::ManyTypes)
            continue;
        std::string_view name = names[i.typeId];
        (products[i.typeId]             ? productAt
         : name == "IFCRELVOIDSELEMENT" ? voids
         : name == "IFCRELAGGREGATES"   ? aggregates
                                        : units)
            .push_back(at);
    }
    double angles = angleUnit(file, units);
    // Products are handed out one by one in the file's order, and none is begun once what was read passes
    // the model's budget: those read are the file's first, so that where the budget ends is known from them
    // alone, whichever thread read what; and what lies past it is never read or kept.
    std::vector<ProductCost> costs(productAt.size());
    std::atomic<size_t> heldTriangles{0}, heldPlanes{0};
    ReadPrefix prefix(costs, budget);
    size_t threads = win::usableProcessors();
    std::vector<Part> parts(threads);
    std::vector<std::unique_ptr<BodyReader>> readers(threads);
    std::vector<Mesh> meshes(threads);
    win::forEachTask(productAt.size(), threads, [&](size_t k, size_t worker) {
        if (heldTriangles > budget.triangles || heldPlanes > budget.cutPlanes)
            return;
        if (!readers[worker])
            readers[worker] = std::make_unique<BodyReader>(file, budget, angles);
        BodyReader& reader = *readers[worker];
        Part& part = parts[worker];
        Mesh& mesh = meshes[worker];
        const step::Instance& p = file.instances()[productAt[k]];
        ProductCost& cost = costs[k];
        cost.state = ProductCost::Read;
        // What the products before it left of the model's budget is at most what those read so far left.
        auto [leftTriangles, leftPlanes] = prefix.left();
        reader.limit(leftTriangles, leftPlanes);
        // The cost is known to the others once this product is done, however it ends.
        struct Done {
            ReadPrefix& prefix;
            size_t k;
            ~Done() { prefix.done(k); }
        } done{prefix, k};
        mesh.clear();
        Transform placement;
        bool read = reader.product(p, points[p.typeId], !openings[p.typeId], mesh, placement);
        uint64_t number = file.number(p);
        if (reader.ended())
            cost.state = ProductCost::PastOwnBudget;
        else if (!reader.unread().empty())
            part.unread.emplace_back(k, reader.unread());
        if (!read || number > UINT32_MAX || !finite(placement.o))
            return;
        // A body beyond what floats hold around its placement (a damaged number) is not drawn. A map's
        // mesh lies in its box, and a placed box within the corners of the box placed.
        auto near = [&](Vec3 v) {
            return finite(v) && length(v - placement.o) < 1e30;
        };
        if (!std::all_of(mesh.vertices.begin(), mesh.vertices.end(), near) ||
            !std::all_of(mesh.uses.begin(), mesh.uses.end(), [&](const MeshUse& use) {
                for (int c = 0; c < 8; ++c)
                    if (!near(use.at.apply(use.mesh->box.corner(c))))
                        return false;
                return true;
            })) {
            part.unread.emplace_back(k, "bodies beyond the numbers a view can place");
            return;
        }
        for (const auto& v : mesh.cuts)
            cost.planes += v.size();
        cost.triangles = mesh.indices.size() / 3;
        for (const MeshUse& use : mesh.uses) {
            cost.triangles += use.mesh->indices.size() / 3;
            for (const auto& v : use.mesh->cuts)
                cost.planes += v.size();
        }
        ObjectShape shape;
        shape.id = uint64_t(fileIndex) << 32 | number;
        shape.origin = {placement.o.x, placement.o.y, placement.o.z};
        const Value* kind =
            slabs[p.typeId] ? parameter(file.parameters(p), at::IfcSlab::PredefinedType) : nullptr;
        shape.roof = kind && kind->kind == Kind::Enum && kind->view() == "ROOF";
        bool point = mesh.indices.empty() && mesh.uses.empty();
        ModelGeometry::Chunk& chunk = part.roomFor(point ? 1 : mesh.vertices.size(), mesh.indices.size());
        shape.chunk = uint32_t(part.chunks.size() - 1);
        shape.firstVertex = uint32_t(chunk.vertices.size());
        shape.firstIndex = uint32_t(chunk.indices.size());
        if (point) {
            shape.point = true;
            shape.vertices = 1;
            chunk.vertices.push_back({});
        } else {
            shape.vertices = uint32_t(mesh.vertices.size());
            shape.indices = uint32_t(mesh.indices.size());
            for (const Vec3& v : mesh.vertices)
                chunk.vertices.push_back(
                    {float(v.x - placement.o.x), float(v.y - placement.o.y), float(v.z - placement.o.z)});
            chunk.indices.insert(chunk.indices.end(), mesh.indices.begin(), mesh.indices.end());
            if (openings[p.typeId]) {
                std::vector<std::vector<Plane>>& volumes = part.volumes[number];
                convexVolumes(mesh.vertices, mesh.indices, mesh.itemStarts, volumes);
                // Within the shape's budget of planes, or it cuts nothing.
                size_t kept = 0, planes = 0;
                while (kept < volumes.size() && planes + volumes[kept].size() <= budget.shapeCutPlanes)
                    planes += volumes[kept++].size();
                if (kept < volumes.size()) {
                    cost.state = ProductCost::PastOwnBudget;
                    kept = planes = 0;
                }
                volumes.resize(kept);
                cost.planes += planes;
            }
            part.addParts(mesh, shape);
        }
        cost.shape = true;
        part.shapes.push_back(shape);
        part.products.push_back(uint32_t(k));
        heldTriangles += cost.triangles;
        heldPlanes += cost.planes;
    });
    size_t ends = prefix.ends(), pastOwn = 0;
    for (size_t k = 0; k < ends; ++k)
        pastOwn += costs[k].state == ProductCost::PastOwnBudget;

    auto geometry = std::make_shared<ModelGeometry>();
    std::unordered_map<uint64_t, std::vector<std::vector<Plane>>> volumes;
    // A map's mesh that several parts read is kept once.
    std::unordered_map<const step::Instance*, uint32_t> meshOf;
    std::vector<std::string> unread;
    size_t shapes = 0, chunks = 0;
    for (const Part& part : parts) {
        shapes += part.shapes.size();
        chunks += part.chunks.size();
    }
    geometry->shapes.reserve(shapes);
    geometry->chunks.reserve(chunks);
    for (size_t worker = 0; worker < parts.size(); ++worker) {
        Part& part = parts[worker];
        auto first = uint32_t(geometry->chunks.size()), firstPart = uint32_t(geometry->parts.size()),
             firstCut = uint32_t(geometry->cuts.size()), firstPlane = uint32_t(geometry->planes.size()),
             firstPlacement = uint32_t(geometry->placements.size());
        for (ObjectShape& shape : part.shapes) {
            shape.chunk += first;
            shape.firstPart += firstPart;
        }
        // What lies past the model's budget is left out: its triangles stay unused in their chunks.
        size_t kept = 0;
        for (size_t k = 0; k < part.shapes.size(); ++k)
            if (part.products[k] < ends)
                part.shapes[kept++] = part.shapes[k];
            else
                part.volumes.erase(part.shapes[k].id & 0xFFFFFFFFu);
        part.shapes.resize(kept);
        std::vector<uint32_t> meshes;
        for (size_t m = 0; m < part.meshes.size(); ++m) {
            auto [known, added] = meshOf.try_emplace(part.sources[m], uint32_t(geometry->meshes.size()));
            if (added) {
                SharedMesh& shared = geometry->meshes.emplace_back();
                shared.vertices.reserve(part.meshes[m]->vertices.size());
                shared.vertices = part.meshes[m]->vertices;
                shared.indices = part.meshes[m]->indices;
            }
            meshes.push_back(known->second);
        }
        for (ShapePart& p : part.shapeParts) {
            p.firstCut += firstCut;
            if (p.mesh != ShapePart::Own) {
                p.mesh = meshes[p.mesh];
                p.placement += firstPlacement;
            }
        }
        geometry->placements.insert(geometry->placements.end(), part.placements.begin(),
                                    part.placements.end());
        geometry->parts.insert(geometry->parts.end(), part.shapeParts.begin(), part.shapeParts.end());
        for (Cut& c : part.cuts)
            c.firstPlane += firstPlane;
        geometry->cuts.insert(geometry->cuts.end(), part.cuts.begin(), part.cuts.end());
        geometry->planes.insert(geometry->planes.end(), part.planes.begin(), part.planes.end());
        geometry->shapes.insert(geometry->shapes.end(), part.shapes.begin(), part.shapes.end());
        for (ModelGeometry::Chunk& chunk : part.chunks)
            geometry->chunks.push_back(std::move(chunk));
        for (auto& [number, v] : part.volumes)
            volumes.emplace(number, std::move(v));
        for (auto& [k, construct] : part.unread)
            if (k < ends)
                unread.push_back(std::move(construct));
        part = {};
        // The maps' meshes its part used are copied: what its reader kept goes back before the next is
        // merged.
        readers[worker].reset();
    }
    std::sort(geometry->shapes.begin(), geometry->shapes.end(),
              [](const ObjectShape& a, const ObjectShape& b) { return a.id < b.id; });

    // The openings that void an element are cut out of all of it.
    std::unordered_map<uint64_t, std::vector<uint64_t>> openingsOf;
    for (uint32_t relation : voids) {
        auto p = file.parameters(file.instances()[relation]);
        const Value* element = parameter(p, at::IfcRelVoidsElement::RelatingBuildingElement);
        const Value* opening = parameter(p, at::IfcRelVoidsElement::RelatedOpeningElement);
        if (element && opening && element->kind == Kind::Ref && opening->kind == Kind::Ref)
            openingsOf[element->ref].push_back(opening->ref);
    }
    auto stored = [&](const std::vector<Plane>& planes) {
        Cut c{uint32_t(geometry->planes.size()), uint32_t(planes.size())};
        geometry->planes.insert(geometry->planes.end(), planes.begin(), planes.end());
        return c;
    };
    // An opening's planes are kept once, however many elements it voids.
    std::unordered_map<uint64_t, std::vector<Cut>> openingCuts;
    for (ObjectShape& s : geometry->shapes) {
        if (s.point)
            continue;
        s.firstCut = uint32_t(geometry->cuts.size());
        if (auto it = openingsOf.find(s.id & 0xFFFFFFFFu); it != openingsOf.end())
            for (uint64_t o : it->second)
                if (auto v = volumes.find(o); v != volumes.end()) {
                    auto [kept, first] = openingCuts.try_emplace(o);
                    if (first)
                        for (const auto& planes : v->second)
                            kept->second.push_back(stored(planes));
                    geometry->cuts.insert(geometry->cuts.end(), kept->second.begin(), kept->second.end());
                }
        s.cuts = uint32_t(geometry->cuts.size()) - s.firstCut;
    }
    drawPartsForWholes(file, aggregates, fileIndex, points, *geometry);
    if (warnings && (pastOwn || ends < productAt.size()))
        warnings->push_back(
            pastBudgets(budget, pastOwn, productAt.size() - ends,
                        ends < productAt.size() ? file.number(file.instances()[productAt[ends]]) : 0));
    if (warnings && !unread.empty())
        warnings->push_back(notDrawn(unread));
    return geometry;
}

} // namespace pelorin
