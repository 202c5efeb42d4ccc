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
    std::array<double, 2> where(const Picture& picture, pelorin::Vec3 p) {
        double x = -1, y = -1;
        EXPECT_TRUE(pelorin::projectPoint(pelorin::host().model, picture.camera,
                                          pelorin::host().view().zoomedTo, W, H, p, x, y));
        return {x, y};
    }
    // The pixel where a point of the model lands.
    Rgb at(const Picture& picture, pelorin::Vec3 p) {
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

using testing_support::PrismMesh;
using testing_support::prismMesh;
using testing_support::roundPolygon;

} // namespace pelorin_test
