// ZK_combo_edit: the multi-line edit with a drop-down list of its own (a ZK_list_box, plain or virtual,
// with columns) in a borderless topmost window, ZK_drop_down_window, and completion of typed text from
// the list's first column.
#pragma once

#include "platform/vcl/Controls.h"
#include "zk/controls/Zk_list_box.h"
#include "zk/controls/Zk_multi_edit.h"

// The drop-down window asks its combo edit to take the focus back.
inline constexpr UINT ZK_MSG_DROP_DOWN_FOCUS = WM_USER + 987;

// A borderless topmost pop-up holding one control. It stands on the screen as a top-level window and
// sends its messages for the focus to the control it was made for.
class ZK_drop_down_window : public THintWindow {
public:
    ZK_drop_down_window(TComponent* owner, TWinControl* target);
    // Makes the content a child filling the window and shows both.
    virtual void Show();
    void Close();
    TWinControl* Content() const { return content_; }
    void SetContent(TWinControl* content) { content_ = content; }
    void WndProc(TMessage& message) override;
    VCL_CLASS_INFO(ZK_drop_down_window, THintWindow)

protected:
    void CreateWnd() override;
    void Paint() override {}

private:
    TWinControl* content_ = nullptr;
    TWinControl* target_;
};

class ZK_combo_edit : public ZK_multi_edit {
public:
    static constexpr int DefaultDropDownCount = 14;
    static constexpr int DefaultMinDropWidth = 250;

    explicit ZK_combo_edit(TComponent* owner = nullptr);
    ~ZK_combo_edit() override;

    bool DroppedDown() const { return droppedDown_; }
    // Opening needs the button (ShowButton); closing always hides the window and fires OnDropUp.
    void setDroppedDown(bool open);
    void buttonOnClick(TObject* sender);
    // The first item (in list order) whose first column begins with the text, case-sensitive; -1 when none.
    int findItem(const UnicodeString& text);
    // Selects the item that findItem finds; false when there is none.
    bool SelectItem(const UnicodeString& text);
    // Below the edit, or above it when the list would leave the desktop.
    void setDropDownPosition();
    ZK_drop_down_window* DropDownWindow() const { return window_; }

    int DropDownCount = DefaultDropDownCount;
    int MinDropWidth = DefaultMinDropWidth;
    bool AutoDropDown = false;
    bool AutoComplete = true;
    bool ExitAfterCloseUp = false;
    TNotifyEvent OnDropDown, OnDropUp;
    // Filled by the owner: items, or Virtual with a count and OnGetData; and its columns.
    ZK_list_box* List;

    void WndProc(TMessage& message) override;

    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

protected:
    void DoEnter() override;
    void DoExit() override;
    void KeyDown(WORD& key, TShiftState shift) override;
    void KeyPress(char16_t& key) override;
    void Change() override;

private:
    void createDropDownWindow();
    void createListBox();
    void listBoxOnMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void listBoxOnMouseUp(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void listBoxOnMouseMove(TObject* sender, TShiftState shift, int x, int y);
    void listBoxOnMeasureItem(TWinControl* control, int index, int& height);
    void listBoxOnDrawItem(TWinControl* control, int index, const TRect& rect, TOwnerDrawState state);
    // Puts the list's selected item into the edit, all selected.
    void takeSelectedItem();
    // The focus after a choice: the grid with ExitAfterCloseUp inside a grid, else the edit.
    void focusAfterChoice();
    bool droppedDown_ = false;
    int lastMouseX_ = -1, lastMouseY_ = -1;
    ZK_drop_down_window* window_ = nullptr;
    WORD lastKey_ = 0;
    HPEN dottedPen_ = nullptr;
    // Completing sets the text, which runs Change again: that run is the plain one.
    bool completing_ = false;
    // The Enter that closed the list types no line break.
    bool enterTaken_ = false;
};
