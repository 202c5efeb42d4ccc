/*
 * Turns Pelorin's view by sending clicks to its named buttons and setting its camera, and keeps
 * what it renders as PNG pictures. captureViews measures the view, brings it to the wanted kind
 * and has captureView add the pictures, which come up through capturePng from captureBitmap. The
 * view is state shared by all these calls, so a picture shows whatever the commands before it
 * left, and their order matters. A view that gives no picture is left out, so the list may be
 * short or empty.
 */
#include "report/engine/Screen_shot.h"

#include "plugin/frame/Host_api.h"

#include <cmath>

namespace {

void click(int32_t pluginId, const char16_t* item) {
    item_command(pluginId, item, u"click");
}

void resetView(int32_t pluginId) {
    click(pluginId, u"btn_clear_all_offsets");
    click(pluginId, u"btn_storey_reset");
}

// One picture per direction, zoomed to the whole model; the camera is given back afterwards.
void captureDirections(ViewPictures& list, int32_t pluginId, int32_t width, int32_t height,
                       const std::vector<viewer::Vector3d>& directions) {
    resetView(pluginId);
    click(pluginId, u"btn_perspective");
    viewer::Camera kept{};
    // Read after the reset and the switch to perspective, so this is the camera given back at the
    // end, not one from before captureDirections.
    get_direction_camera(pluginId, &kept);
    for (const viewer::Vector3d& direction : directions) {
        viewer::Camera camera{};
        camera.direction = direction;
        camera.up = upVector(direction);
        camera.factor = 1.0;
        camera.mode = 0;
        set_direction_camera(pluginId, &camera);
        // Zooming comes after the camera is set, so that the model is fitted as seen from this
        // direction.
        zoom_to(pluginId, get_all_objects_id(pluginId));
        invalidate(pluginId);
        captureView(list, pluginId, width, height);
    }
    set_direction_camera(pluginId, &kept);
    invalidate(pluginId);
}

} // namespace

// Z is up unless the direction is vertical, where it would run along the line of sight; y serves
// then. Meant for unit directions: (0, 0, -1) gives y, (1, 0, 0) gives z.
viewer::Vector3d upVector(const viewer::Vector3d& direction) {
    return std::fabs(direction.z) >= 1 ? viewer::Vector3d{0, 1, 0} : viewer::Vector3d{0, 0, 1};
}

std::unique_ptr<TBitmap> captureBitmap(int32_t pluginId, int32_t width, int32_t height) {
    // Also catches the zero sizes that captureViews makes of an unusable rectangle. At the limit
    // the buffer takes 16384 * 16384 * 3 = 805,306,368 bytes.
    if (width <= 0 || height <= 0 || width > MaxViewPixels || height > MaxViewPixels)
        return nullptr;
    std::vector<uint8_t> buffer(size_t(width) * size_t(height) * 3, 0);
    if (!render_screenshot(pluginId, width, height, buffer.data()))
        return nullptr;
    auto bitmap = std::make_unique<TBitmap>(width, height);
    bitmap->SetPixelFormat(pf24bit);
    for (int32_t y = 0; y < height; ++y) {
        uint32_t* line = bitmap->ScanLine(height - 1 - y);
        const uint8_t* source = buffer.data() + size_t(y) * size_t(width) * 3;
        for (int32_t x = 0; x < width; ++x, source += 3)
            line[x] = 0xFF000000u | uint32_t(source[0]) << 16 | uint32_t(source[1]) << 8 | source[2];
    }
    return bitmap;
}

std::unique_ptr<TPngImage> capturePng(int32_t pluginId, int32_t width, int32_t height) {
    std::unique_ptr<TBitmap> bitmap = captureBitmap(pluginId, width, height);
    if (!bitmap)
        return nullptr;
    auto png = std::make_unique<TPngImage>();
    png->Assign(bitmap.get());
    return png;
}

void captureView(ViewPictures& list, int32_t pluginId, int32_t width, int32_t height) {
    // A failed capture adds nothing, so the list holds no null pictures.
    if (std::unique_ptr<TPngImage> png = capturePng(pluginId, width, height))
        list.push_back(std::move(png));
}

ViewPictures captureViews(int32_t pluginId, exporter::ViewKind kind) {
    using enum exporter::ViewKind;
    ViewPictures list;
    viewer::ViewRect rect{0, 0, 0, 0};
    get_view_rect(pluginId, &rect);
    // Computed wide: a rectangle from Pelorin may span more than an int holds.
    int64_t w = int64_t(rect.right) - rect.left, h = int64_t(rect.bottom) - rect.top;
    // A side out of range becomes 0, which captureBitmap refuses: from -2000000000 to 2000000000
    // is 4000000000 wide and makes no picture.
    int32_t width = w > MaxViewPixels || w < 0 ? 0 : int32_t(w);
    int32_t height = h > MaxViewPixels || h < 0 ? 0 : int32_t(h);
    try {
        switch (kind) {
        default: // Current, or a number out of the list
        case Current:
            captureView(list, pluginId, width, height);
            break;
        case Default:
            resetView(pluginId);
            click(pluginId, u"btn_perspective");
            click(pluginId, u"btn_view_default");
            click(pluginId, u"btn_reset");
            captureView(list, pluginId, width, height);
            break;
        case Oblique:
            resetView(pluginId);
            click(pluginId, u"btn_oblique");
            click(pluginId, u"btn_view_front");
            click(pluginId, u"btn_reset");
            captureView(list, pluginId, width, height);
            click(pluginId, u"btn_view_back");
            click(pluginId, u"btn_reset");
            captureView(list, pluginId, width, height);
            click(pluginId, u"btn_perspective");
            click(pluginId, u"btn_view_default");
            break;
        case Isometric: {
            // The length of each component of a unit vector along a cube's diagonal, about 0.577.
            const double s = std::sqrt(3.0) / 3;
            captureDirections(list, pluginId, width, height, {{-s, -s, -s}, {s, s, -s}});
            break;
        }
        case Facades:
            captureDirections(list, pluginId, width, height, {{-1, 0, 0}, {0, -1, 0}, {1, 0, 0}, {0, 1, 0}});
            break;
        }
    } catch (...) {
        // The throw may have come with the oblique projection or a turned camera still set, so the
        // default perspective view is set before the exception goes on.
        list.clear();
        click(pluginId, u"btn_perspective");
        click(pluginId, u"btn_view_default");
        throw;
    }
    return list;
}
