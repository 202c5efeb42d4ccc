// The component pack's colour dialog: a colour with its opacity, picked in the window system's colour
// dialog with its opacity edit.
#pragma once

#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"

// 0xAARRGGBB, as GDI+ takes colours.
using TdxAlphaColor = uint32_t;

struct TdxColorPickerOptions {
    // The picker shows at once rather than behind a button.
    bool DefaultVisible = false;
};

struct TdxColorDialogOptions {
    TdxColorPickerOptions ColorPicker;
};

class TdxColorDialog : public TColorDialog {
public:
    using TColorDialog::TColorDialog;
    TdxAlphaColor Color = 0xFF000000;
    TdxColorDialogOptions Options;
    // poOwnerFormCenter centres the dialog on the parent window; otherwise it is centred on the screen.
    TPosition DialogPosition = poDefault;
    // Shows the dialog modally over the parent window; true when the user chose a colour (Color).
    bool Execute(HWND parent = nullptr) override;

    VCL_CLASS_INFO(TdxColorDialog, TColorDialog)
};
