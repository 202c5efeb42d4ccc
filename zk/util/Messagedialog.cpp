/*
 * Builds, lays out and runs a message box. The run goes in a fixed order: the icon is settled
 * first, then the buttons are made and their needed width computed, then the labels, whose width
 * depends on both. When the dialog is shown, the heights are fitted to the wrapped text and the
 * buttons are moved to their final place. A pressed button stores its answer in the dialog, and
 * closing it otherwise gives the cancel button's answer. A separate accessibility object, made on
 * request, reads the message out and is cut loose when the dialog goes.
 */
#include "zk/util/Messagedialog.h"

#include "platform/win/Win_dialogs.h"
#include "zk/util/Zk_accessible.h"
#include "zk/util/Zk_captionpanel.h"
#include "zk/util/Zk_localization.h"

#include <algorithm>
#include <new>

namespace {

constexpr int kBorder = 12;
// Limits the width the text may ask for; longer lines wrap. Buttons that need more room still get
// it.
constexpr int kMaxClientWidth = 520;
constexpr int kCheckClientWidth = 400;

// The size of a text in the font; with a width, word-wrapped to it.
SIZE measure_text(TFont* font, const UnicodeString& text, int wrapWidth = 0) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font->Handle());
    RECT r{0, 0, wrapWidth, 0};
    // An empty text is measured as one space, so that a blank line in a message keeps a line's
    // height.
    UnicodeString shown = text.empty() ? UnicodeString(u" ") : text;
    DrawTextW(dc, shown.c_str(), int(shown.size()), &r,
              DT_CALCRECT | DT_NOPREFIX | (wrapWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE));
    // The font belongs to the caller, so it is taken out of the context before the context is
    // deleted.
    SelectObject(dc, old);
    DeleteDC(dc);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

// Empty parts are kept: "a||b" gives "a", "" and "b", and an empty text gives one empty part, not
// none.
std::vector<UnicodeString> split(const UnicodeString& text, char16_t separator) {
    std::vector<UnicodeString> parts;
    size_t start = 0;
    for (;;) {
        size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == UnicodeString::npos ? UnicodeString::npos : at - start));
        if (at == UnicodeString::npos)
            return parts;
        start = at + 1;
    }
}

struct Standard_set {
    std::vector<const char16_t*> captions;
    std::vector<int> tags;
};

// Captions and tags run in parallel, and a tag is the button's answer. "Anuluj" answers 7 beside
// OK but 2 beside Tak and Nie. An unlisted set becomes a lone OK.
Standard_set standard_set(unsigned set) {
    switch (set) {
    case MB_OKCANCEL:
        return {{u"OK", u"Anuluj"}, {6, 7}};
    case MB_YESNOCANCEL:
        return {{u"Tak", u"Nie", u"Anuluj"}, {6, 7, 2}};
    case MB_YESNO:
        return {{u"Tak", u"Nie"}, {6, 7}};
    default:
        return {{u"OK"}, {6}};
    }
}

// The standard message icon of one of the MB_ICON... flags: a sign on a coloured disc.
void draw_message_icon(TBitmap* bitmap, unsigned icon) {
    struct Look {
        TColor disc;
        const char16_t* sign;
    };
    Look look = icon == MB_ICONERROR      ? Look{clRed, u"\u00D7"}
                : icon == MB_ICONQUESTION ? Look{clBlue, u"?"}
                : icon == MB_ICONWARNING  ? Look{TColorOf(0x00C0FF), u"!"}
                                          : Look{clBlue, u"i"};
    bitmap->SetSize(32, 32);
    TCanvas* c = bitmap->Canvas();
    c->Brush()->SetColor(clBtnFace);
    c->FillRect(TRect(0, 0, 32, 32));
    c->Brush()->SetColor(look.disc);
    c->Pen()->SetColor(look.disc);
    c->Ellipse(1, 1, 31, 31);
    c->Font()->SetColor(clWhite);
    // A negative height sets the size of the characters themselves, 20 pixels, without the font's
    // internal leading.
    c->Font()->SetHeight(-20);
    c->Font()->SetStyle(TFontStyles() << fsBold);
    // With a clear brush the sign is drawn straight on the disc, without a filled box behind it.
    c->Brush()->SetStyle(bsClear);
    RECT r{0, 0, 32, 32};
    DrawTextW(c->Handle(), look.sign, -1, &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
}

} // namespace

// What a screen reader reads of the dialog: one element, with no children, named by the whole message.
class MessageBoxAccessible final : public ZK::Accessible {
public:
    // Asking a form for its Handle can create the window, so HandleAllocated is tested first.
    // Without a window the object is made with a null one and no event is sent.
    explicit MessageBoxAccessible(Tdlg_message* dialog)
        : Accessible(dialog && dialog->HandleAllocated() ? dialog->Handle() : nullptr), dialog_(dialog) {
        if (dialog_ && dialog_->HandleAllocated())
            notify_focus(dialog_->Handle());
    }
    // The dialog is going away: a reader still holding the object reads nothing of it.
    void detach() {
        // From here on childName answers an empty string instead of reaching into the dialog.
        dialog_ = nullptr;
        attach(nullptr);
    }
    static void notify_focus(HWND window) {
        NotifyWinEvent(EVENT_OBJECT_SELECTION, window, OBJID_CLIENT, CHILDID_SELF);
        NotifyWinEvent(EVENT_OBJECT_FOCUS, window, OBJID_CLIENT, CHILDID_SELF);
    }

protected:
    // Running out of memory gives null here instead of an exception.
    Accessible* clone() override { return new (std::nothrow) MessageBoxAccessible(dialog_); }
    LONG childCount() override { return 0; }
    BSTR childName(LONG) override { return SysAllocString(dialog_ ? dialog_->message().c_str() : u""); }
    LONG childRole(LONG) override { return ROLE_SYSTEM_WINDOW; }
    LONG childState(LONG) override { return 0; }
    LONG selectedChild() override { return CHILDID_SELF; }

private:
    // Not owned; the dialog clears it through detach in its destructor.
    Tdlg_message* dialog_;
};

Tdlg_message::Tdlg_message() {
    SetName(u"dlg_message");
    SetCaption(u"dlg_message");
    BorderStyle = bsDialog;
    Position = poScreenCenter;
    SetColor(clBtnFace);
    SetClientWidth(200);
    SetClientHeight(103);

    // The sizes set here are only starting values; makeButtons, makeLabels and FormShow replace
    // the heights and widths that depend on the content.
    pnl_btns = make_panel(this, this, u"pnl_btns", alBottom);
    pnl_btns->Tag = 2;
    pnl_btns->SetHeight(20);
    check_dont_show = new TCheckBox(this);
    check_dont_show->SetName(u"check_dont_show");
    check_dont_show->SetParent(pnl_btns);
    check_dont_show->SetBounds(9, 0, 179, 20);
    check_dont_show->SetCaption(library_text(LT_CHECK_DONT_SHOW_AGAIN));
    // Layout asks whether the box is visible, so a caller that wants it must show it before run.
    check_dont_show->Hide();
    pnl_line = make_panel(this, this, u"pnl_line", alBottom);
    pnl_line->SetHeight(2);
    pnl_line->BevelOuter = bvLowered;
    pnl_main = make_panel(this, this, u"pnl_main", alTop);
    pnl_main->SetHeight(56);
    pnl_icon = make_panel(this, pnl_main, u"pnl_icon", alLeft);
    // 44 is the 12 pixels before the image plus its width of 32.
    pnl_icon->SetWidth(44);
    pnl_icon->BorderWidth = kBorder;
    image = new TImage(this);
    image->SetName(u"image");
    image->SetParent(pnl_icon);
    image->SetBounds(12, 12, 32, 32);
    pnl_message = make_panel(this, pnl_main, u"pnl_message", alClient);
    pnl_message->BorderWidth = kBorder;
    pnl_space = make_panel(this, pnl_message, u"pnl_space", alTop);
    pnl_space->SetHeight(1);
}

Tdlg_message::~Tdlg_message() {
    if (accessible_) {
        // Release gives up only the dialog's own reference. A reader may still hold another, so
        // the object must forget the dialog first.
        accessible_->detach();
        accessible_->Release();
        accessible_ = nullptr;
    }
}

void Tdlg_message::WndProc(TMessage& message) {
    // The object identifier is a negative 32-bit number, so the parameter is cut to LONG before
    // comparing; its upper half may differ in a 64-bit process.
    if (message.Msg == WM_GETOBJECT && LONG(message.LParam) == OBJID_CLIENT) {
        if (!accessible_)
            accessible_ = new MessageBoxAccessible(this);
        // LresultFromObject takes its own reference for the reader, and the dialog keeps its own
        // until the destructor.
        message.Result =
            LresultFromObject(IID_IAccessible, message.WParam, static_cast<IAccessible*>(accessible_));
        return;
    }
    TSizeForm::WndProc(message);
}

void Tdlg_message::Activate() {
    if (HandleAllocated())
        MessageBoxAccessible::notify_focus(Handle());
    TSizeForm::Activate();
}

// Makes the standard buttons, then the extra ones, and places them in rows. A replacement stands
// for the standard caption at the same position, and an empty one keeps it, so "|Later" renames
// only the second button.
void Tdlg_message::makeButtons(unsigned set, const UnicodeString& extraButtons,
                               const UnicodeString& replacements) {
    std::vector<UnicodeString> extras =
        extraButtons.empty() ? std::vector<UnicodeString>{} : split(extraButtons, u'|');
    std::vector<UnicodeString> replaced = split(replacements, u'|');
    // Three empty entries are added so that replaced[i] exists for each of up to three standard
    // buttons, however few replacements were given.
    replaced.insert(replaced.end(), 3, UnicodeString());
    Standard_set standard = standard_set(set);
    size_t standardCount = standard.captions.size();
    size_t count = standardCount + extras.size();
    for (size_t i = 0; i < count; ++i) {
        auto* button = new TButton(this);
        button->SetName(u"Btn" + IntToStr(int64_t(i + 1)));
        button->SetParent(pnl_btns);
        UnicodeString caption;
        if (i < standardCount) {
            caption = !replaced[i].empty() ? replaced[i] : UnicodeString(standard.captions[i]);
            button->Tag = standard.tags[i];
            lastStandard_ = button;
        } else {
            caption = extras[i - standardCount];
            // Extra tags start at 10 and are answered as 9 - Tag: the first extra gives -1, the
            // second -2. Standard tags stay below 10 and are answered unchanged.
            button->Tag = 10 + int(i - standardCount);
        }
        if (i == 0)
            default_ = button;
        // The markers # (cancel), $ (default) and ~ (elevation shield) are stripped in this order,
        // from replacements as well. "#$Close" sets both roles and shows "Close", but "$#Close"
        // would show "#Close". When several buttons carry the same role marker, the last one gets
        // the role.
        if (!caption.empty() && caption[0] == u'#') {
            caption.erase(0, 1);
            cancel_ = button;
        }
        if (!caption.empty() && caption[0] == u'$') {
            caption.erase(0, 1);
            default_ = button;
        }
        if (!caption.empty() && caption[0] == u'~') {
            caption.erase(0, 1);
            button->Perform(BCM_SETSHIELD, 0, 1);
        }
        button->SetCaption(caption);
        button->OnClick = [this, button](TObject*) {
            answer_ = button->Tag > 9 ? 9 - button->Tag : button->Tag;
            // Tells a pressed button from a dialog closed in another way. The modal result only
            // ends the loop; the answer travels in answer_.
            answered_ = true;
            SetModalResult(mrOk);
        };
        buttons_.push_back(button);
    }
    // Four buttons form two rows of two; other counts go three to a row, so five take (5 + 2) / 3
    // = 2 rows.
    size_t perRow = count == 4 ? 2 : 3;
    size_t rows = (count + perRow - 1) / perRow;
    // The button block starts right of the don't-show-again box, so that no button covers its caption.
    int blockLeft = check_dont_show->Visible() ? check_dont_show->Left() + check_dont_show->Width() : 0;
    int largestTop = 0, blockRight = 0;
    for (size_t i = 0; i < count; ++i) {
        size_t row = i / perRow, column = i % perRow;
        int shift = 0;
        // Centres an incomplete last row under full ones of 3 * 108 = 324 pixels: with five
        // buttons two remain, and the shift is (324 - 216) / 2 = 54.
        if (count > 4 && row == rows - 1 && count % perRow)
            shift = (324 - int(count % perRow) * 108) / 2;
        TButton* b = buttons_[i];
        int shield = b->ElevationRequired() ? TButton::ShieldRoom : 0;
        int width = std::max(100, int(measure_text(Font(), b->Caption()).cx) + 8 + shield);
        int left = blockLeft + int(column) * 108 + shift + 8;
        // A wide button pushes its right neighbour along: one at 8 that is 130 wide moves the next
        // from 116 to 146.
        if (column > 0)
            left = std::max(left, buttons_[i - 1]->Left() + buttons_[i - 1]->Width() + 8);
        b->SetBounds(left, int(row) * 33 + 8, width, 25);
        largestTop = std::max(largestTop, b->Top());
        // A button wider than the usual 100 pixels widens the block, so that its caption is not cut.
        blockRight = std::max({blockRight, left + 108, left + width + 8});
    }
    // Without a # marker the last standard button takes this role, so a plain Yes/No box that is
    // closed answers 7, as for No.
    if (!cancel_)
        cancel_ = lastStandard_;
    if (cancel_)
        cancel_->Cancel = true;
    if (default_)
        default_->Default = true;
    // The 33 is the button height of 25 plus 8 pixels below it; a single row starting at 8 gives a
    // panel of 41.
    pnl_btns->SetHeight(largestTop + 33);
    // The client width at which the button panel just holds the block. Two buttons of 100 pixels
    // without the check box reach 116 + 100 + 8 = 224.
    neededWidth_ = ClientWidth() + blockRight - pnl_btns->Width();
}

// Must come after makeButtons, whose neededWidth_ it uses. Makes one label per line, sets the
// client width and then stacks the labels at their wrapped heights.
void Tdlg_message::makeLabels(const UnicodeString& text) {
    message_ = text;
    std::vector<UnicodeString> lines = split(text, u'\n');
    for (UnicodeString& line : lines)
        if (!line.empty() && line.back() == u'\r')
            line.pop_back();
    // Only blank lines at the end are dropped; those between lines stay as spacing.
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    int widest = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        auto* label = new TLabel(this);
        label->SetName(u"Txt" + IntToStr(int64_t(i + 1)));
        label->SetParent(pnl_message);
        label->SetCaption(lines[i]);
        widest = std::max(widest, int(measure_text(label->Font(), lines[i]).cx));
        labels_.push_back(label);
    }
    textWidth_ = widest;
    // Adds to the widest line its two borders and whatever the form has beside the message panel.
    // With 44 pixels beside it, a line of 300 asks for 300 + 44 + 24 = 368.
    int width = widest + ClientWidth() + 2 * kBorder - pnl_message->Width();
    width = std::min(width, Screen->Width() / 2);
    width = std::min(width, kMaxClientWidth);
    // The buttons' width comes after the cap, so that no button is cut.
    width = std::max(width, neededWidth_);
    if (check_dont_show->Visible())
        width = std::max(width, kCheckClientWidth);
    // The message panel follows the form's width, so this must precede the reading of its width
    // below, on which the wrapping depends.
    SetClientWidth(width);
    int labelWidth = pnl_message->Width() - 2 * kBorder;
    int top = pnl_space->Top() + pnl_space->Height() + 1;
    for (TLabel* label : labels_) {
        label->SetAutoSize(false);
        label->WordWrap = true;
        int height = measure_text(label->Font(), label->Caption(), labelWidth).cy;
        label->SetBounds(kBorder, top, labelWidth, height);
        top += height;
    }
}

void Tdlg_message::DoShow() {
    // The layout is finished before the base class runs the show hook, so the hook meets the
    // dialog at its final size.
    FormShow();
    TSizeForm::DoShow();
}

// Measures the labels again at the panel's present width, then fits the panel heights, the button
// positions and the form's height to them.
void Tdlg_message::FormShow() {
    int labelWidth = pnl_message->Width() - 2 * kBorder;
    int top = pnl_space->Top() + pnl_space->Height() + 1;
    for (TLabel* label : labels_) {
        int height = measure_text(label->Font(), label->Caption(), labelWidth).cy;
        label->SetBounds(kBorder, top, labelWidth, height);
        top += height;
    }
    int a = (labels_.empty() ? pnl_space->Top() + pnl_space->Height() : top) + kBorder;
    // The taller of icon and text decides. With an icon panel 56 high, a = 39 gives 24 + 39 = 63
    // and the text wins; a = 30 gives 54 and the icon's height stays.
    if (pnl_icon->Visible() && 2 * kBorder + a < pnl_icon->Height()) {
        pnl_main->SetHeight(pnl_icon->Height());
    } else {
        pnl_main->SetHeight(2 * kBorder + a);
    }
    // With the check box the block always ends at the right, away from the box.
    if (neededWidth_ < textWidth_ || check_dont_show->Visible()) {
        // Moves the whole block to the right edge: a client width of 400 with 224 needed shifts
        // each button by 176. It is not negative, because makeLabels made the client at least
        // neededWidth_ wide.
        int move = ClientWidth() - neededWidth_;
        for (TButton* b : buttons_)
            b->SetLeft(b->Left() + move);
    }
    SetClientHeight(pnl_main->Height() + pnl_line->Height() + pnl_btns->Height());
    if (default_)
        focusControlOf(this, default_);
}

// Meant for one call per dialog: the buttons and labels are added to their lists, which are not
// emptied here.
int Tdlg_message::run(const UnicodeString& text, const UnicodeString& caption, unsigned flags,
                      const UnicodeString& extraButtons, const UnicodeString& replacements) {
    unsigned icon = flags & MB_ICONMASK;
    // Hiding the icon panel must happen before makeLabels, which counts the space beside the
    // message panel.
    if (icon < MB_ICONERROR || icon > MB_ICONINFORMATION)
        pnl_icon->Hide();
    else
        draw_message_icon(image->Picture()->Bitmap(), icon);
    SetCaption(caption);
    Font()->SetColor(clWindowText);
    makeButtons(flags & MB_TYPEMASK, extraButtons, replacements);
    makeLabels(text);
    // Waits for makeButtons, which sets the panel's final height: in a panel of 41 the box of 20
    // goes to 10.
    if (check_dont_show->Visible())
        check_dont_show->SetTop((pnl_btns->Height() - check_dont_show->Height()) / 2);
    answer_ = 0;
    answered_ = false;
    // An answer given in advance (the host's script) answers the library's box as it answers the
    // system's.
    if (std::optional<int> given = win::takeMessageBoxAnswer())
        return win::messageBoxShown(caption, text, flags, answer_ = *given);
    ShowModal();
    // Closed without a button, the dialog answers as if its cancel button had been pressed.
    if (!answered_ && cancel_)
        answer_ = cancel_->Tag > 9 ? 9 - cancel_->Tag : cancel_->Tag;
    return win::messageBoxShown(caption, text, flags, answer_);
}

int show_message_dialog(const UnicodeString& text, const UnicodeString& caption, unsigned flags,
                        const UnicodeString& extraButtons, const UnicodeString& replacements,
                        bool* dontShowAgain) {
    TObjectPtr<Tdlg_message> dialog = NewObject<Tdlg_message>();
    if (dontShowAgain)
        dialog->check_dont_show->Show();
    int answer = dialog->run(text, caption, flags, extraButtons, replacements);
    // The box belongs to the dialog, so its state is read before the dialog is deleted at the end
    // of this function.
    if (dontShowAgain)
        *dontShowAgain = dialog->check_dont_show->Checked();
    return answer;
}
