// What the report windows reach of the plug-in object, which lives in the layer above them: its one
// report definition, the choices they keep in its settings, its catalogues of the loaded model and its
// value cache. A window gets the context from whoever makes it: the plug-in hands itself to the report
// dialog, which hands the context on to its frames, and the columns frame and the property chooser keep
// it. The registered context serves only the entry points whose form is fixed without one (editGradient,
// chooseProperties, chooseProperty); the plug-in object registers itself for its whole life, tests
// register their own.
#pragma once

#include "platform/vcl/Ustring.h"
#include "windows/Preview_settings.h"

#include <cstdint>

class TStrings;

namespace cpp {
class PluginBase;
}
namespace exporter {
class Exporter;
}
namespace objects {
class MaterialSet;
class PropertyCatalogue;
} // namespace objects
namespace cache {
class Values;
}

namespace gui {

// The property chooser's stored options; the plug-in's settings carry them as published properties.
struct ChooserOptions {
    bool filterCaseSensitive = false;
    bool filterWholeWords = false;
    bool filterHighlightResults = true;
    bool usePropertySets = true;
    bool showAvailableProperties = false;
    bool singleLineProperty = true;
    int32_t propertyWindowSortColumn = 1;
    bool propertyWindowSortAscending = true;
};

class ReportContext {
public:
    virtual ~ReportContext() = default;
    virtual cpp::PluginBase& pluginBase() = 0;
    virtual exporter::Exporter& reportDefinition() = 0;
    virtual ChooserOptions& chooserOptions() = 0;
    virtual PreviewSettings& previewSettings() = 0;
    // The colour dialog's custom colours, which the settings keep; null while there are none.
    virtual TStrings* customColors() = 0;
    virtual cache::Values& reportValueCache() = 0;
    // The properties of all objects of the loaded model, collected when first asked after a change.
    virtual const objects::PropertyCatalogue& modelCatalogue() = 0;
    // Whether the loaded model can fill a column of the source.
    virtual bool hasProperty(const char16_t* setName, const char16_t* propertyName) = 0;
    virtual const objects::MaterialSet& materials() = 0;
    virtual bool hasMaterial(const UnicodeString& name) = 0;
    virtual bool hasClassification(const UnicodeString& name, const UnicodeString& edition) = 0;
};

// The registered context, for the fixed-form entry points named at the top only; it throws while none
// is registered.
ReportContext& reportContext();
bool hasReportContext();
void setReportContext(ReportContext* context);

} // namespace gui
