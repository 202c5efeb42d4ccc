// Pelorin's main view of the model: its camera and projection, the object it is zoomed to, its size, the
// redraws plug-ins asked for, the clicks on the view buttons of the ribbon, and its pictures.
#pragma once

#include "platform/pelorin/Model_view.h"

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace pelorin {

class MainView {
public:
    // background gives the colour the view is drawn on (the theme's face colour), asked at each drawing.
    MainView(const Model& model, std::function<uint32_t()> background);

    // Back to the default camera, the whole model, the default size (between tests).
    void reset();

    static constexpr viewer::Camera DefaultCamera{{10, -10, 10}, {-1, 1, -1}, {0, 0, 1}, 1.0, 0};
    viewer::Camera camera = DefaultCamera;
    Projection projection = Projection::Perspective;
    uint64_t zoomedTo = 0; // 0: the whole model
    viewer::ViewRect rect{0, 0, 800, 600};
    int32_t invalidations = 0;

    // A click on a view button of Pelorin's ribbon: the standard views, the projections, the reset.
    void command(std::u16string_view item);
    ViewCamera viewCamera() const;
    // Draws the model as the view shows it under that camera, on its background (see renderView for the
    // buffer).
    bool render(const ViewCamera& view, int32_t width, int32_t height, uint8_t* rgb) const;

    struct Picture {
        int32_t width = 0, height = 0;
        std::vector<uint8_t> rgb; // as render draws it
    };
    // The view as it stands at its own size or, with a standard view named ("front", "top", ...), from that
    // side, the view itself left as it was. Nothing when the view has no size.
    std::optional<Picture> snapshot(std::u16string_view standardView = {}) const;

private:
    const Model& model_;
    std::function<uint32_t()> background_;
};

} // namespace pelorin
