/*
 * Ties the settings fields to named properties of a file, builds that file's path and passes the
 * preview choices on to an exporter. StaticClassInfo is the table that links each field to its
 * name and default, so a field has to be listed there to take part. The constructor makes the two
 * owned objects before the file is read into them, and the destructor deletes them.
 * applyPreviewOptions copies in one direction only, from the settings to the exporter.
 */
#include "plugin/Settings.h"

#include "platform/vcl/Sysutils.h"

#include "plugin/frame/Winlib.h"
#include "report/model/Exporter.h"

// The names come from the exporter's own list, so their order has to follow the values of
// ThemePalette.
const TTypeInfo TypeInfoSettingsTheme(tkEnumeration, "Theme",
                                      exporter::nameList(exporter::ThemePaletteNames));
const TTypeInfo TypeInfoSettingsView(tkEnumeration, "View", exporter::nameList(exporter::ViewKindNames));

namespace {

using P = Published<Settings>;

// A value whose start differs from what the stream would take as its default: it is always written, so
// that a choice equal to that default (previewViewType = Current, say) survives the next start, which
// would otherwise bring the start value back.
TPropInfo alwaysWritten(TPropInfo prop) {
    // The parameter is a copy, so the mark goes only into the returned property.
    prop.Default = NoDefault;
    return prop;
}

} // namespace

// Both objects must exist before the file is read, because they are published and get their
// contents from it.
Settings::Settings(const UnicodeString& fileName)
    : ZK_config(fileName), windowsGeometry(new ZK_windows_config), customColors(new TStringList) {}

Settings::~Settings() {
    delete windowsGeometry;
    delete customColors;
}

// The table is built at the first call and the same object is returned from then on. The last
// argument of a simple property is its default, and a value equal to it is not written: an
// expandLevel of 8 is left out, so the field has to start at 8 to come back as 8. A field with
// another start value needs alwaysWritten.
const TClassInfo& Settings::StaticClassInfo() {
    static const TClassInfo info(
        "Settings", &ZK_config::StaticClassInfo(),
        {
            P::Object("windowsGeometry", &Settings::windowsGeometry),
            P::Boolean("filterCaseSensitive", &Settings::filterCaseSensitive, false),
            P::Boolean("filterWholeWords", &Settings::filterWholeWords, false),
            P::Boolean("filterHighlightResults", &Settings::filterHighlightResults, true),
            P::Boolean("usePropertySets", &Settings::usePropertySets, true),
            P::Boolean("showAvailableProperties", &Settings::showAvailableProperties, false),
            P::Boolean("panelOptionsVisible", &Settings::panelOptionsVisible, true),
            P::Boolean("singleLine", &Settings::singleLine, true),
            P::Boolean("singleLineProperty", &Settings::singleLineProperty, true),
            P::Boolean("autoSelect", &Settings::autoSelect, false),
            P::Integer("expandLevel", &Settings::expandLevel, 8),
            P::Integer("propertyWindowSortColumn", &Settings::propertyWindowSortColumn, 1),
            P::Boolean("propertyWindowSortAscending", &Settings::propertyWindowSortAscending, true),
            P::Object("customColors", &Settings::customColors),
            P::Boolean("previewDistinct", &Settings::previewDistinct, false),
            alwaysWritten(P::Boolean("previewAddColumnCount", &Settings::previewAddColumnCount, false)),
            P::Boolean("previewExtraSpacing", &Settings::previewExtraSpacing, false),
            alwaysWritten(P::Boolean("previewSummaryOnTop", &Settings::previewSummaryOnTop, false)),
            P::Enum<exporter::ThemePalette>("previewTheme", &Settings::previewTheme, &TypeInfoSettingsTheme,
                                            Green),
            P::Boolean("previewAddView", &Settings::previewAddView, false),
            alwaysWritten(P::Enum<exporter::ViewKind>("previewViewType", &Settings::previewViewType,
                                                      &TypeInfoSettingsView, Current)),
            P::Boolean("previewViewsOnSeparateSheet", &Settings::previewViewsOnSeparateSheet, false),
            alwaysWritten(P::Boolean("previewUseUserColors", &Settings::previewUseUserColors, false)),
            alwaysWritten(P::Boolean("previewUseThemeColors", &Settings::previewUseThemeColors, false)),
        });
    return info;
}

UnicodeString settingsFileName() {
    std::u16string folder = special_folder_path(0);
    // The delimiter is added only where it is missing, and an empty folder gets none, which would
    // turn the relative path into one from the root.
    if (!folder.empty() && folder.back() != PathDelim)
        folder += PathDelim;
    folder += std::u16string(u"Zerkovan") + PathDelim + u"Repots" + PathDelim + u"settings.xml";
    return UnicodeString(folder);
}

// The exporter gets copies, so a later change of the settings reaches it only through another
// call.
void applyPreviewOptions(const Settings& s, exporter::Exporter& d) {
    d.Distinct = s.previewDistinct;
    d.AddColumnCount = s.previewAddColumnCount;
    d.ExtraSpacing = s.previewExtraSpacing;
    d.SummaryOnTop = s.previewSummaryOnTop;
    d.UseUserColors = s.previewUseUserColors;
    d.UseColors = s.previewUseThemeColors;
    d.Theme = s.previewTheme;
    d.View = s.previewViewType;
    d.AddView = s.previewAddView;
    d.ViewsOnSeparateSheet = s.previewViewsOnSeparateSheet;
}
