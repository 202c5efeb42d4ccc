// The component pack's spin edit: a whole number between bounds, typed as digits, stepped by the Up and
// Down keys (Page Up and Page Down ten steps) or by the two arrow buttons at its right. A typed number
// counts at once when it lies within the bounds; one outside them, or an empty field, is put back within
// them when the edit is left or Enter is pressed.
#pragma once

#include "platform/vcl/StdCtrls.h"

struct TcxSpinEditProperties {
    // No bounds while MaxValue is not above MinValue.
    int MinValue = 0;
    int MaxValue = 0;
    int Increment = 1;
    int LargeIncrement = 10;
    // Runs whenever the value changes: by a key, an arrow, typing or the program.
    TNotifyEvent OnChange;
};

class TcxSpinEdit : public TCustomEdit {
public:
    explicit TcxSpinEdit(TComponent* owner = nullptr);
    TcxSpinEditProperties Properties;
    int Value() const { return value_; }
    // Puts the value within the bounds and shows it.
    void SetValue(int value);
    // The width of the two arrow buttons at the right.
    static constexpr int ButtonWidth = 17;

    void KeyDown(WORD& key, TShiftState shift) override;
    void DefaultKeyDown(WORD key, TShiftState shift) override;
    void DefaultKeyPress(char16_t key) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    // Read as a spin button named by its label, its number the value.
    int32_t AccessibleRole() const override;
    VCL_CLASS_INFO(TcxSpinEdit, TCustomEdit)

protected:
    void Change() override;
    void DoExit() override;
    void PaintControl(HDC dc) override;

private:
    int clamped(int value) const;
    void step(int by);
    // Takes the typed text as the value, within the bounds; an empty or foreign text shows the value again.
    void validate();
    void setValue(int value, bool showText);
    int value_ = 0;
    bool showing_ = false; // the text is being set from the value
};
