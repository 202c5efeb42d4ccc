// The form base of the library's own dialogs: TZKForm, a plain form, and TSizeForm, which keeps a minimum
// client size while the user drags its border, leaves the background to its controls, tells the library's
// controls when a window is being moved or sized, decides the edits' insert mode with the application at
// construction, and calls an optional library-wide hook whenever a form is shown.
#pragma once

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"

class TZKForm : public TForm {
public:
    explicit TZKForm(TComponent* owner = nullptr) : TForm(owner) {}
    VCL_CLASS_INFO(TZKForm, TForm)
};

class TSizeForm;

// The object whose font index the message dialog reads.
struct ZK_font_selector {
    int font_index = 0;
};

using ZK_show_hook = void (*)(TSizeForm* form, bool shown, void* fontTable, ZK_font_selector* fontSelector,
                              int32_t parameter1, int32_t parameter2);

// Library-wide state of the form base.
struct ZK_form_defaults {
    int32_t show_parameter1 = 0;
    int32_t show_parameter2 = 0;
    void* font_table = nullptr;
    ZK_font_selector* font_selector = nullptr;
    bool debug = false; // adds the name panel to every form
    ZK_show_hook show_hook = nullptr;
};
ZK_form_defaults& zk_form_defaults();
// True between the start and the end of a move or size loop of any form.
bool zk_moving_or_sizing();

// The message through which a form asks the application whether edits start in insert mode.
inline constexpr UINT ZK_MSG_INSERT_MODE = 5028;

class TSizeForm : public TZKForm {
public:
    TSizeForm();
    ~TSizeForm() override;

    // Copies the library-wide defaults and adds the name panel in debug mode.
    void initDefaults();
    void AfterConstruction() override;
    void WndProc(TMessage& message) override;

    virtual void showHook();
    virtual void showCallback();
    // Sets the insert mode of every in-house edit and combo box of the form.
    virtual void setInsertMode(bool insertMode);

    // Makes the control the form's active control when it and its parents are visible and enabled.
    static void focusControlOf(TCustomForm* form, TWinControl* control);

    int32_t min_client_width = 0;
    int32_t min_client_height = 0;
    int32_t show_parameter1 = 0;
    int32_t show_parameter2 = 0;
    TPanel* name_panel = nullptr;
    void* font_table = nullptr;
    ZK_font_selector* font_selector = nullptr;
    uint8_t flag = 0;

    VCL_CLASS_INFO(TSizeForm, TZKForm)

protected:
    void DoShow() override;
    // Keeps the proposed window rectangle at least the minimum size, moving the dragged edge.
    void applyMinimumSize(int edge, RECT& proposed);
};
