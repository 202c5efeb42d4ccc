#include "platform/pelorin/Model_view.h"
#include "platform/pelorin/geometry/Vec3.h"

#include "platform/win/Win_tasks.h"
#include "platform/win/Windows.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <span>
#include <unordered_map>
#include <unordered_set>

namespace pelorin {

namespace {

// The camera's axes: right, up and the direction it looks in (view depth grows along it).
struct Basis {
    Vec3 r, u, d;
};

Basis basis(const ViewCamera& camera) {
    Basis b;
    b.d = unit({camera.direction.x, camera.direction.y, camera.direction.z}, unit({-1, 1, -1}, {0, 0, -1}));
    Vec3 up{camera.up.x, camera.up.y, camera.up.z};
    up = up - b.d * dot(up, b.d);
    if (dot(up, up) < 1e-18) // an up vector along the view: the view's own
        up = std::fabs(b.d.z) < 0.9 ? Vec3{0, 0, 1} - b.d * b.d.z : Vec3{0, 1, 0} - b.d * b.d.y;
    b.u = unit(up, {0, 1, 0});
    b.r = unit(cross(b.d, b.u), {1, 0, 0});
    return b;
}

// From view coordinates (x right, y up, z depth) to pixels (x right, y down) and a depth key that grows
// with the distance and is linear over the picture, and back.
struct Projector {
    Projection projection = Projection::Perspective;
    double scale = 1, ox = 0, oy = 0; // pixels per unit, and where the projected 0 lands
    double cx = 0, cy = 0, eye = 0;   // perspective: the eye's place in view coordinates
    double zmin = 0;                  // oblique: depth is drawn up and to the right from here
    static constexpr double Shear = 0.35;

    bool project(double vx, double vy, double vz, float& px, float& py, float& key) const {
        double X = vx, Y = vy, k = vz;
        if (projection == Projection::Perspective) {
            double w = vz - eye;
            if (w <= 1e-9)
                return false;
            X = (vx - cx) / w;
            Y = (vy - cy) / w;
            k = -1 / w;
        } else {
            X += Shear * (vz - zmin);
            Y += Shear * (vz - zmin);
        }
        double x = ox + scale * X, y = oy - scale * Y;
        // Far beyond the picture, or beyond what a float holds: not drawn.
        constexpr double Far = 1e30;
        if (!(std::fabs(x) < Far && std::fabs(y) < Far && std::fabs(k) < Far))
            return false;
        px = float(x);
        py = float(y);
        key = float(k);
        return true;
    }
    Vec3 unproject(double px, double py, double key) const {
        double X = (px - ox) / scale, Y = (oy - py) / scale;
        if (projection == Projection::Perspective) {
            double w = -1 / key;
            return {X * w + cx, Y * w + cy, w + eye};
        }
        return {X - Shear * (key - zmin), Y - Shear * (key - zmin), key};
    }
};

// One object to draw, with its vertices' placement in view coordinates.
struct Drawn {
    const ObjectShape* shape;
    Vec3 origin; // the shape's origin in view coordinates
    std::array<uint8_t, 3> rgb;
    bool fit;
};

// One part of an object as drawn (none for an object drawn as a point), with what is cut out of it.
struct Piece {
    const Drawn* object;
    const ShapePart* part;
    uint32_t order = 0; // where it comes in the drawing: of two faces at one depth, the first shows
    uint32_t firstCut = 0, cuts = 0; // into the view's cuts
};

// A plane in view coordinates; a volume is a range of them.
struct ViewPlane {
    double a, b, c, e;
};
struct ViewCut {
    uint32_t first, count;
};

// Cuts by their planes.
struct CutHash {
    const ModelGeometry& geometry;
    size_t operator()(const Cut* cut) const {
        size_t h = cut->planes;
        for (uint32_t q = cut->firstPlane; q < cut->firstPlane + cut->planes; ++q) {
            const Plane& p = geometry.planes[q];
            for (double v : {p.nx, p.ny, p.nz, p.d})
                h = h * 1099511628211u ^ std::hash<double>{}(v);
        }
        return h;
    }
};
struct SameCut {
    const ModelGeometry& geometry;
    bool operator()(const Cut* a, const Cut* b) const {
        auto planes = [&](const Cut* c) {
            return std::span(geometry.planes.data() + c->firstPlane, c->planes);
        };
        return std::ranges::equal(planes(a), planes(b), [](const Plane& p, const Plane& q) {
            return p.nx == q.nx && p.ny == q.ny && p.nz == q.nz && p.d == q.d;
        });
    }
};

// What one thread draws into: depth, colour and the drawing order of what shows, per pixel. Threads draw
// objects in any order, so that the order, not the time, breaks a tie of depths.
struct Frame {
    std::vector<float> depth;
    std::vector<uint32_t> color;
    std::vector<uint32_t> order;
    std::vector<uint32_t> cuts; // the cuts that the triangle being drawn crosses
    Frame(size_t pixels, uint32_t background)
        : depth(pixels, std::numeric_limits<float>::infinity()), color(pixels, background),
          order(pixels, UINT32_MAX) {}
    // Whether a fragment of that depth and order shows over what the pixel holds.
    bool shows(size_t at, float key, uint32_t by) const {
        return key < depth[at] || (key == depth[at] && by < order[at]);
    }
    void put(size_t at, float key, uint32_t by, uint32_t rgb) {
        depth[at] = key;
        order[at] = by;
        color[at] = rgb;
    }
};

struct Scene {
    const ModelGeometry& geometry;
    const Basis& axes;
    const Projector& projector;
    const std::vector<ViewCut>& cuts;
    const std::vector<ViewPlane>& planes;
    int32_t width, height;
    // How far outside a cut's face a fragment may lie and be cut: a fraction of a pixel, in model units (in
    // perspective, per unit of distance), so that a face that a cut shares is cut.
    double tolerance;
};

uint32_t packed(const std::array<uint8_t, 3>& rgb, double light) {
    auto channel = [light](uint8_t c) {
        return uint32_t(std::lround(std::min(255.0, c * light)));
    };
    return channel(rgb[0]) | channel(rgb[1]) << 8 | channel(rgb[2]) << 16;
}

// A pixel's size at a view depth, in model units: in perspective it grows with the distance.
double pixelSize(const Scene& s, double viewDepth) {
    return s.tolerance *
           (s.projector.projection == Projection::Perspective ? viewDepth - s.projector.eye : 1);
}

bool cutAway(const Scene& s, const std::vector<uint32_t>& cuts, double px, double py, double key) {
    Vec3 p = s.projector.unproject(px, py, key);
    double tolerance = pixelSize(s, p.z);
    for (uint32_t k : cuts) {
        const ViewCut& cut = s.cuts[k];
        bool inside = true;
        for (uint32_t q = cut.first; inside && q < cut.first + cut.count; ++q) {
            const ViewPlane& pl = s.planes[q];
            inside = pl.a * p.x + pl.b * p.y + pl.c * p.z + pl.e <= tolerance;
        }
        if (inside)
            return true;
    }
    return false;
}

// The pixel a coordinate falls in, held between -1 and limit: a coordinate far off the picture (or none)
// must not overflow an int.
int pixel(double v, int limit) {
    if (!(v > -1))
        return -1;
    return v >= limit ? limit : int(std::floor(v));
}

void fill(Frame& f, const Scene& s, const Piece& d, const float (&x)[3], const float (&y)[3],
          const float (&key)[3], uint32_t color) {
    double area = double(x[1] - x[0]) * (y[2] - y[0]) - double(y[1] - y[0]) * (x[2] - x[0]);
    if (area == 0 || !std::isfinite(area))
        return;
    double sign = area > 0 ? 1 : -1;
    int x0 = std::max(0, pixel(std::min({x[0], x[1], x[2]}), s.width));
    int x1 = std::min(s.width - 1, pixel(std::ceil(std::max({x[0], x[1], x[2]})), s.width));
    int y0 = std::max(0, pixel(std::min({y[0], y[1], y[2]}), s.height));
    int y1 = std::min(s.height - 1, pixel(std::ceil(std::max({y[0], y[1], y[2]})), s.height));
    double inverse = 1 / std::fabs(area);
    // Each edge's function w = a cx + b cy + c is at least 0 inside: per row the pixels inside are found
    // from where the edges cross it, not by testing every pixel of the box around a thin triangle.
    double a[3], b[3], c[3];
    for (int e = 0; e < 3; ++e) {
        int i = (e + 1) % 3, j = (e + 2) % 3;
        a[e] = -sign * (y[j] - y[i]);
        b[e] = sign * (x[j] - x[i]);
        c[e] = -a[e] * x[i] - b[e] * y[i];
    }
    // The depth key is linear over the picture.
    double kx = (a[0] * key[0] + a[1] * key[1] + a[2] * key[2]) * inverse;
    for (int py = y0; py <= y1; ++py) {
        double cy = py + 0.5;
        double from = x0 + 0.5, to = x1 + 0.5;
        bool empty = false;
        for (int e = 0; e < 3 && !empty; ++e) {
            double rest = b[e] * cy + c[e];
            if (a[e] > 0)
                from = std::max(from, -rest / a[e]);
            else if (a[e] < 0)
                to = std::min(to, -rest / a[e]);
            else
                empty = rest < 0;
        }
        if (empty || !(from <= to))
            continue;
        int first = std::max(x0, int(std::ceil(from - 0.5))), last = std::min(x1, int(std::floor(to - 0.5)));
        double cx = first + 0.5;
        double k = 0;
        for (int e = 0; e < 3; ++e)
            k += (a[e] * cx + b[e] * cy + c[e]) * key[e];
        k *= inverse;
        size_t at = size_t(py) * size_t(s.width) + size_t(first);
        for (int px = first; px <= last; ++px, ++at, k += kx) {
            if (!f.shows(at, float(k), d.order) || (!f.cuts.empty() && cutAway(s, f.cuts, px + 0.5, cy, k)))
                continue;
            f.put(at, float(k), d.order, color);
        }
    }
}

// Keeps in the frame the cuts that cross the triangle, so that each of its pixels is tested against those
// alone; false when one cut holds the whole triangle. The planes' sides are linear over the triangle, and so
// is the tolerance of a pixel's size: what holds at the corners holds inside.
bool crossedCuts(Frame& f, const Scene& s, const Piece& d, const Vec3 (&c)[3]) {
    f.cuts.clear();
    double tolerance[3];
    for (int k = 0; k < 3; ++k)
        tolerance[k] = pixelSize(s, c[k].z);
    for (uint32_t k = d.firstCut; k < d.firstCut + d.cuts; ++k) {
        const ViewCut& cut = s.cuts[k];
        bool holds = true, apart = false;
        for (uint32_t q = cut.first; !apart && q < cut.first + cut.count; ++q) {
            const ViewPlane& pl = s.planes[q];
            int outside = 0;
            for (int j = 0; j < 3; ++j)
                outside += !(pl.a * c[j].x + pl.b * c[j].y + pl.c * c[j].z + pl.e <= tolerance[j]);
            apart = outside == 3;
            holds = holds && outside == 0;
        }
        if (apart)
            continue;
        if (holds)
            return false;
        f.cuts.push_back(k);
    }
    return true;
}

// The light comes from behind the viewer, from above and the left, so that the faces of a box differ.
const Vec3 Light = unit({-0.25, 0.4, -1}, {0, 0, -1});

void draw(Frame& f, const Scene& s, const Piece& piece) {
    const Drawn& d = *piece.object;
    if (!piece.part) {
        float px, py, key;
        if (!s.projector.project(d.origin.x, d.origin.y, d.origin.z, px, py, key) || !std::isfinite(px) ||
            !std::isfinite(py))
            return;
        uint32_t color = packed(d.rgb, 1.0);
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                int x = pixel(px, s.width) + dx, y = pixel(py, s.height) + dy;
                if (x < 0 || y < 0 || x >= s.width || y >= s.height)
                    continue;
                size_t at = size_t(y) * size_t(s.width) + size_t(x);
                if (f.shows(at, key, piece.order))
                    f.put(at, key, piece.order, color);
            }
        return;
    }
    s.geometry.triangles(*d.shape, *piece.part, [&](const Point3f(&corners)[3]) {
        Vec3 c[3];
        float x[3], y[3], key[3];
        for (int k = 0; k < 3; ++k) {
            Vec3 q{corners[k].x, corners[k].y, corners[k].z};
            c[k] = {d.origin.x + dot(q, s.axes.r), d.origin.y + dot(q, s.axes.u),
                    d.origin.z + dot(q, s.axes.d)};
            if (!s.projector.project(c[k].x, c[k].y, c[k].z, x[k], y[k], key[k]))
                return;
        }
        if (!crossedCuts(f, s, piece, c))
            return;
        Vec3 normal = unit(cross(c[1] - c[0], c[2] - c[0]), {0, 0, 0});
        double light = 0.45 + 0.55 * std::fabs(dot(normal, Light));
        fill(f, s, piece, x, y, key, packed(d.rgb, light));
    });
}

std::array<uint8_t, 3> rgbOf(uint32_t color) {
    return {uint8_t(color & 0xFF), uint8_t((color >> 8) & 0xFF), uint8_t((color >> 16) & 0xFF)};
}

} // namespace

uint32_t entityColor(std::u16string_view entity) {
    struct Entry {
        std::u16string_view prefix;
        uint32_t rgb; // 0xRRGGBB, as colours are written
    };
    static const Entry table[] = {
        {u"IfcCurtainWall", 0x8FB4CC}, {u"IfcWall", 0xE6E0D2},         {u"IfcSlab", 0xA6A6A6},
        {u"IfcRoof", 0xA8472E},        {u"IfcWindow", 0x8CC0E6},       {u"IfcDoor", 0x8C6138},
        {u"IfcColumn", 0x9EA3AD},      {u"IfcBeam", 0x9EA3AD},         {u"IfcMember", 0xB08A5E},
        {u"IfcPlate", 0x99B3CC},       {u"IfcStair", 0xBDB39E},        {u"IfcRamp", 0xBDB39E},
        {u"IfcRailing", 0x6E6E6E},     {u"IfcCovering", 0xD9CCB3},     {u"IfcFurnishing", 0xBF8C59},
        {u"IfcFurniture", 0xBF8C59},   {u"IfcSite", 0x7FA65A},         {u"IfcFooting", 0x8C8C8C},
        {u"IfcPile", 0x8C8C8C},        {u"IfcFlow", 0x5E8FB8},         {u"IfcPipe", 0x5E8FB8},
        {u"IfcDuct", 0x7FA3BF},        {u"IfcDistribution", 0x5E8FB8},
    };
    for (const Entry& e : table)
        if (entity.starts_with(e.prefix))
            return win::swapRedBlue(e.rgb);
    return 0xBFBFBF;
}

bool hiddenFromView(std::u16string_view entity) {
    return entity.starts_with(u"IfcOpening") || entity == u"IfcSpace" || entity == u"IfcVirtualElement";
}

namespace {

// The colour of an object's entity type; a part of a roof (a slab it aggregates) and a slab that is a roof
// take the roof's.
uint32_t ownColor(const Model& model, const Object& o, const ObjectShape& shape) {
    const Object* parent = o.parent ? model.find(o.parent) : nullptr;
    if (parent && std::u16string_view(parent->entity).starts_with(u"IfcRoof"))
        return entityColor(parent->entity);
    if (shape.roof)
        return entityColor(u"IfcRoof");
    return entityColor(o.entity);
}

// What a view shows and how it projects it.
struct View {
    Basis axes;
    Vec3 reference; // a point of the model, where view coordinates start: floats keep their precision
    std::vector<Drawn> drawn;
    bool fitted = false; // false when nothing is drawn
    Projector projector;
};

View makeView(const Model& model, const ViewCamera& camera, uint64_t fitTo, int32_t width, int32_t height) {
    View view;
    view.axes = basis(camera);
    const Basis& axes = view.axes;
    const ModelGeometry* geometry = model.geometry.get();
    bool fitOne = geometry && geometry->find(fitTo) != nullptr;
    if (geometry) {
        bool referenced = false;
        for (const ObjectShape& shape : geometry->shapes) {
            const Object* o = model.find(shape.id);
            if (!o || !o->visible || hiddenFromView(o->entity))
                continue;
            Vec3 origin{shape.origin.x, shape.origin.y, shape.origin.z};
            if (!referenced)
                view.reference = origin, referenced = true;
            Vec3 rel = origin - view.reference;
            view.drawn.push_back({&shape,
                                  {dot(rel, axes.r), dot(rel, axes.u), dot(rel, axes.d)},
                                  rgbOf(o->color ? o->color : ownColor(model, *o, shape)),
                                  !fitOne || shape.id == fitTo});
        }
    }

    // The extent of what the view fits, in view coordinates: the bodies after their cuts; the points of
    // what has none only when nothing has one, and a whole's box only when it is fitted alone.
    Box3 fitted;
    bool bodies = std::any_of(view.drawn.begin(), view.drawn.end(),
                              [](const Drawn& d) { return d.fit && !d.shape->point; });
    for (const Drawn& d : view.drawn) {
        if (!d.fit || (bodies && d.shape->point) || (d.shape->whole && !(fitOne && d.shape->id == fitTo)))
            continue;
        geometry->keptPoints(*d.shape, [&](const Point3f& v) {
            Vec3 q{v.x, v.y, v.z};
            Vec3 p{d.origin.x + dot(q, axes.r), d.origin.y + dot(q, axes.u), d.origin.z + dot(q, axes.d)};
            fitted.add(p);
        });
    }
    const Vec3 &lo = fitted.lo, &hi = fitted.hi;
    if (!std::isfinite(lo.x) || !std::isfinite(lo.y) || !std::isfinite(lo.z) || !std::isfinite(hi.x) ||
        !std::isfinite(hi.y) || !std::isfinite(hi.z))
        return view;
    Projector& projector = view.projector;
    projector.projection = camera.projection;
    projector.zmin = lo.z;
    projector.cx = (lo.x + hi.x) / 2;
    projector.cy = (lo.y + hi.y) / 2;
    double across = std::max({hi.x - lo.x, hi.y - lo.y, 1e-9});
    projector.eye = lo.z - 2 * across;
    // The projected extent of the box around what is fitted: its corners bound it.
    double X0 = INFINITY, X1 = -INFINITY, Y0 = INFINITY, Y1 = -INFINITY;
    for (int c = 0; c < 8; ++c) {
        float px, py, key;
        // At scale 1 and moved nowhere: the projected coordinates themselves.
        Vec3 corner = fitted.corner(c);
        if (!projector.project(corner.x, corner.y, corner.z, px, py, key))
            continue;
        X0 = std::min(X0, double(px)), X1 = std::max(X1, double(px));
        Y0 = std::min(Y0, double(-py)), Y1 = std::max(Y1, double(-py));
    }
    if (!std::isfinite(X0) || !std::isfinite(X1) || !std::isfinite(Y0) || !std::isfinite(Y1))
        return view;
    double spanX = std::max(X1 - X0, 1e-12), spanY = std::max(Y1 - Y0, 1e-12);
    projector.scale = 0.9 * std::min(width / spanX, height / spanY);
    projector.ox = width / 2.0 - projector.scale * (X0 + X1) / 2;
    projector.oy = height / 2.0 + projector.scale * (Y0 + Y1) / 2;
    view.fitted = true;
    return view;
}

} // namespace

bool projectPoint(const Model& model, const ViewCamera& camera, uint64_t fitTo, int32_t width, int32_t height,
                  const Vec3& point, double& x, double& y) {
    View view = makeView(model, camera, fitTo, width, height);
    if (!view.fitted)
        return false;
    Vec3 rel = Vec3{point.x, point.y, point.z} - view.reference;
    float px, py, key;
    if (!view.projector.project(dot(rel, view.axes.r), dot(rel, view.axes.u), dot(rel, view.axes.d), px, py,
                                key))
        return false;
    x = px;
    y = py;
    return true;
}

bool renderView(const Model& model, const ViewCamera& camera, uint64_t fitTo, uint32_t background,
                int32_t width, int32_t height, uint8_t* rgb) {
    if (!rgb || width <= 0 || height <= 0)
        return false;
    size_t pixels = size_t(width) * size_t(height);
    View view = makeView(model, camera, fitTo, width, height);
    const ModelGeometry* geometry = model.geometry.get();
    const Basis& axes = view.axes;
    const Projector& projector = view.projector;
    std::vector<Drawn>& drawn = view.drawn;
    Frame frame(pixels, background & 0xFFFFFF);
    if (view.fitted) {
        // What is cut out of each part, in view coordinates: its element's openings and its item's
        // clippings. A cut listed again (a clipped item that an object maps many times) is kept once, and
        // parts of an object with the same clippings share their cuts.
        std::vector<ViewCut> cuts;
        std::vector<ViewPlane> planes;
        std::unordered_set<const Cut*, CutHash, SameCut> seen(0, CutHash{*geometry}, SameCut{*geometry});
        auto addCuts = [&](uint32_t first, uint32_t count) {
            for (uint32_t k = first; k < first + count; ++k) {
                const Cut& cut = geometry->cuts[k];
                if (!seen.insert(&cut).second)
                    continue;
                cuts.push_back({uint32_t(planes.size()), cut.planes});
                for (uint32_t q = cut.firstPlane; q < cut.firstPlane + cut.planes; ++q) {
                    const Plane& p = geometry->planes[q];
                    Vec3 n{p.nx, p.ny, p.nz};
                    planes.push_back(
                        {dot(n, axes.r), dot(n, axes.u), dot(n, axes.d), dot(n, view.reference) + p.d});
                }
            }
        };
        std::vector<Piece> pieces;
        size_t triangles = 0;
        std::unordered_map<uint64_t, std::pair<uint32_t, uint32_t>> cutsOfParts; // by the parts' own range
        for (const Drawn& d : drawn) {
            const ObjectShape& shape = *d.shape;
            if (shape.point) {
                pieces.push_back({&d, nullptr, uint32_t(pieces.size())});
                continue;
            }
            cutsOfParts.clear();
            for (uint32_t p = shape.firstPart; p < shape.firstPart + shape.parts; ++p) {
                const ShapePart& part = geometry->parts[p];
                auto [known, added] = cutsOfParts.try_emplace(uint64_t(part.firstCut) << 32 | part.cuts);
                if (added) {
                    seen.clear();
                    known->second.first = uint32_t(cuts.size());
                    addCuts(shape.firstCut, shape.cuts);
                    addCuts(part.firstCut, part.cuts);
                    known->second.second = uint32_t(cuts.size()) - known->second.first;
                }
                pieces.push_back(
                    {&d, &part, uint32_t(pieces.size()), known->second.first, known->second.second});
                triangles += part.indices / 3;
            }
        }

        Scene scene{*geometry, axes, projector, cuts, planes, width, height, 0.25 / projector.scale};
        size_t threads = win::threadsFor(triangles / 20000); // a thread for each 20,000 triangles
        size_t tasks = std::min(pieces.size(), threads * 8);
        // Each thread draws into a frame of its own; the frames are then merged by depth.
        std::vector<std::unique_ptr<Frame>> more(threads);
        win::forEachTask(tasks, threads, [&](size_t task, size_t worker) {
            if (worker > 0 && !more[worker])
                more[worker] = std::make_unique<Frame>(pixels, background & 0xFFFFFF);
            Frame& into = worker > 0 ? *more[worker] : frame;
            for (size_t k = pieces.size() * task / tasks, end = pieces.size() * (task + 1) / tasks; k < end;
                 ++k)
                draw(into, scene, pieces[k]);
        });
        for (const std::unique_ptr<Frame>& m : more) {
            if (!m)
                continue;
            const Frame& other = *m;
            for (size_t at = 0; at < pixels; ++at)
                if (frame.shows(at, other.depth[at], other.order[at]))
                    frame.put(at, other.depth[at], other.order[at], other.color[at]);
        }
    }
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* line = rgb + size_t(height - 1 - y) * size_t(width) * 3;
        const uint32_t* source = frame.color.data() + size_t(y) * size_t(width);
        for (int32_t x = 0; x < width; ++x) {
            line[x * 3] = uint8_t(source[x] & 0xFF);
            line[x * 3 + 1] = uint8_t((source[x] >> 8) & 0xFF);
            line[x * 3 + 2] = uint8_t((source[x] >> 16) & 0xFF);
        }
    }
    return true;
}

} // namespace pelorin
