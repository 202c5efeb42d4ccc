/*
 * Turns ribbon clicks into the camera and projection that pictures of the model are drawn with.
 * command changes the public fields, viewCamera picks from them what drawing needs, and render
 * passes that to renderView with the zoomed object and a freshly asked background. snapshot takes
 * the same path on a copy, so the live view stays put.
 */
#include "platform/pelorin/Main_view.h"

#include <algorithm>
#include <string>

namespace pelorin {

MainView::MainView(const Model& model, std::function<uint32_t()> background)
    : model_(model), background_(std::move(background)) {}

void MainView::reset() {
    camera = DefaultCamera;
    projection = Projection::Perspective;
    zoomedTo = 0;
    rect = {0, 0, 800, 600};
    invalidations = 0;
}

void MainView::command(std::u16string_view item) {
    struct Standard {
        std::u16string_view item;
        viewer::Vector3d direction, up;
    };
    // Each standard view looks at the model from its side: the front from the south, looking north.
    static const Standard standard[] = {
        {u"btn_view_front", {0, 1, 0}, {0, 0, 1}},
        {u"btn_view_back", {0, -1, 0}, {0, 0, 1}},
        {u"btn_view_left", {1, 0, 0}, {0, 0, 1}},
        {u"btn_view_right", {-1, 0, 0}, {0, 0, 1}},
        {u"btn_view_top", {0, 0, -1}, {0, 1, 0}},
        {u"btn_view_bottom", {0, 0, 1}, {0, 1, 0}},
        {u"btn_view_default", DefaultCamera.direction, DefaultCamera.up},
    };
    for (const Standard& s : standard)
        if (item == s.item) {
            // The position is left alone: viewCamera does not pass it on, and renderView fits the
            // model to the picture itself.
            camera.direction = s.direction;
            camera.up = s.up;
            zoomedTo = 0;
        }
    if (item == u"btn_perspective")
        projection = Projection::Perspective;
    else if (item == u"btn_oblique")
        projection = Projection::Oblique;
    else if (item == u"btn_reset")
        zoomedTo = 0;
}

ViewCamera MainView::viewCamera() const {
    return {camera.direction, camera.up, projection};
}

bool MainView::render(const ViewCamera& view, int32_t width, int32_t height, uint8_t* rgb) const {
    return renderView(model_, view, zoomedTo, background_(), width, height, rgb);
}

std::optional<MainView::Picture> MainView::snapshot(std::u16string_view standardView) const {
    // A name that matches no button changes nothing in the copy, so the picture shows the view as
    // it stands.
    MainView shown = *this;
    if (!standardView.empty())
        shown.command(u"btn_view_" + std::u16string(standardView));
    Picture picture;
    picture.width = rect.right - rect.left;
    picture.height = rect.bottom - rect.top;
    // Three bytes a pixel: 1,440,000 for 800 by 600. A negative side counts as 0, as size_t would
    // make it huge; render then refuses the size.
    picture.rgb.resize(size_t(std::max(picture.width, 0)) * size_t(std::max(picture.height, 0)) * 3);
    if (!shown.render(shown.viewCamera(), picture.width, picture.height, picture.rgb.data()))
        return std::nullopt;
    return picture;
}

} // namespace pelorin
