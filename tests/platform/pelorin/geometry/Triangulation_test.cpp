// The triangulator of faces and profiles: every hole stays open however many points and holes a face has,
// points that cannot be compared are refused, and a polygon that crosses itself is refused in bounded time.
#include "platform/pelorin/geometry/Triangulation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>

namespace {

using pelorin::P2;
using Loops = std::vector<std::vector<P2>>;

std::vector<P2> rectangle(double x0, double y0, double x1, double y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// The area the triangles cover, each counted whole: triangles that overlap count twice.
double coveredArea(const Loops& loops, const std::vector<uint32_t>& triangles) {
    std::vector<P2> at;
    for (const auto& loop : loops)
        at.insert(at.end(), loop.begin(), loop.end());
    double area = 0;
    for (size_t k = 0; k + 2 < triangles.size(); k += 3) {
        P2 a = at[triangles[k]], b = at[triangles[k + 1]], c = at[triangles[k + 2]];
        area += std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / 2;
    }
    return area;
}

TEST(Triangulation, EveryHoleStaysOpen) {
    auto reversed = [](std::vector<P2> loop) {
        std::reverse(loop.begin(), loop.end());
        return loop;
    };
    // A comb: the outline itself turns back, and holes lie beside its notch.
    std::vector<P2> comb{{0, 0}, {20, 0}, {20, 10}, {12, 10}, {12, 4}, {8, 4}, {8, 10}, {0, 10}};
    struct Case {
        const char* name;
        Loops loops;
        double area;
    } cases[] = {
        {"two holes side by side",
         {rectangle(0, 0, 10, 10), rectangle(1, 2, 3, 4), rectangle(5, 2, 7, 4)},
         92},
        {"two holes, one above the other",
         {rectangle(0, 0, 10, 10), rectangle(3, 6, 5, 8), rectangle(6, 8, 7, 9)},
         95},
        {"three holes in a row, either way round",
         {rectangle(0, 0, 10, 10), rectangle(1, 1, 9, 3), reversed(rectangle(1, 4, 9, 6)),
          rectangle(1, 7, 9, 9)},
         52},
        {"holes whose rightmost points meet one ray",
         {rectangle(0, 0, 10, 10), rectangle(6, 7, 8, 8), rectangle(7, 3, 8, 6), rectangle(2, 7, 5, 9)},
         89},
        {"a hole given twice", {rectangle(0, 0, 10, 10), rectangle(1, 2, 3, 4), rectangle(1, 2, 3, 4)}, 96},
        {"a hole given again between others",
         {rectangle(0, 0, 10, 10), rectangle(1, 2, 3, 4), rectangle(5, 2, 7, 4), rectangle(1, 2, 3, 4),
          rectangle(1, 6, 3, 8), rectangle(5, 2, 7, 4)},
         88},
        {"triangles and a notched hole in a comb",
         {comb,
          {{0.5, 0.5}, {3.5, 0.5}, {2, 4.5}},
          {{16.5, 0.5}, {19.5, 0.5}, {19.5, 4.5}, {18, 2}, {16.5, 4.5}},
          reversed({{14, 5.5}, {15.5, 7.5}, {14, 9.5}, {12.5, 7.5}}),
          {{4.5, 5.5}, {7.5, 5.5}, {6, 9.5}}},
         176 - 6 - 8.25 - 6 - 6},
    };
    for (Case& c : cases) {
        std::vector<uint32_t> triangles;
        EXPECT_TRUE(pelorin::triangulate(c.loops, triangles)) << c.name;
        EXPECT_DOUBLE_EQ(coveredArea(c.loops, triangles), c.area) << c.name;
    }

    // A face in space, standing upright, with two holes side by side.
    std::vector<std::vector<pelorin::Vec3>> face;
    for (const Loops& flat : {Loops{rectangle(0, 0, 10, 10), rectangle(1, 2, 3, 4), rectangle(5, 2, 7, 4)}}) {
        for (const auto& loop : flat) {
            face.emplace_back();
            for (P2 p : loop)
                face.back().push_back({p.x, 5, p.y});
        }
    }
    std::vector<uint32_t> triangles;
    EXPECT_TRUE(pelorin::triangulateFace(face, triangles));
    Loops seen;
    for (const auto& loop : face) {
        seen.emplace_back();
        for (const pelorin::Vec3& p : loop)
            seen.back().push_back({p.x, p.z});
    }
    EXPECT_DOUBLE_EQ(coveredArea(seen, triangles), 92);
}

TEST(Triangulation, PointsThatCannotBeComparedAreRefused) {
    const double nan = std::numeric_limits<double>::quiet_NaN(),
                 inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        P2 point;
        bool inHole;
    } cases[] = {
        {"not a number in the outline", {nan, 5}, false},
        {"infinite in a hole", {5, inf}, true},
        {"not a number in a hole", {nan, nan}, true},
        {"a hole scaled out of range", {1e308, -1e308}, true},
        {"an outline beyond what products hold", {1e200, 3}, false},
    };
    for (const Case& c : cases) {
        Loops loops{rectangle(0, 0, 10, 10), rectangle(2, 2, 4, 4)};
        loops[c.inHole ? 1 : 0][2] = c.point;
        std::vector<uint32_t> triangles{7};
        EXPECT_FALSE(pelorin::triangulate(loops, triangles)) << c.name;
        EXPECT_EQ(triangles, std::vector<uint32_t>{7}) << c.name;
        std::vector<std::vector<pelorin::Vec3>> face;
        for (const auto& loop : loops) {
            face.emplace_back();
            for (P2 p : loop)
                face.back().push_back({p.x, p.y, 0});
        }
        EXPECT_FALSE(pelorin::triangulateFace(face, triangles)) << c.name;
    }
    // Degenerate loops draw nothing and are no error.
    std::vector<uint32_t> none;
    for (Loops loops : {Loops{}, Loops{{{0, 0}, {1, 1}}}, Loops{{{0, 0}, {1, 1}, {2, 2}, {3, 3}}}})
        EXPECT_TRUE(pelorin::triangulate(loops, none));
    EXPECT_TRUE(none.empty());
}

// Outlines of many more points than a fan was once drawn for, with a facade's rows of windows or a scatter
// of small holes: every hole stays open, and no triangle overlaps another.
TEST(Triangulation, LargeFacesKeepEveryHoleOpen) {
    struct Case {
        const char* name;
        Loops loops;
    } cases[] = {{"a facade of 100 by 40 windows", {rectangle(0, 0, 1000, 400)}},
                 {"a toothed wheel of 20,000 points with 500 holes", {{}}},
                 {"a comb of 5,000 teeth", {{{0, 0}}}},
                 {"a star of 20,000 points round its centre", {{}}}};
    for (int i = 0; i < 100; ++i)
        for (int j = 0; j < 40; ++j)
            cases[0].loops.push_back(rectangle(i * 10 + 2, j * 10 + 2, i * 10 + 7, j * 10 + 8));
    for (int k = 0; k < 20000; ++k) {
        double a = 2 * std::numbers::pi * k / 20000, r = k % 2 ? 900 : 1000;
        cases[1].loops[0].push_back({r * std::cos(a), r * std::sin(a)});
    }
    for (int k = 0; k < 500; ++k) { // clockwise, some of them
        double x = -500 + (k % 25) * 40, y = -400 + (k / 25) * 40 + (k % 3);
        cases[1].loops.push_back(k % 2 ? rectangle(x, y, x + 20, y + 10)
                                       : std::vector<P2>{{x, y}, {x, y + 9}, {x + 15, y}});
    }
    for (int k = 0; k < 5000; ++k)
        cases[2].loops[0].insert(cases[2].loops[0].end(),
                                 {{k * 2.0, 1}, {k * 2.0 + 0.5, 100}, {k * 2.0 + 1, 1}});
    cases[2].loops[0].push_back({10000, 0});
    for (int k = 0; k < 20000; ++k) {
        double a = 2 * std::numbers::pi * k / 20000, r = k % 2 ? 5 : 0.5;
        cases[3].loops[0].push_back({r * std::cos(a), r * std::sin(a)});
    }
    for (Case& c : cases) {
        double area = std::fabs(pelorin::signedArea(c.loops[0]));
        for (size_t h = 1; h < c.loops.size(); ++h)
            area -= std::fabs(pelorin::signedArea(c.loops[h]));
        std::vector<uint32_t> triangles;
        EXPECT_TRUE(pelorin::triangulate(c.loops, triangles)) << c.name;
        EXPECT_NEAR(coveredArea(c.loops, triangles), area, area * 1e-9) << c.name;
    }
}

// Layouts of holes that join hole after hole to far corners when bridges may only end at points: holes
// along a diagonal, scattered, in rings round a centre, and between the outline and one big hole. Each
// hole is joined where its bridge meets an edge, a point added there to that edge's loop: the loops come
// back with it, their areas the same, and the triangles cover exactly what lies between them.
TEST(Triangulation, HolesInAnyLayoutJoinWhereTheirBridgesMeetEdges) {
    struct Case {
        const char* name;
        Loops loops;
    } cases[] = {
        {"2,000 holes along a diagonal", {rectangle(0, 0, 20010, 20010)}},
        {"2,000 scattered holes", {rectangle(0, 0, 1e5, 1e5)}},
        {"50 rings of 32 holes round a centre", {{}}},
        {"2,000 small holes round one big one", {rectangle(0, 0, 1e4, 1e4), rectangle(1e3, 1e3, 9e3, 9e3)}}};
    for (int k = 0; k < 2000; ++k)
        cases[0].loops.push_back(rectangle(k * 10 + 2, k * 10 + 2, k * 10 + 8, k * 10 + 8));
    for (int k = 0; k < 2000; ++k) {
        unsigned h = unsigned(k) * 2654435761u;
        double x = (k % 45) * 2200 + h % 97 * 10, y = (k / 45) * 2200 + h / 97 % 97 * 10;
        cases[1].loops.push_back(rectangle(x + 5, y + 5, x + 400, y + 300));
    }
    auto at = [](double r, double a) {
        return P2{r * std::cos(a), r * std::sin(a)};
    };
    for (int k = 0; k < 64; ++k)
        cases[2].loops[0].push_back(at(1100, 2 * std::numbers::pi * k / 64));
    for (int ring = 0; ring < 50; ++ring)
        for (int q = 0; q < 32; ++q) {
            double r = 20 + ring * 20, a0 = 2 * std::numbers::pi * q / 32 + 0.01 + ring * 0.003,
                   a1 = a0 + 2 * std::numbers::pi / 32 - 0.02;
            cases[2].loops.push_back({at(r, a0), at(r, a1), at(r + 4, a1), at(r + 4, a0)});
        }
    for (int k = 0; k < 2000; ++k) {
        double x = k % 100 * 100.0, y = k / 100 * 10 % 1000 + (k / 1000) * 9000.0;
        cases[3].loops.push_back(rectangle(x + 10, y + 2, x + 60, y + 7));
    }
    for (Case& c : cases) {
        auto areas = [](const Loops& loops) {
            std::vector<double> out;
            for (const auto& loop : loops)
                out.push_back(std::fabs(pelorin::signedArea(loop)));
            return out;
        };
        std::vector<double> before = areas(c.loops);
        size_t points = 0;
        for (const auto& loop : c.loops)
            points += loop.size();
        std::vector<uint32_t> triangles;
        EXPECT_TRUE(pelorin::triangulate(c.loops, triangles)) << c.name;
        std::vector<double> after = areas(c.loops);
        ASSERT_EQ(after.size(), before.size()) << c.name;
        size_t now = 0;
        for (size_t l = 0; l < after.size(); ++l) {
            EXPECT_NEAR(after[l], before[l], before[l] * 1e-12) << c.name << ", loop " << l;
            now += c.loops[l].size();
        }
        EXPECT_GT(now, points) << c.name; // the bridges met edges between their points
        for (uint32_t i : triangles)
            ASSERT_LT(i, now) << c.name;
        double area = before[0];
        for (size_t h = 1; h < before.size(); ++h)
            area -= before[h];
        EXPECT_NEAR(coveredArea(c.loops, triangles), area, area * 1e-9) << c.name;
    }

    // A face in space takes the same points, on its edges in space.
    std::vector<std::vector<pelorin::Vec3>> face{{{0, 0, 0}, {10, 0, 10}, {10, 10, 10}, {0, 10, 0}},
                                                 {{2, 2, 2}, {2, 4, 2}, {4, 4, 4}, {4, 2, 4}}};
    std::vector<uint32_t> triangles;
    EXPECT_TRUE(pelorin::triangulateFace(face, triangles));
    // Flattened along x, the hole's bridge runs along y to the outline's edge from (10, 10, 10) to (0, 10,
    // 0).
    ASSERT_EQ(face[0].size(), 5u);
    pelorin::Vec3 added = face[0][3];
    EXPECT_DOUBLE_EQ(added.y, 10);
    EXPECT_DOUBLE_EQ(added.x, added.z);
    EXPECT_GT(added.x, 0);
    EXPECT_LT(added.x, 10);

    // Copies of the hole are left out, and keep their points: the triangles name the first.
    std::vector<std::vector<pelorin::Vec3>> copies{face[0], face[1], face[1], face[1]};
    copies[0].erase(copies[0].begin() + 3);
    triangles.clear();
    EXPECT_TRUE(pelorin::triangulateFace(copies, triangles));
    auto sameLoop = [](const std::vector<pelorin::Vec3>& a, const std::vector<pelorin::Vec3>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](pelorin::Vec3 p, pelorin::Vec3 q) {
            return p.x == q.x && p.y == q.y && p.z == q.z;
        });
    };
    EXPECT_TRUE(sameLoop(copies[0], face[0]));
    for (size_t l = 1; l < copies.size(); ++l)
        EXPECT_TRUE(sameLoop(copies[l], face[1])) << l;
    for (uint32_t i : triangles)
        EXPECT_LT(i, 9u);
}

// Polygons that cross themselves have no inside to fill: once no ear is left, the crossing is found and
// the polygon refused (drawn as any unreadable shape), with nothing appended. A polygon whose ears all
// come off is drawn. Each ends in bounded time (the old clipping took close to a minute on the zigzag, and
// a fan of huge overlapping triangles after it); a generous bound that holds under sanitizers.
TEST(Triangulation, APolygonThatCrossesItselfEndsInBoundedTime) {
    const int n = 4096;
    struct Case {
        const char* name;
        std::function<P2(int)> point;
        bool refused;
    } cases[] = {
        {"zigzag",
         [](int k) {
             return P2{double(k % 2 ? k : n - k), double((k * 7919) % n)};
         },
         true},
        {"scattered",
         [](int k) {
             unsigned h = unsigned(k) * 2654435761u;
             return P2{double(h % 1000), double(h / 1000 % 1000)};
         },
         true},
        {"figure of eight",
         [](int k) {
             double a = 2 * std::numbers::pi * k / n;
             return P2{std::sin(a), std::sin(a) * std::cos(a)};
         },
         true},
        {"wound twice",
         [](int k) {
             double a = 4 * std::numbers::pi * k / n, r = 1 + 0.001 * k;
             return P2{r * std::cos(a), r * std::sin(a)};
         },
         false},
    };
    for (const Case& c : cases) {
        Loops loops(1);
        for (int k = 0; k < n; ++k)
            loops[0].push_back(c.point(k));
        std::vector<uint32_t> triangles{7};
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(pelorin::triangulate(loops, triangles), !c.refused) << c.name;
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_LT(seconds, 10) << c.name;
        if (c.refused) {
            EXPECT_EQ(triangles, std::vector<uint32_t>{7}) << c.name;
        }
        EXPECT_LE(triangles.size(), size_t(1 + 3 * (n - 2))) << c.name;
        for (uint32_t i : triangles)
            ASSERT_LT(i, uint32_t(n)) << c.name;
    }
}

} // namespace
