// Pictures of the model's views taken through Pelorin: the standard views of a view kind, each
// rendered into a bitmap and kept as a PNG picture.
#pragma once

#include "platform/pelorin_api/Pelorin_api.h"
#include "platform/vcl/Graphics.h"
#include "report/model/Report_look.h"

#include <cstdint>
#include <memory>
#include <vector>

using ViewPictures = std::vector<std::unique_ptr<TPngImage>>;

// The largest picture taken: a bigger view rectangle is no sound answer and makes no picture.
constexpr int32_t MaxViewPixels = 16384;

// Turns Pelorin's view to the views of the kind (a number out of the list counts as the current view)
// and answers their pictures.
ViewPictures captureViews(int32_t pluginId, exporter::ViewKind kind);
void captureView(ViewPictures& list, int32_t pluginId, int32_t width, int32_t height);
std::unique_ptr<TPngImage> capturePng(int32_t pluginId, int32_t width, int32_t height);
// Pelorin's rendering of the view at that size, rows turned top first; null when there is none.
std::unique_ptr<TBitmap> captureBitmap(int32_t pluginId, int32_t width, int32_t height);
viewer::Vector3d upVector(const viewer::Vector3d& direction);
