// The user's choices that the report windows read and write: the preview's panels, rows and options.
// The plug-in's settings hold them and keep them in the settings file.
#pragma once

#include <cstdint>

struct PreviewSettings {
    enum Theme : int32_t { Green, Blue, Red, Orange, Teal };
    enum View : int32_t { Current, Default, Isometric, Facades, Oblique };

    bool panelOptionsVisible = true;
    bool singleLine = true;
    bool autoSelect = false;
    int32_t expandLevel = 8; // 0-based depth
    bool previewDistinct = false;
    bool previewAddColumnCount = true;
    bool previewExtraSpacing = false;
    bool previewSummaryOnTop = true;
    Theme previewTheme = Green;
    bool previewAddView = false;
    View previewViewType = Oblique;
    bool previewViewsOnSeparateSheet = false;
    bool previewUseUserColors = true;
    bool previewUseThemeColors = true;
};
