#include "platform/dx/dxColorDialog.h"

#include "platform/win/Win_dialogs.h"

bool TdxColorDialog::Execute(HWND parent) {
    COLORREF custom[16];
    ReadCustomColors(custom);
    CHOOSECOLORW dialog;
    dialog.hwndOwner = DialogPosition == poOwnerFormCenter ? parent : nullptr;
    // 0xAARRGGBB into COLORREF 0x00BBGGRR and the opacity.
    dialog.rgbResult = win::swapRedBlue(Color) & 0xFFFFFFu;
    dialog.alpha = BYTE(Color >> 24);
    dialog.lpCustColors = custom;
    dialog.Flags = CC_RGBINIT | CC_ALPHA | (Options.ColorPicker.DefaultVisible ? CC_FULLOPEN : 0);
    // The parent takes no input while the dialog is open, wherever the dialog stands.
    bool disableParent = parent && !dialog.hwndOwner && IsWindow(parent) && IsWindowEnabled(parent);
    if (disableParent)
        EnableWindow(parent, FALSE);
    BOOL chosen = ChooseColorW(&dialog);
    if (disableParent && IsWindow(parent))
        EnableWindow(parent, TRUE);
    if (!chosen)
        return false;
    COLORREF c = dialog.rgbResult;
    Color = TdxAlphaColor(dialog.alpha) << 24 | (win::swapRedBlue(c) & 0xFFFFFFu);
    WriteCustomColors(custom);
    return true;
}
