// DevExpress ribbon skins: a reference-counted painter per colour scheme that draws the parts of ribbon
// buttons in their states (2 normal, 3 hot, 4 pressed, 6 checked, 7 checked and pressed), and the unit
// loader whose initialisation and finalisation are counted.
#pragma once

#include "platform/vcl/Graphics.h"

#include <string>
#include <vector>

class TdxCustomRibbonSkin {
public:
    TdxCustomRibbonSkin();
    virtual ~TdxCustomRibbonSkin();
    TdxCustomRibbonSkin(const TdxCustomRibbonSkin&) = delete;
    TdxCustomRibbonSkin& operator=(const TdxCustomRibbonSkin&) = delete;

    virtual UnicodeString Name() const = 0;
    void AddReference() { ++references_; }
    void Release() { --references_; }
    int References() const { return references_; }

    void DrawSeparator(TCanvas* canvas, const TRect& rect);
    void DrawLargeButton(TCanvas* canvas, const TRect& rect, int state);
    void DrawLargeButtonGlyph(TCanvas* canvas, const TRect& rect, int state);      // the main part
    void DrawLargeButtonDropButton(TCanvas* canvas, const TRect& rect, int state); // the drop part
    void DrawSmallButton(TCanvas* canvas, const TRect& rect, int state);
    void DrawSmallButtonGlyph(TCanvas* canvas, const TRect& rect, int state);
    void DrawSmallButtonDropButton(TCanvas* canvas, const TRect& rect, int state);
    void DrawArrowDown(TCanvas* canvas, const TRect& rect, int state);

    // What was painted, one line a part: "small-button 2 0,0,40,22".
    std::vector<std::string> painted;
    // Skins alive now (tests check that none is leaked).
    static int liveCount;

protected:
    // Face colours of the scheme: normal, hot, pressed, checked; and the frame and arrow colour.
    struct Palette {
        TColor normal, hot, pressed, checked, frame;
    };
    virtual Palette palette() const = 0;

private:
    void paint(const char* part, TCanvas* canvas, const TRect& rect, int state);
    int references_ = 0;
};

class TdxWhiteRibbon2013Skin : public TdxCustomRibbonSkin {
public:
    UnicodeString Name() const override { return u"White2013"; }

protected:
    Palette palette() const override;
};

class TdxBlueRibbonSkin : public TdxCustomRibbonSkin {
public:
    UnicodeString Name() const override { return u"Blue"; }

protected:
    Palette palette() const override;
};

class TdxBlackRibbon2010Skin : public TdxCustomRibbonSkin {
public:
    UnicodeString Name() const override { return u"Black2010"; }

protected:
    Palette palette() const override;
};

// The DevExpress unit loader: the plug-in initialises it at load and finalises it at unload.
void dxInitialize();
void dxFinalize();
struct DxUnitLoaderCounts {
    int initialized = 0, finalized = 0;
};
DxUnitLoaderCounts& dxUnitLoaderCounts();
