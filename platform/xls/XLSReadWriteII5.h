// The spreadsheet pack's workbook component: sheets of cells held in memory, read from an .xlsx file
// or stream. Columns and rows count from 0, as the pack counts them.
#pragma once

#include "platform/vcl/Streams.h"
#include "platform/vcl/Sysutils.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

class TXLSReadWriteII5;

// What a cell holds; dates are numbers, a formula counts by its cached result.
enum class TXLSCellType : uint8_t { Empty, Number, String, Boolean, Error };

class TXLSWorksheet {
public:
    explicit TXLSWorksheet(const TXLSReadWriteII5& owner) : owner_(owner) {}

    UnicodeString Name;

    // The last column and row that hold a value; -1 on an empty sheet.
    int LastCol() const { return lastCol_; }
    int LastRow() const { return lastRow_; }

    TXLSCellType CellType(int col, int row) const;
    // Text as shown: strings as they are, numbers in the general form, booleans as "TRUE"/"FALSE",
    // errors by their code; empty for an empty cell.
    UnicodeString AsString(int col, int row) const;
    // A number or a formula's number; a text converted by the regional settings (0 when it is no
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

private:
    const Cell* find(int col, int row) const;

    const TXLSReadWriteII5& owner_;
    std::vector<Cell> cells_;        // by row, then column, once sealed
    std::vector<uint32_t> rowStart_; // first cell of each row; one more entry than rows
    int lastCol_ = -1;
    int lastRow_ = -1;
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

    int SheetCount() const { return int(sheets_.size()); }
    // The sheet at the 0-based index; an Exception when there is none.
    TXLSWorksheet* Sheets(int index);
    const TXLSWorksheet* Sheets(int index) const;

    // The text of a string or error cell, shared by every sheet.
    UnicodeString text(uint32_t index) const;

    // The largest entry the reader unpacks, and the sum over all entries: a bound against zip bombs.
    static constexpr int64_t MaxEntryBytes = int64_t(256) << 20;
    static constexpr int64_t MaxTotalBytes = int64_t(1) << 30;

private:
    class Reader;
    void readArchive(void* archive, const UnicodeString& source);

    std::vector<std::unique_ptr<TXLSWorksheet>> sheets_;
    // Texts stay UTF-8 until a cell is asked for: one buffer instead of a string each.
    uint32_t addText(std::string_view utf8);
    void clear();
    std::string textBytes_;
    std::vector<uint32_t> textEnds_;
};
