#include "platform/win/Xml_text.h"

#include <cstdio>

namespace win {

namespace {

constexpr std::string_view Replacement = "\xEF\xBF\xBD";

// Whether the byte may start a character that needs a look: all but the printable ASCII ones.
bool mayNeedLook(unsigned char c) {
    return c < 0x20 || c >= 0x80;
}

bool isHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The character a cell writes as an escape: one XML cannot hold, or a carriage return.
bool escapedInCell(char32_t c) {
    return c == InvalidUtf8 ? false : c == 0xD || !isXmlChar(c);
}

// Whether the "_" at text[i] starts what a reader would take for an escape once the text is written: "_x",
// four hex digits, then "_" or a character that is itself written as an escape.
bool startsEscapeLike(std::string_view text, size_t i) {
    if (i + 6 >= text.size() || text[i + 1] != 'x')
        return false;
    for (size_t k = i + 2; k < i + 6; ++k)
        if (!isHex(text[k]))
            return false;
    if (text[i + 6] == '_')
        return true;
    size_t length;
    return escapedInCell(decodeUtf8(text, i + 6, length));
}

} // namespace

bool xmlText(std::string_view utf8, std::string& out) {
    size_t i = 0;
    for (; i < utf8.size(); ++i) {
        if (!mayNeedLook(static_cast<unsigned char>(utf8[i])))
            continue;
        size_t length;
        char32_t c = decodeUtf8(utf8, i, length);
        if (c == InvalidUtf8 || !isXmlChar(c))
            break;
        i += length - 1;
    }
    if (i == utf8.size())
        return false;
    out.assign(utf8.substr(0, i));
    while (i < utf8.size()) {
        size_t length;
        char32_t c = decodeUtf8(utf8, i, length);
        if (c == InvalidUtf8 || !isXmlChar(c))
            out += Replacement;
        else
            out.append(utf8.substr(i, length));
        i += length;
    }
    return true;
}

std::string xmlText(std::string_view utf8) {
    std::string out;
    return xmlText(utf8, out) ? out : std::string(utf8);
}

bool workbookText(std::string_view utf8, std::string& out, size_t maxCharacters) {
    // Most texts hold nothing to escape and fit: one pass that only looks.
    size_t characters = 0;
    bool change = false;
    for (size_t i = 0; i < utf8.size() && !change; ++characters) {
        auto b = static_cast<unsigned char>(utf8[i]);
        size_t length = 1;
        if (b == '_')
            change = startsEscapeLike(utf8, i);
        else if (mayNeedLook(b)) {
            char32_t c = decodeUtf8(utf8, i, length);
            change = c == InvalidUtf8 || escapedInCell(c);
        }
        i += length;
    }
    if (!change && characters <= maxCharacters)
        return false;
    out.clear();
    characters = 0;
    auto add = [&](std::string_view piece, size_t count) {
        if (characters + count > maxCharacters)
            return false;
        out.append(piece);
        characters += count;
        return true;
    };
    for (size_t i = 0; i < utf8.size();) {
        size_t length;
        char32_t c = decodeUtf8(utf8, i, length);
        bool added;
        if (c == '_' && startsEscapeLike(utf8, i)) {
            added = add("_x005F_", 7);
        } else if (c == InvalidUtf8) {
            added = add(Replacement, 1);
        } else if (escapedInCell(c)) {
            char escape[16];
            std::snprintf(escape, sizeof escape, "_x%04X_", unsigned(c));
            added = add(escape, 7);
        } else {
            added = add(utf8.substr(i, length), 1);
        }
        if (!added)
            break;
        i += length;
    }
    return true;
}

} // namespace win
