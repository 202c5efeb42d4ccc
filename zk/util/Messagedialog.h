// The library's own message box Tdlg_message: the message's lines, an optional standard icon, a set of
// standard buttons plus extra ones, caption replacements and markers, and a don't-show-again check box.
#pragma once

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "zk/util/Sizeform.h"

#include <vector>

class ZK_Panel;

// Message-box flags: the low nibble the button set (0 OK, 1 OK Cancel, 3 Yes No Cancel, 4 Yes No), the
// next nibble the icon (0x10 error, 0x20 question, 0x30 warning, 0x40 information).
inline constexpr unsigned ZK_MB_OK = 0, ZK_MB_OKCANCEL = 1, ZK_MB_YESNOCANCEL = 3, ZK_MB_YESNO = 4;
inline constexpr unsigned ZK_MB_ICONHAND = 0x10, ZK_MB_ICONQUESTION = 0x20, ZK_MB_ICONEXCLAMATION = 0x30,
                          ZK_MB_ICONASTERISK = 0x40;
// Answers of the standard buttons; extra buttons answer -1, -2, ...
inline constexpr int ZK_ID_YES_OK = 6, ZK_ID_NO_CANCEL2 = 7, ZK_ID_CANCEL = 2;

class Tdlg_message : public TSizeForm {
public:
    Tdlg_message();

    // Builds the buttons and labels, runs the dialog modally and answers the pressed button's answer.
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

    VCL_CLASS_INFO(Tdlg_message, TSizeForm)

protected:
    void DoShow() override;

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
};

// Creates, runs and deletes the dialog; with dontShowAgain, shows the check box and writes its state.
int show_message_dialog(const UnicodeString& text, const UnicodeString& caption, unsigned flags,
                        const UnicodeString& extraButtons = {}, const UnicodeString& replacements = {},
                        bool* dontShowAgain = nullptr);
