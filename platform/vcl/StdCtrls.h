// The VCL's standard controls: buttons, labels, check boxes, edits and memos, combo and list boxes, each
// with the behaviour of its Windows control (typing, selection, arrow keys, owner drawing) and a plain look.
#pragma once

#include "platform/vcl/Controls.h"
#include "platform/win/Win_controls.h"

class TAction;

// The text colour of a disabled control on the background: a grey that looks disabled next to the normal
// text yet keeps 3:1 against the background, darker on a light one and lighter on a dark one.
TColor DisabledTextColor(TColor background);
// Whether a key opens a control's drop-down (a list, a menu) as it opens a combo box's list: Alt+Down,
// or F4 without Ctrl or Alt.
bool OpensDropDown(WORD key, TShiftState shift);

class TButton : public TWinControl {
public:
    explicit TButton(TComponent* owner = nullptr);
    // Sets the form's ModalResult (when it has one), then the action or OnClick.
    void Click() override;
    bool Default = false;
    bool Cancel = false;
    TModalResult ModalResult = mrNone;
    TAction* Action = nullptr;
    // A button without caption shows this image of the list.
    TCustomImageList* Images = nullptr;
    int ImageIndex = -1;
    void DefaultKeyPress(char16_t key) override;
    // Whether Enter presses this button now: it has the focus, or it is the default button and no other
    // button has the focus. It is drawn so.
    bool PressedByEnter() const;
    UINT DialogCode() const override { return PressedByEnter() ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON; }
    // The hint shows the shortcut of the button's action.
    UnicodeString HintText() const override;
    // Whether the button shows the elevation shield before its caption (BCM_SETSHIELD).
    bool ElevationRequired() const { return shield_; }
    // The room the shield takes before the caption.
    static constexpr int ShieldRoom = 18;
    void SetElevationRequired(bool required);
    // A button that shows only its image is named by its hint, else by its action's caption.
    UnicodeString AccessibleName() const override;
    VCL_CLASS_INFO(TButton, TWinControl)

protected:
    void WndProc(TMessage& message) override;
    void PaintControl(HDC dc) override;
    // Where the caption or image goes: the whole button, less what a subclass draws beside it.
    virtual TRect ContentRect() const { return ClientRect(); }
    // The form's default buttons change their look with the focus of any button.
    void DoEnter() override;
    void DoExit() override;

private:
    void repaintDefaultButtons();
    bool shield_ = false;
};

class TLabel : public TGraphicControl {
public:
    explicit TLabel(TComponent* owner = nullptr);
    bool Transparent = true;
    bool WordWrap = false;
    // The control the label names (its accelerator focuses it too); null when none.
    TWinControl* FocusControl() const { return focusControl_; }
    void SetFocusControl(TWinControl* control);
    VCL_CLASS_INFO(TLabel, TGraphicControl)

protected:
    void Notification(TComponent* component, TOperation operation) override;
    void Paint() override;
    bool CanAutoSize(int& width, int& height) override;

private:
    TWinControl* focusControl_ = nullptr;
};

// The name a screen reader gives a field whose text is its value (an edit, a combo box), as Windows
// takes it from the label before the field: the label whose FocusControl it is, else the label (or a
// panel showing only its caption) close on its left on the same line, else the one just above it;
// without the accelerator mark and the closing colon.
UnicodeString FieldLabelText(const TWinControl& field);

enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

class TCheckBox : public TWinControl {
public:
    explicit TCheckBox(TComponent* owner = nullptr);
    bool Checked() const { return state_ == cbChecked; }
    // OnClick runs only when the state changes.
    void SetChecked(bool checked) { SetState(checked ? cbChecked : cbUnchecked); }
    TCheckBoxState State() const { return state_; }
    void SetState(TCheckBoxState state);
    bool AllowGrayed = false;
    // A click toggles the state.
    void Click() override;
    void DefaultKeyPress(char16_t key) override;
    UINT DialogCode() const override { return DLGC_BUTTON; }
    // Answers BM_GETCHECK, as the system's check box does.
    void WndProc(TMessage& message) override;
    VCL_CLASS_INFO(TCheckBox, TWinControl)

protected:
    // A three-state check box's window, as the VCL makes it.
    DWORD WindowStyle() const override;
    void PaintControl(HDC dc) override;

private:
    TCheckBoxState state_ = cbUnchecked;
};

// One of a group of choices: the radio buttons with the same parent exclude each other. Checking one
// (by the program or a click) unchecks the others; OnClick runs for the one checked.
class TRadioButton : public TWinControl {
public:
    explicit TRadioButton(TComponent* owner = nullptr);
    bool Checked() const { return checked_; }
    void SetChecked(bool checked);
    // A click checks the button; a checked button stays checked.
    void Click() override;
    void DefaultKeyPress(char16_t key) override;
    // The group is one tab stop, its checked button (the first when none is); arrows move the focus
    // over the group and check the button they reach.
    bool TabStopFrom(const TWinControl* current) const override;
    UINT DialogCode() const override { return DLGC_RADIOBUTTON | DLGC_WANTARROWS; }
    void DefaultKeyDown(WORD key, TShiftState shift) override;
    // Answers BM_GETCHECK.
    void WndProc(TMessage& message) override;
    VCL_CLASS_INFO(TRadioButton, TWinControl)

protected:
    void PaintControl(HDC dc) override;

private:
    // The radio buttons of the group that can take the focus, in tab order.
    std::vector<TRadioButton*> group() const;
    bool checked_ = false;
};

// A text with a caret and a selection, edited by typing; Text set by the program fires OnChange and
// clears Modified, typing sets it.
class TCustomEdit : public TWinControl {
public:
    explicit TCustomEdit(TComponent* owner = nullptr);
    void SetText(const UnicodeString& text) override;
    bool Modified = false;
    bool ReadOnly = false;
    int MaxLength = 0; // 0: no limit
    bool AutoSelect = true;
    char16_t PasswordChar = 0;
    int SelStart() const { return selStart_; }
    // Places the caret there, with no selection.
    void SetSelStart(int start);
    int SelLength() const { return selLength_; }
    void SetSelLength(int length);
    UnicodeString SelText() const;
    // Replaces the selection (as typing does, but without setting Modified).
    void SetSelText(const UnicodeString& text);
    void SelectAll();
    // Selects from the anchor to the caret, the caret being the end that Shift and an arrow move.
    void SetSelection(int anchor, int caret);
    // Where the caret stands: the selection's end that the keys move (its start after Shift+Home).
    int CaretPos() const { return caretAtStart_ ? selStart_ : selStart_ + selLength_; }
    void ClearSelection() { SetSelText(u""); }
    void Clear() { SetText(u""); }
    TNotifyEvent OnChange;

    UINT DialogCode() const override { return DLGC_WANTARROWS | DLGC_WANTCHARS; }
    void DefaultKeyDown(WORD key, TShiftState shift) override;
    void DefaultKeyPress(char16_t key) override;
    // Read as editable text named by its label, its text the value (none for a password).
    UnicodeString AccessibleName() const override { return FieldLabelText(*this); }
    int32_t AccessibleRole() const override;
    bool AccessibleValue(UnicodeString& value) const override;
    VCL_CLASS_INFO(TCustomEdit, TWinControl)

protected:
    virtual void Change();
    void DoEnter() override;
    void PaintControl(HDC dc) override;
    // Typing: replaces the selection, places the caret after it, sets Modified and fires OnChange.
    void TypeText(const UnicodeString& text);
    virtual bool Multiline() const { return false; }

private:
    void Replace(const UnicodeString& text);
    int selStart_ = 0, selLength_ = 0;
    bool caretAtStart_ = false;
};

class TEdit : public TCustomEdit {
public:
    using TCustomEdit::TCustomEdit;
    VCL_CLASS_INFO(TEdit, TCustomEdit)
};

class TMemo;
// The memo's text as lines.
class TMemoStrings : public TStrings {
public:
    explicit TMemoStrings(TMemo& memo) : memo_(memo) {}
    int Count() const override;
    UnicodeString Get(int index) const override;
    void Put(int index, const UnicodeString& text) override;
    void Insert(int index, const UnicodeString& text) override;
    void Delete(int index) override;
    void Clear() override;

private:
    std::vector<UnicodeString> lines() const;
    void set(const std::vector<UnicodeString>& lines);
    TMemo& memo_;
};

class TMemo : public TCustomEdit {
public:
    explicit TMemo(TComponent* owner = nullptr);
    TStrings* Lines() { return &lines_; }
    bool WantReturns = true;
    bool WantTabs = false;
    bool WordWrap = true;
    UINT DialogCode() const override;
    void DefaultKeyPress(char16_t key) override;
    VCL_CLASS_INFO(TMemo, TCustomEdit)

protected:
    bool Multiline() const override { return true; }
    void PaintControl(HDC dc) override;

private:
    TMemoStrings lines_;
};

enum TOwnerDrawStateBit : uint32_t {
    odSelected = 1,
    odGrayed = 2,
    odDisabled = 4,
    odChecked = 8,
    odFocused = 16,
    odComboBoxEdit = 0x1000
};
using TOwnerDrawState = uint32_t;
using TDrawItemEvent =
    std::function<void(TWinControl* control, int index, const TRect& rect, TOwnerDrawState state)>;
using TMeasureItemEvent = std::function<void(TWinControl* control, int index, int& height)>;

enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };

class TComboList;

// The combo box of the window system: an edit part (a text field, or for the list styles the chosen item)
// and a list that opens over the form below it (above it where the form ends first), drawn by the owner
// for the owner-draw styles. While the list is open, Enter and Esc are the combo box's own, not the form's
// dialog keys: Enter closes the list keeping the item, Esc going back to the item it opened with.
class TComboBox : public TWinControl {
public:
    explicit TComboBox(TComponent* owner = nullptr);
    ~TComboBox() override;
    TStrings* Items() const { return items_.get(); }
    // The canvas that the owner-draw events draw on while the control paints.
    TCanvas* Canvas() const { return canvas_.get(); }
    int ItemIndex() const { return itemIndex_; }
    // Selects the item and shows its text (-1: no item, the text is kept).
    void SetItemIndex(int index);
    void SetText(const UnicodeString& text) override;
    TComboBoxStyle Style = csDropDown;
    int ItemHeight = 16;
    int DropDownCount = 8;
    // The open list's width where the control is narrower (0: the control's own).
    int DroppedWidth = 0;
    bool DroppedDown() const { return droppedDown_; }
    // Opening the list measures its items (owner-drawn variable style).
    void SetDroppedDown(bool down);
    // The measured height of an item: ItemHeight unless OnMeasureItem said otherwise.
    int ItemHeightOf(int index) const;
    TNotifyEvent OnChange, OnSelect, OnDropDown, OnCloseUp;
    TDrawItemEvent OnDrawItem;
    TMeasureItemEvent OnMeasureItem;

    UINT DialogCode() const override {
        return DLGC_WANTARROWS | DLGC_WANTCHARS | (droppedDown_ ? DLGC_WANTALLKEYS : 0);
    }
    void DefaultKeyDown(WORD key, TShiftState shift) override;
    void DefaultKeyPress(char16_t key) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void WndProc(TMessage& message) override;
    // Read as a combo box named by its label, its text the value.
    UnicodeString AccessibleName() const override { return FieldLabelText(*this); }
    int32_t AccessibleRole() const override;
    bool AccessibleValue(UnicodeString& value) const override;
    VCL_CLASS_INFO(TComboBox, TWinControl)

protected:
    void PaintControl(HDC dc) override;
    void VisibleChanged() override;
    void SelectByUser(int index);

private:
    friend class TComboList;
    // The owner-draw styles; with the drop-down list, the styles whose text is always one of the items.
    bool OwnerDrawn() const { return Style == csOwnerDrawFixed || Style == csOwnerDrawVariable; }
    bool ListOnly() const { return Style == csDropDownList || OwnerDrawn(); }
    void MeasureItems();
    // Draws an item of the open list in the given colours: through OnDrawItem for the owner-draw styles, as
    // the item's text otherwise.
    void DrawListItem(HDC dc, int index, const TRect& rect, TOwnerDrawState state, TColor back, TColor ink);
    std::unique_ptr<TStringList> items_;
    std::unique_ptr<TCanvas> canvas_;
    std::unique_ptr<TComboList> list_;
    std::vector<int> heights_;
    int itemIndex_ = -1;
    int openedWith_ = -1; // the item chosen when the list opened, which Esc goes back to
    bool droppedDown_ = false;
};

enum TListBoxStyle { lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable };

// The list box of the window system: a list of texts, or (style LBS_NODATA) a number of items without
// data that its owner draws. The style bits of its window, chosen at creation (WindowStyle), decide
// which, as in Windows; the item messages (LB_*) are answered by the control itself. It scrolls by
// whole items, with a scroll bar at the right while the items do not fit.
class TListBox : public TWinControl {
public:
    explicit TListBox(TComponent* owner = nullptr);
    TStrings* Items() const { return items_.get(); }
    TCanvas* Canvas() const { return canvas_.get(); }
    int ItemIndex() const { return itemIndex_; }
    void SetItemIndex(int index);
    // The items of the window: its texts, or the count of a list without data (LB_GETCOUNT).
    int ItemCount() const;
    int TopIndex() const { return topIndex_; }
    // Scrolls so that the item is the first shown (as far as the items below fill the list).
    void SetTopIndex(int index);
    int ItemHeight = 16;
    TListBoxStyle Style = lbStandard;
    // A single-line frame (bsSingle) or none.
    bool BorderSingle = true;
    bool Ctl3D = true;
    // The item at a client point; -1 when none.
    int ItemAtPos(const TPoint& p) const;
    // The item's height: ItemHeight unless OnMeasureItem says otherwise (variable style).
    int ItemHeightOf(int index) const;
    // The item's rectangle in the client area (empty when it is scrolled out above).
    TRect ItemRect(int index) const;
    TDrawItemEvent OnDrawItem;
    TMeasureItemEvent OnMeasureItem;

    UINT DialogCode() const override { return DLGC_WANTARROWS | DLGC_WANTCHARS; }
    void DefaultKeyDown(WORD key, TShiftState shift) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    bool DoMouseWheel(TShiftState shift, int delta, const TPoint& mouse) override;
    VCL_CLASS_INFO(TListBox, TWinControl)

protected:
    // The LBS_ bits of the style (strings, owner drawing) join the window style.
    DWORD WindowStyle() const override;
    void DefaultHandler(TMessage& message) override;
    void PaintControl(HDC dc) override;
    // Draws one item: OnDrawItem for an owner-drawn list, else its text.
    virtual void DrawItem(int index, const TRect& rect, TOwnerDrawState state);
    // The item's text: from the items, or asked of the window (LB_GETTEXT) for a list without data.
    UnicodeString ItemText(int index);
    // Empties the list (LB_RESETCONTENT).
    virtual void ResetContent();
    // The window's style bits (what WindowStyle asks while there is no window).
    DWORD ListStyle() const;
    bool NoData() const { return ListStyle() & LBS_NODATA; }

private:
    // The items that fit from the top index on, the last possibly cut.
    int VisibleItems() const;
    bool ScrollBarShown() const;
    int ClientItemWidth() const;
    void Scroll(int request);
    void MakeVisible(int index);
    std::unique_ptr<TStringList> items_;
    std::unique_ptr<TCanvas> canvas_;
    int itemIndex_ = -1;
    int topIndex_ = 0;
    int dataCount_ = 0;
};

// A frame with a caption around a group of controls.
class TGroupBox : public TCustomControl {
public:
    explicit TGroupBox(TComponent* owner = nullptr);
    VCL_CLASS_INFO(TGroupBox, TCustomControl)

protected:
    void Paint() override;
    void AlignControls(TRect& rect) override;
};

// The plain vertical scroll bar of the list controls: the track, and a thumb sized by the share of the
// items shown and placed by the first of them; in the system's greys unless given colours of their own.
void DrawScrollBar(HDC dc, const TRect& track, int first, int shown, int count,
                   TColor trackColor = TColorOf(0xF0F0F0), TColor thumbColor = TColorOf(0xC2C2C2));

// Draws a text with the control's font in the rectangle with DrawText's flags.
void DrawControlText(HDC dc, TControl& control, const UnicodeString& text, TRect rect, UINT format,
                     TColor color);
