/*
 * Ties the plug-in's windows, and the library services they draw with, to load, colour change and
 * unload. The lower layer works on two collections, the set it deletes at unload and the windows
 * shown now. The upper layer wraps it: its services start after the base has loaded and end after
 * the windows in the set are gone.
 */
#include "windows/Plugin_layers.h"

#include "platform/dx/dxSkins.h"
#include "plugin/frame/Host_api.h"
#include "plugin/frame/Localizer.h"
#include "windows/Update_design.h"
#include "windows/Window_layer.h"
#include "zk/grid/Zk_column_grid.h"
#include "zk/grid/Zk_standard_grid.h"
#include "zk/util/Zk_localization.h"

#include <algorithm>

namespace vcl {

void PluginBase::unload() {
    cpp::PluginBase::unload();
    for (Window* window : windows)
        window->Free();
    windows.clear();
}

void PluginBase::guiColorsChanged() {
    for (Window* window : windows)
        window->applyHostColors();
    recolourShownWindows({});
}

void PluginBase::recolourShownWindows(std::initializer_list<Window*> done) {
    // A copy: a window may close or open another while it recolours.
    std::vector<Window*> shown = shownWindows;
    for (Window* window : shown) {
        bool recoloured =
            windows.contains(window) || std::find(done.begin(), done.end(), window) != done.end();
        // The pointer is looked up again before it is used, since an earlier window's recolouring
        // may have closed this one.
        if (!recoloured && std::find(shownWindows.begin(), shownWindows.end(), window) != shownWindows.end())
            window->applyHostColors();
    }
}

} // namespace vcl

namespace vcl_zk {

void PluginBase::load(int32_t id, uint8_t flag, HWND owner) {
    vcl::PluginBase::load(id, flag, owner);
    ZK_column_grid::EnableColumnLocalization = true;
    set_library_translator(translateLibraryText);
    dxInitialize();
    setDesign(new UpdateDesign(pluginId));
    createLocalizer(pluginId);
}

void PluginBase::unload() {
    vcl::PluginBase::unload();
    deleteLocalizer();
    delete design();
    setDesign(nullptr);
    dxFinalize();
}

void PluginBase::guiColorsChanged() {
    ZK_standard_grid::touchMode = is_touch_mode(pluginId);
    if (UpdateDesign* d = design())
        d->refresh();
    // Comes last, so the touch mode and the design are already up to date when the windows
    // recolour.
    vcl::PluginBase::guiColorsChanged();
}

} // namespace vcl_zk
