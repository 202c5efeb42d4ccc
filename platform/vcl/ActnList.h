// The VCL's actions: a command with its caption, state and handlers, shared by buttons and menu items.
#pragma once

#include "platform/vcl/Controls.h"

class TAction : public TComponent {
public:
    using TComponent::TComponent;
    UnicodeString Caption;
    UnicodeString Hint;
    bool Checked = false;
    bool Enabled = true;
    bool Visible = true;
    int ImageIndex = -1;
    TNotifyEvent OnExecute, OnUpdate;
    // Runs OnExecute when enabled; false when there was nothing to run.
    bool Execute() {
        if (OnUpdate)
            OnUpdate(this);
        if (!Enabled || !OnExecute)
            return false;
        OnExecute(this);
        return true;
    }
    void Update() {
        if (OnUpdate)
            OnUpdate(this);
    }
    VCL_CLASS_INFO(TAction, TComponent)
};
