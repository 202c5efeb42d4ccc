// The two middle layers of the plug-in class. vcl::PluginBase keeps a set of windows that it recolours
// and deletes; vcl_zk::PluginBase sets up the maker's window services at load (the library's text hook,
// the component packs' unit loader, the design object, the translator) and takes them down at unload.
#pragma once

#include "plugin/frame/Plugin_base.h"

#include <initializer_list>
#include <set>
#include <vector>

namespace vcl {

class Window;

class PluginBase : public cpp::PluginBase {
public:
    using cpp::PluginBase::PluginBase;
    // The windows in the set are not deleted here: the plug-in class owns its windows.
    ~PluginBase() override = default;
    // Deletes every window in the set, then empties it.
    void unload() override;
    // Each window in the set takes Pelorin's colours again.
    void guiColorsChanged() override;

    // Each shown window that is neither in the set nor among the given ones takes Pelorin's colours
    // again: a dialog open while the theme changes follows it at once.
    void recolourShownWindows(std::initializer_list<Window*> done);

    std::set<Window*> windows;
    // The plug-in's windows shown now, in the order they were shown (a modal dialog after its owner).
    std::vector<Window*> shownWindows;
};

} // namespace vcl

namespace vcl_zk {

class PluginBase : public vcl::PluginBase {
public:
    using vcl::PluginBase::PluginBase;
    void load(int32_t pluginId, uint8_t flag, HWND ownerWindow) override;
    // The windows first, then the translator (the library's texts answer "" from then on), then the
    // design with its ribbon skin, then the unit loader.
    void unload() override;
    // The grids' touch mode and the design's ribbon skin follow Pelorin, then the windows recolour.
    void guiColorsChanged() override;
};

} // namespace vcl_zk
