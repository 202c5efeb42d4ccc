// The plug-in's settings: the user's choices in the report windows, the colour dialog's custom colours
// and every dialog's geometry, as the published properties of a settings file (read when the object has
// been constructed, written when it is freed).
#pragma once

#include "windows/Preview_settings.h"
#include "windows/Report_context.h"
#include "zk/util/Cmpt_common.h"
#include "zk/util/Zk_config.h"

namespace exporter {
class Exporter;
}

// The property chooser's and the preview's choices are the fields of their own structs, published here
// like the others.
class Settings : public ZK_config, public gui::ChooserOptions, public PreviewSettings {
public:
    // Construct with NewObject<Settings>(file) so that the file is read; Free() writes it.
    explicit Settings(const UnicodeString& fileName);
    ~Settings() override;

    ZK_windows_config* windowsGeometry;
    // Copies the items into the settings' own collection.
    void setWindowsGeometry(const ZK_windows_config* geometry) { windowsGeometry->Assign(geometry); }
    TStringList* customColors;

    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
};

extern const TTypeInfo TypeInfoSettingsTheme;
extern const TTypeInfo TypeInfoSettingsView;

// The settings file: the local application-data folder joined with "Zerkovan/Repots", then
// "settings.xml" (relative to the current folder when the system has no such folder).
UnicodeString settingsFileName();
// Gives the report definition the preview options of the settings, field by field.
void applyPreviewOptions(const Settings& settings, exporter::Exporter& definition);
