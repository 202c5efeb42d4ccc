// The in-house grid that edits cells in place: each column can have one editor control (an in-house
// edit, multi-line edit, combo box or date picker), which the grid places over the current cell, fills
// with the cell's text and font, focuses, and takes down again when the user leaves it with Tab, Enter,
// Esc, Up or Down, moving on to the next editable cell.
#pragma once

#include "zk/controls/Zk_grid_capability.h"
#include "zk/grid/Zk_standard_grid.h"

// The message of an editor text: the only editors a grid accepts are the in-house ones.
inline constexpr const char16_t* ZK_WRONG_EDITOR_MESSAGE = u"Niedozwolony typ edytora w ZK_editors_grid!";

using TSelectNextCellEvent =
    std::function<void(TObject* sender, int oldCol, int oldRow, int& newCol, int& newRow, WORD exitKey)>;
using TCanActivateEditorEvent = std::function<bool(TObject* sender, char16_t key)>;

class ZK_editors_grid : public ZK_standard_grid, public ZK_editor_host {
public:
    explicit ZK_editors_grid(TComponent* owner = nullptr);
    ~ZK_editors_grid() override;

    bool DblClickActivateEditor = false;
    bool UseKeyPress = true;
    TSelectNextCellEvent OnSelectNextCell;
    TCanActivateEditorEvent OnCanActivateEditor;
    TNotifyEvent OnBeforeDblClick;

    // New virtual operations.
    virtual void editor_exit();
    virtual void select_next_cell(WORD key);
    virtual bool showEditor(int col, int row);
    virtual void setEditorRect(int left, int top, int right, int bottom);
    virtual TWinControl* getEditorForCell(int col, int row);

    void setColEditors(int col, TWinControl* control);
    TWinControl* getColEditors(int col) const;
    void clearEditorList();
    // The control's capability; null for no control; the wrong-editor exception for other classes.
    static ZK_grid_capability* getGridCapability(TWinControl* control);
    static void clearGridCapability(TWinControl* control);
    static void update_text_format(TWinControl* control, uint32_t& format);
    static bool isKeyThatActivateEditor(char16_t key) { return key == 8 || (key >= 32 && key <= 255); }
    bool IsMouseDown() const { return mouseDown_; }
    void CancelMouseDown() { mouseDown_ = false; }
    void postEnterEditorMessage();
    TWinControl* getActiveEditor();
    TRect getEditorRect();
    void updateEditorRect();
    void setEditorValues();
    void setEditorMargins();
    void showAndFocusEditor();
    void sendLastPressedKey();
    bool CheckFinishEditing(TWinControl* control);
    bool isVisible() const { return Showing(); }
    WORD lastKey() const { return lastKey_; }
    // A click opens an editor with nothing typed into it.
    void clearLastKey() { lastKey_ = 0; }

    // What the in-cell editors call.
    TWinControl* grid_control() override { return this; }
    void RemoveEditor(TWinControl* editor) override;
    void editor_exit(WORD key, TShiftState shift) override;
    void update_current_row_height() override;

    void WndProc(TMessage& message) override;

    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

protected:
    bool CanEditShow() override;
    bool SelectCell(int col, int row) override;
    bool initCellDrawing(int col, int row, TGridDrawState state, const TRect& rect) override;
    void invokeCellDataEvent() override;
    void setValidData(bool valid) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void DblClick() override;
    void KeyDown(WORD& key, TShiftState shift) override;
    void ColWidthsChanged() override;
    void RowHeightsChanged() override;
    void TopLeftChanged() override;
    bool DoMouseWheel(TShiftState shift, int delta, const TPoint& mouse) override;

private:
    void activateGrid();
    std::vector<TWinControl*> editors_;
    bool mouseDown_ = false;
    WORD lastKey_ = 0;
};
