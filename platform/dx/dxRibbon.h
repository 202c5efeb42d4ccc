// The DevExpress ribbon: its tabs with their captions, the application button with its text, and the
// colour scheme it paints with.
#pragma once

#include "platform/dx/dxSkins.h"
#include "platform/vcl/Controls.h"

#include <memory>

class TdxRibbonTab : public TCollectionItem {
public:
    using TCollectionItem::TCollectionItem;
    UnicodeString Caption;
    VCL_CLASS_INFO(TdxRibbonTab, TCollectionItem)
};

struct TdxRibbonApplicationButton {
    UnicodeString Text;
    bool Visible = true;
};

class TdxRibbon : public TCustomControl {
public:
    explicit TdxRibbon(TComponent* owner = nullptr);
    TCollection* Tabs() const { return tabs_.get(); }
    TdxRibbonTab* Tab(int index) const;
    TdxRibbonTab* AddTab(const UnicodeString& caption);
    TdxRibbonApplicationButton ApplicationButton;
    UnicodeString ColorSchemeName;
    // The skin the ribbon paints with; the ribbon keeps the one given and takes its name.
    void SetColorScheme(TdxCustomRibbonSkin* skin) {
        colorScheme_.reset(skin);
        ColorSchemeName = skin ? skin->Name() : UnicodeString();
    }
    TdxCustomRibbonSkin* ColorScheme() const { return colorScheme_.get(); }
    VCL_CLASS_INFO(TdxRibbon, TCustomControl)

protected:
    void Paint() override;

private:
    std::unique_ptr<TCollection> tabs_;
    std::unique_ptr<TdxCustomRibbonSkin> colorScheme_;
};
