/*
 * Turns the products of a parsed IFC file into triangles, each shape held as floats around its own
 * origin, together with the planes that openings and half spaces cut away. readGeometry first has
 * the file parse the entities that shapes are made of, then shares the products out over tasks; a
 * BodyReader per worker follows the references and fills a Mesh in doubles. Each task copies its
 * meshes into the chunks of its own Part, so the tasks need no lock. The parts are then joined,
 * sorted by id for ModelGeometry::find, and given their cuts. Parsing has to be finished before a
 * BodyReader runs, because it takes an entity that is not parsed for a missing one. Shapes can put
 * the whole reading off until its first get().
 */
#include "platform/pelorin/Ifc_geometry.h"
#include "platform/pelorin/Triangulation.h"
#include "platform/pelorin/Vec3.h"

#include "platform/win/Win_tasks.h"
#include "platform/win/Windows.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_map>
#include <unordered_set>

namespace pelorin {

namespace {

using step::Kind;
using step::Value;

// A placement or a mapping: p' = o + x px + y py + z pz (axes scaled where a mapping scales).
struct Transform {
    // The defaults are the identity, so a placement that is missing or of an unknown type leaves
    // points where they are.
    Vec3 x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1}, o{};
    Vec3 apply(Vec3 p) const { return o + x * p.x + y * p.y + z * p.z; }
    // Leaves out the origin: for axes and normals, which turn and scale but do not move.
    Vec3 direction(Vec3 d) const { return x * d.x + y * d.y + z * d.z; }
    // This after inner.
    Transform operator*(const Transform& inner) const {
        // (a * b).apply(p) equals a.apply(b.apply(p)). With an outer origin at x = 10 and an inner
        // one at x = 2, both unturned, the product's origin is at x = 12.
        return {direction(inner.x), direction(inner.y), direction(inner.z), apply(inner.o)};
    }
};

bool finite(Vec3 a) {
    return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z);
}

// Axes from a main axis and a reference direction, made orthogonal to it.
Transform axes(Vec3 origin, Vec3 axis, Vec3 reference) {
    // The main axis wins: the reference loses its part along z, and y follows from the two. Axis
    // (0,0,1) with reference (1,0,1) has a dot product of 1, which leaves x = (1,0,0) and gives y
    // = (0,1,0).
    Transform t;
    t.z = unit(axis, {0, 0, 1});
    Vec3 x = reference - t.z * dot(reference, t.z);
    // The helper direction must not be near the axis itself, or the cross product would vanish
    // again. For the axis (0,0,1) the test against 0.9 picks (0,1,0), and the cross product gives
    // x = (1,0,0).
    if (length(x) <= 1e-12) // a reference along the axis: any direction across it
        x = cross(std::fabs(t.z.z) < 0.9 ? Vec3{0, 0, 1} : Vec3{0, 1, 0}, t.z);
    t.x = unit(x, {1, 0, 0});
    t.y = cross(t.z, t.x);
    t.o = origin;
    return t;
}

// An object's triangles in the model's coordinates, and where each body item's triangles start: an
// opening's items are each cut out as a volume of its own.
struct Mesh {
    // Doubles, because model coordinates can be large; they become floats only once the
    // placement's origin is taken off. In the meshes kept by mappedShapes_ they are in the mapped
    // shape's own coordinates instead.
    std::vector<Vec3> vertices;
    std::vector<uint32_t> indices;
    // Filled by BodyReader::product for the top items of a representation, not for items nested in
    // booleans or mappings. An item ends where the next one starts, the last at the end of
    // indices.
    std::vector<size_t> itemStarts; // into indices
    // The half spaces that booleans take away from the body: the view cuts them out as it cuts openings.
    std::vector<Plane> clips;
    // Answers the new vertex's index. Equal points are not merged, so faces added one by one have
    // vertices of their own.
    uint32_t add(Vec3 p) {
        vertices.push_back(p);
        return uint32_t(vertices.size() - 1);
    }
    // Empty, keeping its memory for the next object's.
    void clear() {
        vertices.clear();
        indices.clear();
        itemStarts.clear();
        clips.clear();
    }
    void triangle(uint32_t a, uint32_t b, uint32_t c) {
        indices.push_back(a);
        indices.push_back(b);
        indices.push_back(c);
    }
};

// Appends a planar face given as 3D loops (outline, holes) as triangles.
void addFace(Mesh& mesh, const std::vector<std::vector<Vec3>>& loops) {
    // Without a usable outline there is no face, and holes alone mean nothing, so nothing is
    // added.
    if (loops.empty() || loops[0].size() < 3)
        return;
    // Taken before the points go in: the triangulation numbers the points through all loops in
    // order, from 0. With 8 vertices in the mesh, an outline of 4 and a hole of 3, the hole's
    // points are 4 to 6 there and 12 to 14 in the mesh.
    uint32_t first = uint32_t(mesh.vertices.size());
    for (const auto& loop : loops)
        for (const Vec3& p : loop)
            mesh.add(p);
    std::vector<uint32_t> triangles;
    triangulateFace(loops, triangles);
    for (uint32_t k : triangles)
        mesh.indices.push_back(first + k);
}

bool isName(std::string_view type, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), type) != names.end();
}

// The entities that a body is read from: they are parsed ahead, on several threads, before the bodies are
// read on several more.
bool geometryEntity(std::string_view name) {
    // This list must cover the types that BodyReader follows. One left out would not be parsed
    // ahead, deref would answer null for it, and the shape would lose that piece without any
    // error.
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
                         "IFCHALFSPACESOLID",
                         "IFCPLANE"});
}

// Each step down passes depth + 1; beyond the limit a reader adds nothing or answers the identity,
// so a looping file ends with a poorer shape and not with an exhausted stack.
constexpr int MaxDepth = 32; // references followed in one chain: a file can make them loop

// Reads bodies on one thread: only what is parsed already is read, so that threads never parse or note.
class BodyReader {
public:
    // Keeps a reference to the file, which must outlive the reader. The caches below have no lock,
    // so a reader belongs to one thread.
    BodyReader(const step::File& file) : f_(file) {}

    // The product's shape; false when it has no placement.
    bool product(const step::Instance& product, bool pointWithoutBody, Mesh& mesh, Transform& placement);

private:
    // Null stands alike for a value that is no reference, a number the file does not hold and an
    // entity that is not parsed. Callers take all three as an absent attribute.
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
    // Attributes count from 0. An instance with fewer parameters than expected reads as one whose
    // later attributes are missing.
    const Value* param(const step::Instance& i, size_t n) const {
        auto p = params(i);
        return n < p.size() ? &p[n] : nullptr;
    }
    const step::Instance* ref(const step::Instance& i, size_t n) const { return deref(param(i, n)); }
    std::string_view type(const step::Instance& i) const { return f_.type(i); }
    // Answers false for anything that is not a finite number, so infinities do not come in through
    // the file's numbers.
    static bool number(const Value* v, double& out) {
        if (!v)
            return false;
        // A number wrapped in a type name, such as IFCLENGTHMEASURE(2.5), has its value as the
        // first item of the list that follows the name.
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
        // Reads at most three numbers; a list of two leaves z at its default. One bad number gives
        // the whole fallback, so coordinates are not mixed from both.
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
        return p ? triple(param(*p, 0), fallback) : fallback;
    }
    Vec3 direction(const step::Instance* d, Vec3 fallback) const {
        return d ? triple(param(*d, 0), fallback) : fallback;
    }

    Transform placement3(const step::Instance* a) const;
    Transform placementOf(const step::Instance* p, int depth);
    Transform mapping(const step::Instance* op) const;
    // A profile as loops in its plane (outline first), placed by its position.
    bool profile(const step::Instance& p, std::vector<std::vector<P2>>& loops, int depth) const;
    void curve(const step::Instance& c, std::vector<P2>& points, int depth) const;
    void item(const step::Instance& i, const Transform& t, Mesh& mesh, int depth);
    void extrusion(const step::Instance& i, const Transform& t, Mesh& mesh);
    void faces(const Value* list, const Transform& t, Mesh& mesh, int depth);
    void faceSet(const step::Instance& i, const Transform& t, Mesh& mesh, bool triangles);
    void box(Vec3 corner, Vec3 size, const Transform& t, Mesh& mesh);
    // An unbounded half space taken away: a plane whose normal points out of what is taken away.
    void halfSpace(const step::Instance& h, const Transform& t, Mesh& mesh) const;
    // The representation of that identifier (a Body also by a solid's type when it has none), or null.
    const step::Instance* representation(const step::Instance& shape, std::string_view identifier) const;

    const step::File& f_;
    // Finished placements in model coordinates, by their local placement. Many products share the
    // placement of a storey or building, and the chain above them is then walked once per reader.
    // The key is the instance's address, which must stay put while the reader lives.
    std::unordered_map<const step::Instance*, Transform> placements_;
    std::unordered_map<const step::Instance*, Mesh> mappedShapes_; // by representation map
};

Transform BodyReader::placement3(const step::Instance* a) const {
    // An entity of another type also gives the identity, and profile() relies on that where
    // attribute 2 is not a position.
    if (!a)
        return {};
    std::string_view t = type(*a);
    if (t == "IFCAXIS2PLACEMENT2D") {
        // In 2D attribute 1 is the reference direction. Its z is dropped and the main axis fixed,
        // so the result turns within the plane alone.
        Vec3 x = direction(ref(*a, 1), {1, 0, 0});
        return axes(point(ref(*a, 0)), {0, 0, 1}, {x.x, x.y, 0});
    }
    if (t != "IFCAXIS2PLACEMENT3D")
        return {};
    // Location, main axis, reference direction; an omitted direction takes the matching world
    // axis.
    return axes(point(ref(*a, 0)), direction(ref(*a, 1), {0, 0, 1}), direction(ref(*a, 2), {1, 0, 0}));
}

Transform BodyReader::placementOf(const step::Instance* p, int depth) {
    // The chain ends at a placement without a parent, and equally at any placement that is not a
    // local one: both count as the identity.
    if (!p || depth > MaxDepth || type(*p) != "IFCLOCALPLACEMENT")
        return {};
    if (auto it = placements_.find(p); it != placements_.end())
        return it->second;
    // The parent goes on the left, so that the own placement applies first. A building at x = 100
    // and a storey in it at z = 3, both unturned, give the storey the origin (100, 0, 3).
    Transform t = placementOf(ref(*p, 0), depth + 1) * placement3(ref(*p, 1));
    placements_.emplace(p, t);
    return t;
}

Transform BodyReader::mapping(const step::Instance* op) const {
    // A mapped item without a readable operator is placed by its map's origin alone.
    if (!op || !type(*op).starts_with("IFCCARTESIANTRANSFORMATIONOPERATOR3D"))
        return {};
    // Axis1, Axis2, LocalOrigin, Scale, Axis3 (then Scale2, Scale3 when not uniform).
    Transform t =
        axes(point(ref(*op, 2)), direction(ref(*op, 4), {0, 0, 1}), direction(ref(*op, 0), {1, 0, 0}));
    // The scales go into the axes, which are then no longer of unit length: whoever turns a normal
    // with this transform must normalise it. A missing Scale2 or Scale3 takes Scale. Scale 2 with
    // Scale3 0.5 doubles x and y and halves z.
    double s = number(*op, 3, 1.0);
    bool nonUniform = type(*op).ends_with("NONUNIFORM");
    t.x = t.x * s;
    t.y = t.y * (nonUniform ? number(*op, 5, s) : s);
    t.z = t.z * (nonUniform ? number(*op, 6, s) : s);
    return t;
}

// Appends to points, which may hold earlier segments already, and drops z. A curve type not
// handled here adds nothing, and the profile then fails on its point count.
void BodyReader::curve(const step::Instance& c, std::vector<P2>& points, int depth) const {
    if (depth > MaxDepth)
        return;
    std::string_view t = type(c);
    if (t == "IFCPOLYLINE") {
        if (const Value* list = param(c, 0))
            for (const Value& v : step::File::items(*list)) {
                Vec3 p = point(deref(&v));
                points.push_back({p.x, p.y});
            }
    } else if (t == "IFCINDEXEDPOLYCURVE") {
        const step::Instance* list = ref(c, 0);
        const Value* coords = list ? param(*list, 0) : nullptr;
        if (!coords)
            return;
        auto all = step::File::items(*coords);
        // Indices in the file count from 1, so index 1 reads all[0].
        auto at = [&](int64_t index) {
            Vec3 p = index >= 1 && size_t(index) <= all.size() ? triple(&all[size_t(index - 1)], {}) : Vec3{};
            points.push_back({p.x, p.y});
        };
        const Value* segments = param(c, 1);
        if (!segments || segments->kind != Kind::List) {
            // Without segments the points are joined in the order of the list.
            for (size_t k = 1; k <= all.size(); ++k)
                at(int64_t(k));
        } else {
            // Line and arc segments by their points' indices; an arc is drawn through its three points.
            for (const Value& s : step::File::items(*segments)) {
                auto indices = step::File::items(s);
                // The indices may lie one list deeper, when the segment is a typed value around
                // its list.
                if (indices.size() == 1 && indices[0].kind == Kind::List)
                    indices = step::File::items(indices[0]);
                // A segment starts at the point where the one before it ended, so its first index
                // is skipped once there are points. Segments (1,2) and (2,3,4) give the points 1,
                // 2, 3, 4.
                for (size_t k = points.empty() ? 0 : 1; k < indices.size(); ++k)
                    if (indices[k].kind == Kind::Integer)
                        at(indices[k].integer);
            }
        }
    } else if (t == "IFCCOMPOSITECURVE") {
        if (const Value* list = param(c, 0))
            for (const Value& v : step::File::items(*list))
                if (const step::Instance* segment = deref(&v))
                    if (const step::Instance* parent = ref(*segment, 2)) {
                        std::vector<P2> part;
                        // Read into a vector of its own, so that a segment running against its
                        // parent curve can be reversed without touching the points before it.
                        curve(*parent, part, depth + 1);
                        const Value* sense = param(*segment, 1);
                        if (sense && sense->kind == Kind::Enum && sense->view() == "F")
                            std::reverse(part.begin(), part.end());
                        points.insert(points.end(), part.begin(), part.end());
                    }
    }
    // A closed curve repeats its first point at its end.
    while (points.size() > 1 && points.front().x == points.back().x && points.front().y == points.back().y)
        points.pop_back();
}

bool BodyReader::profile(const step::Instance& p, std::vector<std::vector<P2>>& loops, int depth) const {
    // Answers false when the type is not handled or the outline has fewer than three points; the
    // extrusion then adds nothing. The caller passes loops empty, as a derived profile transforms
    // all that it finds there.
    if (depth > MaxDepth)
        return false;
    std::string_view t = type(p);
    // In the arbitrary and derived profiles attribute 2 is a curve or the parent profile.
    // placement3 answers the identity for those, and their branches do not use it.
    Transform position = placement3(ref(p, 2));
    auto placed = [&](std::vector<P2> loop) {
        for (P2& q : loop) {
            Vec3 r = position.apply({q.x, q.y, 0});
            q = {r.x, r.y};
        }
        loops.push_back(std::move(loop));
    };
    // Centred on the profile's origin and counter-clockwise: 4 by 2 gives (-2,-1), (2,-1), (2,1),
    // (-2,1). The sides of the extrusion face outwards because of this order.
    auto rectangle = [](double w, double h) {
        return std::vector<P2>{{-w / 2, -h / 2}, {w / 2, -h / 2}, {w / 2, h / 2}, {-w / 2, h / 2}};
    };
    // 24 corners, one every 15 degrees, lying on the curve itself, so the polygon stays just
    // inside it. Equal radii make a circle.
    auto ellipse = [](double a, double b) {
        std::vector<P2> loop;
        const int n = 24;
        for (int k = 0; k < n; ++k) {
            double angle = 2 * std::numbers::pi * k / n;
            loop.push_back({a * std::cos(angle), b * std::sin(angle)});
        }
        return loop;
    };
    // The rounded rectangle is drawn with square corners; its radius is not read.
    if (t == "IFCRECTANGLEPROFILEDEF" || t == "IFCROUNDEDRECTANGLEPROFILEDEF") {
        placed(rectangle(number(p, 3, 0), number(p, 4, 0)));
    } else if (t == "IFCRECTANGLEHOLLOWPROFILEDEF") {
        double w = number(p, 3, 0), h = number(p, 4, 0), wall = number(p, 5, 0);
        placed(rectangle(w, h));
        // The hole is cut only where the walls leave room for it. 100 by 60 with a wall of 5 gets
        // a hole of 90 by 50; with a wall of 30 the test 60 < 60 fails and the profile stays
        // solid.
        if (wall > 0 && 2 * wall < std::min(w, h))
            placed(rectangle(w - 2 * wall, h - 2 * wall));
    } else if (t == "IFCCIRCLEPROFILEDEF") {
        double r = number(p, 3, 0);
        placed(ellipse(r, r));
    } else if (t == "IFCCIRCLEHOLLOWPROFILEDEF") {
        double r = number(p, 3, 0), wall = number(p, 4, 0);
        placed(ellipse(r, r));
        // A wall as thick as the radius would leave a hole of no size, so the profile stays solid.
        if (wall > 0 && wall < r)
            placed(ellipse(r - wall, r - wall));
    } else if (t == "IFCELLIPSEPROFILEDEF") {
        placed(ellipse(number(p, 3, 0), number(p, 4, 0)));
    } else if (t == "IFCISHAPEPROFILEDEF") {
        // Width, height and web are halved because the shape is centred; the flange keeps its full
        // thickness. A width of 200, height 400, web 10 and flange 20 put the web's sides at x =
        // -5 and 5 and the flanges' inner edges at y = -180 and 180.
        double w = number(p, 3, 0) / 2, h = number(p, 4, 0) / 2, web = number(p, 5, 0) / 2,
               flange = number(p, 6, 0);
        placed({{-w, -h},
                {w, -h},
                {w, -h + flange},
                {web, -h + flange},
                {web, h - flange},
                {w, h - flange},
                {w, h},
                {-w, h},
                {-w, h - flange},
                {-web, h - flange},
                {-web, -h + flange},
                {-w, -h + flange}});
    } else if (t == "IFCARBITRARYCLOSEDPROFILEDEF" || t == "IFCARBITRARYPROFILEDEFWITHVOIDS") {
        // No position: the curves are in the profile's plane.
        std::vector<P2> outer;
        if (const step::Instance* c = ref(p, 2))
            curve(*c, outer, depth + 1);
        // Pushed even when its curve could not be read: the outline must be loop 0, or a hole
        // would take its place. An empty one is turned down by the check at the end.
        loops.push_back(std::move(outer));
        if (const Value* inner = param(p, 3); inner && t == "IFCARBITRARYPROFILEDEFWITHVOIDS")
            for (const Value& v : step::File::items(*inner))
                if (const step::Instance* c = deref(&v)) {
                    std::vector<P2> hole;
                    curve(*c, hole, depth + 1);
                    loops.push_back(std::move(hole));
                }
    } else if (t == "IFCDERIVEDPROFILEDEF") {
        const step::Instance* parent = ref(p, 2);
        // The parent's loops come back already placed by the parent's own position, and the
        // operator then moves outline and holes together.
        if (!parent || !profile(*parent, loops, depth + 1))
            return false;
        if (const step::Instance* op = ref(p, 3)) {
            Vec3 x = direction(ref(*op, 0), {1, 0, 0});
            Transform m = axes(point(ref(*op, 2)), {0, 0, 1}, {x.x, x.y, 0});
            // Scale first, then turn, then move. With scale 2, Axis1 (0,1) and origin (5,5), the
            // point (1,0) becomes (2,0), then (0,2), and ends at (5,7).
            double s = number(*op, 3, 1.0);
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

void BodyReader::extrusion(const step::Instance& i, const Transform& t, Mesh& mesh) {
    std::vector<std::vector<P2>> loops;
    // Attributes: the profile, its position, the direction and the depth. A profile that cannot be
    // read leaves the mesh untouched, as nothing is added before this check.
    const step::Instance* area = ref(i, 0);
    if (!area || !profile(*area, loops, 0))
        return;
    Transform at = t * placement3(ref(i, 1));
    Vec3 along = direction(ref(i, 2), {0, 0, 1}) * number(i, 3, 0);
    std::vector<uint32_t> caps;
    // Triangulated once, in the profile's plane. The indices number the points through all loops
    // in order, which is also how the bottom and the top vertices are added, so both caps use
    // them.
    triangulate(loops, caps);
    uint32_t bottom = uint32_t(mesh.vertices.size());
    for (const auto& loop : loops)
        for (const P2& q : loop)
            mesh.add(at.apply({q.x, q.y, 0}));
    uint32_t top = uint32_t(mesh.vertices.size());
    for (const auto& loop : loops)
        for (const P2& q : loop)
            mesh.add(at.apply(Vec3{q.x, q.y, 0} + along));
    for (size_t k = 0; k + 2 < caps.size(); k += 3) {
        // The bottom takes its corners in reverse, so that it faces away from the top.
        mesh.triangle(bottom + caps[k], bottom + caps[k + 2], bottom + caps[k + 1]);
        mesh.triangle(top + caps[k], top + caps[k + 1], top + caps[k + 2]);
    }
    // The sides: two triangles for each edge of each loop, holes included. In a loop of 4 the last
    // edge runs from point 3 back to point 0 through the modulo. A rectangle makes 4 cap and 8
    // side triangles, 12 in all. start counts the points of the loops already done.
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

void BodyReader::faces(const Value* list, const Transform& t, Mesh& mesh, int depth) {
    // Reads the face list of a shell. A face or bound that cannot be read is left out and the rest
    // of the shell is still drawn.
    if (!list || depth > MaxDepth)
        return;
    std::vector<std::vector<Vec3>> loops;
    for (const Value& v : step::File::items(*list)) {
        const step::Instance* face = deref(&v);
        if (!face)
            continue;
        loops.clear();
        const Value* bounds = param(*face, 0);
        if (!bounds)
            continue;
        for (const Value& b : step::File::items(*bounds)) {
            const step::Instance* bound = deref(&b);
            const step::Instance* loop = bound ? ref(*bound, 0) : nullptr;
            const Value* polygon = loop && type(*loop) == "IFCPOLYLOOP" ? param(*loop, 0) : nullptr;
            if (!polygon)
                continue;
            std::vector<Vec3> points;
            for (const Value& p : step::File::items(*polygon))
                points.push_back(t.apply(point(deref(&p))));
            // The outer bound goes first.
            loops.push_back(std::move(points));
            // Bounds may come in any order, but addFace takes loop 0 for the outline. The swap
            // brings the outer bound to the front; where no bound is marked as outer, the first
            // one serves.
            if (type(*bound) == "IFCFACEOUTERBOUND")
                std::swap(loops.front(), loops.back());
        }
        addFace(mesh, loops);
    }
}

void BodyReader::faceSet(const step::Instance& i, const Transform& t, Mesh& mesh, bool triangles) {
    const step::Instance* list = ref(i, 0);
    const Value* coords = list ? param(*list, 0) : nullptr;
    if (!coords)
        return;
    auto all = step::File::items(*coords);
    std::vector<uint32_t> pn;
    // The optional table between face indices and points is attribute 4 of a triangulated set and
    // 3 of a polygonal one. An unusable entry becomes 0, which corner() refuses, so that the
    // entries after it keep their numbers.
    if (const Value* map = param(i, triangles ? 4 : 3); map && map->kind == Kind::List)
        for (const Value& v : step::File::items(*map))
            pn.push_back(v.kind == Kind::Integer && v.integer > 0 ? uint32_t(v.integer) : 0);
    // From an index of the file to its coordinate, or null when it is out of range. Both steps
    // count from 1: with the table (5,7), index 2 means point 7, which is all[6], and index 3 is
    // refused.
    auto corner = [&](const Value& v) -> const Value* {
        if (v.kind != Kind::Integer || v.integer < 1)
            return nullptr;
        size_t k = size_t(v.integer);
        if (!pn.empty())
            k = k <= pn.size() ? pn[k - 1] : 0;
        return k >= 1 && k <= all.size() ? &all[k - 1] : nullptr;
    };
    if (triangles) {
        // All points go in once and in order, so a corner's offset in the list is also its offset
        // in the mesh. A point that cannot be read still takes its place, or those after it would
        // shift.
        uint32_t first = uint32_t(mesh.vertices.size());
        for (const Value& c : all)
            mesh.add(t.apply(triple(&c, {})));
        const Value* index = param(i, 3);
        if (!index)
            return;
        for (const Value& tri : step::File::items(*index)) {
            auto k = step::File::items(tri);
            if (k.size() != 3)
                continue;
            const Value *a = corner(k[0]), *b = corner(k[1]), *c = corner(k[2]);
            // A triangle with a bad corner is dropped whole.
            if (a && b && c)
                mesh.triangle(first + uint32_t(a - all.data()), first + uint32_t(b - all.data()),
                              first + uint32_t(c - all.data()));
        }
        return;
    }
    const Value* facesList = param(i, 2);
    if (!facesList)
        return;
    std::vector<std::vector<Vec3>> loops;
    // A bad index is left out and the polygon closes over the corners that remain; addFace refuses
    // an outline left with fewer than three.
    auto loopOf = [&](const Value& indices) {
        std::vector<Vec3> points;
        for (const Value& v : step::File::items(indices))
            if (const Value* c = corner(v))
                points.push_back(t.apply(triple(c, {})));
        return points;
    };
    for (const Value& f : step::File::items(*facesList)) {
        const step::Instance* face = deref(&f);
        const Value* outer = face ? param(*face, 0) : nullptr;
        if (!outer)
            continue;
        loops.clear();
        loops.push_back(loopOf(*outer));
        if (const Value* inner = param(*face, 1); inner && type(*face) == "IFCINDEXEDPOLYGONALFACEWITHVOIDS")
            for (const Value& hole : step::File::items(*inner))
                loops.push_back(loopOf(hole));
        addFace(mesh, loops);
    }
}

void BodyReader::box(Vec3 corner, Vec3 size, const Transform& t, Mesh& mesh) {
    uint32_t first = uint32_t(mesh.vertices.size());
    // The bits of c choose the far side on each axis: 1 for x, 2 for y, 4 for z. Corner 5 is 1 +
    // 4, so it lies at full x and z and at the near y.
    for (int c = 0; c < 8; ++c)
        mesh.add(t.apply(corner + Vec3{c & 1 ? size.x : 0, c & 2 ? size.y : 0, c & 4 ? size.z : 0}));
    // Corner numbers as the bits above give them, in an order that makes the faces point outwards
    // when the sizes are positive.
    static const uint32_t quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                         {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& q : quads) {
        mesh.triangle(first + q[0], first + q[1], first + q[2]);
        mesh.triangle(first + q[0], first + q[2], first + q[3]);
    }
}

void BodyReader::halfSpace(const step::Instance& h, const Transform& t, Mesh& mesh) const {
    const step::Instance* plane = ref(h, 0);
    if (!plane || type(*plane) != "IFCPLANE")
        return;
    Transform at = t * placement3(ref(*plane, 0));
    // A plane whose normal has no direction cannot tell which side to remove, so it cuts nothing.
    Vec3 normal = unit(at.z, {0, 0, 0});
    if (length(normal) == 0)
        return;
    // The agreement flag is true when the plane's normal points away from the half space's material.
    const Value* agreement = param(h, 1);
    if (agreement && agreement->kind == Kind::Enum && agreement->view() == "F")
        normal = normal * -1.0;
    // The plane holds n·p + d = 0, and the side where that is negative is removed. A plane at z =
    // 3 facing up with a true flag is stored as (0, 0, 1, -3): a point at z = 5 gives 2 and stays,
    // one at z = 1 gives -2 and goes. convexVolumes uses the same signs.
    mesh.clips.push_back({normal.x, normal.y, normal.z, -dot(normal, at.o)});
}

void BodyReader::item(const step::Instance& i, const Transform& t, Mesh& mesh, int depth) {
    // Appends to the mesh what one representation item adds, triangles or clips; a type not
    // handled here adds nothing. Nested items come back here with a greater depth.
    if (depth > MaxDepth)
        return;
    std::string_view k = type(i);
    if (k == "IFCEXTRUDEDAREASOLID" || k == "IFCEXTRUDEDAREASOLIDTAPERED") {
        extrusion(i, t, mesh);
    } else if (k == "IFCFACETEDBREP" || k == "IFCFACETEDBREPWITHVOIDS") {
        // Attribute 0 is the outer shell; the inner shells of a solid with voids are not read.
        if (const step::Instance* shell = ref(i, 0))
            faces(param(*shell, 0), t, mesh, depth + 1);
    } else if (k == "IFCSHELLBASEDSURFACEMODEL" || k == "IFCFACEBASEDSURFACEMODEL") {
        if (const Value* shells = param(i, 0))
            for (const Value& s : step::File::items(*shells))
                if (const step::Instance* shell = deref(&s))
                    faces(param(*shell, 0), t, mesh, depth + 1);
    } else if (k == "IFCTRIANGULATEDFACESET" || k == "IFCPOLYGONALFACESET") {
        faceSet(i, t, mesh, k == "IFCTRIANGULATEDFACESET");
    } else if (k == "IFCMAPPEDITEM") {
        const step::Instance* source = ref(i, 0);
        const step::Instance* shape = source ? ref(*source, 1) : nullptr;
        const Value* items = shape ? param(*shape, 3) : nullptr;
        if (!items)
            return;
        // Right to left: the map's own origin, then the occurrence's operator, then the placement
        // of the object it is mapped into.
        Transform mapped = t * mapping(ref(i, 1)) * placement3(ref(*source, 0));
        // A type's shape is mapped into many occurrences: it is read once, in its own coordinates, and then
        // only placed.
        auto cached = mappedShapes_.find(source);
        if (cached == mappedShapes_.end()) {
            Mesh own;
            for (const Value& v : step::File::items(*items))
                if (const step::Instance* inner = deref(&v))
                    item(*inner, Transform{}, own, depth + 1);
            // The iterator is taken anew here because reading the inner items can itself add
            // mapped shapes, and a rehash makes older iterators invalid. The meshes themselves do
            // not move when the map grows.
            cached = mappedShapes_.emplace(source, std::move(own)).first;
        }
        const Mesh& own = cached->second;
        auto first = uint32_t(mesh.vertices.size());
        for (const Vec3& p : own.vertices)
            mesh.vertices.push_back(mapped.apply(p));
        // The kept indices count from the shape's own first vertex, so they shift by what the mesh
        // held before.
        for (uint32_t index : own.indices)
            mesh.indices.push_back(first + index);
        for (const Plane& c : own.clips) {
            // The normal turns with the mapping and needs unit length again, as the mapping may
            // scale. The distance is worked out from a moved point of the plane: (0, 0, 1, -3) has
            // the point (0, 0, 3), which a move up by 10 takes to (0, 0, 13), so d becomes -13.
            Vec3 n = unit(mapped.direction({c.nx, c.ny, c.nz}), {0, 0, 0});
            Vec3 on = mapped.apply(Vec3{c.nx, c.ny, c.nz} * -c.d); // the plane's point nearest the origin
            mesh.clips.push_back({n.x, n.y, n.z, -dot(n, on)});
        }
    } else if (k == "IFCBOOLEANCLIPPINGRESULT" || k == "IFCBOOLEANRESULT") {
        // Attributes: the operator, then the two operands. The first is read whatever the operator
        // is, so a boolean that is not handled still shows its main body. A union adds the second
        // operand's triangles beside it; a difference is taken for a plain half space and no other
        // type.
        const step::Instance* first = ref(i, 1);
        if (first)
            item(*first, t, mesh, depth + 1);
        const Value* op = param(i, 0);
        std::string_view operation = op && op->kind == Kind::Enum ? op->view() : std::string_view();
        const step::Instance* second = ref(i, 2);
        if (second && operation == "UNION")
            item(*second, t, mesh, depth + 1);
        else if (second && operation == "DIFFERENCE" && type(*second) == "IFCHALFSPACESOLID")
            halfSpace(*second, t, mesh);
    } else if (k == "IFCBOUNDINGBOX") {
        box(point(ref(i, 0)), {number(i, 1, 0), number(i, 2, 0), number(i, 3, 0)}, t, mesh);
    }
}

const step::Instance* BodyReader::representation(const step::Instance& shape,
                                                 std::string_view identifier) const {
    const Value* list = param(shape, 2);
    if (!list)
        return nullptr;
    // The first representation that could serve as a body, used when none in the whole list has
    // the identifier asked for.
    const step::Instance* solid = nullptr;
    for (const Value& v : step::File::items(*list)) {
        const step::Instance* r = deref(&v);
        if (!r || type(*r) != "IFCSHAPEREPRESENTATION")
            continue;
        const Value* id = param(*r, 1);
        std::string_view name = id && id->kind == Kind::String ? id->view() : std::string_view();
        if (name == identifier)
            return r;
        const Value* kind = param(*r, 2);
        std::string_view k = kind && kind->kind == Kind::String ? kind->view() : std::string_view();
        // An unnamed representation counts only when its type tells of a solid, so that axes and
        // footprints are not drawn as bodies.
        if (identifier == "Body" && !solid &&
            (name == "Facetation" ||
             (name.empty() && isName(k, {"SweptSolid", "Brep", "MappedRepresentation", "Tessellation",
                                         "Clipping", "SurfaceModel", "AdvancedSweptSolid", "CSG"}))))
            solid = r;
    }
    return solid;
}

bool BodyReader::product(const step::Instance& product, bool pointWithoutBody, Mesh& mesh,
                         Transform& placement) {
    // Attributes 5 and 6 of a product are its placement and its representations.
    const step::Instance* local = ref(product, 5);
    if (!local)
        return false;
    placement = placementOf(local, 0);
    const step::Instance* shape = ref(product, 6);
    // The bounding box is a substitute, tried when the body is missing or yields no triangles.
    for (std::string_view identifier : {"Body", "Box"}) {
        const step::Instance* rep = shape ? representation(*shape, identifier) : nullptr;
        const Value* items = rep ? param(*rep, 3) : nullptr;
        if (!items)
            continue;
        for (const Value& v : step::File::items(*items))
            if (const step::Instance* i = deref(&v)) {
                // Noted before the item is read, so an item that adds nothing has the same start
                // as the next and counts as empty.
                mesh.itemStarts.push_back(mesh.indices.size());
                item(*i, placement, mesh, 0);
            }
        if (!mesh.indices.empty())
            return true;
    }
    // No triangles came out, so item starts and clips found on the way are dropped too. The
    // placement stays set, for the caller to show the product as a point where that is wanted.
    mesh.clear();
    return pointWithoutBody;
}

// Plane and corner tests that the convexity of one opening's item may take: a shape of very many faces (a
// damaged or hostile file) cuts nothing rather than stall the reading.
constexpr size_t MaxConvexityTests = size_t(1) << 22;

// The convex volumes of an opening's items, each bounded by the planes of its triangles, each plane kept
// once; an item that is not convex cuts nothing.
void convexVolumes(const Mesh& mesh, std::vector<std::vector<Plane>>& volumes) {
    std::vector<uint32_t> corners;
    for (size_t k = 0; k < mesh.itemStarts.size(); ++k) {
        size_t begin = mesh.itemStarts[k],
               end = k + 1 < mesh.itemStarts.size() ? mesh.itemStarts[k + 1] : mesh.indices.size();
        // Twelve indices are four triangles, a tetrahedron; no closed volume has fewer.
        if (end - begin < 12)
            continue;
        // The mean of all triangle corners. In a convex item it lies inside, which is what tells
        // outwards from inwards below; low and high are the item's bounding box.
        Vec3 centre, low{INFINITY, INFINITY, INFINITY}, high{-INFINITY, -INFINITY, -INFINITY};
        double lo = INFINITY, hi = -INFINITY;
        for (size_t i = begin; i < end; ++i) {
            Vec3 p = mesh.vertices[mesh.indices[i]];
            centre = centre + p * (1.0 / double(end - begin));
            lo = std::min({lo, p.x, p.y, p.z});
            hi = std::max({hi, p.x, p.y, p.z});
            low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
            high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
        }
        corners.assign(mesh.indices.begin() + std::ptrdiff_t(begin),
                       mesh.indices.begin() + std::ptrdiff_t(end));
        std::sort(corners.begin(), corners.end());
        // Each vertex is tested once, however many triangles share it: a box from an extrusion has
        // 36 indices but 8 corners.
        corners.erase(std::unique(corners.begin(), corners.end()), corners.end());
        // Grows with the coordinates' spread, as rounding errors do: values from 0 to 5000 allow
        // 0.005, and a spread of 1 or less allows 0.000001.
        double tolerance = 1e-6 * std::max(1.0, hi - lo);
        // Planes by their normals and distances rounded to the tolerance: equal planes meet in one bucket, or
        // in two where a value lies on a rounding's edge (a plane kept twice costs a test, nothing more).
        auto key = [&](Vec3 n, double d) {
            size_t h = 0;
            for (double v : {n.x * 1e8, n.y * 1e8, n.z * 1e8, d / tolerance})
                h = h * 1099511628211u ^ std::hash<double>{}(std::round(v));
            return h;
        };
        std::unordered_multimap<size_t, size_t> known;
        std::vector<Plane> planes;
        bool convex = true;
        size_t tests = 0;
        for (size_t i = begin; convex && i + 2 < end; i += 3) {
            Vec3 a = mesh.vertices[mesh.indices[i]], b = mesh.vertices[mesh.indices[i + 1]],
                 c = mesh.vertices[mesh.indices[i + 2]];
            Vec3 n = cross(b - a, c - a);
            // A triangle without area has no normal, so it bounds nothing.
            if (length(n) <= 1e-12)
                continue;
            n = n * (1 / length(n));
            // The order of a file's corners is not relied on: the normal is turned away from the
            // centre, so inside is where n·p + d is negative.
            if (dot(n, centre - a) > 0)
                n = n * -1.0;
            double d = -dot(n, a);
            size_t h = key(n, d);
            auto [from, to] = known.equal_range(h);
            // The bucket only narrows the search; the values themselves decide. The two triangles
            // of a box's side meet here, so 12 triangles leave 6 planes.
            if (std::any_of(from, to, [&](const auto& entry) {
                    const Plane& q = planes[entry.second];
                    return std::fabs(q.nx - n.x) < 1e-9 && std::fabs(q.ny - n.y) < 1e-9 &&
                           std::fabs(q.nz - n.z) < 1e-9 && std::fabs(q.d - d) < tolerance;
                }))
                continue;
            // The box's corner furthest out: when it lies inside, every corner does.
            Vec3 far{n.x > 0 ? high.x : low.x, n.y > 0 ? high.y : low.y, n.z > 0 ? high.z : low.z};
            if (dot(n, far) + d > tolerance) {
                // Counted before the corners are walked, so an item beyond the limit is given up
                // without that work. The count starts anew with each item.
                tests += corners.size();
                if (tests > MaxConvexityTests)
                    convex = false;
                // One corner outside one plane shows that the item is not convex. Cutting by its
                // planes would then remove a different volume, so the item is left out as a whole.
                for (size_t j = 0; convex && j < corners.size(); ++j)
                    convex = dot(n, mesh.vertices[corners[j]]) + d <= tolerance;
            }
            known.emplace(h, planes.size());
            planes.push_back({n.x, n.y, n.z, d});
        }
        // Fewer than four planes cannot enclose a volume; a flat item ends here.
        if (convex && planes.size() >= 4)
            volumes.push_back(std::move(planes));
    }
}

// A chunk's room, taken whole when it is begun: a part that outgrows it begins another chunk, where a
// growing one copied everything into fresh memory at each doubling.
constexpr size_t ChunkVertices = (size_t(1) << 20) / sizeof(Point3f);
// 262,144 indices of four bytes each.
constexpr size_t ChunkIndices = (size_t(1) << 20) / sizeof(uint32_t);

// What one task read: shapes with their vertices relative to their origins, and the openings' volumes.
struct Part {
    std::vector<ObjectShape> shapes; // their chunks numbered within the part
    std::vector<ModelGeometry::Chunk> chunks;
    // The chunk that has room for vertices and indices more, begun when the last has not.
    ModelGeometry::Chunk& roomFor(size_t vertices, size_t indices) {
        // Compares with what is reserved, not with what is used, so that filling in the answered
        // chunk does not reallocate it. Vertices and indices must both fit, as a shape lies whole
        // in one chunk.
        if (chunks.empty() || chunks.back().vertices.capacity() - chunks.back().vertices.size() < vertices ||
            chunks.back().indices.capacity() - chunks.back().indices.size() < indices) {
            ModelGeometry::Chunk& chunk = chunks.emplace_back();
            // A shape larger than the usual chunk gets one of its own size.
            chunk.vertices.reserve(std::max(ChunkVertices, vertices));
            chunk.indices.reserve(std::max(ChunkIndices, indices));
        }
        return chunks.back();
    }
    // Planes in model coordinates, unlike the vertices. The keys are the file's own instance
    // numbers, without the file index that a shape's id carries.
    std::unordered_map<uint64_t, std::vector<std::vector<Plane>>> volumes; // by opening instance number
    std::unordered_map<uint64_t, std::vector<Plane>> clips;                // by element instance number
};

} // namespace

size_t ModelGeometry::triangles() const {
    size_t indices = 0;
    for (const Chunk& c : chunks)
        indices += c.indices.size();
    return indices / 3;
}

Shapes Shapes::deferred(Reader reader) {
    // Reads nothing yet: the reader is kept and run by the first get().
    Shapes shapes;
    shapes.pending_ = std::make_shared<Pending>();
    shapes.pending_->reader = std::move(reader);
    return shapes;
}

const ModelGeometry* Shapes::get() const {
    if (!pending_)
        return read_.get();
    // Held while the reader runs, so threads that ask meanwhile wait and then get the same result
    // and do not read again.
    std::lock_guard hold(pending_->lock);
    if (pending_->reader) {
        // Moved out and cleared before the call: the empty function marks the reading as done, and
        // what the reader captured is released when this block ends.
        Reader reader = std::move(pending_->reader);
        pending_->reader = nullptr;
        pending_->read = reader();
    }
    return pending_->read.get();
}

const ObjectShape* ModelGeometry::find(uint64_t id) const {
    // A binary search, which needs shapes sorted by id as readGeometry leaves them.
    auto it = std::lower_bound(shapes.begin(), shapes.end(), id,
                               [](const ObjectShape& s, uint64_t key) { return s.id < key; });
    return it != shapes.end() && it->id == id ? &*it : nullptr;
}

std::shared_ptr<const ModelGeometry> readGeometry(const step::File& file, ifc::Schema schema,
                                                  uint32_t fileIndex) {
    const auto& names = file.typeNames();
    // One answer per type number, so that the schema is asked once for a type and not for each of
    // its instances.
    std::vector<bool> wanted(names.size()), listed(names.size()), products(names.size()),
        points(names.size()), openings(names.size());
    const ifc::EntityType* element = ifc::entityType(schema, std::string_view("IFCELEMENT"));
    const ifc::EntityType* opening =
        ifc::entityType(schema, std::string_view("IFCFEATUREELEMENTSUBTRACTION"));
    for (size_t id = 0; id < names.size(); ++id) {
        const ifc::EntityType* entity = ifc::entityType(schema, names[id]);
        products[id] = ifc::isProduct(entity);
        // Elements are kept as a point even without a body, but openings are not: one without a
        // volume has nothing to cut or show.
        points[id] = ifc::isA(entity, element) && !ifc::isA(entity, opening);
        openings[id] = ifc::isA(entity, opening);
        wanted[id] = geometryEntity(names[id]);
        listed[id] = products[id] || names[id] == "IFCRELVOIDSELEMENT";
    }
    // Must be complete before the tasks start, since the readers find only parsed entities. The
    // positions it answers are those of the listed types, sorted below into products and voiding
    // relations.
    step::Vector<uint32_t> positions = file.parseAhead(wanted, listed);
    std::vector<uint32_t> productAt, voids;
    for (uint32_t at : positions) {
        const step::Instance& i = file.instances()[at];
        // typeId indexes the tables above, so an instance marked ManyTypes has to be left out
        // before the lookup.
        if (step::File::state(i) != step::Instance::State::Parsed || i.typeId == step::File::ManyTypes)
            continue;
        (products[i.typeId] ? productAt : voids).push_back(at);
    }

    size_t threads = win::usableProcessors();
    // About 256 products or more to a task, at most eight tasks to a thread, so that uneven bodies
    // even out. On 8 threads 10,000 products make 39 tasks, and 100,000 would make 390 but are
    // held to 64.
    size_t tasks = std::max<size_t>(1, std::min<size_t>(productAt.size() / 256, threads * 8));
    std::vector<Part> parts(tasks);
    // One reader per worker, not per task, so that its cached placements and mapped shapes serve
    // all tasks of that thread.
    std::vector<std::unique_ptr<BodyReader>> readers(threads);
    win::forEachTask(tasks, threads, [&](size_t task, size_t worker) {
        if (!readers[worker])
            readers[worker] = std::make_unique<BodyReader>(file);
        BodyReader& reader = *readers[worker];
        Part& part = parts[task];
        Mesh mesh;
        // Splits without gaps or overlaps whatever the remainder: 1000 products in 3 tasks give 0
        // to 333, 333 to 666 and 666 to 1000, each end excluded.
        for (size_t k = productAt.size() * task / tasks, end = productAt.size() * (task + 1) / tasks; k < end;
             ++k) {
            const step::Instance& p = file.instances()[productAt[k]];
            mesh.clear();
            Transform placement;
            if (!reader.product(p, points[p.typeId], mesh, placement))
                continue;
            uint64_t number = file.number(p);
            // The number must fit the low half of the shape's id, and the origin is what all
            // vertices are stored against; without either there is no shape.
            if (number > UINT32_MAX || !finite(placement.o))
                continue;
            // A body beyond what floats hold around its placement (a damaged number) is taken as none.
            if (!std::all_of(mesh.vertices.begin(), mesh.vertices.end(),
                             [&](Vec3 v) { return finite(v) && length(v - placement.o) < 1e30; })) {
                // An element falls back to a point at its placement, other products are left out.
                // Clearing the mesh also drops its clips.
                if (!points[p.typeId])
                    continue;
                mesh.clear();
            }
            std::erase_if(mesh.clips, [](const Plane& c) {
                return !finite({c.nx, c.ny, c.nz}) || !std::isfinite(c.d);
            });
            ObjectShape shape;
            // The file index in the upper 32 bits, the instance number in the lower: instance 15
            // of file 2 gets 8589934607. The joining step below takes the number back with a mask.
            shape.id = uint64_t(fileIndex) << 32 | number;
            shape.origin = {placement.o.x, placement.o.y, placement.o.z};
            bool point = mesh.indices.empty();
            ModelGeometry::Chunk& chunk = part.roomFor(point ? 1 : mesh.vertices.size(), mesh.indices.size());
            // roomFor answers the last chunk, so this is its number. The two starts are taken
            // before anything is appended.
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
                // Taking off the origin in doubles first keeps the detail: at 5,000,000
                // neighbouring floats are 0.5 apart, while near 0 they are far finer.
                for (const Vec3& v : mesh.vertices)
                    chunk.vertices.push_back(
                        {float(v.x - placement.o.x), float(v.y - placement.o.y), float(v.z - placement.o.z)});
                // Copied unchanged, so they count from the shape's firstVertex and not from the
                // start of the chunk.
                chunk.indices.insert(chunk.indices.end(), mesh.indices.begin(), mesh.indices.end());
                // Worked out from the doubles in model coordinates, as the element that the
                // opening cuts has another origin.
                if (openings[p.typeId])
                    convexVolumes(mesh, part.volumes[number]);
                if (!mesh.clips.empty())
                    part.clips[number] = std::move(mesh.clips);
            }
            part.shapes.push_back(shape);
        }
    });

    auto geometry = std::make_shared<ModelGeometry>();
    std::unordered_map<uint64_t, std::vector<std::vector<Plane>>> volumes;
    std::unordered_map<uint64_t, std::vector<Plane>> clips;
    size_t shapes = 0, chunks = 0;
    for (const Part& part : parts) {
        shapes += part.shapes.size();
        chunks += part.chunks.size();
    }
    geometry->shapes.reserve(shapes);
    geometry->chunks.reserve(chunks);
    for (Part& part : parts) {
        // Chunk numbers were counted within the part, so they shift by the chunks joined before
        // it. Chunks are moved, which leaves their vertices and indices where they are in memory.
        auto first = uint32_t(geometry->chunks.size());
        for (ObjectShape& shape : part.shapes)
            shape.chunk += first;
        geometry->shapes.insert(geometry->shapes.end(), part.shapes.begin(), part.shapes.end());
        for (ModelGeometry::Chunk& chunk : part.chunks)
            geometry->chunks.push_back(std::move(chunk));
        for (auto& [number, v] : part.volumes)
            volumes.emplace(number, std::move(v));
        for (auto& [number, c] : part.clips)
            clips.emplace(number, std::move(c));
        // Frees what is left of the part now, so that parts and result are not held in full
        // together.
        part = {};
    }
    std::sort(geometry->shapes.begin(), geometry->shapes.end(),
              [](const ObjectShape& a, const ObjectShape& b) { return a.id < b.id; });

    // The openings that void an element, and the half spaces its booleans take away, are cut out of it.
    std::unordered_map<uint64_t, std::vector<uint64_t>> openingsOf;
    for (uint32_t at : voids) {
        auto p = file.parameters(file.instances()[at]);
        // Attributes 4 and 5 of the relation are the element and its opening. An element collects
        // as many openings as relations name it.
        if (p.size() > 5 && p[4].kind == Kind::Ref && p[5].kind == Kind::Ref)
            openingsOf[p[4].ref].push_back(p[5].ref);
    }
    auto cut = [&](const Plane* planes, size_t count) {
        // A cut is a start in planes and a count, so the start must be taken before its planes are
        // appended.
        geometry->cuts.push_back({uint32_t(geometry->planes.size()), uint32_t(count)});
        geometry->planes.insert(geometry->planes.end(), planes, planes + count);
    };
    for (ObjectShape& s : geometry->shapes) {
        if (s.point)
            continue;
        // The cuts of one shape lie side by side, so a start and a count describe them. Two half
        // spaces and a box-shaped opening make three cuts, of 1, 1 and 6 planes.
        s.firstCut = uint32_t(geometry->cuts.size());
        // Each half space is a cut of its own. Put together in one cut they would bound a single
        // volume, and only what lies behind all of them would go.
        if (auto c = clips.find(s.id & 0xFFFFFFFFu); c != clips.end())
            for (const Plane& plane : c->second)
                cut(&plane, 1);
        if (auto it = openingsOf.find(s.id & 0xFFFFFFFFu); it != openingsOf.end())
            for (uint64_t o : it->second)
                if (auto v = volumes.find(o); v != volumes.end())
                    for (const auto& planes : v->second)
                        cut(planes.data(), planes.size());
        s.cuts = uint32_t(geometry->cuts.size()) - s.firstCut;
    }
    return geometry;
}

} // namespace pelorin
