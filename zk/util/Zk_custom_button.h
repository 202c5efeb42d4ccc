// ZK_custom_button: a speed button with an image list, a caption, a drop-down zone that opens its pop-up
// menu, and class-wide drawing routines for its background that an application's design installs.
#pragma once

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Menus.h"

class ZK_custom_button;

enum ZK_BUTTON_POS { BP_NONE, BP_LEFT, BP_CENTER, BP_RIGHT };

using ZK_button_draw = std::function<void(ZK_custom_button* button, TCanvas* canvas)>;

// A background drawing routine with the object that installed it.
struct ZK_button_routine {
    ZK_button_draw draw;
    const void* installer = nullptr;
};

class ZK_custom_button : public TSpeedButton {
public:
    explicit ZK_custom_button(TComponent* owner = nullptr);

    void setImageList(TImageList* images);
    TImageList* ImageList() const { return images_; }
    void setImageIndex(int index);
    int ImageIndex() const { return imageIndex_; }
    void setMenuItem(TMenuItem* item) { menuItem_ = item; }
    TMenuItem* MenuItem() const { return menuItem_; }
    void setSeparator(bool separator);
    bool Separator() const { return separator_; }
    void setShowCaption(bool show);
    bool ShowCaption() const { return showCaption_; }
    void set_selected(bool selected);
    bool Selected() const { return selected_; }
    int DropDownWidth = 10;
    ZK_BUTTON_POS Position = BP_NONE;
    bool Vertical = false;
    bool DownWhenDisabled = true;
    bool WholeBtnDropDown = false;

    bool hasAnyImage() const { return images_ && imageIndex_ >= 0; }
    bool canDrawCaption() const { return showCaption_ && !Caption().empty(); }
    TRect getImageRect() const;
    TRect getCaptionRect() const;
    // Recomputes the width from the caption, the image and the drop-down zone (when AutoSize is on).
    void auto_size();
    bool in_drop_down_zone() const { return inZone_; }
    // Opens the drop-down menu under the button, as a press on its drop-down zone does (a key of the
    // window may ask for it, the button taking no focus).
    void DropDown();

    // Installs the three routines for every button, on behalf of the installer.
    static void install_routines(const void* installer, ZK_button_draw normal, ZK_button_draw hover,
                                 ZK_button_draw down);
    // Clears the routines that the installer put in place; those of others stay.
    static void forget_routines(const void* installer);
    static ZK_button_routine m_draw_normal, m_draw_hover, m_draw_down;

    // A separator is no element a screen reader reads.
    bool AccessibleElement() const override { return !separator_; }
    // With a menu, read as a button menu (the whole button opens it) or a split button (its drop-down
    // zone does) that has a popup.
    int32_t AccessibleRole() const override;
    int32_t AccessibleState() const override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseEnter() override;
    void MouseLeave() override;
    VCL_CLASS_INFO(ZK_custom_button, TSpeedButton)

protected:
    void Paint() override;
    void TextChanged() override;
    void FontChanged() override;

private:
    void paintBackground(TCanvas* canvas);
    TImageList* images_ = nullptr;
    int imageIndex_ = -1;
    TMenuItem* menuItem_ = nullptr;
    bool separator_ = false;
    bool showCaption_ = true;
    bool selected_ = false;
    bool inZone_ = false;
};

// A design object that paints the custom buttons: deleting it takes its routines back, so no button
// calls into a deleted object.
class ZK_button_design {
public:
    virtual ~ZK_button_design() { ZK_custom_button::forget_routines(this); }

protected:
    virtual void draw_normal(ZK_custom_button* button, TCanvas* canvas) = 0;
    virtual void draw_hover(ZK_custom_button* button, TCanvas* canvas) = 0;
    virtual void draw_down(ZK_custom_button* button, TCanvas* canvas) = 0;
    // Makes this object's routines those of every custom button.
    void install_button_routines();
};
