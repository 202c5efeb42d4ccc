/*
 * Shows the grid's columns as a list in which the user hides, shows and reorders them, each change
 * going to the grid at once. The constructor builds the controls and fills the list through
 * load_cols_to_list, which restoreDefaults runs again after a reset. Each item keeps a grid
 * position in Data, and the column id is looked up from that position when it is needed, so a
 * reorder swaps the texts and marks of two items but leaves Data alone. The alignment check box
 * changes nothing here: the grid reads it in executeColumnDialog once the dialog has closed.
 */
#include "zk/grid/Zk_columns_dialog.h"

#include "zk/grid/Zk_column_grid.h"
#include "zk/util/Cmpt_colors.h"
#include "zk/util/Zk_captionpanel.h"
#include "zk/util/Zk_custom_button.h"
#include "zk/util/Zk_localization.h"

namespace {

constexpr int kCheckColumnWidth = 25;

// Four 13 x 13 check marks: off, on, off locked, on locked (the locked ones grey).
void drawCheckImages(TImageList& images) {
    images.SetSize(13, 13);
    // The order of the pictures is the order of the state indexes: load_cols_to_list adds stLocked
    // to the plain mark to reach the grey one, so a picture moved here shows the wrong state.
    for (int state = 0; state < 4; ++state) {
        TObjectPtr<TBitmap> b = NewObject<TBitmap>();
        b->SetSize(13, 13);
        TCanvas* c = b->Canvas();
        bool locked = state >= 2, on = state % 2 == 1;
        c->Brush()->SetColor(clFuchsia);
        c->FillRect(TRect(0, 0, 13, 13));
        c->Brush()->SetColor(locked ? TColor(0xE8E8E8) : clWhite);
        c->Pen()->SetColor(locked ? TColor(0xA0A0A0) : TColor(0x606060));
        c->Rectangle(0, 0, 13, 13);
        if (on) {
            c->Pen()->SetColor(locked ? TColor(0x909090) : TColor(0x1E6E1E));
            c->Pen()->SetWidth(2);
            c->Polyline({TPoint(3, 6), TPoint(5, 9), TPoint(10, 3)});
        }
        images.AddMasked(b.get(), clFuchsia);
    }
}

// Three 16 x 16 pictures: the defaults (a list with a back arrow), up and down.
void drawColumnImages(TImageList& images) {
    images.SetSize(16, 16);
    // The makeButton calls in the constructor pick these by number: 0 defaults, 1 up, 2 down.
    for (int picture = 0; picture < 3; ++picture) {
        TObjectPtr<TBitmap> b = NewObject<TBitmap>();
        b->SetSize(16, 16);
        TCanvas* c = b->Canvas();
        // Fuchsia is passed on below as the mask colour, so no part of the drawing itself may use
        // it.
        c->Brush()->SetColor(clFuchsia);
        c->FillRect(TRect(0, 0, 16, 16));
        c->Pen()->SetColor(TColor(0x7A4A1E));
        c->Brush()->SetColor(TColor(0xD08A3C));
        if (picture == 0) {
            for (int y : {3, 7, 11})
                c->Rectangle(6, y, 15, y + 2);
            c->Polygon({TPoint(1, 7), TPoint(5, 3), TPoint(5, 11)});
        } else if (picture == 1) {
            c->Polygon({TPoint(8, 2), TPoint(14, 9), TPoint(2, 9)});
            c->Rectangle(6, 9, 11, 14);
        } else {
            c->Polygon({TPoint(8, 14), TPoint(14, 7), TPoint(2, 7)});
            c->Rectangle(6, 2, 11, 7);
        }
        add_rimmed_picture(images, *b, clFuchsia);
    }
}

// The form owns the button and frees it; parent only decides where it is shown.
ZK_custom_button* makeButton(Tdlg_cols* form, TWinControl* parent, const char16_t* name, int top,
                             TImageList* images, int image, int hint) {
    auto* button = new ZK_custom_button(form);
    button->SetName(name);
    button->SetParent(parent);
    button->SetBounds(2, top, 28, 28);
    button->setImageList(images);
    button->setImageIndex(image);
    button->Hint = UnicodeString(library_text(hint));
    button->ShowHint = true;
    return button;
}

// Each line break character becomes one space, so the length is kept: a caption "Net\r\nprice"
// gets two spaces between its words.
UnicodeString oneLine(UnicodeString caption) {
    std::u16string text(caption.c_str(), size_t(caption.Length()));
    for (char16_t& c : text)
        if (c == u'\r' || c == u'\n')
            c = u' ';
    return UnicodeString(text);
}

} // namespace

// Panels are docked to the bottom and right edges, and pnl_main_ takes what is left. Both image
// lists are drawn before the list and the buttons that are given them.
Tdlg_cols::Tdlg_cols(ZK_column_grid* grid)
    : grid_(grid), images_checks_(NewObject<TImageList>(nullptr)),
      images_cols_(NewObject<TImageList>(nullptr)) {
    SetName(u"dlg_cols");
    SetCaption(UnicodeString(library_text(LT_GRID_CHOOSE_COLUMNS)));
    Position = poMainFormCenter;
    BorderStyle = bsSizeable;
    Font()->SetName(u"Tahoma");
    Font()->SetSize(8);
    SetClientWidth(352);
    SetClientHeight(332);
    min_client_width = 240;
    min_client_height = 212;
    drawCheckImages(*images_checks_);
    drawColumnImages(*images_cols_);

    pnl_down_ = make_panel(this, this, u"pnl_down", alBottom);
    pnl_down_->SetHeight(33);
    pnl_down_->BorderWidth = 4;
    ZK_Panel* buttons = make_panel(this, pnl_down_, u"pnl_down_buttons", alRight);
    buttons->SetWidth(124);
    btn_ok_ = new TButton(this);
    btn_ok_->SetName(u"btn_ok");
    btn_ok_->SetParent(buttons);
    btn_ok_->SetBounds(34, 0, 90, 25);
    btn_ok_->SetCaption(UnicodeString(library_text(LT_COMMON_CLOSE)));
    btn_ok_->Default = true;
    // The chooser changes the grid as it goes: its one button closes it, from Enter and from Esc alike.
    btn_ok_->Cancel = true;
    btn_ok_->ModalResult = mrOk;
    ZK_Panel* hline = make_panel(this, this, u"pnl_hline", alBottom);
    hline->SetHeight(2);
    hline->BevelOuter = bvLowered;

    ZK_Panel* top = make_panel(this, this, u"pnl_top", alRight);
    top->SetWidth(32);
    ZK_Panel* bar = make_panel(this, top, u"bar_left", alTop);
    bar->SetHeight(96);
    bar->BorderWidth = 2;
    // Tops of 2, 32 and 62 with a height of 28 leave a gap of 2 pixels between the buttons.
    btn_move_up_ = makeButton(this, bar, u"btn_move_up", 2, images_cols_.get(), 1, LT_GRID_MOVE_UP);
    btn_move_down_ = makeButton(this, bar, u"btn_move_down", 32, images_cols_.get(), 2, LT_GRID_MOVE_DOWN);
    btn_default_ = makeButton(this, bar, u"btn_default", 62, images_cols_.get(), 0, LT_GRID_GET_DEFAULTS);
    btn_move_up_->OnClick = [this](TObject*) {
        moveUp();
    };
    btn_move_down_->OnClick = [this](TObject*) {
        moveDown();
    };
    btn_default_->OnClick = [this](TObject*) {
        restoreDefaults();
    };
    ZK_Panel* vline = make_panel(this, this, u"ZK_Panel1", alRight);
    vline->SetWidth(2);
    vline->BevelOuter = bvLowered;

    pnl_main_ = make_panel(this, this, u"pnl_main", alClient);
    pnl_main_->BorderWidth = 4;
    pnl_check_ = make_panel(this, pnl_main_, u"pnl_check", alBottom);
    pnl_check_->SetHeight(26);
    btn_dolicz_ = new TCheckBox(this);
    btn_dolicz_->SetName(u"btn_dolicz");
    btn_dolicz_->SetParent(pnl_check_);
    btn_dolicz_->SetAlign(alClient);
    list_ = new TListView(this);
    list_->SetName(u"list");
    list_->SetParent(pnl_main_);
    list_->SetAlign(alClient);
    list_->SetStateImages(images_checks_.get());
    list_->ReadOnly = true;
    list_->RowSelect = true;
    list_->DoubleBuffered = true;
    list_->Columns() = {TListColumn{u"", kCheckColumnWidth, 0, 0, false},
                        TListColumn{UnicodeString(library_text(LT_COMMON_NAME)), 50, 0, 0, true}};
    list_->OnMouseDown = [this](TObject*, TMouseButton button, TShiftState, int x, int y) {
        listMouseDown(button, x, y);
    };
    list_->OnMouseUp = [this](TObject*, TMouseButton button, TShiftState, int x, int y) {
        listMouseUp(button, x, y);
    };

    // The dialog wears the grid's colours.
    const ZK_Colors& colors = *grid_->Colors();
    SetColor(colors.color(ZKC_GRADIENT_LO));
    // Only direct children of the form are visited, and the exact class test leaves out classes
    // derived from ZK_Panel.
    for (int i = 0; i < ControlCount(); ++i)
        if (auto* panel = dynamic_cast<ZK_Panel*>(Controls(i));
            panel && &panel->ClassInfo() == &ZK_Panel::StaticClassInfo()) {
            panel->set_colors(1, colors.color(ZKC_BORDER_HI));
            panel->set_colors(0, colors.color(ZKC_BORDER_LO));
        }
    // Comes last because it writes to both list_ and btn_dolicz_, which must exist by then.
    load_cols_to_list();
}

Tdlg_cols::~Tdlg_cols() = default;

// Walks the grid by position, so the list shows the columns in their current order, hidden ones
// included. Columns whose Visible() is false are left out, so a list index may differ from a
// position: if position 2 is left out, item 2 stands for position 3.
void Tdlg_cols::load_cols_to_list() {
    list_->Items()->Clear();
    const INIT_GRID& init = grid_->initGrid();
    bool selectionNamed = false;
    for (int p = 0; p < grid_->ColCount(); ++p) {
        int id = grid_->get_col_id(p);
        ZK_column* c = grid_->column(id);
        if (!c || !c->Visible())
            continue;
        TListItem* added = list_->Items()->Add();
        // This is a number stored in a pointer field, not an address; there is nothing to free,
        // and readers cast it back.
        added->Data = reinterpret_cast<void*>(intptr_t(p));
        UnicodeString caption = oneLine(c->Caption);
        // Only the first column without a caption gets the selection text; later ones stay blank.
        if (caption.IsEmpty() && !selectionNamed) {
            caption = UnicodeString(library_text(LT_GRID_SELECTION));
            selectionNamed = true;
        }
        // The first column holds only the check mark; the name stands in the second.
        added->SubItems().assign(1, caption);
        // A locked mark cannot be clicked, as listMouseUp refuses states from stLocked up. An
        // align_col of -2 matches no id, so there the Align flag of each column does the locking.
        bool locked = id == init.align_col || id == 0 || c->Disabled || c->Align;
        added->SetStateIndex((grid_->getColHidden(id) ? stHidden : stShown) + (locked ? stLocked : 0));
    }
    // An align_col of -1 means there is nothing to align, so the switch is disabled. Both -1 and
    // -2 get the general caption below, while an id such as 3 adds the caption of column 3.
    btn_dolicz_->SetEnabled(init.align_col != -1);
    btn_dolicz_->SetChecked(grid_->getAlignColId() != -1);
    if (init.align_col < 0) {
        btn_dolicz_->SetCaption(UnicodeString(library_text(LT_GRID_CALC_COLUMNS)));
    } else {
        ZK_column* align = grid_->column(init.align_col);
        btn_dolicz_->SetCaption(UnicodeString(library_text(LT_GRID_CALC_COLUMN)) + u" " +
                                (align ? oneLine(align->Caption) : UnicodeString()));
    }
}

void Tdlg_cols::DoShow() {
    TSizeForm::DoShow();
    // Every item fits.
    SetClientHeight(list_->HeaderHeight() + (itemCount() + 1) * list_->ItemHeight() + pnl_down_->Height() +
                    2 + 2 * pnl_main_->BorderWidth + pnl_check_->Height());
    // Starts on the second item; with a single item item(1) is null and nothing is selected.
    selectIndex(1);
    list_->SetParentColor(false);
    list_->SetColor(clWhite);
}

// Remembers the item only when the left button goes down on its check mark, so a press on the name
// just selects the row.
void Tdlg_cols::listMouseDown(TMouseButton button, int x, int y) {
    pressed_ = nullptr;
    if (button == mbLeft && (list_->GetHitTestInfoAt(x, y) & HitTestBit(htOnStateIcon)))
        pressed_ = list_->GetItemAt(x, y);
}

void Tdlg_cols::listMouseUp(TMouseButton button, int x, int y) {
    TListItem* pressed = pressed_;
    pressed_ = nullptr;
    // A click counts only if the release is on the mark of the same item. The remembered pointer
    // is compared with the item under the mouse before its state is read, so keep this order of
    // tests.
    if (button != mbLeft || !pressed || !(list_->GetHitTestInfoAt(x, y) & HitTestBit(htOnStateIcon)) ||
        list_->GetItemAt(x, y) != pressed || pressed->StateIndex() >= stLocked)
        return;
    pressed->SetStateIndex(pressed->StateIndex() == stShown ? stHidden : stShown);
    // The id is looked up now rather than stored, because an exchange may have put another column
    // at this position.
    grid_->setColHidden(grid_->get_col_id(int(reinterpret_cast<intptr_t>(pressed->Data))),
                        pressed->StateIndex() == stHidden);
}

// Both upper and upper + 1 must be valid indexes, as the items are used unchecked; moveUp and
// moveDown see to that. Neighbours in the list need not be neighbours in the grid: with a left-out
// column between them, the positions exchanged may be 2 and 4.
void Tdlg_cols::exchangeItems(int upper) {
    TListItem* a = item(upper);
    TListItem* b = item(upper + 1);
    grid_->ExchangeColumns(int(reinterpret_cast<intptr_t>(a->Data)), int(reinterpret_cast<intptr_t>(b->Data)),
                           true);
    // The items keep their positions; captions and marks follow the columns.
    std::swap(a->SubItems(), b->SubItems());
    int state = a->StateIndex();
    a->SetStateIndex(b->StateIndex());
    b->SetStateIndex(state);
    list_->Invalidate();
}

void Tdlg_cols::moveUp() {
    int i = selectedIndex();
    // The first two places never move up.
    if (i < 2)
        return;
    exchangeItems(i - 1);
    // The selection follows the moved column, so repeated clicks carry it further up.
    selectIndex(i - 1);
}

void Tdlg_cols::moveDown() {
    int i = selectedIndex();
    // Without a selection the index is -1, and the last item has no neighbour below to exchange
    // with.
    if (i < 0 || i + 1 >= itemCount())
        return;
    exchangeItems(i);
    selectIndex(i + 1);
}

// A reset can change order and marks together, so the list is filled anew. The selection returns
// to the same index, which may now show another column.
void Tdlg_cols::restoreDefaults() {
    int selected = selectedIndex();
    grid_->set_to_default();
    load_cols_to_list();
    selectIndex(selected);
}

// Gives null outside the list, which selectIndex relies on: index -1 clears the selection.
TListItem* Tdlg_cols::item(int index) const {
    return index >= 0 && index < itemCount() ? (*list_->Items())[index] : nullptr;
}

int Tdlg_cols::selectedIndex() const {
    return list_->Selected() ? list_->Selected()->Index() : -1;
}

void Tdlg_cols::selectIndex(int index) {
    list_->SetSelected(item(index));
}

// The name is the first subitem, since the item's own caption is left empty beside the check mark.
UnicodeString Tdlg_cols::itemText(int index) const {
    TListItem* it = item(index);
    return it && !it->SubItems().empty() ? it->SubItems()[0] : UnicodeString();
}
