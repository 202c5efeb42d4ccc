/*
 * Brings text into Windows-1250 in place, choosing the conversion by the encoding kind: ISO-8859-2
 * keeps the length, UTF-8 may shorten the text, and another kind leaves both text and length
 * alone.
 */
#include "zk/util/W1250_2_iso2.h"

#include "zk/util/Utf8_2_w1250.h"

// A second call changes nothing more, because none of the six results is itself a case label: 0xA1
// becomes 0xA5, which stays.
void iso8859_2_to_cp1250(char* text, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        switch (static_cast<unsigned char>(text[i])) {
        case 0xA1:
            text[i] = char(0xA5);
            break;
        case 0xA6:
            text[i] = char(0x8C);
            break;
        case 0xAC:
            text[i] = char(0x8F);
            break;
        case 0xB1:
            text[i] = char(0xB9);
            break;
        case 0xB6:
            text[i] = char(0x9C);
            break;
        case 0xBC:
            text[i] = char(0x9F);
            break;
        default:
            break;
        }
    }
}

void iso8859_2_to_cp1250(std::string& text) {
    iso8859_2_to_cp1250(text.data(), text.size());
}

size_t convert_encoding(char* text, size_t length, Xml_encoding kind) {
    if (kind == XML_ENC_ISO8859_2)
        iso8859_2_to_cp1250(text, length);
    else if (kind == XML_ENC_UTF8)
        return utf8_to_cp1250(text, length);
    return length;
}

void convert_encoding(std::string& text, Xml_encoding kind) {
    text.resize(convert_encoding(text.data(), text.size(), kind));
}
