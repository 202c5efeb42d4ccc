// Texts made fit for XML 1.0, which holds no control character but tab, line feed and carriage return, no
// U+FFFE or U+FFFF and no lone surrogate: a single such character makes a whole part unreadable to every
// conforming reader, so every writer of an XML part (settings, project entries, workbooks) passes the
// texts it is given through here.
#pragma once

#include "platform/win/Windows.h"

#include <string>
#include <string_view>

namespace win {

// Whether XML 1.0 holds the character.
constexpr bool isXmlChar(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// Sets out to the UTF-8 text with each character XML cannot hold, and each byte that starts no UTF-8
// character (an encoded surrogate among them), replaced by U+FFFD. Answers false, leaving out alone, when
// the text needs no change, as nearly every text does.
WIN_EXPORT bool xmlText(std::string_view utf8, std::string& out);
// The same, always answering the text to write.
WIN_EXPORT std::string xmlText(std::string_view utf8);

// Sets out to the UTF-8 text as a workbook's cell holds it: each character XML cannot hold, and each
// carriage return (which a reader would take for a line feed), written "_xHHHH_"; and the "_" that starts
// what would read as such an escape written "_x005F_", so that a reader that undoes the escapes left to
// right reads the text as it was. A byte that starts no UTF-8 character becomes U+FFFD. The result is cut
// to at most maxCharacters characters, never inside an escape. Answers false, leaving out alone, when the
// text needs no change and is no longer than that.
WIN_EXPORT bool workbookText(std::string_view utf8, std::string& out, size_t maxCharacters);

} // namespace win
