// The shape reader's core: placements, the item dispatch, mapped items, and a product's body from its
// representations.
#include "platform/pelorin/ifc/Shape_reader.h"

#include <cctype>
#include <unordered_set>
#include <utility>

namespace pelorin::shape {

// Entities read by one read hold what it reads at the same places.
static_assert(at::IfcCartesianPointList2D::CoordList == at::IfcCartesianPointList3D::CoordList);
// The item dispatch reads both kinds of surface model through SbsmBoundary, so the build stops
// here if the two places ever differ.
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
                // Only the table's letter is raised to upper case, so an entity matches when it
                // comes in capitals: IFCMAPPEDITEM gives IfcMappedItem. The sizes are compared
                // first, which keeps the walk over the entity's characters within its end.
                return std::toupper(static_cast<unsigned char>(a)) == static_cast<unsigned char>(b);
            }))
            return name;
    // This view points into the caller's characters and not into the table, so it lives only as
    // long as they do; notRead copies it into a string.
    return entity;
}

// Null or any other kind of placement gives the default Transform, which moves nothing, so callers
// can multiply the result in without a test.
Transform BodyReader::placement3(const step::Instance* a) const {
    if (!a)
        return {};
    E t = kind(*a);
    if (t == E::IfcAxis2Placement2D) {
        Vec3 x = direction(ref(*a, at::IfcAxis2Placement2D::RefDirection), {1, 0, 0});
        // A 2D placement turns only about z: the axis is fixed and whatever third ratio the
        // direction holds is dropped.
        return axes(point(ref(*a, at::IfcPlacement::Location)), {0, 0, 1}, {x.x, x.y, 0});
    }
    if (t != E::IfcAxis2Placement3D)
        return {};
    return axes(point(ref(*a, at::IfcPlacement::Location)),
                direction(ref(*a, at::IfcAxis2Placement3D::Axis), {0, 0, 1}),
                direction(ref(*a, at::IfcAxis2Placement3D::RefDirection), {1, 0, 0}));
}

// Walks up the chain of parents and multiplies on the way back. The depth test ends a chain that
// loops, and a missing parent counts as the model's origin.
Transform BodyReader::placementOf(const step::Instance* p, int depth) {
    if (!p || depth > MaxDepth || kind(*p) != E::IfcLocalPlacement)
        return {};
    if (auto it = placements_.find(p); it != placements_.end())
        return it->second;
    // The parent stands on the left, so a point is moved by its own placement first. With no
    // rotations, a parent at (10, 0, 0) and a relative location of (0, 2, 0) give (10, 2, 0).
    Transform t = placementOf(ref(*p, at::IfcLocalPlacement::PlacementRelTo), depth + 1) *
                  placement3(ref(*p, at::IfcLocalPlacement::RelativePlacement));
    // Kept across products, unlike the booleans and curves that product clears: objects under the
    // same parent find its placement here.
    placements_.emplace(p, t);
    return t;
}

Transform BodyReader::mapping(const step::Instance* op) const {
    E k = op ? kind(*op) : E::Unknown;
    if (k != E::IfcCartesianTransformationOperator3D &&
        k != E::IfcCartesianTransformationOperator3DnonUniform)
        return {};
    using Operator = at::IfcCartesianTransformationOperator3DnonUniform;
    // The second axis of the operator is not read; axes gets only the third and the first.
    Transform t =
        axes(point(ref(*op, Operator::LocalOrigin)), direction(ref(*op, Operator::Axis3), {0, 0, 1}),
             direction(ref(*op, Operator::Axis1), {1, 0, 0}));
    double s = number(*op, Operator::Scale, 1.0);
    bool nonUniform = k == E::IfcCartesianTransformationOperator3DnonUniform;
    t.x = t.x * s;
    // A scale that is absent falls back to the first one. With Scale 2, no Scale2 and Scale3 0.5,
    // the axes are scaled by 2, 2 and 0.5. Only the axes are multiplied, so the local origin stays
    // where it is.
    t.y = t.y * (nonUniform ? number(*op, Operator::Scale2, s) : s);
    t.z = t.z * (nonUniform ? number(*op, Operator::Scale3, s) : s);
    return t;
}

void BodyReader::append(Mesh& mesh, const Mesh& own, const Transform& t) {
    // Must come before spend, which then returns false even for zero triangles: a mesh that ended
    // holds none, and its count alone would pass.
    if (own.ended)
        over_ = true;
    // Three indices make a triangle, so 36 indices spend 12. Past the budget nothing is copied and
    // the mesh stays as it was.
    if (!spend(own.indices.size() / 3))
        return;
    // Taken before any vertex is added: the copied indices count from here.
    auto first = uint32_t(mesh.vertices.size());
    // The items of a map stay items of their own: an opening's are each cut out as a volume, a clipping cuts
    // its own.
    for (size_t k = 0; k < own.itemStarts.size(); ++k)
        if (own.itemStarts[k] > 0) {
            // These sums need the sizes from before the copy, so this loop runs ahead of those
            // below. With 30 indices in the mesh and own starts of 0 and 36, only 66 is added; the
            // start at 0 is left out because the caller has already begun an item there.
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
    // Counts all the cuts of the mesh again, together with those of its shared maps, so it has to
    // follow the copy. Going past the limit only sets over_; product then clears the mesh.
    spendCuts(mesh);
}

const step::Instance* BodyReader::unparsedItems(const Value& items) {
    const step::Instance* first = nullptr;
    // A reference to an instance the file does not hold has no position and is passed over; one
    // that is held but not parsed is named.
    for (const Value& v : step::File::items(items))
        if (int64_t at = v.kind == Kind::Ref ? f_.position(v.ref) : -1; at >= 0 && !deref(&v)) {
            const step::Instance& other = f_.instances()[size_t(at)];
            first = first ? first : &other;
            notRead(constructName(type(other)));
        }
    return first;
}

std::vector<const step::Instance*> BodyReader::distinctItems(const Value& items) const {
    std::vector<const step::Instance*> distinct;
    std::unordered_set<const step::Instance*> seen;
    // Keeps the order of the list. Unparsed items drop out here, which is why callers run
    // unparsedItems on the same list first.
    for (const Value& v : step::File::items(items))
        if (const step::Instance* i = deref(&v); i && seen.insert(i).second)
            distinct.push_back(i);
    return distinct;
}

const Mesh* BodyReader::mapped(const step::Instance& i, const Transform& t, int depth, Transform& at) {
    const step::Instance* source = ref(i, at::IfcMappedItem::MappingSource);
    const step::Instance* shape =
        source ? ref(*source, at::IfcRepresentationMap::MappedRepresentation) : nullptr;
    const Value* items = shape ? param(*shape, at::IfcRepresentation::Items) : nullptr;
    if (!items)
        return nullptr;
    // The source is not null here, since items could not have been found without it. Applied to a
    // point from right to left: the map's origin, this item's operator, then t.
    at = t * mapping(ref(i, at::IfcMappedItem::MappingTarget)) *
         placement3(ref(*source, at::IfcRepresentationMap::MappingOrigin));
    // A type's shape is mapped into many occurrences: it is read once, in its own coordinates, and then
    // only placed.
    auto cached = mappedShapes_.find(source);
    // The key is the representation map and not the mapped item, so items with different targets
    // share one mesh and differ only in the transform.
    if (cached == mappedShapes_.end()) {
        Mesh own;
        // notRead keeps only the first name, so one noted earlier would hide the map's own. It is
        // set aside during the read and put back afterwards.
        std::string before = std::exchange(unread_, std::string());
        // Both callers return early when over_ is set, so it is false here and the result tells
        // whether this read went past a limit.
        own.ended = readApart([&] {
            const step::Instance* first = unparsedItems(*items);
            for (const step::Instance* inner : distinctItems(*items)) {
                first = first ? first : inner;
                own.item();
                item(*inner, Transform{}, own, depth + 1);
            }
            // A map that draws nothing names its first item, as a product's body of that item alone does:
            // what is not drawn is named through the maps.
            if (first && own.indices.empty() && !over_)
                notRead(constructName(type(*first)));
        });
        own.unread = std::exchange(unread_, std::move(before));
        if (own.ended) { // nothing of it is drawn: its memory goes back at once
            // Mesh::clear would keep the vectors' memory, so a new mesh is moved in. Its ended
            // flag stays in the cache, and later uses end their shape without reading the map
            // again.
            Mesh none;
            none.ended = true;
            none.unread = std::move(own.unread);
            own = std::move(none);
        }
        for (Vec3 p : own.vertices)
            own.box.add(p);
        // Nested maps may have been added during the read, so the iterator is taken anew. Growth
        // of an unordered_map does not move its elements, so the pointers held by each MeshUse
        // stay valid.
        cached = mappedShapes_.emplace(source, std::move(own)).first;
    }
    // Done for a cached map too, so that each product using it learns what it lacks. An empty name
    // changes nothing.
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
    // Counted for every use: a map with 6 cut planes used 10 times by a product takes 60. The sum
    // must be complete before spendCuts reads it.
    for (const auto& v : own->cuts)
        usePlanes_ += v.size();
    spendCuts(mesh);
    // What each use draws is spent, though the mesh is kept once.
    if (!spend(own->indices.size() / 3) || own->indices.empty())
        return;
    // The index of the item just begun: product calls mesh.item() before this, and without that
    // call the subtraction would wrap around zero.
    mesh.uses.push_back({own, ref(i, at::IfcMappedItem::MappingSource), at, mesh.itemStarts.size() - 1});
}

void BodyReader::item(const step::Instance& i, const Transform& t, Mesh& mesh, int depth) {
    // Every way back into the dispatch passes a greater depth, so references that loop end here;
    // once the budget is passed, the remaining items cost nothing.
    if (depth > MaxDepth || over_)
        return;
    switch (kind(i)) {
    case E::IfcExtrudedAreaSolid:
    case E::IfcExtrudedAreaSolidTapered:
        return extrusion(i, t, mesh);
    case E::IfcRevolvedAreaSolid:
        return revolution(i, t, mesh);
    case E::IfcSweptDiskSolid:
        return sweptDisk(i, t, mesh);
    case E::IfcFacetedBrep:
    case E::IfcFacetedBrepWithVoids:
        // Only the outer shell is drawn, for a brep with voids as well.
        return faces(outerFaces(i), t, mesh, depth + 1);
    case E::IfcAdvancedBrep:
    case E::IfcAdvancedBrepWithVoids:
        return faces(outerFaces(i), t, mesh, depth + 1, FaceSurfaces::PlanarOnly);
    case E::IfcShellBasedSurfaceModel:
    case E::IfcFaceBasedSurfaceModel:
        if (const Value* shells = param(i, at::IfcShellBasedSurfaceModel::SbsmBoundary))
            for (const Value& s : step::File::items(*shells))
                if (const step::Instance* shell = deref(&s))
                    faces(param(*shell, at::IfcConnectedFaceSet::CfsFaces), t, mesh, depth + 1);
        return;
    case E::IfcTriangulatedFaceSet:
    case E::IfcPolygonalFaceSet:
        return faceSet(i, t, mesh);
    case E::IfcMappedItem: {
        // A map reached through the dispatch is copied, placed and spent like any other triangles;
        // only product's own items can be shared, through use.
        Transform at;
        if (const Mesh* own = mapped(i, t, depth, at))
            append(mesh, *own, at);
        return;
    }
    case E::IfcBooleanClippingResult:
    case E::IfcBooleanResult:
        // The boolean's mesh is in its own coordinates, so t is applied once, here, to its
        // triangles and its cut planes alike.
        return append(mesh, boolean(i, depth), t);
    case E::IfcCsgSolid:
        if (const step::Instance* root = ref(i, at::IfcCsgSolid::TreeRootExpression))
            item(*root, t, mesh, depth + 1);
        return;
    case E::IfcBlock:
    case E::IfcRectangularPyramid:
    case E::IfcRightCircularCylinder:
    case E::IfcRightCircularCone:
    case E::IfcSphere:
        return primitive(i, t, mesh);
    case E::IfcBoundingBox: {
        using Bounds = at::IfcBoundingBox;
        box(point(ref(i, Bounds::Corner)),
            {number(i, Bounds::XDim, 0), number(i, Bounds::YDim, 0), number(i, Bounds::ZDim, 0)}, t, mesh);
        return;
    }
    default:
        notRead(constructName(type(i)));
    }
}
const step::Instance* BodyReader::representation(const step::Instance& shape,
                                                 std::string_view identifier) const {
    const Value* list = param(shape, at::IfcProductRepresentation::Representations);
    if (!list)
        return nullptr;
    // The fallback is only remembered while the search goes on, so an exact name later in the list
    // wins: an unnamed Brep followed by a Body returns the Body.
    const step::Instance* solid = nullptr;
    for (const Value& v : step::File::items(*list)) {
        const step::Instance* r = deref(&v);
        if (!r || kind(*r) != E::IfcShapeRepresentation)
            continue;
        const Value* id = param(*r, at::IfcRepresentation::RepresentationIdentifier);
        std::string_view name = id && id->kind == Kind::String ? id->view() : std::string_view();
        if (name == identifier)
            return r;
        // From here on the name kind means this value and hides the method, so the entity test has
        // to stay above it.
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

// The mesh must come in empty, because whether a body was drawn is judged from the whole mesh. It
// is cleared again when nothing was drawn.
bool BodyReader::product(const step::Instance& product, WithoutBody withoutBody, MappedItems maps, Mesh& mesh,
                         Transform& placement) {
    const step::Instance* local = ref(product, at::IfcProduct::ObjectPlacement);
    if (!local)
        return false;
    placement = placementOf(local, 0);
    // The budget's counts and the per-shape caches start afresh; placements, map meshes, profiles
    // and half spaces are kept for later products.
    spent_ = 0;
    usePlanes_ = 0;
    over_ = false;
    unread_.clear();
    booleans_.clear();
    curves_.clear();
    const step::Instance* shape = ref(product, at::IfcProduct::Representation);
    const step::Instance* first = nullptr; // the first item of a body
    // The box is tried only when the body drew nothing. The first item found in either is
    // remembered, so that the failure below can name it.
    for (std::string_view identifier : {"Body", "Box"}) {
        const step::Instance* rep = shape ? representation(*shape, identifier) : nullptr;
        const Value* items = rep ? param(*rep, at::IfcRepresentation::Items) : nullptr;
        if (!items)
            continue;
        if (const step::Instance* other = unparsedItems(*items))
            first = first ? first : other;
        for (const step::Instance* i : distinctItems(*items)) {
            first = first ? first : i;
            mesh.item();
            if (maps == MappedItems::Shared && kind(*i) == E::IfcMappedItem)
                use(*i, placement, mesh);
            else
                item(*i, placement, mesh, 0);
        }
        // A body past the budget is not replaced by its box.
        if (over_)
            break;
        // One drawn item or use is enough for success, and names noted for the others are then
        // dropped.
        if (!mesh.indices.empty() || !mesh.uses.empty()) {
            unread_.clear();
            return true;
        }
    }
    mesh.clear();
    // A body that draws nothing is left out, as one past the budget: its placement's point would stand
    // away from the model and draw the view's eye to it.
    if (over_ || first) {
        // A shape past the budget is reported by ended() and not by a name. Otherwise the first
        // item is named, unless a construct inside it was noted already.
        if (over_)
            unread_.clear();
        else
            notRead(constructName(type(*first)));
        return false;
    }
    // Reached only when no item was found at all. True leaves the mesh empty and the placement
    // set, from which the caller can draw the point.
    return withoutBody == WithoutBody::Point;
}

} // namespace pelorin::shape
