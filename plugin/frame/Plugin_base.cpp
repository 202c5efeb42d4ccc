/*
 * Holds the basic state of a plug-in, which is its names, its folders, its id and the ids of the
 * host's object sets, and gives the events their basic behaviour. The constructor derives the
 * folders from the library's own file name, without asking the host. load stores the id and then
 * loads the language texts, so text lookups are useful only after it. Most event operations do
 * nothing here.
 */
#include "plugin/frame/Plugin_base.h"

#include "platform/vcl/Sysutils.h"
#include "plugin/frame/Host_api.h"

namespace cpp {

namespace {

// The part of a file name before its last dot (the whole name without one).
std::u16string withoutExtension(const std::u16string& fileName) {
    // Only the last dot counts: "a.b.dll" gives "a.b".
    size_t dot = fileName.rfind(u'.');
    return dot == std::u16string::npos ? fileName : fileName.substr(0, dot);
}

} // namespace

PluginBase::PluginBase(HMODULE module, std::u16string_view pluginName)
    : instance(module), name(pluginName), producer_(u"Zerkovan"), web_(u"https://www.zerkovan.example"),
      email_(u"support@zerkovan.example") {
    // Every folder ends with a delimiter, so a file name can simply be appended. For a library
    // tool.dll, the data lies in tool_data beside it, and the other two paths end in Pelorin,
    // plugins and tool.
    dataPath = moduleFolder(instance) + PathDelim + dataFolder() + PathDelim;
    std::u16string baseName = withoutExtension(moduleFileName(instance));
    std::u16string plugins = std::u16string(u"Pelorin") + PathDelim + u"plugins" + PathDelim;
    localPluginPath = shellFolder(true) + PathDelim + plugins + baseName + PathDelim;
    commonPluginPath = shellFolder(false) + PathDelim + plugins + baseName + PathDelim;
}

PluginBase::~PluginBase() = default;

void PluginBase::apiVersion(const viewer::Version*) {}

void PluginBase::pluginInfo(viewer::PluginInfo* info) {
    // The host gets pointers into this object's strings, not copies. They hold only while the
    // object lives and the strings stay unchanged.
    info->name = name.c_str();
    info->producer = producer_.c_str();
    info->web = web_.c_str();
    info->email = email_.c_str();
    info->description = nullptr;
    info->dataFolder = dataPath.c_str();
}

int32_t PluginBase::dragEnter(int32_t, int32_t, int32_t) {
    // Zero is also what the drag exports answer when there is no plug-in object.
    return 0;
}
int32_t PluginBase::dragOver(int32_t, int32_t, int32_t) {
    return 0;
}
int32_t PluginBase::drop(int32_t, int32_t, int32_t, int32_t) {
    return 0;
}

void PluginBase::load(int32_t id, uint8_t, HWND owner) {
    // The id has to be stored first, since loadLanguageTexts passes it to the host.
    pluginId = id;
    ownerWindow = owner;
    loadLanguageTexts();
}

void PluginBase::unload() {}
void PluginBase::guiColorsChanged() {}
void PluginBase::measureChanged() {}

void PluginBase::modelLoaded() {
    // Both ids are asked anew for each loaded model and are not reset when the model is cleared.
    allObjectsId = get_all_objects_id(pluginId);
    selectionId = get_selected_id(pluginId);
}

void PluginBase::modelCleared() {}
void PluginBase::saveProject() {}
void PluginBase::selectionChanged() {}
void PluginBase::hover() {}
void PluginBase::draw() {}
void PluginBase::drawObjectClicked(int32_t) {}
void PluginBase::contextMenu() {}
void PluginBase::galleryItemContextMenu(int32_t) {}
void PluginBase::tabChanged() {}
void PluginBase::propertyChanged() {}
void PluginBase::objectListChanged() {}
void PluginBase::buttonClicked(int32_t) {}
void PluginBase::tabSheetPlacement(const viewer::TabSheetPlacement*) {}
void PluginBase::tabSheetChanged(const viewer::TabSheetChange*) {}
void PluginBase::pluginMessage(int32_t, int32_t) {}

std::u16string PluginBase::dataFolder() const {
    return withoutExtension(moduleFileName(instance)) + u"_data";
}

std::u16string PluginBase::dataFilePath(const char16_t* fileName) const {
    // A null name gives the data folder itself, with its closing delimiter.
    return fileName ? dataPath + fileName : dataPath;
}

void PluginBase::loadLanguageTexts() {
    std::u16string fileName = u"lang.";
    // For the language "de" the file is "lang.de"; a null language leaves "lang.".
    if (const char16_t* language = get_language(pluginId))
        fileName += language;
    if (load_texts(pluginId, dataFilePath(fileName.c_str()).c_str()))
        return;
    // Fallback when the first file could not be loaded; its own result is not looked at, so the
    // plug-in goes on without texts if this fails too.
    load_texts(pluginId, dataFilePath(u"lang.en").c_str());
}

const char16_t* PluginBase::getText(const char* key) const {
    if (!key)
        return u"";
    // The host's pointer is passed on as it is and may be null; getTextString gives an empty text
    // instead.
    return get_text(pluginId, key);
}

std::u16string PluginBase::moduleFolder(HMODULE module) {
    WCHAR buffer[MAX_PATH];
    DWORD n = GetModuleFileNameW(module, buffer, MAX_PATH);
    // The returned length sets the size, so a failed call, which returns 0, gives an empty path.
    // The folder comes back without its closing delimiter.
    std::u16string path(buffer, n);
    size_t slash = path.rfind(PathDelim);
    return slash == std::u16string::npos ? path : path.substr(0, slash);
}

std::u16string PluginBase::moduleFileName(HMODULE module) {
    WCHAR buffer[MAX_PATH];
    DWORD n = GetModuleFileNameW(module, buffer, MAX_PATH);
    std::u16string path(buffer, n);
    size_t slash = path.rfind(PathDelim);
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

std::u16string PluginBase::shellFolder(bool local) {
    WCHAR buffer[MAX_PATH];
    // True asks for the user's local application data, false for the data shared by all users. Any
    // result but S_OK gives an empty text, also the success code for a folder that does not exist.
    if (SHGetFolderPathW(nullptr, local ? CSIDL_LOCAL_APPDATA : CSIDL_COMMON_APPDATA, nullptr, 0, buffer) !=
        S_OK)
        return {};
    return buffer;
}

std::u16string getTextString(const PluginBase& plugin, const char* key) {
    const char16_t* text = get_text(plugin.pluginId, key);
    return text ? text : u"";
}

// The text serves as its own key, so a text the host does not know stays readable as it was. An
// empty text is returned without a lookup.
std::u16string translatedOrSame(const PluginBase& plugin, const std::u16string& text) {
    if (text.empty())
        return text;
    std::u16string translated = getTextString(plugin, UnicodeString(text).toUtf8().c_str());
    return translated.empty() ? text : translated;
}

} // namespace cpp
