/*
 * Builds the report dialog around a columns frame and a preview frame that work on one shared
 * report definition, and sends keyboard commands to the frame whose page is active. Frames and
 * actions are made once in the constructor, while each showing hands over the selector and reloads
 * both frames from the definition. A change of objects marks the definition as stale. The preview
 * is then regenerated when the user turns to its page, or at once if that page is active and holds
 * no rows. Commands, page changes and the loading on show run through one guard.
 */
#include "windows/Gui_export.h"

#include "plugin/frame/Guard.h"
#include "plugin/frame/Host_api.h"
#include "plugin/frame/Plugin_base.h"
#include "report/model/Exporter.h"
#include "zk/controls/Zk_combo.h"
#include "zk/grid/Zk_standard_grid.h"

// The order matters here: the sheets must exist before the frames are parented to them, and the
// first page is chosen before the page handler is attached.
TformExport::TformExport(gui::ReportContext& context)
    : vcl_zk::Dialog(&context.pluginBase(), nullptr), definition(context.reportDefinition()) {
    SetName(u"formExport");
    SetCaption(u"text.Report");
    Font()->SetName(u"Tahoma");
    Font()->SetSize(8);
    SetClientWidth(658);
    SetClientHeight(553);
    Position = poOwnerFormCenter;

    pageControl = new TcxPageControl(this);
    pageControl->SetName(u"pageControl");
    pageControl->SetParent(this);
    pageControl->SetAlign(alClient);
    pageControl->TabStop = false;
    pageControl->LookAndFeel.SkinName = u"Office2013LightGray";
    pageControl->LookAndFeel.NativeStyle = false;
    auto page = [this](const char16_t* name, const char16_t* caption) {
        auto* sheet = new TcxTabSheet(pageControl);
        sheet->SetName(name);
        sheet->SetCaption(caption);
        sheet->SetPageControl(pageControl);
        return sheet;
    };
    sheetObjects = page(u"sheetObjects", u"text.Objects");
    sheetColumns = page(u"sheetColumns", u"text.Columns");
    sheetPreview = page(u"sheetPreview", u"text.Preview");
    // The dialog shows two pages and nothing above them.
    sheetObjects->TabVisible = false;
    buildActions();

    columnsFrame = NewObject<gui::TformColumns>(context);
    // Delete is the dialog's to give: it leaves a focused unit drop-down to edit its text.
    columnsFrame->actionRemove->ShortCut = scNone;
    previewFrame = NewObject<gui::TformPreview>(context);
    // The loop borrows raw pointers, and the two frame members keep ownership of the frames.
    for (auto [frame, sheet] : {std::pair<vcl::Frame*, TcxTabSheet*>{columnsFrame.get(), sheetColumns},
                                std::pair<vcl::Frame*, TcxTabSheet*>{previewFrame.get(), sheetPreview}}) {
        frame->BorderStyle = bsNone;
        frame->SetParent(sheet);
        frame->SetAlign(alClient);
        frame->SetVisible(true);
    }
    pageControl->SetActivePage(sheetColumns);
    // Records the starting page so that pageChanged can tell a real change from a repeated
    // notification. Since OnChange is still unset, activating the columns page above does not
    // reach pageChanged.
    shownPage_ = sheetColumns;
    makeCheckboxImages();
    pageControl->OnChange = [this](TObject*) {
        guarded("report page", [this] { pageChanged(); });
    };
    translate();
    previewFrame->fillLists();
    previewFrame->fitOptionsPanel();
}

// The page handler is detached first, so that no page change during teardown can call into a
// preview frame that is already gone. The frames are then released explicitly, while the sheets
// that hold them still exist.
TformExport::~TformExport() {
    pageControl->OnChange = nullptr;
    // The images go with the dialog; the grids must not draw with them afterwards.
    if (ZK_standard_grid::CheckboxImages.images == imagesPredicate)
        ZK_standard_grid::CheckboxImages = {};
    previewFrame.reset();
    columnsFrame.reset();
}

void TformExport::guarded(const char* what, const std::function<void()>& command) {
    cpp::guarded(what, command, {pluginId, u"Metrolis"});
}

void TformExport::buildActions() {
    actions = new TActionList(this);
    // The dialog owns each action, and the handler keeps its own copy of the command, so the
    // callable passed in may be a temporary. Every command made here runs inside the guard.
    auto action = [this](const char16_t* name, TShortCut key, std::function<void()> run) {
        auto* a = new TAction(this);
        a->SetName(name);
        a->ShortCut = key;
        a->OnExecute = [this, run = std::move(run)](TObject*) {
            guarded("report command", run);
        };
        a->SetActionList(actions);
        return a;
    };
    constexpr TShiftState ctrl = ssCtrl, ctrlShift = ssCtrl | ssShift;
    actionNextTab = action(u"actionNextTab", ShortCut(VK_RIGHT, ctrlShift), [this] { nextPage(); });
    actionPrevTab = action(u"actionPrevTab", ShortCut(VK_LEFT, ctrlShift), [this] { previousPage(); });
    actionExport =
        action(u"actionExport", ShortCut('E', ctrl), [this] { onPreview(&gui::TformPreview::saveToExcel); });
    actionRefresh =
        action(u"actionRefresh", ShortCut('R', ctrl), [this] { onPreview(&gui::TformPreview::regenerate); });
    actionAdd =
        action(u"actionAdd", ShortCut(VK_INSERT, 0), [this] { onColumns(&gui::TformColumns::actionAdd); });
    actionRemove = action(u"actionRemove", ShortCut(VK_DELETE, 0),
                          [this] { onColumns(&gui::TformColumns::actionRemove); });
    // Whether Delete is taken depends on the active page and the focused control, so it is worked
    // out again on each action update instead of being set once.
    actionRemove->OnUpdate = [this](TObject*) {
        updateRemove();
    };
    actionMoveUp = action(u"actionMoveUp", ShortCut(VK_UP, ctrl),
                          [this] { onColumns(&gui::TformColumns::actionMoveUp); });
    actionMoveDown = action(u"actionMoveDown", ShortCut(VK_DOWN, ctrl),
                            [this] { onColumns(&gui::TformColumns::actionMoveDown); });
    actionAdjustWidth = action(u"actionAdjustWidth", ShortCut('W', ctrl),
                               [this] { onPreview(&gui::TformPreview::adjustColumnWidths); });
    actionExpand = action(u"actionExpand", ShortCut('E', ctrlShift),
                          [this] { onPreview(&gui::TformPreview::expandAll); });
    actionCollapse = action(u"actionCollapse", ShortCut('C', ctrlShift),
                            [this] { onPreview(&gui::TformPreview::collapseAll); });
    actionOptions = action(u"actionOptions", ShortCut('O', ctrl),
                           [this] { onPreview(&gui::TformPreview::toggleOptionsPanel); });
    // The library and matching commands have no effect, but their keys are theirs.
    for (auto [name, key] : {std::pair{u"actionLoadFromLibrary", ShortCut('L', ctrl)},
                             std::pair{u"actionSaveToLibrary", ShortCut('S', ctrl)},
                             std::pair{u"actionShowMatched", ShortCut('M', ctrl)},
                             std::pair{u"actionShowUnmatched", ShortCut('N', ctrl)}})
        action(name, key, [] {});
}

// Draws the check box pictures in code and installs them for the grids. The list gets 8 + 3 = 11
// images: 0 to 7 are plain white fillers that bring the check boxes to their indexes, 8 is an
// empty box, 9 a ticked one and 10 one with a filled square. The indexes handed to the grids must
// match this drawing order.
void TformExport::makeCheckboxImages() {
    constexpr int Size = 13, FirstCheckbox = 8;
    imagesPredicate = new TImageList(this);
    imagesPredicate->SetName(u"imagesPredicate");
    imagesPredicate->SetSize(Size, Size);
    for (int i = 0; i < FirstCheckbox + 3; ++i) {
        TObjectPtr<TBitmap> b = NewObject<TBitmap>();
        b->SetSize(Size, Size);
        TCanvas* c = b->Canvas();
        c->Brush()->SetColor(clWhite);
        c->FillRect(TRect(0, 0, Size, Size));
        if (i >= FirstCheckbox) {
            c->Pen()->SetColor(TColor(0x707070));
            // The box is drawn while the brush is still white, which leaves its inside white; the
            // green set afterwards affects only the tick or the square.
            c->Rectangle(0, 0, Size, Size);
            c->Brush()->SetColor(TColor(0x2E7D32));
            c->Pen()->SetColor(TColor(0x2E7D32));
            if (i == FirstCheckbox + 1) {
                c->Polyline({TPoint(3, 6), TPoint(5, 9), TPoint(10, 3)});
                // The same tick one pixel lower, which makes the stroke thicker.
                c->Polyline({TPoint(3, 7), TPoint(5, 10), TPoint(10, 4)});
            }
            // The right and bottom edges are exclusive, so the square covers pixels 3 to 9 and
            // leaves three pixels free on every side of the 13-pixel image.
            if (i == FirstCheckbox + 2)
                c->Rectangle(3, 3, 10, 10);
        }
        imagesPredicate->Add(b.get());
    }
    // The grids draw check boxes with these from now on, every grid of the library.
    ZK_standard_grid::CheckboxImages = {imagesPredicate, FirstCheckbox, FirstCheckbox + 1, FirstCheckbox + 2};
}

// Takes a method of the preview frame and does nothing while another page is active, so the
// preview shortcuts have no effect there.
void TformExport::onPreview(void (gui::TformPreview::*command)()) {
    if (previewActive())
        (previewFrame.get()->*command)();
}

// Takes a pointer to one of the frame's action members, not to a method, so the shortcut runs the
// same action as the frame's own controls.
void TformExport::onColumns(TAction* gui::TformColumns::*command) {
    if (columnsActive())
        (columnsFrame.get()->*command)->Execute();
}

void TformExport::updateRemove() {
    // Off where it removes nothing (the preview page), so that Delete reaches the focused edit there.
    TWinControl* focused = Screen->ActiveControl();
    // The class is compared exactly, so a control derived from ZK_combo would not count as a unit
    // drop-down. Having no focused control leaves the action enabled on the columns page.
    actionRemove->Enabled =
        columnsActive() && !(focused && &focused->ClassInfo() == &ZK_combo::StaticClassInfo());
}

// Gives -1 when no page is active. The callers rely on this: nextPage then computes 0 and goes to
// the first page.
int TformExport::activePageIndex() const {
    for (int i = 0; i < pageControl->PageCount(); ++i)
        if (pageControl->Pages(i) == pageControl->ActivePage())
            return i;
    return -1;
}

void TformExport::setActivePageIndex(int index) {
    if (index >= 0 && index < pageControl->PageCount())
        pageControl->SetActivePage(pageControl->Pages(index));
}

// Wraps around at the end: with three pages, index 2 gives 3, which is past the last page and
// becomes 0.
void TformExport::nextPage() {
    int next = activePageIndex() + 1;
    setActivePageIndex(next >= pageControl->PageCount() ? 0 : next);
}

// Wraps the other way: with three pages, index 0 gives -1, which becomes 2.
void TformExport::previousPage() {
    int previous = activePageIndex() - 1;
    setActivePageIndex(previous < 0 ? pageControl->PageCount() - 1 : previous);
}

// Turning to the preview always posts a regeneration, which is how changes made on the columns
// page, or while the preview was not active, reach the rows.
void TformExport::pageChanged() {
    TcxTabSheet* page = pageControl->ActivePage();
    if (page == shownPage_)
        return;
    shownPage_ = page;
    if (page == sheetPreview)
        previewFrame->postRegenerate();
}

void TformExport::DoShow() {
    vcl_zk::Dialog::DoShow();
    guarded("report dialog", [this] {
        // The frame starts with a null selector, so it is set before refresh makes the frame
        // reload.
        columnsFrame->selector = &definition.selector;
        applyDesign();
        refresh(false);
        previewFrame->fitOptionsPanel();
    });
}

void TformExport::applyDesign() {
    vcl_zk::Dialog::applyDesign();
    // The preview frame is made late in the constructor and released in the destructor, so the
    // design may be applied while there is none.
    if (previewFrame)
        previewFrame->applyDesign();
}

void TformExport::refresh(bool post) {
    columnsFrame->reload();
    previewFrame->loadOptions(post);
}

// Marks the definition even when the preview is not active; pageChanged posts the regeneration
// later. On the active preview, existing rows are kept and only the controls are updated, while a
// sheet without rows is regenerated.
void TformExport::objectsChanged() {
    definition.needsRegeneration = true;
    if (!previewActive())
        return;
    if (!definition.sheet.root.first_child)
        previewFrame->postRegenerate();
    previewFrame->updateControls();
}

void TformExport::modelReplaced() {
    // Rows are dropped before objectsChanged, because that method looks at the sheet's first row
    // to decide whether to post a regeneration.
    previewFrame->dropRows();
    objectsChanged();
}

// In the Active and Selected modes the report's scope follows the selection, so a new selection
// makes the rows stale. In other modes the contents stay valid and the preview only moves to the
// matching row.
void TformExport::selectionChanged() {
    int32_t mode = definition.selector.Mode;
    if (mode == predicate::Active || mode == predicate::Selected)
        objectsChanged();
    else if (previewActive())
        previewFrame->selectCurrentProductRow();
}
