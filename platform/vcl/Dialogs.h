// The VCL's common dialogs: the save-file and colour dialogs over the window system's ones.
#pragma once

#include "platform/vcl/Controls.h"

enum TOpenOption : uint32_t { ofOverwritePrompt = 1u << 0 };
using TOpenOptions = uint32_t;

class TSaveDialog : public TComponent {
public:
    explicit TSaveDialog(TComponent* owner = nullptr) : TComponent(owner) {}
    // Description and pattern pairs separated by "|".
    UnicodeString Filter;
    UnicodeString DefaultExt;
    UnicodeString FileName;
    UnicodeString InitialDir;
    UnicodeString Title;
    // 1-based; answers the filter the user chose (0 and 1 both start at the first).
    int FilterIndex = 1;
    TOpenOptions Options = 0;
    // Shows the dialog; true when the user chose a file (FileName, FilterIndex).
    virtual bool Execute();

    VCL_CLASS_INFO(TSaveDialog, TComponent)
};

// The colour dialog. The custom colours are lines "ColorA=BBGGRR" to "ColorP=BBGGRR" (hexadecimal, as
// the VCL keeps them); "FFFFFFFF" or a missing line is an empty slot.
class TColorDialog : public TComponent {
public:
    explicit TColorDialog(TComponent* owner = nullptr);
    ~TColorDialog() override;
    TColor Color = clBlack;
    TStrings* CustomColors() const { return customColors_; }
    // Shows the dialog owned by the window (centred on it); true when the user chose a colour (Color).
    virtual bool Execute(HWND parent = nullptr);

    VCL_CLASS_INFO(TColorDialog, TComponent)

protected:
    // The 16 custom colours of the lines, and back.
    void ReadCustomColors(COLORREF (&colours)[16]) const;
    void WriteCustomColors(const COLORREF (&colours)[16]);

private:
    TStringList* customColors_;
};
