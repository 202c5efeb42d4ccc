// The small pictures of the report windows' buttons, menus and grid cells, drawn once into an image
// list of 16 x 16 images.
#pragma once

#include <functional>

class TCanvas;
class TImageList;

namespace gui {

// Adds a 16 x 16 picture drawn on a keyed-out background; its dark strokes get a light rim so that the
// picture reads on dark panels too.
void addIcon(TImageList& images, const std::function<void(TCanvas*)>& draw);

// Clear filter, case sensitive, whole words, highlight, single line.
void drawChooserImages(TImageList& images);
// Add, remove, move up, move down, update colours, then the sources: property, material,
// classification, volume.
void drawColumnsImages(TImageList& images);
// The preview's options panel, save-to-workbook, restore-defaults and grid options buttons.
void drawPreviewImages(TImageList& images);

} // namespace gui
