// The VCL's date-time picker: a date shown as text, changed by the arrow keys or by setting its text.
#pragma once

#include "platform/vcl/Controls.h"
#include "platform/vcl/Sysutils.h"

// The date as "yyyy-mm-dd"; the time of day is left out.
UnicodeString DateToIsoText(TDateTime date);
// Reads "yyyy-mm-dd"; false (and the date unchanged) for any other text or an impossible date.
bool TryIsoTextToDate(const UnicodeString& text, TDateTime& date);

class TDateTimePicker : public TWinControl {
public:
    explicit TDateTimePicker(TComponent* owner = nullptr);
    TDateTime Date() const { return date_; }
    void SetDate(TDateTime date);
    // A text that is no date leaves the date as it is.
    void SetText(const UnicodeString& text) override;
    TNotifyEvent OnChange;
    UINT DialogCode() const override { return DLGC_WANTARROWS | DLGC_WANTCHARS; }
    // Up and Down move the date by a day.
    void DefaultKeyDown(WORD key, TShiftState shift) override;
    VCL_CLASS_INFO(TDateTimePicker, TWinControl)

protected:
    void PaintControl(HDC dc) override;

private:
    TDateTime date_ = 0;
};
