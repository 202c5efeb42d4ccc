// The plug-in's commands and model events over the stand-in host: the manual attribution on the Metrolis
// button with its dialog driven by host script lines as a user drives it, the measure command that
// refreshes the property window and falls back on the manual attribution, and the model load.
#include "platform/pelorin/Host.h"
#include "plugin/Plugin.h"
#include "plugin/frame/Exports.h"
#include "plugin/frame/Host_api.h"
#include "tests/support/Fresh_host.h"
#include "tests/support/Run_host.h"
#include "tests/support/Script_run.h"
#include "windows/Gui_properties.h"
#include "zk/grid/Grid_cell_data.h"

#include <gtest/gtest.h>

extern "C" void on_plugin_load(int32_t, uint8_t, HWND);

namespace {

using pelorin::host;
using testing_support::runScript;

DataRow row(const char16_t* element, const char16_t* code, UnitOfMeasure unit, double co2) {
    DataRow r;
    r.ElementIFC = SharedText(element);
    r.classMetrolis = SharedText(u"Walls");
    r.BCCA = SharedText(code);
    r.uniclass = SharedText(u"Ss_25");
    r.unitOfRef = unit;
    r.Description = SharedText(u"about " + UnicodeString(code));
    r.environmentalImpactCO2 = co2;
    r.environmentalImpactH2O = 2;
    r.environmentalImpactEnergy = 3;
    r.budget = 40;
    return r;
}

class PluginCommands : public ::testing::Test {
protected:
    void SetUp() override {
        static const std::string home = testing_support::scratchFolder("commands-home").string();
        ::setenv("XDG_DATA_HOME", home.c_str(), 1);
        id = testing_support::freshHost("test");
        // This program has no language file beside it: Pelorin's texts are given here.
        auto& texts = host().plugin(id)->texts;
        texts["text.NoData"] = u"No data";
        texts["text.OK"] = u"OK";
        texts["text.Cancel"] = u"Cancel";
        texts["text.ManualAttribution"] = u"Manual attribution";
        texts["txt_noExcelDataQuestionYesNo"] = u"Import a workbook?";
        texts["txt_assigning_data_to_objects"] = u"Assigning";
        texts["btn_metrolis"] = u"Metrolis";
        texts["btn_measure"] = u"Measure";
        plugin = new Plugin(ModuleOfAddress(reinterpret_cast<const void*>(&on_plugin_load)));
        cpp::pluginSingleton = plugin;
        on_plugin_load(id, 0, host().mainWindow());
        addWalls(3);
        host().fireModelLoaded();
        plugin->dataSheet.ExcelPath = SharedText(u"/data/book.xlsx");
        plugin->dataSheet.vecDataRows = {row(u"IfcWall", u"W1", 2, 0.5), row(u"IfcWall", u"W2", 3, 1.25),
                                         row(u"IfcDoor", u"D1", 0, 7)};
    }
    void TearDown() override {
        cpp::dllEntry(nullptr, DLL_PROCESS_DETACH);
        host_api::unbind();
        host().reset();
    }
    void addWalls(int count) {
        pelorin::ObjectSpec spec;
        spec.entity = u"IfcWall";
        for (int i = 0; i < count; ++i)
            walls.push_back(host().model.add(spec));
    }
    std::vector<std::string> callNames() {
        std::vector<std::string> names;
        for (const pelorin::HostCall& c : host().takeCalls())
            if (c.name != "get_text" && c.name != "get_gui_color" && c.name != "get_gui_theme")
                names.push_back(c.name); // leaves out the texts and colours of the dialog's design
        return names;
    }
    std::u16string linkedCode(uint64_t object) {
        const MetrolisDataTab* t = plugin->metrolisMap.find(object);
        return t ? std::u16string(t->BCCA) : u"-";
    }

    Plugin* plugin = nullptr;
    int32_t id = 0;
    std::vector<uint64_t> walls;
};

TEST_F(PluginCommands, ManualAttributionWithoutAWorkbookTheQuestionMayImportOneAndOtherwiseEndsTheCommand) {
    plugin->dataSheet = DataSheet();
    // 6 is Yes: the import runs, and with its open dialog cancelled no workbook is known still.
    for (int32_t answer : {7, 6}) {
        host().messages.clear();
        host().messageAnswers = {answer};
        host().calls.clear();
        auto run = runScript("click Metrolis\n");
        ASSERT_EQ(run.failures, 0) << run.err;
        ASSERT_EQ(host().messages.size(), 1u);
        EXPECT_EQ(host().messages[0].caption, u"metrolis");
        EXPECT_EQ(host().messages[0].text, u"Import a workbook?");
        EXPECT_EQ(host().messages[0].flags, 36u);
        auto names = callNames();
        EXPECT_EQ(std::count(names.begin(), names.end(), "open_file_dialog"), answer == 6 ? 1 : 0);
        EXPECT_EQ(std::count(names.begin(), names.end(), "get_selected"), 0) << "no dialog";
        EXPECT_EQ(plugin->manualAddDialog, nullptr);
    }
}

TEST_F(PluginCommands, TheChosenRowGoesToEverySelectedObjectWithTheHostCallsInOrder) {
    host().selectIds({walls[0], walls[2]});
    host().calls.clear();
    auto run = runScript("click Metrolis\n"
                         "key FormManualAdd Down\n"
                         "press FormManualAdd buttonOk\n");
    ASSERT_EQ(run.failures, 0) << run.err;
    EXPECT_EQ(linkedCode(walls[0]), u"W2");
    EXPECT_EQ(linkedCode(walls[1]), u"-");
    EXPECT_EQ(linkedCode(walls[2]), u"W2");
    EXPECT_EQ(plugin->selectedIds, (std::vector<uint64_t>{walls[0], walls[2]}));
    EXPECT_EQ(plugin->manualAddDialog->Caption(), u"Manual attribution");

    std::vector<std::string> expected = {"clicked_button", "get_selected", "get_selected"};
    for (int object = 0; object < 2; ++object)
        expected.insert(expected.end(), 15, "add_or_change_object_property");
    expected.insert(expected.end(), {"need_save_plx", "invalidate"});
    EXPECT_EQ(callNames(), expected);
    EXPECT_TRUE(host().projectNeedsSave);
    EXPECT_EQ(plugin->propertyWindow->currentTab, plugin->metrolisMap.find(walls[0]));
}

TEST_F(PluginCommands, ManualAttributionCancelledOrOkWithoutADataRowChangesNothing) {
    host().selectIds({walls[0]});
    struct Case {
        const char* lines;
        bool emptyTable;
    } cases[] = {
        {"key FormManualAdd Esc\n", false},
        {"press FormManualAdd buttonCancel\n", false},
        {"", false}, // the user closes the window
        {"press FormManualAdd buttonOk\n", true},
    };
    for (const Case& c : cases) {
        if (c.emptyTable)
            plugin->dataSheet.vecDataRows.clear();
        host().calls.clear();
        auto run = runScript(std::string("click Metrolis\n") + c.lines);
        ASSERT_EQ(run.failures, 0) << c.lines << run.err;
        auto names = callNames();
        EXPECT_EQ(names.back(), "get_selected") << c.lines;
        EXPECT_TRUE(plugin->metrolisMap.mapMetrolis.empty()) << c.lines;
        EXPECT_FALSE(host().projectNeedsSave) << c.lines;
    }
}

TEST_F(PluginCommands, ManualAttributionByADoubleClickOnARowConfirmsThatRow) {
    host().selectIds({walls[1]});
    // The dialog exists after its first use; the grid tells where its third row lies.
    runScript("click Metrolis\nkey FormManualAdd Esc\n");
    TRect cell = plugin->manualAddDialog->gridManualAdd->CellRect(3, 3);
    auto run =
        runScript("click Metrolis\ndblclick FormManualAdd " + std::to_string((cell.left + cell.right) / 2) +
                  " " + std::to_string((cell.top + cell.bottom) / 2) + "\n");
    ASSERT_EQ(run.failures, 0) << run.err;
    EXPECT_EQ(linkedCode(walls[1]), u"D1");
}

// The list has the keys at every opening, also after OK closed the last one: Down and Up move the current
// row, Enter confirms it and Esc cancels, while the grid has the focus.
TEST_F(PluginCommands, EveryOpeningStartsInTheListWhereArrowsEnterAndEscWork) {
    const struct {
        uint64_t object;
        const char* lines;
        const char16_t* linked;
    } openings[] = {
        {walls[0], "key FormManualAdd Down Down Up\npress FormManualAdd buttonOk\n", u"W2"},
        {walls[1], "key FormManualAdd Down Down\nkey FormManualAdd Enter\n", u"D1"},
        {walls[2], "key FormManualAdd Down Enter\n", u"W2"},
        // Esc closes the dialog: the OK pressed after it finds no dialog to press.
        {walls[0], "key FormManualAdd Down Down Esc\npress FormManualAdd buttonOk\n", u"W2"},
    };
    for (const auto& o : openings) {
        host().selectIds({o.object});
        auto run = runScript(
            std::string("click Metrolis\naccessible FormManualAdd gridManualAdd\n") + o.lines, true);
        EXPECT_NE(run.out.find("\"GridManualAdd\" table, focused"), std::string::npos) << o.lines << run.out;
        EXPECT_EQ(linkedCode(o.object), o.linked) << o.lines;
    }
    EXPECT_FALSE(plugin->manualAddDialog->Visible());
}

// A group of the property window opened or closed from the keyboard keeps that state for the next object,
// as one opened by its sign does.
TEST_F(PluginCommands, APropertyGroupOpenedOrClosedByKeysKeepsItsStateForTheNextObject) {
    host().selectIds({walls[0], walls[1]});
    ASSERT_EQ(runScript("click Metrolis\npress FormManualAdd buttonOk\n").failures, 0);
    auto classification = [this]() -> const Smp_Node* {
        for (const Smp_Node* n = plugin->propertyWindow->root.first_child; n; n = n->next)
            if (static_cast<const PropertiesTree*>(n)->label == u"Classification")
                return n;
        return nullptr;
    };
    // The rows: the header, "Metrolis Data", "Excel file name", "Quantity", then "Classification".
    const struct {
        const char* keys;
        bool expanded;
    } cases[] = {{"Down Down Down Shift+Right", true}, {"Shift+Left", false}, {"Shift+Space", true}};
    for (const auto& c : cases) {
        auto run =
            runScript("tab Metrolis 360 300\nselect " + std::to_string(walls[0]) + "\nkey FormProperties " +
                      c.keys + "\nselect " + std::to_string(walls[1]) + "\n");
        ASSERT_EQ(run.failures, 0) << run.err;
        ASSERT_EQ(plugin->propertyWindow->currentTab, plugin->metrolisMap.find(walls[1]));
        ASSERT_NE(classification(), nullptr);
        EXPECT_EQ(classification()->is_expanded(), c.expanded) << c.keys;
    }
}

TEST_F(PluginCommands, TheGridShowsTheRowsWithTheirHeaderColours) {
    host().selectIds({walls[0]});
    runScript("click Metrolis\nkey FormManualAdd Esc\n");
    TFormManualAdd& dialog = *plugin->manualAddDialog;
    ZK_tree_grid& grid = *dialog.gridManualAdd;
    EXPECT_EQ(grid.RowCount(), 4);
    EXPECT_EQ(grid.column(1)->Id, "ElementIFC");
    EXPECT_EQ(grid.column(10)->Id, "Budget");
    EXPECT_TRUE(grid.column(6)->Align);

    auto cell = [&](int colId, int row) {
        GridCellData data;
        data.reset(&grid, grid.get_col_nr(colId), 0, TRect(), row);
        data.col_id = colId;
        dialog.cellData(&grid, data);
        return data;
    };
    const struct {
        int column;
        uint32_t rgb; // 0xRRGGBB; 0x1FFFFFFF: none
    } headers[] = {{0, 0x1FFFFFFF}, {1, 0xFFA500}, {2, 0xFFA500}, {3, 0x808080}, {4, 0x808080}, {5, 0x00FFFF},
                   {6, 0x00FFFF},   {7, 0x008000}, {8, 0x008000}, {9, 0x008000}, {10, 0xFFFF00}};
    for (auto h : headers) {
        GridCellData data = cell(h.column, 0);
        uint32_t bgr = uint32_t(data.back_color);
        uint32_t rgb = h.rgb == 0x1FFFFFFF ? bgr : win::swapRedBlue(bgr);
        EXPECT_EQ(rgb, h.rgb) << "column " << h.column;
        EXPECT_TRUE(data.hasFlags(CS_BOLD));
        EXPECT_EQ(data.font_size, 9);
    }
    const struct {
        int column;
        const char16_t* text;
        uint32_t align;
    } texts[] = {{1, u"IfcWall", DT_CENTER},
                 {2, u"Walls", DT_CENTER},
                 {3, u"W1", 0},
                 {4, u"Ss_25", 0},
                 {5, u"m2", 0},
                 {6, u"about W1", 0},
                 {7, u"0.5", DT_RIGHT},
                 {8, u"2", DT_RIGHT},
                 {10, u"40", DT_RIGHT}};
    for (auto t : texts) {
        GridCellData data = cell(t.column, 1);
        EXPECT_EQ(data.text, t.text) << "column " << t.column;
        EXPECT_EQ(data.text_format & (DT_CENTER | DT_RIGHT), t.align) << "column " << t.column;
    }
    EXPECT_EQ(cell(0, 1).cell_type, gctFixed);

    // An empty table: one line that says so, across the row.
    plugin->dataSheet.vecDataRows.clear();
    dialog.fill();
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(grid.FixedRows(), 1);
    GridCellData empty = cell(3, 1);
    EXPECT_EQ(empty.back_color, clSilver);
    EXPECT_EQ(empty.text, u"No data");

    auto png = testing_support::scratchFolder("manual-attribution") / "manual-add.png";
    plugin->dataSheet.vecDataRows = {row(u"IfcWall", u"W1", 2, 0.5), row(u"IfcSlab", u"S1", 3, 1.25)};
    auto run =
        runScript("click Metrolis\nsnapshot FormManualAdd " + png.string() + "\nkey FormManualAdd Esc\n");
    ASSERT_EQ(run.failures, 0) << run.err;
    EXPECT_TRUE(std::filesystem::exists(png));
}

// Above 2000 objects the linking shows Pelorin's progress bar; cancelling it keeps what was linked, and the
// project is still marked as modified.
TEST_F(PluginCommands, ProgressAboveTwoThousandObjectsAndItsCancel) {
    addWalls(1998);
    const struct {
        size_t objects;
        int32_t cancelAt;
        size_t linked;
        std::vector<std::u16string> progress;
    } cases[] = {
        {2000, 0, 2000, {}},
        {2001, 0, 2001, {u"open Assigning", u"close"}},
        // The third update comes at 3 %, with the 62nd object, which is linked before the answer.
        {2001, 3, 62, {u"open Assigning", u"close"}},
    };
    for (const auto& c : cases) {
        if (c.objects > walls.size())
            addWalls(int(c.objects - walls.size()));
        plugin->metrolisMap.mapMetrolis.clear();
        host().projectNeedsSave = false;
        host().progressLog.clear();
        host().progressCancelAt = c.cancelAt;
        host().selectIds(std::vector<uint64_t>(walls.begin(), walls.begin() + std::ptrdiff_t(c.objects)));
        auto run = runScript("click Metrolis\npress FormManualAdd buttonOk\n");
        ASSERT_EQ(run.failures, 0) << run.err;
        EXPECT_EQ(plugin->metrolisMap.mapMetrolis.size(), c.linked) << c.objects << " " << c.cancelAt;
        EXPECT_EQ(host().progressLog, c.progress) << c.objects << " " << c.cancelAt;
        EXPECT_TRUE(host().projectNeedsSave);
    }
}

// A single measured object without linked data opens the dialog; the row chosen there takes the
// measurement in the same run, and the property window then shows Pelorin's current object.
TEST_F(PluginCommands, MeasuringOneUnlinkedObjectOffersTheDialogFirst) {
    host().selectIds({walls[1]});
    auto run = runScript("measure area " + std::to_string(walls[1]) +
                         "=12.5\n"
                         "click Measure\n"
                         "press FormManualAdd buttonOk\n");
    ASSERT_EQ(run.failures, 0) << run.err;
    ASSERT_NE(plugin->metrolisMap.find(walls[1]), nullptr);
    EXPECT_EQ(plugin->metrolisMap.find(walls[1])->quantity, 12.5);
    EXPECT_EQ(plugin->propertyWindow->currentTab, plugin->metrolisMap.find(walls[1]));

    // Cancelled: the object is skipped without a message.
    host().messages.clear();
    run = runScript("measure area " + std::to_string(walls[2]) +
                    "=3\n"
                    "click Measure\n"
                    "key FormManualAdd Esc\n");
    ASSERT_EQ(run.failures, 0) << run.err;
    EXPECT_EQ(plugin->metrolisMap.find(walls[2]), nullptr);
    EXPECT_TRUE(host().messages.empty());
    // Nothing stored, nothing current: the window shows no data.
    host().selectNone();
    runScript("measure area " + std::to_string(walls[0]) + "=1 " + std::to_string(walls[2]) +
              "=1\nclick Measure\n");
    EXPECT_EQ(plugin->propertyWindow->currentTab, nullptr);
}

TEST_F(PluginCommands, MaterialsAreReadFromPelorinOnlyWhenFirstAskedForAfterEachLoad) {
    host().model.addMaterial(walls[0], u"Brick", 0.2);
    host().calls.clear();
    host().fireModelLoaded();
    auto count = [] {
        auto calls = host().takeCalls();
        return std::count_if(calls.begin(), calls.end(),
                             [](const pelorin::HostCall& c) { return c.name == "get_object_materials3"; });
    };
    EXPECT_EQ(count(), 0) << "a model load reads no materials";
    plugin->hasMaterial(u"Brick");
    EXPECT_GT(count(), 0);
    plugin->hasMaterial(u"Brick");
    plugin->materials();
    EXPECT_EQ(count(), 0) << "read once per model";
}

// Pelorin tells of its user's property changes only: what the plug-in writes itself, by a manual
// attribution or a measurement, must reach the catalogue the report's columns are checked against.
TEST_F(PluginCommands, PropertiesThePluginWritesAreKnownToTheCatalogue) {
    for (bool measuring : {false, true}) {
        SCOPED_TRACE(measuring ? "measurement" : "manual attribution");
        // A model without them: the first case's walls were written into.
        host().model.clear();
        walls.clear();
        addWalls(3);
        host().fireModelLoaded();
        plugin->metrolisMap.mapMetrolis.clear();
        if (measuring)
            plugin->metrolisMap.assign(walls[1], plugin->dataSheet.vecDataRows[0], plugin->dataSheet);
        ASSERT_FALSE(plugin->hasProperty(u"Metrolis", u"CO2 Total"));
        objects::PropertyPair stale{u"Old", u"Gone"};
        plugin->exporter.propertyCatalogue.emplace(stale, objects::Property{});
        host().selectIds({walls[1]});
        auto run = runScript(measuring ? "measure area " + std::to_string(walls[1]) + "=12.5\nclick Measure\n"
                                       : "click Metrolis\npress FormManualAdd buttonOk\n");
        ASSERT_EQ(run.failures, 0) << run.err;
        EXPECT_TRUE(plugin->hasProperty(u"Metrolis", u"CO2 Total"));
        EXPECT_TRUE(plugin->hasProperty(u"", u"Quantity"));
        EXPECT_TRUE(plugin->exporter.propertyCatalogue.empty()) << "refilled from the model when next asked";
    }
}

} // namespace

namespace {

// A project file's three entries are read in their order, each whether or not the one before was there;
// a model file reads none and empties the property window.
TEST_F(PluginCommands, AModelLoadReadsTheProjectEntriesOnlyForAProjectFile) {
    host().fire("on_save_plx");
    host().selectIds({walls[0]});
    runScript("click Metrolis\npress FormManualAdd buttonOk\n");
    ASSERT_NE(plugin->propertyWindow->currentTab, nullptr);
    auto entriesRead = [] {
        std::vector<std::string> names;
        for (const pelorin::HostCall& c : host().takeCalls())
            if (c.name == "begin_read_plx")
                names.push_back(c.arguments);
        return names;
    };
    const std::vector<std::string> all = {"1, \"Metrolis/DataSheet.xml\"", "1, \"Metrolis/Metrolismap.xml\"",
                                          "1, \"Metrolis/exporter.xml\""};
    const struct {
        const char16_t* path;
        bool withoutDataSheet;
        std::vector<std::string> read;
    } cases[] = {
        {u"/models/house.ifc", false, {}},
        {u"/models/house.Plx", false, all},
        {u"/models/house.plx", true, all},
    };
    for (const auto& c : cases) {
        if (c.withoutDataSheet)
            host().projectEntries.erase(u"Metrolis/DataSheet.xml");
        host().model.path = c.path;
        host().calls.clear();
        host().fireModelLoaded();
        EXPECT_EQ(entriesRead(), c.read) << win::toUtf8(c.path);
        EXPECT_TRUE(host().messages.empty());
    }
    // The model file emptied the window; the project files kept the data.
    EXPECT_EQ(plugin->propertyWindow->currentTab, nullptr);
    EXPECT_EQ(plugin->dataSheet.vecDataRows.size(), 3u);
}

} // namespace
