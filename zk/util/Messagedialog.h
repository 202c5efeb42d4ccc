// The library's own message box Tdlg_message: the message's lines, an optional standard icon, a set of
// standard buttons plus extra ones, caption replacements and markers, and a don't-show-again check box.
#pragma once

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "zk/util/Sizeform.h"

#include <vector>

class ZK_Panel;
class MessageBoxAccessible;

// Answers of the standard buttons; extra buttons answer -1, -2, ...
inline constexpr int ZK_ID_YES_OK = 6, ZK_ID_NO_CANCEL2 = 7, ZK_ID_CANCEL = 2;

class Tdlg_message : public TSizeForm {
public:
    Tdlg_message();
    ~Tdlg_message() override;

    // Builds the buttons and labels, runs the dialog modally and answers the pressed button's answer. The
    // flags are the system message box's: one button set (MB_OK, MB_OKCANCEL, MB_YESNOCANCEL, MB_YESNO)
    // and at most one icon (MB_ICONERROR, MB_ICONQUESTION, MB_ICONWARNING, MB_ICONINFORMATION).
    int run(const UnicodeString& text, const UnicodeString& caption, unsigned flags,
            const UnicodeString& extraButtons, const UnicodeString& replacements);

    ZK_Panel* pnl_btns;
    TCheckBox* check_dont_show;
    ZK_Panel* pnl_main;
    ZK_Panel* pnl_icon;
    TImage* image;
    ZK_Panel* pnl_message;
    ZK_Panel* pnl_space;
    ZK_Panel* pnl_line;

    const std::vector<TButton*>& buttons() const { return buttons_; }
    const std::vector<TLabel*>& labels() const { return labels_; }
    TButton* cancel_button() const { return cancel_; }
    TButton* default_button() const { return default_; }
    int needed_width() const { return neededWidth_; }
    // The whole message, as a screen reader reads it.
    const UnicodeString& message() const { return message_; }

    VCL_CLASS_INFO(Tdlg_message, TSizeForm)

protected:
    void DoShow() override;
    void Activate() override;
    // A screen reader's request for the client object is answered with the dialog's own object.
    void WndProc(TMessage& message) override;

private:
    void makeButtons(unsigned set, const UnicodeString& extraButtons, const UnicodeString& replacements);
    void makeLabels(const UnicodeString& text);
    void FormShow();
    std::vector<TButton*> buttons_;
    std::vector<TLabel*> labels_;
    TButton* cancel_ = nullptr;
    TButton* default_ = nullptr;
    TButton* lastStandard_ = nullptr;
    int answer_ = 0;
    bool answered_ = false; // a button was pressed
    int neededWidth_ = 0;
    int textWidth_ = 0;
    UnicodeString message_;
    MessageBoxAccessible* accessible_ = nullptr; // made on the first request
};

// Creates, runs and deletes the dialog; with dontShowAgain, shows the check box and writes its state.
int show_message_dialog(const UnicodeString& text, const UnicodeString& caption, unsigned flags,
                        const UnicodeString& extraButtons = {}, const UnicodeString& replacements = {},
                        bool* dontShowAgain = nullptr);
