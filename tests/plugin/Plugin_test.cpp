// The plug-in object over the stand-in host: its catalogue lookups, context menu and project entries.
#include "platform/pelorin/Host.h"
#include "platform/pelorin/Project_file.h"
#include "plugin/Plugin.h"
#include "plugin/frame/Exports.h"
#include "plugin/frame/Host_api.h"
#include "plugin/frame/Localizer.h"
#include "plugin/frame/Plx.h"
#include "tests/support/Fresh_host.h"
#include "tests/support/Run_host.h"
#include "tests/support/Script_run.h"
#include "zk/util/Zk_localization.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

extern "C" void on_plugin_load(int32_t, uint8_t, HWND);
extern "C" void on_plugin_unload();

namespace {

class PluginTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The plug-in's settings file lives in the user's data folder; tests run in parallel processes,
        // so each keeps its own, or one process would read what another just wrote or removed.
        static const std::string home = testing_support::scratchFolder("plugin-home").string();
        ::setenv("XDG_DATA_HOME", home.c_str(), 1);
        id = testing_support::freshHost("test");
        plugin = new Plugin(ModuleOfAddress(reinterpret_cast<const void*>(&on_plugin_load)));
        cpp::pluginSingleton = plugin;
        on_plugin_load(id, 0, pelorin::host().mainWindow());

        pelorin::Model& m = pelorin::host().model;
        pelorin::ObjectSpec spec;
        spec.entity = u"IfcWall";
        spec.name = u"W1";
        uint64_t wall = m.add(spec);
        pelorin::PropertySet& set = m.addPropertySet(wall, u"Pset_WallCommon");
        m.addBoolean(set, u"IsExternal", true);
        m.addMaterial(wall, u"Brick", 0.2);
        uint32_t classification = m.addClassification(u"Uniclass", u"2015");
        m.classify(wall, m.addReference(classification, u"EF_25", u"Walls"));
        pelorin::host().fireModelLoaded();
    }
    void TearDown() override {
        entryBounds() = {};
        cpp::dllEntry(nullptr, DLL_PROCESS_DETACH);
        host_api::unbind();
        pelorin::host().reset();
    }
    int countCalls(const std::string& name) {
        int n = 0;
        for (auto& c : pelorin::host().calls)
            n += c.name == name;
        return n;
    }

    Plugin* plugin = nullptr;
    int32_t id = 0;
};

TEST_F(PluginTest, CatalogueLookupsFollowTheLoadedModel) {
    // A model load, and a reported property change, ask Pelorin for no object's properties: the
    // catalogue is collected at its first look-up, once.
    EXPECT_EQ(countCalls("get_object_properties"), 0);
    plugin->propertyChanged();
    EXPECT_EQ(countCalls("get_object_properties"), 0);
    EXPECT_TRUE(plugin->hasProperty(u"Pset_WallCommon", u"IsExternal"));
    EXPECT_TRUE(plugin->hasProperty(u"", u"IsExternal"));
    EXPECT_TRUE(plugin->hasProperty(nullptr, u"IsExternal"));
    EXPECT_TRUE(plugin->hasProperty(u" Element Specific", u"IfcEntity"));
    EXPECT_FALSE(plugin->hasProperty(u"Other", u"IsExternal"));
    EXPECT_FALSE(plugin->hasProperty(u"", u"Missing"));
    EXPECT_EQ(countCalls("get_object_properties"), 1);
    EXPECT_TRUE(plugin->hasMaterial(u"Brick"));
    EXPECT_FALSE(plugin->hasMaterial(u"brick"));
    EXPECT_TRUE(plugin->hasClassification(u"Uniclass", u"2015"));
    EXPECT_FALSE(plugin->hasClassification(u"Uniclass", u""));
}

TEST_F(PluginTest, ClassificationsAreReadOncePerModel) {
    pelorin::host().calls.clear();
    plugin->hasClassification(u"Uniclass", u"2015");
    plugin->hasClassification(u"Other", u"");
    EXPECT_EQ(countCalls("get_classifications"), 2); // the count, then the records
    pelorin::host().fireModelLoaded();
    pelorin::host().calls.clear();
    plugin->hasClassification(u"Uniclass", u"2015");
    EXPECT_EQ(countCalls("get_classifications"), 2);
}

TEST_F(PluginTest, ContextMenuOffersManualAttributionThenMeasure) {
    pelorin::host().calls.clear();
    pelorin::host().fire("on_context_menu");
    ASSERT_EQ(pelorin::host().calls.size(), 2u);
    EXPECT_EQ(pelorin::host().calls[0].arguments, "1, " + std::to_string(plugin->manualButton));
    EXPECT_EQ(pelorin::host().calls[1].arguments, "1, " + std::to_string(plugin->measureButton));
}

TEST_F(PluginTest, ProjectEntriesAreReadOnlyForAProjectFile) {
    DataRow row;
    row.ElementIFC = SharedText(u"IfcWall");
    row.BCCA = SharedText(u"B1");
    plugin->dataSheet.vecDataRows.push_back(row);
    plugin->dataSheet.ExcelPath = SharedText(u"/data/book.xlsx");
    pelorin::host().fire("on_save_plx");
    ASSERT_EQ(pelorin::host().projectEntries.size(), 3u);

    plugin->dataSheet = DataSheet();
    pelorin::host().model.path = u"/models/house.ifc";
    pelorin::host().fireModelLoaded();
    EXPECT_TRUE(plugin->dataSheet.vecDataRows.empty());

    pelorin::host().model.path = u"/models/house.PlX";
    pelorin::host().fireModelLoaded();
    ASSERT_EQ(plugin->dataSheet.vecDataRows.size(), 1u);
    EXPECT_EQ(plugin->dataSheet.vecDataRows[0].BCCA, u"B1");
    EXPECT_EQ(plugin->dataSheet.ExcelPath, u"/data/book.xlsx");
    EXPECT_TRUE(pelorin::host().messages.empty());
}

// Each entry is read on its own: a damaged one is reported with its name and reason, and the entries
// after it are still read.
TEST_F(PluginTest, ADamagedEntryIsReportedAndTheOthersAreRead) {
    plugin->exporter.name = u"stored";
    pelorin::host().fire("on_save_plx");
    pelorin::host().projectEntries[u"Metrolis/Metrolismap.xml"] = "<MetrolisMap";
    pelorin::host().projectEntries[u"Metrolis/DataSheet.xml"] =
        R"(<?xml version="1.0"?><DataSheet ExcelPath="/new.xlsx" vecDataRowsCount="0"><DataRows/></DataSheet>)";
    plugin->exporter.name = u"held";
    plugin->metrolisMap.mapMetrolis[7].BCCA = SharedText(u"B7");
    pelorin::host().model.path = u"/p.plx";
    pelorin::host().fireModelLoaded();
    EXPECT_EQ(plugin->dataSheet.ExcelPath, u"/new.xlsx");
    EXPECT_EQ(plugin->exporter.name, u"stored") << "the entry after the damaged one is read";
    ASSERT_EQ(pelorin::host().messages.size(), 1u);
    EXPECT_EQ(pelorin::host().messages[0].caption, u"metrolis");
    EXPECT_EQ(pelorin::host().messages[0].flags, 16u);
    EXPECT_NE(pelorin::host().messages[0].text.find(u"Metrolis/Metrolismap.xml: XML error"),
              std::u16string::npos)
        << win::toUtf8(pelorin::host().messages[0].text);
}

// A small project whose entry unpacks to far more than a real project holds would take gigabytes to
// parse: past the bounds (bytes, or elements and attributes) the entry is reported damaged, unparsed, and
// saved back as stored. One past the bound of bytes is refused by the size Pelorin declares, before the
// plug-in reads any of it (once read whole and copied to be saved back: three times its size).
TEST_F(PluginTest, AnEntryBeyondWhatAProjectHoldsIsDamagedAndKept) {
    entryBounds() = {int64_t(1) << 20, 1000};
    struct Case {
        std::string body, message;
    };
    for (const Case& c :
         std::vector<Case>{{[] {
                                std::string tags;
                                for (int i = 0; i < 1001; ++i)
                                    tags += "<a/>";
                                return tags;
                            }(),
                            "the entry holds more elements and attributes than any project (more than 1000)"},
                           {"<a>" + std::string(size_t(1) << 20, 'x') + "</a>",
                            "the entry is 2 MiB, larger than any project holds (more than 1 MiB)"}}) {
        pelorin::host().messages.clear();
        pelorin::host().fire("on_save_plx");
        std::string forged = "<?xml version=\"1.0\"?><DataSheet vecDataRowsCount=\"0\"><DataRows>" + c.body +
                             "</DataRows></DataSheet>";
        pelorin::host().projectEntries[u"Metrolis/DataSheet.xml"] = forged;
        plugin->dataSheet.ExcelPath = SharedText(u"/held.xlsx");
        pelorin::host().model.path = u"/p.plx";
        pelorin::host().calls.clear();
        pelorin::host().fireModelLoaded();
        EXPECT_EQ(plugin->dataSheet.ExcelPath, u"/held.xlsx");
        bool read = false;
        for (const pelorin::HostCall& call : pelorin::host().calls)
            read = read || (call.name == "read_plx" &&
                            call.arguments.ends_with(", " + std::to_string(forged.size())));
        EXPECT_EQ(read, forged.size() <= size_t(entryBounds().bytes)) << c.message;
        ASSERT_EQ(pelorin::host().messages.size(), 1u);
        EXPECT_NE(
            pelorin::host().messages[0].text.find(u"Metrolis/DataSheet.xml: " + win::fromUtf8(c.message)),
            std::u16string::npos)
            << win::toUtf8(pelorin::host().messages[0].text);
        pelorin::host().fire("on_save_plx");
        EXPECT_TRUE(pelorin::host().projectEntries[u"Metrolis/DataSheet.xml"] == forged);
    }
}

// What a save writes an open reads, and what an open would refuse a save refuses before it writes: at the
// bounds, an entry of just their size saves and opens whole, one a byte or an attribute more is refused
// with its reason and the project file stays as it was.
TEST_F(PluginTest, ASaveWritesWhatAnOpenReadsAndRefusesTheRest) {
    for (int i = 0; i < 50; ++i) {
        DataRow row;
        row.BCCA = SharedText(u"B" + std::u16string(1, char16_t(u'0' + i % 10)));
        row.Description = SharedText(std::u16string(200, u'd') + u"=");
        plugin->dataSheet.vecDataRows.push_back(row);
    }
    plugin->dataSheet.ExcelPath = SharedText(u"/data.xlsx");
    TMemoryStream stream;
    ASSERT_TRUE(plugin->dataSheet.save(stream));
    std::string_view bytes(reinterpret_cast<const char*>(stream.Memory()), size_t(stream.Size()));
    // Its elements and attributes; the '=' in each description counts as one more.
    int64_t items = std::count(bytes.begin(), bytes.end(), '=');
    for (size_t i = 0; i + 1 < bytes.size(); ++i)
        items += bytes[i] == '<' && bytes[i + 1] != '/';
    pelorin::host().model.sourcePath =
        win::fromUtf8(std::string(METROLIS_SOURCE_DIR) + "/examples/house.ifc");
    std::string path = (testing_support::scratchFolder("bounds") / "p.plx").string(), error;
    std::vector<DataRow> saved = plugin->dataSheet.vecDataRows;

    struct Case {
        EntryBounds bounds;
        std::string refusal; // empty: saved and opened whole
    };
    int64_t size = stream.Size();
    for (const Case& c : std::vector<Case>{
             {{size, items}, ""},
             {{size - 1, items}, "the data table would make an entry larger than any project holds"},
             {{size, items - 1}, "the entry holds more elements and attributes than any project"}}) {
        entryBounds() = c.bounds;
        std::string before = testing_support::readFile(path);
        pelorin::host().messages.clear();
        pelorin::host().messageAnswers = {IDNO};
        bool written = pelorin::saveProject(pelorin::host(), path, error);
        if (c.refusal.empty()) {
            ASSERT_TRUE(written) << error;
            plugin->dataSheet.vecDataRows.clear();
            std::vector<std::string> warnings;
            ASSERT_TRUE(pelorin::openProject(pelorin::host(), path, error, warnings)) << error;
            EXPECT_TRUE(pelorin::host().messages.empty()) << win::toUtf8(pelorin::host().messages[0].text);
            EXPECT_EQ(plugin->dataSheet.vecDataRows, saved);
            continue;
        }
        EXPECT_FALSE(written) << c.refusal;
        EXPECT_EQ(error, path + ": cannot write: the plug-in's entry 'Metrolis/DataSheet.xml' could not be "
                                "written; the project file is left as it was");
        EXPECT_EQ(testing_support::readFile(path), before);
        ASSERT_EQ(pelorin::host().messages.size(), 1u) << c.refusal;
        EXPECT_NE(win::toUtf8(pelorin::host().messages[0].text).find(c.refusal), std::string::npos)
            << win::toUtf8(pelorin::host().messages[0].text);
    }
}

// Until the user changes what a damaged entry would hold, a save writes the stored bytes back, never an
// empty or default entry over them; once changed, the new data are written.
TEST_F(PluginTest, ADamagedEntryIsSavedBackAsStoredUntilItsDataChange) {
    pelorin::host().fire("on_save_plx");
    const std::string damaged =
        "<?xml version=\"1.0\"?><DataSheet ExcelPath=\"/x.xlsx\" vecDataRowsCount=\"2";
    pelorin::host().projectEntries[u"Metrolis/DataSheet.xml"] = damaged;
    pelorin::host().projectEntries[u"Metrolis/exporter.xml"] = "";
    pelorin::host().model.path = u"/p.plx";
    pelorin::host().fireModelLoaded();
    ASSERT_EQ(pelorin::host().messages.size(), 1u);

    for (int save = 0; save < 2; ++save) {
        pelorin::host().fire("on_save_plx");
        EXPECT_EQ(pelorin::host().projectEntries[u"Metrolis/DataSheet.xml"], damaged) << "save " << save;
        EXPECT_EQ(pelorin::host().projectEntries[u"Metrolis/exporter.xml"], "") << "save " << save;
    }

    plugin->dataSheet.ExcelPath = SharedText(u"/imported.xlsx");
    plugin->dataSheet.changed(); // as an import does
    pelorin::host().fire("on_save_plx");
    EXPECT_NE(pelorin::host().projectEntries[u"Metrolis/DataSheet.xml"].find("ExcelPath=\"/imported.xlsx\""),
              std::string::npos);
    EXPECT_EQ(pelorin::host().projectEntries[u"Metrolis/exporter.xml"], "");

    // Opening a model that is no project forgets the damaged entries: their data are the user's now.
    pelorin::host().model.path = u"/house.ifc";
    pelorin::host().fireModelLoaded();
    pelorin::host().fire("on_save_plx");
    EXPECT_NE(pelorin::host().projectEntries[u"Metrolis/exporter.xml"], "");
}

} // namespace

namespace {

// The stored form of a data table or linked data, as the project entry holds it.
template <typename T> std::string stored(const T& object) {
    TMemoryStream stream;
    EXPECT_TRUE(object.save(stream));
    return std::string(reinterpret_cast<const char*>(stream.Memory()), size_t(stream.Size()));
}

DataSheet sheetOf(std::initializer_list<const char16_t*> codes, const char16_t* workbook) {
    DataSheet sheet;
    sheet.ExcelPath = SharedText(workbook);
    for (const char16_t* code : codes) {
        DataRow row;
        row.BCCA = SharedText(code);
        row.Description = SharedText(UnicodeString(u"about ") + code);
        sheet.vecDataRows.push_back(row);
    }
    return sheet;
}

MetrolisMap mapOf(std::initializer_list<uint64_t> ids) {
    MetrolisMap map;
    for (uint64_t id : ids) {
        map.mapMetrolis[id].BCCA = SharedText(u"B" + UIntToStr(id));
        map.mapMetrolis[id].Description = SharedText(u"linked");
    }
    return map;
}

std::vector<uint64_t> linkedIds(const MetrolisMap& map) {
    std::vector<uint64_t> ids;
    for (const auto& [id, record] : map.mapMetrolis)
        ids.push_back(id);
    return ids;
}

void openProject(const char16_t* path, const DataSheet& sheet, const MetrolisMap& map) {
    pelorin::host().projectEntries = {{u"Metrolis/DataSheet.xml", stored(sheet)},
                                      {u"Metrolis/Metrolismap.xml", stored(map)}};
    pelorin::host().model.path = path;
    pelorin::host().fireModelLoaded();
}

std::string erased(std::string text, const std::string& part) {
    size_t at = text.find(part);
    EXPECT_NE(at, std::string::npos) << part;
    return at == std::string::npos ? text : text.erase(at, part.size());
}

// A row or record without its description damages the entry: nothing of it is taken.
TEST_F(PluginTest, AnEntryWithABadRowKeepsEverythingHeldAndSaysWhy) {
    pelorin::host().plugin(id)->texts["message.CantReadMLData"] =
        u"The Metrolis data of this project could not be read.";
    openProject(u"/p.plx", sheetOf({u"B1", u"B2"}, u"/old.xlsx"), mapOf({7}));
    ASSERT_EQ(plugin->dataSheet.vecDataRows.size(), 2u);

    std::string badSheet =
        erased(stored(sheetOf({u"N1", u"N2", u"N3"}, u"/new.xlsx")), "<Description>about N2</Description>");
    pelorin::host().projectEntries[u"Metrolis/DataSheet.xml"] = badSheet;
    pelorin::host().fireModelLoaded();
    EXPECT_EQ(plugin->dataSheet.vecDataRows, sheetOf({u"B1", u"B2"}, u"/old.xlsx").vecDataRows);
    EXPECT_EQ(plugin->dataSheet.ExcelPath, u"/old.xlsx");
    EXPECT_EQ(linkedIds(plugin->metrolisMap), std::vector<uint64_t>{7});
    ASSERT_EQ(pelorin::host().messages.size(), 1u);
    EXPECT_EQ(pelorin::host().messages[0].text,
              u"The Metrolis data of this project could not be read.\n\n"
              u"Metrolis/DataSheet.xml: DataSheet: row 2 has no Description");

    // The same for the linked data: the records before the bad one are not taken either.
    pelorin::host().messages.clear();
    pelorin::host().projectEntries[u"Metrolis/DataSheet.xml"] = stored(sheetOf({u"B1", u"B2"}, u"/old.xlsx"));
    std::string badMap = stored(mapOf({1, 2, 3}));
    size_t second = badMap.find("<Description", badMap.find("<Description") + 1);
    badMap.erase(second, badMap.find("</Description>", second) + 14 - second);
    pelorin::host().projectEntries[u"Metrolis/Metrolismap.xml"] = badMap;
    pelorin::host().fireModelLoaded();
    EXPECT_EQ(linkedIds(plugin->metrolisMap), std::vector<uint64_t>{7});
    ASSERT_EQ(pelorin::host().messages.size(), 1u);
    EXPECT_NE(pelorin::host().messages[0].text.find(u"record 2 has no Description"), std::u16string::npos);
}

// A report definition whose rules nest 40,000 levels deep is refused with its reason; the definition held
// stays.
TEST_F(PluginTest, ADeeplyNestedReportDefinitionIsRefusedAndTheHeldOneKept) {
    plugin->exporter.name = u"kept";
    std::string deep = "<?xml version=\"1.0\"?><Exporter><Name>new</Name><Selector><Include>";
    for (int i = 0; i < 40000; ++i)
        deep += "<Bool>";
    for (int i = 0; i < 40000; ++i)
        deep += "</Bool>";
    deep += "</Include></Selector></Exporter>";
    pelorin::host().projectEntries = {{u"Metrolis/exporter.xml", deep}};
    pelorin::host().model.path = u"/deep.plx";
    pelorin::host().fireModelLoaded();
    EXPECT_EQ(plugin->exporter.name, u"kept");
    ASSERT_EQ(pelorin::host().messages.size(), 1u);
    EXPECT_EQ(pelorin::host().messages[0].text, u"Metrolis/exporter.xml: Rules nest deeper than 256 levels");
}

TEST_F(PluginTest, OpeningAnotherProjectReplacesWhatTheEntriesHold) {
    openProject(u"/a.plx", sheetOf({u"A1", u"A2"}, u"/a.xlsx"), mapOf({10, 11}));
    ASSERT_EQ(linkedIds(plugin->metrolisMap), (std::vector<uint64_t>{10, 11}));
    openProject(u"/b.plx", sheetOf({u"B1"}, u"/b.xlsx"), mapOf({20}));
    EXPECT_EQ(linkedIds(plugin->metrolisMap), std::vector<uint64_t>{20});
    EXPECT_EQ(plugin->dataSheet.vecDataRows, sheetOf({u"B1"}, u"/b.xlsx").vecDataRows);

    pelorin::host().fire("on_save_plx");
    EXPECT_EQ(pelorin::host().projectEntries[u"Metrolis/Metrolismap.xml"], stored(mapOf({20})));
    EXPECT_TRUE(pelorin::host().messages.empty());
}

TEST_F(PluginTest, LoadingAnotherModelEmptiesTheLinkedDataAndKeepsTheTable) {
    pelorin::host().model.path = u"/models/house.ifc";
    pelorin::host().fireModelLoaded();
    plugin->dataSheet = sheetOf({u"B1"}, u"/book.xlsx");
    plugin->metrolisMap = mapOf({5});

    pelorin::host().fireModelLoaded(); // the same file again
    EXPECT_EQ(linkedIds(plugin->metrolisMap), std::vector<uint64_t>{5});

    pelorin::host().model.path = u"/models/other.ifc";
    pelorin::host().fireModelLoaded();
    EXPECT_TRUE(plugin->metrolisMap.mapMetrolis.empty());
    EXPECT_EQ(plugin->dataSheet.vecDataRows.size(), 1u);
}

// Unloading the plug-in drops what it holds: only data the open project does not hold yet are asked
// about, and kept in it on Yes.
TEST_F(PluginTest, UnloadAsksToKeepOnlyDataTheProjectDoesNotHold) {
    struct Case {
        const char* what;
        std::function<void(Plugin&)> before;
        int answer;
        bool asked, kept;
    };
    auto link = [](Plugin& p) {
        p.metrolisMap = mapOf({5});
    };
    const Case cases[] = {
        {"nothing changed since the project was opened", [](Plugin&) {}, IDYES, false, false},
        {"a link, kept", link, IDYES, true, true},
        {"a link, dropped", link, IDNO, true, false},
        {"a table imported, kept", [](Plugin& p) { p.dataSheet = sheetOf({u"B1"}, u"/book.xlsx"); }, IDYES,
         true, true},
        {"a link, saved since",
         [&](Plugin& p) {
             link(p);
             pelorin::host().fire("on_save_plx");
             pelorin::host().projectNeedsSave = false;
         },
         IDYES, false, false},
        {"a link, the model closed since",
         [&](Plugin& p) {
             link(p);
             pelorin::host().fire("on_model_clear");
         },
         IDYES, false, false},
    };
    // Each case starts from a plug-in loaded afresh; the fixture's own load is unloaded first, as each
    // case's is at its end, so that no load's design outlives it.
    plugin->unload();
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        openProject(u"/models/house.plx", sheetOf({}, u""), mapOf({}));
        std::map<std::u16string, std::string> held = pelorin::host().projectEntries;
        c.before(*plugin);
        held = c.asked ? held : pelorin::host().projectEntries;
        pelorin::host().messages.clear();
        pelorin::host().messageAnswers = {c.answer};
        plugin->unload();
        EXPECT_EQ(pelorin::host().messages.size(), c.asked ? 1u : 0u) << c.what;
        EXPECT_EQ(pelorin::host().projectNeedsSave, c.kept) << c.what;
        if (c.kept) {
            EXPECT_EQ(pelorin::host().projectEntries[u"Metrolis/Metrolismap.xml"],
                      stored(plugin->metrolisMap))
                << c.what;
            EXPECT_EQ(pelorin::host().projectEntries[u"Metrolis/DataSheet.xml"], stored(plugin->dataSheet))
                << c.what;
        } else {
            EXPECT_EQ(pelorin::host().projectEntries, held) << c.what;
        }
    }
}

// A plug-in loaded again into the open model reads what its earlier load kept there, also for a model
// that is no project file yet; a later load of a file reads held entries only from a project.
TEST_F(PluginTest, APluginLoadedIntoAnOpenModelStartsFromWhatWasKept) {
    pelorin::host().model.path = u"/models/house.ifc";
    pelorin::host().fireModelLoaded();
    plugin->metrolisMap = mapOf({5});
    plugin->dataSheet = sheetOf({u"B1"}, u"/book.xlsx");
    pelorin::host().messageAnswers = {IDYES};
    plugin->unload();
    cpp::dllEntry(nullptr, DLL_PROCESS_DETACH);

    // Loaded again, as the host loads a plug-in into an open model.
    pelorin::host().plugin(id)->callbacks.clear();
    plugin = new Plugin(ModuleOfAddress(reinterpret_cast<const void*>(&on_plugin_load)));
    cpp::pluginSingleton = plugin;
    on_plugin_load(id, 0, pelorin::host().mainWindow());
    pelorin::host().fire("on_model_load", id);
    EXPECT_EQ(linkedIds(plugin->metrolisMap), std::vector<uint64_t>{5});
    EXPECT_EQ(plugin->dataSheet.vecDataRows.size(), 1u);

    plugin->dataSheet = DataSheet();
    pelorin::host().fireModelLoaded(); // the same file loaded again: no project, nothing read
    EXPECT_TRUE(plugin->dataSheet.vecDataRows.empty());
}

TEST_F(PluginTest, DefaultReportColumnsTakeTheirCaptionsFromPelorinsTexts) {
    pelorin::host().plugin(id)->texts["text.ObjectLink"] = u"Odkaz";
    plugin->exporter.setDefaultColumns();
    ASSERT_EQ(plugin->exporter.columns.size(), 3u);
    EXPECT_EQ(plugin->exporter.columns[2].Name, u"Odkaz");
}

} // namespace

namespace {

TEST_F(PluginTest, SettingsAreReadAtLoadAndWrittenWhenThePluginIsDestroyed) {
    ASSERT_NE(plugin->settings, nullptr);
    std::string file = plugin->settings->fileName().toUtf8();
    EXPECT_NE(file.find("/Zerkovan/Repots/settings.xml"), std::string::npos) << file;
    EXPECT_EQ(plugin->exporter.View, plugin->settings->previewViewType);
    plugin->settings->previewViewType = Settings::Current;
    cpp::dllEntry(nullptr, DLL_PROCESS_DETACH);
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("previewViewType"), std::string::npos) << text.str();
    std::remove(file.c_str());
}

} // namespace

namespace {

class Placed_dialog : public vcl_zk::Dialog {
public:
    explicit Placed_dialog(cpp::PluginBase* plugin) : vcl_zk::Dialog(plugin, nullptr) {
        SetName(u"PlacedDialog");
    }
};

// A dialog the plug-in holds stores its place into the settings before they are written and freed,
// whether Pelorin unloads the plug-in first or the library simply goes.
TEST_F(PluginTest, DialogsGoBeforeTheSettingsAndTheirPlaceIsWritten) {
    for (bool unloadFirst : {true, false}) {
        if (!unloadFirst)
            SetUp();
        std::string file = plugin->settings->fileName().toUtf8();
        std::remove(file.c_str());
        auto dialog = NewObject<Placed_dialog>(plugin);
        dialog->SetBounds(123, 45, 500, 400);
        plugin->dialogs.push_back(TObjectPtr<vcl::Window>(dialog.release()));
        if (unloadFirst)
            on_plugin_unload();
        cpp::dllEntry(nullptr, DLL_PROCESS_DETACH);
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_NE(text.str().find("PlacedDialog"), std::string::npos) << unloadFirst << text.str();
        EXPECT_NE(text.str().find("123"), std::string::npos) << unloadFirst;
        std::remove(file.c_str());
    }
}

TEST_F(PluginTest, AfterUnloadTheLibrarysTextsAreEmpty) {
    pelorin::host().plugin(id)->texts[library_text_key(LT_COMMON_CLOSE)] = u"Close it";
    EXPECT_EQ(library_text(LT_COMMON_CLOSE), u"Close it");
    on_plugin_unload();
    EXPECT_EQ(vcl_zk::localizer(), nullptr);
    EXPECT_EQ(library_text(LT_COMMON_CLOSE), u"");
}

} // namespace

namespace {

// The property window as the user reaches it: the wall selected while the Metrolis tab sheet shows, read
// through the window system as the host script reads it, and pictured in two themes.
TEST_F(PluginTest, ThePropertyWindowShowsTheSelectedWallsLinkedRecord) {
    uint64_t wall = pelorin::host().model.allIds().front();
    MetrolisDataTab record;
    record.ExcelFileName = SharedText(u"data.xlsx");
    record.quantity = 12.5;
    record.unit = 1;
    record.elementIFC = SharedText(u"IfcWall");
    record.unitOfRef = 2;
    record.budgetReference = 40;
    plugin->metrolisMap.mapMetrolis[wall] = record;
    // This program has no language file beside it: Pelorin's texts for the captions are given here.
    auto& texts = pelorin::host().plugin(id)->texts;
    texts["column.Name"] = u"Name";
    texts["column.Value"] = u"Value";
    texts["column.Unit"] = u"Unit";
    plugin->propertyWindow->initGrid();
    auto folder = testing_support::scratchFolder("property-window");
    std::string light = (folder / "properties-light.png").string();
    std::string dark = (folder / "properties-dark.png").string();
    auto run =
        testing_support::runScript("tab Metrolis 320 400\nselect " + std::to_string(wall) +
                                   "\ncontrols FormProperties\naccessible FormProperties gridProperties\n"
                                   "snapshot FormProperties " +
                                   light + "\n");
    ASSERT_EQ(run.failures, 0) << run.err;
    EXPECT_NE(run.out.find("gridProperties"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Metrolis Data"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Quantity"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("12.5"), std::string::npos) << run.out;
    EXPECT_EQ(plugin->propertyWindow->ClientWidth(), 320);
    EXPECT_EQ(plugin->propertyWindow->gridProperties->column(1)->Caption, u"Value");
    EXPECT_TRUE(std::filesystem::exists(light));

    pelorin::host().setTheme(2);
    plugin->propertyWindow->applyDesign();
    run = testing_support::runScript("snapshot FormProperties " + dark + "\n");
    ASSERT_EQ(run.failures, 0) << run.err;
    EXPECT_TRUE(std::filesystem::exists(dark));
}

TEST_F(PluginTest, ThePropertyWindowFollowsTheSelectionOnlyWhileItsTabSheetIsActive) {
    uint64_t wall = pelorin::host().model.allIds().front();
    plugin->metrolisMap.mapMetrolis[wall] = MetrolisDataTab{};
    int32_t other = create_tab_sheet(id, u"Other", false);
    pelorin::host().changeTabSheet(other);
    pelorin::host().selectIds({wall});
    EXPECT_EQ(plugin->propertyWindow->currentTab, nullptr);
    pelorin::host().changeTabSheet(plugin->tabSheet);
    EXPECT_EQ(plugin->propertyWindow->currentTab, plugin->metrolisMap.find(wall));
}

} // namespace

namespace {

TEST_F(PluginTest, TheReportButtonShowsOneDialogThatHearsOfModelsAndSelections) {
    EXPECT_FALSE(plugin->reportDialog);
    pelorin::host().clickButton(plugin->reportButton);
    TformExport* dialog = plugin->reportDialog.get();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->Visible());
    dialog->SetWindowState(wsMinimized);
    pelorin::host().clickButton(plugin->reportButton);
    EXPECT_EQ(plugin->reportDialog.get(), dialog) << "made once";
    EXPECT_EQ(dialog->WindowState(), wsNormal) << "restored from minimised";

    plugin->exporter.needsRegeneration = false;
    pelorin::host().fireModelLoaded();
    EXPECT_TRUE(plugin->exporter.needsRegeneration) << "a loaded model changes the report's objects";

    for (auto [mode, marked] : {std::pair{predicate::Selected, true}, std::pair{predicate::All, false}}) {
        plugin->exporter.needsRegeneration = false;
        plugin->exporter.selector.Mode = mode;
        pelorin::host().selectIds({});
        EXPECT_EQ(plugin->exporter.needsRegeneration, marked) << mode;
    }

    plugin->unload();
    EXPECT_FALSE(plugin->reportDialog) << "deleted at unload";
}

} // namespace
