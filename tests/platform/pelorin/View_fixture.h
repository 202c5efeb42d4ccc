// Tests of the host's model view: pictures drawn under a camera, and where the model's points land in them.
#pragma once

#include "Host_fixture.h"

#include "platform/pelorin/Model_view.h"

#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace pelorin_test {

class ViewTest : public HostTest {
protected:
    static constexpr int32_t W = 400, H = 300;

    struct Picture {
        std::vector<uint8_t> rgb = std::vector<uint8_t>(size_t(W) * H * 3);
        pelorin::ViewCamera camera;
        // Rows go bottom up.
        Rgb pixel(int x, int y) const {
            const uint8_t* p = rgb.data() + (size_t(H - 1 - y) * W + size_t(x)) * 3;
            return {p[0], p[1], p[2]};
        }
    };

    // The picture of the view fitted as the host fits it (to the object zoomed to, if any).
    Picture render(const pelorin::ViewCamera& camera) {
        Picture picture;
        picture.camera = camera;
        EXPECT_TRUE(pelorin::host().view().render(camera, W, H, picture.rgb.data()));
        return picture;
    }
    // Where a point of the model lands in the picture: pixels from the top left.
    std::array<double, 2> where(const Picture& picture, pelorin::Point3 p) {
        double x = -1, y = -1;
        EXPECT_TRUE(pelorin::projectPoint(pelorin::host().model, picture.camera,
                                          pelorin::host().view().zoomedTo, W, H, p, x, y));
        return {x, y};
    }
    // The pixel where a point of the model lands.
    Rgb at(const Picture& picture, pelorin::Point3 p) {
        auto [x, y] = where(picture, p);
        if (x < 0 || y < 0 || x >= W || y >= H) {
            ADD_FAILURE() << "outside the picture: " << x << ", " << y;
            return {};
        }
        return picture.pixel(int(x), int(y));
    }
    Rgb background() const {
        uint32_t c = pelorin::host().guiColor(1);
        return {int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)};
    }
};

// A closed mesh of prisms from y -500 to y 500, each over a polygon in the xz plane that its first corner
// sees whole, every triangle running the same way round: the coordinates of its point list and the
// indices of its triangles as a file writes them.
struct PrismMesh {
    std::string points, triangles;
};

inline PrismMesh prismMesh(const std::vector<std::vector<std::array<double, 2>>>& polygons) {
    PrismMesh mesh;
    size_t first = 1;
    auto triangle = [&](size_t a, size_t b, size_t c) {
        mesh.triangles += (mesh.triangles.empty() ? "((" : ",(") + std::to_string(first + a) + "," +
                          std::to_string(first + b) + "," + std::to_string(first + c) + ")";
    };
    for (const auto& polygon : polygons) {
        size_t count = polygon.size();
        for (double y : {-500.0, 500.0})
            for (auto [x, z] : polygon)
                mesh.points += std::string(mesh.points.empty() ? "((" : ",(") + std::to_string(x) + "," +
                               std::to_string(y) + "," + std::to_string(z) + ")";
        for (size_t k = 0; k < count; ++k) {
            size_t next = (k + 1) % count;
            triangle(k, next, count + next);
            triangle(k, count + next, count + k);
            if (k > 0 && next > 0) {
                triangle(0, next, k);
                triangle(count, count + k, count + next);
            }
        }
        first += 2 * count;
    }
    mesh.points += ")";
    mesh.triangles += ")";
    return mesh;
}

// A polygon of that many corners round (0, 1500) in the xz plane, of radius 500.
inline std::vector<std::array<double, 2>> roundPolygon(int corners) {
    std::vector<std::array<double, 2>> round;
    for (int k = 0; k < corners; ++k) {
        double a = 2 * std::numbers::pi * k / corners;
        round.push_back({500 * std::cos(a), 1500 + 500 * std::sin(a)});
    }
    return round;
}

} // namespace pelorin_test
