/*
 * Lets controls placed over the cells act as editors, one entry per column. Opening runs from
 * CanEditShow to showEditor, which builds the record cell_, lets the handlers change it, then
 * fills, places and focuses the control and passes on the key that opened it. Leaving runs through
 * editor_exit, which ends the editor mode and lets select_next_cell move on according to lastKey_.
 * SelectCell and MouseDown first call CheckFinishEditing and go no further while an editor refuses
 * to close. cell_ and lastKey_ are shared by these steps, so their order matters.
 */
#include "zk/grid/Zk_editors_grid.h"

#include "platform/vcl/ComCtrls.h"
#include "zk/controls/Zk_combo.h"
#include "zk/controls/Zk_date_picker.h"
#include "zk/controls/Zk_edit.h"
#include "zk/controls/Zk_multi_edit.h"

#include <cmath>

namespace {
// The edit-margins message: left and right inner margins in the low and high word.
constexpr UINT EM_SETMARGINS = 0x00D3;
// These flags tell the edit control which of the two margins the message sets.
constexpr WPARAM EC_LEFTMARGIN = 1, EC_RIGHTMARGIN = 2;
} // namespace

ZK_editors_grid::ZK_editors_grid(TComponent* owner) : ZK_standard_grid(owner) {}

ZK_editors_grid::~ZK_editors_grid() {
    // The controls are not deleted here; they are detached, so that none keeps a pointer to the
    // destroyed grid.
    clearEditorList();
}

const TClassInfo& ZK_editors_grid::StaticClassInfo() {
    static const TClassInfo info("ZK_editors_grid", &ZK_standard_grid::StaticClassInfo());
    return info;
}

// ---- the editor list

ZK_grid_capability* ZK_editors_grid::getGridCapability(TWinControl* control) {
    // A null control is allowed and means a column without an editor; a control of an unsupported
    // class raises an exception at the end.
    if (!control)
        return nullptr;
    if (auto* edit = dynamic_cast<ZK_standard_edit*>(control))
        return &edit->grid_capability();
    if (auto* memo = dynamic_cast<ZK_multi_edit*>(control))
        return &memo->grid_capability();
    if (auto* combo = dynamic_cast<ZK_combo*>(control))
        return &combo->grid_capability();
    if (auto* picker = dynamic_cast<ZK_date_picker*>(control))
        return &picker->grid_capability();
    throw Exception(ZK_WRONG_EDITOR_MESSAGE);
}

void ZK_editors_grid::clearGridCapability(TWinControl* control) {
    if (ZK_grid_capability* capability = getGridCapability(control))
        capability->set_grid(nullptr);
}

// Assigns, replaces or, with null, removes the editor of a column. The grid stores the pointer
// without owning the control, and a column outside the grid is ignored.
void ZK_editors_grid::setColEditors(int col, TWinControl* control) {
    if (col < 0 || col >= ColCount())
        return;
    // The class is checked before anything changes.
    ZK_grid_capability* capability = getGridCapability(control);
    // Columns skipped by the growth get null entries, which read as having no editor.
    if (editors_.size() <= size_t(col))
        editors_.resize(size_t(col) + 1, nullptr);
    // The replaced control is detached; setting the same control again leaves its link alone.
    if (TWinControl* old = editors_[size_t(col)]; old && old != control)
        clearGridCapability(old);
    if (capability) {
        capability->set_grid(this);
        // The control stays hidden until showEditor places it, since getActiveEditor takes
        // visibility as the sign of editing.
        control->Hide();
    }
    editors_[size_t(col)] = control;
}

TWinControl* ZK_editors_grid::getColEditors(int col) const {
    return col >= 0 && size_t(col) < editors_.size() ? editors_[size_t(col)] : nullptr;
}

// The row is ignored here: one control serves the whole column.
TWinControl* ZK_editors_grid::getEditorForCell(int col, int) {
    return getColEditors(col);
}

void ZK_editors_grid::RemoveEditor(TWinControl* editor) {
    // The control is being destroyed: its capability goes with it, only the entries are cleared.
    for (TWinControl*& entry : editors_)
        if (entry == editor)
            entry = nullptr;
}

void ZK_editors_grid::clearEditorList() {
    for (TWinControl* control : editors_)
        if (control)
            clearGridCapability(control);
    editors_.clear();
}

void ZK_editors_grid::update_text_format(TWinControl* control, uint32_t& format) {
    // Added to the flags already there, so numbers are aligned right in the cell too.
    if (dynamic_cast<ZK_number_edit*>(control))
        format |= DT_RIGHT;
}

TWinControl* ZK_editors_grid::getActiveEditor() {
    TWinControl* editor = getEditorForCell(Col(), Row());
    return editor && editor->Visible() ? editor : nullptr;
}

// ---- opening an editor

bool ZK_editors_grid::initCellDrawing(int col, int row, TGridDrawState state, const TRect& rect) {
    if (!ZK_standard_grid::initCellDrawing(col, row, state, rect))
        return false;
    // This is the starting state; showEditor tests the flags again after the cell data event,
    // which may have changed them.
    if (getEditorForCell(col, row))
        cell_.setEditable();
    else
        cell_.setReadOnly();
    return true;
}

void ZK_editors_grid::invokeCellDataEvent() {
    ZK_standard_grid::invokeCellDataEvent();
    TWinControl* editor = getActiveEditor();
    // cell_.row holds an adjusted row number, so the current row is adjusted as well before the
    // two are compared.
    if (!editor || cell_.col != Col() || cell_.row != AdjustRowNumber(Row()))
        return;
    // The cell shows what is being typed.
    if (auto* picker = dynamic_cast<TDateTimePicker*>(editor))
        cell_.text = DateToIsoText(picker->Date());
    else
        cell_.text = editor->Text();
}

bool ZK_editors_grid::CanEditShow() {
    if (ZK_standard_grid::CanEditShow()) {
        if (showEditor(Col(), Row()) || !EditorMode())
            return true;
        SetEditorMode(false);
        return false;
    }
    TWinControl* editor = getEditorForCell(Col(), Row());
    // When the base refuses an editor, an editor mode with no visible control behind it is ended.
    if (EditorMode() && (!editor || !editor->Visible()))
        SetEditorMode(false);
    return false;
}

// Opens the editor of a cell, and returns false without touching it when it is already open.
bool ZK_editors_grid::showEditor(int col, int row) {
    TWinControl* editor = getEditorForCell(col, row);
    if (editor && EditorMode() && editor->Visible())
        return false;
    if (!initCellDrawing(col, AdjustRowNumber(row), computedDrawState(col, row), CellRect(col, row)))
        return true;
    // Set after initCellDrawing has filled the record and before the event, so that a handler can
    // tell a request to edit from painting.
    cell_.edit_request = true;
    if (editor)
        cell_.setFlags(CS_EDITABLE);
    invokeCellDataEvent();
    mouseDown_ = false;
    // Tested after the event, so a handler can still lock a cell whose column has an editor.
    if (cell_.hasFlags(CS_READONLY) || !cell_.hasFlags(CS_EDITABLE)) {
        SetEditorMode(false);
        return false;
    }
    if (!editor)
        return false;
    cell_.resolveColors();
    setEditorValues();
    // The handler runs before the placing, so the rectangle it leaves in cell_ is the one the
    // editor gets.
    if (OnCellTextRect)
        OnCellTextRect(this, cell_.rect, cell_);
    setEditorRect(cell_.rect.left, cell_.rect.top, cell_.rect.right, cell_.rect.bottom);
    setEditorMargins();
    showAndFocusEditor();
    // The grid's own menu is taken away while the editor is open; editor_exit sets it again.
    PopupMenu = nullptr;
    // Sent once the control has its text and has been shown, so the character that opened the
    // editor is typed into it.
    sendLastPressedKey();
    UpdateRowHeight(row, true);
    return true;
}

void ZK_editors_grid::setEditorValues() {
    TWinControl* editor = getEditorForCell(cell_.col, cell_.row);
    if (!editor)
        return;
    const ZK_FONT* slot = getZkFont(cell_.elem.font);
    auto takeFont = [&](TControl* control) {
        if (slot && slot->font)
            control->SetFont(slot->font);
        // A size in the cell record overrides that of the table font, so it is applied second; 0
        // keeps the font's own size.
        if (cell_.font_size != 0)
            control->Font()->SetSize(cell_.font_size);
    };
    if (auto* picker = dynamic_cast<ZK_date_picker*>(editor)) {
        TDateTime date = 0;
        // Empty or unreadable text opens the picker on today. floor drops the time of day:
        // 45000.75 becomes 45000.
        if (!TryIsoTextToDate(cell_.text.Trim(), date))
            date = std::floor(Now());
        picker->SetDate(date);
        takeFont(picker);
    } else if (auto* edit = dynamic_cast<TCustomEdit*>(editor)) {
        edit->SetText(cell_.text);
        takeFont(edit);
        // Without AutoSelect the caret goes behind the text, so typing continues it.
        if (!edit->AutoSelect)
            edit->SetSelStart(edit->Text().Length());
    } else if (auto* combo = dynamic_cast<ZK_combo*>(editor)) {
        // The combo's edit part keeps no caret of its own here: the text is all there is to set.
        combo->SetText(cell_.text);
        takeFont(combo);
    } else {
        throw Exception(ZK_WRONG_EDITOR_MESSAGE);
    }
}

void ZK_editors_grid::setEditorRect(int left, int top, int right, int bottom) {
    TWinControl* editor = getEditorForCell(Col(), Row());
    if (!editor)
        return;
    // One pixel is added on each side: a cell rectangle of 10, 20, 110, 40 gives 9, 19, 111, 41.
    TRect r(left - 1, top - 1, right + 1, bottom + 1);
    if (auto* combo = dynamic_cast<ZK_combo*>(editor)) {
        // The combo lives on the grid's parent.
        OffsetRect(&r, Left(), Top() + 1);
        combo->SetBoundsRect(r);
        // Taken from the enlarged rectangle: a cell 20 high gives 22, and the combo height becomes
        // 16.
        combo->set_combo_height(r.Height() - 6);
    } else if (auto* memo = dynamic_cast<ZK_multi_edit*>(editor)) {
        memo->SetBoundsRect(r);
        // Follows SetBoundsRect so that it works from the new bounds.
        memo->SetEditRect();
    } else {
        editor->SetBoundsRect(r);
    }
}

// Builds the cell record again as showEditor does, but without opening anything, and returns the
// rectangle after the handler had its say.
TRect ZK_editors_grid::getEditorRect() {
    TWinControl* editor = getEditorForCell(Col(), Row());
    initCellDrawing(Col(), AdjustRowNumber(Row()), computedDrawState(Col(), Row()), CellRect(Col(), Row()));
    cell_.edit_request = true;
    if (editor)
        cell_.setFlags(CS_EDITABLE);
    invokeCellDataEvent();
    // Raised just for the handler call, which can thereby tell this query from the other calls of
    // OnCellTextRect.
    cell_.setFlags(CS_EDITOR_RECT);
    if (OnCellTextRect)
        OnCellTextRect(this, cell_.rect, cell_);
    cell_.clearFlags(CS_EDITOR_RECT);
    return cell_.rect;
}

void ZK_editors_grid::updateEditorRect() {
    if (!getActiveEditor())
        return;
    TRect r = getEditorRect();
    setEditorRect(r.left, r.top, r.right, r.bottom);
}

void ZK_editors_grid::setEditorMargins() {
    TWinControl* editor = getEditorForCell(Col(), Row());
    const ZK_FONT* slot = getZkFont(cell_.elem.font);
    if (!editor || !slot)
        return;
    // Half an average character on both sides: a width of 7 gives margins of 3.
    int margin = slot->ave_char_width / 2;
    editor->Perform(EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(margin, margin));
}

void ZK_editors_grid::showAndFocusEditor() {
    TWinControl* editor = getEditorForCell(cell_.col, cell_.row);
    if (!editor)
        return;
    editor->Show();
    editor->BringToFront();
    // Giving the focus to a control that cannot take it raises an exception in the VCL, hence the
    // test after Show.
    if (editor->Visible() && editor->CanFocus())
        editor->SetFocus();
}

void ZK_editors_grid::sendLastPressedKey() {
    WORD key = lastKey_;
    // Cleared before the sending, so that the key cannot be delivered a second time.
    lastKey_ = 0;
    TWinControl* editor = getEditorForCell(Col(), Row());
    // Codes below 32 are control characters; Enter (13) opens the editor without typing anything
    // into it.
    if (key < 32 || !editor)
        return;
    editor->Perform(WM_CHAR, key, 0);
}

void ZK_editors_grid::postEnterEditorMessage() {
    if (HandleAllocated())
        PostMessageW(Handle(), WM_CHAR, 13, 0);
}

// ---- leaving an editor

void ZK_editors_grid::editor_exit(WORD key, TShiftState shift) {
    // Stored for the overload without parameters, which hands it to select_next_cell and then
    // clears it.
    lastKey_ = key;
    // An editor left by a key hands the focus back to the grid (hiding it left the focus nowhere); one left
    // by a click elsewhere lets the focus go where the click went.
    if (key != 0 && !Focused() && CanFocus())
        SetFocus();
    editor_exit();
    UpdateRowHeight(Row(), false);
    // Up and Down move the current row as they would on the grid.
    if (key == VK_UP || key == VK_DOWN) {
        // KeyDown takes the key by reference, so it gets a copy. The call goes straight to
        // TStringGrid, past the key handling of the classes in between.
        WORD move = key;
        TStringGrid::KeyDown(move, shift);
    }
}

void ZK_editors_grid::update_current_row_height() {
    UpdateRowHeight(Row(), false);
}

void ZK_editors_grid::editor_exit() {
    // The editor mode ends before select_next_cell moves on, because moving calls SelectCell,
    // which checks for an open editor.
    SetEditorMode(false);
    PopupMenu = getPopupMenu(0);
    Invalidate();
    select_next_cell(lastKey_);
    lastKey_ = 0;
}

// Finds the next editable cell, to the right and then in the rows below. A key of 0 means the
// editor was not left by a key, and nothing moves.
void ZK_editors_grid::select_next_cell(WORD key) {
    if (!isVisible() || key == 0)
        return;
    // The search probes cells through SelectCell. The handler is set aside so that it does not
    // hear of cells merely tried, and is called once at the end for the final cell.
    TSelectCellEvent asideHandler = std::move(OnSelectCell);
    OnSelectCell = nullptr;
    int oldCol = Col(), oldRow = Row(), col = oldCol, row = oldRow;
    if (key != VK_UP && key != VK_DOWN) {
        int c = oldCol, r = oldRow;
        while (true) {
            // With 5 columns, one of them fixed, the search goes from column 4 of row 2 to column
            // 1 of row 3. Past the last row it stops, and the target stays the old cell.
            if (++c >= ColCount()) {
                c = FixedCols();
                if (++r >= RowCount())
                    break;
            }
            if (SelectCell(c, r) && !(GetCellState(c, r) & (CS_FIXED | CS_READONLY))) {
                col = c;
                row = r;
                break;
            }
        }
    }
    if (isDataValid() && OnSelectNextCell)
        OnSelectNextCell(this, oldCol, oldRow, col, row, key);
    if (col == Col() && row == Row())
        SelectCell(col, row);
    else if (col >= 0 && col < ColCount() && row >= 0 && row < RowCount())
        FocusCell(col, row);
    OnSelectCell = std::move(asideHandler);
    if (OnSelectCell) {
        bool can = true;
        OnSelectCell(this, Col(), Row(), can);
    }
}

// Returns true when no editor stands in the way, and false when the open one refused to close.
bool ZK_editors_grid::CheckFinishEditing(TWinControl* control) {
    if (!control || !control->Enabled() || !control->Visible())
        return true;
    // A combo box is closed even outside the editor mode; other controls count as finished then.
    if (!EditorMode() && !dynamic_cast<TComboBox*>(control))
        return true;
    control->Hide();
    // An editor whose exit check refused shows itself again.
    if (control->Visible())
        return false;
    if (Enabled() && CanFocus())
        activateGrid();
    return true;
}

void ZK_editors_grid::activateGrid() {
    if (TCustomForm* form = GetParentForm(this)) {
        try {
            form->SetActiveControl(this);
        } catch (const Exception&) {
            // The focus stays where it is; the editing ends with the editor's own exit.
        }
    }
}

// ---- replaced behaviour

void ZK_editors_grid::setValidData(bool valid) {
    // The editor gets the Enter before the base records the data as invalid, so its exit still
    // runs under the old state.
    if (!valid && EditorMode())
        if (TWinControl* editor = getActiveEditor()) {
            editor->Perform(WM_KEYDOWN, VK_RETURN, 0);
            editor->Perform(WM_CHAR, 13, 0);
        }
    ZK_standard_grid::setValidData(valid);
}

bool ZK_editors_grid::SelectCell(int col, int row) {
    // Also holds for the probes of select_next_cell: while the current editor refuses to close, no
    // other cell can be selected.
    if (!CheckFinishEditing(getEditorForCell(Col(), Row())))
        return false;
    return ZK_standard_grid::SelectCell(col, row);
}

void ZK_editors_grid::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    mouseDown_ = true;
    // When the editor stays open, the press is dropped and the current cell does not change.
    if (CheckFinishEditing(getEditorForCell(Col(), Row())))
        ZK_standard_grid::MouseDown(button, shift, x, y);
}

void ZK_editors_grid::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    mouseDown_ = false;
    ZK_standard_grid::MouseUp(button, shift, x, y);
}

void ZK_editors_grid::DblClick() {
    if (OnBeforeDblClick)
        OnBeforeDblClick(this);
    if (DblClickActivateEditor) {
        int col = -1, row = -1;
        getCellFromCursor(col, row);
        // Both values stay at -1 unless the cursor is over a cell, and a check box cell is left to
        // the base, so neither case opens an editor.
        if (col >= FixedCols() && row >= FixedRows() && !(GetCellState(col, row) & CS_CHECKBOX)) {
            postEnterEditorMessage();
            return;
        }
    }
    ZK_standard_grid::DblClick();
}

void ZK_editors_grid::KeyDown(WORD& key, TShiftState shift) {
    // Alt+Down and F4 open a cell whose editor is a combo box with its list open, as they open a combo
    // box itself; any other cell keeps its own meaning for them.
    auto* combo = dynamic_cast<TComboBox*>(getEditorForCell(Col(), Row()));
    if (OpensDropDown(key, shift) && combo && !EditorMode() && (Options() & goEditing)) {
        // Cleared to mark the key as used up.
        key = 0;
        ShowEditor();
        // ShowEditor may have been refused, so the list drops just when the combo really appeared.
        if (combo->Visible() && !combo->DroppedDown())
            combo->SetDroppedDown(true);
        return;
    }
    ZK_standard_grid::KeyDown(key, shift);
}

void ZK_editors_grid::ColWidthsChanged() {
    ZK_standard_grid::ColWidthsChanged();
    updateEditorRect();
}

void ZK_editors_grid::RowHeightsChanged() {
    ZK_standard_grid::RowHeightsChanged();
    // While the grid is metering, row heights change without moving the editor; getEditorRect
    // would rebuild cell_ in the middle of it.
    if (!isMetering())
        updateEditorRect();
}

void ZK_editors_grid::TopLeftChanged() {
    ZK_standard_grid::TopLeftChanged();
    if (getActiveEditor())
        Invalidate();
}

bool ZK_editors_grid::DoMouseWheel(TShiftState shift, int delta, const TPoint& mouse) {
    // Reported as handled, so the grid does not scroll away under an open editor.
    if (getActiveEditor())
        return true;
    activateGrid();
    return ZK_standard_grid::DoMouseWheel(shift, delta, mouse);
}

void ZK_editors_grid::WndProc(TMessage& message) {
    if (message.Msg == MessageCustomEditor) {
        ZK_standard_grid::WndProc(message);
        // The key is kept until the base has dealt with the custom editor's message, then dropped
        // so that it cannot reach a later editor.
        lastKey_ = 0;
        return;
    }
    if (message.Msg == ZK_MSG_END_EDITING) {
        activateGrid();
        return;
    }
    if (message.Msg == WM_CHAR) {
        char16_t c = char16_t(message.WParam);
        // A plus sign is swallowed here: it neither opens an editor nor reaches KeyPress.
        if (c == u'+')
            return;
        // Stored before ShowEditor, because sendLastPressedKey reads it from there.
        lastKey_ = c;
        if (!UseKeyPress) {
            ZK_standard_grid::WndProc(message);
            return;
        }
        if ((Options() & goEditing) && isKeyThatActivateEditor(c) &&
            (!OnCanActivateEditor || OnCanActivateEditor(this, c)))
            ShowEditor();
        // A custom editor takes the key when its message arrives; the grid does not act on it.
        if (!EditorMode() && lastKey_ != 0 && !customEditorPending()) {
            char16_t key = c;
            lastKey_ = 0;
            KeyPress(key);
        }
        return;
    }
    ZK_standard_grid::WndProc(message);
}
