// The report windows over Pelorin linked into the test program: a context standing in for the plug-in
// object, also registered for the entry points that take the registered one (the chooser's, the gradient
// editor's), host texts for the keys the windows show, and a PNG of a form under the build folder.
#pragma once

#include "Fake_report_context.h"
#include "Windows_fixture.h"

#include "objects/info/Object_info.h"
#include "windows/Update_design.h"
#include "zk/grid/Zk_column_grid.h"
#include "zk/util/Zk_localization.h"

#include <filesystem>

namespace windows_test {

class ReportWindowsTest : public WindowsTest {
protected:
    void SetUp() override {
        // Pelorin's own interface colours, not the telling-apart ones of the plain window tests, so
        // that the pictures show what a user sees.
        pelorin::host().reset();
        auto colors = pelorin::host().guiColors;
        WindowsTest::SetUp();
        pelorin::host().guiColors = colors;
        context.plugin.pluginId = id;
        objects::info().setPluginId(id);
        gui::setReportContext(&context);
        // The plug-in's design, as after its load: buttons, panels and grids in Pelorin's look.
        vcl_zk::setDesign(new vcl_zk::UpdateDesign(id));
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
        delete vcl_zk::design();
        vcl_zk::setDesign(nullptr);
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

    // An entry of the model's catalogue; the texts live as long as the test.
    void addProperty(const char16_t* set, const char16_t* name, const char16_t* sample = u"",
                     const char* unit = "") {
        objects::Property p;
        p.setName = set;
        p.propertyName = name;
        p.unit = unit;
        objects::Value::assign(p.value, 0, 0, sample);
        context.catalogue[{set, name}] = p;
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
