/*
 * Builds the schedule's model from the owner's events, keeps the selection valid, lays out the
 * columns and turns changes into repaint requests. SetRoot walks the tree, asks for the works of
 * each row it keeps and then for the links, and updates the row range last. Column setters report
 * through Changed, and TColumns::Update recomputes TotalWidth, the border between grid and days
 * that the invalidation methods also use. Current row, selected work and link under the mouse are
 * raw pointers into Rows and Links, so they have to be dropped or found again whenever those lists
 * are emptied.
 */
#include "zk/plan/Zk_plan.h"

#include "platform/win/Win_scroll.h"
#include "zk/util/Zk_published.h"

#include <algorithm>

namespace ZK {

// The names follow the enum's values 0 to 5, so etNumber, 3, is the fourth name. A new enum value
// needs its name at the matching place.
const TTypeInfo TypeInfoTEditorType(tkEnumeration, "TEditorType",
                                    {"etNone", "etText", "etMultiLine", "etNumber", "etDateTime", "etBool"});
static const TTypeInfo TypeInfoTOption(tkEnumeration, "TOption", {"opDrawWorks", "opDrawLinks"});
// The set has no names of its own: its bits are numbered by TOption, so opDrawLinks, 1, stands for
// the bit value 2.
const TTypeInfo TypeInfoTOptions(tkSet, "Set", {}, &TypeInfoTOption);

// ---- values, links and buttons

bool TEditorValue::Differs(const TEditorValue& other) const {
    if (Type != other.Type)
        return true;
    // Members that belong to another type are ignored, so leftover Text in a number value makes no
    // difference.
    switch (Type) {
    case etText:
    case etMultiLine:
        return Text != other.Text;
    case etNumber:
        return Number != other.Number;
    case etDateTime:
        // Dates compare as exact doubles, so a difference in the time of day counts as well.
        return Date != other.Date;
    case etBool:
        return Checked != other.Checked;
    default:
        return true;
    }
}

// Each link is held by its own unique_ptr, so the returned address stays valid while the list
// grows, until Clear.
TLink* TLinks::Add(TLink* link) {
    items_.emplace_back(link);
    return link;
}

void TLinks::Clear() {
    items_.clear();
    // The pointer may lead to a link that has just been destroyed.
    Plan->LinkUnderMouse = nullptr;
}

void TLinks::HighlightFor(const TWork* work) {
    bool changed = false;
    for (auto& link : items_) {
        // Without the test for a null work, a link whose end has a null Work would light up when
        // nothing is selected.
        bool on = work && (link->First.Work == work || link->Second.Work == work);
        if (link->Highlighted != on) {
            link->Highlighted = on;
            changed = true;
        }
    }
    // One request for the whole days part covers any number of changed links, and none is made
    // when the flags stay as they were.
    if (changed)
        Plan->InvalidateDaysPart();
    Plan->LinkUnderMouse = nullptr;
}

// Where buttons overlap, the one added first wins.
TLink* TLinkButtons::LinkAt(int x, int y) const {
    for (const TLinkButton& b : *this)
        if (b.Rect.Contains(TPoint(x, y)))
            return b.Link;
    return nullptr;
}

// ---- rows and works

TRow::TRow(Smp_Node_Ex* node, TRows* rows, int index)
    : Node(node), Rows(rows), Index(index), NodeData(node ? node->Data : 0) {}

bool TRow::IsVisible() const {
    return Rows->First <= Index && Index <= Rows->Last;
}

// Rows above the first visible one get a top less than HeaderHeight, possibly negative. With a
// header of 50, rows of 24 and First 3, row 5 starts at 50 + 2 * 24 = 98 and row 2 at 26.
int TRow::Top() const {
    return Rows->Plan->Columns()->HeaderHeight + (Index - Rows->First) * Rows->UsedRowHeight();
}

bool TRow::HasPlainWork() const {
    return std::any_of(Works.begin(), Works.end(), [](const TWork& w) { return w.Kind == 0; });
}

// Starts one pixel above the row's top and reaches across grid and days. It goes through
// InvalidateRect and so leaves ContentDirty unchanged.
void TRow::InvalidateRow() const {
    TPlan* plan = Rows->Plan;
    plan->InvalidateRect(0, Top() - 1, plan->AreaWidth, Top() + Rows->UsedRowHeight());
}

void TRow::InvalidateRowDays() const {
    TPlan* plan = Rows->Plan;
    plan->InvalidateRect(plan->Columns()->TotalWidth, Top(), plan->AreaWidth, Top() + Rows->UsedRowHeight());
}

// The count before the insertion is the new row's index. A node added twice gets two rows, and
// NodeRows then holds the later one. Rows are allocated one by one, so their addresses stay valid
// as the list grows.
TRow* TRows::Add(Smp_Node_Ex* node) {
    int index = Count();
    items_.push_back(std::make_unique<TRow>(node, this, index));
    NodeRows[node] = index;
    return items_.back().get();
}

// Destroys the rows together with the works inside them. A caller that goes on using the control
// must first drop its TRow and TWork pointers, as SetRoot does.
void TRows::Clear() {
    NodeRows.clear();
    items_.clear();
}

bool TWork::IsVisible() const {
    const TDays& days = Row->Rows->Plan->Days;
    // Both ranges include their ends. With days 10 to 20 shown, a work from 5 to 10 is visible and
    // one from 21 to 25 is not.
    return Start <= days.Last && Stop >= days.First;
}

void TWork::Invalidate() const {
    // A work not yet tied to a row has a null Row and is skipped. The request covers the whole
    // days part, not just the bar.
    if (Row && Row->IsVisible() && IsVisible())
        Row->Rows->Plan->InvalidateDaysPart();
}

// ---- columns

const TClassInfo& TColumn::StaticClassInfo() {
    using P = Published<TColumn>;
    // Setting Caption or Mask also resets the width, so a Width must be set after them to last;
    // the list holds them in that order.
    static const TClassInfo info(
        "TColumn", &TCollectionItem::StaticClassInfo(),
        {[] {
             TPropInfo p = P::Base("Caption", &TypeInfoUnicodeString);
             p.GetStr = [](const TObject& o) {
                 return static_cast<const TColumn&>(o).Caption();
             };
             p.SetStr = [](TObject& o, const UnicodeString& v) {
                 static_cast<TColumn&>(o).SetCaption(v);
             };
             return p;
         }(),
         [] {
             TPropInfo p = P::Base("Mask", &TypeInfoUnicodeString);
             p.GetStr = [](const TObject& o) {
                 return static_cast<const TColumn&>(o).Mask();
             };
             p.SetStr = [](TObject& o, const UnicodeString& v) {
                 static_cast<TColumn&>(o).SetMask(v);
             };
             return p;
         }(),
         zk_int<TColumn>(
             "Width", NoDefault, [](const TColumn& c) { return c.Width(); },
             [](TColumn& c, int v) { c.SetWidth(v); }),
         zk_bool<TColumn>(
             "DrawTree", false, [](const TColumn& c) { return c.DrawTree(); },
             [](TColumn& c, bool v) { c.SetDrawTree(v); }),
         zk_bool<TColumn>(
             "Visible", true, [](const TColumn& c) { return c.Visible(); },
             [](TColumn& c, bool v) { c.SetVisible(v); }),
         P::Enum("Editor", &TColumn::Editor, &TypeInfoTEditorType, etNone),
         // The default is the value a new column has, so that a link to column 0 is stored.
         P::Integer("LinkedColumn", &TColumn::LinkedColumn, -1)});
    return info;
}

TColumn::TColumn(TCollection* collection) : TCollectionItem(collection) {}

TColumns* TColumn::Columns() const {
    return static_cast<TColumns*>(Collection());
}

void TColumn::Assign(const TPersistent* source) {
    auto* other = dynamic_cast<const TColumn*>(source);
    if (!other) {
        TCollectionItem::Assign(source);
        return;
    }
    // The fields are copied directly because SetCaption and SetMask would call ResetWidth and
    // replace the width. TotalWidth is not adjusted here either, so Changed at the end is what
    // brings the layout up to date.
    caption_ = other->caption_;
    mask_ = other->mask_;
    width_ = other->width_;
    drawTree_ = other->drawTree_;
    visible_ = other->visible_;
    DefaultWidth = other->DefaultWidth;
    DefaultVisible = other->DefaultVisible;
    Editor = other->Editor;
    LinkedColumn = other->LinkedColumn;
    Changed(true);
}

void TColumn::SetCaption(const UnicodeString& caption) {
    if (caption_ == caption)
        return;
    caption_ = caption;
    // A width set earlier is given up here: the column goes back to DefaultWidth, or is measured
    // anew when that is 0. Setting an equal caption returns before this and keeps the width.
    ResetWidth();
}

void TColumn::SetMask(const UnicodeString& mask) {
    if (mask_ == mask)
        return;
    mask_ = mask;
    ResetWidth();
}

void TColumn::SetWidth(int width) {
    if (width_ == width)
        return;
    // Needs the old width_, so it comes before the assignment. A total of 200 becomes 216 when a
    // visible column grows from 64 to 80. Hidden columns add nothing to the total.
    if (visible_ && Columns())
        Columns()->TotalWidth += width - width_;
    width_ = width;
    Changed(false);
}

void TColumn::SetVisible(bool visible) {
    if (visible_ == visible)
        return;
    // Adds or removes the column's present width. SetWidth leaves the total alone while a column
    // is hidden, so a width changed in that time is counted here, once, when the column is shown.
    if (Columns())
        Columns()->TotalWidth += visible ? width_ : -width_;
    visible_ = visible;
    Changed(false);
}

void TColumn::SetDrawTree(bool drawTree) {
    if (drawTree_ == drawTree)
        return;
    drawTree_ = drawTree;
    Changed(false);
}

void TColumn::ResetWidth() {
    // Measuring needs the control's font. A column with no control and no default width therefore
    // gets the width 0.
    if (DefaultWidth != 0 || !Columns() || !Columns()->Plan()) {
        SetWidth(DefaultWidth);
        return;
    }
    // The widest line of each text, broken at words with no width limit.
    HDC dc = CreateCompatibleDC(nullptr);
    // A new memory context holds a default font, so the control's font must be selected before
    // measuring. The previous object is kept to be put back.
    HGDIOBJ old = SelectObject(dc, Columns()->Plan()->Font()->Handle());
    auto measure = [dc](const UnicodeString& text) {
        RECT r{0, 0, 0x7FFFFFF, 0};
        // DT_CALCRECT only measures and draws nothing. DT_NOPREFIX makes an ampersand count as an
        // ordinary character.
        DrawTextW(dc, text.c_str(), text.Length(), &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
        return int(r.right - r.left);
    };
    // A caption 50 pixels wide and a mask 72 wide give a width of 76.
    int width = std::max(measure(caption_), measure(mask_)) + 4;
    // The font must not stay selected in a context that is being deleted, and it still belongs to
    // the control.
    SelectObject(dc, old);
    DeleteDC(dc);
    SetWidth(width);
}

TColumn* TColumn::NextVisible() const {
    const TColumns* columns = Columns();
    for (int i = Index() + 1; columns && i < columns->Count(); ++i)
        if (columns->Items(i)->Visible())
            return columns->Items(i);
    return nullptr;
}

TColumn* TColumn::PreviousVisible(bool all) const {
    const TColumns* columns = Columns();
    // With FixedCount 1, the column at index 1 has no previous one unless all is true.
    int lowest = all ? 0 : columns->FixedCount;
    for (int i = Index() - 1; columns && i >= lowest; --i)
        if (columns->Items(i)->Visible())
            return columns->Items(i);
    return nullptr;
}

const TClassInfo& TColumns::StaticClassInfo() {
    static const TClassInfo info("TColumns", &TOwnedCollection::StaticClassInfo());
    return info;
}

TColumns::TColumns(TPlan* plan) : TOwnedCollection(plan, ItemClass<TColumn>()) {}

TPlan* TColumns::Plan() const {
    // The constructor passes a TPlan as the owner, which is what makes this cast valid.
    return static_cast<TPlan*>(Owner());
}

TColumn* TColumns::FirstVisible(bool all) const {
    for (int i = all ? 0 : FixedCount; i < Count(); ++i)
        if (Items(i)->Visible())
            return Items(i);
    return nullptr;
}

TColumn* TColumns::LastVisible(bool all) const {
    for (int i = Count() - 1; i >= (all ? 0 : FixedCount); --i)
        if (Items(i)->Visible())
            return Items(i);
    return nullptr;
}

// The changed item is ignored and the whole layout computed afresh, since one width moves every
// visible column to its right. Widths of 100, 50 (hidden) and 80 give Left 0 and 100 for the
// visible two and a total of 180.
void TColumns::Update(TCollectionItem*) {
    int x = 0;
    for (int i = 0; i < Count(); ++i) {
        TColumn* c = Items(i);
        if (c->Visible()) {
            c->Left = x;
            x += c->Width();
        }
    }
    // Set before the control is told, because InvalidateColumnsPart takes the width of its
    // rectangle from it.
    TotalWidth = x;
    if (TPlan* plan = Plan()) {
        // The days start where the grid ends, so their visible span follows the grid's width.
        plan->Days.Update();
        plan->InvalidateColumnsPart();
    }
}

// ---- the control

const TClassInfo& TPlan::StaticClassInfo() {
    auto image = [](const char* name, int slot) {
        return zk_int<TPlan>(
            name, -1, [slot](const TPlan& p) { return p.ImageIndex(slot); },
            [slot](TPlan& p, int v) { p.SetImageIndex(slot, v); });
    };
    auto object = [](const char* name, TPersistent* (*get)(const TPlan&)) {
        TPropInfo p = Published<TPlan>::Base(name, &TypeInfoClass);
        // There is a getter but no setter: the control keeps the same Colors and Columns objects
        // for its whole life, so their contents are changed in place.
        p.GetObj = [get](const TObject& o) -> TObject* {
            return get(static_cast<const TPlan&>(o));
        };
        return p;
    };
    // The defaults must match the initial member values: 1 | 2 = 3 for options_ and -1 for the
    // image indexes. A value equal to its default is not stored, so a mismatch would change it on
    // loading.
    static const TClassInfo info(
        "TPlan", &TCustomControl::StaticClassInfo(),
        {object("Colors", [](const TPlan& p) -> TPersistent* { return p.Colors(); }),
         object("Columns", [](const TPlan& p) -> TPersistent* { return p.Columns(); }),
         zk_ordinal<TPlan>(
             "Options", &TypeInfoTOptions, int32_t(OptionBit(opDrawWorks) | OptionBit(opDrawLinks)),
             [](const TPlan& p) { return int64_t(p.Options()); },
             [](TPlan& p, int64_t v) { p.SetOptions(Set(v)); }),
         image("LinkImage", imLink), image("PinImage", imPin), image("CheckedImage", imChecked),
         image("UnCheckedImage", imUnChecked), image("DeadlineImage", imDeadline)});
    return info;
}

TPlan::TPlan(TComponent* owner)
    : TCustomControl(owner), Days(this), Rows(this), Links(this), colors_(std::make_unique<ZK_Colors>()),
      columns_(std::make_unique<TColumns>(this)), buffer_(std::make_unique<TBitmap>()) {
    bufferCanvas_ = buffer_->Canvas();
    colors_->OnChange = [this](TObject*) {
        ColorsChanged();
    };
    // The control is the hint window's owner and frees it with its other components, so the
    // destructor does not delete it.
    hint_ = new THint(this);
    SetColor(clWhite);
    SetParentColor(false);
    // Called directly to give the header and line colours their first values, before any change
    // event has come.
    ColorsChanged();
}

TPlan::~TPlan() {
    // Done in the destructor's body, where columns_ still exists. With no value name, no layout is
    // saved.
    if (!LayoutValueName.empty())
        columns_->SaveLayout(LayoutValueName);
    // The popups and image lists of other owners must not call back into a control that is gone.
    for (TPopupMenu* menu : popups_)
        if (menu)
            menu->RemoveFreeNotification(this);
    for (TCustomImageList* list : {images_, checkImages_})
        if (list)
            list->RemoveFreeNotification(this);
    Links.Clear();
    Rows.Clear();
}

// Derives the header and line colours from the colour set. It has to run again after each change,
// as these members are copies.
void TPlan::ColorsChanged() {
    colors_->getGradientColors(HeaderTop, HeaderBottom);
    DarkLine = shade_color(colors_->GradientHi(), -15);
    LightLine = colors_->GradientHi();
    Invalidate();
}

// Copies from the given object and does not take it over; it stays the caller's.
void TPlan::SetColors(const ZK_Colors* colors) {
    colors_->Assign(colors);
    Invalidate();
}

void TPlan::SetColumns(const TColumns* columns) {
    columns_->Assign(columns);
    Invalidate();
}

void TPlan::SetOptions(Set options) {
    if (options_ == options)
        return;
    options_ = options;
    Invalidate();
}

// The slot must be a TPopupSlot below ppCount, as it is not checked. The menu is not owned: the
// free notification lets Notification clear the slot when the menu is destroyed first.
void TPlan::SetPopup(int slot, TPopupMenu* menu) {
    TPopupMenu*& current = popups_[size_t(slot)];
    if (current == menu)
        return;
    if (current)
        current->RemoveFreeNotification(this);
    current = menu;
    if (menu)
        menu->FreeNotification(this);
}

// The list is not owned, and null is allowed. The free notification makes the control forget it
// when its owner destroys it.
void TPlan::SetImages(TCustomImageList* images) {
    if (images_ == images)
        return;
    if (images_)
        images_->RemoveFreeNotification(this);
    images_ = images;
    if (images)
        images->FreeNotification(this);
    Invalidate();
}

void TPlan::SetCheckImages(TCustomImageList* images) {
    if (checkImages_ == images)
        return;
    if (checkImages_)
        checkImages_->RemoveFreeNotification(this);
    checkImages_ = images;
    if (images)
        images->FreeNotification(this);
    Invalidate();
}

void TPlan::SetImageIndex(int slot, int index) {
    if (imageIndexes_[size_t(slot)] == index)
        return;
    imageIndexes_[size_t(slot)] = index;
    Invalidate();
}

void TPlan::Notification(TComponent* component, TOperation operation) {
    TCustomControl::Notification(component, operation);
    if (operation != opRemove)
        return;
    // The loop does not stop at a match, because one menu may stand in several slots. Only
    // addresses are compared, since the component is already being destroyed.
    for (TPopupMenu*& menu : popups_)
        if (menu == component)
            menu = nullptr;
    if (images_ == component)
        images_ = nullptr;
    if (checkImages_ == component)
        checkImages_ = nullptr;
}

void TPlan::SetRoot(Smp_Node_Ex* node) {
    Root = node;
    // Stays set while the rows, works and links are half built and the owner's events run.
    PaintSuspended = true;
    // Only the pointer and the copy of the old node's Data are kept: the old tree may be gone already.
    Smp_Node_Ex* oldNode = CurrentRow ? CurrentRow->Node : nullptr;
    uintptr_t oldData = CurrentRow ? CurrentRow->NodeData : 0;
    // Copied now, because Rows.Clear destroys the work that holds it.
    uint32_t oldWorkId = SelectedWork ? SelectedWork->Id : 0;
    // This pointer, CurrentRow and HintRow lead into the rows about to be destroyed, so they are
    // reset before Rows.Clear and before any event can read them.
    SelectedWork = nullptr;
    CurrentRow = nullptr;
    MarkedDay = -1;
    HintRow = nullptr;
    Rows.Clear();
    Links.Clear();
    // A null root leaves no rows, links, current row or selected work. CurrentColumn is kept.
    if (Root) {
        for (Smp_Node* n = Root; n; n = n->next_visible()) {
            auto* candidate = static_cast<Smp_Node_Ex*>(n);
            bool visible = true;
            // A node is shown unless the event clears the flag. Refusing one does not skip its
            // descendants: next_visible goes on to them and each is asked about in turn.
            if (OnGetNodeVisible)
                OnGetNodeVisible(this, candidate, visible);
            if (!visible)
                continue;
            TRow* row = Rows.Add(candidate);
            if (OnGetWorks)
                OnGetWorks(this, row);
            // The works live in this row, whatever the owner left in their Row.
            for (TWork& w : row->Works)
                w.Row = row;
            // With a Data the old node is known by it alone: a freed node's address may be reused.
            if (oldData != 0 ? candidate->Data == oldData : candidate == oldNode) {
                CurrentRow = row;
                // If several nodes match, the last one wins. Dropping a work found in an earlier
                // match keeps the selected work inside the current row.
                SelectedWork = nullptr;
                if (oldWorkId != 0)
                    for (TWork& w : row->Works)
                        if (w.Id == oldWorkId) {
                            // Points into the row's Works vector, so it is valid only until works
                            // are added to or removed from that row.
                            SelectedWork = &w;
                            break;
                        }
            }
        }
        if (!CurrentRow && Rows.Count() > 0)
            CurrentRow = Rows[0];
        // A column chosen earlier survives the rebuild. Otherwise the first visible one after the
        // fixed columns is taken, unless a work holds the selection.
        if (!CurrentColumn && !SelectedWork)
            CurrentColumn = columns_->FirstVisible(false);
        if (OnGetLinks) {
            // Asked for after the rows, because link ends refer to rows and works that must exist
            // by then. The highlighting in turn needs both the links and the restored selection.
            OnGetLinks(this, Links);
            Links.HighlightFor(SelectedWork);
        }
    }
    PaintSuspended = false;
    Rows.Update();
}

bool TPlan::SelectCell(TRow* row, TColumn* column) {
    // A refusal changes nothing, so the old cell stays current.
    if (OnSelectCell && !OnSelectCell(this, row, column))
        return false;
    if (CurrentRow)
        CurrentRow->InvalidateRow();
    CurrentRow = row;
    CurrentColumn = column;
    if (row) {
        // A row at or past Last counts as not fully shown and is scrolled in. With First 0 and
        // Last 10, row 12 asks for position 12 + 0 - 10 + 1 = 3, while row 9 is only repainted.
        if (row->Index < Rows.First)
            Rows.Scroll(SB_THUMBPOSITION, row->Index);
        else if (row->Index < Rows.Last)
            row->InvalidateRow();
        else
            Rows.Scroll(SB_THUMBPOSITION, row->Index + Rows.First - Rows.Last + 1);
    }
    return true;
}

bool TPlan::SelectWork(TWork* work) {
    if (OnSelectWork && !OnSelectWork(this, work))
        return false;
    // The old work is repainted before the pointer moves on, to remove its selection marks.
    if (SelectedWork)
        SelectedWork->Invalidate();
    SelectedWork = work;
    if (work) {
        // Scrolls only when the work lies wholly outside the visible days. With days 10 to 40
        // shown, a work from 2 to 5 asks for position 4, and one from 50 to 55 for 50 + 10 - 40 +
        // 1 = 21.
        if (work->Stop < Days.First)
            Days.Scroll(SB_THUMBPOSITION, work->Stop - 1);
        else if (Days.Last < work->Start)
            Days.Scroll(SB_THUMBPOSITION, work->Start + Days.First - Days.Last + 1);
        else
            work->Invalidate();
    }
    // Runs after SelectedWork is set; a null work switches every highlight off.
    Links.HighlightFor(SelectedWork);
    return true;
}

void TPlan::MoveDown(int n) {
    if (!CurrentRow || CurrentRow->Index >= Rows.Count() - 1)
        return;
    // OnSelectWork is called with a null work here, so a handler has to accept one.
    if (SelectedWork)
        SelectWork(nullptr);
    // The step stops at the last row: with 12 rows, row 8 moved by 10 ends at 11.
    SelectCell(Rows[std::min(Rows.Count() - 1, CurrentRow->Index + n)], CurrentColumn);
}

void TPlan::MoveUp(int n) {
    if (!CurrentRow || CurrentRow->Index <= 0)
        return;
    if (SelectedWork)
        SelectWork(nullptr);
    // Stops at the first row: row 3 moved by 10 ends at 0.
    SelectCell(Rows[std::max(0, CurrentRow->Index - n)], CurrentColumn);
}

TCell TPlan::MakeCell(TRow* row, TColumn* column, TColor color) const {
    TCell cell;
    cell.Column = column;
    cell.Row = row;
    int top = row ? row->Top() : 0;
    // Without a column the rectangle has no width, and without a row it starts at 0, though it
    // keeps a row's height.
    cell.Rect = TRect(column ? column->Left : 0, top, column ? column->Left + column->Width() : 0,
                      top + Rows.UsedRowHeight());
    cell.Color = color;
    return cell;
}

// The callback runs before the test, so one row below the window is included. With a height of
// 100, a header of 50 and rows of 24, the tops are 50, 74, 98 and 122, and the last of these still
// gets its call. The row is read again afterwards, so the callback must not rebuild the rows.
void TPlan::ForEachVisibleRow(const std::function<void(TRow*)>& callback) {
    for (int i = std::max(Rows.First, 0); i < Rows.Count(); ++i) {
        TRow* row = Rows[i];
        callback(row);
        if (row->Top() > AreaHeight)
            break;
    }
}

// ---- invalidation

void TPlan::InvalidateRect(int left, int top, int right, int bottom) {
    // Asking for Handle would create the window, so nothing is requested until one exists.
    if (!HandleAllocated())
        return;
    RECT r{left, top, right, bottom};
    ::InvalidateRect(Handle(), &r, FALSE);
}

void TPlan::InvalidateAround(const TPoint& p1, const TPoint& p2) {
    // The points may come in any order: (10, 40) and (30, 20) give the rectangle 5, 15, 35, 45.
    InvalidateRect(std::min(p1.x, p2.x) - 5, std::min(p1.y, p2.y) - 5, std::max(p1.x, p2.x) + 5,
                   std::max(p1.y, p2.y) + 5);
}

void TPlan::InvalidateSquare(const TPoint& p, int d) {
    InvalidateRect(p.x - d, p.y - d, p.x + d, p.y + d);
}

void TPlan::InvalidateColumnsPart() {
    // Set even when there is no window yet and the request below does nothing. InvalidateRect
    // alone never sets it.
    ContentDirty = true;
    InvalidateRect(0, 0, columns_->TotalWidth, AreaHeight);
}

void TPlan::InvalidateDaysPart() {
    ContentDirty = true;
    InvalidateRect(columns_->TotalWidth, 0, AreaWidth, AreaHeight);
}

void TPlan::Invalidate() {
    ContentDirty = true;
    if (HandleAllocated())
        ::InvalidateRect(Handle(), nullptr, FALSE);
}

// ---- window

void TPlan::Resize() {
    AreaWidth = ClientWidth();
    AreaHeight = ClientHeight();
    // The picture grows but never shrinks: a window of 800 by 600 that becomes 600 by 700 leaves
    // it at 800 by 700. Its size must not be taken for the window's.
    if (buffer_->Width() < AreaWidth || buffer_->Height() < AreaHeight)
        buffer_->SetSize(std::max(buffer_->Width(), AreaWidth), std::max(buffer_->Height(), AreaHeight));
    Rows.Update();
    Days.Update();
    TCustomControl::Resize();
}

void TPlan::WndProc(TMessage& message) {
    switch (message.Msg) {
    case WM_ERASEBKGND:
        // Every pixel comes from the off-screen picture.
        message.Result = 1;
        return;
    case WM_HSCROLL:
        // The message carries the position in 16 bits, and the cast keeps its sign.
        Days.Scroll(LOWORD(message.WParam), SHORT(HIWORD(message.WParam)));
        message.Result = 0;
        return;
    case WM_VSCROLL:
        // The editor sits on a row: it closes before the rows move.
        HideEditor(true);
        Rows.Scroll(LOWORD(message.WParam), SHORT(HIWORD(message.WParam)));
        message.Result = 0;
        return;
    case WM_MOUSEWHEEL:
        // The turn is signed, and the cast is what makes a backward one negative: 0xFF88 becomes
        // -120.
        MouseWheel(SHORT(HIWORD(message.WParam)));
        message.Result = 0;
        return;
    case WM_KILLFOCUS:
    case WM_MOUSELEAVE:
        // The hint goes first, then the base class still gets the message for its own handling.
        HideCellHint();
        TCustomControl::WndProc(message);
        return;
    default:
        TCustomControl::WndProc(message);
    }
}

// ---- hint and clip

THint::THint(TComponent* owner) : THintWindow(owner) {
    SetColor(clWhite);
}

void THint::Paint() {
    TCanvas* canvas = Canvas();
    TRect r = ClientRect();
    canvas->Rectangle(r);
    // Moved after the frame is drawn, so only the text shifts, by one pixel, as it is centred in
    // what is left.
    r.top += 2;
    HDC dc = canvas->Handle();
    SetBkMode(dc, TRANSPARENT);
    UnicodeString text = Caption();
    DrawTextW(dc, text.c_str(), text.Length(), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

TClipRect::TClipRect(HDC dc, int left, int top, int right, int bottom) : dc_(dc) {
    Set(left, top, right, bottom);
}

// May be called repeatedly to move the clip. Windows clips by its own copy of the region, so the
// old handle can be deleted before the new one is selected.
void TClipRect::Set(int left, int top, int right, int bottom) {
    if (region_)
        DeleteObject(region_);
    region_ = CreateRectRgn(left, top, right, bottom);
    SelectClipRgn(dc_, region_);
}

TClipRect::~TClipRect() {
    // Removes clipping altogether and does not bring back an earlier clip, so when one of these
    // ends inside another on the same context, the outer clip is gone too.
    SelectClipRgn(dc_, nullptr);
    DeleteObject(region_);
}

} // namespace ZK
