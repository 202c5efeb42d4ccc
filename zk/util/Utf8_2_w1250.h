// Conversions between the library's 8-bit code page (Windows-1250), UTF-8 and UTF-16.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Converts UTF-8 in place into Windows-1250 and returns the new length (never longer). A character the
// code page cannot hold becomes "?"; bytes that are not valid UTF-8 are kept as they are, so text that
// is already in the code page passes unchanged.
size_t utf8_to_cp1250(char* text, size_t length);
void utf8_to_cp1250(std::string& text);

// Windows-1250 to UTF-8; the five bytes the code page leaves undefined become "?".
std::string cp1250_to_utf8(std::string_view text);

std::u16string cp1250_to_utf16(std::string_view text);
// A character the code page cannot hold becomes "?".
std::string utf16_to_cp1250(std::u16string_view text);

// The code-page byte for a Unicode code point, or 0 when the code page has none.
char cp1250_from_code_point(char32_t cp);
