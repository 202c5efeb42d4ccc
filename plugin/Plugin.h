// The plug-in class: the one object behind pluginSingleton, owner of the ribbon items, the tab sheet and
// everything the plug-in keeps while it is loaded.
#pragma once

#include "plugin/Plugin_base.h"

class Plugin : public cpp::PluginBase {
public:
    explicit Plugin(HMODULE module);
    ~Plugin() override;

    void pluginInfo(viewer::PluginInfo* info) override;
    void load(int32_t pluginId, uint8_t flag, HWND ownerWindow) override;
    void unload() override;

    int32_t ribbonGroup = 0;
    int32_t importButton = 0;
    int32_t measureButton = 0;
    int32_t manualButton = 0;
    int32_t reportButton = 0;
    int32_t tabSheet = 0;

private:
    int32_t makeButton(int32_t group, const char* key, const char16_t* largeImage,
                       const char16_t* smallImage);

    std::u16string displayName_ = u"Metrolis";
    std::u16string description_;
};
