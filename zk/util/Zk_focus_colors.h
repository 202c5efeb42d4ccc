// The two colour pairs of the in-house input controls, normal and active (index 0 ColorNormFrgr,
// 1 ColorNormBkgr, 2 ColorActvFrgr, 3 ColorActvBkgr), applied by the focus.
#pragma once

#include "platform/vcl/Controls.h"

// Gives the control the font colour and colour of the pair its focus state asks for, each only where it
// differs; answers whether anything changed.
inline bool apply_focus_colors(TControl& control, const TColor (&colors)[4], bool focused) {
    TColor fore = colors[focused ? 2 : 0], back = colors[focused ? 3 : 1];
    bool changed = false;
    if (control.Font()->Color() != fore) {
        control.Font()->SetColor(fore);
        changed = true;
    }
    if (control.Color() != back) {
        control.SetColor(back);
        changed = true;
    }
    return changed;
}
