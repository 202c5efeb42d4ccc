#include "plugin/Plugin.h"

#include "plugin/Exports.h"
#include "plugin/Host_api.h"

#include <string>

cpp::PluginBase* cpp::createPlugin(HMODULE module) {
    return new Plugin(module);
}

Plugin::Plugin(HMODULE module) : cpp::PluginBase(module, u"metrolis") {}

Plugin::~Plugin() = default;

void Plugin::pluginInfo(viewer::PluginInfo* info) {
    cpp::PluginBase::pluginInfo(info);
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
    cpp::PluginBase::load(id, flag, owner);
    ribbonGroup = create_group(pluginId, 0, getText("ribbon_group"));
    importButton = makeButton(ribbonGroup, "btn_import", u"import_32.png", u"import_16.png");
    measureButton = makeButton(ribbonGroup, "btn_measure", u"measure_32.png", u"measure_16.png");
    manualButton = makeButton(-1, "btn_metrolis", nullptr, u"Metrolis_16.png");
    reportButton = makeButton(ribbonGroup, "btn_report", u"report_32.png", u"report_16.png");
    // The caption is the plug-in's name in every language.
    tabSheet = create_tab_sheet(pluginId, u"Metrolis", false);
    activate_tab_sheet(pluginId, tabSheet);
}

void Plugin::unload() {
    cpp::PluginBase::unload();
}
