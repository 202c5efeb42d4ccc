/*
 * Writes a report sheet into an Excel workbook, with a header block, column heads, outline groups
 * and pictures of the model's views. The member row is the shared cursor: the methods that fill
 * cells write at it, and it moves on as header lines, heads and report rows are finished. The
 * pictures are composed first, because their height decides where the cursor starts. The report's
 * rows come last, filled through a callback while the workbook is being written, and a progress
 * callback can stop that by an exception that write turns into false.
 */
#include "report/engine/Excel_writer.h"

#include "objects/info/Object_info.h"
#include "plugin/frame/Host_api.h"
#include "plugin/frame/Winlib.h"
#include "report/engine/Report_colors.h"
#include "report/engine/Shell_open.h"
#include "zk/util/Cmpt_colors.h"
#include "zk/util/Zk_localization.h"

#include <algorithm>
#include <cstdio>

namespace exporter {

namespace {

UnicodeString translated(const char* key) {
    return translate_column_caption(key, u"");
}

// These are greys with three equal bytes, so they read the same as RGB and as COLORREF; a real
// colour put here would have to match the order its user expects.
constexpr uint32_t headFill = 0xE6E6E6;
constexpr uint32_t headLine = 0x9C9C9C;
constexpr uint32_t gridLine = 0xC0C0C0;

// The component takes 0x00RRGGBB; the sheet holds COLORREF words.
uint32_t rgbOf(uint32_t colorref) {
    return tcolor_to_rgb(TColor(colorref));
}

} // namespace

// Gradients are looked up once, here, so the columns must be set up before the writer is made.
Excel::Excel(Exporter& definition)
    : definition(definition), hasGradientColors(definition.columns.hasGradientColors()) {}

Excel::~Excel() = default;

bool Excel::write(const UnicodeString& path) {
    workbook = std::make_unique<TXLSReadWriteII5>();
    workbook->SetVersion(xvExcel2007);
    workbook->SetFilename(path);
    // Drops the sheet at index 0, so that the workbook holds just the sheets added below.
    workbook->Workbook().Delete(0, 1);
    try {
        // The order matters: startReportSheet needs the composed picture to know how many rows to
        // leave free, and writeViews needs the report's worksheet and adds its own sheet behind
        // it.
        composeViewsImage();
        startReportSheet();
        writeViews();
        // The report's rows are built while the rows before them are written.
        workbook->WriteWhileFilling(
            *worksheet, [&] { writeReportRows(); }, [&](int at) { reportProgress(at); });
    } catch (const StopExportException&) {
        return false;
    }
    // Known only now, since the links are made while the rows are written.
    if (size_t dropped = worksheet->LinksDropped())
        std::fprintf(stderr,
                     "metrolis: %s: %zu object links past the %zu a worksheet keeps are written as text\n",
                     path.toUtf8().c_str(), dropped, TXLSWorksheet::MaxLinks);
    return true;
}

void Excel::startReportSheet() {
    lastProgressRow = 0;
    progressTotal = definition.sheet.rowCount();
    worksheet = workbook->Workbook().Add();
    // A group's own row is written above its children, so the outline must not look for it below
    // them.
    worksheet->SetWorkspaceOptions(worksheet->GetWorkspaceOptions() & ~uint32_t(woRowSumsBelow));
    if (!definition.sheet.name.empty())
        worksheet->SetName(definition.sheet.name);
    // Must follow the creation of the worksheet: pictureRows divides by that sheet's row height
    // and answers 0 without a sheet.
    row = pictureRows();
    writeHeaderBlock();
    writeColumnHeads();
}

void Excel::writeReportRows() {
    groups.clear();
    writeRow(definition.sheet.root, 0);
}

namespace {

// Rows deeper than the outline holds stay at its last level.
bool grouped(const xls::Row& row) {
    return row.depth > 0 && row.depth <= XLSMaxOutlineLevel;
}

} // namespace

// Follows the same order as writeRow without writing: first the visible children, then the next
// sibling, then the next sibling of the closest ancestor that has one. For a last child at depth 3
// whose parent has a next sibling, the climb takes one step and answers that sibling with depth 2.
// The root's siblings are never asked for.
std::pair<const xls::Row*, int32_t> Excel::rowAfter(const xls::Row* report, int32_t depth) const {
    if (!report->childrenHidden() && report->firstChildRow())
        return {report->firstChildRow(), depth + 1};
    for (; report && report != &definition.sheet.root; report = report->parentRow(), --depth)
        if (report->nextRow())
            return {report->nextRow(), depth};
    return {nullptr, 0};
}

void Excel::writeHeaderBlock() {
    auto line = [&](const char* key, auto writeValue) {
        worksheet->SetAsString(0, row, translated(key));
        writeValue();
        worksheet->MergeCells(1, row, lastColumn(), row);
        ++row;
    };
    line("text.Title", [&] { worksheet->SetAsString(1, row, definition.name); });
    line("column.Date", [&] {
        worksheet->SetAsDateTime(1, row, Now());
        worksheet->GetCell(1, row).SetHorizAlignment(chaLeft);
    });
    line("text.Author", [&] { worksheet->SetAsString(1, row, userDisplayName()); });
    for (const ProjectInfo* info = objects::collectProjectInfo(definition); info;
         info = objects::readProjectFileProperties(definition)) {
        line("text.FileName", [&] { worksheet->SetAsString(1, row, info->fileName); });
        line("text.TimeStamp", [&] { worksheet->SetAsString(1, row, info->timeStamp); });
    }
    // Leaves one empty row between the header block and the column heads.
    ++row;
}

// Column 0 belongs to the row labels, so report column i lands in sheet column i + 1 and the
// optional count in n + 1. On return the cursor stands on the first free row, where the root's row
// goes.
void Excel::writeColumnHeads() {
    const Columns& columns = definition.columns;
    int32_t n = int32_t(columns.size());
    worksheet->Columns(0).SetPixelWidth(definition.firstColumnWidth + 20);
    for (int32_t i = 0; i < n; ++i)
        worksheet->Columns(i + 1).SetPixelWidth(columns[size_t(i)].width + 20);
    int32_t first = row;
    auto head = [&](int32_t column, int32_t at, const UnicodeString& text) {
        worksheet->SetAsString(column, at, text);
        TXLSFormattedObj cell = worksheet->GetCell(column, at);
        cell.SetHorizAlignment(chaCenter);
        cell.SetVertAlignment(cvaCenter);
        cell.SetWrapText(true);
        cell.SetFillPatternForeColorRGB(headFill);
        cell.SetBorderLeftStyle(cbsThin);
        cell.SetBorderLeftColorRGB(headLine);
        cell.SetBorderRightStyle(cbsThin);
        cell.SetBorderRightColorRGB(headLine);
        // The first head row draws the top edge, and later ones draw their bottom edge.
        if (at == first) {
            cell.SetBorderTopStyle(cbsThin);
            cell.SetBorderTopColorRGB(headLine);
        } else {
            cell.SetBorderBottomStyle(cbsThin);
            cell.SetBorderBottomColorRGB(headLine);
        }
    };
    auto headRow = [&](const UnicodeString& label, UnicodeString (Column::*text)() const,
                       const UnicodeString& count) {
        head(0, row, label);
        for (int32_t i = 0; i < n; ++i)
            head(i + 1, row, (columns[size_t(i)].*text)());
        if (definition.AddColumnCount)
            head(n + 1, row, count);
        ++row;
    };
    headRow(translated("column.Number"), &Column::headTitle, translated("column.Count"));
    headRow({}, &Column::headSource, {});
    if (columns.hasUnits())
        headRow({}, &Column::headUnit, {});
}

void Excel::writeRow(const xls::Row& report, int32_t depth) {
    int32_t n = int32_t(definition.columns.size());
    // With gradients in the report the object's colour stays on the label alone, so that it can't
    // be mistaken for a gradient's colour in the cells.
    uint32_t cellsColor = hasGradientColors ? xls::NoColor : report.objectColor;
    // A row's texts lie apart in memory: asking for them all first lets their loads overlap.
    for (const xls::Cell& cell : report.cells)
        PreFetchCacheLine(PF_TEMPORAL_LEVEL_1, cell.value.text.data());
    writeCell(0, report.label, report.objectColor);
    // A row may hold fewer cells than there are columns; the rest are left unwritten, and the
    // count still goes to its own column.
    for (int32_t i = 0; i < n && size_t(i) < report.cells.size(); ++i)
        writeCell(i + 1, report.cells[size_t(i)], cellsColor);
    if (definition.AddColumnCount)
        writeCell(n + 1, report.count, cellsColor);
    // A group holds the rows below its row but the summary and spacing rows that close it, which are
    // its last rows: the row lies in a group that has as many rows after it as the group leaves out.
    // The two rows written next tell, so the row's level is known before it is handed to the file.
    if (!groups.empty()) {
        auto [next, nextDepth] = rowAfter(&report, depth);
        auto [second, secondDepth] = next ? rowAfter(next, nextDepth) : std::pair<const xls::Row*, int32_t>();
        // By the rows a group leaves out, how shallow a group holding the row must be.
        int32_t above[3] = {INT32_MAX, nextDepth, second ? std::min(nextDepth, secondDepth) : 0};
        // Each group that holds the row adds one level. Take a group at depth 1 with children a,
        // b, summary and spacing at depth 2, followed by a row at depth 1. For b the next two
        // depths are 2 and 2, so the limit is 2 and the group holds it; for the summary they are 2
        // and 1, so the limit is 1 and it stays outside. After the last row the depth is 0, which
        // no group is below.
        for (const Group& group : groups)
            if (group.depth < above[group.closingRows])
                worksheet->GroupRows(row, row, false);
    }
    if (report.childrenHidden())
        return;
    // Pushed only after the row's own level is set, because a row is not part of the group it
    // opens. The same test guards the pop below, which keeps the stack matched.
    if (grouped(report))
        groups.push_back({depth, (report.summaryRow ? 1 : 0) + (report.spacingRow ? 1 : 0)});
    // The cursor moves before each child, not after, so it ends on the last row written.
    for (const xls::Row* child = report.firstChildRow(); child; child = child->nextRow()) {
        ++row;
        writeRow(*child, depth + 1);
    }
    if (grouped(report))
        groups.pop_back();
}

void Excel::writeCell(int32_t column, const xls::Cell& cell, uint32_t objectColor) {
    const xls::Value& value = cell.value;
    switch (value.kind) {
    case xls::Value::Text:
        if (cell.objectLink)
            worksheet->MakeHyperlink(column, row, definition.objectLinkAddress(value.text), value.text);
        else
            worksheet->SetAsString(column, row, value.text);
        break;
    case xls::Value::Number:
        worksheet->SetAsFloat(column, row, value.number);
        break;
    case xls::Value::Boolean:
        worksheet->SetAsBoolean(column, row, value.number != 0);
        break;
    default:
        // An empty value still gets a cell, so that the colours and borders below have something
        // to sit on.
        worksheet->SetAsBlank(column, row);
        break;
    }
    applyCellColors(column, cell, objectColor);
    applyCellBorders(column, cell);
    TXLSFormattedObj format = worksheet->GetCell(column, row);
    switch (cell.alignment) {
    case xls::Cell::Left:
        format.SetHorizAlignment(chaLeft);
        break;
    case xls::Cell::Centre:
        format.SetHorizAlignment(chaCenter);
        break;
    case xls::Cell::Right:
        format.SetHorizAlignment(chaRight);
        break;
    default:
        break;
    }
}

// Later choices override earlier ones: black on white, then the theme, then the user's colours,
// then a red font. A cell's own user fill beats the object's colour; without a user font it keeps
// the font chosen so far, while an object's colour brings a font computed to read on it.
void Excel::applyCellColors(int32_t column, const xls::Cell& cell, uint32_t objectColor) {
    TXLSFontStyle style = cell.bold ? xfsBold : xfsNone;
    uint32_t fill = 0xFFFFFF, font = 0;
    if (definition.UseColors) {
        if (cell.themeFill != xls::NoColor)
            fill = cell.themeFill;
        if (cell.themeFont != xls::NoColor)
            font = cell.themeFont;
    }
    if (definition.UseUserColors) {
        if (cell.userFill != xls::NoColor) {
            fill = cell.userFill;
            if (cell.userFont != xls::NoColor)
                font = cell.userFont;
        } else if (objectColor != xls::NoColor) {
            fill = objectColor;
            font = readableFont(fill);
        }
    }
    if (cell.red)
        font = 0x0000FF;
    if (fill == 0)
        fill = 1; // a black fill would read as none
    worksheet->GetCell(column, row).SetCellColorsAndFontStyle(rgbOf(fill), rgbOf(font), style);
}

void Excel::applyCellBorders(int32_t column, const xls::Cell& cell) {
    TCellBorderStyle styles[4];
    uint32_t colours[4];
    for (int i = 0; i < 4; ++i) {
        const xls::Border& border = cell.borders[i];
        if (definition.UseColors) {
            styles[i] = border.width == 2 ? cbsMedium : cbsThin;
            // A theme without colours leaves its borders uncoloured: they take the grid's grey.
            colours[i] = rgbOf(border.width != 0 && border.colour != xls::NoColor ? border.colour : gridLine);
        } else {
            styles[i] = cbsThin;
            colours[i] = rgbOf(gridLine);
        }
    }
    worksheet->GetCell(column, row).SetCellBorders(styles, colours);
}

void Excel::reportProgress(int32_t at) {
    if (progressTotal == 0 || !progressCallback)
        return;
    // The callback is asked at most once per 101 rows. With a total of 1000, row 101 reports 10
    // percent and row 202 reports 20. The product is taken in 64 bits because at * 100 leaves the
    // int32 range from 21,474,837 on.
    if (at - lastProgressRow < 101)
        return;
    if (!progressCallback(int32_t(int64_t(at) * 100 / progressTotal)))
        throw StopExportException();
    lastProgressRow = at;
}

// Views

void Excel::composeViewsImage() {
    if (!definition.AddView)
        return;
    viewPictures = captureViews(objects::info().pluginId, definition.View);
    // Views asked for but none taken: the workbook gets neither a picture nor rows for it.
    if (viewPictures.empty())
        return;
    // On an early return viewsPicture stays null, and this is what tells pictureRows and
    // writeViews that there is nothing to place.
    double s = viewsScale();
    auto [width, height] = viewsSize();
    if (width <= 0 || height <= 0)
        return;
    TBitmap surface(width, height);
    surface.SetPixelFormat(pf32bit);
    // In the grid the first two pictures share the upper row and the next ones start the lower
    // one; otherwise all stand side by side.
    bool grid = definition.ViewsOnSeparateSheet && viewPictures.size() > 2;
    int32_t x = 0, y = 0;
    for (size_t i = 0; i < viewPictures.size(); ++i) {
        TPngImage& picture = *viewPictures[i];
        int32_t wi = int32_t(picture.Width() * s), hi = int32_t(picture.Height() * s);
        surface.Canvas()->StretchDraw(TRect(x, y, x + wi, y + hi), &picture);
        if (grid && i == 1) {
            y += hi;
            x = 0;
        } else {
            x += wi;
        }
    }
    viewsPicture = std::make_unique<TPngImage>();
    viewsPicture->Assign(&surface);
}

double Excel::viewsScale() const {
    if (!definition.ViewsOnSeparateSheet)
        return 0.4;
    return viewPictures.size() == 1 ? 1.0 : viewPictures.size() == 2 ? 0.7 : 0.5;
}

// The first picture's size stands for all. Two views of 1000 x 800 beside the report give 800 x
// 320 at scale 0.4; four on their own sheet give 1000 x 800 at scale 0.5, two across and two down.
std::pair<int32_t, int32_t> Excel::viewsSize() const {
    if (viewPictures.empty())
        return {0, 0};
    double s = viewsScale(), w = viewPictures.front()->Width(), h = viewPictures.front()->Height();
    if (definition.ViewsOnSeparateSheet && viewPictures.size() > 2)
        return {int32_t(w * s * 2), int32_t(h * s * 2)};
    return {int32_t(w * s * double(viewPictures.size())), int32_t(h * s)};
}

// Rounds to the nearest whole row: a picture 320 pixels high over rows of 20 pixels takes 16. A
// set viewsPicture implies at least one captured view, so front() is valid here.
int32_t Excel::pictureRows() const {
    if (!definition.AddView || definition.ViewsOnSeparateSheet || !viewsPicture || !worksheet)
        return 0;
    double h = viewPictures.front()->Height();
    return int32_t(h * viewsScale() / worksheet->Rows(0).GetPixelHeight() + 0.5);
}

void Excel::writeViews() {
    if (!definition.AddView || !viewsPicture)
        return;
    // A local pointer, because the member must keep pointing at the report's sheet, which is
    // filled after this.
    TXLSWorksheet* sheet = worksheet;
    if (definition.ViewsOnSeparateSheet) {
        sheet = workbook->Workbook().Add();
        sheet->SetName(translated("text.Views"));
    }
    insertPicture(*sheet, *viewsPicture, 0, 0);
}

void Excel::insertPicture(TXLSWorksheet& sheet, TPngImage& picture, int32_t column, int32_t atRow) {
    TMemoryStream stream;
    picture.SaveToStream(&stream);
    sheet.Drawing().InsertImage(u"Image.png", column, atRow, 0.0, 0.0, stream, 1.0);
}

} // namespace exporter
