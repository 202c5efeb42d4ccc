// The report windows over Pelorin linked into the test program: a context standing in for the plug-in
// object (a definition, the chooser's options, a value cache, catalogues the test fills), host texts
// for the keys the windows show, and a PNG of a form under the build folder.
#pragma once

#include "Windows_fixture.h"

#include "objects/info/Object_info.h"
#include "objects/info/Value_cache.h"
#include "plugin/frame/Plugin_base.h"
#include "report/model/Exporter.h"
#include "windows/Report_context.h"
#include "zk/grid/Zk_column_grid.h"
#include "zk/util/Zk_localization.h"

#include <filesystem>
#include <set>

namespace windows_test {

struct FakeReportContext : gui::ReportContext {
    cpp::PluginBase& pluginBase() override { return plugin; }
    exporter::Exporter& reportDefinition() override { return definition; }
    gui::ChooserOptions& chooserOptions() override { return options; }
    cache::Values& reportValueCache() override { return values; }
    bool hasProperty(const char16_t* set, const char16_t* name) override {
        return properties.count({set, name}) != 0 || properties.count({u"", name}) != 0;
    }
    const objects::MaterialSet& materials() override { return materialSet; }
    bool hasMaterial(const UnicodeString& name) override { return materialSet.count(name) != 0; }
    bool hasClassification(const UnicodeString& name, const UnicodeString& edition) override {
        return classifications.count({name, edition}) != 0;
    }

    cpp::PluginBase plugin{nullptr, u"test"};
    exporter::Exporter definition;
    gui::ChooserOptions options;
    cache::Values values;
    std::set<std::pair<UnicodeString, UnicodeString>> properties;
    std::set<std::pair<UnicodeString, UnicodeString>> classifications;
    objects::MaterialSet materialSet;
};

class ReportWindowsTest : public WindowsTest {
protected:
    void SetUp() override {
        WindowsTest::SetUp();
        context.plugin.pluginId = id;
        objects::info().setPluginId(id);
        gui::setReportContext(&context);
        // The report dialog gives the grids their check-box images; the windows here are shown without it.
        checkImages = NewObject<TImageList>();
        checkImages->SetSize(13, 13);
        for (int state = 0; state < 3; ++state) {
            TObjectPtr<TBitmap> b = NewObject<TBitmap>();
            b->SetSize(13, 13);
            TCanvas* c = b->Canvas();
            c->Brush()->SetColor(clWhite);
            c->Pen()->SetColor(TColor(0x606060));
            c->Rectangle(0, 0, 13, 13);
            c->Brush()->SetColor(TColor(0x1E6E1E));
            c->Pen()->SetColor(TColor(0x1E6E1E));
            if (state == 1)
                c->Polyline({TPoint(3, 6), TPoint(5, 9), TPoint(10, 3)});
            if (state == 2)
                c->Rectangle(3, 3, 10, 10);
            checkImages->Add(b.get());
        }
        ZK_standard_grid::CheckboxImages = {checkImages.get(), 0, 1, 2};
        // Grid captions are translated when the grid is made, as after the plug-in's load.
        ZK_column_grid::EnableColumnLocalization = true;
        set_library_translator([](const char* key) -> std::u16string {
            const char16_t* answer = get_text(pelorin::host().plugins.begin()->first, key);
            return answer ? answer : u"";
        });
        auto& texts = pelorin::host().plugin(id)->texts;
        for (const char* key : {"text.Misc",
                                "text.Properties",
                                "text.ObjectLink",
                                "text.NoData",
                                "text.AddColumns",
                                "text.ChangePropertySet",
                                "text.Filter",
                                "text.OK",
                                "text.Cancel",
                                "text.Materials",
                                "text.Classifications",
                                "text.Volume",
                                "text.Layer",
                                "text.PlusAdd",
                                "text.UsePropertySets",
                                "text.ShowOnlyAvailableProperties",
                                "text.All",
                                "text.Active",
                                "text.Selected",
                                "column.Type",
                                "column.PropertyName",
                                "column.PropertySet",
                                "column.Group",
                                "column.Summary",
                                "column.DontDistinct",
                                "column.Color",
                                "column.Unit",
                                "column.Check",
                                "column.SampleValue"})
            texts[key] = english(key);
    }
    void TearDown() override {
        ZK_standard_grid::CheckboxImages = {};
        set_library_translator(nullptr);
        ZK_column_grid::EnableColumnLocalization = false;
        gui::setReportContext(nullptr);
        WindowsTest::TearDown();
    }

    // The key's last part, its words apart: "text.AddColumns" -> "Add Columns".
    static std::u16string english(const std::string& key) {
        std::string word = key.substr(key.find('.') + 1);
        std::u16string out;
        for (size_t i = 0; i < word.size(); ++i) {
            if (i > 0 && std::isupper(static_cast<unsigned char>(word[i])) &&
                std::islower(static_cast<unsigned char>(word[i - 1])))
                out += u' ';
            out += char16_t(word[i]);
        }
        return out;
    }

    // An entry of the definition's catalogue; the texts live as long as the test.
    void addProperty(const char16_t* set, const char16_t* name, const char16_t* sample = u"",
                     const char* unit = "") {
        objects::Property p;
        p.setName = set;
        p.propertyName = name;
        p.unit = unit;
        p.value.kind = 0;
        p.value.text = sample;
        context.definition.propertyCatalogue[{set, name}] = p;
    }

    static std::filesystem::path pngPath(const std::string& name) {
        std::filesystem::path folder = std::filesystem::path(METROLIS_BINARY_DIR) / "snapshots";
        std::filesystem::create_directories(folder);
        return folder / (name + ".png");
    }

    FakeReportContext context;
    TObjectPtr<TImageList> checkImages;
};

} // namespace windows_test
