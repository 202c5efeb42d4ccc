// The system's message box: a modal window of class "#32770" with its text (class "Static") and its
// buttons (class "Button"), driven by the input source like any other window; with no more input it
// answers as closing it would (Cancel, else No, else OK).
#pragma once

#include "platform/win/Win_system.h"

#include <functional>
#include <optional>
#include <string_view>

#define MB_ABORTRETRYIGNORE 0x00000002u
#define MB_RETRYCANCEL 0x00000005u
#define MB_TYPEMASK 0x0000000Fu
#define MB_DEFBUTTON1 0x00000000u
#define MB_DEFBUTTON2 0x00000100u
#define MB_DEFBUTTON3 0x00000200u
#define MB_DEFMASK 0x00000F00u
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define BN_CLICKED 0
#define EN_CHANGE 0x0300

WIN_EXPORT int MessageBoxW(HWND owner, const WCHAR* text, const WCHAR* caption, UINT type);

namespace win {
// The modal loop (runModalLoop) of a window shown meanwhile, which modalWindow() names while it runs.
WIN_EXPORT bool runModalWindow(HWND window, const std::function<bool()>& done);
// The innermost modal window open now; null when none is.
WIN_EXPORT HWND modalWindow();

// The party that stands in for the user (the host's script) may answer a message box before it opens,
// and hears of every box with the answer it got: MessageBoxW's and every other box of the same kind.
struct MessageBoxAnswers {
    std::function<std::optional<int>()> take; // an answer given in advance; none lets the box open
    std::function<void(std::u16string_view caption, std::u16string_view text, UINT type, int answer)> shown;
};
WIN_EXPORT void setMessageBoxAnswers(MessageBoxAnswers answers);
// A box about to open asks for an answer given in advance, and tells each answer it gave.
WIN_EXPORT std::optional<int> takeMessageBoxAnswer();
WIN_EXPORT int messageBoxShown(std::u16string_view caption, std::u16string_view text, UINT type, int answer);
} // namespace win

// The system's save-file dialog. It has no window here: it takes the next queued answer (the host's
// `answer save PATH`); without one it is cancelled. The answer's extension picks the first filter
// whose patterns name it, unless the answer names a filter index itself.
#define OFN_OVERWRITEPROMPT 0x00000002u
#define OFN_ENABLETEMPLATE 0x00000040u
struct OPENFILENAMEW {
    HWND hwndOwner = nullptr;
    const WCHAR* lpstrFilter = nullptr; // pairs of description and pattern, each NUL-ended, a NUL at the end
    DWORD nFilterIndex = 0;             // 1-based; answers the filter chosen
    WCHAR* lpstrFile = nullptr;         // in: the proposed name; out: the chosen path
    DWORD nMaxFile = 0;
    const WCHAR* lpstrInitialDir = nullptr;
    const WCHAR* lpstrTitle = nullptr;
    DWORD Flags = 0;
    const WCHAR* lpstrDefExt = nullptr;
    const WCHAR* checkBoxText = nullptr; // the template's check box
    BOOL checkBoxChecked = FALSE;        // in: as shown; out: as the user left it
};
WIN_EXPORT BOOL GetSaveFileNameW(OPENFILENAMEW* dialog);

namespace win {
// What the user does with a save dialog's template check box.
enum class Check_answer { leave, tick, clear };
// Queues the answer of the next save-file dialog; a filter index above 0 chooses that filter.
WIN_EXPORT void queueSaveAnswer(const std::u16string& path, int filterIndex = 0,
                                Check_answer check = Check_answer::leave);
WIN_EXPORT void clearSaveAnswers();
// The answers not taken yet.
WIN_EXPORT size_t pendingSaveAnswers();
// The proposed file names of the save-file dialogs shown, in order.
WIN_EXPORT const std::vector<std::u16string>& saveDialogsShown();
// The template check box of each save-file dialog shown, in order: its text ("" for none) and its tick
// as shown.
struct Save_check_shown {
    std::u16string text;
    bool checked;
};
WIN_EXPORT const std::vector<Save_check_shown>& saveChecksShown();
} // namespace win

// The system's colour dialog: a modal window (class and name "ColorDialog", caption "Color") with the colour
// as six hexadecimal digits, red first (an edit named "editColor"), its opacity 0-255 (an edit named
// "editAlpha", shown with CC_ALPHA, as the component pack's dialog offers it), a swatch, and OK and
// Cancel. The user types into it, or the host answers it (`answer color RRGGBB`, `answer cancel`): an
// answer queued before or while the dialog is open closes it with that answer. With no more input it is
// cancelled.
#define CC_RGBINIT 0x00000001u
#define CC_FULLOPEN 0x00000002u
#define CC_ALPHA 0x80000000u
struct CHOOSECOLORW {
    HWND hwndOwner = nullptr;
    COLORREF rgbResult = 0;           // in: the colour shown first (CC_RGBINIT); out: the colour chosen
    COLORREF* lpCustColors = nullptr; // the 16 custom colours, kept as they are
    DWORD Flags = 0;
    BYTE alpha = 255; // with CC_ALPHA: in and out, the opacity
};
WIN_EXPORT BOOL ChooseColorW(CHOOSECOLORW* dialog);

namespace win {
struct ColorAnswer {
    bool chosen;     // false: the dialog is cancelled
    COLORREF colour; // 0x00BBGGRR
    BYTE alpha;      // 255 unless the answer names one
};
WIN_EXPORT void queueColorAnswer(const ColorAnswer& answer);
// "RRGGBB" or "AARRGGBB" (hexadecimal, red first, as a user writes a colour); false when it is neither.
WIN_EXPORT bool parseColorText(std::string_view text, ColorAnswer& answer);
WIN_EXPORT void clearColorAnswers();
WIN_EXPORT size_t pendingColorAnswers();
// The colours the colour dialogs opened with, in order (the opacity in the high byte).
WIN_EXPORT const std::vector<uint32_t>& colorDialogsShown();
} // namespace win
