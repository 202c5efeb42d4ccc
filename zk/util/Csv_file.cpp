/*
 * Cuts one line into fields inside the caller's string, which is shortened and overwritten. A
 * first pass drops escaping backslashes and marks the real separators, a second ends fields at the
 * marks outside quotes, and unquoting comes last, on the finished fields.
 */
#include "zk/util/Csv_file.h"

#include <cstring>

Csv_Buffer::Csv_Buffer(char separator, bool multiline) : multiline(multiline), separator(separator) {}

void Csv_Buffer::split(std::string& text) {
    fields_.clear();
    if (text.empty())
        return;
    // Marks the separators and takes out the escaping backslashes.
    size_t n = 0;
    ends_.assign(text.size(), false);
    for (size_t i = 0; i < text.size(); ++i) {
        // With ';' as separator, a\;b;c becomes a;b;c and only index 3 is marked, so the escaped
        // separator stays text.
        if (escapes && text[i] == '\\' && i + 1 < text.size() && text[i + 1] == separator) {
            text[n++] = separator;
            ++i;
        } else {
            ends_[n] = text[i] == separator;
            text[n++] = text[i];
        }
    }
    text.resize(n);
    char* p = text.data();
    char* start = p;
    bool inQuotes = false;
    for (size_t i = 0; i < n; ++i) {
        if (quoting && p[i] == quote_character) {
            // In multiline mode a quote inside a quoted field closes it only before a separator or
            // a CR LF pair.
            bool closes = !multiline || !inQuotes || (i + 1 < n && ends_[i + 1]) ||
                          (i + 2 < n && p[i + 1] == '\r' && p[i + 2] == '\n');
            if (closes)
                inQuotes = !inQuotes;
        } else if (!inQuotes && ends_[i]) {
            p[i] = 0;
            fields_.add(start);
            start = p + i + 1;
        }
    }
    // A text that ends in a separator adds no empty last field.
    if (*start)
        fields_.add(start);
    if (quoting)
        for (char* field : fields_)
            unquote(field, quote_character);
}

void Csv_Buffer::unquote(char* field, char quote) {
    size_t len = std::strlen(field);
    if (len >= 2 && field[0] == quote && field[len - 1] == quote) {
        std::memmove(field, field + 1, len - 2);
        len -= 2;
        field[len] = 0;
    }
    // Each doubled quote becomes one, so a""b turns into a"b; writing never overtakes reading.
    size_t out = 0;
    for (size_t i = 0; i < len; ++i) {
        field[out++] = field[i];
        if (field[i] == quote && i + 1 < len && field[i + 1] == quote)
            ++i;
    }
    field[out] = 0;
}
