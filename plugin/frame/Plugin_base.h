// The plain layer of every Pelorin plug-in: its module, id, folders and name, Pelorin's pseudo object
// ids, the virtual event operations through which Pelorin's calls arrive, and the translated texts.
#pragma once

#include "platform/pelorin_api/Pelorin_api.h"
#include "platform/win/Windows.h"

#include <string>

namespace cpp {

class PluginBase {
public:
    PluginBase(HMODULE instance, std::u16string_view name);
    virtual ~PluginBase();
    PluginBase(const PluginBase&) = delete;
    PluginBase& operator=(const PluginBase&) = delete;

    // The event operations, in the order of the plug-in's virtual table.
    virtual void apiVersion(const viewer::Version* hostVersion);
    virtual void pluginInfo(viewer::PluginInfo* info);
    virtual int32_t dragEnter(int32_t a, int32_t b, int32_t c);
    virtual int32_t dragOver(int32_t a, int32_t b, int32_t c);
    virtual int32_t drop(int32_t a, int32_t b, int32_t c, int32_t d);
    virtual void load(int32_t pluginId, uint8_t flag, HWND ownerWindow);
    virtual void unload();
    virtual void guiColorsChanged();
    virtual void measureChanged();
    virtual void modelLoaded();
    virtual void modelCleared();
    virtual void saveProject();
    virtual void selectionChanged();
    virtual void hover();
    virtual void draw();
    virtual void drawObjectClicked(int32_t id);
    virtual void contextMenu();
    virtual void galleryItemContextMenu(int32_t id);
    virtual void tabChanged();
    virtual void propertyChanged();
    virtual void objectListChanged();
    virtual void buttonClicked(int32_t id);
    virtual void tabSheetPlacement(const viewer::TabSheetPlacement* record);
    virtual void tabSheetChanged(const viewer::TabSheetChange* record);
    virtual void pluginMessage(int32_t a, int32_t b);
    virtual std::u16string dataFolder() const;

    // The data folder followed by the file name; a null name gives the data folder alone.
    std::u16string dataFilePath(const char16_t* fileName) const;
    void loadLanguageTexts();
    // Pelorin's translation of a key (Pelorin owns it); null when Pelorin has none, and for a null key
    // without asking Pelorin.
    const char16_t* getText(const char* key) const;

    static std::u16string moduleFolder(HMODULE module);
    static std::u16string moduleFileName(HMODULE module);
    static std::u16string shellFolder(bool local);

    HMODULE instance;
    pelorin::Callback buttonCallback = nullptr;
    int32_t pluginId = 0;
    std::u16string dataPath;
    std::u16string localPluginPath;
    std::u16string commonPluginPath;
    uint64_t allObjectsId = 0;
    uint64_t selectionId = 0;
    std::u16string name;
    HWND ownerWindow = nullptr;

private:
    // Texts that pluginInfo hands to Pelorin must outlive the call.
    std::u16string producer_, web_, email_;
};

// A copy of the translation of a key; an empty text when Pelorin has none.
std::u16string getTextString(const PluginBase& plugin, const char* key);
// The translation of a text that may be a key, or the text as it is when Pelorin has none: a caption a
// grid or the window layer has translated already stays as it is.
std::u16string translatedOrSame(const PluginBase& plugin, const std::u16string& text);

} // namespace cpp
