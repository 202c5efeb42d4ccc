// The user's choices that the report windows read and write: the preview's panels, rows and options.
// The plug-in's settings hold them and keep them in the settings file.
#pragma once

#include "report/model/Report_look.h"

#include <cstdint>

struct PreviewSettings {
    using enum exporter::ThemePalette;
    using enum exporter::ViewKind;

    bool panelOptionsVisible = true;
    bool singleLine = true;
    bool autoSelect = false;
    int32_t expandLevel = 8; // 0-based depth
    bool previewDistinct = false;
    bool previewAddColumnCount = true;
    bool previewExtraSpacing = false;
    bool previewSummaryOnTop = true;
    exporter::ThemePalette previewTheme = Green;
    bool previewAddView = false;
    exporter::ViewKind previewViewType = Oblique;
    bool previewViewsOnSeparateSheet = false;
    bool previewUseUserColors = true;
    bool previewUseThemeColors = true;
};
