// The DevExpress colour combo box: a list of named colours with the selected one.
#pragma once

#include "platform/vcl/Controls.h"

#include <vector>

struct TcxColorComboBoxItem {
    TColor Color;
    UnicodeString Description;
};

class TcxColorComboBox : public TCustomControl {
public:
    explicit TcxColorComboBox(TComponent* owner = nullptr);
    std::vector<TcxColorComboBoxItem> Items;
    TColor ColorValue = clBlack;
    TNotifyEvent OnChange;
    VCL_CLASS_INFO(TcxColorComboBox, TCustomControl)

protected:
    void Paint() override;
};
