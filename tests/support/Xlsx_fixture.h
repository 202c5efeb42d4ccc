// Workbooks written by a different program (libxlsxwriter) and hand-made packages (libzip), for the
// tests of the workbook reader and of the import.
#pragma once

#include <xlsxwriter.h>
#include <zip.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace testing_support {

// A cell to write: nothing, a text, a number or a boolean.
using XlsxCell = std::variant<std::monostate, std::string, double, bool>;
using XlsxRows = std::vector<std::vector<XlsxCell>>;

inline void writeRow(lxw_worksheet* sheet, size_t r, const std::vector<XlsxCell>& cells) {
    for (size_t c = 0; c < cells.size(); ++c) {
        const XlsxCell& cell = cells[c];
        auto row = lxw_row_t(r);
        auto col = lxw_col_t(c);
        if (auto* text = std::get_if<std::string>(&cell))
            worksheet_write_string(sheet, row, col, text->c_str(), nullptr);
        else if (auto* number = std::get_if<double>(&cell))
            worksheet_write_number(sheet, row, col, *number, nullptr);
        else if (auto* flag = std::get_if<bool>(&cell))
            worksheet_write_boolean(sheet, row, col, *flag, nullptr);
    }
}

inline void writeCells(lxw_worksheet* sheet, const XlsxRows& rows) {
    for (size_t r = 0; r < rows.size(); ++r)
        writeRow(sheet, r, rows[r]);
}

// One sheet per entry, in order; constant memory makes libxlsxwriter write inline strings.
inline void writeWorkbook(const std::filesystem::path& path,
                          const std::vector<std::pair<std::string, XlsxRows>>& sheets,
                          bool constantMemory = false) {
    lxw_workbook_options options{};
    options.constant_memory = constantMemory ? LXW_TRUE : LXW_FALSE;
    lxw_workbook* book = workbook_new_opt(path.string().c_str(), &options);
    if (!book)
        throw std::runtime_error("cannot create " + path.string());
    for (const auto& [name, rows] : sheets)
        writeCells(workbook_add_worksheet(book, name.c_str()), rows);
    if (workbook_close(book) != LXW_NO_ERROR)
        throw std::runtime_error("cannot write " + path.string());
}

inline void writeWorkbook(const std::filesystem::path& path, const XlsxRows& rows) {
    writeWorkbook(path, {{"Data", rows}});
}

// A zip package of the given parts, each packed by the method (ZIP_CM_DEFAULT deflates); answers its bytes.
inline std::string zipPackageBy(const std::vector<std::pair<std::string, std::string>>& parts,
                                zip_int32_t method) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* zip = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    zip_source_keep(target);
    for (const auto& [name, content] : parts) {
        zip_source_t* source = zip_source_buffer(zip, content.data(), content.size(), 0);
        zip_int64_t index = zip_file_add(zip, name.c_str(), source, ZIP_FL_OVERWRITE);
        zip_set_file_compression(zip, zip_uint64_t(index), method, 0);
    }
    zip_close(zip);
    zip_source_open(target);
    zip_source_seek(target, 0, SEEK_END);
    zip_int64_t size = zip_source_tell(target);
    zip_source_seek(target, 0, SEEK_SET);
    std::string bytes(size_t(size), '\0');
    zip_source_read(target, bytes.data(), zip_uint64_t(size));
    zip_source_close(target);
    zip_source_free(target);
    return bytes;
}

// A zip package of the given parts, each stored (uncompressed) or deflated; answers its bytes.
inline std::string zipPackage(const std::vector<std::pair<std::string, std::string>>& parts,
                              bool stored = false) {
    return zipPackageBy(parts, stored ? ZIP_CM_STORE : ZIP_CM_DEFAULT);
}

// The parts of a minimal package with one sheet "S" whose sheet part and shared strings are given.
inline std::vector<std::pair<std::string, std::string>>
minimalPackage(const std::string& sheetXml, const std::string& sharedStrings = "") {
    std::vector<std::pair<std::string, std::string>> parts = {
        {"[Content_Types].xml",
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"},
        {"_rels/.rels",
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" "
         "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
         "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml", "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                            "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                            "<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" "
         "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
         "worksheet\" Target=\"worksheets/sheet1.xml\"/>"
         "<Relationship Id=\"rId2\" "
         "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
         "sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>"},
        {"xl/worksheets/sheet1.xml", sheetXml}};
    if (!sharedStrings.empty())
        parts.push_back({"xl/sharedStrings.xml", sharedStrings});
    return parts;
}

} // namespace testing_support
