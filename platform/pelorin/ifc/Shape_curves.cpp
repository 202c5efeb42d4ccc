// The curves of profiles and paths: polylines, indexed curves, composite curves, conics and trimmed curves,
// in a plane or in space.
#include "platform/pelorin/ifc/Shape_reader.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pelorin::shape {

namespace {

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

} // namespace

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
    E t = kind(c);
    if (t == E::IfcPolyline) {
        if (const Value* list = param(c, at::IfcPolyline::Points))
            for (const Value& v : step::File::items(*list)) {
                Vec3 p = point(deref(&v));
                points.push_back({p.x, p.y});
            }
    } else if (t == E::IfcIndexedPolyCurve) {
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
    } else if (t == E::IfcCompositeCurve || t == E::Ifc2DCompositeCurve) {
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
    } else if (t == E::IfcTrimmedCurve) {
        trimmed(c, points, depth);
    } else if (t == E::IfcCircle || t == E::IfcEllipse) {
        Transform frame = placement3(ref(c, at::IfcConic::Position));
        double a = number(c, Radius, 0), b = t == E::IfcEllipse ? number(c, at::IfcEllipse::SemiAxis2, 0) : a;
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
                if (const step::Instance* p = deref(&v); p && kind(*p) == E::IfcCartesianPoint) {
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
    Trim ends[2];
    trims(c, ends);
    bool sense = enumeration(c, at::IfcTrimmedCurve::SenseAgreement) != "F";
    std::vector<Vec3> drawn;
    std::vector<double> parameters;
    if (!trimmedBasis(*basis, ends, sense, drawn, parameters)) {
        trimmedPoints(*basis, ends[0], ends[1], sense, points, depth);
        return;
    }
    for (Vec3 p : drawn)
        points.push_back({p.x, p.y});
}

bool BodyReader::trimmedBasis(const step::Instance& basis, const Trim (&ends)[2], bool sense,
                              std::vector<Vec3>& points, std::vector<double>& parameters) {
    E basisKind = kind(basis);
    if (basisKind == E::IfcLine) {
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
        return true;
    }
    if (basisKind != E::IfcCircle && basisKind != E::IfcEllipse)
        return false;
    Transform frame = placement3(ref(basis, at::IfcConic::Position));
    double a = number(basis, Radius, 0),
           b = basisKind == E::IfcEllipse ? number(basis, at::IfcEllipse::SemiAxis2, 0) : a;
    if (!(a > 0 && b > 0))
        return true;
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
        return true;
    sweep = std::fmod(sweep, Turn);
    if (sense && sweep <= 1e-12)
        sweep += Turn;
    else if (!sense && sweep >= -1e-12)
        sweep -= Turn;
    // A sweep of a whole number of steps, however its angles were rounded, takes no step more.
    int n = std::max(1, int(std::ceil(std::fabs(sweep) / ArcStep - 1e-9)));
    if (!spend(size_t(n)))
        return true;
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
    return true;
}

// A polyline's parameter runs from 0 at its first point to n - 1 at its last, by 1 along each segment; any
// other curve drawn as points is trimmed by points alone, and by parameters drawn whole. The trimmed part
// runs from the first trim to the second, with the basis curve's points rising when the sense agrees and
// falling when not; across the curve's start when it is closed and the trims lie the other way round.
void BodyReader::trimmedPoints(const step::Instance& basis, const Trim& from, const Trim& to, bool sense,
                               std::vector<P2>& points, int depth) {
    if (depth > MaxDepth || over_)
        return; // a curve trimmed from itself
    bool polyline = kind(basis) == E::IfcPolyline;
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

void BodyReader::path(const step::Instance& c, std::vector<Vec3>& points, std::vector<double>& parameters,
                      int depth) {
    if (depth > MaxDepth || over_)
        return;
    E k = kind(c);
    size_t before = points.size();
    auto counted = [&] {
        for (size_t n = parameters.size(); n < points.size(); ++n)
            parameters.push_back(double(n - before));
    };
    if (k == E::IfcPolyline) {
        if (const Value* list = param(c, at::IfcPolyline::Points))
            for (const Value& v : step::File::items(*list))
                points.push_back(point(deref(&v)));
        counted();
    } else if (k == E::IfcIndexedPolyCurve) {
        const step::Instance* list = ref(c, at::IfcIndexedPolyCurve::Points);
        const Value* coords = list ? param(*list, at::IfcCartesianPointList3D::CoordList) : nullptr;
        if (coords)
            for (const Value& v : step::File::items(*coords))
                points.push_back(triple(&v, {}));
        counted();
    } else if (k == E::IfcTrimmedCurve) {
        // Lines and arcs; any other basis is drawn whole.
        if (const step::Instance* basis = ref(c, at::IfcTrimmedCurve::BasisCurve)) {
            Trim ends[2];
            trims(c, ends);
            if (!trimmedBasis(*basis, ends, enumeration(c, at::IfcTrimmedCurve::SenseAgreement) != "F",
                              points, parameters))
                path(*basis, points, parameters, depth + 1);
        }
    } else if (k == E::IfcCompositeCurve) {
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

} // namespace pelorin::shape
