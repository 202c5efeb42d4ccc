/*
 * Lets the user reorder, show and hide the columns of a TColumns collection, and writes their
 * layout to the registry. Fill makes one list row per column, the user's moves and toggles change
 * only those rows, and Apply carries row order and visibility to the columns after OK. Restored
 * widths are the exception and take effect at once. A row's state index holds both visibility and
 * the lock of the first row: the arithmetic needs hidden to be 0, visible 1 and siLocked an even
 * number above them.
 */
#include "zk/plan/Zk_column_dialog.h"

#include "platform/vcl/Registry.h"
#include "platform/vcl/Streams.h"
#include "zk/plan/Zk_plan.h"
#include "zk/util/Zk_captionpanel.h"
#include "zk/util/Zk_custom_button.h"

namespace ZK {

namespace {

TButton* button(TComponent* owner, TWinControl* parent, const char16_t* name, const char16_t* caption,
                int left, TModalResult result) {
    auto* b = new TButton(owner);
    b->SetName(name);
    b->SetParent(parent);
    b->SetCaption(caption);
    b->SetBounds(left, 0, 90, 25);
    b->ModalResult = result;
    return b;
}

ZK_custom_button* toolButton(TComponent* owner, TWinControl* parent, const char16_t* name, int image,
                             const char16_t* hint) {
    auto* b = new ZK_custom_button(owner);
    b->SetName(name);
    b->SetParent(parent);
    b->SetAlign(alTop);
    b->Flat = true;
    b->SetHeight(28);
    b->setShowCaption(false);
    b->setImageIndex(image);
    // The hint has two parts split by a bar: the VCL shows the first as the tooltip and offers the
    // second as the long hint.
    b->Hint = hint;
    b->ShowHint = true;
    return b;
}

// Writes the lowest byte first, whatever the machine's byte order. The cast to unsigned keeps the
// shifts well defined for negative values: 300 becomes 2C 01 00 00 and -1 becomes four FF bytes.
void writeInt32(TMemoryStream& stream, int32_t value) {
    uint8_t bytes[4];
    for (int i = 0; i < 4; ++i)
        bytes[i] = uint8_t(uint32_t(value) >> (8 * i));
    stream.Write(bytes, 4);
}

} // namespace

TColumnDialog::TColumnDialog() {
    SetCaption(u"Zarządzanie kolumnami");
    Position = poMainFormCenter;

    BottomBar = make_panel(this, this, u"BottomBar", alBottom);
    BottomBar->BorderWidth = 4;
    BottomBar->SetHeight(33);
    BottomBar->SetParentColor(true);
    BottomBar->Tag = 2;
    ButtonBar = make_panel(this, BottomBar, u"ButtonBar", alRight);
    // Holds two buttons 90 wide at 0 and 100, which end at 190.
    ButtonBar->SetWidth(195);
    ButtonBar->SetParentColor(true);
    ButtonBar->Tag = -1;
    OK = button(this, ButtonBar, u"OK", u"OK", 0, mrOk);
    OK->Default = true;
    Cancel = button(this, ButtonBar, u"Cancel", u"Anuluj", 100, mrCancel);
    // Escape now acts as this button, as Enter does for OK through Default.
    Cancel->Cancel = true;

    HorizontalSeparator = make_panel(this, this, u"HorizontalSeparator", alBottom);
    HorizontalSeparator->SetHeight(2);
    HorizontalSeparator->BevelOuter = bvLowered;

    ToolBar = make_panel(this, this, u"ToolBar", alRight);
    ToolBar->SetWidth(32);
    ToolBar->BorderWidth = 2;
    ToolBar->Tag = 1;
    // Aligned to the top in the order of creation.
    MoveUp = toolButton(this, ToolBar, u"MoveUp", 2, u"Przesuń w górę|Przesuwa kolumnę w górę");
    MoveUp->Position = BP_LEFT;
    MoveUp->Vertical = true;
    MoveDown = toolButton(this, ToolBar, u"MoveDown", 3, u"Przesuń w dół|Przesuwa kolumnę w dół");
    MoveDown->Position = BP_RIGHT;
    MoveDown->Vertical = true;
    Separator = toolButton(this, ToolBar, u"Separator", -1, u"");
    Separator->SetHeight(8);
    Separator->setSeparator(true);
    Separator->SetEnabled(false);
    Separator->ShowHint = false;
    Restore =
        toolButton(this, ToolBar, u"Restore", 4, u"Przywróć domyślne|Przywraca domyślne ustawienie kolumn");

    VerticalSeparator = make_panel(this, this, u"VerticalSeparator", alRight);
    VerticalSeparator->SetWidth(2);
    VerticalSeparator->BevelOuter = bvLowered;

    ClientPanel = make_panel(this, this, u"ClientPanel", alClient);
    ClientPanel->Tag = 1;
    ClientPanel->SetTabOrder(0);

    List = new TListView(this);
    List->SetName(u"List");
    List->SetParent(ClientPanel);
    List->SetAlign(alClient);
    List->BorderNone = true;
    List->ViewStyle = vsReport;
    List->RowSelect = true;
    List->Checkboxes = false;
    List->ReadOnly = true;
    List->SetTabOrder(0);
    List->SetParentColor(false);
    List->DoubleBuffered = true;
    // This narrow column has room for the state icon only. The column's name goes in the second
    // one, which is why AddItem fills a subitem and leaves the item's own caption empty.
    List->Columns().push_back(TListColumn{u"", 25, 25, 25, false});
    List->Columns().push_back(TListColumn{u"Nazwa", 50, 0, 0, true});
    List->OnSelectItem = [this](TObject*, TListItem* item, bool selected) {
        ListSelectItem(item, selected);
    };
    List->OnMouseDown = [this](TObject*, TMouseButton b, TShiftState, int x, int y) {
        ListMouseDown(b, x, y);
    };
    List->OnMouseUp = [this](TObject*, TMouseButton b, TShiftState, int x, int y) {
        ListMouseUp(b, x, y);
    };
    MoveUp->OnClick = [this](TObject*) {
        MoveUpClick();
    };
    MoveDown->OnClick = [this](TObject*) {
        MoveDownClick();
    };
    Restore->OnClick = [this](TObject*) {
        RestoreClick();
    };
    SetActiveControl(List);
}

void TColumnDialog::showHook() {
    TSizeForm::showHook();
    List->SetColor(clWhite);
    List->Font()->SetSize(List->Font()->Size() + 1);
}

// True only for OK. Any other way of closing gives false, and ShowDialog then skips Apply.
bool TColumnDialog::Execute() {
    return ShowModal() == mrOk;
}

void TColumnDialog::SetImages(TCustomImageList* list) {
    if (Images == list)
        return;
    Images = list;
    // The buttons take a TImageList, so a list of another class reaches them as null.
    for (ZK_custom_button* b : {MoveUp, MoveDown, Restore})
        b->setImageList(dynamic_cast<TImageList*>(list));
}

void TColumnDialog::SetStateImages(TCustomImageList* list) {
    if (StateImages == list)
        return;
    StateImages = list;
    List->SetStateImages(list);
}

// Data is set in AddItem and points at the collection's own column, so the columns must outlive
// the rows.
TColumn* TColumnDialog::ColumnOf(const TListItem* item) {
    return static_cast<TColumn*>(item->Data);
}

// A negative index appends, any other inserts at that place. The state comes from the column and
// not from an earlier row, so a toggle not yet applied is lost unless the caller puts it back.
TListItem* TColumnDialog::AddItem(TColumn* column, int index) {
    TListItem* item = index < 0 ? List->Items()->Add() : List->Items()->Insert(index);
    UnicodeString caption = column->Caption();
    // A caption can hold line breaks, but a list row has one line. Only the local copy is changed.
    for (char16_t& c : caption)
        if (c == u'\n')
            c = u' ';
    item->SubItems().push_back(caption);
    item->SetStateIndex(column->Visible() ? siVisible : siHidden);
    item->Data = column;
    return item;
}

void TColumnDialog::Fill(TColumns* columns) {
    for (int i = 0; i < columns->Count(); ++i)
        AddItem(columns->Items(i), -1);
    TListItems& items = *List->Items();
    if (items.Count() > 0) {
        // Adding siLocked keeps the visibility readable in the remainder by 2, while ListMouseUp
        // refuses any state from siLocked upwards.
        items[0]->SetStateIndex(items[0]->StateIndex() + siLocked);
        List->SetSelected(items[0]);
    }
    // Called directly so that the arrow buttons are also right for an empty list, where nothing is
    // selected and both go off.
    ListSelectItem(List->Selected(), true);
    // Allows 21 pixels a row and 60 for the rest, so ten columns give 270.
    SetClientHeight(items.Count() * 21 + 60);
}

// Ignores its arguments and asks the list for the selection, so it can be called after any change.
// With five rows, row 1 can only go down, row 4 only up, and row 0 neither way.
void TColumnDialog::ListSelectItem(TListItem*, bool) {
    TListItem* selected = List->Selected();
    int i = selected ? selected->Index() : -1;
    // The first item never moves, and nothing moves into its place.
    MoveUp->SetEnabled(i > 1);
    MoveDown->SetEnabled(i > 0 && i < List->Items()->Count() - 1);
}

// Needs a selected item, which both callers check. The row is deleted and made anew, so its state
// and column are read before the deletion.
void TColumnDialog::MoveSelected(int index) {
    TListItem* item = List->Selected();
    TListItems& items = *List->Items();
    items.BeginUpdate();
    int state = item->StateIndex();
    auto* column = ColumnOf(item);
    item->Delete();
    // The index counts the rows left after the deletion. Moving row 2 of five down passes 3: old
    // row 3 has slid to 2, so the new row lands just after it.
    TListItem* moved = AddItem(column, index);
    List->SetSelected(moved);
    // Puts back the state as it stood in the dialog, since AddItem took it from the column.
    moved->SetStateIndex(state);
    items.EndUpdate();
}

void TColumnDialog::MoveUpClick() {
    TListItem* item = List->Selected();
    if (item && item->Index() >= 2)
        MoveSelected(item->Index() - 1);
}

void TColumnDialog::MoveDownClick() {
    TListItem* item = List->Selected();
    if (item && item->Index() > 0 && item->Index() < List->Items()->Count() - 1)
        MoveSelected(item->Index() + 1);
}

// Sorts by column ID and then builds each state from DefaultVisible, so the lock goes to whichever
// column is first after the sort. Order and visibility still wait for Apply.
void TColumnDialog::RestoreClick() {
    TListItems& items = *List->Items();
    items.BeginUpdate();
    List->CustomSort(
        [](const TListItem* a, const TListItem* b) { return ColumnOf(a)->ID() - ColumnOf(b)->ID(); });
    for (int i = 0; i < items.Count(); ++i) {
        TColumn* column = ColumnOf(items[i]);
        items[i]->SetStateIndex((column->DefaultVisible ? siVisible : siHidden) + (i == 0 ? siLocked : 0));
        // The widths go back at once, whatever button closes the dialog.
        column->ResetWidth();
    }
    items.EndUpdate();
    // The sort may have moved the selected row, so the arrow buttons are worked out again.
    ListSelectItem(List->Selected(), true);
}

// Only remembers a left press on a state icon. ListMouseUp does the toggle, and only if the
// release is on the icon of the same row, so dragging away cancels it.
void TColumnDialog::ListMouseDown(TMouseButton button, int x, int y) {
    PressedItem = nullptr;
    if (button == mbLeft && (List->GetHitTestInfoAt(x, y) & HitTestBit(htOnStateIcon)))
        PressedItem = List->GetItemAt(x, y);
}

void TColumnDialog::ListMouseUp(TMouseButton button, int x, int y) {
    TListItem* pressed = PressedItem;
    PressedItem = nullptr;
    if (!pressed || button != mbLeft || List->GetItemAt(x, y) != pressed ||
        !(List->GetHitTestInfoAt(x, y) & HitTestBit(htOnStateIcon)) || pressed->StateIndex() >= siLocked)
        return;
    // Swaps 0 and 1. Locked states never get this far.
    int state = (pressed->StateIndex() + 1) % 2;
    pressed->SetStateIndex(state);
    int linked = ColumnOf(pressed)->LinkedColumn;
    if (linked == -1)
        return;
    // A link to an ID that no column has toggles nothing, and the locked item is never toggled.
    TListItems& items = *List->Items();
    // The linked column takes the same state as the pressed one and is not toggled by itself, so
    // the two agree afterwards. Its own link is not followed.
    for (int i = 0; i < items.Count(); ++i)
        if (items[i] != pressed && ColumnOf(items[i])->ID() == linked) {
            if (items[i]->StateIndex() < siLocked)
                items[i]->SetStateIndex(state);
            break;
        }
}

void TColumnDialog::Apply() {
    TListItems& items = *List->Items();
    for (int i = 0; i < items.Count(); ++i) {
        TColumn* column = ColumnOf(items[i]);
        // Runs from the first row to the last, so when column i is placed, those before it already
        // stand at their final indices and are not disturbed.
        column->SetIndex(i);
        // An odd state means visible, with or without the lock.
        column->SetVisible(items[i]->StateIndex() % 2 == 1);
    }
}

// ---- the columns' side

void TColumns::ShowDialog() {
    TObjectPtr<TColumnDialog> dialog = NewObject<TColumnDialog>();
    TPlan* plan = Plan();
    // Without a plan the dialog still works, only with no images and no repaint afterwards.
    if (plan) {
        dialog->SetImages(plan->Images());
        dialog->SetStateImages(plan->CheckImages());
    }
    dialog->Fill(this);
    if (dialog->Execute()) {
        dialog->Apply();
        if (plan)
            plan->Invalidate();
    }
}

void TColumns::SaveLayout(const UnicodeString& valueName) {
    // Nothing is reported: the layout is a convenience, written while the control goes.
    try {
        TMemoryStream stream;
        TRegistry registry;
        registry.RootKey = HKEY_CURRENT_USER;
        if (!registry.OpenKey(u"Software\\Zerkovan\\Common", true))
            return;
        // Records are written in order of ID, not of position, so a record's place tells which
        // column it belongs to. Each takes 12 bytes for index, width and visibility, so five
        // columns make 60.
        for (int id = 0; id < Count(); ++id) {
            auto* column = static_cast<TColumn*>(FindItemID(id));
            // The IDs must run from 0 to Count() - 1. A gap ends the save before WriteBinaryData,
            // so the value already in the registry stays as it was.
            if (!column)
                return;
            writeInt32(stream, column->Index());
            writeInt32(stream, column->Width());
            writeInt32(stream, column->Visible() ? 1 : 0);
        }
        registry.WriteBinaryData(valueName, stream.Memory(), int(stream.Size()));
        registry.CloseKey();
    } catch (const std::exception&) {
    }
}

} // namespace ZK
