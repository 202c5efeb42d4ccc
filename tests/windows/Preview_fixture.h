// A model of two walls and a slab with their names and lengths, a report definition grouped by the
// entity type, the preview's settings, and Pelorin's texts of the report windows.
#pragma once

#include "platform/vcl/Forms.h"
#include "platform/win/Windows.h"
#include "plugin/frame/Plugin_base.h"
#include "report/model/Exporter.h"
#include "tests/support/Model_fixture.h"
#include "tests/windows/Fake_report_context.h"
#include "windows/Gui_preview.h"

#include <string>
#include <vector>

namespace windows_test {

class PreviewFixture : public testing_support::ModelFixture {
protected:
    void SetUp() override {
        ModelFixture::SetUp();
        plugin.pluginId = pluginId;
        auto& texts = pelorin::host().plugin(pluginId)->texts;
        texts["column.Number"] = u"No.";
        texts["column.Count"] = u"Count";
        texts["message.CantWriteFile"] = u"Cannot write %s. Try again?";
        texts["text.Question"] = u"Question";
        texts["text.ExcelFiles"] = u"Excel files";
        texts["extension.Excel"] = u"xlsx";
        texts["text.GeneratingPreview"] = u"Generating";
        wallA = object(u"IfcWall", u"Wall A", 4);
        wallB = object(u"IfcWall", u"Wall B", 2);
        slab = object(u"IfcSlab", u"Slab", 9);
        readModel();
        auto& entity = column(u"IfcEntity", u" Element Specific");
        entity.Grouping = true;
        column(u"Name", u" Element Specific");
        column(u"Length", u"Dimensions").Aggregation = true;
    }
    void TearDown() override {
        win::setShellLaunching(true);
        ModelFixture::TearDown();
    }
    uint64_t object(std::u16string entity, std::u16string name, double length) {
        uint64_t id = add(std::move(entity), std::move(name));
        model().addReal(model().addPropertySet(id, u"Dimensions"), u"Length", length);
        return id;
    }
    exporter::Column& column(UnicodeString name, UnicodeString set) {
        return definition.columns.append(std::make_unique<exporter::Column>(std::move(name), std::move(set)));
    }
    TObjectPtr<gui::TformPreview> makePreview() {
        auto preview = NewObject<gui::TformPreview>(context);
        preview->SetBounds(0, 0, 800, 500);
        return preview;
    }
    // The names of the host calls since the last take, with their arguments, of the listed functions.
    std::vector<std::string> calls(const std::vector<std::string>& names) {
        std::vector<std::string> out;
        for (const pelorin::HostCall& c : pelorin::host().takeCalls())
            for (const std::string& n : names)
                if (c.name == n)
                    out.push_back(c.name + "(" + c.arguments + ")");
        return out;
    }
    // The texts of the grid's cells in the row: columns 1 (the number) to the last.
    std::vector<std::string> rowTexts(gui::TformPreview& preview, int row) {
        std::vector<std::string> texts;
        for (int c = 1; c < preview.grid->ColCount(); ++c)
            texts.push_back(preview.grid->GetCellText(c, row).toUtf8());
        return texts;
    }

    // The report windows reach the plug-in through the context they are made with; none is registered.
    FakeReportContext context;
    cpp::PluginBase& plugin = context.plugin;
    exporter::Exporter& definition = context.definition;
    PreviewSettings& settings = context.preview;
    uint64_t wallA = 0, wallB = 0, slab = 0;
};

} // namespace windows_test
