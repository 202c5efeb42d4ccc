// A report context standing in for the plug-in object: a definition, the chooser's and the preview's
// settings, the colour dialog's custom colours, a value cache and catalogues the test fills.
#pragma once

#include "objects/info/Value_cache.h"
#include "objects/values/Value.h"
#include "platform/vcl/Classes.h"
#include "plugin/frame/Plugin_base.h"
#include "report/model/Exporter.h"
#include "windows/Report_context.h"

#include <set>
#include <utility>

namespace windows_test {

struct FakeReportContext : gui::ReportContext {
    cpp::PluginBase& pluginBase() override { return plugin; }
    exporter::Exporter& reportDefinition() override { return definition; }
    gui::ChooserOptions& chooserOptions() override { return options; }
    PreviewSettings& previewSettings() override { return preview; }
    TStrings* customColors() override { return &colours; }
    cache::Values& reportValueCache() override { return values; }
    const objects::PropertyCatalogue& modelCatalogue() override { return catalogue; }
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
    PreviewSettings preview;
    TStringList colours;
    cache::Values values;
    // The model's properties, as the plug-in collects them.
    objects::PropertyCatalogue catalogue;
    std::set<std::pair<UnicodeString, UnicodeString>> properties;
    std::set<std::pair<UnicodeString, UnicodeString>> classifications;
    objects::MaterialSet materialSet;
};

} // namespace windows_test
