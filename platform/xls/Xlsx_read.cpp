// Reading .xlsx: the zip container through libzip; the small parts through pugixml, the sheets and the
// shared strings streamed through expat, so that memory holds the cells kept, not the markup.
#include "platform/win/Atomic_write.h"
#include "platform/xls/XLSReadWriteII5.h"

#include <expat.h>
#include <pugixml.hpp>
#include <zip.h>

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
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

// Whether an element's name is the wanted one, plain or under a prefix; the plain name is tried first.
bool is(const char* own, const char* name) {
    if (sameName(own, name))
        return true;
    const char* colon = std::strchr(own, ':');
    return colon && sameName(colon + 1, name);
}

bool is(const pugi::xml_node& node, const char* name) {
    return node.type() == pugi::node_element && is(node.name(), name);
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

// A value quoted in a message: its start alone when it is long (a hostile one may take megabytes), cut
// at a character's boundary.
std::string excerpt(std::string_view value) {
    constexpr size_t Shown = 40;
    if (value.size() <= Shown)
        return "\"" + std::string(value) + "\"";
    size_t cut = Shown;
    while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80)
        --cut;
    return "\"" + std::string(value.substr(0, cut)) + "...\" (" + std::to_string(value.size()) + " bytes)";
}

// What a number past the range of a double stands for, which std::from_chars leaves unset: the infinity of
// its sign when it is too large ("1e999"), 0 when it is too small; the reader of the figures tells the
// infinity apart. The text is one that from_chars took whole, read again as the C locale reads it.
double beyondRange(const std::string& text) {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return strtod_l(text.c_str(), nullptr, c);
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
    Reader(zip_t* zip, const UnicodeString& source, int64_t heldLimit)
        : zip_(zip), source_(source), keeping_(heldLimit) {}

    [[noreturn]] void fail(const std::string& reason) const {
        throw Exception(u"The workbook \"" + source_ + u"\" cannot be read: " +
                        UnicodeString::fromUtf8(reason));
    }

    // The index of a part and its unpacked size; false when the package lacks it. A part to be held
    // whole must keep within the size bounds; a streamed one may be of any size.
    bool locate(const std::string& name, bool held, zip_uint64_t& index, zip_uint64_t& size,
                zip_uint64_t* packed = nullptr) {
        zip_int64_t found = zip_name_locate(zip_, name.c_str(), ZIP_FL_NOCASE);
        if (found < 0)
            return false;
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(zip_, zip_uint64_t(found), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
            fail(name + ": damaged entry");
        // Other methods unpack to far more than deflate's thousandfold, and no workbook uses them.
        if ((st.valid & ZIP_STAT_COMP_METHOD) && st.comp_method != ZIP_CM_STORE &&
            st.comp_method != ZIP_CM_DEFLATE)
            fail(name + ": the entry is packed by a method that workbooks do not use");
        if (held && (st.size > zip_uint64_t(MaxEntryBytes) || int64_t(st.size) + total_ > MaxTotalBytes))
            fail(name + ": the entry unpacks to more than the reader accepts");
        index = zip_uint64_t(found);
        size = st.size;
        if (packed)
            *packed = st.valid & ZIP_STAT_COMP_SIZE ? st.comp_size : 0;
        return true;
    }

    zip_file_t* open(const std::string& name, zip_uint64_t index) {
        zip_file_t* file = zip_fopen_index(zip_, index, 0);
        if (!file)
            fail(name + ": " + zip_strerror(zip_));
        return file;
    }

    // One part of the package, unpacked whole; false when the package lacks it.
    bool entry(const std::string& name, std::vector<char>& data) {
        zip_uint64_t index = 0;
        zip_stat_t st;
        zip_stat_init(&st);
        if (!locate(name, true, index, st.size))
            return false;
        zip_file_t* file = open(name, index);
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

    // What a streamed part is told: its elements as they open and close, and the text between them. A
    // failure set by a handler stops the parse, and the part fails with it.
    class Handler {
    public:
        virtual ~Handler() = default;
        virtual void start(const char* name, const char** attributes) = 0;
        virtual void end() = 0;
        virtual void text(std::string_view text) = 0;
        // The part's sizes, unpacked and packed, before it is parsed: a hint for reserving what it holds. The
        // packed size bounds the hint, so that a part of little but markup reserves little.
        virtual void sized(uint64_t unpacked, uint64_t packed) {}
        std::string failure;
    };

    // The most of one tag (with its attributes) that the parser may hold: workbooks write tags of some
    // bytes, a long list of ranges in an attribute some kilobytes.
    static constexpr int MaxTagBytes = 4 << 20;

    // Unpacks the part in pieces and feeds each to expat; false when the package lacks it. Each piece is
    // parsed only once the next one was read, so that a damaged entry of one piece (its checksum is checked
    // at its end) is told as damage rather than as whatever its broken markup makes of it.
    bool stream(const std::string& name, Handler& handler) {
        zip_uint64_t index = 0, size = 0, packed = 0;
        if (!locate(name, false, index, size, &packed))
            return false;
        handler.sized(size, packed);
        std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(open(name, index), zip_fclose);
        std::unique_ptr<XML_ParserStruct, void (*)(XML_Parser)> parser(XML_ParserCreate(nullptr),
                                                                       XML_ParserFree);
        if (!parser)
            throw std::bad_alloc();
        XML_Parser p = parser.get();
        XML_SetUserData(p, &handler);
        XML_SetElementHandler(
            p,
            [](void* user, const XML_Char* element, const XML_Char** attributes) {
                auto* h = static_cast<Handler*>(user);
                if (h->failure.empty())
                    h->start(element, attributes);
            },
            [](void* user, const XML_Char*) {
                auto* h = static_cast<Handler*>(user);
                if (h->failure.empty())
                    h->end();
            });
        XML_SetCharacterDataHandler(p, [](void* user, const XML_Char* text, int length) {
            auto* h = static_cast<Handler*>(user);
            if (h->failure.empty())
                h->text(std::string_view(text, size_t(length)));
        });
        // No part of a workbook declares a document type; its entities could only blow the text up.
        XML_SetStartDoctypeDeclHandler(
            p, [](void* user, const XML_Char*, const XML_Char*, const XML_Char*, int) {
                static_cast<Handler*>(user)->failure = "a document type declaration is not accepted";
            });
        auto feed = [&](const char* data, size_t length, bool last) {
            XML_Status status = XML_Parse(p, data, int(length), last);
            // Expat hands text on in pieces but holds a tag whole until its end: what it holds unparsed
            // must stay small, or one endless tag would take the memory that streaming saves.
            int offset = 0, unparsed = 0;
            if (status != XML_STATUS_ERROR && XML_GetInputContext(p, &offset, &unparsed) &&
                unparsed > MaxTagBytes)
                fail(name + ": a tag at line " + std::to_string(XML_GetCurrentLineNumber(p)) +
                     " is longer than the reader accepts (" + std::to_string(MaxTagBytes >> 20) + " MiB)");
            if (handler.failure.empty() && status != XML_STATUS_ERROR)
                return;
            if (!handler.failure.empty())
                fail(name + ": " + handler.failure);
            // Expat counts columns from 0.
            fail(name + ": " + XML_ErrorString(XML_GetErrorCode(p)) + " at line " +
                 std::to_string(XML_GetCurrentLineNumber(p)) + ", column " +
                 std::to_string(XML_GetCurrentColumnNumber(p) + 1));
        };
        constexpr size_t Piece = 1 << 16;
        std::vector<char> held(Piece), incoming(Piece);
        size_t heldLength = 0;
        zip_uint64_t got = 0;
        for (;;) {
            zip_int64_t n = zip_fread(file.get(), incoming.data(), Piece);
            if (n < 0)
                fail(name + ": damaged entry (" + zip_file_strerror(file.get()) + ")");
            got += zip_uint64_t(n);
            if (got > size)
                fail(name + ": the entry's size differs from the one it declares");
            if (n == 0)
                break;
            if (heldLength)
                feed(held.data(), heldLength, false);
            held.swap(incoming);
            heldLength = size_t(n);
        }
        if (got != size)
            fail(name + ": the entry's size differs from the one it declares");
        feed(held.data(), heldLength, true);
        return true;
    }

    // What the workbook keeps of its streamed parts, cells and texts, within the caller's HeldLimit.
    class Keeping {
    public:
        explicit Keeping(int64_t limit) : limit_(uint64_t(std::max<int64_t>(limit, 0))) {}
        // Counts `bytes` more kept; false, counting nothing, when they would pass the bound.
        bool add(uint64_t bytes) {
            if (bytes > room())
                return false;
            held_ += bytes;
            return true;
        }
        // Whether a text being gathered, not yet kept, still fits.
        bool fits(uint64_t gathering) const { return gathering <= room(); }
        // A text costs its bytes and where it ends.
        static uint64_t textCost(size_t bytes) { return bytes + sizeof(uint32_t); }
        std::string refusal() const {
            int shift = limit_ >= (uint64_t(1) << 30) ? 30 : limit_ >= (1u << 20) ? 20 : 10;
            return "the sheets hold more cells and text than the reader keeps (" +
                   std::to_string(limit_ >> shift) +
                   (shift == 30   ? " GiB)"
                    : shift == 20 ? " MiB)"
                                  : " KiB)");
        }

    private:
        uint64_t room() const { return limit_ - held_; }
        uint64_t limit_;
        uint64_t held_ = 0;
    };

    // Elements of the kinds that a streamed part reads, by where they stand.
    enum class Kind { Other, Worksheet, SheetData, Row, Cell, Value, Strings, Item, ItemText, Run, RunText };

    // A string item ("si" or an inline "is"): its one "t", or its runs' "t" joined.
    struct StringItem {
        std::string text, joined;
        bool hasText = false, runHasText = false;
        void clear() {
            text.clear();
            joined.clear();
            hasText = runHasText = false;
        }
        // The kind of a child of the item or of one of its runs.
        Kind child(Kind parent, const char* name) {
            if (parent == Kind::Item && is(name, "t") && !hasText) {
                hasText = true;
                return Kind::ItemText;
            }
            if (parent == Kind::Item && is(name, "r")) {
                runHasText = false;
                return Kind::Run;
            }
            if (parent == Kind::Run && is(name, "t") && !runHasText) {
                runHasText = true;
                return Kind::RunText;
            }
            return Kind::Other;
        }
        void add(Kind at, std::string_view piece) {
            if (at == Kind::ItemText)
                text += piece;
            else if (at == Kind::RunText)
                joined += piece;
        }
        std::string_view value() const { return hasText ? text : joined; }
        size_t gathered() const { return text.size() + joined.size(); }
    };

    class SharedStrings : public Handler {
    public:
        SharedStrings(TXLSReadWriteII5& book, Keeping& keeping) : book_(book), keeping_(keeping) {}
        void sized(uint64_t unpacked, uint64_t packed) override {
            book_.textBytes_.reserve(size_t(std::min(unpacked / 2, packed * 4)));
        }
        void start(const char* name, const char** attributes) override {
            Kind parent = stack_.empty() ? Kind::Other : stack_.back();
            Kind kind = Kind::Other;
            if (stack_.empty() && is(name, "sst")) {
                kind = Kind::Strings;
                // The announced count only sizes the table, and only up to a bound: it may be false.
                for (const char** a = attributes; *a; a += 2)
                    if (std::strcmp(*a, "uniqueCount") == 0)
                        book_.textEnds_.reserve(std::min<size_t>(std::strtoull(a[1], nullptr, 10), 1u << 20));
            } else if (parent == Kind::Strings && is(name, "si")) {
                kind = Kind::Item;
                item_.clear();
            } else if (parent == Kind::Item || parent == Kind::Run) {
                kind = item_.child(parent, name);
            }
            stack_.push_back(kind);
        }
        void end() override {
            if (stack_.back() == Kind::Item) {
                if (keeping_.add(Keeping::textCost(item_.value().size())))
                    book_.addText(item_.value());
                else
                    failure = keeping_.refusal();
            }
            stack_.pop_back();
        }
        void text(std::string_view piece) override {
            if (stack_.empty())
                return;
            item_.add(stack_.back(), piece);
            if (!keeping_.fits(item_.gathered()))
                failure = keeping_.refusal();
        }

    private:
        TXLSReadWriteII5& book_;
        Keeping& keeping_;
        std::vector<Kind> stack_;
        StringItem item_;
    };

    class SheetCells : public Handler {
    public:
        SheetCells(TXLSWorksheet& sheet, TXLSReadWriteII5& book, Keeping& keeping, size_t sharedCount)
            : sheet_(sheet), book_(book), keeping_(keeping), sharedCount_(sharedCount) {}

        // About the smallest a cell with a value takes in the part, and more than a packed cell takes.
        void sized(uint64_t unpacked, uint64_t packed) override {
            sheet_.reserve(size_t(std::min(unpacked / 32, packed / 2)));
        }

        void start(const char* name, const char** attributes) override {
            Kind parent = stack_.empty() ? Kind::Other : stack_.back();
            Kind kind = Kind::Other;
            if (stack_.empty()) {
                kind = is(name, "worksheet") ? Kind::Worksheet : Kind::Other;
            } else if (parent == Kind::Worksheet && is(name, "sheetData") && !sheetDataSeen_) {
                kind = Kind::SheetData;
                sheetDataSeen_ = true;
            } else if (parent == Kind::SheetData && is(name, "row")) {
                kind = Kind::Row;
                beginRow(attributes);
            } else if (parent == Kind::Row && is(name, "c")) {
                kind = Kind::Cell;
                beginCell(attributes);
            } else if (parent == Kind::Cell && is(name, "v") && !hasValue_) {
                kind = Kind::Value;
                hasValue_ = true;
            } else if (parent == Kind::Cell && is(name, "is") && !hasInline_) {
                kind = Kind::Item;
                hasInline_ = true;
            } else if (parent == Kind::Item || parent == Kind::Run) {
                kind = inline_.child(parent, name);
            }
            stack_.push_back(kind);
        }

        void end() override {
            if (stack_.back() == Kind::Cell && failure.empty())
                endCell();
            stack_.pop_back();
        }

        void text(std::string_view piece) override {
            if (stack_.empty())
                return;
            if (stack_.back() == Kind::Value)
                value_ += piece;
            else
                inline_.add(stack_.back(), piece);
            if (!keeping_.fits(value_.size() + inline_.gathered()))
                failure = keeping_.refusal();
        }

    private:
        void beginRow(const char** attributes) {
            uint32_t rowIndex = nextRow_;
            for (const char** a = attributes; *a; a += 2) {
                if (std::strcmp(*a, "r") != 0)
                    continue;
                const char* text = a[1];
                const char* end = text + std::strlen(text);
                uint32_t number = 0;
                auto [ptr, ec] = std::from_chars(text, end, number);
                if (ec != std::errc() || ptr != end || number == 0 || number > MaxRows) {
                    failure = "the row number " + excerpt(text) + " is invalid";
                    return;
                }
                rowIndex = number - 1;
            }
            if (rowIndex >= MaxRows) {
                failure = "the sheet holds more rows than a sheet can (" + std::to_string(MaxRows) + ")";
                return;
            }
            row_ = rowIndex;
            nextRow_ = rowIndex + 1;
            nextCol_ = 0;
        }

        void beginCell(const char** attributes) {
            uint32_t col = nextCol_;
            uint32_t cellRow = row_;
            const char* reference = nullptr;
            type_.clear();
            for (const char** a = attributes; *a; a += 2) {
                if (std::strcmp(*a, "r") == 0)
                    reference = a[1];
                else if (std::strcmp(*a, "t") == 0)
                    type_ = a[1];
            }
            if (reference && !parseReference(reference, col, cellRow)) {
                failure = "the cell reference " + excerpt(reference) + " is invalid";
                return;
            }
            if (col >= MaxCols) {
                failure = "too many cells in row " + std::to_string(row_ + 1);
                return;
            }
            nextCol_ = col + 1;
            cell_ = TXLSWorksheet::Cell();
            cell_.row = cellRow;
            cell_.col = uint16_t(col);
            hasValue_ = hasInline_ = false;
            value_.clear();
            inline_.clear();
        }

        // Counts the cell and its text as kept; false, with the failure set, past the bound.
        bool keep(size_t textBytes) {
            if (keeping_.add(sizeof(TXLSWorksheet::Cell) + textBytes))
                return true;
            failure = keeping_.refusal();
            return false;
        }

        // Fills the cell's value and keeps the cell; a cell without a value is left out.
        void endCell() {
            bool inlineText = type_ == "inlineStr";
            if (inlineText ? !hasInline_ : !hasValue_)
                return;
            if (inlineText || type_ == "str" || type_ == "d" || type_ == "e") {
                std::string_view text = inlineText ? inline_.value() : std::string_view(value_);
                if (!keep(Keeping::textCost(text.size())))
                    return;
                cell_.type = type_ == "e" ? TXLSCellType::Error : TXLSCellType::String;
                cell_.text = book_.addText(text);
                sheet_.addCell(cell_);
                return;
            }
            if (!keep(0))
                return;
            if (type_ == "s") {
                uint32_t index = 0;
                const char* end = value_.data() + value_.size();
                auto [ptr, ec] = std::from_chars(value_.data(), end, index);
                if (ec != std::errc() || ptr != end || index >= sharedCount_) {
                    failure = "a cell names the shared string " + excerpt(value_) + ", which does not exist";
                    return;
                }
                cell_.type = TXLSCellType::String;
                cell_.text = index;
            } else if (type_ == "b") {
                cell_.type = TXLSCellType::Boolean;
                cell_.number = value_ == "0" ? 0.0 : 1.0;
            } else {
                const char* begin = value_.data();
                const char* end = begin + value_.size();
                auto [ptr, ec] = std::from_chars(begin, end, cell_.number);
                if (ptr != end || begin == end ||
                    (ec != std::errc() && ec != std::errc::result_out_of_range)) {
                    failure = "the cell value " + excerpt(value_) + " is no number";
                    return;
                }
                if (ec == std::errc::result_out_of_range)
                    cell_.number = beyondRange(value_);
                cell_.type = TXLSCellType::Number;
            }
            sheet_.addCell(cell_);
        }

        TXLSWorksheet& sheet_;
        TXLSReadWriteII5& book_;
        Keeping& keeping_;
        size_t sharedCount_;
        std::vector<Kind> stack_;
        bool sheetDataSeen_ = false;
        uint32_t row_ = 0, nextRow_ = 0, nextCol_ = 0;
        TXLSWorksheet::Cell cell_;
        std::string type_, value_;
        bool hasValue_ = false, hasInline_ = false;
        StringItem inline_;
    };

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
            auto sheet = std::make_unique<TXLSWorksheet>(book);
            sheet->Name = UnicodeString::fromUtf8(name);
            SheetCells cells(*sheet, book, keeping_, sharedCount_);
            if (!stream(target->second, cells))
                fail("the sheet \"" + name + "\" is missing (" + target->second + ")");
            sheet->seal();
            book.sheets_.push_back(std::move(sheet));
        }
    }

private:
    void readSharedStrings(const std::string& name, TXLSReadWriteII5& book) {
        // A package that names no shared strings, or lacks their part, simply has none.
        SharedStrings strings(book, keeping_);
        stream(name, strings);
        sharedCount_ = book.textEnds_.size();
    }

    zip_t* zip_;
    UnicodeString source_;
    int64_t total_ = 0; // bytes of the parts held whole
    Keeping keeping_;
    size_t sharedCount_ = 0;
};

void TXLSReadWriteII5::readArchive(void* archive, const UnicodeString& source) {
    zip_t* zip = static_cast<zip_t*>(archive);
    clear();
    try {
        Reader(zip, source, HeldLimit).read(*this);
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
    std::string path = Filename.toUtf8();
    // A device or a pipe would be read forever, or block; only a file is a workbook.
    if (std::string kind = win::notRegularFile(path); !kind.empty()) {
        clear();
        throw Exception(u"The workbook \"" + Filename + u"\" cannot be read: " +
                        UnicodeString::fromUtf8(kind));
    }
    int code = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_RDONLY, &code);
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
