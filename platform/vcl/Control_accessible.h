// The accessible object that a VCL control's window answers WM_GETOBJECT with: the control's own name,
// role, state and value (Controls.h: AccessibleName and its kin) over what the window system reads of the
// window, and as its children the child windows and the windowless controls that are elements (speed
// buttons) that are shown, in the order of the control's children.
#pragma once

#include "platform/win/Win_accessibility.h"

class TWinControl;

namespace vcl_accessible {

// A new object for the control's window, with one reference; null when the window is gone.
IAccessible* create(TWinControl& control);

} // namespace vcl_accessible
