/*
 * Stands in for the system's message box, save-file dialog and colour dialog, each of which a
 * script can answer in place of a user. The message box and the colour dialog build real windows,
 * disable the owner, run a modal loop until a result is set, then restore owner and focus; the
 * save dialog opens no window and takes the next queued answer. Controls report to their dialog by
 * WM_COMMAND, and the dialog's procedure writes the result into a box on the opener's stack,
 * reached through GWLP_USERDATA. Hooks, queues and the records of dialogs shown live in
 * function-local statics, so they last between calls until replaced or cleared.
 */
#include "platform/win/Win_dialogs.h"

#include "platform/win/Gdi.h"
#include "platform/win/Win_input.h"

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

namespace {

constexpr int buttonWidth = 75, buttonHeight = 23, margin = 12, gap = 6;

// The state of one open message box. It lives on MessageBoxW's stack and dialogProc fills it in; a
// result of 0 means undecided, which works because no choice has the id 0.
struct Box {
    int result = 0;
    int escape = 0; // the answer of Esc and of closing; 0 when the box cannot be closed so
};

// The buffer has room for the ending zero that GetWindowTextW writes, and the second resize cuts
// the string to the characters actually copied.
std::u16string textOf(HWND window) {
    std::u16string text(size_t(GetWindowTextLengthW(window)) + 1, u'\0');
    text.resize(size_t(GetWindowTextW(window, text.data(), int(text.size()))));
    return text;
}

// The controls that the keyboard moves among, in tab order. They are picked by class name, not by
// WS_TABSTOP, so labels and the swatch stay out even though makeChild gives them that style.
std::vector<HWND> buttonsOf(HWND dialog) {
    std::vector<HWND> buttons;
    // The edits of a dialog take part in its tab order too.
    for (HWND child : win::descendants(dialog))
        if (std::u16string name = win::windowInfo(child).className; name == u"Button" || name == u"Edit")
            buttons.push_back(child);
    // Children are listed topmost first; the tab order is the order of creation.
    std::reverse(buttons.begin(), buttons.end());
    return buttons;
}

// Paints a whole control: face, optional frame, text. The frame's colour is the only sign of
// focus, so a control drawn with one must be invalidated whenever it gains or loses the focus.
void paintText(HWND window, UINT format, bool frame, int indent = 0) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT client;
    GetClientRect(window, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    if (frame) {
        FrameRect(dc, &client, GetSysColorBrush(GetFocus() == window ? COLOR_HIGHLIGHT : COLOR_BTNSHADOW));
    }
    HGDIOBJ font = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    std::u16string text = textOf(window);
    RECT inside{client.left + indent, client.top, client.right - indent, client.bottom};
    DrawTextW(dc, text.c_str(), int(text.size()), &inside, format);
    // The device context gets its former font back before EndPaint releases it.
    SelectObject(dc, font);
    EndPaint(window, &ps);
}

// Sends the command a real button sends: the id in the low word and BN_CLICKED in the high word.
// The button's handle in lParam lets dialogProc tell a pressed Cancel from Esc, which sends 0
// there.
void click(HWND button) {
    SendMessageW(GetParent(button), WM_COMMAND,
                 MAKEWPARAM(WORD(GetWindowLongPtrW(button, GWLP_ID)), BN_CLICKED),
                 reinterpret_cast<LPARAM>(button));
}

// The key handling of a dialog: Tab and the arrows move among the buttons, Enter presses the focused
// one, Esc cancels, a letter presses the button it underlines.
bool dialogKey(HWND dialog, UINT message, WPARAM key) {
    std::vector<HWND> buttons = buttonsOf(dialog);
    auto focused = std::find(buttons.begin(), buttons.end(), GetFocus());
    if (message == WM_KEYDOWN) {
        switch (key) {
        case VK_TAB:
        case VK_RIGHT:
        case VK_LEFT:
        case VK_UP:
        case VK_DOWN: {
            if (buttons.empty())
                return true;
            // Shift counts only with Tab; the arrows have their direction fixed.
            bool back = key == VK_LEFT || key == VK_UP || (key == VK_TAB && (GetKeyState(VK_SHIFT) & 0x8000));
            long index = focused == buttons.end() ? 0 : long(focused - buttons.begin());
            long count = long(buttons.size());
            // The added count keeps the index from going negative, as % keeps the sign in C++.
            // With three controls, going back from index 0 gives (-1 % 3 + 3) % 3 = 2, the last
            // one.
            SetFocus(buttons[size_t(((index + (back ? -1 : 1)) % count + count) % count)]);
            return true;
        }
        case VK_RETURN:
        case VK_SPACE:
            // An edit can hold the focus too but has nothing to press; editProc answers Enter
            // itself with IDOK.
            if (focused != buttons.end() && win::windowInfo(*focused).className == u"Button")
                click(*focused);
            return true;
        case VK_ESCAPE:
            // A zero lParam marks this as Esc, so a message box answers with its escape value, or
            // stays open when it has none.
            SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
            return true;
        default:
            return false;
        }
    }
    if (message == WM_CHAR) {
        // Both sides are compared in ASCII upper case: a typed y (121) becomes 89, which matches
        // the Y of "&Yes".
        char16_t c = char16_t(key >= 'a' && key <= 'z' ? key - 32 : key);
        for (HWND button : buttons) {
            std::u16string caption = textOf(button);
            auto amp = caption.find(u'&');
            if (amp != std::u16string::npos && amp + 1 < caption.size()) {
                char16_t mark = caption[amp + 1];
                if ((mark >= 'a' && mark <= 'z' ? char16_t(mark - 32) : mark) == c) {
                    click(button);
                    return true;
                }
            }
        }
    }
    return false;
}

// A push button. It is pressed by the mouse here, while its keys go to dialogKey of the parent, so
// that every button of a dialog shares one set of keyboard rules.
LRESULT buttonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        paintText(window, DT_SINGLELINE | DT_CENTER | DT_VCENTER, true);
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    case WM_LBUTTONDOWN:
        SetFocus(window);
        // The capture brings the release here even when the pointer has left the button; the
        // release then counts as a click only inside the client area.
        SetCapture(window);
        return 0;
    case WM_LBUTTONUP: {
        // Without the capture the press did not begin on this button, so the release is ignored.
        if (GetCapture() != window)
            return 0;
        // The capture is given up before click, because the command may open another modal window,
        // as OK in the colour dialog does for a bad value.
        ReleaseCapture();
        RECT client;
        GetClientRect(window, &client);
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (PtInRect(&client, p))
            click(window);
        return 0;
    }
    case WM_KEYDOWN:
    case WM_CHAR:
        if (dialogKey(GetParent(window), message, wParam))
            return 0;
        break;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT staticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        // The flags match those in measure; with others the text could wrap differently from the
        // size its label was given.
        paintText(window, DT_WORDBREAK | DT_NOPREFIX, false);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// A one-line edit: the text is the window's; focusing it selects all of it, so that typing replaces it.
LRESULT editProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        paintText(window, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX, true, 4);
        return 0;
    case WM_SETFOCUS:
        // GWLP_USERDATA is the edit's "all selected" flag: 1 from gaining the focus until the
        // first character arrives.
        SetWindowLongPtrW(window, GWLP_USERDATA, 1);
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    case WM_KILLFOCUS:
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    case WM_LBUTTONDOWN:
        SetFocus(window);
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_RETURN) {
            // Enter confirms the dialog from within an edit, without going through the OK button.
            SendMessageW(GetParent(window), WM_COMMAND, IDOK, 0);
            return 0;
        }
        if (wParam == VK_ESCAPE || wParam == VK_TAB) {
            dialogKey(GetParent(window), message, wParam);
            return 0;
        }
        break;
    case WM_CHAR: {
        // These keys were handled as WM_KEYDOWN; their character messages must not reach the text
        // or clear the selection flag.
        if (wParam == VK_RETURN || wParam == VK_ESCAPE || wParam == VK_TAB)
            return 0;
        std::u16string text = textOf(window);
        // With everything selected the old text goes first: typing 1 over "255" leaves "1", and
        // Backspace leaves nothing.
        if (GetWindowLongPtrW(window, GWLP_USERDATA))
            text.clear();
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        if (wParam == VK_BACK) {
            if (!text.empty())
                text.pop_back();
        } else if (wParam >= 32) {
            text.push_back(char16_t(wParam));
        }
        SetWindowTextW(window, text.c_str());
        InvalidateRect(window, nullptr, FALSE);
        // Tells the dialog that the text changed, after the new text is in place, so that a
        // handler reading the edit gets the new value. The colour dialog repaints its swatch on
        // this.
        SendMessageW(GetParent(window), WM_COMMAND,
                     MAKEWPARAM(WORD(GetWindowLongPtrW(window, GWLP_ID)), EN_CHANGE),
                     reinterpret_cast<LPARAM>(window));
        return 0;
    }
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// The procedure of the message box, and the fallback of the colour dialog. It destroys nothing: it
// only stores the result, and the modal loop's condition then ends the loop.
LRESULT dialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* box = reinterpret_cast<Box*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
    case WM_PAINT: {
        // Only the face: the caption belongs to the frame, which this window system does not draw.
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        RECT client;
        GetClientRect(window, &client);
        FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
        EndPaint(window, &ps);
        return 0;
    }
    case WM_COMMAND:
        // The pointer is null before MessageBoxW has set it and after it has cleared it; commands
        // that arrive then are dropped.
        if (box) {
            int id = LOWORD(wParam);
            // In a Yes/No box escape is 0, so Esc leaves the result at 0 and the box stays open.
            // In a plain OK box it becomes IDOK.
            if (id == IDCANCEL && lParam == 0)
                id = box->escape; // Esc or closing, not a Cancel button
            if (id)
                box->result = id;
        }
        return 0;
    case WM_CLOSE:
        SendMessageW(window, WM_COMMAND, IDCANCEL, 0);
        return 0;
    case WM_KEYDOWN:
    case WM_CHAR:
        if (dialogKey(window, message, wParam))
            return 0;
        break;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void registerClasses() {
    // Registering again is refused harmlessly; the window system may have been reset since.
    WNDCLASSW dialog{0, dialogProc, u"#32770"};
    WNDCLASSW button{0, buttonProc, u"Button"};
    WNDCLASSW label{0, staticProc, u"Static"};
    WNDCLASSW edit{0, editProc, u"Edit"};
    RegisterClassW(&dialog);
    RegisterClassW(&button);
    RegisterClassW(&label);
    RegisterClassW(&edit);
}

struct Choice {
    int id;
    const char16_t* caption;
};

// The buttons from left to right. The order matters beyond layout: MB_DEFBUTTON2 and its like
// count along it, and the last entry is the final fallback when input runs out. An unknown type
// gets a single OK.
std::vector<Choice> choicesFor(UINT type) {
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {{IDOK, u"OK"}, {IDCANCEL, u"Cancel"}};
    case MB_ABORTRETRYIGNORE:
        return {{IDABORT, u"&Abort"}, {IDRETRY, u"&Retry"}, {IDIGNORE, u"&Ignore"}};
    case MB_YESNOCANCEL:
        return {{IDYES, u"&Yes"}, {IDNO, u"&No"}, {IDCANCEL, u"Cancel"}};
    case MB_YESNO:
        return {{IDYES, u"&Yes"}, {IDNO, u"&No"}};
    case MB_RETRYCANCEL:
        return {{IDRETRY, u"&Retry"}, {IDCANCEL, u"Cancel"}};
    default:
        return {{IDOK, u"OK"}};
    }
}

// The text's size in the dialog font, wrapped at 400 pixels.
SIZE measure(const std::u16string& text) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ font = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    // DT_CALCRECT draws nothing; it takes 400 as the wrapping width and sets the right and bottom
    // edges to the extent of the text.
    RECT r{0, 0, 400, 0};
    DrawTextW(dc, text.c_str(), int(text.size()), &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(dc, font);
    DeleteDC(dc);
    return SIZE{r.right, r.bottom};
}

} // namespace

namespace {

win::MessageBoxAnswers& messageBoxAnswers() {
    static win::MessageBoxAnswers answers;
    return answers;
}

} // namespace

// Replaces both hooks together; a default-constructed value removes them.
void win::setMessageBoxAnswers(MessageBoxAnswers answers) {
    messageBoxAnswers() = std::move(answers);
}

// Without a hook there is no answer in advance, which lets the box open.
std::optional<int> win::takeMessageBoxAnswer() {
    return messageBoxAnswers().take ? messageBoxAnswers().take() : std::nullopt;
}

// Hands the answer back unchanged, so that a caller can report and return in one expression.
int win::messageBoxShown(std::u16string_view caption, std::u16string_view text, UINT type, int answer) {
    if (messageBoxAnswers().shown)
        messageBoxAnswers().shown(caption, text, type, answer);
    return answer;
}

int MessageBoxW(HWND owner, const WCHAR* text, const WCHAR* caption, UINT type) {
    registerClasses();
    std::u16string message = text ? text : u"";
    const WCHAR* title = caption ? caption : u"Error";
    // An answer given in advance is returned before any window exists, so focus and owner stay
    // untouched; it is still reported to the shown hook.
    if (std::optional<int> given = win::takeMessageBoxAnswer())
        return win::messageBoxShown(title, message, type, *given);
    std::vector<Choice> choices = choicesFor(type);
    Box box;
    for (const Choice& c : choices)
        if (c.id == IDCANCEL)
            box.escape = IDCANCEL;
    // A lone OK is also what closing means. Yes/No and Abort/Retry/Ignore keep escape at 0.
    if ((type & MB_TYPEMASK) == MB_OK)
        box.escape = IDOK;

    SIZE textSize = measure(message);
    // Three buttons take 3 * 75 + 2 * 6 = 237 pixels. The wider of text and buttons sets the
    // width, with a margin on both sides.
    int buttonsWidth = int(choices.size()) * buttonWidth + (int(choices.size()) - 1) * gap;
    int width = std::max<int>(textSize.cx, buttonsWidth) + 2 * margin;
    int height = textSize.cy + 3 * margin + buttonHeight;
    // The box is centred on the owner, or on a 1920 by 1080 area when there is none.
    RECT area{0, 0, 1920, 1080};
    if (owner && IsWindow(owner))
        GetWindowRect(owner, &area);
    int x = (area.left + area.right - width) / 2, y = (area.top + area.bottom - height) / 2;

    HWND previousFocus = GetFocus();
    HWND dialog = CreateWindowExW(0, u"#32770", title, WS_POPUP, x, y, width, height, nullptr, nullptr,
                                  nullptr, nullptr);
    // The box is a local variable, so this pointer holds only until the function returns; it is
    // cleared below before the window is destroyed.
    SetWindowLongPtrW(dialog, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&box));
    HWND label = CreateWindowExW(0, u"Static", message.c_str(), WS_CHILD | WS_VISIBLE, margin, margin,
                                 textSize.cx, textSize.cy, dialog, nullptr, nullptr, nullptr);
    SetWindowLongPtrW(label, GWLP_ID, 0xFFFF);
    std::vector<HWND> buttons;
    // The row ends at the right margin: with text 200 wide and one button, width is 224 and the
    // button starts at 224 - 12 - 75 = 137.
    int left = width - margin - buttonsWidth;
    for (const Choice& c : choices) {
        HWND button = CreateWindowExW(0, u"Button", c.caption, WS_CHILD | WS_VISIBLE | WS_TABSTOP, left,
                                      height - margin - buttonHeight, buttonWidth, buttonHeight, dialog,
                                      nullptr, nullptr, nullptr);
        SetWindowLongPtrW(button, GWLP_ID, c.id);
        buttons.push_back(button);
        left += buttonWidth + gap;
    }
    // MB_DEFBUTTON3 (0x200) gives index 2, which is held to 1 in a box with two buttons.
    size_t defaultButton = std::min<size_t>((type & MB_DEFMASK) >> 8, buttons.size() - 1);

    // The owner takes no input while the box is open.
    bool ownerWasEnabled = owner && IsWindow(owner) && IsWindowEnabled(owner);
    if (ownerWasEnabled)
        EnableWindow(owner, FALSE);
    ShowWindow(dialog, SW_SHOW);
    SetFocus(buttons[defaultButton]);

    if (!win::runModalWindow(dialog, [&] { return box.result != 0 || !IsWindow(dialog); })) {
        // No more input: the user closes the box, which a box without Cancel answers with No or OK.
        bool hasNo =
            std::any_of(choices.begin(), choices.end(), [](const Choice& c) { return c.id == IDNO; });
        // Yes/No gives No, and Abort/Retry/Ignore gives Ignore, the last choice.
        box.result = box.escape ? box.escape : hasNo ? IDNO : choices.back().id;
    }
    int result = box.result ? box.result : box.escape;
    // The owner is enabled before the dialog goes, the usual order for modal windows, so that it
    // can take the activation back. It is tested again because it may have been destroyed in the
    // meantime.
    if (ownerWasEnabled && IsWindow(owner))
        EnableWindow(owner, TRUE);
    if (IsWindow(dialog)) {
        SetWindowLongPtrW(dialog, GWLP_USERDATA, 0);
        DestroyWindow(dialog);
    }
    if (previousFocus && IsWindow(previousFocus))
        SetFocus(previousFocus);
    return win::messageBoxShown(title, message, type, result);
}

// ---- the save-file dialog

namespace {

// One queued answer to a save dialog; a filterIndex of 0 leaves the filter to the path's
// extension.
struct Save_answer {
    std::u16string path;
    int filterIndex;
    win::Check_answer check;
};

std::deque<Save_answer>& saveAnswers() {
    static std::deque<Save_answer> answers;
    return answers;
}

// Grows in step with shownSaveDialogs, one entry for each dialog, so the same index in both means
// the same dialog.
std::vector<win::Save_check_shown>& shownSaveChecks() {
    static std::vector<win::Save_check_shown> shown;
    return shown;
}

std::vector<std::u16string>& shownSaveDialogs() {
    static std::vector<std::u16string> shown;
    return shown;
}

// Folds only A to Z; other letters stay as they are.
std::u16string lowerAscii(std::u16string text) {
    for (char16_t& c : text)
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c - u'A' + u'a');
    return text;
}

// The 1-based index of the first filter with a pattern "*.ext" for the path's extension; 0 for none.
int filterOfExtension(const WCHAR* filters, const std::u16string& path) {
    size_t dot = path.rfind(u'.');
    if (!filters || dot == std::u16string::npos)
        return 0;
    std::u16string ext = lowerAscii(path.substr(dot));
    int index = 1;
    // The filters are pairs of strings, and an empty description ends the list. Each round steps p
    // over one pair.
    for (const WCHAR* p = filters; *p; ++index) {
        p += std::char_traits<char16_t>::length(p) + 1; // the description
        std::u16string patterns = lowerAscii(p);
        p += patterns.size() + 1;
        size_t from = 0;
        // Takes the patterns between semicolons one by one: "*.jpg;*.jpeg" gives "*.jpg", then
        // "*.jpeg" from position 6.
        while (from <= patterns.size()) {
            size_t end = patterns.find(u';', from);
            std::u16string one = patterns.substr(from, end == std::u16string::npos ? end : end - from);
            // Dropping the first character leaves ".jpg" to compare with the extension. "*.*"
            // leaves ".*", so a catch-all filter is not picked for ".png".
            if (one.size() > 1 && one.substr(1) == ext)
                return index;
            if (end == std::u16string::npos)
                break;
            from = end + 1;
        }
    }
    return 0;
}

} // namespace

BOOL GetSaveFileNameW(OPENFILENAMEW* dialog) {
    if (!dialog || !dialog->lpstrFile || dialog->nMaxFile == 0)
        return FALSE;
    // The proposed name is recorded before the chosen path overwrites the same buffer, and also
    // when the dialog ends up cancelled.
    shownSaveDialogs().emplace_back(dialog->lpstrFile);
    bool template_ = (dialog->Flags & OFN_ENABLETEMPLATE) && dialog->checkBoxText;
    shownSaveChecks().push_back(
        win::Save_check_shown{template_ ? dialog->checkBoxText : u"", dialog->checkBoxChecked != FALSE});
    // With no answer queued the dialog counts as cancelled.
    if (saveAnswers().empty())
        return FALSE;
    Save_answer answer = saveAnswers().front();
    saveAnswers().pop_front();
    // The check box takes its new state even when the path below turns out empty and the dialog
    // reports a cancel.
    if (template_ && answer.check != win::Check_answer::leave)
        dialog->checkBoxChecked = answer.check == win::Check_answer::tick;
    std::u16string path = answer.path;
    if (path.empty() || path.size() + 1 > dialog->nMaxFile)
        return FALSE;
    // A name without extension gets the default one, as the system's dialog adds it.
    size_t slash = path.find_last_of(u"/\\");
    // The search starts at the last separator, so a dot in a folder name does not count:
    // "C:/v1.2/report" has no extension and gets the default one.
    bool hasExtension = path.find(u'.', slash == std::u16string::npos ? 0 : slash) != std::u16string::npos;
    if (!hasExtension && dialog->lpstrDefExt && *dialog->lpstrDefExt)
        path += u"." + std::u16string(dialog->lpstrDefExt);
    // An index in the answer wins. Otherwise the extension decides, including one just added, and
    // without a match nFilterIndex keeps the caller's value.
    if (answer.filterIndex > 0)
        dialog->nFilterIndex = DWORD(answer.filterIndex);
    else if (int byExtension = filterOfExtension(dialog->lpstrFilter, path))
        dialog->nFilterIndex = DWORD(byExtension);
    std::copy(path.begin(), path.end(), dialog->lpstrFile);
    dialog->lpstrFile[path.size()] = 0;
    return TRUE;
}

namespace win {

void queueSaveAnswer(const std::u16string& path, int filterIndex, Check_answer check) {
    saveAnswers().push_back(Save_answer{path, filterIndex, check});
}

// Empties the records of dialogs shown as well as the queue.
void clearSaveAnswers() {
    saveAnswers().clear();
    shownSaveDialogs().clear();
    shownSaveChecks().clear();
}

size_t pendingSaveAnswers() {
    return saveAnswers().size();
}

const std::vector<Save_check_shown>& saveChecksShown() {
    return shownSaveChecks();
}

const std::vector<std::u16string>& saveDialogsShown() {
    return shownSaveDialogs();
}

} // namespace win

// ---- the colour dialog

namespace {

// The ids by which GetDlgItem finds the controls; they differ from IDOK and IDCANCEL, which arrive
// in the same WM_COMMAND.
constexpr int idColor = 100, idAlpha = 101, idSwatch = 102;

std::deque<win::ColorAnswer>& colorAnswers() {
    static std::deque<win::ColorAnswer> answers;
    return answers;
}

std::vector<uint32_t>& shownColorDialogs() {
    static std::vector<uint32_t> shown;
    return shown;
}

// The digit's value, or -1 for a character that is not hexadecimal.
int hexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// "RRGGBB" or "AARRGGBB" into a COLORREF and an opacity.
template <typename Text> bool parseHex(const Text& text, COLORREF& colour, BYTE& alpha) {
    // The length is settled first, so the value fits 32 bits and the outputs are written only when
    // the whole text is valid.
    if (text.size() != 6 && text.size() != 8)
        return false;
    uint32_t value = 0;
    for (auto c : text) {
        int digit = hexDigit(char16_t(c));
        if (digit < 0)
            return false;
        value = value << 4 | uint32_t(digit);
    }
    // The opacity is taken from the top byte before the mask below drops it; six digits mean
    // opaque.
    alpha = text.size() == 8 ? BYTE(value >> 24) : 255;
    // Text has red first while a COLORREF has red in the low byte: "FF8000" reads as 0xFF8000 and
    // becomes 0x0080FF.
    colour = win::swapRedBlue(value) & 0xFFFFFFu;
    return true;
}

// The reverse of parseHex for six digits, going from the low byte up: 0x0080FF gives "FF8000".
std::u16string hexOf(COLORREF colour) {
    static const char16_t digits[] = u"0123456789ABCDEF";
    std::u16string text;
    for (uint32_t channel : {colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF}) {
        text.push_back(digits[channel >> 4]);
        text.push_back(digits[channel & 0xF]);
    }
    return text;
}

bool parseAlpha(const std::u16string& text, BYTE& alpha) {
    if (text.empty() || text.size() > 3)
        return false;
    // At most three digits, so the value stays within 999 and cannot overflow; "007" is 7 and
    // "256" is refused.
    int value = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9')
            return false;
        value = value * 10 + (c - u'0');
    }
    if (value > 255)
        return false;
    alpha = BYTE(value);
    return true;
}

// The first descendant with this id, or null. The labels share 0xFFFF and so cannot be told apart
// this way.
HWND GetDlgItem(HWND dialog, int id) {
    for (HWND child : win::descendants(dialog))
        if (GetWindowLongPtrW(child, GWLP_ID) == id)
            return child;
    return nullptr;
}

// The colour dialog's counterpart of Box, kept on ChooseColorW's stack. It holds the opening
// colour until OK reads valid values from the edits.
struct ColorBox {
    int result = 0;
    bool withAlpha = false;
    COLORREF colour = 0;
    BYTE alpha = 255;
};

// Reads the edits into the box; false when one of them does not hold a valid value.
bool readEdits(HWND dialog, ColorBox& box) {
    COLORREF colour = 0;
    BYTE alpha = 255, ignored = 255;
    // Both values are read into locals, so a bad opacity does not leave a new colour half stored.
    // Eight digits pass here too, but their opacity is ignored; it comes from its own edit.
    if (!parseHex(textOf(GetDlgItem(dialog, idColor)), colour, ignored))
        return false;
    if (box.withAlpha && !parseAlpha(textOf(GetDlgItem(dialog, idAlpha)), alpha))
        return false;
    box.colour = colour;
    box.alpha = alpha;
    return true;
}

LRESULT swatchProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_PAINT)
        return DefWindowProcW(window, message, wParam, lParam);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT client;
    GetClientRect(window, &client);
    HWND dialog = GetParent(window);
    // A copy, so that painting a half-typed colour never changes what the dialog will return.
    ColorBox shown = *reinterpret_cast<ColorBox*>(GetWindowLongPtrW(dialog, GWLP_USERDATA));
    // What the edits hold while they are valid; the last valid colour otherwise.
    readEdits(dialog, shown);
    // The colour over white, as opaque as it is.
    auto mix = [&](uint32_t shift) {
        uint32_t c = (shown.colour >> shift) & 0xFF;
        // Opaque gives the channel itself. Black at opacity 128 gives (0 + 255 * 127) / 255 = 127,
        // a mid grey.
        return (c * shown.alpha + 255 * (255 - shown.alpha)) / 255;
    };
    HBRUSH brush = CreateSolidBrush(RGB(mix(0), mix(8), mix(16)));
    FillRect(dc, &client, brush);
    DeleteObject(brush);
    FrameRect(dc, &client, GetSysColorBrush(COLOR_BTNSHADOW));
    EndPaint(window, &ps);
    return 0;
}

LRESULT colorDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* box = reinterpret_cast<ColorBox*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // The fallback takes this window's pointer for a Box, yet reads it only for WM_COMMAND, which
    // reaches it from here only when the pointer is null. Closing comes back here as a WM_COMMAND
    // with IDCANCEL.
    if (message != WM_COMMAND || !box)
        return dialogProc(window, message, wParam, lParam);
    int id = LOWORD(wParam);
    // The notification is tested before the id. Button clicks carry BN_CLICKED, which is 0, and so
    // pass on to the tests below.
    if (HIWORD(wParam) == EN_CHANGE) {
        InvalidateRect(GetDlgItem(window, idSwatch), nullptr, FALSE);
    } else if (id == IDOK) {
        if (readEdits(window, *box)) {
            box->result = IDOK;
        } else {
            MessageBoxW(window,
                        box->withAlpha
                            ? u"Enter the colour as six hexadecimal digits, red first (RRGGBB), and "
                              u"its opacity as a number from 0 to 255."
                            : u"Enter the colour as six hexadecimal digits, red first (RRGGBB).",
                        u"Color", MB_OK);
            // Focusing the edit selects its text again, so the next character typed replaces the
            // rejected colour. The dialog stays open, as the result is still 0.
            SetFocus(GetDlgItem(window, idColor));
        }
    } else if (id == IDCANCEL) {
        box->result = IDCANCEL;
    }
    return 0;
}

// Makes a visible child with its id. The order of calls is the tab order, since buttonsOf follows
// creation. A null name leaves the window unnamed.
HWND makeChild(const char16_t* className, const std::u16string& text, int id, const char16_t* name, int x,
               int y, int width, int height, HWND parent) {
    HWND child = CreateWindowExW(0, className, text.c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP, x, y, width,
                                 height, parent, nullptr, nullptr, nullptr);
    SetWindowLongPtrW(child, GWLP_ID, id);
    if (name)
        win::setWindowName(child, name);
    return child;
}

} // namespace

BOOL ChooseColorW(CHOOSECOLORW* dialog) {
    if (!dialog)
        return FALSE;
    registerClasses();
    WNDCLASSW colorClass{0, colorDialogProc, u"ColorDialog"};
    WNDCLASSW swatchClass{0, swatchProc, u"ColorSwatch"};
    RegisterClassW(&colorClass);
    RegisterClassW(&swatchClass);
    ColorBox box;
    box.withAlpha = (dialog->Flags & CC_ALPHA) != 0;
    box.colour = (dialog->Flags & CC_RGBINIT) ? dialog->rgbResult & 0xFFFFFF : 0;
    box.alpha = box.withAlpha ? dialog->alpha : 255;
    // Recorded as the dialog opens, with the opacity in the high byte; without CC_ALPHA that byte
    // is 255.
    shownColorDialogs().push_back(box.colour | uint32_t(box.alpha) << 24);

    constexpr int width = 280, height = 12 + 56 + 12 + buttonHeight + margin;
    RECT area{0, 0, 1920, 1080};
    if (dialog->hwndOwner && IsWindow(dialog->hwndOwner))
        GetWindowRect(dialog->hwndOwner, &area);
    int x = (area.left + area.right - width) / 2, y = (area.top + area.bottom - height) / 2;
    HWND previousFocus = GetFocus();
    HWND window = CreateWindowExW(0, u"ColorDialog", u"Color", WS_POPUP, x, y, width, height, nullptr,
                                  nullptr, nullptr, nullptr);
    win::setWindowName(window, u"ColorDialog");
    // Set before the swatch exists, because swatchProc reads the ColorBox through this pointer
    // when it paints.
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&box));
    makeChild(u"ColorSwatch", u"", idSwatch, u"swatch", margin, margin, 56, 56, window);
    makeChild(u"Static", u"Colour (RRGGBB):", 0xFFFF, nullptr, 80, margin + 4, 112, 16, window);
    HWND colourEdit =
        makeChild(u"Edit", hexOf(box.colour), idColor, u"editColor", 196, margin, 72, 22, window);
    if (box.withAlpha) {
        makeChild(u"Static", u"Opacity (0-255):", 0xFFFF, nullptr, 80, margin + 34, 112, 16, window);
        makeChild(u"Edit", std::u16string(win::fromUtf8(std::to_string(box.alpha))), idAlpha, u"editAlpha",
                  196, margin + 30, 72, 22, window);
    }
    int buttonsTop = height - margin - buttonHeight;
    makeChild(u"Button", u"OK", IDOK, u"OK", width - margin - 2 * buttonWidth - gap, buttonsTop, buttonWidth,
              buttonHeight, window);
    makeChild(u"Button", u"Cancel", IDCANCEL, u"Cancel", width - margin - buttonWidth, buttonsTop,
              buttonWidth, buttonHeight, window);

    HWND owner = dialog->hwndOwner;
    bool ownerWasEnabled = owner && IsWindow(owner) && IsWindowEnabled(owner);
    if (ownerWasEnabled)
        EnableWindow(owner, FALSE);
    ShowWindow(window, SW_SHOW);
    SetFocus(colourEdit);

    bool chosen = false;
    // A queued answer ends the loop as well, whether it came before or during it. The returned
    // value is not needed: if input runs out, the result is still 0 and the dialog counts as
    // cancelled.
    win::runModalWindow(window,
                        [&] { return box.result != 0 || !colorAnswers().empty() || !IsWindow(window); });
    // What the user pressed wins, and a queued answer then stays for the next colour dialog.
    if (box.result == 0 && !colorAnswers().empty()) {
        win::ColorAnswer answer = colorAnswers().front();
        colorAnswers().pop_front();
        chosen = answer.chosen;
        box.colour = answer.colour & 0xFFFFFF;
        box.alpha = answer.alpha;
    } else {
        chosen = box.result == IDOK;
    }
    if (ownerWasEnabled && IsWindow(owner))
        EnableWindow(owner, TRUE);
    if (IsWindow(window)) {
        // Cleared first, so that a command arriving during destruction finds no box.
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        DestroyWindow(window);
    }
    if (previousFocus && IsWindow(previousFocus))
        SetFocus(previousFocus);
    // On cancel the caller's structure is left as it was.
    if (!chosen)
        return FALSE;
    dialog->rgbResult = box.colour;
    if (box.withAlpha)
        dialog->alpha = box.alpha;
    return TRUE;
}

namespace win {

void queueColorAnswer(const ColorAnswer& answer) {
    colorAnswers().push_back(answer);
}

// On failure the answer is left untouched; on success it always counts as chosen.
bool parseColorText(std::string_view text, ColorAnswer& answer) {
    COLORREF colour = 0;
    BYTE alpha = 255;
    if (!parseHex(text, colour, alpha))
        return false;
    answer = ColorAnswer{true, colour, alpha};
    return true;
}

// Empties the queue and the record of dialogs shown together.
void clearColorAnswers() {
    colorAnswers().clear();
    shownColorDialogs().clear();
}

size_t pendingColorAnswers() {
    return colorAnswers().size();
}

const std::vector<uint32_t>& colorDialogsShown() {
    return shownColorDialogs();
}

} // namespace win
