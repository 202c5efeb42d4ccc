/*
 * Holds a workbook's cells and texts in compact form and answers lookups by column and row. Texts
 * lie end to end in one UTF-8 buffer of the workbook; a string or error cell keeps only an index
 * into it, and the text is decoded anew each time it is read. seal() must run once a sheet's cells
 * are in and before they are looked up, because find() depends on the order and the row index it
 * builds. CellType, AsString and AsFloat all go through find() and treat a missing cell as empty.
 */
#include "platform/xls/XLSReadWriteII5.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <utility>

namespace {

// With the row in the upper half, comparing keys orders cells by row and then by column, the order
// find() searches in.
uint64_t keyOf(uint32_t row, uint32_t col) {
    return (uint64_t(row) << 32) | col;
}

// Most cell texts are plain ASCII, which widens without decoding.
UnicodeString widened(std::string_view utf8) {
    UnicodeString text(utf8.size(), u'\0');
    for (size_t i = 0; i < utf8.size(); ++i) {
        auto c = static_cast<unsigned char>(utf8[i]);
        if (c >= 0x80)
            return UnicodeString::fromUtf8(utf8);
        text[i] = c;
    }
    return text;
}

// Excel escapes characters that XML cannot hold as "_xHHHH_".
UnicodeString decodedText(std::string_view utf8) {
    UnicodeString text = widened(utf8);
    if (utf8.find("_x") == std::string_view::npos)
        return text;
    // Escapes are undone in one pass from left to right, and what they produce is not looked at
    // again: "_x005F_x000D_" gives "_" for its first seven units and then copies "x000D_", so the
    // text reads "_x000D_" and not a carriage return.
    UnicodeString out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'_' && i + 6 < text.size() && text[i + 1] == u'x' && text[i + 6] == u'_') {
            unsigned value = 0;
            bool hex = true;
            for (size_t k = i + 2; k < i + 6 && hex; ++k) {
                char16_t c = text[k];
                int digit = c >= u'0' && c <= u'9'   ? c - u'0'
                            : c >= u'a' && c <= u'f' ? c - u'a' + 10
                            : c >= u'A' && c <= u'F' ? c - u'A' + 10
                                                     : -1;
                // A digit of -1 spoils value, but hex is then false, the loop ends and the "_" is
                // copied as it stands.
                hex = digit >= 0;
                value = value * 16 + unsigned(digit);
            }
            if (hex) {
                out.push_back(char16_t(value));
                i += 6;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

} // namespace

void TXLSWorksheet::seal() {
    auto less = [](const Cell& a, const Cell& b) {
        return keyOf(a.row, a.col) < keyOf(b.row, b.col);
    };
    // Producers write cells in order; one pass tells whether sorting or merging is needed.
    bool sorted = true, unique = true;
    // The pass stops at the first cell out of order, so unique may not have seen every pair; that
    // is why an unsorted sheet is always merged below.
    for (size_t i = 1; i < cells_.size() && sorted; ++i) {
        uint64_t before = keyOf(cells_[i - 1].row, cells_[i - 1].col),
                 key = keyOf(cells_[i].row, cells_[i].col);
        sorted = before <= key;
        unique = unique && before != key;
    }
    // The sort must be stable: cells with equal keys have to stay in the order they were given for
    // the last one to win.
    if (!sorted)
        std::stable_sort(cells_.begin(), cells_.end(), less);
    if (!sorted || !unique) {
        // A cell given twice keeps its last value, as a spreadsheet program would show it.
        size_t out = 0;
        for (size_t i = 0; i < cells_.size(); ++i) {
            if (out > 0 && cells_[out - 1].row == cells_[i].row && cells_[out - 1].col == cells_[i].col)
                cells_[out - 1] = cells_[i];
            else
                cells_[out++] = cells_[i];
        }
        cells_.resize(out);
    }
    lastRow_ = cells_.empty() ? -1 : int(cells_.back().row);
    lastCol_ = -1;
    // One entry a row and one more for the end, all starting at the cell count. Cells in rows 0
    // and 2 give {2,2,2,2}, then {0,2,1,2} after the backward walk, and {0,1,1,2} once row 1 takes
    // over the start of row 2. An empty sheet gets the single entry 0.
    rowStart_.assign(size_t(lastRow_ + 2), uint32_t(cells_.size()));
    for (size_t i = cells_.size(); i-- > 0;) {
        rowStart_[cells_[i].row] = uint32_t(i);
        lastCol_ = std::max(lastCol_, int(cells_[i].col));
    }
    // Rows without cells start where the next row does.
    for (size_t r = rowStart_.size() - 1; r-- > 0;)
        rowStart_[r] = std::min(rowStart_[r], rowStart_[r + 1]);
}

// Answers null for a cell outside the sheet or not stored. The range check comes first, since a
// negative number would turn into a huge index; the extra entry in rowStart_ gives the last row
// its end.
const TXLSWorksheet::Cell* TXLSWorksheet::find(int col, int row) const {
    if (row < 0 || row > lastRow_ || col < 0 || col > lastCol_)
        return nullptr;
    auto begin = cells_.begin() + rowStart_[size_t(row)];
    auto end = cells_.begin() + rowStart_[size_t(row) + 1];
    auto it =
        std::lower_bound(begin, end, uint32_t(col), [](const Cell& c, uint32_t k) { return c.col < k; });
    return it != end && it->col == uint32_t(col) ? &*it : nullptr;
}

TXLSCellType TXLSWorksheet::CellType(int col, int row) const {
    const Cell* c = find(col, row);
    return c ? c->type : TXLSCellType::Empty;
}

UnicodeString TXLSWorksheet::AsString(int col, int row) const {
    const Cell* c = find(col, row);
    if (!c)
        return {};
    switch (c->type) {
    case TXLSCellType::Number:
        return FloatToStr(c->number);
    case TXLSCellType::Boolean:
        return c->number != 0 ? u"TRUE" : u"FALSE";
    case TXLSCellType::String:
    case TXLSCellType::Error:
        return owner_.text(c->text);
    case TXLSCellType::Empty:
        break;
    }
    return {};
}

// Text counts when it parses as a number; a boolean gives 0.0 even when it is true, as do errors
// and missing cells.
double TXLSWorksheet::AsFloat(int col, int row) const {
    const Cell* c = find(col, row);
    if (!c)
        return 0.0;
    if (c->type == TXLSCellType::Number)
        return c->number;
    if (c->type == TXLSCellType::String) {
        double value = 0.0;
        return TryStrToFloat(owner_.text(c->text), value) ? value : 0.0;
    }
    return 0.0;
}

TXLSReadWriteII5::TXLSReadWriteII5(void*) {}

uint32_t TXLSReadWriteII5::addText(std::string_view utf8) {
    // Ends are stored in 32 bits, so the total is checked before anything is appended, and a
    // refused text leaves the buffer as it was.
    if (textBytes_.size() + utf8.size() > UINT32_MAX)
        throw Exception(u"The workbook \"" + Filename + u"\" holds more text than the reader accepts");
    textBytes_.append(utf8);
    textEnds_.push_back(uint32_t(textBytes_.size()));
    return uint32_t(textEnds_.size() - 1);
}

// A text runs from the end of the one before it to its own end: after "ab", "" and "cde" the ends
// are 2, 2 and 5, so index 2 reads bytes 2 to 4. The index must come from addText since the last
// clear().
UnicodeString TXLSReadWriteII5::text(uint32_t index) const {
    uint32_t begin = index == 0 ? 0 : textEnds_[index - 1];
    return decodedText(std::string_view(textBytes_).substr(begin, textEnds_[index] - begin));
}

void TXLSReadWriteII5::clear() {
    // Reset along with the sheets, so that no pointer to a destroyed one is left here. Cells refer
    // to texts by index, so sheets and texts have to go together.
    pending_.sheet = nullptr;
    sheets_.clear();
    textBytes_.clear();
    textEnds_.clear();
}

TXLSReadWriteII5::~TXLSReadWriteII5() = default;

TXLSWorksheet* TXLSReadWriteII5::Sheets(int index) {
    return const_cast<TXLSWorksheet*>(std::as_const(*this).Sheets(index));
}

const TXLSWorksheet* TXLSReadWriteII5::Sheets(int index) const {
    // Indexes count from 0 but the message counts from 1: asking for index 3 of a workbook with
    // three sheets reports sheet 4.
    if (index < 0 || index >= SheetCount())
        throw Exception(u"The workbook \"" + Filename + u"\" has no sheet " + IntToStr(index + 1));
    return sheets_[size_t(index)].get();
}
