// A report over a host model of 100,000 objects with 8 columns (two grouped, two aggregated): the run
// timed against the bare host calls that it makes, and the workbook write timed against libxlsxwriter
// writing the same cells with the same formats directly; the ratios and the peak memory are printed.
#include "objects/info/Object_info.h"
#include "platform/pelorin/Host.h"
#include "plugin/frame/Host_api.h"
#include "report/engine/Excel_writer.h"

#include "bench/Bench_host.h"
#include "bench/Floor_compare.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <xlsxwriter.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace {

constexpr int Objects = 100000;

UnicodeString number(int i) {
    std::string text = std::to_string(i);
    return UnicodeString(text.begin(), text.end());
}

int32_t setUpModel() {
    static int32_t pluginId = [] {
        int32_t id = bench::startHost();
        pelorin::Model& model = pelorin::host().model;
        for (int i = 0; i < Objects; ++i) {
            pelorin::ObjectSpec spec;
            spec.entity = i % 3 ? u"IfcWall" : u"IfcSlab";
            spec.name = u"Object " + number(i % 5000);
            uint64_t object = model.add(spec);
            auto& set = model.addPropertySet(object, u"Pset_Bench");
            model.addText(set, u"Storey", u"Storey " + number(i % 12));
            model.addReal(set, u"Cost", (i % 100) * 0.25, "EUR");
            model.addReal(set, u"Area", (i % 40) * 0.5, "m2");
            model.addText(set, u"Fire", i % 2 ? u"REI60" : u"REI90");
            for (int p = 0; p < 10; ++p)
                model.addInteger(set, u"Extra" + number(p), p);
            model.addMaterial(object, u"Brick", 0.2);
            model.addMaterial(object, i % 2 ? u"Plaster" : u"Wood", 0.01);
        }
        objects::info().setPluginId(id);
        objects::info().readModel();
        return id;
    }();
    return pluginId;
}

void defineReport(exporter::Exporter& report) {
    using exporter::Column;
    report.columns.clear();
    auto add = [&](UnicodeString name, int32_t kind = Column::PropertyColumn) -> Column& {
        return report.columns.append(std::make_unique<Column>(std::move(name), u"", kind));
    };
    add(u"Storey").Grouping = true;
    add(u"IfcEntity").Grouping = true;
    add(u"Name");
    // In the units Pelorin gives, so that the sums are numbers.
    Column& cost = add(u"Cost");
    cost.Aggregation = true;
    cost.unit.OriginalName = cost.unit.Name = "EUR";
    Column& area = add(u"Area");
    area.Aggregation = true;
    area.unit.OriginalName = area.unit.Name = "m2";
    add(u"Fire");
    add(u"", Column::MaterialsColumn);
    add(u"", Column::LayerColumn).Index = 1;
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

void BM_ReportRun(benchmark::State& state) {
    int32_t id = setUpModel();
    exporter::Exporter report;
    defineReport(report);
    bench::compareWithFloor(
        state, [&] { hostCallsOfARun(id); }, [&] { report.run(); });
    state.counters["rows"] = report.sheet.rowCount();
}

// libxlsxwriter alone: the cells, formats and outline levels that the writer built, written directly.
void writeDirectly(const TXLSReadWriteII5& book, const std::string& path) {
    lxw_workbook* out = workbook_new(path.c_str());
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
            if (cell.type == TXLSCellType::String)
                worksheet_write_string(ws, lxw_row_t(r), cell.col, book.writtenText(cell.text).data(),
                                       format);
            else if (cell.type == TXLSCellType::Number)
                worksheet_write_number(ws, lxw_row_t(r), cell.col, cell.number, format);
            else
                worksheet_write_blank(ws, lxw_row_t(r), cell.col, format);
        }
    }
    workbook_close(out);
}

void BM_WorkbookWrite(benchmark::State& state) {
    setUpModel();
    exporter::Exporter report;
    defineReport(report);
    report.run();
    std::filesystem::path folder = std::filesystem::temp_directory_path();
    std::string direct = (folder / "metrolis-bench-direct.xlsx").string();
    UnicodeString ours = win::fromUtf8((folder / "metrolis-bench-report.xlsx").string());
    exporter::Excel first(report);
    first.write(ours);
    bench::compareWithFloor(
        state, [&] { writeDirectly(*first.workbook, direct); },
        [&] {
            exporter::Excel excel(report);
            benchmark::DoNotOptimize(excel.write(ours));
        });
    std::filesystem::remove(direct);
    std::filesystem::remove(win::toUtf8(ours));
}

BENCHMARK(BM_ReportRun)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WorkbookWrite)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
