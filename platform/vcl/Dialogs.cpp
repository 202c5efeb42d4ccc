#include "platform/vcl/Dialogs.h"

#include "platform/win/Win_dialogs.h"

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
    std::copy(proposed.begin(), proposed.begin() + std::min(proposed.size(), file.size() - 1), file.begin());
    OPENFILENAMEW dialog;
    dialog.lpstrFilter = filters.c_str();
    dialog.nFilterIndex = DWORD(std::max(FilterIndex, 1));
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = DWORD(file.size());
    dialog.lpstrInitialDir = InitialDir.c_str();
    dialog.lpstrTitle = Title.c_str();
    dialog.lpstrDefExt = DefaultExt.c_str();
    dialog.Flags = (Options & ofOverwritePrompt) ? OFN_OVERWRITEPROMPT : 0;
    if (!TemplateCheckBox.IsEmpty()) {
        dialog.Flags |= OFN_ENABLETEMPLATE;
        dialog.checkBoxText = TemplateCheckBox.c_str();
        dialog.checkBoxChecked = TemplateChecked;
    }
    bool chosen = GetSaveFileNameW(&dialog);
    TemplateChecked = dialog.checkBoxChecked != FALSE;
    if (!chosen)
        return false;
    FileName = UnicodeString(file.data());
    FilterIndex = int(dialog.nFilterIndex);
    return true;
}
