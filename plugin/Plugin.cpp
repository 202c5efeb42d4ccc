#include "plugin/Plugin.h"

#include "data/Import.h"
#include "data/Measurement.h"
#include "objects/info/Object_info.h"
#include "plugin/frame/Exports.h"
#include "plugin/frame/Host_api.h"
#include "plugin/frame/Localizer.h"
#include "plugin/frame/Plx.h"
#include "plugin/frame/Winlib.h"
#include "plugin/frame/Xml_stream.h"
#include "windows/Update_design.h"
#include "zk/util/Zk_localization.h"

#include <algorithm>
#include <string>

cpp::PluginBase* cpp::createPlugin(HMODULE module) {
    return new Plugin(module);
}

namespace {

const char16_t* const EntryPrefix = u"Metrolis/";

} // namespace

Plugin::Plugin(HMODULE module) : vcl_zk::PluginBase(module, u"metrolis") {
    gui::setReportContext(this);
}

Plugin::~Plugin() {
    if (gui::hasReportContext() && &gui::reportContext() == this)
        gui::setReportContext(nullptr);
    // The dialogs store their geometry into the settings when they go, so they go first; then the
    // settings are written, before the data go.
    destroyDialogs();
    propertyWindow.reset();
    vcl_zk::setWindowsGeometry(nullptr);
    settings.reset();
}

void Plugin::destroyDialogs() {
    reportDialog.reset();
    dialogs.clear();
    manualAddDialog.reset();
}

void Plugin::pluginInfo(viewer::PluginInfo* info) {
    vcl_zk::PluginBase::pluginInfo(info);
    info->name = displayName_.c_str();
    info->description = description_.c_str(); // empty, not null
}

int32_t Plugin::makeButton(int32_t group, const char* key, const char16_t* largeImage,
                           const char16_t* smallImage) {
    int32_t button = create_button(pluginId, group, buttonCallback);
    std::string hintKey = std::string(key) + ".hint";
    set_button_text(pluginId, button, getText(key), getText(hintKey.c_str()));
    if (largeImage)
        set_button_image(pluginId, button, dataFilePath(largeImage).c_str());
    if (smallImage)
        set_button_small_image(pluginId, button, dataFilePath(smallImage).c_str());
    return button;
}

void Plugin::load(int32_t id, uint8_t flag, HWND owner) {
    // The layers below set up the translator, through whose hook the in-house library's texts and the
    // report's column captions follow Pelorin's language, and the design.
    vcl_zk::PluginBase::load(id, flag, owner);
    exporter.setDefaultColumns();
    objects::info().setPluginId(pluginId);
    ribbonGroup = create_group(pluginId, 0, getText("ribbon_group"));
    importButton = makeButton(ribbonGroup, "btn_import", u"import_32.png", u"import_16.png");
    measureButton = makeButton(ribbonGroup, "btn_measure", u"measure_32.png", u"measure_16.png");
    manualButton = makeButton(-1, "btn_metrolis", nullptr, u"Metrolis_16.png");
    reportButton = makeButton(ribbonGroup, "btn_report", u"report_32.png", u"report_16.png");
    // The caption is the plug-in's name in every language.
    tabSheet = create_tab_sheet(pluginId, u"Metrolis", false);
    activate_tab_sheet(pluginId, tabSheet);
    // It takes its place in the tab sheet when Pelorin lays the sheet out.
    propertyWindow = NewObject<TFormProperties>(this, metrolisMap);
    settings = NewObject<Settings>(settingsFileName());
    vcl_zk::setWindowsGeometry(settings->windowsGeometry);
    if (!settings->readError().empty())
        reportError("settings read", "message.CantReadSettings", settings->fileName(), settings->readError());
    else if (!settings->keptAside().empty())
        reportError("settings read", "message.SettingsKeptAside", settings->keptAside(), settings->damage());
    applyPreviewOptions(*settings, exporter);
    // What the plug-in holds now is what a project without its entries stands for.
    for (const ProjectEntry& entry : projectEntries())
        freshRevisions_[entry.name] = entry.revision();
    projectRevisions_ = freshRevisions_;
    if (const char16_t* open = get_loaded_ifc_path(pluginId))
        openAtLoad_ = open;
}

void Plugin::unload() {
    // Asked first, while the windows that show the data are still open.
    offerToKeepUnsavedData();
    // The dialogs first: they store their geometry into the settings written below.
    destroyDialogs();
    vcl_zk::PluginBase::unload();
    // Written here, while Pelorin can still ask the user; the write at destruction finds the same values.
    saveSettings();
}

void Plugin::offerToKeepUnsavedData() {
    if (!modelOpen_ || !holdsUnsavedData() || !askYesNo(this, "message.KeepUnsavedData", u"", {}))
        return;
    // Pelorin holds the open project's entries in memory until it saves the project, also while the
    // plug-in is away; the project now differs from its file.
    PluginPLXWriter writer(pluginId, EntryPrefix);
    writeProjectEntries(writer);
    need_save_plx(pluginId, true);
}

bool Plugin::holdsUnsavedData() {
    for (const ProjectEntry& entry : projectEntries()) {
        auto held = projectRevisions_.find(entry.name);
        if (held == projectRevisions_.end() || held->second != entry.revision())
            return true;
    }
    return false;
}

void Plugin::saveSettings() {
    if (!settings || !settings->readError().empty())
        return; // a file that could not be read is never replaced
    for (;;) {
        settings->save();
        if (settings->saved())
            return;
        cpp::reportFailure("settings save",
                           (settings->fileName().toUtf8() + ": " + settings->saveError()).c_str());
        if (!askYesNo(this, "message.CantWriteFile", settings->fileName().c_str(),
                      UnicodeString::fromUtf8(settings->saveError()))) {
            // No is final: the write at destruction would try again without asking.
            settings->giveUpSaving();
            return;
        }
    }
}

void Plugin::reportError(const char* what, const char* key, const std::u16string& argument,
                         const std::string& reason) {
    cpp::reportFailure(what, reason.c_str());
    std::u16string text = formatWithOneText(getTextString(*this, key), argument);
    if (!reason.empty())
        text += (text.empty() ? u"" : u"\n\n") + UnicodeString::fromUtf8(reason);
    message_box(pluginId, name.c_str(), text.c_str(), MB_ICONERROR);
}

void Plugin::buttonClicked(int32_t id) {
    if (id == importButton) {
        WorkbookImporter importer(*this, dataSheet);
        importer.run();
    }
    if (id == manualButton)
        manualAttribution();
    if (id == measureButton) {
        Measurement measurement(*this, metrolisMap, [this] { manualAttribution(); });
        measurement.run();
        propertiesChanged();
        // Also with no current object: the window then shows no data.
        if (propertyWindow)
            propertyWindow->refresh(get_current_product(pluginId));
    }
    if (id == reportButton)
        showReportDialog();
}

void Plugin::manualAttribution() {
    if (dataSheet.ExcelPath.empty() &&
        message_box(pluginId, name.c_str(), getText("txt_noExcelDataQuestionYesNo"),
                    MB_ICONQUESTION | MB_YESNO) == IDYES) {
        WorkbookImporter importer(*this, dataSheet);
        importer.run();
    }
    if (dataSheet.ExcelPath.empty())
        return;
    int32_t count = get_selected(pluginId, nullptr, 0);
    selectedIds.assign(size_t(std::max(count, 0)), 0);
    if (!selectedIds.empty())
        get_selected(pluginId, selectedIds.data(), int32_t(selectedIds.size()));
    if (!manualAddDialog) {
        manualAddDialog = NewObject<TFormManualAdd>(this, dataSheet, metrolisMap);
        manualAddDialog->SetCaption(getTextString(*this, "text.ManualAttribution"));
    }
    if (!manualAddDialog->execute(selectedIds))
        return;
    propertiesChanged();
    if (!selectedIds.empty() && propertyWindow)
        propertyWindow->refresh(selectedIds.front());
    invalidate(pluginId);
}

void Plugin::showReportDialog() {
    if (!reportDialog)
        reportDialog = NewObject<TformExport>(*this);
    if (reportDialog->WindowState() == wsMinimized)
        reportDialog->SetWindowState(wsNormal);
    reportDialog->Show();
}

void Plugin::contextMenu() {
    add_context_button(pluginId, manualButton);
    add_context_button(pluginId, measureButton);
}

void Plugin::resetModelData() {
    objects::info().readModel();
    // The catalogue held the old model's texts; the new one is collected when a window first asks.
    propertyCatalogue.clear();
    materialSet.clear();
    classificationList.clear();
    propertiesChanged();
}

void Plugin::modelLoaded() {
    vcl_zk::PluginBase::modelLoaded();
    damagedEntries_.clear(); // they belong to the project loaded before
    resetModelData();
    UnicodeString path = get_loaded_ifc_path(pluginId);
    // The linked data name objects of the model they were made on: another file's objects are others.
    bool otherFile = path != loadedPath_;
    if (otherFile)
        metrolisMap.mapMetrolis.clear();
    loadedPath_ = path;
    // Loaded into an open model, the plug-in reads what Pelorin holds of it: an earlier load of the
    // plug-in may have kept its entries there, also for a model that is no project file yet.
    bool startsFromOpenModel = !openAtLoad_.empty() && path == openAtLoad_;
    openAtLoad_.clear();
    size_t dot = path.rfind(u'.');
    UnicodeString extension = dot == UnicodeString::npos ? UnicodeString() : UnicodeString(path.substr(dot));
    bool project = extension.UpperCase() == u".PLX";
    if (project || startsFromOpenModel) {
        PluginPLXReader reader(pluginId, EntryPrefix);
        readProjectEntries(reader);
    } else {
        projectRevisions_ = freshRevisions_;
    }
    if (!project && propertyWindow)
        propertyWindow->refresh(0);
    modelOpen_ = true;
    if (reportDialog) {
        reportDialog->refresh(false);
        if (otherFile)
            reportDialog->modelReplaced();
        else
            reportDialog->objectsChanged();
    }
}

void Plugin::modelCleared() {
    vcl_zk::PluginBase::modelCleared();
    // Pelorin closed the project and asked about saving it; nothing of it is left to keep.
    modelOpen_ = false;
}

void Plugin::selectionChanged() {
    refreshPropertyWindow();
    if (reportDialog)
        reportDialog->selectionChanged();
}

void Plugin::tabSheetChanged(const viewer::TabSheetChange* record) {
    if (record && record->tabSheet == tabSheet)
        refreshPropertyWindow();
}

void Plugin::refreshPropertyWindow() {
    if (!propertyWindow || !is_active_tab_sheet(pluginId, tabSheet))
        return;
    if (uint64_t current = get_current_product(pluginId))
        propertyWindow->refresh(current);
}

void Plugin::tabSheetPlacement(const viewer::TabSheetPlacement* record) {
    if (!record || record->tabSheet != tabSheet || !propertyWindow)
        return;
    propertyWindow->SetParentWindow(static_cast<HWND>(record->area));
    propertyWindow->SetClientWidth(record->width);
    propertyWindow->SetClientHeight(record->height);
    if (!propertyWindow->Visible())
        propertyWindow->Show();
}

void Plugin::guiColorsChanged() {
    // The window layers below are not called: their window set holds none of the plug-in's windows.
    if (vcl_zk::UpdateDesign* d = vcl_zk::design())
        d->refresh();
    // The property window stays open in its tab sheet for the plug-in's whole life, so it is the one
    // window that would otherwise keep the old theme's colours.
    if (propertyWindow)
        propertyWindow->applyHostColors();
    if (reportDialog)
        reportDialog->applyHostColors();
    // A dialog shown now (a modal one above the report dialog among them) takes the new colours at once.
    recolourShownWindows({propertyWindow.get(), reportDialog.get()});
}

void Plugin::saveProject() {
    PluginPLXWriter writer(pluginId, EntryPrefix);
    writeProjectEntries(writer);
}

void Plugin::propertyChanged() {
    propertiesChanged();
}

void Plugin::propertiesChanged() {
    // Collected lazily: a model load or a command asks Pelorin for no object's properties until a
    // window needs the catalogue, and several changes in a row cost one collection.
    catalogueStale_ = true;
    exporter.propertyCatalogue.clear();
    exporter.materialSet.clear();
    valueCache.clear();
}

namespace {

std::string_view bytesOf(const TMemoryStream& stream) {
    return {reinterpret_cast<const char*>(stream.Memory()), size_t(stream.Size())};
}

// The data tables answer true or raise; as an entry they hand back the reason as the report definition does.
template <typename Table> xml::SaveResult saveTable(const Table& table, TStream& stream) {
    try {
        if (table.save(stream))
            return {};
        return {false, "the table cannot be stored"};
    } catch (const std::exception& e) {
        return {false, e.what()};
    }
}

} // namespace

std::vector<Plugin::ProjectEntry> Plugin::projectEntries() {
    return {{u"DataSheet.xml", [this](TStream& stream) { return saveTable(dataSheet, stream); },
             [this](TStream& stream) {
                 DataSheet sheet;
                 if (!sheet.load(stream))
                     throw Exception(UnicodeString(u"the data table was not read"));
                 dataSheet = std::move(sheet);
             },
             [this] {
                 return dataSheet.revision();
             }},
            {u"Metrolismap.xml", [this](TStream& stream) { return saveTable(metrolisMap, stream); },
             [this](TStream& stream) {
                 MetrolisMap map;
                 if (!map.load(stream))
                     throw Exception(UnicodeString(u"the linked data were not read"));
                 metrolisMap = std::move(map);
             },
             [this] {
                 return metrolisMap.revision();
             }},
            {u"exporter.xml", [this](TStream& stream) { return xml::saveToStream(exporter, stream); },
             // The definition stages its own reading.
             [this](TStream& stream) { xml::loadFromStream(exporter, stream); },
             // The report definition is small and changed from many windows: its stored form, hashed, is
             // its revision (0 when it cannot store itself).
             [this] {
                 TMemoryStream stream;
                 return xml::saveToStream(exporter, stream) ? std::hash<std::string_view>{}(bytesOf(stream))
                                                            : size_t(0);
             }}};
}

void Plugin::writeProjectEntries(PLXWriter& writer) {
    for (const ProjectEntry& entry : projectEntries()) {
        for (;;) {
            // A damaged entry goes back as stored while the held object is the one met at the open.
            auto damaged = damagedEntries_.find(entry.name);
            bool unchanged =
                damaged != damagedEntries_.end() && damaged->second.heldRevision == entry.revision();
            TMemoryStream stream;
            std::string failure;
            xml::SaveResult saved = unchanged ? xml::SaveResult() : entry.save(stream);
            // What a project could not open again is not written.
            if (saved && !unchanged) {
                try {
                    checkEntryBounds(bytesOf(stream));
                } catch (const std::exception& e) {
                    saved = {false, e.what()};
                }
            }
            if (unchanged && !damaged->second.stored) {
                // Never read: Pelorin keeps it as stored when it is not written.
                projectRevisions_[entry.name] = entry.revision();
                break;
            }
            if (!saved) {
                failure = "its data cannot be stored: " + saved.reason;
            } else {
                std::string_view bytes =
                    unchanged ? std::string_view(*damaged->second.stored) : bytesOf(stream);
                if (!writer.open(entry.name))
                    failure = "Pelorin refused to open it";
                else if (writer.write(bytes.data(), int32_t(bytes.size())) != int32_t(bytes.size()))
                    failure = "Pelorin took only part of it";
                else {
                    projectRevisions_[entry.name] = entry.revision();
                    // The project now holds the user's new data in place of the damaged entry.
                    if (damaged != damagedEntries_.end() && !unchanged)
                        damagedEntries_.erase(damaged);
                    break;
                }
            }
            std::u16string fullName = std::u16string(EntryPrefix) + entry.name;
            cpp::reportFailure("project save", ("entry " + win::toUtf8(fullName) + ": " + failure).c_str());
            if (!askYesNo(this, "message.CantWriteFile", fullName.c_str(), win::fromUtf8(failure))) {
                // Opened and left unwritten, the entry is refused: Pelorin keeps the project file as it
                // was rather than store the entry's earlier data, or none, beside the others' new ones.
                (void)writer.open(entry.name);
                break;
            }
        }
    }
}

void Plugin::readProjectEntries(PLXReader& reader) {
    damagedEntries_.clear();
    std::string reasons;
    for (const ProjectEntry& entry : projectEntries()) {
        TMemoryStream stream;
        bool whole = false;
        try {
            if (!readEntry(reader, entry.name, stream)) {
                projectRevisions_[entry.name] = freshRevisions_[entry.name];
                continue;
            }
            whole = true;
            checkEntryBounds(bytesOf(stream));
            stream.SetPosition(0);
            entry.load(stream);
        } catch (const std::exception& e) {
            std::u16string fullName = std::u16string(EntryPrefix) + entry.name;
            reasons += (reasons.empty() ? "" : "\n") + win::toUtf8(fullName) + ": " + e.what();
            // Only an entry read whole, or refused unread and so left in Pelorin, can go back as it was.
            bool unread = !whole && dynamic_cast<const EntryTooLarge*>(&e);
            if (whole || unread)
                damagedEntries_[entry.name] = {
                    whole ? std::optional(std::string(bytesOf(stream))) : std::nullopt, entry.revision()};
        }
        // A damaged entry goes back as it came while the held object keeps its revision.
        projectRevisions_[entry.name] = entry.revision();
    }
    if (!reasons.empty())
        reportError("project read", "message.CantReadMLData", u"", reasons);
}

const objects::PropertyCatalogue& Plugin::modelCatalogue() {
    if (catalogueStale_) {
        objects::info().collectProperties(objects::info().allIds, propertyCatalogue);
        catalogueStale_ = false;
    }
    return propertyCatalogue;
}

bool Plugin::hasProperty(const char16_t* setName, const char16_t* propertyName) {
    objects::PropertyPair key{setName ? setName : u"", propertyName ? propertyName : u""};
    const objects::PropertyCatalogue& catalogue = modelCatalogue();
    return catalogue.meet(key) != catalogue.end();
}

const objects::MaterialSet& Plugin::materials() {
    if (materialSet.empty())
        objects::info().collectMaterials(objects::info().allIds, materialSet);
    return materialSet;
}

bool Plugin::hasMaterial(const UnicodeString& material) {
    return materials().count(material) != 0;
}

const std::vector<viewer::Classification>& Plugin::classifications() {
    if (classificationList.empty()) {
        int32_t count = get_classifications(objects::info().pluginId, nullptr, 0);
        classificationList.resize(size_t(std::max(count, 0)));
        if (count > 0)
            get_classifications(objects::info().pluginId, classificationList.data(), count);
    }
    return classificationList;
}

bool Plugin::hasClassification(const UnicodeString& classification, const UnicodeString& edition) {
    for (const viewer::Classification& c : classifications())
        if (UnicodeString(c.name) == classification && UnicodeString(c.edition) == edition)
            return true;
    return false;
}
