// The write side of the workbook component: cells, formats and layout held in memory, rendered
// through libxlsxwriter into a temporary file that replaces the target only when complete.
#include "platform/win/Atomic_write.h"
#include "platform/win/Win_tasks.h"
#include "platform/win/Windows.h"
#include "platform/win/Xml_text.h"
#include "platform/xls/XLSReadWriteII5.h"
#include "platform/xls/Xlsx_check.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <span>
#include <thread>
#include <utility>

namespace {

// Excel's limits: longer texts and addresses are refused by the library.
constexpr size_t maxTextUnits = 32767;
constexpr size_t maxLinkBytes = 2079;
constexpr int defaultRowPixels = 20;
constexpr int defaultColumnPixels = 64;

[[noreturn]] void refuse(const UnicodeString& message) {
    throw Exception(message);
}

} // namespace

// A sheet filled on one thread while another writes its rows: the rows are handed over in batches, each
// with the formats made since the batch before, a few batches under way at once.
class TXLSReadWriteII5::Filling {
public:
    Filling(TXLSReadWriteII5& book, TXLSWorksheet& sheet, const std::function<void()>& fill,
            const std::function<void(int)>& written)
        : sheet(sheet), written(written), book(book), fill(fill), alone(win::threadsFor(2) < 2),
          row(int(sheet.written_.size())) {
        for (Batch& b : batches)
            free.push_back(&b);
        batch = free.back();
        free.pop_back();
    }
    Filling(const Filling&) = delete;
    Filling& operator=(const Filling&) = delete;
    ~Filling() {
        stop();
        if (thread.joinable())
            thread.join();
        book.filling_ = nullptr;
    }

    struct Batch {
        std::vector<TXLSWorksheet::RowOut> rows;
        std::vector<TXLSCellFormat> formats;
    };

    TXLSWorksheet& sheet;
    const std::function<void(int)>& written;

    // The writing thread, once it reaches the sheet's first row not yet written: runs the fill, on a
    // thread of its own unless the process may use only one CPU. Alone, the fill is over on return.
    bool start() {
        book.filling_ = this;
        sentFormats = book.formats_.size();
        if (alone) {
            fill();
            close();
            book.filling_ = nullptr;
            return false;
        }
        thread = std::thread([this] {
            try {
                fill();
                close();
            } catch (const Stopped&) {
            } catch (...) {
                std::lock_guard lock(mutex);
                failure = std::current_exception();
                changed.notify_all();
            }
        });
        return true;
    }
    // The next batch of rows, in order; none after the last. The fill's failure is raised here.
    const Batch* next() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return failure || finished || !filled.empty(); });
        if (failure)
            std::rethrow_exception(failure);
        if (filled.empty())
            return nullptr;
        Batch* b = filled.front();
        filled.pop_front();
        return b;
    }
    void done(const Batch* b) {
        std::lock_guard lock(mutex);
        free.push_back(const_cast<Batch*>(b));
        changed.notify_all();
    }
    // The write ends early: the fill stops at its next hand-over.
    void stop() {
        std::lock_guard lock(mutex);
        stopped = true;
        changed.notify_all();
    }

    // The filling thread, before a cell of the row is set: the rows before it are complete.
    void reach(const TXLSWorksheet& at, int to) {
        if (&at == &sheet && to == row)
            return;
        if (&at != &sheet || to < row)
            refuse(u"Only rows after those written can be filled while the workbook is written");
        // The last cell formatted takes its format before its row is handed over.
        book.settleFormat();
        handOver(to);
    }
    // Before rows are grouped: none of them may have been handed over.
    void group(const TXLSWorksheet& at, int from) const {
        if (&at != &sheet || from < row)
            refuse(u"Only rows not yet written can be grouped while the workbook is written");
    }

    // Enough rows that handing them over costs little, few enough that writing starts at once.
    static constexpr size_t batchRows = 512;

private:
    // Thrown in the fill when the write has stopped, to unwind it.
    struct Stopped {};

    // Rows up to the one before `to`.
    void handOver(int to) {
        if (alone) {
            row = to;
            return;
        }
        for (; row < to; ++row) {
            batch->rows.push_back(sheet.rowOut(size_t(row)));
            if (batch->rows.size() == batchRows)
                send(true);
        }
    }
    void send(bool another) {
        batch->formats.assign(book.formats_.begin() + std::ptrdiff_t(sentFormats), book.formats_.end());
        sentFormats = book.formats_.size();
        std::unique_lock lock(mutex);
        filled.push_back(batch);
        batch = nullptr;
        changed.notify_all();
        if (!another)
            return;
        changed.wait(lock, [&] { return stopped || !free.empty(); });
        if (stopped)
            throw Stopped();
        batch = free.back();
        free.pop_back();
        batch->rows.clear();
        batch->formats.clear();
    }
    // The fill is over: the rest of the rows go.
    void close() {
        book.settleFormat();
        handOver(int(sheet.rowsOut()));
        if (!alone)
            send(false);
        std::lock_guard lock(mutex);
        finished = true;
        changed.notify_all();
    }

    TXLSReadWriteII5& book;
    const std::function<void()>& fill;
    const bool alone;
    int row;                // the row being filled; those before it are handed over
    size_t sentFormats = 0; // formats the writing thread has
    Batch batches[4];
    Batch* batch = nullptr; // being filled
    std::vector<Batch*> free;
    std::deque<Batch*> filled;
    bool finished = false, stopped = false;
    std::exception_ptr failure;
    std::mutex mutex;
    std::condition_variable changed;
    std::thread thread;
};

void TXLSWorksheet::refuseWhileFilling() const {
    if (owner_.filling_)
        refuse(u"The workbook takes only the rows being filled while it is written");
}

TXLSWorksheet::RowOut TXLSWorksheet::rowOut(size_t row) const {
    RowOut out;
    if (row < written_.size()) {
        out.cells = written_[row].cells;
        out.count = written_[row].count;
    }
    out.level = row < levels_.size() ? levels_[row] : 0;
    out.px = row < heights_.size() ? heights_[row] : 0;
    return out;
}

size_t TXLSWorksheet::rowsOut() const {
    return std::max({levels_.size(), heights_.size(), written_.size()});
}

// Formats

size_t TXLSReadWriteII5::FormatHash::operator()(const TXLSCellFormat& f) const {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&](uint64_t v) {
        h = (h ^ v) * 1099511628211ull;
    };
    mix(f.fill);
    mix(f.fontColor);
    for (int i = 0; i < 4; ++i) {
        mix(f.borderColor[i]);
        mix(f.border[i]);
    }
    mix(uint64_t(f.horiz) | uint64_t(f.vert) << 8 | uint64_t(f.bold) << 16 | uint64_t(f.wrap) << 17 |
        uint64_t(f.dateTime) << 18 | uint64_t(f.italic) << 19 | uint64_t(f.strikeOut) << 20 |
        uint64_t(f.fontCharset) << 24);
    // Most formats keep the default font: no call to hash its name.
    if (!f.fontName.empty())
        mix(std::hash<std::string>()(f.fontName));
    mix(std::hash<double>()(f.fontSize));
    return size_t(h);
}

uint32_t TXLSReadWriteII5::internFormat(const TXLSCellFormat& format) {
    auto [entry, added] = formatIndex_.try_emplace(format, uint32_t(formats_.size()));
    if (added)
        formats_.push_back(format);
    return entry->second;
}

uint32_t TXLSReadWriteII5::internFormat(const TXLSCellFormat& format, uint32_t from) {
    // Cells are formatted by the same few steps over and over: one of the formats that the last
    // changes of the same format gave is mostly the one wanted, and comparing costs less than hashing.
    if (from >= changedFrom_.size())
        changedFrom_.resize(formats_.size());
    Changes& last = changedFrom_[from];
    for (uint32_t index : last.to)
        if (formats_[index] == format)
            return index;
    uint32_t index = internFormat(format);
    last.to[last.next] = index;
    last.next = (last.next + 1) % std::size(last.to);
    return index;
}

TXLSCellFormat& TXLSReadWriteII5::pendingFormat(TXLSWorksheet& sheet, int col, int row) {
    if (pending_.sheet == &sheet && pending_.col == col && pending_.row == row)
        return pending_.format;
    settleFormat();
    pending_.format = formats_[sheet.cellAt(col, row).format];
    pending_.sheet = &sheet;
    pending_.col = col;
    pending_.row = row;
    return pending_.format;
}

void TXLSReadWriteII5::settleFormat() {
    if (!pending_.sheet)
        return;
    TXLSWorksheet::WrittenCell& cell =
        std::exchange(pending_.sheet, nullptr)->cellAt(pending_.col, pending_.row);
    cell.format = internFormat(pending_.format, cell.format);
}

const TXLSCellFormat& TXLSFormattedObj::Format() const {
    const TXLSWorksheet::WrittenCell* cell = sheet_.Written(col_, row_);
    return sheet_.owner_.format(cell ? cell->format : 0);
}

template <class Change> void TXLSFormattedObj::change(Change change) {
    change(const_cast<TXLSReadWriteII5&>(sheet_.owner_).pendingFormat(sheet_, col_, row_));
}

void TXLSFormattedObj::SetHorizAlignment(TCellHorizAlignment a) {
    change([&](TXLSCellFormat& f) { f.horiz = a; });
}
void TXLSFormattedObj::SetVertAlignment(TCellVertAlignment a) {
    change([&](TXLSCellFormat& f) { f.vert = a; });
}
void TXLSFormattedObj::SetWrapText(bool wrap) {
    change([&](TXLSCellFormat& f) { f.wrap = wrap; });
}
void TXLSFormattedObj::SetFontName(const UnicodeString& name) {
    change([&](TXLSCellFormat& f) { f.fontName = win::toUtf8(name.c_str()); });
}
void TXLSFormattedObj::SetFontSize(double points) {
    change([&](TXLSCellFormat& f) { f.fontSize = points; });
}
void TXLSFormattedObj::SetFontCharset(uint8_t charset) {
    change([&](TXLSCellFormat& f) { f.fontCharset = charset; });
}
TXLSFontStyle TXLSFormattedObj::GetFontStyle() const {
    const TXLSCellFormat& f = Format();
    return TXLSFontStyle((f.bold ? xfsBold : 0) | (f.italic ? xfsItalic : 0) |
                         (f.strikeOut ? xfsStrikeOut : 0));
}
void TXLSFormattedObj::SetFontStyle(TXLSFontStyle style) {
    change([&](TXLSCellFormat& f) {
        f.bold = style & xfsBold;
        f.italic = style & xfsItalic;
        f.strikeOut = style & xfsStrikeOut;
    });
}
void TXLSFormattedObj::SetFontColorRGB(uint32_t rgb) {
    change([&](TXLSCellFormat& f) { f.fontColor = rgb & 0xFFFFFF; });
}
void TXLSFormattedObj::SetFillPatternForeColorRGB(uint32_t rgb) {
    change([&](TXLSCellFormat& f) { f.fill = rgb & 0xFFFFFF; });
}
void TXLSFormattedObj::SetBorderLeftStyle(TCellBorderStyle s) {
    change([&](TXLSCellFormat& f) { f.border[0] = s; });
}
void TXLSFormattedObj::SetBorderTopStyle(TCellBorderStyle s) {
    change([&](TXLSCellFormat& f) { f.border[1] = s; });
}
void TXLSFormattedObj::SetBorderRightStyle(TCellBorderStyle s) {
    change([&](TXLSCellFormat& f) { f.border[2] = s; });
}
void TXLSFormattedObj::SetBorderBottomStyle(TCellBorderStyle s) {
    change([&](TXLSCellFormat& f) { f.border[3] = s; });
}
void TXLSFormattedObj::SetBorderLeftColorRGB(uint32_t rgb) {
    change([&](TXLSCellFormat& f) { f.borderColor[0] = rgb & 0xFFFFFF; });
}
void TXLSFormattedObj::SetBorderTopColorRGB(uint32_t rgb) {
    change([&](TXLSCellFormat& f) { f.borderColor[1] = rgb & 0xFFFFFF; });
}
void TXLSFormattedObj::SetBorderRightColorRGB(uint32_t rgb) {
    change([&](TXLSCellFormat& f) { f.borderColor[2] = rgb & 0xFFFFFF; });
}
void TXLSFormattedObj::SetBorderBottomColorRGB(uint32_t rgb) {
    change([&](TXLSCellFormat& f) { f.borderColor[3] = rgb & 0xFFFFFF; });
}
void TXLSFormattedObj::SetCellColorsAndFontStyle(uint32_t fillRgb, uint32_t fontRgb, TXLSFontStyle style) {
    change([&](TXLSCellFormat& f) {
        f.fill = fillRgb & 0xFFFFFF;
        f.fontColor = fontRgb & 0xFFFFFF;
        f.bold = style & xfsBold;
    });
}
void TXLSFormattedObj::SetCellBorders(const TCellBorderStyle styles[4], const uint32_t colorsRgb[4]) {
    change([&](TXLSCellFormat& f) {
        for (int i = 0; i < 4; ++i) {
            f.border[i] = styles[i];
            f.borderColor[i] = colorsRgb[i] & 0xFFFFFF;
        }
    });
}

// Cells

TXLSWorksheet::WrittenCell& TXLSWorksheet::cellAt(int col, int row) {
    if (col < 0 || row < 0 || col >= 16384 || row >= 1048576)
        refuse(u"The cell (" + IntToStr(col) + u", " + IntToStr(row) + u") lies outside a worksheet");
    if (owner_.filling_)
        owner_.filling_->reach(*this, row);
    if (size_t(row) >= written_.size())
        written_.resize(size_t(row) + 1);
    WrittenRow& cells = written_[size_t(row)];
    for (uint32_t i = cells.count; i-- > 0;)
        if (cells.cells[i].col == col)
            return cells.cells[i];
    // Rows are mostly as wide as the widest so far: room for that many at once. A row outgrowing its room
    // moves before it is handed over, and leaves the old room unused.
    if (cells.count == cells.capacity) {
        uint32_t capacity = std::max(widestRow_, cells.capacity * 2);
        WrittenCell* moved = const_cast<TXLSReadWriteII5&>(owner_).newWrittenCells(capacity);
        std::uninitialized_copy_n(cells.cells, cells.count, moved);
        cells.cells = moved;
        cells.capacity = capacity;
    }
    WrittenCell& cell = *new (cells.cells + cells.count++) WrittenCell();
    cell.col = uint16_t(col);
    widestRow_ = std::max(widestRow_, cells.count);
    return cell;
}

const TXLSWorksheet::WrittenRowList& TXLSWorksheet::WrittenRows() const {
    const_cast<TXLSReadWriteII5&>(owner_).settleFormat();
    return written_;
}

const TXLSWorksheet::WrittenCell* TXLSWorksheet::Written(int col, int row) const {
    const_cast<TXLSReadWriteII5&>(owner_).settleFormat();
    if (row < 0 || size_t(row) >= written_.size())
        return nullptr;
    for (const WrittenCell& cell : written_[size_t(row)])
        if (cell.col == col)
            return &cell;
    return nullptr;
}

void TXLSWorksheet::SetAsString(int col, int row, std::u16string_view text) {
    WrittenCell& cell = cellAt(col, row);
    cell.type = TXLSCellType::String;
    cell.text = const_cast<TXLSReadWriteII5&>(owner_).storeWrittenText(text, true);
}

void TXLSWorksheet::SetAsFloat(int col, int row, double value) {
    // A file has no form for an infinite number or one that is none: readers refuse the whole workbook
    // over "INF" or "NAN", so such a cell stays empty (keeping its format).
    if (!std::isfinite(value)) {
        SetAsBlank(col, row);
        return;
    }
    WrittenCell& cell = cellAt(col, row);
    cell.type = TXLSCellType::Number;
    cell.number = value;
}

void TXLSWorksheet::SetAsBoolean(int col, int row, bool value) {
    WrittenCell& cell = cellAt(col, row);
    cell.type = TXLSCellType::Boolean;
    cell.number = value ? 1 : 0;
}

void TXLSWorksheet::SetAsDateTime(int col, int row, TDateTime value) {
    SetAsFloat(col, row, value);
    GetCell(col, row).change([](TXLSCellFormat& f) { f.dateTime = true; });
}

void TXLSWorksheet::SetAsBlank(int col, int row) {
    WrittenCell& cell = cellAt(col, row);
    cell.type = TXLSCellType::Empty;
    cell.number = 0;
}

void TXLSWorksheet::MakeHyperlink(int col, int row, std::u16string_view address, std::u16string_view text) {
    SetAsString(col, row, text);
    if (links_ >= MaxLinks) {
        ++linksDropped_;
        return;
    }
    ++links_;
    WrittenCell& cell = cellAt(col, row);
    cell.link = const_cast<TXLSReadWriteII5&>(owner_).storeWrittenText(address, false);
}

void TXLSWorksheet::MergeCells(int col1, int row1, int col2, int row2) {
    refuseWhileFilling();
    if (col2 < col1)
        std::swap(col1, col2);
    if (row2 < row1)
        std::swap(row1, row2);
    if (col1 == col2 && row1 == row2)
        return; // one cell is no range
    merged_.push_back(Range{col1, row1, col2, row2});
}

void TXLSWorksheet::GroupRows(int row1, int row2, bool) {
    if (row2 < row1 || row2 < 0)
        return;
    row1 = std::max(row1, 0);
    if (owner_.filling_)
        owner_.filling_->group(*this, row1);
    if (size_t(row2) >= levels_.size())
        levels_.resize(size_t(row2) + 1, 0);
    for (int r = row1; r <= row2; ++r)
        if (levels_[size_t(r)] >= XLSMaxOutlineLevel)
            refuse(u"Row grouping level more than 7.");
    for (int r = row1; r <= row2; ++r)
        ++levels_[size_t(r)];
}

int TXLSColumn::GetPixelWidth() const {
    return size_t(col_) < sheet_.widths_.size() && sheet_.widths_[size_t(col_)] > 0
               ? sheet_.widths_[size_t(col_)]
               : defaultColumnPixels;
}

void TXLSColumn::SetPixelWidth(int pixels) {
    sheet_.refuseWhileFilling();
    if (col_ < 0 || col_ >= 16384)
        return;
    if (size_t(col_) >= sheet_.widths_.size())
        sheet_.widths_.resize(size_t(col_) + 1, 0);
    sheet_.widths_[size_t(col_)] = std::max(pixels, 0);
}

int TXLSRow::GetPixelHeight() const {
    return size_t(row_) < sheet_.heights_.size() && sheet_.heights_[size_t(row_)] > 0
               ? sheet_.heights_[size_t(row_)]
               : defaultRowPixels;
}

void TXLSRow::SetPixelHeight(int pixels) {
    sheet_.refuseWhileFilling();
    if (row_ < 0)
        return;
    if (size_t(row_) >= sheet_.heights_.size())
        sheet_.heights_.resize(size_t(row_) + 1, 0);
    sheet_.heights_[size_t(row_)] = std::max(pixels, 0);
}

int TXLSRow::OutlineLevel() const {
    return size_t(row_) < sheet_.levels_.size() ? sheet_.levels_[size_t(row_)] : 0;
}

void TXLSDrawing::InsertImage(const UnicodeString& name, int col, int row, double colOffset, double rowOffset,
                              TMemoryStream& png, double scale) {
    sheet_.refuseWhileFilling();
    TXLSImage image;
    image.png.assign(png.Memory(), png.Memory() + png.Size());
    image.name = name;
    image.col = col;
    image.row = row;
    image.colOffset = colOffset;
    image.rowOffset = rowOffset;
    image.scale = scale;
    sheet_.images_.push_back(std::move(image));
}

// Workbook

void TXLSWorkbook::Delete(int index, int count) {
    if (owner_.filling_)
        refuse(u"No sheet can be deleted while the workbook is written");
    owner_.settleFormat();
    auto& sheets = owner_.sheets_;
    int first = std::clamp(index, 0, int(sheets.size()));
    int last = std::clamp(index + std::max(count, 0), first, int(sheets.size()));
    sheets.erase(sheets.begin() + first, sheets.begin() + last);
}

TXLSWorksheet* TXLSWorkbook::Add() {
    if (owner_.filling_)
        refuse(u"No sheet can be added while the workbook is written");
    auto sheet = std::make_unique<TXLSWorksheet>(owner_);
    sheet->Name = u"Sheet" + IntToStr(int64_t(owner_.sheets_.size()) + 1);
    owner_.sheets_.push_back(std::move(sheet));
    return owner_.sheets_.back().get();
}

namespace {

// A name that the file format accepts: at most 31 characters, none of []:*?/\ nor any XML cannot hold,
// unique in the book. (A lone surrogate becomes U+FFFD as the name is made UTF-8.)
std::string sheetName(const UnicodeString& wanted, std::set<std::string>& taken, size_t number) {
    UnicodeString name;
    for (char16_t c : wanted) {
        bool refused = std::u16string_view(u"[]:*?/\\").find(c) != std::u16string_view::npos ||
                       ((c < 0xD800 || c > 0xDFFF) && !win::isXmlChar(c));
        name.push_back(refused ? u'_' : c);
    }
    if (name.size() > 31)
        name.resize(31);
    if (name.empty() || name.front() == u'\'' || name.back() == u'\'')
        name = u"Sheet" + IntToStr(int64_t(number));
    std::string utf8 = win::toUtf8(name);
    for (int i = 2; taken.count(utf8); ++i)
        utf8 = win::toUtf8(u"Sheet" + IntToStr(int64_t(number)) + u"_" + IntToStr(i));
    taken.insert(utf8);
    return utf8;
}

uint8_t lxwBorder(TCellBorderStyle style) {
    return style == cbsMedium ? LXW_BORDER_MEDIUM : style == cbsThin ? LXW_BORDER_THIN : LXW_BORDER_NONE;
}

lxw_format* makeFormat(lxw_workbook* book, const TXLSCellFormat& f) {
    lxw_format* format = workbook_add_format(book);
    if (f.fill != TXLSCellFormat::NoFill) {
        format_set_pattern(format, LXW_PATTERN_SOLID);
        // The library treats 0 as "no colour"; pure black is written as its nearest neighbour.
        format_set_fg_color(format, f.fill == 0 ? 0x000001 : f.fill);
    }
    if (f.fontColor != 0)
        format_set_font_color(format, f.fontColor);
    if (f.bold)
        format_set_bold(format);
    if (f.italic)
        format_set_italic(format);
    if (f.strikeOut)
        format_set_font_strikeout(format);
    if (!f.fontName.empty())
        format_set_font_name(format, win::xmlText(f.fontName).c_str());
    if (f.fontSize > 0)
        format_set_font_size(format, f.fontSize);
    if (f.fontCharset != 0)
        format_set_font_charset(format, f.fontCharset);
    if (f.wrap)
        format_set_text_wrap(format);
    if (f.dateTime)
        format_set_num_format(format, "yyyy-mm-dd hh:mm:ss");
    static const uint8_t horiz[] = {LXW_ALIGN_NONE, LXW_ALIGN_LEFT, LXW_ALIGN_CENTER, LXW_ALIGN_RIGHT};
    if (f.horiz != chaGeneral)
        format_set_align(format, horiz[f.horiz]);
    if (f.vert == cvaCenter)
        format_set_align(format, LXW_ALIGN_VERTICAL_CENTER);
    else if (f.vert == cvaTop)
        format_set_align(format, LXW_ALIGN_VERTICAL_TOP);
    format_set_left(format, lxwBorder(f.border[0]));
    format_set_top(format, lxwBorder(f.border[1]));
    format_set_right(format, lxwBorder(f.border[2]));
    format_set_bottom(format, lxwBorder(f.border[3]));
    auto colour = [](uint32_t c) {
        return c == 0 ? uint32_t(LXW_COLOR_BLACK) : c;
    };
    if (f.border[0] != cbsNone)
        format_set_left_color(format, colour(f.borderColor[0]));
    if (f.border[1] != cbsNone)
        format_set_top_color(format, colour(f.borderColor[1]));
    if (f.border[2] != cbsNone)
        format_set_right_color(format, colour(f.borderColor[2]));
    if (f.border[3] != cbsNone)
        format_set_bottom_color(format, colour(f.borderColor[3]));
    return format;
}

// The file could not be written: the write fails with the reason, as any failed write does, and the user
// may try again.
struct WriteFailed {
    std::string reason;
};

bool isFileError(lxw_error error) {
    return error == LXW_ERROR_CREATING_XLSX_FILE || error == LXW_ERROR_CREATING_TMPFILE ||
           error == LXW_ERROR_READING_TMPFILE ||
           (error >= LXW_ERROR_ZIP_FILE_OPERATION && error <= LXW_ERROR_ZIP_CLOSE);
}

// Whether the code is one that a write of a file fails with.
bool isWriteFailure(int code) {
    return code == ENOSPC || code == EDQUOT || code == EFBIG || code == EIO || code == EROFS;
}

// The system's reason for the last failed file operation, where it is one that a write meets.
std::string writeReason(int code) {
    return isWriteFailure(code) || code == EACCES || code == EPERM || code == EMFILE || code == ENFILE
               ? std::strerror(code)
               : std::string();
}

void check(lxw_error error, const char* what) {
    if (error == LXW_NO_ERROR)
        return;
    // A part the library could not write whole fails what comes next (a picture it reads back, say).
    if (isFileError(error) || isWriteFailure(errno)) {
        std::string reason = writeReason(errno);
        throw WriteFailed{reason.empty() ? lxw_strerror(error) : reason};
    }
    throw Exception(win::fromUtf8(std::string(what) + ": " + lxw_strerror(error)));
}

} // namespace

char* TXLSReadWriteII5::writtenSpace(size_t bytes, size_t align) {
    size_t pad = (align - reinterpret_cast<uintptr_t>(writtenFree_) % align) % align;
    if (pad + bytes > writtenLeft_) {
        // A huge page each (a text or a row's cells is far smaller); nothing spans two blocks.
        constexpr size_t blockBytes = size_t(2) << 20;
        size_t size = std::max(bytes, blockBytes);
        writtenBlocks_.push_back(win::takePages<char>(size));
        writtenFree_ = writtenBlocks_.back().get();
        writtenLeft_ = size;
        pad = 0;
    }
    writtenFree_ += pad;
    writtenLeft_ -= pad;
    return writtenFree_;
}

TXLSWorksheet::WrittenCell* TXLSReadWriteII5::newWrittenCells(uint32_t count) {
    using Cell = TXLSWorksheet::WrittenCell;
    size_t bytes = count * sizeof(Cell);
    auto* cells = reinterpret_cast<Cell*>(writtenSpace(bytes, alignof(Cell)));
    writtenFree_ += bytes;
    writtenLeft_ -= bytes;
    return cells;
}

const char* TXLSReadWriteII5::storeWrittenText(std::u16string_view text, bool cell) {
    if (text.size() > maxTextUnits)
        text = text.substr(0, maxTextUnits);
    // Most texts are plain ASCII with nothing to escape, which is copied as it is, in place.
    char* start = writtenSpace(text.size() + 1, 1);
    char* to = start;
    char16_t high = 0;
    bool special = false;
    for (char16_t c : text) {
        high |= c;
        special |= c < 0x20 || c == u'_';
        *to++ = char(c);
    }
    if (high >= 0x80 || special) {
        // The library writes a text as it is given: one holding a character XML cannot hold would leave a
        // part that no reader takes. A cell's text is escaped as a spreadsheet program escapes it (which
        // keeps a NUL too); an address has no escape and takes a stand-in.
        std::string utf8 = win::toUtf8(text), fit;
        if (cell ? win::workbookText(utf8, fit, maxTextUnits) : win::xmlText(utf8, fit))
            utf8 = std::move(fit);
        start = writtenSpace(utf8.size() + 1, 1);
        to = std::copy(utf8.begin(), utf8.end(), start);
    }
    *to++ = '\0';
    writtenLeft_ -= size_t(to - start);
    writtenFree_ = to;
    return start;
}

bool TXLSReadWriteII5::writableInRowOrder() const {
    for (const auto& sheet : sheets_) {
        // A range over several rows fills rows below the one being written with blanks.
        for (const TXLSWorksheet::Range& m : sheet->merged_)
            if (m.row1 != m.row2)
                return false;
        // Pictures are placed by the heights of the rows they cover, which the library no longer holds
        // once a row is written.
        if (!sheet->images_.empty() &&
            std::any_of(sheet->heights_.begin(), sheet->heights_.end(), [](int px) { return px > 0; }))
            return false;
    }
    return true;
}

void TXLSReadWriteII5::render(const std::string& path, Filling* filling) const {
    // Rows go out in order: the library then writes each row to its temporary file as the next one
    // starts, instead of holding every cell until the end (texts are then written in their cells, not
    // in a table of shared strings).
    lxw_workbook_options options{};
    options.constant_memory = writableInRowOrder() ? LXW_TRUE : LXW_FALSE;
    // The parts are kept where the workbook is written, not in the system's temporary folder: a full or
    // small temporary folder then fails no report, and the folder that must hold the workbook holds them.
    std::string folder = std::filesystem::path(path).parent_path().string();
    if (folder.empty())
        folder = ".";
    options.tmpdir = folder.data();
    // The library writes a part's rows into its temporary file as they come and ignores a failed write:
    // the first such failure's reason is noted between its calls, before a later call clears it.
    errno = 0;
    int failure = 0;
    auto noteFailure = [&] {
        if (!failure && isWriteFailure(errno))
            failure = errno;
    };
    lxw_workbook* book = workbook_new_opt(path.c_str(), &options);
    if (!book)
        refuse(u"Cannot create the workbook \"" + Filename + u"\"");
    // workbook_close() frees the book in every case; an error before it still closes it.
    struct Closer {
        lxw_workbook* book;
        bool closed = false;
        ~Closer() {
            if (!closed)
                workbook_close(book);
        }
    } closer{book};

    // The formats as this thread knows them: a sheet being filled adds more with its rows.
    std::vector<TXLSCellFormat> known = formats_;
    std::vector<lxw_format*> formats(known.size(), nullptr);
    auto formatOf = [&](uint32_t index) -> lxw_format* {
        if (index == 0)
            return nullptr;
        if (!formats[index])
            formats[index] = makeFormat(book, known[index]);
        return formats[index];
    };
    auto learn = [&](auto begin, auto end) {
        known.insert(known.end(), begin, end);
        formats.resize(known.size(), nullptr);
    };
    std::set<std::string> taken;
    std::vector<lxw_worksheet*> added;
    for (const auto& sheet : sheets_) {
        std::string name = sheetName(sheet->Name, taken, added.size() + 1);
        lxw_worksheet* ws = workbook_add_worksheet(book, name.c_str());
        if (!ws)
            refuse(u"Cannot add the worksheet \"" + sheet->Name + u"\"");
        added.push_back(ws);
        if (!(sheet->workspaceOptions_ & woRowSumsBelow))
            worksheet_outline_settings(ws, LXW_TRUE, LXW_FALSE, LXW_TRUE, LXW_FALSE);
        for (size_t c = 0; c < sheet->widths_.size(); ++c)
            if (int px = sheet->widths_[c]; px > 0)
                // Excel's width in characters of the default font: 7 pixels each and 5 of padding.
                check(worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c),
                                           px <= 12 ? px / 12.0 : (px - 5) / 7.0, nullptr),
                      "column width");
        std::vector<const TXLSWorksheet::Range*> merged;
        for (const TXLSWorksheet::Range& m : sheet->merged_)
            merged.push_back(&m);
        std::stable_sort(merged.begin(), merged.end(), [](auto* a, auto* b) { return a->row1 < b->row1; });
        // The format of a range is its first cell's.
        auto mergeRange = [&](const TXLSWorksheet::Range& m, const TXLSWorksheet::RowOut& first) {
            const TXLSWorksheet::WrittenCell* cell = std::find_if(
                first.cells, first.cells + first.count, [&](const auto& c) { return c.col == m.col1; });
            check(worksheet_merge_range(ws, lxw_row_t(m.row1), lxw_col_t(m.col1), lxw_row_t(m.row2),
                                        lxw_col_t(m.col2), "",
                                        cell != first.cells + first.count ? formatOf(cell->format) : nullptr),
                  "merged cells");
        };
        // A range outside the sheet's rows is handed over first, for the library to refuse.
        for (const TXLSWorksheet::Range* m : merged)
            if (m->row1 < 0 || m->row2 >= int(LXW_ROW_MAX))
                mergeRange(*m, m->row1 < 0 ? TXLSWorksheet::RowOut{} : sheet->rowOut(size_t(m->row1)));
        auto nextMerge = merged.begin();
        size_t r = 0;
        auto writeRow = [&](const TXLSWorksheet::RowOut& out) {
            lxw_row_t row = lxw_row_t(r);
            if (out.level != 0 || out.px != 0) {
                lxw_row_col_options rowOptions{0, out.level, 0};
                check(worksheet_set_row_opt(ws, row, out.px > 0 ? out.px * 0.75 : LXW_DEF_ROW_HEIGHT, nullptr,
                                            &rowOptions),
                      "row");
            }
            // Merged ranges before the cells: the library fills them with blanks, which the cells then
            // replace.
            for (; nextMerge != merged.end() && size_t((*nextMerge)->row1) == r; ++nextMerge)
                mergeRange(**nextMerge, out);
            for (const TXLSWorksheet::WrittenCell& cell : std::span(out.cells, out.count)) {
                lxw_col_t col = cell.col;
                lxw_format* format = formatOf(cell.format);
                switch (cell.type) {
                case TXLSCellType::String:
                case TXLSCellType::Error:
                    // An address the library refuses (too long, too many) leaves the text alone.
                    if (cell.link && std::strlen(cell.link) <= maxLinkBytes &&
                        worksheet_write_url_opt(ws, row, col, cell.link, format, cell.text, nullptr) ==
                            LXW_NO_ERROR)
                        break;
                    check(worksheet_write_string(ws, row, col, cell.text, format), "text cell");
                    break;
                case TXLSCellType::Number:
                    check(worksheet_write_number(ws, row, col, cell.number, format), "number cell");
                    break;
                case TXLSCellType::Boolean:
                    check(worksheet_write_boolean(ws, row, col, cell.number != 0, format), "boolean cell");
                    break;
                case TXLSCellType::Empty:
                    if (format)
                        check(worksheet_write_blank(ws, row, col, format), "blank cell");
                    break;
                }
            }
            ++r;
            noteFailure();
        };
        // Now and then, the last row of the filled sheet that the file holds.
        auto tell = [&] {
            if (r > 0 && filling->written)
                filling->written(int(r) - 1);
        };
        bool filled = filling && sheet.get() == &filling->sheet;
        if (filled) {
            // writeRow moves r on.
            const size_t first = sheet->written_.size();
            while (r < first)
                writeRow(sheet->rowOut(r));
            if (filling->start()) {
                while (const Filling::Batch* batch = filling->next()) {
                    learn(batch->formats.begin(), batch->formats.end());
                    for (const TXLSWorksheet::RowOut& out : batch->rows)
                        writeRow(out);
                    filling->done(batch);
                    tell();
                }
            } else {
                learn(formats_.begin() + std::ptrdiff_t(known.size()), formats_.end());
            }
        }
        const size_t rows = sheet->rowsOut();
        while (r < rows) {
            writeRow(sheet->rowOut(r)); // moves r on
            if (filled && r % Filling::batchRows == 0)
                tell();
        }
        // Ranges below the last row.
        while (nextMerge != merged.end())
            writeRow({});
        if (filled)
            tell();
        for (const TXLSImage& image : sheet->images_) {
            lxw_image_options options{};
            options.x_offset = int32_t(image.colOffset);
            options.y_offset = int32_t(image.rowOffset);
            options.x_scale = image.scale;
            options.y_scale = image.scale;
            std::string description = win::xmlText(win::toUtf8(image.name));
            options.description = description.data();
            check(worksheet_insert_image_buffer_opt(ws, lxw_row_t(image.row), lxw_col_t(image.col),
                                                    image.png.data(), image.png.size(), &options),
                  "picture");
        }
    }
    // Written in row order, each sheet's rows wait in the library's temporary file, which the packing
    // copies into the sheet's part: a write of theirs that failed shows on that file, and their count of
    // bytes spares the check below parsing them again.
    xlsx::SheetRows sheetRows(added.size());
    if (options.constant_memory)
        for (size_t i = 0; i < added.size(); ++i) {
            // The last row is still held in memory.
            lxw_worksheet_write_single_row(added[i]);
            FILE* rows = added[i]->optimize_tmpfile;
            off_t bytes = -1;
            if (std::fflush(rows) != 0 || std::ferror(rows) || (bytes = ::ftello(rows)) < 0) {
                noteFailure();
                throw WriteFailed{failure ? std::strerror(failure) : "its rows could not be written whole"};
            }
            sheetRows[i] = uint64_t(bytes);
        }
    // The parts' own writes fail unseen: what the file holds is read back, as the library packs it where a
    // second CPU may follow it.
    xlsx::WrittenCheck written(path, sheetRows, win::threadsFor(2) >= 2);
    closer.closed = true;
    check(workbook_close(book), "writing");
    noteFailure();
    if (std::string damage = written.finish(); !damage.empty())
        throw WriteFailed{failure ? std::strerror(failure) + (" (" + damage + ")") : damage};
}

void TXLSReadWriteII5::writeThrough(const std::function<void(const std::string& path)>& render) {
    std::string target = win::toUtf8(Filename);
    if (target.empty())
        refuse(u"The workbook has no file name");
    settleFormat();
    std::string error;
    bool written = win::replaceFile(
        target,
        [&](const std::filesystem::path& temporary, std::string& why) {
            try {
                render(temporary.string());
                return true;
            } catch (const WriteFailed& failed) {
                why = failed.reason;
                return false;
            }
        },
        error);
    if (!written)
        throw EFCreateError(u"Cannot write \"" + Filename + u"\": " + UnicodeString(win::fromUtf8(error)));
}

void TXLSReadWriteII5::Write() {
    writeThrough([this](const std::string& path) { render(path, nullptr); });
}

void TXLSReadWriteII5::WriteWhileFilling(TXLSWorksheet& sheet, const std::function<void()>& fill,
                                         const std::function<void(int row)>& written) {
    Filling filling(*this, sheet, fill, written);
    writeThrough([&](const std::string& path) { render(path, &filling); });
}
