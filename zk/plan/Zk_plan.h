// The schedule control ZK::TPlan: a grid of columns over a tree of rows on the left and a time axis of days
// on the right, where each row shows its works as bars, summary brackets and milestones joined by links.
// The owner hands it a tree and fills works, links, cell texts and working days through events; the
// control keeps only what it needs to draw, scroll, hit-test and keep the selection across rebuilds.
#pragma once

#include "platform/vcl/Controls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Menus.h"
#include "zk/plan/Zk_plan_axis.h"
#include "zk/util/Cmpt_colors.h"
#include "zk/util/Smp_tree.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

// A node of the schedule's row tree; Data identifies the owner's object across rebuilds of the tree.
class Smp_Node_Ex : public Smp_Node {
public:
    uintptr_t Data = 0;
};

class TTimer;
class ZK_line_edit;
class ZK_number_edit;
class ZK_date_picker;

namespace ZK {

class TPlan;
class TRow;
class TRows;

enum TOption { opDrawWorks, opDrawLinks };
using Set = uint32_t; // bits by TOption
inline constexpr Set OptionBit(TOption option) {
    return 1u << option;
}

enum TLinkType : uint8_t { ltStart = 0, ltStop = 1 };
enum TEditorType : uint8_t {
    etNone = 0,
    etText = 1,
    etMultiLine = 2,
    etNumber = 3,
    etDateTime = 4,
    etBool = 5
};
extern const TTypeInfo TypeInfoTEditorType;
extern const TTypeInfo TypeInfoTOptions;

// One bar of a row, appended by the owner in OnGetWorks.
struct TWork {
    int Start = 0;
    int Stop = 0; // equal to Start: a milestone
    TColor Color = clWhite;
    uint8_t Kind = 0; // 0 a work, 1 a summary bracket, others drawn as works without the work popup
    TRow* Row = nullptr;
    uint32_t Id = 0;       // finds the selected work again after a rebuild; 0 never does
    uint32_t Data = 0;     // the owner's
    int EarliestStart = 0; // 0: none
    int Deadline = 0;      // 0: none
    bool Critical = false;

    bool IsMilestone() const { return Start == Stop; }
    bool IsVisible() const;
    void Invalidate() const;
    // The bar in client coordinates, moved by a number of days.
    TRect Rect(int offset) const;
    TPoint EndPoint(TLinkType end) const;
};

struct TLinkEnd {
    TLinkType Type = ltStart;
    int Day = 0;
    int Row = -1;      // -1: the row is not shown, which hides the link
    uint32_t Data = 0; // the owner's
    TWork* Work = nullptr;
};

struct TLink {
    TLinkEnd First, Second;
    int Lag = 0; // days from the first end to the arrow; may be negative
    TColor Color = clBlack;
    bool Highlighted = false; // set by the control: the link touches the selected work
    bool Error = false;
    TPlan* Plan = nullptr;
    bool SameRowDouble = false;
    bool Critical = false;
    bool MarkNonWorkingDays = false;
};

// The links of the control; it owns them.
class TLinks {
public:
    explicit TLinks(TPlan* plan) : Plan(plan) {}
    int Count() const { return int(items_.size()); }
    TLink* Item(int index) const { return items_[size_t(index)].get(); }
    // Takes the link.
    TLink* Add(TLink* link);
    void Clear();
    // Highlights the links of the work (none: no link) and repaints those whose flag changed.
    void HighlightFor(const TWork* work);

    TPlan* Plan;

private:
    std::vector<std::unique_ptr<TLink>> items_;
};

struct TLinkButton {
    TRect Rect;
    TLink* Link = nullptr;
};

// The clickable buttons of highlighted links, as the last painting placed them.
class TLinkButtons : public std::vector<TLinkButton> {
public:
    void Add(TLink* link, const TRect& rect) { push_back(TLinkButton{rect, link}); }
    TLink* LinkAt(int x, int y) const;
};

struct TDateLabel {
    TColor Color = clRed;
    double Date = 0.0;
};
using TDateLabels = std::vector<TDateLabel>;

// A typed cell value.
struct TEditorValue {
    TEditorType Type = etNone;
    UnicodeString Text;
    int32_t Number = 0;
    double Date = 0.0;
    bool Checked = false;
    // Values of an editor type differ by that type's member; two etNone values always differ.
    bool Differs(const TEditorValue& other) const;
};

class TColumn;

// Everything needed to draw, edit or hint one cell; the owner fills it in OnCellSetData.
struct TCell : TEditorValue {
    enum : uint16_t {
        coText = 0x0001,
        coFill = 0x0002,
        coOwnerBackground = 0x0004,
        coFrame = 0x0008,
        coRaised = 0x0020,
        coFocused = 0x0040,
        coCurrentRow = 0x0080,
        coReadOnly = 0x0100,
        coDefault = coText | coFill | coFrame,
    };
    TColumn* Column = nullptr;
    TRow* Row = nullptr;
    TRect Rect;
    TColor TextColor = clBlack;
    TColor Color = clWhite;
    uint32_t Format = 0; // DrawText flags
    TFontStyles FontStyle;
    uint16_t Options = coDefault;
};

// A scrolled range of positions with the first and last visible one, shown by a window scroll bar.
class TRange {
public:
    explicit TRange(TPlan* plan, int scrollBar) : ScrollBar(scrollBar), Plan(plan) {}
    virtual ~TRange() = default;
    virtual void Update() = 0;
    virtual int GetMin() const = 0;
    virtual int GetMax() const = 0;
    virtual void SetMin(int value) = 0;
    virtual void SetMax(int value) = 0;
    virtual void SetPosition(int value) = 0;
    void UpdateScrollBar();
    // Moves by a window scroll code (SB_LINEUP ... SB_BOTTOM) and hides the cell hint.
    void Scroll(int code, int position);

    int First = 0;
    int Last = 0;
    int ScrollBar; // SB_HORZ or SB_VERT
    bool ScrollBarShown = false;
    int Step = 1; // positions per line; for days, the days one DayWidth shows
    TPlan* Plan;
    // The sizes as the geometry uses them: at least 1, so that a zero or negative value set by the owner
    // never divides by zero.
    int UsedStep() const { return std::max(Step, 1); }
};

class TDays : public TRange {
public:
    explicit TDays(TPlan* plan);
    void Update() override;
    int GetMin() const override { return MinDay; }
    int GetMax() const override { return MaxDay; }
    void SetMin(int value) override;
    void SetMax(int value) override;
    void SetPosition(int value) override;

    int DayWidth = 19; // pixels per Step days
    int UsedDayWidth() const { return std::max(DayWidth, 1); }
    int Margin = 20; // an empty strip between the grid and the first day
    int MinDay = 0;
    int MaxDay = 0;
    uint8_t Scale = 1; // 1 days, 2 weeks, 3 months
};

class TRow {
public:
    TRow(Smp_Node_Ex* node, TRows* rows, int index);
    bool IsVisible() const;
    // The row's top in client coordinates, not limited to the window.
    int Top() const;
    TWork* WorkAt(int x);
    // The part of a work under x: 0 its start end, 1 its stop end, 2 inside, 3 none (work null).
    int HitWork(int x, int mode, TWork*& work);
    bool HasPlainWork() const;
    void InvalidateRow() const;
    void InvalidateRowDays() const;

    Smp_Node_Ex* Node; // not owned
    TRows* Rows;
    std::vector<TWork> Works;
    int Index;
    // The node's Data as it was when the row was built: a rebuild finds the current row again by it,
    // without reading the old node, which the owner may have freed with its old tree.
    uintptr_t NodeData;
};

class TRows : public TRange {
public:
    explicit TRows(TPlan* plan) : TRange(plan, 1) { NodeRows.reserve(8); }
    ~TRows() override { Clear(); }
    void Update() override;
    int GetMin() const override { return 0; }
    int GetMax() const override { return Count(); }
    void SetMin(int) override {}
    void SetMax(int) override {}
    void SetPosition(int value) override;

    int Count() const { return int(items_.size()); }
    TRow* operator[](int index) const { return items_[size_t(index)].get(); }
    TRow* Add(Smp_Node_Ex* node);
    void Clear();

    int RowHeight = 24;
    int UsedRowHeight() const { return std::max(RowHeight, 1); }
    int RowPadding = 4;
    // The row of each node, for the owner; the control never reads it.
    std::unordered_map<Smp_Node_Ex*, int> NodeRows;

private:
    std::vector<std::unique_ptr<TRow>> items_;
};

class TColumns;

class TColumn : public TCollectionItem {
public:
    explicit TColumn(TCollection* collection = nullptr);
    void Assign(const TPersistent* source) override;
    UnicodeString GetDisplayName() const override { return caption_; }

    const UnicodeString& Caption() const { return caption_; }
    void SetCaption(const UnicodeString& caption);
    const UnicodeString& Mask() const { return mask_; }
    void SetMask(const UnicodeString& mask);
    int Width() const { return width_; }
    void SetWidth(int width);
    bool DrawTree() const { return drawTree_; }
    void SetDrawTree(bool drawTree);
    bool Visible() const { return visible_; }
    void SetVisible(bool visible);

    // Width = DefaultWidth, or when that is 0 the wider of Caption and Mask (+ 4) in the control's font.
    virtual void ResetWidth();
    TColumn* NextVisible() const;
    TColumn* PreviousVisible(bool all) const;
    TColumns* Columns() const;

    int Left = 0; // computed for visible columns; a hidden column keeps its last
    int DefaultWidth = 0;
    bool DefaultVisible = true;
    TEditorType Editor = etNone;
    // The column whose visibility the column dialog toggles with this one; -1 none.
    int LinkedColumn = -1;

    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

private:
    UnicodeString caption_;
    UnicodeString mask_;
    int width_ = 64;
    bool drawTree_ = false;
    bool visible_ = true;
};

class TColumns : public TOwnedCollection {
public:
    explicit TColumns(TPlan* plan);
    TColumn* Items(int index) const { return static_cast<TColumn*>(TCollection::Items(index)); }
    TColumn* Add() { return static_cast<TColumn*>(TCollection::Add()); }
    TPlan* Plan() const;
    // From index 0 when all, else from FixedCount on; null when none is visible.
    TColumn* FirstVisible(bool all) const;
    TColumn* LastVisible(bool all) const;
    // Lets the user reorder, show and hide the columns in the column dialog; applied on OK.
    void ShowDialog();
    // Writes order, width and visibility per column ID as a binary value of the user's registry key
    // "Software\Zerkovan\Common"; a failure writes nothing and is not reported.
    void SaveLayout(const UnicodeString& valueName);

    int TotalWidth = 0; // the width of the grid part: where the days begin
    int HeaderHeight = 50;
    int MinWidth = 15;
    int FixedCount = 1;

    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

protected:
    // Lays the visible columns out from x 0 and repaints.
    void Update(TCollectionItem* item) override;
};

// The cell hint: a borderless white window with its text in one line, centred.
class THint : public THintWindow {
public:
    explicit THint(TComponent* owner = nullptr);
    VCL_CLASS_INFO(THint, THintWindow)

protected:
    void Paint() override;
};

// A rectangular clip region selected into a context for a scope.
class TClipRect {
public:
    TClipRect(HDC dc, int left, int top, int right, int bottom);
    ~TClipRect();
    TClipRect(const TClipRect&) = delete;
    TClipRect& operator=(const TClipRect&) = delete;
    void Set(int left, int top, int right, int bottom);

private:
    HDC dc_;
    HRGN region_ = nullptr;
};

class TPlan : public TCustomControl {
public:
    using TCellEvent = std::function<void(TObject* sender, TCell& cell)>;
    using TRowEvent = std::function<void(TObject* sender, TRow* row)>;
    using TLinksEvent = std::function<void(TObject* sender, TLinks& links)>;
    using TNodeVisibleEvent = std::function<void(TObject* sender, Smp_Node_Ex* node, bool& visible)>;
    using TSetLinkEvent = std::function<void(TObject* sender, TWork* firstWork, TLinkType firstType,
                                             TWork* secondWork, TLinkType secondType)>;
    using TMoveWorkEvent = std::function<void(TObject* sender, TWork* work, int offset)>;
    using TSelectWorkEvent = std::function<bool(TObject* sender, TWork* work)>;
    using TSelectCellEvent = std::function<bool(TObject* sender, TRow* row, TColumn* column)>;
    using TWorkingDayEvent = std::function<bool(TObject* sender, int day)>;
    using TNodeEvent = std::function<void(TObject* sender, Smp_Node_Ex* node)>;
    using TEditorExitEvent =
        std::function<bool(TObject* sender, TRow* row, TColumn* column, const TEditorValue& value)>;
    using TDrawBackgroundEvent =
        std::function<void(TObject* sender, TCanvas* canvas, const TRect& rect, TCell& cell)>;

    explicit TPlan(TComponent* owner = nullptr);
    ~TPlan() override;

    // Makes the node the root and rebuilds rows, works and links, keeping the current row and the
    // selected work; fires no selection events.
    void SetRoot(Smp_Node_Ex* node);
    bool SelectCell(TRow* row, TColumn* column);
    bool SelectWork(TWork* work);
    void MoveDown(int n);
    void MoveUp(int n);

    bool IsWorkingDay(int day) const;
    int DayToX(int day, bool clamp) const;
    int DayX(int day) const { return DayToX(day, true); }
    int RowY(int index) const;
    int XToDay(int x) const;
    int YToRowIndex(int y) const;
    TRow* RowAt(int y) const;
    TColumn* ColumnAt(int x) const;
    // The texts of the time axis for the current start date.
    TAxisLabels Axis() const { return TAxisLabels(StartDate); }

    void InvalidateColumnsPart();
    void InvalidateDaysPart();
    // Repaint requests never erase: every pixel comes from the off-screen picture.
    void InvalidateRect(int left, int top, int right, int bottom);
    void InvalidateAround(const TPoint& p1, const TPoint& p2);
    void InvalidateSquare(const TPoint& p, int d);
    void Invalidate() override;
    void ForEachVisibleRow(const std::function<void(TRow*)>& callback);
    // A cell of the row and column as painting, hints and editing start it.
    TCell MakeCell(TRow* row, TColumn* column, TColor color) const;

    // Published.
    ZK_Colors* Colors() const { return colors_.get(); }
    void SetColors(const ZK_Colors* colors);
    TColumns* Columns() const { return columns_.get(); }
    void SetColumns(const TColumns* columns);
    Set Options() const { return options_; }
    void SetOptions(Set options);
    enum TPopupSlot { ppWork, ppLink, ppPlan, ppDays, ppGrid, ppCount };
    TPopupMenu* Popup(int slot) const { return popups_[size_t(slot)]; }
    void SetPopup(int slot, TPopupMenu* menu);
    TCustomImageList* Images() const { return images_; }
    void SetImages(TCustomImageList* images);
    TCustomImageList* CheckImages() const { return checkImages_; }
    void SetCheckImages(TCustomImageList* images);
    enum TImageSlot { imLink, imPin, imChecked, imUnChecked, imDeadline, imCount };
    int ImageIndex(int slot) const { return imageIndexes_[size_t(slot)]; }
    void SetImageIndex(int slot, int index);

    TColor HeaderTop = clWhite, HeaderBottom = clWhite;
    TDays Days;
    TRows Rows;
    TLinks Links;
    Smp_Node_Ex* Root = nullptr;
    double StartDate = 0.0; // the date of day 0; 0.0 none
    bool Numbered = true;
    TDateLabels DateLabels;
    UnicodeString DateFormat = u"DD MMM YYYY";
    int PeriodFirst = 5, PeriodLast = 15;
    TColor PeriodColor = TColorOf(0x4FD091);
    bool PeriodShown = false;
    bool PaintSuspended = false;
    bool ContentDirty = false;
    uint8_t Mode =
        0; // mouse mode: 0 none, 1 link, 2 move work, 3 resize column, 4 move column, 5 day tip, 6 pan
    bool ReadOnly = false;

    TCellEvent OnCellSetData;
    TRowEvent OnGetWorks;
    TLinksEvent OnGetLinks;
    TNodeVisibleEvent OnGetNodeVisible;
    TSetLinkEvent OnSetLink;
    TMoveWorkEvent OnMoveWork;
    TSelectWorkEvent OnSelectWork;
    TSelectCellEvent OnSelectCell;
    TWorkingDayEvent OnWorkingDay;
    TNodeEvent OnTreeSign;
    TEditorExitEvent OnEditorExit;
    TDrawBackgroundEvent OnDrawBackground;

    // The link being drawn (mode 1).
    struct TLinkDrag {
        TLinkType EndType = ltStart;
        int OriginRow = 0, OriginDay = 0, TargetRow = 0, TargetDay = 0;
        bool Snapped = false;
    } LinkDrag;
    TPoint DownPoint;
    int AreaWidth = 0, AreaHeight = 0;
    TRow* CurrentRow = nullptr;
    TColumn* CurrentColumn = nullptr;
    TWork* SelectedWork = nullptr;
    TLink* LinkUnderMouse = nullptr;
    int MarkedDay = -1;
    bool PinShown = false;
    TLinkButtons LinkButtons;
    int ButtonWidth = 16;
    TRect ButtonRect;
    bool ButtonPressed = false, HeaderPressed = false;
    TColor DarkLine = clGray, LightLine = clSilver;
    UnicodeString LayoutValueName;
    TPoint MousePoint;
    // The move, resize and column-move state of the mouse modes: a moved work's offset in days and where
    // it was grabbed (from its Start's clamped x, and from its unclamped x); a resized column, its line
    // and where it was grabbed; a moved column, the column it goes to and the drop marker.
    int MoveOffset = 0, GrabOffset = 0, MoveGrab = 0;
    TColumn* ResizedColumn = nullptr;
    int ResizeX = 0, ResizeGrab = 0;
    TColumn* DraggedColumn = nullptr;
    TColumn* TargetColumn = nullptr;
    int DropX = 0;
    // Auto-scroll while a link is drawn near an edge: the timer exists only then.
    TTimer* Timer = nullptr;
    bool ScrollForward = false, ScrollVertical = false;
    // In-place editing: the open editor, the three editors made on first use, and the value it began with.
    TWinControl* Editor = nullptr;
    ZK_line_edit* TextEditor = nullptr;
    ZK_number_edit* NumberEditor = nullptr;
    ZK_date_picker* DatePicker = nullptr;
    TEditorValue EditValue;
    struct TDayTip {
        int Day = 0;
        UnicodeString Text;
        TColor Color = clWhite;
    } DayTip;
    int PanFirst = 0, PanX = 0;
    TRow* HintRow = nullptr;
    TColumn* HintColumn = nullptr;
    bool HintShown = false;
    THint* Hint() const { return hint_; }
    TBitmap* Buffer() const { return buffer_.get(); }

    // Interaction.
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void KeyDown(WORD& key, TShiftState shift) override;
    void KeyPress(char16_t& key) override;
    // Arrow keys, Tab and characters.
    UINT DialogCode() const override { return DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTCHARS; }
    void ShowPopup(int index, int x, int y, bool pin);
    // Opens the column's editor over the cell; key 0 is a click.
    void ShowEditor(TRow* row, TColumn* column, WORD key);
    // Closes the open editor, with apply handing its value to OnEditorExit, which may keep it open.
    void HideEditor(bool apply);
    void EditorKeyDown(WORD& key);
    void EditorKeyPress(char16_t& key);
    // Shows the cell's text in the hint window when the cell is too narrow for it.
    void ShowCellHint(TColumn* column, TRow* row);
    void HideCellHint();
    // The distance to the edge sets the pace: the nearer, the faster.
    void StartAutoScroll(int distance, bool forward, bool vertical);
    void StopAutoScroll();
    void AutoScrollTick();

    // Drawing: the off-screen picture and its parts.
    void PaintBuffer();
    void DrawHeaderCell(TColumn* column, bool first);
    void DrawRowCells(TRow* row);
    void DrawCell(TCell& cell);
    void DrawDaysBackground();
    void DrawDayScale(const TRect& rect);
    void DrawWeekScale(const TRect& rect);
    void DrawMonthScale(const TRect& rect);
    void DrawDateMarker(int day, TColor color);
    void DrawPeriod(int first, int last, TColor color);
    void DrawDayTip();
    void DrawPin();
    void DrawRowWorks(TRow* row);
    void DrawWork(const TWork& work);
    TColor DayColor(const TWork& work, int day) const;
    void DrawSelectionHandles(const TWork& work);
    void DrawLinks();
    void DrawLink(TLink* link);
    TColor LinkColor(const TLink& link) const;
    TRect LinkButtonRect(const TLink& link, bool useFirst) const;
    void DrawDragFeedback(HDC dc);
    // The one-pixel frame round the control: top and left in BorderLo, bottom and right in BorderHi.
    void DrawBorder(HDC dc);

    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

protected:
    void Resize() override;
    void Paint() override;
    void EraseBackground(HDC) override {}
    void WndProc(TMessage& message) override;
    void Notification(TComponent* component, TOperation operation) override;

private:
    void ColorsChanged();
    // A wheel turn (in WHEEL_DELTA units): moves the current row, or with Ctrl scrolls the days.
    void MouseWheel(int delta);
    // The first press on the header, on a row or elsewhere.
    bool HeaderDown(TMouseButton button, TColumn* column, int x, int y);
    bool RowDown(TMouseButton button, TRow* row, TColumn* column, int x, int y);
    void SetCursorIfChanged(TCursor cursor);
    // A text of the time axis: black, no side margin, one line centred both ways.
    void DrawHeaderText(const TRect& rect, const UnicodeString& text);
    // The lines under both halves of the time axis header.
    void DrawHeaderLines();
    void DrawLinkPath(int route, TLink& link, int v, int xEnd, TPoint p1, TPoint p0);
    void MarkNonWorkingRun(int x, int y, TLink& link);
    // The bottom of the days background: the window's, or the end of the rows when they end above it.
    int DaysBottom() const;
    bool RowsEndInside() const { return Rows.Last == Rows.Count(); }

    std::unique_ptr<ZK_Colors> colors_;
    std::unique_ptr<TColumns> columns_;
    Set options_ = OptionBit(opDrawWorks) | OptionBit(opDrawLinks);
    TPopupMenu* popups_[ppCount] = {};
    TCustomImageList* images_ = nullptr;
    TCustomImageList* checkImages_ = nullptr;
    int imageIndexes_[imCount] = {-1, -1, -1, -1, -1};
    THint* hint_ = nullptr;
    std::unique_ptr<TBitmap> buffer_;
    TCanvas* bufferCanvas_ = nullptr;
};

} // namespace ZK
