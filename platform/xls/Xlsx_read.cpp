// Reading .xlsx: the zip container through libzip, each part through pugixml, in one pass per part.
#include "platform/xls/XLSReadWriteII5.h"

#include <pugixml.hpp>
#include <zip.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <map>
#include <string>

namespace {

// The name after a namespace prefix: producers write "x:row" as well as "row".
const char* localName(const char* name) {
    const char* colon = std::strchr(name, ':');
    return colon ? colon + 1 : name;
}

bool sameName(const char* a, const char* b) {
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// Called for every cell: the plain name is tried before looking for a prefix.
bool is(const pugi::xml_node& node, const char* name) {
    if (node.type() != pugi::node_element)
        return false;
    const char* own = node.name();
    if (sameName(own, name))
        return true;
    const char* colon = std::strchr(own, ':');
    return colon && sameName(colon + 1, name);
}

pugi::xml_node child(const pugi::xml_node& node, const char* name) {
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
        if (is(c, name))
            return c;
    return {};
}

// The relationship id of a sheet: "r:id" under whatever prefix the producer chose.
const char* relationId(const pugi::xml_node& sheet) {
    for (pugi::xml_attribute a = sheet.first_attribute(); a; a = a.next_attribute())
        if (std::strcmp(localName(a.name()), "id") == 0 && std::strchr(a.name(), ':'))
            return a.value();
    return "";
}

bool endsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// A relationship target resolved against the folder of the part that names it.
std::string resolve(const std::string& folder, std::string_view target) {
    std::string path =
        !target.empty() && target[0] == '/' ? std::string(target.substr(1)) : folder + std::string(target);
    // Fold "name/../" pairs; producers rarely write them but the zip names never hold them.
    for (size_t up; (up = path.find("/../")) != std::string::npos;) {
        size_t start = path.rfind('/', up == 0 ? 0 : up - 1);
        start = start == std::string::npos || start > up ? 0 : start + 1;
        path.erase(start, up + 4 - start);
    }
    return path;
}

std::string folderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The text of a shared or inline string: its one "t", or its runs' "t" joined; phonetic runs are left out.
std::string_view stringItem(const pugi::xml_node& item, std::string& joined) {
    if (pugi::xml_node t = child(item, "t"))
        return t.child_value();
    joined.clear();
    for (pugi::xml_node r = item.first_child(); r; r = r.next_sibling())
        if (is(r, "r"))
            joined += child(r, "t").child_value();
    return joined;
}

constexpr uint32_t MaxRows = 1048576;
constexpr uint32_t MaxCols = 16384;

// "AB12" to column 27 and row 11; false for anything else or beyond the sheet's bounds.
bool parseReference(const char* text, uint32_t& col, uint32_t& row) {
    uint32_t c = 0;
    const char* p = text;
    for (; *p >= 'A' && *p <= 'Z'; ++p) {
        c = c * 26 + uint32_t(*p - 'A' + 1);
        if (c > MaxCols)
            return false;
    }
    if (p == text)
        return false;
    uint32_t r = 0;
    const char* digits = p;
    for (; *p >= '0' && *p <= '9'; ++p) {
        r = r * 10 + uint32_t(*p - '0');
        if (r > MaxRows)
            return false;
    }
    if (p == digits || *p != 0 || r == 0)
        return false;
    col = c - 1;
    row = r - 1;
    return true;
}

} // namespace

class TXLSReadWriteII5::Reader {
public:
    Reader(zip_t* zip, const UnicodeString& source) : zip_(zip), source_(source) {}

    [[noreturn]] void fail(const std::string& reason) const {
        throw Exception(u"The workbook \"" + source_ + u"\" cannot be read: " +
                        UnicodeString::fromUtf8(reason));
    }

    // One part of the package, unpacked within the size bounds; false when the package lacks it.
    bool entry(const std::string& name, std::vector<char>& data) {
        zip_int64_t index = zip_name_locate(zip_, name.c_str(), ZIP_FL_NOCASE);
        if (index < 0)
            return false;
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(zip_, zip_uint64_t(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
            fail(name + ": damaged entry");
        if (st.size > zip_uint64_t(MaxEntryBytes) || int64_t(st.size) + total_ > MaxTotalBytes)
            fail(name + ": the entry unpacks to more than the reader accepts");
        zip_file_t* file = zip_fopen_index(zip_, zip_uint64_t(index), 0);
        if (!file)
            fail(name + ": " + zip_strerror(zip_));
        data.resize(size_t(st.size));
        zip_uint64_t got = 0;
        zip_int64_t n = 0;
        while (got < st.size && (n = zip_fread(file, data.data() + got, st.size - got)) > 0)
            got += zip_uint64_t(n);
        // One more read reaches the end, where the checksum is checked, and tells a lying size.
        char extra;
        if (n >= 0 && got == st.size)
            n = zip_fread(file, &extra, 1);
        std::string error = n < 0 ? zip_file_strerror(file) : "";
        zip_fclose(file);
        if (n < 0)
            fail(name + ": damaged entry (" + error + ")");
        if (got != st.size || n > 0)
            fail(name + ": the entry's size differs from the one it declares");
        total_ += int64_t(st.size);
        return true;
    }

    void parse(const std::string& name, std::vector<char>& data, pugi::xml_document& document) {
        // A value's text lives in its element rather than in a node of its own: fewer nodes to make.
        pugi::xml_parse_result result = document.load_buffer_inplace(
            data.data(), data.size(),
            pugi::parse_default | pugi::parse_ws_pcdata_single | pugi::parse_embed_pcdata);
        if (result)
            return;
        // The parse changed the buffer in place; the part is unpacked again to count its lines.
        std::vector<char> original;
        int line = 1, column = 1;
        if (entry(name, original))
            for (size_t i = 0; i < size_t(result.offset) && i < original.size(); ++i, ++column)
                if (original[i] == '\n') {
                    ++line;
                    column = 0;
                }
        fail(name + ": " + result.description() + " at line " + std::to_string(line) + ", column " +
             std::to_string(column));
    }

    // A package part that must be there, parsed; its buffer lives in data.
    void part(const std::string& name, std::vector<char>& data, pugi::xml_document& document) {
        if (!entry(name, data))
            fail("the package has no part \"" + name + "\"; it is no workbook");
        parse(name, data, document);
    }

    void read(TXLSReadWriteII5& book) {
        std::string workbookPath = "xl/workbook.xml";
        {
            std::vector<char> data;
            pugi::xml_document rels;
            if (entry("_rels/.rels", data)) {
                parse("_rels/.rels", data, rels);
                for (pugi::xml_node r : child(rels, "Relationships").children())
                    if (endsWith(r.attribute("Type").value(), "/officeDocument"))
                        workbookPath = resolve("", r.attribute("Target").value());
            }
        }
        std::string folder = folderOf(workbookPath);
        std::string relsPath = folder + "_rels/" + workbookPath.substr(folder.size()) + ".rels";
        std::vector<char> relsData;
        pugi::xml_document rels;
        part(relsPath, relsData, rels);
        std::map<std::string, std::string> targets;
        std::string sharedStrings;
        for (pugi::xml_node r : child(rels, "Relationships").children()) {
            std::string target = resolve(folder, r.attribute("Target").value());
            targets[r.attribute("Id").value()] = target;
            if (endsWith(r.attribute("Type").value(), "/sharedStrings"))
                sharedStrings = target;
        }

        if (!sharedStrings.empty())
            readSharedStrings(sharedStrings, book);

        std::vector<char> workbookData;
        pugi::xml_document workbook;
        part(workbookPath, workbookData, workbook);
        pugi::xml_node sheets = child(child(workbook, "workbook"), "sheets");
        for (pugi::xml_node s = sheets.first_child(); s; s = s.next_sibling()) {
            if (!is(s, "sheet"))
                continue;
            std::string name = s.attribute("name").value();
            auto target = targets.find(relationId(s));
            if (target == targets.end())
                fail("the sheet \"" + name + "\" names no part");
            std::vector<char> sheetData;
            if (!entry(target->second, sheetData))
                fail("the sheet \"" + name + "\" is missing (" + target->second + ")");
            auto sheet = std::make_unique<TXLSWorksheet>(book);
            sheet->Name = UnicodeString::fromUtf8(name);
            readSheet(target->second, sheetData, *sheet, book);
            book.sheets_.push_back(std::move(sheet));
        }
    }

private:
    void readSharedStrings(const std::string& name, TXLSReadWriteII5& book) {
        std::vector<char> data;
        pugi::xml_document document;
        // A package that names no shared strings, or lacks their part, simply has none.
        if (!entry(name, data))
            return;
        parse(name, data, document);
        pugi::xml_node sst = child(document, "sst");
        // The announced count only sizes the table; a false one cannot ask for more than the part holds.
        size_t announced = sst.attribute("uniqueCount").as_ullong();
        book.textEnds_.reserve(std::min(announced, data.size() / 8));
        book.textBytes_.reserve(data.size() / 2);
        std::string joined;
        for (pugi::xml_node si = sst.first_child(); si; si = si.next_sibling())
            if (is(si, "si"))
                book.addText(stringItem(si, joined));
        sharedCount_ = book.textEnds_.size();
    }

    void readSheet(const std::string& name, std::vector<char>& data, TXLSWorksheet& sheet,
                   TXLSReadWriteII5& book) {
        pugi::xml_document document;
        parse(name, data, document);
        pugi::xml_node sheetData = child(child(document, "worksheet"), "sheetData");
        sheet.reserve(data.size() / 32); // about the smallest a cell with a value takes in the part
        uint32_t nextRow = 0;
        for (pugi::xml_node row = sheetData.first_child(); row; row = row.next_sibling()) {
            if (!is(row, "row"))
                continue;
            uint32_t rowIndex = nextRow;
            if (pugi::xml_attribute r = row.attribute("r")) {
                const char* text = r.value();
                const char* end = text + std::strlen(text);
                uint32_t number = 0;
                auto [ptr, ec] = std::from_chars(text, end, number);
                if (ec != std::errc() || ptr != end || number == 0 || number > MaxRows)
                    fail(name + ": the row number \"" + text + "\" is invalid");
                rowIndex = number - 1;
            }
            nextRow = rowIndex + 1;
            uint32_t nextCol = 0;
            for (pugi::xml_node c = row.first_child(); c; c = c.next_sibling()) {
                if (!is(c, "c"))
                    continue;
                uint32_t col = nextCol;
                uint32_t cellRow = rowIndex;
                // One walk over the attributes finds both that matter.
                const char* reference = nullptr;
                const char* type = "";
                for (pugi::xml_attribute a = c.first_attribute(); a; a = a.next_attribute()) {
                    const char* attribute = a.name();
                    if (attribute[0] == 'r' && attribute[1] == 0)
                        reference = a.value();
                    else if (attribute[0] == 't' && attribute[1] == 0)
                        type = a.value();
                }
                if (reference && !parseReference(reference, col, cellRow))
                    fail(name + ": the cell reference \"" + reference + "\" is invalid");
                if (col >= MaxCols)
                    fail(name + ": too many cells in row " + std::to_string(rowIndex + 1));
                nextCol = col + 1;
                TXLSWorksheet::Cell cell;
                cell.row = cellRow;
                cell.col = uint16_t(col);
                if (readCell(name, c, type, cell, book))
                    sheet.addCell(cell);
            }
        }
        sheet.seal();
    }

    // Fills the cell's value; false for a cell without one.
    bool readCell(const std::string& name, const pugi::xml_node& c, std::string_view type,
                  TXLSWorksheet::Cell& cell, TXLSReadWriteII5& book) {
        if (type == "inlineStr") {
            pugi::xml_node inlineString = child(c, "is");
            if (!inlineString)
                return false;
            cell.type = TXLSCellType::String;
            std::string joined;
            cell.text = book.addText(stringItem(inlineString, joined));
            return true;
        }
        pugi::xml_node v = child(c, "v");
        if (!v)
            return false;
        const char* value = v.child_value();
        if (type == "s") {
            uint32_t index = 0;
            const char* end = value + std::strlen(value);
            auto [ptr, ec] = std::from_chars(value, end, index);
            if (ec != std::errc() || ptr != end || index >= sharedCount_)
                fail(name + ": a cell names the shared string \"" + value + "\", which does not exist");
            cell.type = TXLSCellType::String;
            cell.text = index;
        } else if (type == "str" || type == "d") {
            cell.type = TXLSCellType::String;
            cell.text = book.addText(value);
        } else if (type == "b") {
            cell.type = TXLSCellType::Boolean;
            cell.number = std::strcmp(value, "0") == 0 ? 0.0 : 1.0;
        } else if (type == "e") {
            cell.type = TXLSCellType::Error;
            cell.text = book.addText(value);
        } else {
            const char* end = value + std::strlen(value);
            auto [ptr, ec] = std::from_chars(value, end, cell.number);
            if (ptr != end || value == end || (ec != std::errc() && ec != std::errc::result_out_of_range))
                fail(name + ": the cell value \"" + value + "\" is no number");
            cell.type = TXLSCellType::Number;
        }
        return true;
    }

    zip_t* zip_;
    UnicodeString source_;
    int64_t total_ = 0;
    size_t sharedCount_ = 0;
};

void TXLSReadWriteII5::readArchive(void* archive, const UnicodeString& source) {
    zip_t* zip = static_cast<zip_t*>(archive);
    clear();
    try {
        Reader(zip, source).read(*this);
    } catch (...) {
        zip_discard(zip);
        clear();
        throw;
    }
    zip_discard(zip);
}

namespace {

[[noreturn]] void notAWorkbook(const UnicodeString& source, zip_error_t& error) {
    UnicodeString reason = UnicodeString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    throw Exception(u"The workbook \"" + source + u"\" cannot be read: it is no workbook (" + reason + u")");
}

} // namespace

void TXLSReadWriteII5::Read() {
    int code = 0;
    zip_t* zip = zip_open(Filename.toUtf8().c_str(), ZIP_RDONLY, &code);
    if (!zip) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        notAWorkbook(Filename, error);
    }
    readArchive(zip, Filename);
}

void TXLSReadWriteII5::LoadFromStream(TStream& stream) {
    std::vector<uint8_t> bytes(size_t(stream.Size()));
    stream.SetPosition(0);
    if (!bytes.empty() && stream.Read(bytes.data(), int64_t(bytes.size())) != int64_t(bytes.size()))
        throw Exception(u"The workbook stream cannot be read");
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (!source)
        notAWorkbook(u"(stream)", error);
    zip_t* zip = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!zip) {
        zip_source_free(source);
        notAWorkbook(u"(stream)", error);
    }
    readArchive(zip, u"(stream)");
}
