// The workbook writer: a report sheet as an .xlsx workbook with its header block, column heads,
// outline-grouped rows with their colours and borders, and the pictures of the model's views.
#pragma once

#include "platform/xls/XLSReadWriteII5.h"
#include "report/engine/Screen_shot.h"
#include "report/model/Exporter.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace exporter {

// Thrown by the progress step when the user cancels; the write then answers false.
struct StopExportException {};

class Excel {
public:
    explicit Excel(Exporter& definition);
    ~Excel();
    Excel(const Excel&) = delete;
    Excel& operator=(const Excel&) = delete;

    // True when the workbook was written; false when the user cancelled, and then no file is touched.
    // Other failures (the file cannot be written) raise an Exception.
    [[nodiscard]] bool write(const UnicodeString& path);

    Exporter::ProgressCallback progressCallback;
    std::unique_ptr<TXLSReadWriteII5> workbook;
    Exporter& definition;
    TXLSWorksheet* worksheet = nullptr;
    int32_t row = 0;
    bool hasGradientColors = false;
    int32_t lastProgressRow = 0;
    int32_t progressTotal = 0;
    ViewPictures viewPictures;
    std::unique_ptr<TPngImage> viewsPicture;

    // Views (taken before the report is written, placed beside it or on a sheet after it).
    void composeViewsImage();
    double viewsScale() const;
    std::pair<int32_t, int32_t> viewsSize() const;
    int32_t pictureRows() const;
    void writeViews();
    void insertPicture(TXLSWorksheet& sheet, TPngImage& picture, int32_t column, int32_t atRow);

private:
    // The sheet up to the report's rows: header block and column heads.
    void startReportSheet();
    // The report's rows, filled while the workbook is written.
    void writeReportRows();
    // The grouped rows above the row being written: their depth below the root, and how many of
    // their last rows (summary, spacing) stand outside the group.
    struct Group {
        int32_t depth;
        int32_t closingRows;
    };
    std::vector<Group> groups;
    // The row written after a row at a depth, and its depth; none after the last.
    std::pair<const xls::Row*, int32_t> rowAfter(const xls::Row* row, int32_t depth) const;
    void writeHeaderBlock();
    void writeColumnHeads();
    void writeRow(const xls::Row& row, int32_t depth);
    void writeCell(int32_t column, const xls::Cell& cell, uint32_t objectColor);
    void applyCellColors(int32_t column, const xls::Cell& cell, uint32_t objectColor);
    void applyCellBorders(int32_t column, const xls::Cell& cell);
    // On the writing thread, with each row the file holds; throws StopExportException on a cancel.
    void reportProgress(int32_t at);
    int32_t lastColumn() const { return int32_t(definition.columns.size()) + 1; }
};

} // namespace exporter
