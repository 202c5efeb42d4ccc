// The exports of a column grid: what the grid shows, written to CSV text or to an .xlsx workbook from the
// same cell records that draw it.
#include "platform/win/Atomic_write.h"
#include "platform/xls/XLSReadWriteII5.h"
#include "zk/grid/Zk_column_grid.h"
#include "zk/util/Cmpt_colors.h"
#include "zk/util/Messagedialog.h"
#include "zk/util/Utf8_2_w1250.h"
#include "zk/util/Zk_localization.h"

#include <cmath>
#include <filesystem>

// Until a dialog is assigned here, ExportGridToFile returns false without asking the user
// anything.
ZK_save_dialog* ZK_column_grid::SaveDialog = nullptr;
bool ZK_column_grid::EnableExport = true;

namespace {

// The number a right-aligned text shows, as the system reads it; nothing when it is no number.
bool readsAsNumber(const UnicodeString& text, double& value) {
    // Grouping characters are dropped and either decimal mark becomes a dot, so "1 234,50" is
    // collected as "1234.50" and gives 1234.5.
    std::string collected;
    for (char16_t c : std::u16string_view(text.c_str(), size_t(text.Length()))) {
        if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0x00A0 ||
            c == FormatSettings.ThousandSeparator)
            continue;
        // This test comes after the one for the thousand separator, so a dot that groups thousands
        // is dropped and not taken for a decimal mark: "1.234,5" then gives "1234.5".
        if (c == u'.' || c == u',' || c == FormatSettings.DecimalSeparator)
            collected += '.';
        else if ((c >= u'0' && c <= u'9') || c == u'+' || c == u'-')
            collected += char(c);
        else
            return false;
    }
    // Empty or blank text is turned away here, so it stays text and does not become zero.
    if (collected.empty())
        return false;
    size_t used = 0;
    try {
        value = std::stod(collected, &used);
    } catch (const std::exception&) {
        // A lone sign or dot holds no number, and a long run of digits can exceed the range of a
        // double; stod throws for both.
        return false;
    }
    // stod stops at the first character it cannot use, so a partial reading is refused: of "12-3"
    // it uses two characters out of four.
    return used == collected.size() && std::isfinite(value);
}

// Tells that an export could not be written, naming the file and, below it, the system's reason (no room,
// no permission...), so that the user knows what to mend.
void reportWriteFailure(const UnicodeString& fileName, const UnicodeString& reason) {
    UnicodeString text = library_text(LT_GRID_CANT_WRITE_FILE);
    text += u"\n\n" + fileName;
    if (!reason.IsEmpty())
        text += u"\n\n" + reason;
    show_message_dialog(text, UnicodeString(library_text(LT_WARNING_ERROR)), MB_ICONERROR);
}

// An area in sheet coordinates with both corners included, so a single cell has equal first and
// last values.
struct MergedCell {
    int32_t first_col, first_row, last_col, last_row;
    // Shared edges count as inside, so an area contains its own duplicate.
    bool contains(const MergedCell& o) const {
        return first_col <= o.first_col && o.last_col <= last_col && first_row <= o.first_row &&
               o.last_row <= last_row;
    }
};

// One export of a grid into the first worksheet of a workbook.
class GridToXlsExporter {
public:
    // Both references are only borrowed and must outlive the exporter.
    GridToXlsExporter(ZK_column_grid& grid, TXLSWorksheet& sheet) : grid_(grid), sheet_(sheet) {}

    // Widths come first because they also settle columns_, which writeCell needs. Merging comes
    // last, when overlapping areas have already been joined into one.
    void run() {
        // Columns that are not drawn leave no gap in the sheet, so a sheet column can be lower
        // than its grid position. Widths and cells line up as long as the positions drawable in
        // row 0 are the ones prepareExportCell accepts in each row.
        int sheetCol = 0;
        for (int p = 0; p < grid_.ColCount(); ++p)
            if (grid_.isCellDrawable(p, 0))
                sheet_.Columns(sheetCol++).SetPixelWidth(grid_.ColWidths(p));
        columns_ = sheetCol;
        for (int r = 0; r < grid_.RowCount(); ++r) {
            sheet_.Rows(r).SetPixelHeight(grid_.RowHeights(r));
            int col = 0;
            for (int p = 0; p < grid_.ColCount(); ++p)
                if (grid_.prepareExportCell(p, r))
                    writeCell(col++, r);
        }
        for (const MergedCell& m : merged_)
            sheet_.MergeCells(m.first_col, m.first_row, m.last_col, m.last_row);
    }

private:
    void writeCell(int col, int row) {
        const GridCellData& cell = grid_.cellData();
        double number = 0;
        // Only right-aligned text is tried as a number, so a left-aligned code such as "00123"
        // keeps its leading zeros.
        if ((cell.text_format & DT_RIGHT) && readsAsNumber(cell.text, number))
            sheet_.SetAsFloat(col, row, number);
        else
            sheet_.SetAsString(col, row, std::u16string_view(cell.text.c_str(), size_t(cell.text.Length())));
        TXLSFormattedObj format = sheet_.GetCell(col, row);
        uint32_t f = cell.text_format;
        // DT_TOP and DT_LEFT are zero in Windows and cannot be tested as bits, so top and left are
        // what remains when no other flag is set.
        format.SetVertAlignment((f & DT_BOTTOM) ? cvaBottom : (f & DT_VCENTER) ? cvaCenter : cvaTop);
        format.SetHorizAlignment((f & DT_RIGHT) ? chaRight : (f & DT_CENTER) ? chaCenter : chaLeft);
        format.SetWrapText(f & DT_WORDBREAK);
        if (const ZK_FONT* font = grid_.getZkFont(cell.elem.font); font && font->font) {
            format.SetFontCharset(uint8_t(font->font->Charset()));
            format.SetFontName(font->font->Name());
            format.SetFontSize(font->font->Size());
            TFontStyles s = font->font->Style();
            format.SetFontStyle(TXLSFontStyle((s.Contains(fsBold) ? xfsBold : 0) |
                                              (s.Contains(fsItalic) ? xfsItalic : 0) |
                                              (s.Contains(fsStrikeOut) ? xfsStrikeOut : 0)));
        }
        // The style is read back so that the cell's flags add to those of the font: an italic font
        // with CS_BOLD ends up bold and italic.
        int style = format.GetFontStyle();
        if (cell.cell_state & CS_BOLD)
            style |= xfsBold;
        if (cell.cell_state & CS_ITALIC)
            style |= xfsItalic;
        if (cell.cell_state & CS_STRIKEOUT)
            style |= xfsStrikeOut;
        format.SetFontStyle(TXLSFontStyle(style));
        // The error colour takes precedence over the cell's own text colour.
        TColor text = (cell.cell_state & CS_ERROR) ? grid_.Colors()->color(ZKC_ERROR) : cell.getTextColor();
        format.SetFontColorRGB(tcolor_to_rgb(text));
        format.SetFillPatternForeColorRGB(tcolor_to_rgb(cell.elem.back_color));
        const TCellBorderStyle thin[4] = {cbsThin, cbsThin, cbsThin, cbsThin};
        const uint32_t black[4] = {0, 0, 0, 0};
        format.SetCellBorders(thin, black);
        // A continued cell asks to be joined with its right neighbour. The last column has none:
        // with four columns, column 3 adds no area.
        if ((cell.cell_state & CS_CONTINUES) && col + 1 < columns_)
            merge(MergedCell{col, row, col + 1, row});
    }

    // Chains grow step by step: columns 0-1 followed by 1-2 become 0-2, and 2-3 then makes 0-3.
    // Areas 0-1 and 2-3 share no column and stay apart.
    void merge(const MergedCell& area) {
        for (MergedCell& m : merged_) {
            if (m.contains(area))
                return;
            if (area.contains(m)) {
                m = area;
                return;
            }
            // Testing the ends of m is enough, because an area lying wholly inside m has already
            // returned above.
            bool overlaps = (area.first_col <= m.first_col && m.first_col <= area.last_col) ||
                            (area.first_col <= m.last_col && m.last_col <= area.last_col);
            // Only areas of one row are joined: the exporter asks for nothing else.
            if (m.first_row == area.first_row && m.last_row == area.last_row && overlaps) {
                // Stopping at the first match is enough because a row's cells arrive from left to
                // right, so a widened area cannot reach another one already stored.
                m.first_col = std::min(m.first_col, area.first_col);
                m.last_col = std::max(m.last_col, area.last_col);
                return;
            }
        }
        merged_.push_back(area);
    }

    ZK_column_grid& grid_;
    TXLSWorksheet& sheet_;
    // The number of sheet columns, set by run before the first cell is written.
    int columns_ = 0;
    std::vector<MergedCell> merged_;
};

} // namespace

// Fills cell_ for one cell and returns false when the cell is to be left out; the caller must then
// not advance its output column.
bool ZK_column_grid::prepareExportCell(int position, int row) {
    if (!isCellDrawable(position, row))
        return false;
    TGridDrawState state = row < FixedRows() || position < FixedCols() ? gdFixed : 0;
    // The rectangle starts at zero because only its size matters here, and a negative width or
    // height is raised to zero.
    TRect rect(0, 0, std::max(ColWidths(position), 0), std::max(RowHeights(row), 0));
    if (!getCellData(position, row, false, &state, rect))
        return false;
    // The data event may have marked a checked row as selected, and getCellData has resolved
    // colours with that mark on. They are resolved again without it.
    cell_.clearFlags(CS_SELECTED | CS_FOCUSED);
    cell_.resolveColors();
    return true;
}

// "Orders" and "main" give "Orders - main"; if one part is empty the other stands alone, without
// the dash.
UnicodeString ZK_column_grid::getGridTitle() const {
    if (DocumentName.IsEmpty())
        return Id;
    if (Id.IsEmpty())
        return DocumentName;
    return DocumentName + u" - " + Id;
}

// Only the last extension is removed: "June.report.xlsx" gives the name "June.report", while the
// folder becomes the starting directory of the save dialog.
void ZK_column_grid::SetDocumentNameFromFileName(const UnicodeString& path) {
    std::filesystem::path p(std::u16string(path.c_str(), size_t(path.Length())));
    initialDir_ = UnicodeString(p.parent_path().u16string());
    DocumentName = UnicodeString(p.stem().u16string());
}

// Every field is quoted and followed by a semicolon, the last one included. A row of height -1
// adds an empty line, so lines and rows keep the same count.
void ZK_column_grid::exportCsvContent(TStringList& lines) {
    for (int r = 0; r < RowCount(); ++r) {
        UnicodeString line;
        // Position 0 (the row checks and the menu button) is never written.
        for (int p = 1; p < ColCount() && RowHeights(r) != -1; ++p) {
            if (!prepareExportCell(p, r))
                continue;
            std::u16string text;
            // A continued cell writes an empty quoted field, which keeps the later fields in their
            // columns.
            if (!(cell_.cell_state & CS_CONTINUES))
                text.assign(cell_.text.c_str(), size_t(cell_.text.Length()));
            // A quote inside a field is doubled, so that the field reads back whole.
            for (size_t at = text.find(u'"'); at != std::u16string::npos; at = text.find(u'"', at + 2))
                text.insert(at, 1, u'"');
            line += u"\"" + UnicodeString(text) + u"\";";
        }
        lines.Add(line);
    }
}

bool ZK_column_grid::ExportToCsv(const UnicodeString& fileName) {
    TStringList lines;
    // A handler replaces the grid's own content, but encoding, saving and error reporting still
    // happen below.
    if (OnExportCsv)
        OnExportCsv(this, &lines);
    else
        exportCsvContent(lines);
    std::u16string text;
    for (int i = 0; i < lines.Count(); ++i) {
        UnicodeString line = lines.Get(i);
        text.append(line.c_str(), size_t(line.Length()));
        text += u"\r\n";
    }
    std::string error;
    std::filesystem::path path(std::u16string(fileName.c_str(), size_t(fileName.Length())));
    if (win::writeWholeFile(path, utf16_to_cp1250(text), error))
        return true;
    reportWriteFailure(fileName, UnicodeString::fromUtf8(error));
    return false;
}

// Failures from both exception families are shown to the user and turned into false, so callers
// need no second message.
bool ZK_column_grid::trySaveXls(TXLSReadWriteII5& workbook, const UnicodeString& fileName) {
    try {
        workbook.SetFilename(fileName);
        workbook.Write();
        return true;
    } catch (const Exception& e) {
        reportWriteFailure(fileName, e.Message);
    } catch (const std::exception& e) {
        reportWriteFailure(fileName, UnicodeString::fromUtf8(e.what()));
    }
    return false;
}

bool ZK_column_grid::ExportToXls(const UnicodeString& fileName) {
    checkAllRowsHeight();
    TXLSReadWriteII5 workbook;
    workbook.SetVersion(xvExcel2007);
    workbook.Workbook().Add();
    // The handler only has to fill the workbook, since saving follows in either case.
    if (OnExportXls)
        OnExportXls(this, &workbook);
    else
        GridToXlsExporter(*this, *workbook.Sheets(0)).run();
    return trySaveXls(workbook, fileName);
}

bool ZK_save_dialog::Execute() {
    // The template's own label stays while the flag is clear.
    TemplateCheckBox = OpenAfterwards ? UnicodeString(library_text(LT_OPEN_IN_DEFAULT_APP))
                                      : UnicodeString(u"Otwórz w domyślnym programie");
    TemplateChecked = OpenAfterwards;
    bool chosen = TSaveDialog::Execute();
    // The choice is read back even after a cancel, so the next opening shows it again.
    OpenAfterwards = TemplateChecked;
    return chosen;
}

bool ZK_column_grid::ExportGridToFile() {
    if (!SaveDialog)
        return false;
    SaveDialog->Filter = u"Arkusz kalkulacyjny Excel|*.xlsx|Pliki CSV|*.csv";
    SaveDialog->DefaultExt = u"xlsx";
    SaveDialog->FilterIndex = 0;
    SaveDialog->FileName = getGridTitle();
    SaveDialog->InitialDir = initialDir_;
    if (!SaveDialog->Execute())
        return false;
    UnicodeString file = SaveDialog->FileName;
    // The dialog counts filters from one, so 2 is CSV and any other value gives a workbook.
    bool written = SaveDialog->FilterIndex == 2 ? ExportToCsv(file) : ExportToXls(file);
    // Only a file that was written is opened, in a window the user sees.
    if (written && SaveDialog->OpenAfterwards)
        ShellExecuteW(Handle(), u"open", file.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    return written;
}
