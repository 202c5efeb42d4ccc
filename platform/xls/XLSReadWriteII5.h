// The spreadsheet pack's workbook component: sheets of cells held in memory, read from an .xlsx file
// or stream, or built cell by cell with formats, merged ranges, outline levels and pictures and written
// as .xlsx. Columns and rows count from 0, as the pack counts them.
#pragma once

#include "platform/vcl/Streams.h"
#include "platform/vcl/Sysutils.h"
#include "platform/win/Win_pages.h"
#include "platform/win/Windows.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

class TXLSReadWriteII5;
class TXLSWorksheet;

// What a cell holds; dates are numbers, a formula counts by its cached result.
enum class TXLSCellType : uint8_t { Empty, Number, String, Boolean, Error };

// Writing.
enum TXLSVersion { xvExcel97, xvExcel2007 };
enum TCellHorizAlignment : uint8_t { chaGeneral, chaLeft, chaCenter, chaRight };
enum TCellVertAlignment : uint8_t { cvaBottom, cvaCenter, cvaTop };
enum TCellBorderStyle : uint8_t { cbsNone, cbsThin, cbsMedium };
enum TXLSFontStyle : uint8_t { xfsNone = 0, xfsBold = 1, xfsItalic = 2, xfsStrikeOut = 4 };
// Workspace options of a worksheet, as bits.
enum TWorkspaceOption : uint32_t { woRowSumsBelow = 1, woRowSumsRight = 2 };
// The most outline levels a row can have.
constexpr int XLSMaxOutlineLevel = 7;

// The formatting of one written cell; colours are 0x00RRGGBB, NoFill leaves the cell unfilled.
struct TXLSCellFormat {
    static constexpr uint32_t NoFill = 0xFFFFFFFF;
    uint32_t fill = NoFill;
    uint32_t fontColor = 0;
    uint32_t borderColor[4] = {0, 0, 0, 0}; // left, top, right, bottom
    TCellBorderStyle border[4] = {cbsNone, cbsNone, cbsNone, cbsNone};
    TCellHorizAlignment horiz = chaGeneral;
    TCellVertAlignment vert = cvaBottom;
    bool bold = false;
    bool italic = false;
    bool strikeOut = false;
    bool wrap = false;
    bool dateTime = false;
    // Empty, 0: the workbook's default font.
    std::string fontName;
    double fontSize = 0;
    uint8_t fontCharset = 0;

    bool operator==(const TXLSCellFormat&) const = default;
};

// The formatting of one cell of a worksheet being written; each setter changes that cell alone.
class TXLSFormattedObj {
public:
    TXLSFormattedObj(TXLSWorksheet& sheet, int col, int row) : sheet_(sheet), col_(col), row_(row) {}

    void SetHorizAlignment(TCellHorizAlignment alignment);
    void SetVertAlignment(TCellVertAlignment alignment);
    void SetWrapText(bool wrap);
    void SetFontName(const UnicodeString& name);
    void SetFontSize(double points);
    void SetFontCharset(uint8_t charset);
    TXLSFontStyle GetFontStyle() const;
    void SetFontStyle(TXLSFontStyle style);
    void SetFontColorRGB(uint32_t rgb);
    void SetFillPatternForeColorRGB(uint32_t rgb);
    void SetBorderLeftStyle(TCellBorderStyle style);
    void SetBorderTopStyle(TCellBorderStyle style);
    void SetBorderRightStyle(TCellBorderStyle style);
    void SetBorderBottomStyle(TCellBorderStyle style);
    void SetBorderLeftColorRGB(uint32_t rgb);
    void SetBorderTopColorRGB(uint32_t rgb);
    void SetBorderRightColorRGB(uint32_t rgb);
    void SetBorderBottomColorRGB(uint32_t rgb);
    void SetCellColorsAndFontStyle(uint32_t fillRgb, uint32_t fontRgb, TXLSFontStyle style);
    // Style and colour of the left, top, right and bottom sides.
    void SetCellBorders(const TCellBorderStyle styles[4], const uint32_t colorsRgb[4]);

    const TXLSCellFormat& Format() const;

private:
    friend class TXLSWorksheet;
    template <class Change> void change(Change change);
    TXLSWorksheet& sheet_;
    int col_, row_;
};

class TXLSColumn {
public:
    TXLSColumn(TXLSWorksheet& sheet, int col) : sheet_(sheet), col_(col) {}
    int GetPixelWidth() const;
    void SetPixelWidth(int pixels);

private:
    TXLSWorksheet& sheet_;
    int col_;
};

class TXLSRow {
public:
    TXLSRow(TXLSWorksheet& sheet, int row) : sheet_(sheet), row_(row) {}
    int GetPixelHeight() const;
    void SetPixelHeight(int pixels);
    int OutlineLevel() const;

private:
    TXLSWorksheet& sheet_;
    int row_;
};

// A picture placed on a worksheet: its PNG bytes, name, top-left cell, offsets and scale.
struct TXLSImage {
    std::vector<uint8_t> png;
    UnicodeString name;
    int col = 0, row = 0;
    double colOffset = 0, rowOffset = 0, scale = 1.0;
};

class TXLSDrawing {
public:
    explicit TXLSDrawing(TXLSWorksheet& sheet) : sheet_(sheet) {}
    // The stream's contents from its start are a PNG picture.
    void InsertImage(const UnicodeString& name, int col, int row, double colOffset, double rowOffset,
                     TMemoryStream& png, double scale);

private:
    TXLSWorksheet& sheet_;
};

class TXLSWorksheet {
public:
    explicit TXLSWorksheet(const TXLSReadWriteII5& owner) : owner_(owner) {}

    UnicodeString Name;

    // The last column and row that hold a value; -1 on an empty sheet.
    int LastCol() const { return lastCol_; }
    int LastRow() const { return lastRow_; }
    // The cells read that hold a value.
    size_t CellCount() const { return cells_.size(); }

    TXLSCellType CellType(int col, int row) const;
    // Text as shown: strings as they are, numbers in the general form, booleans as "TRUE"/"FALSE",
    // errors by their code; empty for an empty cell.
    UnicodeString AsString(int col, int row) const;
    // A number or a formula's number, as the file holds it: one past the range of a double is an infinity,
    // and a file may hold "nan" or "inf"; a text converted by the regional settings (0 when it is no
    // number); 0 for every other cell.
    double AsFloat(int col, int row) const;

    // Reading: cells are added in any order, then sealed once.
    // Sixteen bytes: a sheet has at most 16384 columns, and a cell holds a number or a text.
    struct Cell {
        uint32_t row = 0;
        uint16_t col = 0;
        TXLSCellType type = TXLSCellType::Empty;
        union {
            double number = 0.0; // Number, Boolean (0 or 1)
            uint32_t text;       // String, Error: index into the workbook's text table
        };
    };
    void reserve(size_t cells) { cells_.reserve(cells); }
    void addCell(const Cell& cell) { cells_.push_back(cell); }
    void seal();

    // Writing: values, formats and layout kept until the workbook is written.
    void SetName(const UnicodeString& name) { Name = name; }
    uint32_t GetWorkspaceOptions() const { return workspaceOptions_; }
    void SetWorkspaceOptions(uint32_t options) { workspaceOptions_ = options; }
    void SetAsString(int col, int row, std::u16string_view text);
    void SetAsFloat(int col, int row, double value);
    void SetAsBoolean(int col, int row, bool value);
    void SetAsDateTime(int col, int row, TDateTime value);
    void SetAsBlank(int col, int row);
    // A worksheet keeps at most MaxLinks links: past them a cell keeps its text without one, and the
    // addresses are not held (a report of a million objects would hold them all for nothing).
    static constexpr size_t MaxLinks = 65530;
    void MakeHyperlink(int col, int row, std::u16string_view address, std::u16string_view text);
    // The links asked for past MaxLinks, written as plain text.
    size_t LinksDropped() const { return linksDropped_; }
    void MergeCells(int col1, int row1, int col2, int row2);
    // Raises the outline level of every row of the range by one; an empty range is ignored. Raises
    // an Exception, changing nothing, when a row would pass level 7.
    void GroupRows(int row1, int row2, bool collapsed);
    TXLSFormattedObj GetCell(int col, int row) { return TXLSFormattedObj(*this, col, row); }
    TXLSColumn Columns(int col) { return TXLSColumn(*this, col); }
    TXLSRow Rows(int row) { return TXLSRow(*this, row); }
    TXLSDrawing Drawing() { return TXLSDrawing(*this); }

    // What was written, as the file will hold it. Texts are UTF-8 ended by a NUL, kept by the workbook
    // where they never move.
    struct WrittenCell {
        uint16_t col = 0;
        TXLSCellType type = TXLSCellType::Empty;
        uint32_t format = 0;        // index into the workbook's formats
        const char* link = nullptr; // the address of a link; none when null
        union {
            double number = 0.0;
            const char* text; // as the file holds it, escapes and all
        };
    };
    // A row's cells in the order written, kept by the workbook where they never move once the row is
    // complete.
    struct WrittenRow {
        WrittenCell* cells = nullptr;
        uint32_t count = 0;
        uint32_t capacity = 0;
        const WrittenCell* begin() const { return cells; }
        const WrittenCell* end() const { return cells + count; }
        size_t size() const { return count; }
    };
    using WrittenRowList = std::vector<WrittenRow, win::PageAllocator<WrittenRow>>;
    struct Range {
        int col1, row1, col2, row2;
    };
    const WrittenCell* Written(int col, int row) const;
    const WrittenRowList& WrittenRows() const;
    const std::vector<Range>& MergedCells() const { return merged_; }
    const std::vector<TXLSImage>& Images() const { return images_; }

private:
    friend class TXLSFormattedObj;
    friend class TXLSColumn;
    friend class TXLSRow;
    friend class TXLSDrawing;
    friend class TXLSReadWriteII5;
    const Cell* find(int col, int row) const;
    // Raises an Exception while the workbook is filled through WriteWhileFilling.
    void refuseWhileFilling() const;
    // A row as the library takes it: its cells in the order written, its outline level and height.
    struct RowOut {
        const WrittenCell* cells = nullptr;
        uint32_t count = 0;
        uint8_t level = 0;
        int px = 0;
    };
    RowOut rowOut(size_t row) const;
    // The rows that hold cells, a level or a height.
    size_t rowsOut() const;
    WrittenCell& cellAt(int col, int row);

    const TXLSReadWriteII5& owner_;
    std::vector<Cell> cells_;        // by row, then column, once sealed
    std::vector<uint32_t> rowStart_; // first cell of each row; one more entry than rows
    int lastCol_ = -1;
    int lastRow_ = -1;

    WrittenRowList written_;      // by row
    uint32_t widestRow_ = 1;      // the most cells a row of written_ holds
    std::vector<uint8_t> levels_; // outline level by row
    std::vector<int> widths_;     // pixel width by column; 0 for the default
    std::vector<int> heights_;    // pixel height by row; 0 for the default
    std::vector<Range> merged_;
    std::vector<TXLSImage> images_;
    size_t links_ = 0, linksDropped_ = 0;
    uint32_t workspaceOptions_ = woRowSumsBelow;
};

// The worksheets of a workbook being written.
class TXLSWorkbook {
public:
    explicit TXLSWorkbook(TXLSReadWriteII5& owner) : owner_(owner) {}
    // Removes count worksheets from the index on; those that do not exist are ignored.
    void Delete(int index, int count);
    // A new worksheet at the end, named "Sheet" and its number.
    TXLSWorksheet* Add();

private:
    TXLSReadWriteII5& owner_;
};

class TXLSReadWriteII5 {
public:
    // The owner is a VCL component owner; the pack keeps no link to it.
    explicit TXLSReadWriteII5(void* owner = nullptr);
    ~TXLSReadWriteII5();
    TXLSReadWriteII5(const TXLSReadWriteII5&) = delete;
    TXLSReadWriteII5& operator=(const TXLSReadWriteII5&) = delete;

    UnicodeString Filename;

    // Reads the file named by Filename, replacing what the workbook held. A file that is no workbook,
    // a damaged or oversized entry, or a missing sheet raises an Exception naming the file and the fault.
    void Read();
    void LoadFromStream(TStream& stream);

    void SetVersion(TXLSVersion version) { version_ = version; }
    void SetFilename(const UnicodeString& fileName) { Filename = fileName; }
    TXLSWorkbook Workbook() { return TXLSWorkbook(*this); }
    // Writes every worksheet to the file named by Filename, through a temporary file beside it that
    // replaces the file only once complete: a failure leaves any earlier file as it was and raises an
    // Exception naming the file and the fault.
    void Write();

    // The formats of written cells; format 0 is the default.
    const TXLSCellFormat& format(uint32_t index) const { return formats_[index]; }
    uint32_t internFormat(const TXLSCellFormat& format);
    // The same, for a cell whose format was `from` before the change.
    uint32_t internFormat(const TXLSCellFormat& format, uint32_t from);
    // Keeps a text for writing (at most the 32767 units a cell holds), in UTF-8 ended by a NUL, as the file
    // holds it: a cell's text with what XML cannot hold escaped ("_xHHHH_"), an address with it replaced.
    const char* storeWrittenText(std::u16string_view text, bool cell);

    // Writes as Write() does while `fill` adds rows to `sheet`, each handed to the file once the next
    // one is started, so that filling and writing overlap: `fill` runs on a second thread when the
    // process may use two CPUs, and before the rows are written otherwise. It runs when the write
    // reaches the sheet, and may only set and format cells of the sheet, from the row after its last
    // one on and in row order, and group rows not yet handed over; any other change of the workbook
    // raises an Exception. `written` is called on the calling thread now and then (every few hundred
    // rows, and at the end) with the last row of the sheet that the file holds; an exception from it
    // stops the fill and the write. An exception from `fill` ends the write too, and reaches the caller.
    void WriteWhileFilling(TXLSWorksheet& sheet, const std::function<void()>& fill,
                           const std::function<void(int row)>& written);

    int SheetCount() const { return int(sheets_.size()); }
    // The sheet at the 0-based index; an Exception when there is none.
    TXLSWorksheet* Sheets(int index);
    const TXLSWorksheet* Sheets(int index) const;

    // The text of a string or error cell, shared by every sheet.
    UnicodeString text(uint32_t index) const;

    // Bounds against zip bombs. The parts held whole to be parsed (the package's relationships, the
    // workbook's list of sheets: a few kilobytes each) may unpack to at most MaxEntryBytes each and
    // MaxTotalBytes together. The sheets and shared strings are streamed, so their markup costs no
    // memory and has no bound of its own; what stays in memory, every sheet's cells (16 bytes each) and
    // texts, may take at most MaxHeldBytes: a sheet's 1,048,576 rows of a dozen columns with texts of
    // thousands of characters. Parts are stored or deflated, as every workbook's are: deflate unpacks to
    // at most about a thousand times its size, so a read works in time bounded by the file's size.
    static constexpr int64_t MaxEntryBytes = int64_t(256) << 20;
    static constexpr int64_t MaxTotalBytes = int64_t(1) << 30;
    static constexpr int64_t MaxHeldBytes = int64_t(4) << 30;
    // The bound on what a read keeps: MaxHeldBytes, or less for a caller that wants less.
    int64_t HeldLimit = MaxHeldBytes;

private:
    class Reader;
    void readArchive(void* archive, const UnicodeString& source);

    std::vector<std::unique_ptr<TXLSWorksheet>> sheets_;
    // Texts stay UTF-8 until a cell is asked for: one buffer instead of a string each.
    uint32_t addText(std::string_view utf8);
    void clear();
    std::string textBytes_;
    std::vector<uint32_t> textEnds_;

    friend class TXLSWorkbook;
    friend class TXLSWorksheet;
    friend class TXLSFormattedObj;
    class Filling;
    // Renders the workbook; the rows of a sheet being filled come from the filling.
    void render(const std::string& path, Filling* filling) const;
    // Renders into a temporary file beside the target, which replaces the target once complete.
    void writeThrough(const std::function<void(const std::string& path)>& render);
    // Whether every sheet can be handed to the library row by row, each row once and in order.
    bool writableInRowOrder() const;
    // While WriteWhileFilling runs its fill: what the fill may change, and the rows it handed over.
    Filling* filling_ = nullptr;
    // Written cells and their texts (each ended by a NUL), in blocks that are never moved: the writing
    // thread reads the rows handed over while the filling one adds more. The blocks are huge pages, so
    // that a million rows fault in a few hundred of them rather than a hundred thousand small ones.
    std::vector<win::Pages<char>> writtenBlocks_;
    char* writtenFree_ = nullptr;
    size_t writtenLeft_ = 0;
    // Where that many bytes aligned to `align` go, not yet taken; a new block when the last one has too
    // little left.
    char* writtenSpace(size_t bytes, size_t align);
    // Room for `count` written cells, uninitialised, that never moves.
    TXLSWorksheet::WrittenCell* newWrittenCells(uint32_t count);
    TXLSVersion version_ = xvExcel2007;
    std::vector<TXLSCellFormat> formats_{TXLSCellFormat{}};
    struct FormatHash {
        size_t operator()(const TXLSCellFormat& f) const;
    };
    std::unordered_map<TXLSCellFormat, uint32_t, FormatHash> formatIndex_{{TXLSCellFormat{}, 0}};
    // By format, the formats its last changes gave (0 for none yet), the next to replace.
    struct Changes {
        uint32_t to[8] = {};
        uint32_t next = 0;
    };
    std::vector<Changes> changedFrom_;
    // The format of the cell being formatted: its setters change it in place, and it is interned once,
    // when another cell is formatted or the formats are read. A cell takes several changes one after
    // the other, and interning each of them cost more than the changes themselves.
    struct Pending {
        TXLSWorksheet* sheet = nullptr; // none
        int col = 0, row = 0;
        TXLSCellFormat format;
    };
    Pending pending_;
    TXLSCellFormat& pendingFormat(TXLSWorksheet& sheet, int col, int row);
    // Gives the pending format to its cell.
    void settleFormat();
};
