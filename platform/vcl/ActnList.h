// The VCL's actions: a command with its caption, state, shortcut and handlers, shared by buttons and menu
// items, and the action lists that a form asks for shortcuts and updates while the application is idle.
#pragma once

#include "platform/vcl/Controls.h"

// A key with its modifiers in one word, as the VCL stores shortcuts: the virtual key in the low byte.
using TShortCut = uint16_t;
inline constexpr TShortCut scNone = 0, scShift = 0x2000, scCtrl = 0x4000, scAlt = 0x8000;
constexpr TShortCut ShortCut(WORD key, TShiftState shift) {
    return TShortCut((key & 0xFF) | ((shift & ssShift) ? scShift : 0) | ((shift & ssCtrl) ? scCtrl : 0) |
                     ((shift & ssAlt) ? scAlt : 0));
}

class TCustomActionList;

class TAction : public TComponent {
public:
    using TComponent::TComponent;
    ~TAction() override;
    UnicodeString Caption;
    UnicodeString Hint;
    bool Checked = false;
    bool Enabled = true;
    bool Visible = true;
    int ImageIndex = -1;
    TShortCut ShortCut = scNone;
    TNotifyEvent OnExecute, OnUpdate;
    // Runs OnUpdate, then OnExecute when enabled; false when there was nothing to run.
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
    TCustomActionList* ActionList() const { return list_; }
    // Moves the action into the list (out of its former one); null takes it out.
    void SetActionList(TCustomActionList* list);
    VCL_CLASS_INFO(TAction, TComponent)

private:
    friend class TCustomActionList;
    TCustomActionList* list_ = nullptr;
};

class TCustomActionList : public TComponent {
public:
    using TComponent::TComponent;
    ~TCustomActionList() override;
    int ActionCount() const { return int(actions_.size()); }
    TAction* Actions(int index) const { return actions_[size_t(index)]; }
    // Executes the first action with the key as its shortcut; true when one ran (a disabled action lets
    // the key through to the focused control).
    bool IsShortCut(WORD key, TShiftState shift);
    // Runs every action's OnUpdate, as the application does when it becomes idle.
    void UpdateActions();
    // The images of the actions (ImageIndex); none by default.
    TCustomImageList* Images = nullptr;
    VCL_CLASS_INFO(TCustomActionList, TComponent)

private:
    friend class TAction;
    std::vector<TAction*> actions_;
};

class TActionList : public TCustomActionList {
public:
    using TCustomActionList::TCustomActionList;
    VCL_CLASS_INFO(TActionList, TCustomActionList)
};
