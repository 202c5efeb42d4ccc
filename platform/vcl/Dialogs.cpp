/*
 * Shows the window system's save-file and colour dialogs and carries values between their
 * structures and the components' properties. Each Execute fills a structure, calls the system and
 * copies the results back after success, so a cancelled dialog leaves the properties as they were.
 * The custom colours are kept as text lines between calls, unpacked into an array before the call
 * and packed again after it.
 */
#include "platform/vcl/Dialogs.h"

#include "platform/win/Win_dialogs.h"

#include <algorithm>
#include <string>
#include <vector>

bool TSaveDialog::Execute() {
    // "a|b|c|d" becomes "a\0b\0c\0d\0\0".
    std::u16string filters(Filter.c_str(), size_t(Filter.Length()));
    for (char16_t& c : filters)
        if (c == u'|')
            c = 0;
    filters.push_back(0);
    filters.push_back(0);
    std::vector<char16_t> file(32768, 0);
    std::u16string proposed(FileName.c_str(), size_t(FileName.Length()));
    // The buffer carries the proposed name in and the chosen one out; copying at most size - 1
    // characters into zeros keeps it terminated.
    std::copy(proposed.begin(), proposed.begin() + std::min(proposed.size(), file.size() - 1), file.begin());
    OPENFILENAMEW dialog;
    dialog.lpstrFilter = filters.c_str();
    // The system counts filters from 1, so 0 or a negative index is raised to 1.
    dialog.nFilterIndex = DWORD(std::max(FilterIndex, 1));
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = DWORD(file.size());
    dialog.lpstrInitialDir = InitialDir.c_str();
    dialog.lpstrTitle = Title.c_str();
    dialog.lpstrDefExt = DefaultExt.c_str();
    dialog.Flags = (Options & ofOverwritePrompt) ? OFN_OVERWRITEPROMPT : 0;
    if (!GetSaveFileNameW(&dialog))
        return false;
    FileName = UnicodeString(file.data());
    FilterIndex = int(dialog.nFilterIndex);
    return true;
}

TColorDialog::TColorDialog(TComponent* owner) : TComponent(owner), customColors_(new TStringList) {}

TColorDialog::~TColorDialog() {
    // The dialog owns the list, so a pointer from CustomColors() must not be used after this.
    delete customColors_;
}

void TColorDialog::ReadCustomColors(COLORREF (&colours)[16]) const {
    for (COLORREF& c : colours)
        c = 0xFFFFFFFF;
    for (int i = 0; i < customColors_->Count(); ++i) {
        std::u16string line(customColors_->Get(i).c_str());
        // The shortest usable line has 8 characters: "Color", the slot letter, "=" and one digit.
        // Other lines are skipped and their slots stay empty.
        if (line.size() < 8 || line.compare(0, 5, u"Color") != 0 || line[6] != u'=')
            continue;
        int slot = line[5] - u'A';
        if (slot < 0 || slot >= 16)
            continue;
        uint32_t value = 0;
        // Seven characters of prefix and at most eight digits make 15, so the value fits 32 bits.
        bool valid = line.size() > 7 && line.size() <= 15;
        for (size_t k = 7; valid && k < line.size(); ++k) {
            char16_t d = line[k];
            int digit = d >= u'0' && d <= u'9'   ? d - u'0'
                        : d >= u'A' && d <= u'F' ? d - u'A' + 10
                        : d >= u'a' && d <= u'f' ? d - u'a' + 10
                                                 : -1;
            valid = digit >= 0;
            value = value << 4 | uint32_t(std::max(digit, 0));
        }
        if (valid)
            colours[slot] = value;
    }
}

void TColorDialog::WriteCustomColors(const COLORREF (&colours)[16]) {
    static const char16_t digits[] = u"0123456789ABCDEF";
    customColors_->Clear();
    for (int slot = 0; slot < 16; ++slot) {
        std::u16string line = u"Color";
        line.push_back(char16_t(u'A' + slot));
        line.push_back(u'=');
        std::u16string hex;
        // Digits come out lowest first and go in at the front, without leading zeros: 0x00FF00
        // gives "FF00", and 0 still gives "0".
        for (uint32_t v = colours[slot]; v || hex.empty(); v >>= 4)
            hex.insert(hex.begin(), digits[v & 0xF]);
        customColors_->Add(UnicodeString(line + hex));
    }
}

bool TColorDialog::Execute(HWND parent) {
    COLORREF custom[16];
    ReadCustomColors(custom);
    CHOOSECOLORW dialog;
    dialog.hwndOwner = parent;
    // The dialog needs a real colour, so a system colour is resolved first; after success, Color
    // holds the plain RGB value.
    dialog.rgbResult = COLORREF(ColorToRGB(Color));
    dialog.lpCustColors = custom;
    dialog.Flags = CC_RGBINIT;
    if (!ChooseColorW(&dialog))
        return false;
    Color = TColorOf(dialog.rgbResult);
    WriteCustomColors(custom);
    return true;
}
