// Turns fuzzer bytes into a UTF-16 text, two bytes a code unit (a last odd byte is dropped).
#pragma once

#include "platform/vcl/Ustring.h"

#include <cstddef>
#include <cstdint>

inline UnicodeString fuzzText(const uint8_t* data, size_t size) {
    UnicodeString text;
    text.reserve(size / 2);
    for (size_t i = 0; i + 1 < size; i += 2)
        text.push_back(char16_t(data[i] | (data[i + 1] << 8)));
    return text;
}
