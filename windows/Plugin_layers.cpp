#include "windows/Plugin_layers.h"

#include "platform/dx/dxSkins.h"
#include "plugin/frame/Host_api.h"
#include "plugin/frame/Localizer.h"
#include "windows/Update_design.h"
#include "windows/Window_layer.h"
#include "zk/grid/Zk_column_grid.h"
#include "zk/grid/Zk_standard_grid.h"
#include "zk/util/Zk_localization.h"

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
    vcl::PluginBase::guiColorsChanged();
}

} // namespace vcl_zk
