// "No colour" in both words that hold a colour. Rules and gradients keep a colour word 0xAABBGGRR whose
// low 24 bits are a COLORREF; 0 is no colour in it, as the project entries store it. The report sheet and
// the grids keep COLORREFs, where no colour is 0x1FFFFFFF (the VCL's clNone): no COLORREF has that value,
// and it fits a border's 29 bits. A colour word reaches the sheet only through colorRefOf.
#pragma once

#include <cstdint>

namespace color {

struct NoColor {
    static constexpr uint32_t inWord = 0;
    static constexpr uint32_t inColorRef = 0x1FFFFFFF;
};

constexpr bool isColor(uint32_t word) {
    return word != NoColor::inWord;
}

// The COLORREF of a colour word; no colour stays no colour.
constexpr uint32_t colorRefOf(uint32_t word) {
    return isColor(word) ? word & 0xFFFFFF : NoColor::inColorRef;
}

} // namespace color
