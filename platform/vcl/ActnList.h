// The VCL's actions: a command with its caption, state, shortcut and handlers, shared by buttons and menu
// items; and the list that runs an action by its shortcut before the focused control sees the key.
#pragma once

#include "platform/vcl/Controls.h"

#include <vector>

// A key with its modifiers in one word, as the VCL writes it: the virtual key in the low byte.
using TShortCut = uint16_t;
inline constexpr TShortCut scShift = 0x2000, scCtrl = 0x4000, scAlt = 0x8000;
inline TShortCut ShortCut(WORD key, TShiftState shift) {
    return TShortCut((key & 0xFF) | (shift & ssShift ? scShift : 0) | (shift & ssCtrl ? scCtrl : 0) |
                     (shift & ssAlt ? scAlt : 0));
}

class TAction : public TComponent {
public:
    using TComponent::TComponent;
    UnicodeString Caption;
    UnicodeString Hint;
    bool Checked = false;
    bool Enabled = true;
    bool Visible = true;
    int ImageIndex = -1;
    TShortCut ShortCut = 0;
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

// The actions of a form. A key that is an enabled action's shortcut runs it and goes no further; a
// disabled action leaves the key to the focused control.
class TActionList : public TComponent {
public:
    using TComponent::TComponent;
    // The action is owned by the list.
    TAction* Add(const UnicodeString& name, TShortCut shortCut, TNotifyEvent onExecute) {
        auto* action = new TAction(this);
        action->SetName(name);
        action->Caption = name;
        action->ShortCut = shortCut;
        action->OnExecute = std::move(onExecute);
        actions.push_back(action);
        return action;
    }
    bool IsShortCut(WORD key, TShiftState shift) {
        TShortCut wanted = ShortCut(key, shift);
        for (TAction* action : actions)
            if (action->ShortCut == wanted && action->ShortCut != 0)
                return action->Execute();
        return false;
    }
    std::vector<TAction*> actions;
    VCL_CLASS_INFO(TActionList, TComponent)
};
