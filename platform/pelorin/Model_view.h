// The host's view of the model: the visible objects' triangles drawn under a camera with a depth buffer,
// flat shaded by their faces' normals, each object in the colour the plug-in gave it or the colour of its
// entity type, on a background colour. The view is fitted to the extent of what it shows (or of the object
// zoomed to).
#pragma once

#include "platform/pelorin/ifc/Model.h"

#include <cstdint>
#include <string_view>

namespace pelorin {

enum class Projection : uint8_t { Perspective, Oblique };

struct ViewCamera {
    viewer::Vector3d direction{-1, 1, -1}; // where the view looks
    viewer::Vector3d up{0, 0, 1};
    Projection projection = Projection::Perspective;
};

// Draws into rgb (width × height × 3 bytes, rows from the bottom of the picture up, red, green, blue per
// pixel). background is a Windows colour (red in the low byte); fitTo an object id, or anything else for
// all that is drawn. A model without geometry gives the background alone. False only for a bad size or
// buffer.
bool renderView(const Model& model, const ViewCamera& camera, uint64_t fitTo, uint32_t background,
                int32_t width, int32_t height, uint8_t* rgb);

// Where a point of the model lands in the picture that renderView draws with the same arguments: pixels from
// the top left. False when nothing is drawn or the point is behind the camera.
bool projectPoint(const Model& model, const ViewCamera& camera, uint64_t fitTo, int32_t width, int32_t height,
                  const Vec3& point, double& x, double& y);

// The colour a viewer gives an object of that entity type, red in the low byte.
uint32_t entityColor(std::u16string_view entity);

// Whether a viewer leaves objects of that entity type out of its view (openings, spaces).
bool hiddenFromView(std::u16string_view entity);

} // namespace pelorin
