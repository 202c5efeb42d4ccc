// Splits one delimited line (CSV and friends) in place into its fields.
#pragma once

#include "zk/util/Zkbuff.h"

#include <string>
#include <vector>

class Csv_Buffer {
public:
    Csv_Buffer(char separator, bool multiline);

    // Splits the text in place: field ends become zero bytes, quotes and escapes are taken out. The
    // fields point into the text, which must outlive them.
    void split(std::string& text);
    int count() const { return fields_.count(); }
    const char* item(int index) const { return fields_[index]; }

    bool quoting = true;
    char quote_character = '"';
    bool multiline;
    char separator;
    // A backslash before the separator makes it a literal character.
    bool escapes = true;

private:
    static void unquote(char* field, char quote);

    Dptr_vct<char*> fields_{1};
    // Where fields end, kept beside the text so that no byte value of the text is reserved.
    std::vector<bool> ends_;
};
