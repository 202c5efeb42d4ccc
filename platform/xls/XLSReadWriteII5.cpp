#include "platform/xls/XLSReadWriteII5.h"

#include <algorithm>
#include <utility>

namespace {

uint64_t keyOf(uint32_t row, uint32_t col) {
    return (uint64_t(row) << 32) | col;
}

} // namespace

void TXLSWorksheet::seal() {
    auto less = [](const Cell& a, const Cell& b) {
        return keyOf(a.row, a.col) < keyOf(b.row, b.col);
    };
    if (!std::is_sorted(cells_.begin(), cells_.end(), less)) {
        std::stable_sort(cells_.begin(), cells_.end(), less);
    }
    // A cell given twice keeps its last value, as a spreadsheet program would show it.
    auto sameCell = [](const Cell& a, const Cell& b) {
        return a.row == b.row && a.col == b.col;
    };
    if (std::adjacent_find(cells_.begin(), cells_.end(), sameCell) != cells_.end()) {
        std::vector<Cell> unique;
        unique.reserve(cells_.size());
        for (const Cell& c : cells_) {
            if (!unique.empty() && sameCell(unique.back(), c))
                unique.back() = c;
            else
                unique.push_back(c);
        }
        cells_.swap(unique);
    }
    cells_.shrink_to_fit();
    lastRow_ = cells_.empty() ? -1 : int(cells_.back().row);
    lastCol_ = -1;
    for (const Cell& c : cells_)
        lastCol_ = std::max(lastCol_, int(c.col));
    rowStart_.assign(size_t(lastRow_ + 2), 0);
    size_t i = 0;
    for (int r = 0; r <= lastRow_ + 1; ++r) {
        while (i < cells_.size() && int(cells_[i].row) < r)
            ++i;
        rowStart_[size_t(r)] = uint32_t(i);
    }
}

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

TXLSReadWriteII5::~TXLSReadWriteII5() = default;

TXLSWorksheet* TXLSReadWriteII5::Sheets(int index) {
    return const_cast<TXLSWorksheet*>(std::as_const(*this).Sheets(index));
}

const TXLSWorksheet* TXLSReadWriteII5::Sheets(int index) const {
    if (index < 0 || index >= SheetCount())
        throw Exception(u"The workbook \"" + Filename + u"\" has no sheet " + IntToStr(index + 1));
    return sheets_[size_t(index)].get();
}
