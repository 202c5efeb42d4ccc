// How the schedule answers the user: the mouse modes, the keys, the wheel, auto-scroll while a link is
// drawn, the popup menus, the in-place editors and the hint of a cell too narrow for its text.
#include "zk/plan/Zk_plan.h"

#include "platform/vcl/ComCtrls.h"
#include "platform/win/Win_input.h"
#include "platform/win/Win_scroll.h"
#include "zk/controls/Zk_date_picker.h"
#include "zk/controls/Zk_edit.h"
#include "zk/util/Winlibzk.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace ZK {

namespace {

constexpr int kEdgeBand = 8; // pixels either side of a column edge that grab it
// Band along the right and bottom edges where drawing a link scrolls the plan; at the left and top
// it only offsets the distance that sets the scroll speed.
constexpr int kScrollBand = 70;

// The text as an integer; false when it is none.
bool parseNumber(const UnicodeString& text, int32_t& number) {
    // Blanks at the ends are allowed, but the rest must be one whole number in range: "12a", "+5",
    // an empty text and an overflow all give false. The number may still have been written then,
    // as "12a" leaves 12, so callers set their own fallback.
    std::string s = text.toUtf8();
    size_t first = s.find_first_not_of(' ');
    size_t last = s.find_last_not_of(' ');
    if (first == std::string::npos)
        return false;
    auto [end, ec] = std::from_chars(s.data() + first, s.data() + last + 1, number);
    return ec == std::errc() && end == s.data() + last + 1;
}

} // namespace

// ---- mouse

void TPlan::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TCustomControl::MouseDown(button, shift, x, y);
    PinShown = false;
    HideCellHint();
    DownPoint = TPoint(x, y);
    if (MarkedDay != -1) {
        MarkedDay = -1;
        Invalidate();
    }
    if (CanFocus())
        SetFocus();
    // The open edit goes to the owner before the row and column are looked up, since its handler
    // may rebuild them.
    HideEditor(true);
    TColumn* column = ColumnAt(x);
    TRow* row = RowAt(y);
    if (Popup(ppLink)) {
        LinkUnderMouse = LinkButtons.LinkAt(x, y);
        if (LinkUnderMouse) {
            ShowPopup(ppLink, x, y, false);
            return;
        }
    }
    if (button == mbLeft && column && y < Columns()->HeaderHeight && HeaderDown(button, column, x, y))
        return;
    TWork* work = nullptr;
    if (row) {
        if (RowDown(button, row, column, x, y))
            return;
        // The press may have rebuilt the rows: the work is looked up again.
        row = RowAt(y);
        work = row && !column ? row->WorkAt(x) : nullptr;
    } else {
        int header = Columns()->HeaderHeight;
        // The lower half of the day header marks a day for its menu. In mode 5 the press ends
        // here, so the balloon stays and no pan starts.
        if (!column && Days.Scale == 1 && header / 2 < y && y < header) {
            if (Popup(ppDays)) {
                MarkedDay = XToDay(x);
                ShowPopup(ppDays, x, y, false);
            }
            if (Mode == 5)
                return;
        }
        // The button acts on release: MouseUp opens the dialog only if the mouse is still inside
        // ButtonRect.
        if (ButtonRect.Contains(DownPoint)) {
            ButtonPressed = true;
            Invalidate();
        }
    }
    // A left press on neither a work nor a column pans the days; PanFirst keeps the first day at
    // the press for MouseMove to count from.
    if (button == mbLeft && !work && !column) {
        Mode = 6;
        PanFirst = Days.First;
        PanX = x;
    } else if (Mode != 0) {
        Mode = 0;
        Invalidate();
    }
}

// Returns true when the press grabs a column edge. Otherwise it sets HeaderPressed, which
// MouseMove turns into a column drag once the mouse has moved far enough. The column must not be
// null.
bool TPlan::HeaderDown(TMouseButton, TColumn* column, int x, int) {
    int left = column->Left, right = column->Left + column->Width();
    // Near a left edge the visible column before it is resized; a hidden one has no edge to drag.
    TColumn* previous = column->PreviousVisible(true);
    if (std::abs(x - left) < kEdgeBand && column->Index() > 0 && previous) {
        Mode = 3;
        ResizedColumn = previous;
        // ResizeGrab keeps the distance from mouse to line, so the line does not jump. With left
        // at 100 and a press at 103, ResizeX is 99 and ResizeGrab -4; moving to 110 puts the line
        // at 106.
        ResizeX = left - 1;
        ResizeGrab = left - x - 1;
        Invalidate();
        return true;
    }
    if (std::abs(x - right) < kEdgeBand) {
        Mode = 3;
        ResizedColumn = column;
        ResizeX = right - 1;
        ResizeGrab = ResizeX - x;
        Invalidate();
        return true;
    }
    HeaderPressed = true;
    return false;
}

// Selects the cell and work under the press, then may toggle a tree node, open a menu or start a
// move or link. True ends the press; false lets MouseDown go on, which pans if no work is there.
bool TPlan::RowDown(TMouseButton button, TRow* row, TColumn* column, int x, int y) {
    Smp_Node_Ex* node = row->Node;
    // Worked out before SelectCell, because the current cell it is compared with below changes
    // there. A press on the tree sign must not open the editor.
    bool toggle = button == mbLeft && column && column->DrawTree() && node && node->first_child &&
                  !(node->flags & Smp_Node::CHILDREN_HIDDEN) &&
                  is_within_edge_band(node, Root ? Root->depth : 0, x - column->Left);
    if (row != CurrentRow || column != CurrentColumn)
        SelectCell(row, column);
    else if (CurrentRow && CurrentColumn && !toggle)
        ShowEditor(CurrentRow, CurrentColumn, 0); // a second click edits
    // The owner may have rebuilt the rows in its events: the row is looked up again.
    row = RowAt(y);
    if (!row)
        return true;
    TWork* work = column ? nullptr : row->WorkAt(x);
    bool changed = work != SelectedWork && SelectWork(work);
    if (toggle) {
        node->set_expanded(!node->is_expanded());
        if (OnTreeSign)
            OnTreeSign(this, node);
        SetRoot(Root);
        return true;
    }
    if (button == mbRight && Mode == 0) {
        if (work && work->Kind == 0 && Popup(ppWork)) {
            ShowPopup(ppWork, x, y, false);
        } else if (column && Popup(ppGrid)) {
            ShowPopup(ppGrid, x, y, false);
        } else if (!column && !work && Popup(ppPlan)) {
            MarkedDay = XToDay(x);
            // A day before the first shown one, or a row without plain work, gets no menu, so the
            // mark is taken back.
            if (MarkedDay < Days.First) {
                MarkedDay = -1;
            } else if (CurrentRow && CurrentRow->HasPlainWork()) {
                PinShown = true;
                ShowPopup(ppPlan, x, y, true);
            } else {
                MarkedDay = -1;
            }
        }
        return false;
    }
    if (button != mbLeft || column)
        return false;
    TWork* hit = nullptr;
    // HitWork answers 0 for the start of a work, 1 for its stop and 2 for the part that moves it;
    // 3 starts nothing.
    int part = row->HitWork(x, 1, hit);
    if (part == 3 || ReadOnly || !SelectedWork)
        return false;
    // A press that has just selected the work moves it wherever it was hit. Only on a work already
    // selected does a press on an end start a link.
    if (changed || part == 2) {
        Mode = 2;
        MoveGrab = x - DayToX(SelectedWork->Start, false);
        GrabOffset = x - DayX(SelectedWork->Start);
        MoveOffset = 0;
        SelectedWork->Row->InvalidateRowDays();
    } else {
        Mode = 1;
        LinkDrag.EndType = TLinkType(part);
        LinkDrag.OriginRow = LinkDrag.TargetRow = row->Index;
        LinkDrag.OriginDay = LinkDrag.TargetDay = part == 1 ? SelectedWork->Stop : SelectedWork->Start;
        LinkDrag.Snapped = false;
        InvalidateSquare(TPoint(x, y), 10);
    }
    return true;
}

void TPlan::SetCursorIfChanged(TCursor cursor) {
    if (Cursor != cursor)
        Cursor = cursor;
}

// Mode names the gesture under way: 0 none, 1 drawing a link, 2 moving a work, 3 resizing a
// column, 4 dragging a column, 5 showing the day balloon, 6 panning. MouseDown or a move in mode 0
// sets it, and MouseUp carries out the result.
void TPlan::MouseMove(TShiftState shift, int x, int y) {
    TCustomControl::MouseMove(shift, x, y);
    MousePoint = TPoint(x, y);
    TColumn* column = ColumnAt(x);
    TRow* row = RowAt(y);
    int header = Columns()->HeaderHeight;
    switch (Mode) {
    case 0: {
        // A header press becomes a column drag only after more than kEdgeBand pixels. The column
        // is taken from the press point, since the mouse may already be over a neighbour.
        if (HeaderPressed && column && std::abs(x - DownPoint.x) > kEdgeBand) {
            if (TColumn* dragged = ColumnAt(DownPoint.x)) {
                HeaderPressed = false;
                Mode = 4;
                DraggedColumn = dragged;
                TargetColumn = nullptr;
                DropX = dragged->Left;
                Invalidate();
                return;
            }
        }
        if (LinkButtons.LinkAt(x, y)) {
            SetCursorIfChanged(crHandPoint);
        } else if (column && y < header) {
            bool nearLeft = std::abs(x - column->Left) < kEdgeBand && column->Index() > 0;
            bool nearRight = std::abs(x - (column->Left + column->Width())) < kEdgeBand - 1;
            SetCursorIfChanged(nearLeft || nearRight ? crHSplit : crDefault);
        } else if (!column && header / 2 < y && y < header) {
            // With mode 5 set first, the nested call goes to case 5 and cannot come back here;
            // left of the day margin that case returns the mode to 0.
            Mode = 5;
            SetCursorIfChanged(crHandPoint);
            MouseMove(shift, x, y); // the balloon shows at once
        } else if (column || !row) {
            SetCursorIfChanged(crDefault);
            if (column && row)
                ShowCellHint(column, row);
            else
                HideCellHint();
        } else {
            TWork* work = nullptr;
            int part = row->HitWork(x, 1, work);
            SetCursorIfChanged(part < 2 ? crHandPoint : part == 2 ? crSizeWE : crDefault);
        }
        break;
    }
    case 1: {
        if (!SelectedWork)
            break;
        TPoint from = SelectedWork->EndPoint(LinkDrag.EndType);
        // Worked out anew at each call, so it gives the old end of the line before the changes
        // below and the new end after them.
        auto target = [this] {
            return TPoint(DayX(LinkDrag.TargetDay), RowY(LinkDrag.TargetRow) + Rows.UsedRowHeight() / 2);
        };
        InvalidateAround(from, target());
        LinkDrag.TargetDay = XToDay(x + Days.UsedDayWidth() / 2);
        LinkDrag.TargetRow = YToRowIndex(y);
        LinkDrag.Snapped = false;
        if (!column && row) {
            TWork* work = nullptr;
            int part = row->HitWork(x, 2, work);
            // Over an end of a work the target takes that end's own day, so MouseUp can find the
            // work again from TargetDay.
            if (part == 0 || part == 1) {
                LinkDrag.Snapped = true;
                LinkDrag.TargetDay = part == 0 ? work->Start : work->Stop;
            }
        }
        // One direction scrolls at a time, and sideways wins in a corner. The distance becomes the
        // timer interval: with AreaWidth 800, x at 760 gives 40 and x at 790 gives 10, so the plan
        // scrolls faster near the edge.
        int total = Columns()->TotalWidth;
        if (x > AreaWidth - kScrollBand) {
            StartAutoScroll(AreaWidth - x, true, false);
        } else if (x < total) {
            StartAutoScroll(x - total + kScrollBand, false, false);
        } else if (y > AreaHeight - kScrollBand) {
            StartAutoScroll(AreaHeight - y, true, true);
        } else if (y < header) {
            StartAutoScroll(y - header + kScrollBand, false, true);
        } else {
            StopAutoScroll();
            InvalidateAround(from, target());
        }
        break;
    }
    case 2:
        if (SelectedWork) {
            // Half a step is added for rounding and the grab distance taken off, which gives the
            // new start day. A start at day 10 and a result of 13 make MoveOffset 3; the work's
            // own dates are not touched here.
            int day = XToDay(x + Days.UsedDayWidth() / (Days.UsedStep() * 2) - MoveGrab);
            MoveOffset = day - SelectedWork->Start;
            SelectedWork->Row->InvalidateRowDays();
        }
        break;
    case 3:
        InvalidateRect(ResizeX - 1, 0, ResizeX + 2, AreaHeight);
        ResizeX = x + ResizeGrab;
        InvalidateRect(ResizeX - 1, 0, ResizeX + 2, AreaHeight);
        break;
    case 4:
        if (column && DraggedColumn) {
            TargetColumn = column;
            // The marker shows where the column will land: behind the target when it comes from
            // the left, before the target otherwise.
            int marker = DraggedColumn->Left < column->Left ? column->Left + column->Width() : column->Left;
            if (marker != DropX) {
                InvalidateRect(DropX - 2, 0, DropX + 3, AreaHeight);
                DropX = marker;
                InvalidateRect(DropX - 2, 0, DropX + 3, AreaHeight);
            }
        }
        break;
    case 5:
        if (x > Columns()->TotalWidth + Days.Margin && header / 2 < y && y < header) {
            DayTip.Day = XToDay(x);
            DayTip.Text = Axis().DayTipText(DayTip.Day, Days.Scale, Days.UsedDayWidth(), Numbered);
            DayTip.Color = clWhite;
        } else {
            Mode = 0;
        }
        InvalidateRect(Columns()->TotalWidth - 5, -5, AreaWidth + 5, header + 5);
        break;
    case 6: {
        // The days move twice as far as the mouse: a press on day 20 dragged to day 17 scrolls to
        // PanFirst + 6. Counting from PanFirst, not from the current first day, keeps successive
        // moves from adding up.
        int a = XToDay(DownPoint.x), b = XToDay(x);
        if (a != b)
            Days.Scroll(SB_THUMBTRACK, PanFirst + 2 * (a - b));
        break;
    }
    default:
        break;
    }
}

void TPlan::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    TCustomControl::MouseUp(button, shift, x, y);
    // Stopped first, so that no tick can scroll or change the link target while the release is
    // handled.
    StopAutoScroll();
    switch (Mode) {
    case 1:
        // A release outside the rows, on no work end or on the same work links nothing.
        if (TRow* row = RowAt(y)) {
            TWork* hit = nullptr;
            // The test uses the target day instead of the mouse position, so a snapped link
            // connects to the end it was shown on.
            int part = row->HitWork(DayX(LinkDrag.TargetDay), 0, hit);
            if ((part == 0 || part == 1) && OnSetLink && SelectedWork && hit && hit != SelectedWork)
                OnSetLink(this, SelectedWork, LinkDrag.EndType, hit, TLinkType(part));
        }
        Mode = 0;
        Invalidate();
        break;
    case 2: {
        // Mode and offset are cleared before the event, so a repaint during the owner's handler no
        // longer sees a move in progress.
        int offset = MoveOffset;
        Mode = 0;
        MoveOffset = 0;
        if (OnMoveWork && SelectedWork && offset != 0)
            OnMoveWork(this, SelectedWork, offset);
        Invalidate();
        break;
    }
    case 3:
        // ResizeX is the last pixel of the column, hence the + 1: a column starting at 40 with the
        // line at 106 becomes 67 wide, if MinWidth allows.
        if (ResizedColumn)
            ResizedColumn->SetWidth(std::max(ResizeX - ResizedColumn->Left + 1, Columns()->MinWidth));
        ResizedColumn = nullptr;
        Days.Update();
        Mode = 0;
        Invalidate();
        break;
    case 4:
        if (TargetColumn && DraggedColumn)
            DraggedColumn->SetIndex(TargetColumn->Index());
        DraggedColumn = TargetColumn = nullptr;
        Mode = 0;
        Invalidate();
        break;
    case 5:
        return; // the balloon stays until the mouse leaves the header
    default:
        Mode = 0;
        Invalidate();
        break;
    }
    if (ButtonPressed) {
        ButtonPressed = false;
        Invalidate();
        if (ButtonRect.Contains(TPoint(x, y)))
            Columns()->ShowDialog();
    }
    HeaderPressed = false;
}

void TPlan::MouseWheel(int delta) {
    if (Mode == 5) {
        Mode = 0;
        Invalidate();
    }
    // Whole notches only: a delta of 240 is two, while anything between -120 and 120 gives zero
    // and moves nothing.
    int notches = delta / WHEEL_DELTA;
    if (is_ctrl_down()) {
        Days.Scroll(SB_THUMBTRACK, Days.First - notches * Days.UsedStep());
        return;
    }
    // The typed value must be applied while its own row is still current, because OnEditorExit is
    // given CurrentRow.
    HideEditor(true);
    if (notches < 0)
        MoveDown(-notches);
    else if (notches > 0)
        MoveUp(notches);
}

// ---- keys

void TPlan::KeyPress(char16_t& key) {
    TCustomControl::KeyPress(key);
    // Escape drops the gesture without a report: the MouseUp that follows finds mode 0 and calls
    // neither OnSetLink nor OnMoveWork.
    if (key == VK_ESCAPE && Mode != 0) {
        StopAutoScroll();
        Mode = 0;
        Invalidate();
    }
}

void TPlan::KeyDown(WORD& key, TShiftState shift) {
    TCustomControl::KeyDown(key, shift);
    if (!key || !CurrentRow)
        return;
    auto deselect = [this] {
        if (SelectedWork)
            SelectWork(nullptr);
    };
    auto selectRow = [this](int index) {
        SelectCell(Rows[index], CurrentColumn);
    };
    int index = CurrentRow->Index, count = Rows.Count();
    switch (key) {
    case VK_PRIOR:
        if (index > 0) {
            deselect();
            // A page is one row less than Last - First: from index 20 with First 10 and Last 25,
            // Page Up goes to 6 and Page Down to 34, both kept within the rows.
            selectRow(std::max(0, index + Rows.First - Rows.Last + 1));
        }
        break;
    case VK_NEXT:
        if (index < count - 1) {
            deselect();
            selectRow(std::clamp(Rows.Last + index - Rows.First - 1, 0, count - 1));
        }
        break;
    case VK_END:
        if (index < count - 1) {
            deselect();
            selectRow(count - 1);
        }
        break;
    case VK_HOME:
        if (index > 0) {
            deselect();
            selectRow(0);
        }
        break;
    case VK_LEFT: {
        deselect();
        TColumn* column =
            CurrentColumn ? CurrentColumn->PreviousVisible(false) : Columns()->LastVisible(false);
        // At the first column there is no previous one, and the selection stays on the first
        // visible column instead of leaving the grid.
        if (!column)
            column = Columns()->FirstVisible(false);
        SelectCell(CurrentRow, column);
        break;
    }
    case VK_UP:
        MoveUp(1);
        break;
    case VK_RIGHT: {
        TColumn* column = CurrentColumn ? CurrentColumn->NextVisible() : nullptr;
        SelectCell(CurrentRow, column);
        // Right from the last column enters the chart: no column is current and the first work of
        // the row is selected.
        if (!column && CurrentRow && !CurrentRow->Works.empty())
            SelectWork(&CurrentRow->Works.front());
        break;
    }
    case VK_DOWN:
        MoveDown(1);
        break;
    default:
        break;
    }
    // Keys without a printable character open no editor: an arrow gives 0 and Ctrl+C gives 3, both
    // under 32.
    uint16_t c = virtual_key_to_char(key);
    if (CurrentRow && CurrentColumn && CurrentColumn->Editor != etNone &&
        (key == VK_RETURN || (c >= 32 && c <= 255))) {
        WORD typed = key;
        ShowEditor(CurrentRow, CurrentColumn, typed);
        // The first typed character reaches the editor.
        if (Editor && typed != VK_RETURN)
            send_key_to_control(Editor, typed, shift);
    }
}

// ---- popups

void TPlan::ShowPopup(int index, int x, int y, bool pin) {
    TPoint screen = ClientToScreen(TPoint(x, y));
    if (ReadOnly)
        return;
    if (pin)
        InvalidateSquare(TPoint(x, y), 2 * Days.UsedDayWidth());
    if (TPopupMenu* menu = Popup(index)) {
        menu->PopupComponent = this;
        menu->Popup(screen.x, screen.y);
    }
}

// ---- editors

void TPlan::ShowEditor(TRow* row, TColumn* column, WORD key) {
    // An editor still open is closed without saving; a caller that wants its value kept calls
    // HideEditor(true) first, as MouseDown does.
    HideEditor(false);
    if (!row || !column || column->Editor == etNone || ReadOnly)
        return;
    TCell cell = MakeCell(row, column, clWhite);
    if (OnCellSetData)
        OnCellSetData(this, cell);
    if (cell.Options & TCell::coReadOnly)
        return;
    // Remembers what the editor was opened with; HideEditor compares the input with it and falls
    // back to it.
    EditValue = TEditorValue();
    EditValue.Type = column->Editor;
    TWinControl* editor = nullptr;
    switch (column->Editor) {
    case etText:
        if (!TextEditor)
            TextEditor = new ZK_line_edit(this);
        EditValue.Text = cell.Text;
        TextEditor->SetText(cell.Text);
        editor = TextEditor;
        break;
    case etNumber:
        if (!NumberEditor) {
            NumberEditor = new ZK_number_edit(this);
            NumberEditor->set_alignment(taRightJustify);
        }
        NumberEditor->SetText(cell.Text);
        if (!parseNumber(cell.Text, EditValue.Number))
            EditValue.Number = 0;
        editor = NumberEditor;
        break;
    case etDateTime: {
        if (!DatePicker)
            DatePicker = new ZK_date_picker(this);
        // A text that is no ISO date opens the picker on today. TDateTime keeps the time of day in
        // its fraction, which floor cuts off.
        TDateTime date = 0;
        EditValue.Date = TryIsoTextToDate(cell.Text, date) ? date : std::floor(Now());
        DatePicker->SetDate(EditValue.Date);
        editor = DatePicker;
        break;
    }
    case etBool:
        // A check box changes at once, through the owner; no editor opens.
        EditValue.Checked = !cell.Checked;
        // The key is 0 for a click; of the typed keys only Return and Space flip the box.
        if (OnEditorExit && (key == 0 || key == VK_RETURN || key == VK_SPACE))
            OnEditorExit(this, CurrentRow, CurrentColumn, EditValue);
        return;
    default: // etMultiLine has no in-place editor
        return;
    }
    editor->OnKeyDown = [this](TObject*, WORD& k, TShiftState) {
        EditorKeyDown(k);
    };
    editor->OnKeyPress = [this](TObject*, char16_t& k) {
        EditorKeyPress(k);
    };
    // The parent comes first, since a control needs a parent window before it can be shown and
    // focused.
    editor->SetParent(this);
    editor->TabStop = false;
    editor->SetBounds(column->Left, row->Top(), column->Width() - 1, Rows.UsedRowHeight() - 1);
    editor->Show();
    editor->SetFocus();
    Editor = editor;
}

// Closes the open editor. With apply, the value is read back and offered to OnEditorExit if it
// differs from the opening one; without it the input is dropped.
void TPlan::HideEditor(bool apply) {
    if (!Editor || !Editor->Visible())
        return;
    TEditorValue value;
    value.Type = EditValue.Type;
    bool ok = true;
    if (apply) {
        switch (value.Type) {
        case etText:
            value.Text = TextEditor->Text();
            break;
        case etNumber:
            if (!parseNumber(NumberEditor->Text(), value.Number))
                value.Number = EditValue.Number;
            break;
        case etDateTime:
            value.Date = std::floor(DatePicker->Date());
            break;
        default:
            break;
        }
        if (OnEditorExit && EditValue.Differs(value))
            ok = OnEditorExit(this, CurrentRow, CurrentColumn, value);
    }
    if (!ok)
        return; // the owner refused: the editor stays with the typed value
    // Editor is cleared before the focus moves, so a HideEditor call made during these steps
    // returns at once. The plan takes the focus before the control that holds it is hidden.
    TWinControl* editor = Editor;
    Editor = nullptr;
    if (CanFocus())
        SetFocus();
    editor->Hide();
}

void TPlan::EditorKeyDown(WORD& key) {
    // Return and Tab close the editor with its value, Escape without it. The key is then set to 0
    // so that the editor does not handle it as well.
    if (key != VK_ESCAPE && key != VK_RETURN && key != VK_TAB)
        return;
    bool apply = key != VK_ESCAPE;
    key = 0;
    HideEditor(apply);
}

void TPlan::EditorKeyPress(char16_t& key) {
    if (key == VK_RETURN)
        key = 0; // no beep
}

// ---- the cell hint

void TPlan::ShowCellHint(TColumn* column, TRow* row) {
    // Moves within one cell leave its open hint alone and do not ask the owner again.
    if (HintShown && HintRow == row && HintColumn == column)
        return;
    TCell cell = MakeCell(row, column, clWhite);
    if (OnCellSetData)
        OnCellSetData(this, cell);
    if (!(cell.Options & TCell::coText)) {
        HideCellHint();
        return;
    }
    if (column->DrawTree() && row->Node)
        cell.Rect.left += tree_node_indent(row->Node, Root ? Root->depth : 0, true);
    TCanvas* canvas = Buffer()->Canvas();
    canvas->Font()->Assign(Font());
    canvas->Font()->SetStyle(cell.FontStyle);
    int width = canvas->TextWidth(cell.Text);
    // The text needs 8 pixels beside it: a text of 60 fits a cell of 68, while a cell of 50 gets a
    // hint 68 wide.
    if (cell.Rect.Width() < width + 8) {
        cell.Rect.right = cell.Rect.left + width + 8;
        TPoint topLeft = ClientToScreen(TPoint(cell.Rect.left - 1, cell.Rect.top - 1));
        TPoint bottomRight = ClientToScreen(TPoint(cell.Rect.right, cell.Rect.bottom - 4));
        Hint()->Font()->Assign(canvas->Font());
        Hint()->ActivateHint(TRect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y), cell.Text);
        HintRow = row;
        HintColumn = column;
        HintShown = true;
    } else {
        HideCellHint();
    }
    canvas->Font()->SetStyle(TFontStyles());
}

void TPlan::HideCellHint() {
    HintRow = nullptr;
    HintColumn = nullptr;
    HintShown = false;
    Hint()->ReleaseHandle();
}

// ---- auto-scroll

void TPlan::StartAutoScroll(int distance, bool forward, bool vertical) {
    ScrollForward = forward;
    ScrollVertical = vertical;
    if (Timer) {
        // MouseMove calls this at each step near an edge. The lower limit matters: an interval of
        // 0 would stop the timer, and a negative distance would turn into a huge unsigned one.
        Timer->SetInterval(UINT(std::max(distance, 10)));
        return;
    }
    Timer = new TTimer(this);
    Timer->OnTimer = [this](TObject*) {
        AutoScrollTick();
    };
    Timer->SetEnabled(true);
    Timer->SetInterval(100);
}

void TPlan::StopAutoScroll() {
    // Deleting null does nothing, so this may be called when no scroll runs. The null lets the
    // next StartAutoScroll create a new timer.
    delete Timer;
    Timer = nullptr;
}

void TPlan::AutoScrollTick() {
    // While the mouse stands still no move arrives, so the target is worked out from the last
    // MousePoint as the plan scrolls under it.
    LinkDrag.TargetDay = XToDay(Days.UsedDayWidth() / 2 + MousePoint.x);
    LinkDrag.TargetRow = YToRowIndex(MousePoint.y);
    // SB_LINEDOWN and SB_LINEUP serve the days too, as they have the same values as SB_LINERIGHT
    // and SB_LINELEFT.
    TRange& range = ScrollVertical ? static_cast<TRange&>(Rows) : static_cast<TRange&>(Days);
    range.Scroll(ScrollForward ? SB_LINEDOWN : SB_LINEUP, 0);
}

} // namespace ZK
