#include "platform/xls/Xlsx_check.h"

#include <expat.h>
#include <zip.h>

#include <memory>
#include <set>
#include <vector>

namespace xlsx {

namespace {

struct ZipCloser {
    void operator()(zip_t* zip) const { zip_discard(zip); }
};
struct FileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
struct ParserFree {
    void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};

bool isXml(const std::string& name) {
    return name.ends_with(".xml") || name.ends_with(".rels");
}

// Unpacks the part whole, through the XML parser where it is XML; empty when whole.
std::string damageOfPart(zip_t* zip, zip_uint64_t index, const std::string& name, std::vector<char>& buffer) {
    std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(zip, index, 0));
    if (!file)
        return "its part " + name + " cannot be opened: " + zip_strerror(zip);
    std::unique_ptr<std::remove_pointer_t<XML_Parser>, ParserFree> parser;
    if (isXml(name))
        parser.reset(XML_ParserCreate(nullptr));
    for (;;) {
        zip_int64_t got = zip_fread(file.get(), buffer.data(), buffer.size());
        if (got < 0)
            return "its part " + name + " is damaged: " + zip_file_strerror(file.get());
        bool last = got == 0;
        if (parser && XML_Parse(parser.get(), buffer.data(), int(got), last) == XML_STATUS_ERROR)
            return "its part " + name + " is incomplete: " + XML_ErrorString(XML_GetErrorCode(parser.get()));
        if (last)
            return {};
    }
}

} // namespace

std::string damageOfWritten(const std::string& path, size_t sheets) {
    int code = 0;
    std::unique_ptr<zip_t, ZipCloser> zip(zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code));
    if (!zip) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        std::string why = "it is no whole zip archive: " + std::string(zip_error_strerror(&error));
        zip_error_fini(&error);
        return why;
    }
    std::set<std::string> missing = {"[Content_Types].xml", "_rels/.rels", "xl/workbook.xml",
                                     "xl/_rels/workbook.xml.rels"};
    for (size_t sheet = 1; sheet <= sheets; ++sheet)
        missing.insert("xl/worksheets/sheet" + std::to_string(sheet) + ".xml");
    std::vector<char> buffer(size_t(1) << 16);
    zip_int64_t entries = zip_get_num_entries(zip.get(), 0);
    for (zip_int64_t i = 0; i < entries; ++i) {
        const char* name = zip_get_name(zip.get(), zip_uint64_t(i), 0);
        if (!name)
            return "its part " + std::to_string(i + 1) + " has no name";
        std::string damage = damageOfPart(zip.get(), zip_uint64_t(i), name, buffer);
        if (!damage.empty())
            return damage;
        missing.erase(name);
    }
    if (!missing.empty())
        return "its part " + *missing.begin() + " is missing";
    return {};
}

} // namespace xlsx
