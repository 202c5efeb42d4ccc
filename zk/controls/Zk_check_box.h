// ZK_check_box: a check box whose text sits on whatever lies under it (a gradient panel, a picture) in
// its font's colour.
#pragma once

#include "platform/vcl/StdCtrls.h"

class ZK_check_box : public TCheckBox {
public:
    using TCheckBox::TCheckBox;
    void WndProc(TMessage& message) override;
    VCL_CLASS_INFO(ZK_check_box, TCheckBox)

protected:
    // The parent's painting shows through.
    void EraseBackground(HDC) override {}
};
