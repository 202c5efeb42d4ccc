// The component library's XML reader against pugixml on real sheet XML: a worksheet and its shared
// strings as libxlsxwriter writes them for 100,000 rows shaped like a user's data (distinct numbers, long
// unique texts, short repeated ones), unpacked once. Both parse from memory into their trees; each is timed
// with the allocator in its default state (freed memory goes back to the system) and again when it keeps
// its memory.
#include "zk/util/Xml_simple_dom.h"
#include "zk/util/Zk_config.h"

#include "bench/Ratio_reporter.h"

#include <malloc.h>
#include <pugixml.hpp>
#include <xlsxwriter.h>
#include <zip.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {

constexpr int Rows = 100000;

std::string unpack(zip_t* zip, const char* name) {
    zip_stat_t st;
    if (zip_stat(zip, name, 0, &st) != 0)
        throw std::runtime_error(std::string("no part ") + name);
    std::string data(st.size, '\0');
    zip_file_t* file = zip_fopen(zip, name, 0);
    zip_fread(file, data.data(), st.size);
    zip_fclose(file);
    return data;
}

struct Parts {
    std::string sheet, strings;
};

Parts sheetParts() {
    std::string path =
        (std::filesystem::temp_directory_path() / ("xml-bench-" + std::to_string(::getpid()) + ".xlsx"))
            .string();
    lxw_workbook* book = workbook_new(path.c_str());
    lxw_worksheet* ws = workbook_add_worksheet(book, nullptr);
    static const char* const materials[] = {"Concrete C30/37", "Brick", "Timber", "Steel S235", "Gypsum"};
    for (int r = 0; r < Rows; ++r) {
        std::string tag = "EHA" + std::to_string(100000 + r);
        std::string description =
            "Generated element " + std::to_string(r) + " with a description as long as designers write them";
        worksheet_write_string(ws, lxw_row_t(r), 0, tag.c_str(), nullptr);
        worksheet_write_string(ws, lxw_row_t(r), 1, materials[r % 5], nullptr);
        worksheet_write_string(ws, lxw_row_t(r), 2, description.c_str(), nullptr);
        worksheet_write_number(ws, lxw_row_t(r), 3, 1000 + r * 0.137, nullptr);
        worksheet_write_number(ws, lxw_row_t(r), 4, r % 12, nullptr);
        worksheet_write_number(ws, lxw_row_t(r), 5, r * 2.5e-3, nullptr);
        worksheet_write_string(ws, lxw_row_t(r), 6, r % 2 ? "REI 60" : "REI 90", nullptr);
        worksheet_write_number(ws, lxw_row_t(r), 7, 700000 + r * 3, nullptr);
    }
    workbook_close(book);
    zip_t* zip = zip_open(path.c_str(), ZIP_RDONLY, nullptr);
    Parts parts{unpack(zip, "xl/worksheets/sheet1.xml"), unpack(zip, "xl/sharedStrings.xml")};
    zip_close(zip);
    std::filesystem::remove(path);
    return parts;
}

void zk(const std::string& doc) {
    Xml_Tree tree(ZK_config::documentNames());
    if (!tree.parse_memory(doc.data(), doc.size()))
        throw std::runtime_error(tree.error());
    benchmark::DoNotOptimize(tree.count);
}

void pugi_(const std::string& doc) {
    pugi::xml_document d;
    if (!d.load_buffer(doc.data(), doc.size()))
        throw std::runtime_error("pugixml refused the document");
    benchmark::DoNotOptimize(d.first_child());
}

std::vector<bench::Comparison> comparisons(const Parts& parts, bool keepMemory) {
    std::vector<bench::Comparison> list;
    for (auto [what, doc] :
         {std::pair{"worksheet", &parts.sheet}, std::pair{"shared strings", &parts.strings}})
        list.push_back({.name = std::string("XML parse: ") + what + " " +
                                std::to_string(doc->size() / 1000000) + " MB, allocator " +
                                (keepMemory ? "keeping memory" : "default"),
                        .floorName = "pugixml load_buffer",
                        .trim = !keepMemory,
                        .floor = [doc] { pugi_(*doc); },
                        .work = [doc] { zk(*doc); },
                        .coldGoal = 1.6,
                        .warmGoal = 1.6,
                        .bytes = double(doc->size())});
    return list;
}

} // namespace

int main(int argc, char** argv) {
    Parts parts = sheetParts();
    int code = bench::run(argc, argv, comparisons(parts, false));
    // The allocator keeps what is freed: no trimming, no separate mappings for large blocks.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    return code | bench::run(argc, argv, comparisons(parts, true));
}
