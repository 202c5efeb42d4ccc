// The small pictures of the report windows' buttons, menus and grid cells, drawn once into an image
// list of 16 x 16 images.
#pragma once

class TImageList;

namespace gui {

// Clear filter, case sensitive, whole words, highlight, single line.
void drawChooserImages(TImageList& images);
// Add, remove, move up, move down, update colours, then the sources: property, material,
// classification, volume.
void drawColumnsImages(TImageList& images);

} // namespace gui
