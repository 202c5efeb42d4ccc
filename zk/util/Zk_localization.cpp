/*
 * Supplies the library's user-visible texts by number, from a built-in Polish table or from a
 * translator that the application hooks in. A number leads to a key, and the key goes to the hook
 * if there is one; otherwise the table's text is returned. Texts used as printf formats should be
 * fetched with library_format(), which accepts a translation only if its conversions equal those
 * of the built-in text.
 */
#include "zk/util/Zk_localization.h"

#include <array>
#include <string_view>

namespace {

// The position in kTable is the text's number, so inserting or removing an entry in the middle
// would renumber all that follow. Unused numbers keep their place with a null key and a null text.
struct Entry {
    const char* key;
    const char16_t* text;
};

// Numbers 52 to 54 have no entry.
constexpr std::array<Entry, 88> kTable = {{
    {"common.close", u"Zamknij"},
    {"common.name", u"Nazwa"},
    {"grid.choose_columns", u"Wybierz kolumny"},
    {"grid.export_into_file", u"Eksportuj zawartość do pliku"},
    {"grid.one_row_list", u"Lista jednowierszowa"},
    {"grid.adjust_col_size", u"Dopasuj szerokości kolumn"},
    {"grid.print", u"Drukuj"},
    {"grid.selection", u"Zaznaczenie"},
    {"grid.calc_column", u"Dolicz kolumnę"},
    {"grid.calc_columns", u"Doliczaj kolumny"},
    {"grid.move_up", u"Przenieś w górę"},
    {"grid.move_down", u"Przenieś w dół"},
    {"grid.get_defaults", u"Przywróć domyślne"},
    {"grid.expand_all", u"Rozwiń wszystkie"},
    {"grid.collapse_all", u"Zwiń wszystkie"},
    {"grid.cant_write_file", u"Nie można zapisać pliku. Plik może być używany przez inny program."},
    {"editor.too_high_value", u"Zbyt duża wartość.\r\n\r\nMaksymalna wartość to %lf"},
    {"editor.too_low_value", u"Zbyt mała wartość.\r\n\r\nMinimalna wartość to %lf"},
    {"warning.ok", u"OK"},
    {"warning.cancel", u"Anuluj"},
    {"warning.ok_cancel", u"OK|Anuluj"},
    {"warning.abort_retry_ignore", u"Porzuć|Ponów|Ignoruj"},
    {"warning.yes_no_cancel", u"Tak|Nie|Anuluj"},
    {"warning.yes_no", u"Tak|Nie"},
    {"warning.retry_cancel", u"Ponów|Anuluj"},
    {"warning.fatal_error", u"Błąd krytyczny"},
    {"warning.error", u"Błąd"},
    {"warning.warning", u"Ostrzeżenie"},
    {"warning.message", u"Komunikat"},
    {"warning.question", u"Pytanie"},
    {"warning.attention", u"Uwaga"},
    {"warning.auto_safe", u"Autozapis - Tolvi"},
    {"progress.please_wait", u"Proszę czekać..."},
    {"progress.in_progress", u"Trwa przetwarzanie"},
    {"progress.break", u"Przerwij"},
    {"download.minutes_left", u"Pozostało %d m %d s"},
    {"download.kbytes_downloaded", u"Ściągnięto %d z %d KB"},
    {"print.zoom", u"Powiększenie"},
    {"print.page", u"Strona"},
    {"print.index", u"Spis"},
    {"print.index_hint", u"Spis|Pokaż spis stron"},
    {"print.first_page", u"Pierwsza strona|Wyświetlaj od pierwszej strony"},
    {"print.prev_page", u"Poprzednia strona|Wyświetl poprzednią stronę"},
    {"print.next_page", u"Następna strona|Wyświetl następną stronę"},
    {"print.last_page", u"Ostatnia strona|Wyświetl ostatnią stronę"},
    {"print.preview", u"Podgląd wydruku"},
    {"print.page_width", u"Szerokość strony"},
    {"print.whole_page", u"Cała strona"},
    {"print.page_range", u"Zakres stron"},
    {"combo.show_menu", u"Wysuń menu"},
    {"check.dont_show_again", u"Nie pokazuj więcej komunikatu"},
    {"error.out_of_memory", u"Brak dostępnej pamięci."},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {"day.mo", u"Pn"},
    {"day.tu", u"Wt"},
    {"day.we", u"Śr"},
    {"day.th", u"Cz"},
    {"day.fr", u"Pt"},
    {"day.sa", u"So"},
    {"day.su", u"N"},
    {"schedule.day_no_short", u"%d. dzień"},
    {"schedule.week_no_short", u"%d. tyd."},
    {"schedule.week_no_long", u"%d. tydzień"},
    {"schedule.month_no_short", u"%d. m-c"},
    {"schedule.month_no_long", u"%d. miesiąc"},
    {"schedule.quarter_no_short", u"%d. kw."},
    {"schedule.quarter_no_long", u"%d. kwartał"},
    {"schedule.quarter_year_short", u"%s kw. %d"},
    {"month.january", u"Styczeń"},
    {"month.february", u"Luty"},
    {"month.march", u"Marzec"},
    {"month.april", u"Kwiecień"},
    {"month.may", u"Maj"},
    {"month.june", u"Czerwiec"},
    {"month.july", u"Lipiec"},
    {"month.august", u"Sierpień"},
    {"month.september", u"Wrzesień"},
    {"month.october", u"Październik"},
    {"month.november", u"Listopad"},
    {"month.december", u"Grudzień"},
    {"number.first", u"I"},
    {"number.second", u"II"},
    {"number.third", u"III"},
    {"number.fourth", u"IV"},
    {"open.open_in_default_app", u"Otwórz w domyślnym programie"},
    {"grid.column", u"Kolumna"},
}};

// Null means that the built-in texts are used. It is a plain pointer without a lock.
Library_translator g_translator = nullptr;

// The conversions of a printf-style format: each "%" with its flags, width, precision, length and type.
std::u16string conversions(const std::u16string& format) {
    // Collects the conversions in order, each ended by a line feed: "Pozostało %d m %d s" gives
    // "%d\n%d\n". The line feed keeps neighbouring conversions apart.
    std::u16string out;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != u'%')
            continue;
        // Skips everything that may stand between the percent sign and the type letter, so j stops
        // at the letter: for "%5.2lf" it stops at "f". A space counts as a flag too, so "% d" is
        // one conversion.
        size_t j = i + 1;
        while (j < format.size() &&
               std::u16string_view(u"-+ #0123456789.*hlLqjzt").find(format[j]) != std::u16string_view::npos)
            ++j;
        if (j < format.size()) {
            // "%%" prints a percent sign and takes no argument, so it is not recorded and a
            // translation may use it freely.
            if (format[j] != u'%')
                out.append(format, i, j - i + 1).push_back(u'\n');
            // Continues after the type letter. For "%%" this also keeps the second percent sign
            // from being read as the start of another conversion.
            i = j;
        } else {
            out.append(u"%\n"); // a dangling "%" is a conversion the default never has
        }
    }
    return out;
}

} // namespace

// Null for a number outside 0 to 87 and for the unused ones; the other functions rely on this test
// before they touch the table. The sign is checked before the cast to size_t, which would turn -1
// into a huge index.
const char* library_text_key(int number) {
    return number >= 0 && number < int(kTable.size()) ? kTable[size_t(number)].key : nullptr;
}

// Gives an empty string for a number without an entry. The hook's answer is returned as it comes,
// with no check of its conversions.
std::u16string library_text(int number) {
    const char* key = library_text_key(number);
    if (!key)
        return {};
    if (g_translator)
        return g_translator(key);
    return kTable[size_t(number)].text;
}

// Compares the spelling and the order of the conversions, not just their number: "%s kw. %d" does
// not match a text with "%d" before "%s", and "%lf" does not match "%.2lf". The words around them
// do not matter.
bool same_format_conversions(const std::u16string& a, const std::u16string& b) {
    return conversions(a) == conversions(b);
}

std::u16string library_format(int number) {
    const char* key = library_text_key(number);
    if (!key)
        return {};
    std::u16string fallback = kTable[size_t(number)].text;
    if (!g_translator)
        return fallback;
    std::u16string translated = g_translator(key);
    // The caller passes arguments that fit the built-in format, and printf reads them as the
    // format tells it. A translation with a missing, extra or different conversion would read
    // wrong arguments, so the built-in text is used instead.
    return same_format_conversions(translated, fallback) ? translated : fallback;
}

// With a hook installed its answer is used and the fallback is ignored. A null key is passed on as
// an empty string, so the hook does not get a null pointer.
std::u16string translate_column_caption(const char* key, const std::u16string& fallback) {
    return g_translator ? g_translator(key ? key : "") : fallback;
}

// Passing null goes back to the built-in texts. Strings handed out earlier are copies and keep
// their language, so callers have to ask for them again after a change.
void set_library_translator(Library_translator hook) {
    g_translator = hook;
}
