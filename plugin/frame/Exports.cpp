/*
 * Connects the host's plain C calls to the one plug-in object. Attaching the library binds the
 * host functions and creates the object, on_plugin_load registers the trampolines and then runs
 * load, and detaching deletes the object. Events and nearly all exports go through dispatch, which
 * looks up pluginSingleton and runs the operation under guarded, so no exception crosses into the
 * host. Without an object an event is dropped.
 */
#include "plugin/frame/Exports.h"

#include "plugin/frame/Host_api.h"

// C linkage keeps the names unmangled, so that they can be looked up as they are spelled here.
#define METROLIS_EXPORT extern "C" WIN_EXPORT

namespace cpp {

// Null before attach and after detach; dispatch tests it at every call.
PluginBase* pluginSingleton = nullptr;

BOOL dllEntry(HINSTANCE module, DWORD reason) {
    if (reason == DLL_PROCESS_ATTACH) {
        // Binding comes first, so that the plug-in's constructor can already call host functions.
        bindHostApi();
        pluginSingleton = createPlugin(module);
    } else if (reason == DLL_PROCESS_DETACH) {
        if (pluginSingleton) {
            delete pluginSingleton;
            // Cleared so that a callback arriving after the deletion finds no object instead of a
            // dangling pointer.
            pluginSingleton = nullptr;
        }
    }
    // Other reasons, such as a thread starting, need no work. Answering FALSE at attach would make
    // the library load fail.
    return TRUE;
}

namespace {

// Each trampoline finds the plug-in object and calls one event operation.
template <typename F> void dispatch(const char* what, F&& f) {
    // No caption is passed to guarded, so a failure here goes to the log and opens no error box.
    // The lambda runs before dispatch returns, which lets callers capture their locals by
    // reference.
    if (pluginSingleton)
        guarded(what, [&] { f(*pluginSingleton); });
}

void measureChangedTrampoline() {
    dispatch("measure change", [](PluginBase& p) { p.measureChanged(); });
}
void modelLoadedTrampoline() {
    dispatch("model load", [](PluginBase& p) { p.modelLoaded(); });
}
void modelClearedTrampoline() {
    dispatch("model clear", [](PluginBase& p) { p.modelCleared(); });
}
void saveProjectTrampoline() {
    dispatch("project save", [](PluginBase& p) { p.saveProject(); });
}
void selectionChangedTrampoline() {
    dispatch("selection change", [](PluginBase& p) { p.selectionChanged(); });
}
void hoverTrampoline() {
    dispatch("hover", [](PluginBase& p) { p.hover(); });
}
void drawTrampoline() {
    dispatch("draw", [](PluginBase& p) { p.draw(); });
}
void drawObjectClickTrampoline() {
    // The callback carries no argument, so the id of the clicked object is asked from the host
    // during the event, with the plug-in id that load stored.
    dispatch("draw-object click", [](PluginBase& p) { p.drawObjectClicked(get_draw_object_id(p.pluginId)); });
}
void contextMenuTrampoline() {
    dispatch("context menu", [](PluginBase& p) { p.contextMenu(); });
}
void galleryItemContextMenuTrampoline() {
    dispatch("gallery context menu",
             [](PluginBase& p) { p.galleryItemContextMenu(clicked_button(p.pluginId)); });
}
void tabChangeTrampoline() {
    dispatch("tab change", [](PluginBase& p) { p.tabChanged(); });
}
// The record is passed on as a typed pointer without being copied or tested, so the operation has
// to cope with null itself.
void tabSheetPlacementTrampoline(void* record) {
    dispatch("tab-sheet placement", [record](PluginBase& p) {
        p.tabSheetPlacement(static_cast<const viewer::TabSheetPlacement*>(record));
    });
}
void tabSheetChangeTrampoline(void* record) {
    dispatch("tab-sheet change", [record](PluginBase& p) {
        p.tabSheetChanged(static_cast<const viewer::TabSheetChange*>(record));
    });
}
bool pluginMessageTrampoline(int32_t a, int32_t b) {
    dispatch("plug-in message", [a, b](PluginBase& p) { p.pluginMessage(a, b); });
    // The answer does not depend on the operation: it is true also when that threw or no object
    // exists.
    return true;
}
void propertyChangeTrampoline() {
    dispatch("property change", [](PluginBase& p) { p.propertyChanged(); });
}
void objectListChangedTrampoline() {
    dispatch("object list change", [](PluginBase& p) { p.objectListChanged(); });
}

} // namespace

// Stands outside the unnamed namespace because the header offers it to other code. As the callback
// has no argument, clicked_button tells which button was meant.
void buttonTrampoline() {
    dispatch("button click", [](PluginBase& p) { p.buttonClicked(clicked_button(p.pluginId)); });
}

} // namespace cpp

using cpp::dispatch;
using cpp::PluginBase;

METROLIS_EXPORT void get_api_verion(const viewer::Version* hostVersion, viewer::Version* pluginVersion) {
    // The version is filled in outside dispatch, so the host gets 5 and 36 even when there is no
    // plug-in object.
    pluginVersion->major = 5;
    pluginVersion->minor = 36;
    dispatch("api version", [hostVersion](PluginBase& p) { p.apiVersion(hostVersion); });
}

METROLIS_EXPORT void get_plugin_info(viewer::PluginInfo* info) {
    dispatch("plug-in information", [info](PluginBase& p) { p.pluginInfo(info); });
}

METROLIS_EXPORT void on_plugin_load(int32_t pluginId, uint8_t flag, HWND ownerWindow) {
    using namespace cpp;
    if (!pluginSingleton)
        return;
    // Stored before any registration and before load, so every button made by load gets it.
    pluginSingleton->buttonCallback = buttonTrampoline;
    // Each event gets a plain function without a context pointer, since dispatch finds the object
    // by itself. An event not registered here does not reach its operation.
    on_measure_change(pluginId, measureChangedTrampoline);
    on_model_load(pluginId, modelLoadedTrampoline);
    on_model_clear(pluginId, modelClearedTrampoline);
    on_save_plx(pluginId, saveProjectTrampoline);
    on_selection_change(pluginId, selectionChangedTrampoline);
    on_hover(pluginId, hoverTrampoline);
    on_draw(pluginId, drawTrampoline);
    on_draw_object_click(pluginId, drawObjectClickTrampoline);
    on_context_menu(pluginId, contextMenuTrampoline);
    on_gallery_item_context_menu(pluginId, galleryItemContextMenuTrampoline);
    on_tab_change(pluginId, tabChangeTrampoline);
    on_tab_sheet_placement(pluginId, tabSheetPlacementTrampoline);
    on_tab_sheet_change(pluginId, tabSheetChangeTrampoline);
    on_plugin_message(pluginId, pluginMessageTrampoline);
    on_property_change(pluginId, propertyChangeTrampoline);
    on_object_list_changed(pluginId, objectListChangedTrampoline);
    // Everything is registered by now, so events caused by load itself already have their
    // trampolines.
    dispatch("load", [=](PluginBase& p) { p.load(pluginId, flag, ownerWindow); });
}

// Only the operation runs; the object stays until the library is detached.
METROLIS_EXPORT void on_plugin_unload() {
    dispatch("unload", [](PluginBase& p) { p.unload(); });
}

METROLIS_EXPORT void on_gui_colors_change() {
    dispatch("colour change", [](PluginBase& p) { p.guiColorsChanged(); });
}

METROLIS_EXPORT int32_t on_drag_enter(int32_t a, int32_t b, int32_t c) {
    // Zero is the answer when no object exists or when the operation throws before assigning; the
    // other two drag exports work the same way.
    int32_t answer = 0;
    dispatch("drag enter", [&](PluginBase& p) { answer = p.dragEnter(a, b, c); });
    return answer;
}

METROLIS_EXPORT int32_t on_drag_over(int32_t a, int32_t b, int32_t c) {
    int32_t answer = 0;
    dispatch("drag over", [&](PluginBase& p) { answer = p.dragOver(a, b, c); });
    return answer;
}

METROLIS_EXPORT int32_t on_drop(int32_t a, int32_t b, int32_t c, int32_t d) {
    int32_t answer = 0;
    dispatch("drop", [&](PluginBase& p) { answer = p.drop(a, b, c, d); });
    return answer;
}

// Frees nothing, because dllEntry owns the object's lifetime and deletes it at detach.
METROLIS_EXPORT void free_plugin() {}
