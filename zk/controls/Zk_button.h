// ZK_Button: a panel-based button with a gradient face in its ZK_Colors, an image, an icon and a check
// mark; checking one unchecks the other ZK_Buttons of its parent, so they act as one radio group.
#pragma once

#include "platform/vcl/ExtCtrls.h"
#include "zk/util/Cmpt_colors.h"

enum BUTTON_TYPE { bt_BUTTON = 0, bt_RADIO_BUTTON = 1 };
enum ALIGN_TYPE { at_TOP = 0, at_CENTER = 1, at_BOTTOM = 2 };

class ZK_Button : public TPanel {
public:
    explicit ZK_Button(TComponent* owner = nullptr);
    ~ZK_Button() override;

    ZK_Colors* Colors() const { return colors_.get(); }
    bool Checked() const { return checked_; }
    // Checking unchecks every other ZK_Button of the parent; repaints on a change.
    void set_checked(bool checked);
    BUTTON_TYPE Type() const { return type_; }
    void set_type(BUTTON_TYPE type);
    ALIGN_TYPE ImageAlign() const { return imageAlign_; }
    void set_image_align(ALIGN_TYPE align);
    TCustomImageList* ImageList() const { return imageList_; }
    TCustomImageList* IconList() const { return iconList_; }
    // Set a list and ask to hear of its destruction.
    void set_img_list(TCustomImageList* list);
    void set_icon_list(TCustomImageList* list);
    int ImageIndex() const { return imageIndex_; }
    int ImageCheckIndex() const { return imageCheckIndex_; }
    int IconIndex() const { return iconIndex_; }
    void set_img_i(int index);
    void set_check_i(int index);
    void set_icon_i(int index);
    bool get_enabled() const { return Enabled(); }
    void set_enabled(bool enabled);
    bool MouseInside() const { return mouseInside_; }
    // The frame in the button's colour between the bevels.
    int BorderWidth = 0;

    // The radio-button theme state of a button: enabled with the mouse inside 6 checked / 2 not, with the
    // mouse outside 5 / 1, disabled 8 / 4.
    static int get_btn_state(const ZK_Button* button);

    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseEnter() override;
    void MouseLeave() override;

    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

protected:
    void Paint() override;
    // Paints at once outside a form's move or size loop; inside it nothing is drawn.
    void EraseBackground(HDC dc) override;
    void Notification(TComponent* component, TOperation operation) override;

private:
    void change_colors(TObject*) { Invalidate(); }
    // Puts the list into the slot, leaving the notice of the previous one unless the other slot holds it.
    void set_list(TCustomImageList*& slot, TCustomImageList* other, TCustomImageList* list);
    std::unique_ptr<ZK_Colors> colors_;
    bool checked_ = false;
    BUTTON_TYPE type_ = bt_BUTTON;
    ALIGN_TYPE imageAlign_ = at_CENTER;
    bool mouseInside_ = false;
    TCustomImageList* imageList_ = nullptr;
    TCustomImageList* iconList_ = nullptr;
    int imageIndex_ = -1, imageCheckIndex_ = -1, iconIndex_ = -1;
};
