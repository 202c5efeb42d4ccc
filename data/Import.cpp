#include "data/Import.h"

#include "plugin/frame/Host_api.h"
#include "plugin/frame/Winlib.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace {

// The cells named in the message after an import, per kind; a long list ends with a count.
constexpr size_t ListedCells = 10;

// The characters a Windows character classification marks as spaces.
bool isSpace(char16_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000 || c == 0xFEFF;
}

UnicodeString withoutSpaces(const UnicodeString& text) {
    UnicodeString out;
    out.reserve(text.size());
    for (char16_t c : text)
        if (!isSpace(c))
            out.push_back(c);
    return out;
}

bool isBlank(const UnicodeString& text) {
    return std::all_of(text.begin(), text.end(), isSpace);
}

// The unit of a non-empty cell; none when it is no unit text. Users write square and cubic metres with
// the superscript digits, so "m²" and "m³" count as "m2" and "m3".
std::optional<UnitOfMeasure> unitOfCell(const UnicodeString& cell) {
    UnicodeString lower = cell.LowerCase();
    if (lower == u"m\u00B2")
        return 2;
    if (lower == u"m\u00B3")
        return 3;
    static const char16_t* const units[] = {u"u", u"m", u"m2", u"m3"};
    for (UnitOfMeasure unit = 0; unit < 4; ++unit)
        if (lower == units[unit])
            return unit;
    return std::nullopt;
}

// A column as the workbook names it: A to Z, then AA.
std::u16string columnLetters(int col) {
    std::u16string letters;
    for (int c = col + 1; c > 0; c = (c - 1) / 26)
        letters.insert(letters.begin(), char16_t(u'A' + (c - 1) % 26));
    return letters;
}

std::u16string quoted(const UnicodeString& text) {
    return u"\"" + text + u"\"";
}

// Cells the import did not take as the workbook says: the first few, which the message lists, and how many
// in all. A workbook of many such cells holding long texts costs no more than the message shows.
class UnreadCells {
public:
    // Counts a cell; its text is made only where it is listed.
    template <class Text> void add(Text text) {
        if (listed_.size() < ListedCells)
            listed_.push_back(text());
        ++count_;
    }
    const std::vector<std::u16string>& listed() const { return listed_; }
    size_t count() const { return count_; }

private:
    std::vector<std::u16string> listed_;
    size_t count_ = 0;
};

// A figure cell holds a number, a text that reads as one, or nothing; anything else counts as 0 and is
// listed. A number that is not finite (a file's "nan", or one past the range of a double) is none: it
// would make every total of the objects linked to the row unreadable.
double figureOf(const TXLSWorksheet& sheet, int col, int row, const UnicodeString& title,
                UnreadCells& unread) {
    constexpr double None = std::numeric_limits<double>::quiet_NaN();
    double value = None;
    switch (sheet.CellType(col, row)) {
    case TXLSCellType::Empty:
        return 0.0;
    case TXLSCellType::Number:
        value = sheet.AsFloat(col, row);
        break;
    case TXLSCellType::String: {
        UnicodeString text = sheet.AsString(col, row);
        // A text past the range of a double converts without setting the value, which stays None.
        if (isBlank(text))
            value = 0.0;
        else if (!TryStrToFloat(text, value))
            value = None;
        break;
    }
    default:
        break;
    }
    if (std::isfinite(value))
        return value;
    unread.add([&] {
        std::u16string cell = columnLetters(col);
        cell += IntToStr(row + 1);
        cell.append(u" (").append(title).append(u"): ").append(quoted(sheet.AsString(col, row)));
        return cell;
    });
    return 0.0;
}

} // namespace

// What the import took otherwise than the workbook says: told to the user once the table is read.
struct WorkbookImporter::Unread {
    UnreadCells units;   // rows whose unit is no unit text: taken as pieces
    UnreadCells figures; // cells whose figure is no number: taken as 0
};

WorkbookImporter::WorkbookImporter(cpp::PluginBase& plugin, DataSheet& dataSheet)
    : plugin_(plugin), dataSheet_(dataSheet) {}

UnicodeString WorkbookImporter::text(const char* key) const {
    return cpp::getTextString(plugin_, key);
}

void WorkbookImporter::tell(const UnicodeString& message) const {
    message_box(plugin_.pluginId, plugin_.name.c_str(), message.c_str(), MB_ICONERROR);
}

void WorkbookImporter::run() {
    try {
        do {
            chooseAgain_ = false;
            UnicodeString filter = text("open_xlsx_filter");
            set_open_dialog_params(plugin_.pluginId, filter.c_str(), 0);
            if (!open_file_dialog(plugin_.pluginId, false))
                return;
            const char16_t* chosen = get_open_dialog_file_nr(plugin_.pluginId, 0);
            if (!chosen || !*chosen)
                return;
            // A workbook without its columns was reported already, with the question to choose another.
            if (!read(chosen) && !chooseAgain_)
                return;
        } while (chooseAgain_);
    } catch (const Exception& e) {
        tell(e.Message);
    } catch (const std::exception& e) {
        tell(UnicodeString::fromUtf8(e.what()));
    } catch (...) {
        tell(text("import.cant_read"));
    }
}

bool WorkbookImporter::read(const UnicodeString& path) {
    TXLSReadWriteII5 workbook(nullptr);
    workbook.Filename = path;
    const TXLSWorksheet* sheet = nullptr;
    try {
        workbook.Read();
        sheet = workbook.Sheets(0);
    } catch (const Exception& e) {
        UnicodeString intro = text("import.cant_read");
        throw Exception(intro.IsEmpty() ? e.Message : intro + u"\n" + e.Message);
    }
    if (!findColumns(*sheet, path))
        return false;

    // Rows are gathered apart, so a workbook that fails halfway leaves the table as it was.
    std::vector<DataRow> rows;
    // Every kept row holds a cell: the bound keeps a sheet with one far-off cell from reserving for rows
    // it does not have.
    rows.reserve(std::min(size_t(std::max(sheet->LastRow() - headerRow, 0)), sheet->CellCount()));
    Unread unread;
    const UnicodeString figureTitles[] = {text("txt_excel_CO2ref"), text("txt_excel_H2Oref"),
                                          text("txt_excel_energyRef"), text("txt_excel_budgetRef")};
    // A table repeats its elements, classes and codes down its rows: the rows share one copy of each.
    TextSharer texts;
    SharedText element;
    for (int r = headerRow + 1; r <= sheet->LastRow(); ++r) {
        UnicodeString bcca = sheet->AsString(colBCCA, r);
        if (bcca.IsEmpty())
            continue;
        DataRow row;
        UnicodeString cellElement = sheet->AsString(colElementIFC, r);
        if (!cellElement.IsEmpty())
            element = texts.share(cellElement);
        else if (element.empty())
            throw Exception(text("import.invalid_format"));
        row.ElementIFC = element;
        row.classMetrolis = texts.share(sheet->AsString(colClassMetrolis, r));
        row.BCCA = SharedText(bcca);
        UnicodeString unit = sheet->AsString(colUnitOfRef, r);
        std::optional<UnitOfMeasure> known = unit.IsEmpty() ? UnitOfMeasure(0) : unitOfCell(unit);
        if (!known)
            unread.units.add([&] {
                return formatWithOneText(text("import.row"), IntToStr(r + 1)) + u": " + quoted(unit);
            });
        row.unitOfRef = known.value_or(0);
        row.uniclass = texts.share(sheet->AsString(colUniclass, r));
        row.Description = SharedText(sheet->AsString(colDescription, r));
        row.environmentalImpactCO2 = figureOf(*sheet, colCO2, r, figureTitles[0], unread.figures);
        row.environmentalImpactH2O = figureOf(*sheet, colH2O, r, figureTitles[1], unread.figures);
        row.environmentalImpactEnergy = figureOf(*sheet, colEnergy, r, figureTitles[2], unread.figures);
        row.budget = figureOf(*sheet, colBudget, r, figureTitles[3], unread.figures);
        rows.push_back(std::move(row));
    }
    dataSheet_.vecDataRows.swap(rows);
    dataSheet_.ExcelPath = SharedText(path);
    dataSheet_.changed();
    tellUnread(unread);
    return true;
}

void WorkbookImporter::tellUnread(const Unread& unread) const {
    if (unread.units.count() == 0 && unread.figures.count() == 0)
        return;
    UnicodeString message = text("import.not_understood");
    auto list = [&](const char* key, const UnreadCells& cells) {
        if (cells.count() == 0)
            return;
        message += u"\n\n" + text(key);
        for (const std::u16string& cell : cells.listed())
            message += u"\n" + cell;
        if (cells.count() > cells.listed().size())
            message += u"\n" + formatWithOneText(text("text.and_more"),
                                                 UIntToStr(cells.count() - cells.listed().size()));
    };
    list("import.unknown_units", unread.units);
    list("import.text_figures", unread.figures);
    // The cells' texts are quoted as they stand: a NUL among them must not cut the message short.
    std::u16string whole;
    message_box(plugin_.pluginId, plugin_.name.c_str(), host_api::wholeText(message, whole), MB_ICONWARNING);
}

bool WorkbookImporter::findColumns(const TXLSWorksheet& sheet, const UnicodeString& path) {
    const UnicodeString elementTitle = text("txt_excel_elementIFC");
    for (int c = 1; c <= sheet.LastCol(); ++c)
        if (headerEquals(sheet.AsString(c, headerRow), elementTitle))
            colElementIFC = c;
    if (!headerEquals(sheet.AsString(colElementIFC, headerRow), elementTitle)) {
        // The table keeps its rows and path: the user has not chosen a usable workbook yet.
        UnicodeString question = text("import.invalid_format");
        UnicodeString another = text("import.choose_another");
        if (!another.IsEmpty())
            question += u"\n" + another;
        chooseAgain_ = message_box(plugin_.pluginId, plugin_.name.c_str(), question.c_str(),
                                   MB_ICONQUESTION | MB_YESNO) == IDYES;
        return false;
    }
    struct Title {
        const char* key;
        int32_t WorkbookImporter::*column;
    };
    static const Title others[] = {{"txt_excel_classMetrolis", &WorkbookImporter::colClassMetrolis},
                                   {"txt_excel_BCCA", &WorkbookImporter::colBCCA},
                                   {"txt_excel_uniclass", &WorkbookImporter::colUniclass},
                                   {"txt_excel_unitOfRef", &WorkbookImporter::colUnitOfRef},
                                   {"txt_excel_description", &WorkbookImporter::colDescription},
                                   {"txt_excel_CO2ref", &WorkbookImporter::colCO2},
                                   {"txt_excel_H2Oref", &WorkbookImporter::colH2O},
                                   {"txt_excel_energyRef", &WorkbookImporter::colEnergy},
                                   {"txt_excel_budgetRef", &WorkbookImporter::colBudget}};
    UnicodeString titles[std::size(others)];
    for (size_t i = 0; i < std::size(others); ++i)
        titles[i] = withoutSpaces(text(others[i].key)).UpperCase();
    for (int c = 1; c <= sheet.LastCol(); ++c) {
        UnicodeString header = withoutSpaces(sheet.AsString(c, headerRow)).UpperCase();
        for (size_t i = 0; i < std::size(others); ++i)
            if (header == titles[i]) {
                this->*others[i].column = c;
                break;
            }
    }
    return true;
}

bool WorkbookImporter::headerEquals(const UnicodeString& cell, const UnicodeString& title) {
    return withoutSpaces(cell).UpperCase() == withoutSpaces(title).UpperCase();
}
