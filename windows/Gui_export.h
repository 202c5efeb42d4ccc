// The report dialog: a modeless window with two pages over the plug-in's one report definition (its
// report context's, which it hands on to both pages), the columns page and the preview page. It forwards
// its keyboard commands to the frame of the active page, and the plug-in tells it through three entry
// points when Pelorin's model or selection changed.
#pragma once

#include "platform/dx/cxPC.h"
#include "platform/vcl/ActnList.h"
#include "windows/Gui_columns.h"
#include "windows/Gui_preview.h"
#include "windows/Report_context.h"
#include "windows/Window_layer.h"

namespace exporter {
class Exporter;
}

class TformExport : public vcl_zk::Dialog {
public:
    explicit TformExport(gui::ReportContext& context);
    ~TformExport() override;

    // The columns page from the definition, then the preview's options; with post the preview
    // regenerates when its message arrives.
    void refresh(bool post);
    // The report's objects may have changed.
    void objectsChanged();
    // Another file replaced the model: the rows made from it name objects that are gone, so they go and
    // the preview is made again as an empty one is.
    void modelReplaced();
    // Pelorin's selection changed.
    void selectionChanged();
    void applyDesign() override;

    // Page commands: the pages count the hidden objects page (index 0) too.
    int activePageIndex() const;
    void setActivePageIndex(int index);
    void nextPage();
    void previousPage();
    bool previewActive() const { return pageControl->ActivePage() == sheetPreview; }
    bool columnsActive() const { return pageControl->ActivePage() == sheetColumns; }

    exporter::Exporter& definition;
    TObjectPtr<gui::TformColumns> columnsFrame; // destroyed after the preview
    TObjectPtr<gui::TformPreview> previewFrame;

    TcxPageControl* pageControl;
    TcxTabSheet* sheetObjects;
    TcxTabSheet* sheetColumns;
    TcxTabSheet* sheetPreview;

    // Images 8, 9 and 10: the check boxes of every grid (unchecked, checked, mixed).
    TImageList* imagesPredicate;
    TActionList* actions;
    TAction* actionNextTab;
    TAction* actionPrevTab;
    TAction* actionExport;
    TAction* actionRefresh;
    TAction* actionAdd;
    TAction* actionRemove;
    TAction* actionMoveUp;
    TAction* actionMoveDown;
    TAction* actionAdjustWidth;
    TAction* actionExpand;
    TAction* actionCollapse;
    TAction* actionOptions;

    VCL_CLASS_INFO(TformExport, vcl_zk::Dialog)

protected:
    void DoShow() override;

private:
    void buildActions();
    void makeCheckboxImages();
    // Delete leaves a focused unit drop-down of the columns page to edit its text.
    void updateRemove();
    void pageChanged();
    // Runs a command of the preview page; on the other page it does nothing.
    void onPreview(void (gui::TformPreview::*command)());
    // Runs a command of the columns page; on the other page it does nothing.
    void onColumns(TAction* gui::TformColumns::*command);
    // An error of the program is shown to the user and never leaves into Pelorin.
    void guarded(const char* what, const std::function<void()>& command);

    TcxTabSheet* shownPage_ = nullptr;
};
