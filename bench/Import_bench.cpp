// The workbook import of a generated 100,000-row data workbook, against the floor: libzip and pugixml
// alone unpacking and parsing the same sheet and shared strings and visiting every cell value. Then the
// import of 1,000,000 rows against 100,000, with shared strings and with inline strings (as a streaming
// writer writes them: a worksheet part of about 500 MB): time and peak memory should grow with the rows,
// ten times. Prints the import's peak heap bytes per row for each workbook, then the comparisons.
#include "data/Import.h"
#include "platform/pelorin/Host.h"
#include "plugin/frame/Host_api.h"
#include "tests/support/Example_workbook.h"

#include "bench/Bench_data.h"
#include "bench/Bench_host.h"
#include "bench/Heap_counter.h"
#include "bench/Ratio_reporter.h"

#include <pugixml.hpp>

#include <cstdio>
#include <cstring>
#include <map>
#include <new>

namespace {

constexpr int Rows = 100000;
constexpr int ManyRows = 1000000;

// A generated data workbook, made once per machine; the name changes with the generator.
std::string workbookPath(int rows = Rows, bool inlineStrings = false) {
    static std::map<std::pair<int, bool>, std::string> made;
    std::string& path = made[{rows, inlineStrings}];
    if (!path.empty())
        return path;
    std::string name = rows == Rows && !inlineStrings ? "metrolis-bench-import-1.xlsx"
                                                      : "metrolis-bench-import-1-" + std::to_string(rows) +
                                                            (inlineStrings ? "-inline.xlsx" : "-shared.xlsx");
    path = (std::filesystem::temp_directory_path() / name).string();
    if (!std::filesystem::exists(path)) {
        std::string partial = path + ".partial";
        bench::writeDataWorkbook(partial, rows, inlineStrings);
        std::filesystem::rename(partial, path);
    }
    return path;
}

struct Plugin {
    Plugin() {
        base.pluginId = bench::startHost();
        load_texts(base.pluginId,
                   UnicodeString::fromUtf8(METROLIS_SOURCE_DIR "/plugin/metrolis_data/lang.en").c_str());
    }
    cpp::PluginBase base{nullptr, u"metrolis"};
};

Plugin& plugin() {
    static Plugin p;
    return p;
}

void importOnce(DataSheet& sheet, int rows = Rows, bool inlineStrings = false) {
    if (!WorkbookImporter(plugin().base, sheet)
             .read(UnicodeString::fromUtf8(workbookPath(rows, inlineStrings))) ||
        sheet.vecDataRows.size() != size_t(rows))
        throw std::runtime_error("the import did not read every row");
}

void importRows(int rows, bool inlineStrings) {
    DataSheet sheet;
    importOnce(sheet, rows, inlineStrings);
    benchmark::DoNotOptimize(sheet.vecDataRows.data());
}

// Many rows against few of the same form: linear is ten times the time and the memory.
bench::Comparison growth(bool inlineStrings) {
    const char* form = inlineStrings ? "inline strings" : "shared strings";
    return {.name = std::string("workbook import: 1,000,000 rows, ") + form,
            .floorName = std::string("100,000 rows, ") + form,
            .floor = [=] { importRows(Rows, inlineStrings); },
            .work = [=] { importRows(ManyRows, inlineStrings); },
            .coldGoal = 12,
            .warmGoal = 12,
            .peakRatioGoal = 12};
}

// The spreadsheet pack's read alone, to tell its share of the import.
void packRead() {
    TXLSReadWriteII5 workbook;
    workbook.Filename = UnicodeString::fromUtf8(workbookPath());
    workbook.Read();
    benchmark::DoNotOptimize(workbook.Sheets(0)->LastRow());
}

std::vector<char> unpack(zip_t* zip, const char* name) {
    zip_stat_t st;
    zip_stat(zip, name, 0, &st);
    std::vector<char> data(st.size);
    zip_file_t* file = zip_fopen(zip, name, 0);
    zip_fread(file, data.data(), st.size);
    zip_fclose(file);
    return data;
}

void floorRead() {
    zip_t* zip = zip_open(workbookPath().c_str(), ZIP_RDONLY, nullptr);
    std::vector<char> strings = unpack(zip, "xl/sharedStrings.xml");
    std::vector<char> sheet = unpack(zip, "xl/worksheets/sheet1.xml");
    zip_close(zip);
    size_t bytes = 0;
    // The reader's parse options, so that both sides build the same tree.
    const unsigned options = pugi::parse_default | pugi::parse_ws_pcdata_single | pugi::parse_embed_pcdata;
    pugi::xml_document stringsDoc;
    stringsDoc.load_buffer_inplace(strings.data(), strings.size(), options);
    for (pugi::xml_node si : stringsDoc.child("sst").children("si"))
        bytes += std::strlen(si.child("t").child_value());
    pugi::xml_document sheetDoc;
    sheetDoc.load_buffer_inplace(sheet.data(), sheet.size(), options);
    for (pugi::xml_node row : sheetDoc.child("worksheet").child("sheetData").children("row"))
        for (pugi::xml_node c : row.children("c"))
            bytes += std::strlen(c.child("v").child_value());
    benchmark::DoNotOptimize(bytes);
}

} // namespace

int main(int argc, char** argv) {
    pugi::set_memory_management_functions(heap::allocate, heap::release);
    plugin();
    for (int rows : {Rows, ManyRows})
        for (bool inlineStrings : {false, true}) {
            workbookPath(rows, inlineStrings);
            DataSheet sheet;
            size_t before = heap::now;
            heap::peak = heap::now;
            importOnce(sheet, rows, inlineStrings);
            std::printf(
                "import of %d rows, %s strings: peak heap %.0f bytes per row, the table keeps %.0f bytes "
                "per row\n",
                rows, inlineStrings ? "inline" : "shared", double(heap::peak - before) / rows,
                double(heap::now - before) / rows);
        }
    auto import = [] {
        DataSheet sheet;
        importOnce(sheet);
        benchmark::DoNotOptimize(sheet.vecDataRows.data());
    };
    return bench::run(argc, argv,
                      {{.name = "workbook import: 100,000 rows",
                        .floorName = "libzip + pugixml visiting every cell",
                        .floor = floorRead,
                        .work = import,
                        .coldGoal = 1.5,
                        .warmGoal = 1.5},
                       {.name = "workbook import: the spreadsheet pack's read alone",
                        .floorName = "libzip + pugixml visiting every cell",
                        .floor = floorRead,
                        .work = packRead},
                       growth(false),
                       growth(true)});
}
