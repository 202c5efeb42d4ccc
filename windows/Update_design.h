// The plug-in's windows in Pelorin's look: panel, splitter and window colours from Pelorin's interface
// colours, skin names for DevExpress page, tab and bar controls, a ribbon skin by Pelorin's theme, and
// the painting of the in-house custom buttons with that skin.
#pragma once

#include "platform/dx/dxSkins.h"
#include "zk/util/Zk_custom_button.h"

#include <array>
#include <cstdint>
#include <vector>

class TControl;
class TCustomGrid;
class TWinControl;
class ZK_Panel;
class ZK_tree_grid;

namespace vcl_zk {

// The skin names and ribbon skin of one theme code (the low byte of Pelorin's theme answer).
struct ThemeSkins {
    const char16_t* lookAndFeel; // page and tab controls
    const char16_t* barManager;
    TdxCustomRibbonSkin* (*newRibbonSkin)();
};
const ThemeSkins& themeSkins(uint32_t themeAnswer);

class UpdateDesign : public ZK_button_design {
public:
    // Installs this object's button painting and builds the ribbon skin of the current theme.
    explicit UpdateDesign(int32_t pluginId);
    ~UpdateDesign() override;
    UpdateDesign(const UpdateDesign&) = delete;
    UpdateDesign& operator=(const UpdateDesign&) = delete;

    // Takes Pelorin's current theme: a new ribbon skin replaces the held one.
    void refresh();
    // The control's colour by its Tag, then its children.
    void applyToControl(TControl* control);
    void applyToChildren(TWinControl* container);
    void applyToPanel(ZK_Panel* panel);
    void applyToTreeGrid(ZK_tree_grid* grid);
    // Any grid's or list's scroll bars, in the panels' colours.
    void applyToScrollBars(TCustomGrid* grid);
    // An edit or combo box: in a dark theme Pelorin's window colour with its text colour, so that no light
    // field is left on a dark window; in a light one the system's field colours.
    void applyToField(TWinControl* field);

    // A fixed text colour made for light backgrounds (a grey for secondary text, navy group rows), moved
    // towards Pelorin's text colour (lightened first when its panels are dark) until it reads at 4.5:1 on
    // the backgrounds of cells and panels.
    TColor readable(TColor ink) const;

    TdxCustomRibbonSkin* ribbonSkin() const { return ribbonSkin_; }
    int32_t pluginId() const { return pluginId_; }

protected:
    void draw_normal(ZK_custom_button* button, TCanvas* canvas) override;
    void draw_hover(ZK_custom_button* button, TCanvas* canvas) override;
    void draw_down(ZK_custom_button* button, TCanvas* canvas) override;

private:
    // An ink made readable for the colours it was made for: the backgrounds, then the text colour.
    struct ReadableInk {
        static constexpr std::array<int32_t, 6> Read{0, 1, 2, 6, 14, 10};
        static constexpr size_t Face = 1, Text = 5;
        using Colours = std::array<uint32_t, Read.size()>;
        TColor ink;
        Colours colours;
        TColor readable;
    };
    TColor hostColor(int32_t index) const;
    uint32_t theme() const; // the whole answer; the theme code is its low byte
    TColor colorByTag(int32_t tag) const;
    void drawArrow(ZK_custom_button* button, TCanvas* canvas, bool over);

    int32_t pluginId_;
    TdxCustomRibbonSkin* ribbonSkin_ = nullptr;
    mutable std::vector<ReadableInk> readableInks_; // one per ink: a handful of fixed colours
};

// The one design object while the plug-in is loaded; null before its load and after its unload.
UpdateDesign* design();
void setDesign(UpdateDesign* design);

// A fixed text colour made readable by the design (UpdateDesign::readable); unchanged without one.
TColor readableInk(TColor ink);
// A fixed text colour moved towards black or white, whichever the background holds off better, until it
// reads at 4.5:1 on that one background (a cell in the report's own colours, not Pelorin's).
TColor readableOn(TColor ink, TColor background);

} // namespace vcl_zk
