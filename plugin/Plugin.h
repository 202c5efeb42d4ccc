// The plug-in class: the one object behind pluginSingleton, owner of the ribbon items, the tab sheet,
// the data table and linked data, the report definition and the catalogues of the loaded model.
#pragma once

#include "data/Data_structures.h"
#include "data/Metrolis_tab.h"
#include "objects/info/Value_cache.h"
#include "objects/values/Value.h"
#include "plugin/Settings.h"
#include "plugin/frame/Xml_stream.h"
#include "report/model/Exporter.h"
#include "windows/Gui_export.h"
#include "windows/Gui_manual_add.h"
#include "windows/Gui_properties.h"
#include "windows/Plugin_layers.h"
#include "windows/Report_context.h"
#include "windows/Window_layer.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class PLXReader;
class PLXWriter;

class Plugin : public vcl_zk::PluginBase, public gui::ReportContext {
public:
    explicit Plugin(HMODULE module);
    ~Plugin() override;

    void pluginInfo(viewer::PluginInfo* info) override;
    void load(int32_t pluginId, uint8_t flag, HWND ownerWindow) override;
    void unload() override;
    void modelLoaded() override;
    void modelCleared() override;
    void saveProject() override;
    void contextMenu() override;
    void propertyChanged() override;
    void buttonClicked(int32_t id) override;
    void selectionChanged() override;
    void tabSheetPlacement(const viewer::TabSheetPlacement* record) override;
    void tabSheetChanged(const viewer::TabSheetChange* record) override;
    // A new ribbon skin for Pelorin's theme, and the open windows in the new colours.
    void guiColorsChanged() override;
    // The report command: the dialog is made once, restored when minimised and shown modeless.
    void showReportDialog();
    // Shows Pelorin's current object in the property window while the plug-in's tab sheet is active.
    void refreshPropertyWindow();
    // Links a row of the data table, chosen in the manual attribution dialog, to Pelorin's selection;
    // offers the workbook import first when none was imported.
    void manualAttribution();

    // The emptying and re-reading done at every model load.
    void resetModelData();
    // The catalogues and caches are renewed after a change of the model's properties: one Pelorin
    // reports, or the "Metrolis" properties the plug-in wrote itself (Pelorin reports only its user's).
    // The plug-in's own catalogue is collected again at its next look-up.
    void propertiesChanged();
    // The three project entries, in their order, each on its own. An entry is read into a copy that
    // replaces the held data only when the whole entry was read; a damaged entry leaves what is held as it
    // was, the others are still read, and the user is told which entries were damaged and why.
    void readProjectEntries(PLXReader& reader);
    // An entry that cannot be written is left as Pelorin holds it; the user is asked whether to try again.
    // A damaged entry goes back as it was stored until the data it would hold change: a save never turns
    // an entry that could not be read into an empty or default one.
    void writeProjectEntries(PLXWriter& writer);
    // Whether the plug-in holds data (links, the data table, the report definition) that differ from what
    // the open project holds of it: unloading the plug-in would drop them.
    bool holdsUnsavedData();
    // Writes the settings file now; a failure is reported, and the user may try again.
    void saveSettings();

    const objects::PropertyCatalogue& modelCatalogue() override;
    // Whether the loaded model can fill a report column of the source.
    bool hasProperty(const char16_t* setName, const char16_t* propertyName) override;
    const objects::MaterialSet& materials() override;
    bool hasMaterial(const UnicodeString& name) override;
    const std::vector<viewer::Classification>& classifications();
    bool hasClassification(const UnicodeString& name, const UnicodeString& edition) override;

    // What the report windows reach through their context.
    cpp::PluginBase& pluginBase() override { return *this; }
    exporter::Exporter& reportDefinition() override { return exporter; }
    gui::ChooserOptions& chooserOptions() override { return *settings; }
    PreviewSettings& previewSettings() override { return *settings; }
    TStrings* customColors() override { return settings ? settings->customColors : nullptr; }
    cache::Values& reportValueCache() override { return valueCache; }

    int32_t ribbonGroup = 0;
    int32_t importButton = 0;
    int32_t measureButton = 0;
    int32_t manualButton = 0;
    int32_t reportButton = 0;
    int32_t tabSheet = 0;
    objects::MaterialSet materialSet;
    std::vector<viewer::Classification> classificationList;
    std::vector<uint64_t> selectedIds;
    DataSheet dataSheet;
    MetrolisMap metrolisMap;
    // Created at load; written at unload, where a failure can be reported, and again at its destruction.
    TObjectPtr<Settings> settings;
    // The plug-in's open dialogs; they go before the settings, into which they store their geometry.
    std::vector<TObjectPtr<vcl::Window>> dialogs;
    void destroyDialogs();
    // Made by the first manual attribution, kept until unload.
    TObjectPtr<TFormManualAdd> manualAddDialog;
    // The content of the tab sheet, made at load.
    TObjectPtr<TFormProperties> propertyWindow;
    exporter::Exporter exporter;
    objects::PropertyCatalogue propertyCatalogue;
    cache::Values valueCache;
    // Made by the first report command, deleted at unload; it stores its geometry into the settings.
    TObjectPtr<TformExport> reportDialog;

private:
    int32_t makeButton(int32_t group, const char* key, const char16_t* largeImage,
                       const char16_t* smallImage);
    // An error box with the translated text (its "%s" taking the argument) and the reason below it; the
    // reason also goes to the log.
    void reportError(const char* what, const char* key, const std::u16string& argument,
                     const std::string& reason);
    // One project entry: its own name, how the object it holds is stored and read, and its revision.
    struct ProjectEntry {
        const char16_t* name;
        std::function<xml::SaveResult(TStream&)> save;
        std::function<void(TStream&)> load; // replaces the held object only when all of it was read
        // Tells what the object holds now without storing it: equal revisions, equal data.
        std::function<uint64_t()> revision;
    };
    std::vector<ProjectEntry> projectEntries();
    // The revision of each entry's object as the open project holds it (by its own name): from its last
    // read or write, else that of the plug-in's state at its load, which a project without the entry
    // stands for.
    std::map<std::u16string, uint64_t> projectRevisions_;
    std::map<std::u16string, uint64_t> freshRevisions_;
    // Asked at unload: links made since the last save go with the plug-in unless the user keeps them in
    // the open project, where a later load of the plug-in finds them.
    void offerToKeepUnsavedData();
    bool modelOpen_ = false;
    // The model that was open when the plug-in was loaded: Pelorin may hold entries an earlier load of the
    // plug-in kept for it, also when it is no project file yet.
    std::u16string openAtLoad_;
    // An entry of the open project that could not be read: its bytes, and the revision of what was held
    // instead when it was met. While the held object keeps that revision, the user has changed nothing of
    // it, and the entry is written back as it came.
    struct DamagedEntry {
        // None for an entry refused by its size before it was read: Pelorin keeps it as stored while the
        // plug-in leaves it unwritten.
        std::optional<std::string> stored;
        uint64_t heldRevision = 0;
    };
    std::map<std::u16string, DamagedEntry> damagedEntries_;
    // The file of the model loaded last: the linked data belong to it.
    std::u16string loadedPath_;
    // Set when the plug-in wrote properties since the catalogue was last collected.
    bool catalogueStale_ = false;

    std::u16string displayName_ = u"Metrolis";
    std::u16string description_;
};
