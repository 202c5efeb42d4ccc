/*
 * Keeps the ribbon's tabs in an owned collection and paints the application button and the tab
 * captions in one row from left to right. Each caption's measured width decides where the next one
 * starts, so the row is laid out afresh at every Paint.
 */
#include "platform/dx/dxRibbon.h"

#include "platform/vcl/StdCtrls.h"

TdxRibbon::TdxRibbon(TComponent* owner)
    : TCustomControl(owner), tabs_(std::make_unique<TCollection>(TCollection::ItemClass<TdxRibbonTab>())) {
    SetAlign(alTop);
    SetHeight(120);
}

TdxRibbonTab* TdxRibbon::Tab(int index) const {
    return static_cast<TdxRibbonTab*>(tabs_->Items(index));
}

TdxRibbonTab* TdxRibbon::AddTab(const UnicodeString& caption) {
    auto* tab = static_cast<TdxRibbonTab*>(tabs_->Add());
    tab->Caption = caption;
    Invalidate();
    return tab;
}

void TdxRibbon::Paint() {
    HDC dc = Canvas()->Handle();
    int x = 4;
    if (ApplicationButton.Visible) {
        int w = Canvas()->TextWidth(ApplicationButton.Text) + 16;
        Canvas()->Brush()->SetColor(clHighlight);
        Canvas()->FillRect(TRect(x, 2, x + w, 24));
        DrawControlText(dc, *this, ApplicationButton.Text, TRect(x, 2, x + w, 24),
                        DT_SINGLELINE | DT_VCENTER | DT_CENTER, clHighlightText);
        // A text 40 wide makes a button from 4 to 60, and the first tab starts at 64.
        x += w + 4;
    }
    for (int i = 0; i < tabs_->Count(); ++i) {
        int w = Canvas()->TextWidth(Tab(i)->Caption) + 16;
        DrawControlText(dc, *this, Tab(i)->Caption, TRect(x, 2, x + w, 24),
                        DT_SINGLELINE | DT_VCENTER | DT_CENTER, Font()->Color());
        x += w;
    }
}
