// The small pictures of the report windows' buttons, menus and grid cells, drawn once into an image
// list of 16 x 16 images.
#pragma once

#include <functional>

class TCanvas;
class TImageList;

namespace gui {

// Adds a 16 x 16 picture drawn on a keyed-out background; its strokes get a rim where they would read at
// less than 3:1 on a white or a dark panel, so that the picture reads on the panels of every theme.
void addIcon(TImageList& images, const std::function<void(TCanvas*)>& draw);

// Clear filter, case sensitive, whole words, highlight, single line.
void drawChooserImages(TImageList& images);
// Add, remove, move up, move down, update colours, then the sources: property, material,
// classification, volume.
void drawColumnsImages(TImageList& images);
// The preview's options panel, save-to-workbook, restore-defaults and grid options buttons.
void drawPreviewImages(TImageList& images);
// The gradient editor's actions, in the order of GradientGlyph.
void drawGradientImages(TImageList& images);
namespace gradient_images {
enum GradientGlyph {
    GlyphInsert,
    GlyphRemove,
    GlyphClear,
    GlyphUp,
    GlyphDown,
    GlyphPresets,
    GlyphModel,
    GlyphSort,
    GlyphColors
};
} // namespace gradient_images

} // namespace gui
