// The main job done with the keyboard alone, as a user without a mouse does it in Pelorin: the workbook
// imported, three selections linked to three rows in the attribution dialog (Down, Up and Enter) and a
// fourth left unlinked with Esc, the quantities measured, and the report made in the report dialog: the
// scope, two columns added through the chooser, grouping and a sum switched with Space, the gradient
// editor opened with F2, its stops coloured and extended and its presets' menu opened with Ctrl+G, the
// columns page's colour commands and popup menu, a column taken by typing and Enter alone, the preview's
// commands, and the workbook written with Ctrl+E. Pelorin's own ribbon buttons are reached by their names; no
// window of the plug-in is clicked.
#include "tests/support/Run_host.h"

#include <zip.h>

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using testing_support::runHost;

namespace {

std::string fill(std::string text, const std::vector<std::pair<std::string, std::string>>& values) {
    for (const auto& [name, value] : values)
        for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + value.size()))
            text.replace(at, name.size(), value);
    return text;
}

// One entry of a zip archive, empty when it is missing.
std::string zipEntry(const std::string& archivePath, const char* name) {
    int error = 0;
    zip_t* archive = zip_open(archivePath.c_str(), ZIP_RDONLY, &error);
    if (!archive)
        return {};
    std::string text;
    zip_stat_t stat;
    if (zip_stat(archive, name, 0, &stat) == 0) {
        if (zip_file_t* file = zip_fopen(archive, name, 0)) {
            text.resize(stat.size);
            zip_fread(file, text.data(), stat.size);
            zip_fclose(file);
        }
    }
    zip_close(archive);
    return text;
}

// The lines printed between one echoed marker and the next.
std::string section(const std::string& out, const std::string& marker) {
    size_t from = out.find("== " + marker + "\n");
    if (from == std::string::npos)
        return {};
    from += marker.size() + 4;
    size_t to = out.find("== ", from);
    return out.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

const char* const KeyboardScript = R"(shell nolaunch
model {SOURCE}/examples/house.ifc
answer open {SOURCE}/examples/data.xlsx
click Import
# The south and east walls: the first row, after Down and back Up, confirmed with Enter.
select 4294967396 4294967397
click Metrolis
key FormManualAdd Down Up Enter
# The north and west walls: the second row.
select 4294967398 4294967399
click Metrolis
key FormManualAdd Down Enter
# The two slabs: the third row.
select 4294967426 4294967427
click Metrolis
key FormManualAdd Down Down Enter
# The front door: Esc closes the dialog and links nothing.
select 4294967408
click Metrolis
key FormManualAdd Down Down Down Esc
select type IfcWall
measure area
click Measure
select 4294967426 4294967427
measure volume
click Measure
echo == south wall
properties 4294967396
echo == north wall
properties 4294967398
echo == slab
properties 4294967426
echo == door
properties 4294967408
echo == report
select 4294967396 4294967397 4294967398 4294967399 4294967426 4294967427
click Report
# The scope is one tab stop: Right twice takes Selected, Tab goes on into the columns.
key formExport Right Right Tab
# Insert opens the chooser, and Esc closes it without a column. Then again: Tab to "Show only available
# properties", Space, Shift+Tab back to the list, whose typing is the filter; Enter takes the hit.
key formExport Insert
key "Add Columns" Esc
key formExport Insert
key "Add Columns" Tab Tab Space Shift+Tab Shift+Tab
key "Add Columns" d e s c r i p t i o n
key "Add Columns" Enter
# The new fourth row: Space in its Group cell.
key formExport Down Down Down Right Right Right Space
key formExport Insert
key "Add Columns" Ctrl+Backspace c o 2 Down Enter
# The fifth row, CO2 Total: Space in its Sum cell, F2 in its Colour cell opens the gradient editor.
key formExport Down Right Space Right Right F2
# The editor opens on its stops: the first stop blue, the last red, then a new first stop.
answer color 0000FF
key formGradient Right F2
answer color FF0000
key formGradient Down F2
key formGradient Up Insert
# Its presets and random colours: Ctrl+G opens their menu, Esc closes it with the stops kept.
key formGradient Ctrl+G
echo == gradient menu
windows
key popupGradient Esc
echo == stops
accessible formGradient grid
snapshot formGradient "{FOLDER}/gradient.png"
key formGradient Enter
# The columns page's commands: the model coloured by the current column (Ctrl+U), its colours restored
# (Ctrl+Shift+U), and its popup menu by Apps, closed by Esc.
key formExport Ctrl+U
echo == column colours
colors
key formExport Ctrl+Shift+U
key formExport Apps
echo == columns menu
windows
key popup Esc
# The chooser by typing and Enter alone: the filter cleared and typed, the hit taken.
key formExport Insert
key "Add Columns" Ctrl+Backspace u n i t Enter
echo == columns
accessible formColumns grid
echo == preview
key formExport Ctrl+Shift+Right
snapshot formExport "{FOLDER}/preview.png"
# The preview's commands: the popup menu by Shift+F10 (Esc closes it), the model coloured by Ctrl+U,
# the selection in the model switched on and off, the defaults restored.
key formExport Shift+F10
key popupMenu Esc
key formExport Ctrl+U
echo == coloured
colors
key formExport Ctrl+Shift+A Ctrl+Shift+A Ctrl+Shift+D
answer save "{WORKBOOK}"
key formExport Ctrl+E
shell
)";

TEST(KeyboardEndToEnd, TheMainJobWithTheKeyboardAlone) {
    fs::path folder = testing_support::scratchFolder("keyboard-e2e");
    std::string workbook = (folder / "keyboard report.xlsx").string();
    std::string script =
        fill(KeyboardScript,
             {{"{SOURCE}", METROLIS_SOURCE_DIR}, {"{FOLDER}", folder.string()}, {"{WORKBOOK}", workbook}});
    auto run = runHost(script, {}, {"XDG_DATA_HOME=" + (folder / "home").string()});
    ASSERT_EQ(run.status, 0) << run.err << run.out;

    // Each selection has its row, measured; the door was left as it was.
    const struct {
        const char* object;
        std::vector<std::string> lines;
    } linked[] = {
        {"south wall", {"Metrolis\tBCCA\tEFH010", "Metrolis\tQuantity\t21\t"}},
        {"north wall", {"Metrolis\tBCCA\tEFH020", "Metrolis\tQuantity\t21\t"}},
        {"slab", {"Metrolis\tBCCA\tEHS010", "Metrolis\tDescription\tReinforced concrete slab"}},
    };
    for (const auto& l : linked)
        for (const std::string& line : l.lines)
            EXPECT_NE(section(run.out, l.object).find(line), std::string::npos)
                << l.object << ": " << line << "\n"
                << run.out;
    EXPECT_EQ(section(run.out, "door").find("Metrolis"), std::string::npos) << section(run.out, "door");

    // The gradient editor: the model's smallest and largest CO2 totals, and before them the new first
    // stop, which took the smallest value rather than none; the old first stop is spread between them.
    std::string stops = section(run.out, "stops");
    EXPECT_NE(stops.find("\"GridGradient\" table, focused"), std::string::npos) << stops;
    for (const char* line : {"1002: \"0.60672\"", "2002: \"2.21136\"", "3002: \"3.816\"", "4003: \"+ Add\""})
        EXPECT_NE(stops.find(line), std::string::npos) << line << "\n" << stops;
    EXPECT_NE(section(run.out, "gradient menu").find("name=\"popupGradient\""), std::string::npos)
        << section(run.out, "gradient menu");
    EXPECT_NE(section(run.out, "column colours").find("4294967396\t0x"), std::string::npos)
        << "Ctrl+U on the columns page coloured the walls";
    EXPECT_NE(section(run.out, "columns menu").find("name=\"popup\""), std::string::npos)
        << section(run.out, "columns menu");
    EXPECT_NE(section(run.out, "columns").find("\"Unit\""), std::string::npos) << section(run.out, "columns");
    EXPECT_TRUE(fs::exists(folder / "gradient.png"));
    EXPECT_TRUE(fs::exists(folder / "preview.png"));
    EXPECT_NE(section(run.out, "coloured").find("4294967396\t0x"), std::string::npos)
        << "Ctrl+U coloured the walls";

    // The workbook: written, given to the shell, grouped by the linked rows' descriptions with the CO2
    // totals summed; the unlinked door is not in the selection.
    EXPECT_NE(run.out.find("open " + workbook + "\n"), std::string::npos) << run.out;
    ASSERT_TRUE(fs::exists(workbook)) << run.out;
    std::string sheet =
        zipEntry(workbook, "xl/worksheets/sheet1.xml") + zipEntry(workbook, "xl/sharedStrings.xml");
    for (const char* text : {"\u2211 CO2 Total", "Brick wall, 24 cm", "Concrete block wall, 20 cm",
                             "Reinforced concrete slab", "Wall South", "Ground Slab", "<v>1.0752</v>"})
        EXPECT_NE(sheet.find(text), std::string::npos) << text;
    EXPECT_EQ(sheet.find("Front Door"), std::string::npos);
}

} // namespace
