// The library's own texts: a table of numbered texts with Polish defaults, answered by the
// application's translator hook once one is installed.
#pragma once

#include <string>

// Answers the text of an 8-bit key in the application's language.
using Library_translator = std::u16string (*)(const char* key);

// The entry's text: the hook's answer for its key (also an empty one), else the built-in default.
std::u16string library_text(int number);
// The entry's text for use as a printf-style format: a translation is used only when its conversions
// are those of the default, so that formatting with the default's arguments stays sound.
std::u16string library_format(int number);
// The hook's answer for the key, else the given default.
std::u16string translate_column_caption(const char* key, const std::u16string& fallback);
// Installs the hook, replacing any earlier one; null restores the defaults.
void set_library_translator(Library_translator hook);

// The key of an entry; null for a number the table does not hold.
const char* library_text_key(int number);
// True when both formats have the same conversions in the same order.
bool same_format_conversions(const std::u16string& a, const std::u16string& b);

enum Library_text_id {
    LT_COMMON_CLOSE = 0,
    LT_COMMON_NAME = 1,
    LT_GRID_CHOOSE_COLUMNS = 2,
    LT_GRID_EXPORT_INTO_FILE = 3,
    LT_GRID_ONE_ROW_LIST = 4,
    LT_GRID_ADJUST_COL_SIZE = 5,
    LT_GRID_SELECTION = 7,
    LT_GRID_CALC_COLUMN = 8,
    LT_GRID_CALC_COLUMNS = 9,
    LT_GRID_MOVE_UP = 10,
    LT_GRID_MOVE_DOWN = 11,
    LT_GRID_GET_DEFAULTS = 12,
    LT_GRID_EXPAND_ALL = 13,
    LT_GRID_COLLAPSE_ALL = 14,
    LT_GRID_CANT_WRITE_FILE = 15,
    LT_EDITOR_TOO_HIGH = 16,
    LT_EDITOR_TOO_LOW = 17,
    LT_WARNING_ERROR = 26,
    LT_CHECK_DONT_SHOW_AGAIN = 50,
    LT_ERROR_OUT_OF_MEMORY = 51,
    LT_OPEN_IN_DEFAULT_APP = 86,
    LT_GRID_COLUMN = 87,
};
