// The profiles that solids sweep: parameterized sections in their positions, closed curves with voids, and
// profiles derived from others.
#include "platform/pelorin/ifc/Shape_reader.h"

#include <cmath>
#include <numbers>

namespace pelorin::shape {

namespace {

// A rectangle centred at the origin, its corners rounded by a quarter circle of that radius when it
// fits: as many points whatever the radius, so that a tapered solid's ends match.
std::vector<P2> rectangle(double w, double h, double r = 0) {
    if (!(r > 0 && 2 * r <= std::min(w, h)))
        return std::vector<P2>{{-w / 2, -h / 2}, {w / 2, -h / 2}, {w / 2, h / 2}, {-w / 2, h / 2}};
    constexpr int Quarter = 12;
    std::vector<P2> loop;
    const P2 centres[4] = {
        {w / 2 - r, -h / 2 + r}, {w / 2 - r, h / 2 - r}, {-w / 2 + r, h / 2 - r}, {-w / 2 + r, -h / 2 + r}};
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
}

std::vector<P2> ellipse(double a, double b) {
    std::vector<P2> loop;
    const int n = 24;
    for (int k = 0; k < n; ++k) {
        double angle = 2 * std::numbers::pi * k / n;
        loop.push_back({a * std::cos(angle), b * std::sin(angle)});
    }
    return loop;
}

} // namespace

bool BodyReader::profile(const step::Instance& p, std::vector<std::vector<P2>>& loops, int depth) {
    if (depth > MaxDepth)
        return false;
    E t = kind(p);
    if (t == E::IfcArbitraryClosedProfileDef || t == E::IfcArbitraryProfileDefWithVoids) {
        // No position: the curves are in the profile's plane.
        std::vector<P2> outer;
        if (const step::Instance* c = ref(p, at::IfcArbitraryClosedProfileDef::OuterCurve))
            curve(*c, outer, depth + 1);
        loops.push_back(std::move(outer));
        if (const Value* inner = param(p, at::IfcArbitraryProfileDefWithVoids::InnerCurves);
            inner && t == E::IfcArbitraryProfileDefWithVoids)
            for (const Value& v : step::File::items(*inner))
                if (const step::Instance* c = deref(&v)) {
                    std::vector<P2> hole;
                    curve(*c, hole, depth + 1);
                    loops.push_back(std::move(hole));
                }
    } else if (t == E::IfcDerivedProfileDef) {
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
        std::vector<std::vector<P2>> own;
        if (!parameterized(p, t, own))
            return false;
        Transform position = placement3(ref(p, at::IfcParameterizedProfileDef::Position));
        for (std::vector<P2>& loop : own) {
            for (P2& q : loop) {
                Vec3 r = position.apply({q.x, q.y, 0});
                q = {r.x, r.y};
            }
            loops.push_back(std::move(loop));
        }
    }
    return !loops.empty() && loops[0].size() >= 3;
}

bool BodyReader::parameterized(const step::Instance& p, E t, std::vector<std::vector<P2>>& own) const {
    switch (t) {
    case E::IfcRectangleProfileDef:
    case E::IfcRoundedRectangleProfileDef: {
        own.push_back(rectangle(number(p, at::IfcRectangleProfileDef::XDim, 0),
                                number(p, at::IfcRectangleProfileDef::YDim, 0),
                                t == E::IfcRoundedRectangleProfileDef
                                    ? number(p, at::IfcRoundedRectangleProfileDef::RoundingRadius, 0)
                                    : 0));
        return true;
    }
    case E::IfcRectangleHollowProfileDef: {
        using Hollow = at::IfcRectangleHollowProfileDef;
        double w = number(p, Hollow::XDim, 0), h = number(p, Hollow::YDim, 0),
               wall = number(p, Hollow::WallThickness, 0);
        own.push_back(rectangle(w, h, number(p, Hollow::OuterFilletRadius, 0)));
        if (wall > 0 && 2 * wall < std::min(w, h))
            own.push_back(rectangle(w - 2 * wall, h - 2 * wall, number(p, Hollow::InnerFilletRadius, 0)));
        return true;
    }
    case E::IfcTrapeziumProfileDef: {
        // The bottom side centred on the position's x axis, the top one moved along x by its offset.
        using Trapezium = at::IfcTrapeziumProfileDef;
        double bottom = number(p, Trapezium::BottomXDim, 0) / 2, top = number(p, Trapezium::TopXDim, 0),
               h = number(p, Trapezium::YDim, 0) / 2, offset = number(p, Trapezium::TopXOffset, 0);
        own.push_back({{-bottom, -h}, {bottom, -h}, {offset - bottom + top, h}, {offset - bottom, h}});
        return true;
    }
    case E::IfcCircleProfileDef: {
        double r = number(p, at::IfcCircleProfileDef::Radius, 0);
        own.push_back(ellipse(r, r));
        return true;
    }
    case E::IfcCircleHollowProfileDef: {
        double r = number(p, at::IfcCircleHollowProfileDef::Radius, 0),
               wall = number(p, at::IfcCircleHollowProfileDef::WallThickness, 0);
        own.push_back(ellipse(r, r));
        if (wall > 0 && wall < r)
            own.push_back(ellipse(r - wall, r - wall));
        return true;
    }
    case E::IfcEllipseProfileDef: {
        own.push_back(ellipse(number(p, at::IfcEllipseProfileDef::SemiAxis1, 0),
                              number(p, at::IfcEllipseProfileDef::SemiAxis2, 0)));
        return true;
    }
    default:
        return sections(p, t, own);
    }
}

bool BodyReader::sections(const step::Instance& p, E t, std::vector<std::vector<P2>>& own) const {
    switch (t) {
    case E::IfcIShapeProfileDef:
    case E::IfcAsymmetricIShapeProfileDef: {
        // Flanges centred on the web, the position at the centre of the depth; an asymmetric section's top
        // flange of its own width and thickness (the bottom one's when unset). Fillets are left out.
        using I = at::IfcAsymmetricIShapeProfileDef;
        static_assert(I::BottomFlangeWidth == at::IfcIShapeProfileDef::OverallWidth &&
                      I::OverallDepth == at::IfcIShapeProfileDef::OverallDepth &&
                      I::WebThickness == at::IfcIShapeProfileDef::WebThickness &&
                      I::BottomFlangeThickness == at::IfcIShapeProfileDef::FlangeThickness);
        bool asymmetric = t == E::IfcAsymmetricIShapeProfileDef;
        double b = number(p, I::BottomFlangeWidth, 0) / 2, h = number(p, I::OverallDepth, 0) / 2,
               web = number(p, I::WebThickness, 0) / 2, bf = number(p, I::BottomFlangeThickness, 0),
               tw = asymmetric ? number(p, I::TopFlangeWidth, 0) / 2 : b,
               tf = asymmetric ? number(p, I::TopFlangeThickness, bf) : bf;
        own.push_back({{-b, -h},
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
        return true;
    }
    case E::IfcLShapeProfileDef: {
        // Depth, Width (the depth when unset), Thickness; the corner at the bottom left, the position at
        // the centre of the box. Fillets and slopes are left out.
        using L = at::IfcLShapeProfileDef;
        double d = number(p, L::Depth, 0), w = number(p, L::Width, d) / 2, s = number(p, L::Thickness, 0);
        d /= 2;
        own.push_back({{-w, -d}, {w, -d}, {w, -d + s}, {-w + s, -d + s}, {-w + s, d}, {-w, d}});
        return true;
    }
    case E::IfcTShapeProfileDef: {
        // Depth, FlangeWidth, WebThickness, FlangeThickness: the flange on top.
        using T = at::IfcTShapeProfileDef;
        double d = number(p, T::Depth, 0) / 2, w = number(p, T::FlangeWidth, 0) / 2,
               web = number(p, T::WebThickness, 0) / 2, flange = number(p, T::FlangeThickness, 0);
        own.push_back({{-web, -d},
                       {web, -d},
                       {web, d - flange},
                       {w, d - flange},
                       {w, d},
                       {-w, d},
                       {-w, d - flange},
                       {-web, d - flange}});
        return true;
    }
    case E::IfcUShapeProfileDef: {
        // Depth, FlangeWidth, WebThickness, FlangeThickness: the web on the left, open to the right.
        using U = at::IfcUShapeProfileDef;
        double d = number(p, U::Depth, 0) / 2, w = number(p, U::FlangeWidth, 0) / 2,
               web = number(p, U::WebThickness, 0), flange = number(p, U::FlangeThickness, 0);
        own.push_back({{-w, -d},
                       {w, -d},
                       {w, -d + flange},
                       {-w + web, -d + flange},
                       {-w + web, d - flange},
                       {w, d - flange},
                       {w, d},
                       {-w, d}});
        return true;
    }
    case E::IfcCShapeProfileDef: {
        // Depth, Width, WallThickness, Girth: a U open to the right whose flanges turn their lips inwards.
        using C = at::IfcCShapeProfileDef;
        double d = number(p, C::Depth, 0) / 2, w = number(p, C::Width, 0) / 2,
               s = number(p, C::WallThickness, 0), g = number(p, C::Girth, 0);
        own.push_back({{-w, -d},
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
        return true;
    }
    case E::IfcZShapeProfileDef: {
        // Depth, FlangeWidth, WebThickness, FlangeThickness: the web at the centre, the top flange to the
        // left and the bottom one to the right, as the letter.
        using Z = at::IfcZShapeProfileDef;
        double d = number(p, Z::Depth, 0) / 2, w = number(p, Z::FlangeWidth, 0),
               web = number(p, Z::WebThickness, 0) / 2, flange = number(p, Z::FlangeThickness, 0);
        own.push_back({{-web, -d},
                       {w - web, -d},
                       {w - web, -d + flange},
                       {web, -d + flange},
                       {web, d},
                       {web - w, d},
                       {web - w, d - flange},
                       {-web, d - flange}});
        return true;
    }
    default:
        return false;
    }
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

} // namespace pelorin::shape
