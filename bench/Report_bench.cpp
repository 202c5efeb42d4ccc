// A report with 8 columns (two grouped, two aggregated) over a model shaped like a user's: the first run
// after a model load of 100,000 objects against the bare host calls that it makes, on one thread; and the
// workbook write of 1,000,000 objects against libxlsxwriter writing the same cells with the same formats.
#include "objects/info/Object_info.h"
#include "platform/pelorin/Host.h"
#include "plugin/frame/Host_api.h"
#include "report/engine/Excel_writer.h"

#include "bench/Bench_host.h"
#include "bench/Ratio_reporter.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <xlsxwriter.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace {

constexpr int RunObjects = 100000;
constexpr int WriteObjects = 1000000;

// A model load: another model of the same shape (so that its numbers are new to the string pool), with
// two material layers per object; the store reads the new model's ids.
int32_t loadModel(int objects, int properties, bool identifiers = false) {
    static int32_t id = [] {
        int32_t plugin = bench::startHost();
        objects::info().setPluginId(plugin);
        return plugin;
    }();
    static int seed = 0;
    pelorin::Model& model = pelorin::host().model;
    model.clear();
    for (uint64_t object : bench::addObjects(model, objects, properties, ++seed)) {
        model.addMaterial(object, u"Brick", 0.2);
        model.addMaterial(object, object % 2 ? u"Plaster" : u"Wood", 0.01);
        if (identifiers) // an IFC GlobalId's 22 characters
            model.find(object)->globalId =
                model.texts().store(u"3vB2YO$MX4" + bench::wide(std::to_string(100000000000 + object)));
    }
    objects::info().readModel();
    return id;
}

void defineReport(exporter::Exporter& report) {
    using exporter::Column;
    report.columns.clear();
    auto add = [&](UnicodeString name, int32_t kind = Column::PropertyColumn) -> Column& {
        return report.columns.append(std::make_unique<Column>(std::move(name), u"", kind));
    };
    add(u"Material").Grouping = true;
    add(u"IfcEntity").Grouping = true;
    add(u"Name");
    // Summed, in the unit Pelorin gives, so that the sums are numbers.
    for (const char16_t* name : {u"Area", u"Length"}) {
        Column& sum = add(name);
        sum.Aggregation = true;
        sum.unit.Name = std::string("m");
        sum.unit.OriginalName = sum.unit.Name;
    }
    add(u"FireRating");
    add(u"Description");
    add(u"", Column::MaterialsColumn);
    add(u"", Column::LayerColumn).Index = 1;
}

// The default report's columns: the entity (grouped), the name and the object link, whose cells past the
// 65,530 links a worksheet keeps are written as plain text.
void defineLinkReport(exporter::Exporter& report) {
    report.setDefaultColumns();
}

// The host calls of one run: the path, and per object its properties and its materials (count, then
// records), which the materials and layer columns share. No rule gives a colour, so the model's tree is
// not read.
void hostCallsOfARun(int32_t id) {
    benchmark::DoNotOptimize(get_loaded_ifc_path(id));
    static std::vector<viewer::PropertySetData> properties(1000);
    std::vector<viewer::Material3> materials;
    for (uint64_t object : objects::info().allIds) {
        benchmark::DoNotOptimize(get_object_properties(id, object, 0, properties.data(), 1000));
        int32_t n = get_object_materials3(id, object, nullptr, 0);
        materials.resize(size_t(n));
        get_object_materials3(id, object, materials.data(), n);
    }
}

// libxlsxwriter alone: the cells, formats and outline levels that the writer built, written directly in
// the library's constant-memory mode (rows in order, texts in their cells), as the writer writes them.
void writeDirectly(const TXLSReadWriteII5& book, const std::string& path) {
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* out = workbook_new_opt(path.c_str(), &options);
    lxw_worksheet* ws = workbook_add_worksheet(out, nullptr);
    const TXLSWorksheet& sheet = *book.Sheets(0);
    std::vector<lxw_format*> formats;
    auto formatOf = [&](uint32_t index) -> lxw_format* {
        if (index >= formats.size())
            formats.resize(index + 1, nullptr);
        if (!formats[index]) {
            const TXLSCellFormat& f = book.format(index);
            lxw_format* format = workbook_add_format(out);
            format_set_pattern(format, LXW_PATTERN_SOLID);
            format_set_fg_color(format, f.fill);
            format_set_font_color(format, f.fontColor);
            if (f.bold)
                format_set_bold(format);
            format_set_border(format, LXW_BORDER_THIN);
            format_set_border_color(format, f.borderColor[0]);
            formats[index] = format;
        }
        return formats[index];
    };
    TXLSWorksheet& rows = const_cast<TXLSWorksheet&>(sheet);
    const auto& written = sheet.WrittenRows();
    for (size_t r = 0; r < written.size(); ++r) {
        if (int level = rows.Rows(int(r)).OutlineLevel()) {
            lxw_row_col_options options{0, uint8_t(level), 0};
            worksheet_set_row_opt(ws, lxw_row_t(r), LXW_DEF_ROW_HEIGHT, nullptr, &options);
        }
        for (const TXLSWorksheet::WrittenCell& cell : written[r]) {
            lxw_format* format = formatOf(cell.format);
            if (cell.type == TXLSCellType::String && cell.link)
                worksheet_write_url_opt(ws, lxw_row_t(r), cell.col, cell.link, format, cell.text, nullptr);
            else if (cell.type == TXLSCellType::String)
                worksheet_write_string(ws, lxw_row_t(r), cell.col, cell.text, format);
            else if (cell.type == TXLSCellType::Number)
                worksheet_write_number(ws, lxw_row_t(r), cell.col, cell.number, format);
            else
                worksheet_write_blank(ws, lxw_row_t(r), cell.col, format);
        }
    }
    workbook_close(out);
}

} // namespace

int main(int argc, char** argv) {
    int32_t id = 0;
    exporter::Exporter runReport;
    defineReport(runReport);
    // The write's report is run once, over the large model, before its first side is timed.
    exporter::Exporter writeReport;
    std::unique_ptr<exporter::Excel> ran;
    std::filesystem::path folder = std::filesystem::temp_directory_path();
    std::string direct =
        (folder / ("metrolis-bench-direct-" + std::to_string(::getpid()) + ".xlsx")).string();
    std::string ours = (folder / ("metrolis-bench-report-" + std::to_string(::getpid()) + ".xlsx")).string();
    exporter::Exporter linkReport;
    std::unique_ptr<exporter::Excel> linked;
    std::vector<bench::Comparison> comparisons = {
        {.name = "report run: 100,000 objects, 8 columns, first run after a model load",
         .floorName = "the run's host calls on one thread",
         .setUp = [&] { id = loadModel(RunObjects, 20); },
         .floor = [&] { hostCallsOfARun(id); },
         .work = [&] { runReport.run(); },
         .coldGoal = 2,
         .warmGoal = 1.5},
        {.name = "report workbook write: 1,000,000 objects",
         .floorName = "libxlsxwriter writing the same cells",
         .setUp =
             [&] {
                 if (ran)
                     return;
                 loadModel(WriteObjects, 10);
                 defineReport(writeReport);
                 writeReport.run();
                 ran = std::make_unique<exporter::Excel>(writeReport);
                 if (!ran->write(win::fromUtf8(ours)))
                     throw std::runtime_error("the report was not written");
             },
         .floor = [&] { writeDirectly(*ran->workbook, direct); },
         .work =
             [&] {
                 exporter::Excel excel(writeReport);
                 benchmark::DoNotOptimize(excel.write(win::fromUtf8(ours)));
             },
         .coldGoal = 1.1,
         .warmGoal = 1.1,
         .peakGoalMb = 1536},
        {.name = "report workbook write with object links: 1,000,000 objects",
         .floorName = "libxlsxwriter writing the same cells and links",
         .setUp =
             [&] {
                 if (linked)
                     return;
                 ran.reset(); // the write above holds its workbook and its report's rows
                 writeReport.sheet.reset();
                 loadModel(WriteObjects, 2, true);
                 defineLinkReport(linkReport);
                 linkReport.run();
                 linked = std::make_unique<exporter::Excel>(linkReport);
                 if (!linked->write(win::fromUtf8(ours)))
                     throw std::runtime_error("the report was not written");
             },
         .floor = [&] { writeDirectly(*linked->workbook, direct); },
         .work =
             [&] {
                 exporter::Excel excel(linkReport);
                 benchmark::DoNotOptimize(excel.write(win::fromUtf8(ours)));
             },
         // What this write must hold is bounded: its time is the write's above, with links.
         .peakGoalMb = 500},
    };
    int code = bench::run(argc, argv, comparisons);
    std::filesystem::remove(direct);
    std::filesystem::remove(ours);
    return code;
}
