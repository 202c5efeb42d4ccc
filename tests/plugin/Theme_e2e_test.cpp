// The plug-in's windows in Pelorin's light and dark themes, also when the theme changes while a dialog is
// open, as a user sees them in snapshots: each window takes the new colours at once, no window paints over
// another, and texts read on the colours under them.
#include "tests/support/Png_image.h"
#include "tests/support/Run_host.h"

#include <gtest/gtest.h>

#include <utility>

namespace fs = std::filesystem;
using testing_support::PngImage;
using testing_support::runHost;
using testing_support::Shots;

namespace {

const std::string ImportedHouse = testing_support::importedHouseScript();

bool dark(const PngImage& image, int x, int y) {
    return image.luminance(x, y) < 100;
}

// The gradient editor and the property chooser are modal: a theme change reaches them while they are
// open. The same theme again leaves the editor exactly as it was (the report dialog below it once painted
// its Columns page over it), and the other theme recolours it at once, in both directions.
TEST(ThemeEndToEnd, OpenModalDialogsFollowThemeChangesAndNothingPaintsOverThem) {
    Shots shot{testing_support::scratchFolder("theme-modal")};
    auto run = runHost(ImportedHouse +
                       "click Report\n"
                       "dblclick formExport 585 140\n" // the Colour cell of the second column
                       "snapshot formGradient " +
                       shot.path("gradient-light") + "\ntheme 0\nsnapshot formGradient " +
                       shot.path("gradient-light-again") + "\ntheme 2\nsnapshot formGradient " +
                       shot.path("gradient-light-to-dark") +
                       "\npress formGradient buttonCancel\n"
                       "dblclick formExport 585 140\nsnapshot formGradient " +
                       shot.path("gradient-dark") + "\ntheme 0\nsnapshot formGradient " +
                       shot.path("gradient-dark-to-light") +
                       "\npress formGradient buttonCancel\n"
                       "key formExport Insert\nsnapshot \"Add Columns\" " +
                       shot.path("chooser-light") + "\ntheme 2\nsnapshot \"Add Columns\" " +
                       shot.path("chooser-light-to-dark") +
                       "\npress \"Add Columns\" buttonCancel\n"
                       "key formExport Insert\nsnapshot \"Add Columns\" " +
                       shot.path("chooser-dark") + "\ntheme 0\nsnapshot \"Add Columns\" " +
                       shot.path("chooser-dark-to-light") + "\npress \"Add Columns\" buttonCancel\n");
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_TRUE(shot["gradient-light"].valid());
    EXPECT_TRUE(shot["gradient-light"] == shot["gradient-light-again"]);
    // The editor's panel beside its kind, the fixed column of its grid; the chooser's bottom panel.
    for (auto [name, isDark] :
         {std::pair{"gradient-light", false}, std::pair{"gradient-light-to-dark", true},
          std::pair{"gradient-dark", true}, std::pair{"gradient-dark-to-light", false}}) {
        PngImage image = shot[name];
        EXPECT_EQ(dark(image, 20, 10), isDark) << name;
        EXPECT_EQ(dark(image, 10, 150), isDark) << name;
    }
    for (auto [name, isDark] : {std::pair{"chooser-light", false}, std::pair{"chooser-light-to-dark", true},
                                std::pair{"chooser-dark", true}, std::pair{"chooser-dark-to-light", false}}) {
        PngImage image = shot[name];
        EXPECT_EQ(dark(image, 400, 447), isDark) << name;
        EXPECT_EQ(dark(image, 300, 250), isDark) << name; // the grid's empty area
    }
}

// The chooser's filter panel is light yellow while a filter applies: a theme change, the same theme again
// or another, keeps it so.
TEST(ThemeEndToEnd, TheChoosersFilterHighlightOutlivesAThemeChange) {
    Shots shot{testing_support::scratchFolder("theme-filter")};
    auto run =
        runHost("model " + std::string(METROLIS_SOURCE_DIR) +
                "/examples/house.ifc\nclick Report\nkey formExport Insert\n"
                "type \"Add Columns\" filterEdit Name\nsnapshot \"Add Columns\" " +
                shot.path("filtered") + "\ntheme 0\nsnapshot \"Add Columns\" " + shot.path("same-theme") +
                "\ntheme 2\nsnapshot \"Add Columns\" " + shot.path("dark-theme") + "\n");
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char* name : {"filtered", "same-theme", "dark-theme"}) {
        PngImage image = shot[name];
        ASSERT_TRUE(image.valid()) << name;
        EXPECT_EQ(image.at(8, 28), 0xFCF7B6u) << name;  // below the "Filter" label
        EXPECT_EQ(image.at(300, 5), 0xFCF7B6u) << name; // above the filter edit
    }
}

// The attribution dialog is made once: shown again in another theme it takes that theme's panels and grid;
// its heads on their fixed colours take black or white text by the head's brightness.
TEST(ThemeEndToEnd, TheAttributionDialogTakesTheThemeItIsShownInAndItsHeadsRead) {
    Shots shot{testing_support::scratchFolder("theme-attribution")};
    auto run =
        runHost(ImportedHouse + "click Metrolis\nsnapshot FormManualAdd " + shot.path("attribution-light") +
                "\ntheme 2\nsnapshot FormManualAdd " + shot.path("attribution-light-to-dark") +
                "\npress FormManualAdd buttonCancel\nclick Metrolis\nsnapshot FormManualAdd " +
                shot.path("attribution-dark") + "\npress FormManualAdd buttonCancel\ntheme 0\n" +
                "click Metrolis\nsnapshot FormManualAdd " + shot.path("attribution-dark-to-light") +
                "\npress FormManualAdd buttonCancel\n");
    ASSERT_EQ(run.status, 0) << run.err;
    for (auto [name, isDark] :
         {std::pair{"attribution-light", false}, std::pair{"attribution-light-to-dark", true},
          std::pair{"attribution-dark", true}, std::pair{"attribution-dark-to-light", false}}) {
        PngImage image = shot[name];
        ASSERT_TRUE(image.valid()) << name;
        EXPECT_EQ(dark(image, 300, 345), isDark) << name << ": the button panel";
        EXPECT_EQ(dark(image, 300, 200), isDark) << name << ": the grid below its rows";
        // "Class Metrolis" on its orange head: dark letters, none light.
        int inked = 0, light = 0;
        for (int y = 3; y < 18; ++y)
            for (int x = 140; x < 250; ++x) {
                inked += image.luminance(x, y) < 60;
                light += image.luminance(x, y) > 220;
            }
        EXPECT_GT(inked, 20) << name;
        EXPECT_EQ(light, 0) << name;
    }
}

// The report dialog's two pages and the property window in both themes, the dialog staying open while
// the theme changes: the page tabs and the preview's options sheet follow the theme (the preview's grid
// keeps the report's light cells), unchecked radio buttons stay rings on dark panels, and the preview's
// image buttons show pictures.
TEST(ThemeEndToEnd, TheReportPagesAndThePropertyWindowInBothThemes) {
    Shots shot{testing_support::scratchFolder("theme-report")};
    auto run =
        runHost(ImportedHouse + "tab Metrolis 360 300\nselect 4294967396\nsnapshot FormProperties " +
                shot.path("properties-light") + "\nclick Report\nsnapshot formExport " +
                shot.path("columns-light") + "\nkey formExport Ctrl+Shift+Right\nsnapshot formExport " +
                shot.path("preview-light") + "\ntheme 2\nsnapshot formExport " + shot.path("preview-dark") +
                "\nkey formExport Ctrl+Shift+Left\nsnapshot formExport " + shot.path("columns-dark") +
                "\nsnapshot FormProperties " + shot.path("properties-dark") +
                "\ntheme 0\nkey formExport Ctrl+Shift+Right\nsnapshot formExport " +
                shot.path("preview-dark-to-light") + "\n");
    ASSERT_EQ(run.status, 0) << run.err;
    for (auto [theme, isDark] : {std::pair{"light", false}, std::pair{"dark", true}}) {
        std::string t = theme;
        PngImage properties = shot["properties-" + t], columns = shot["columns-" + t],
                 preview = shot["preview-" + t];
        ASSERT_TRUE(preview.valid()) << t;
        EXPECT_EQ(dark(properties, 200, 290), isDark) << t;
        EXPECT_EQ(dark(columns, 6, 6), isDark) << t << ": the page tabs";
        EXPECT_EQ(dark(columns, 144, 39), isDark) << t << ": an unchecked radio button's middle";
        EXPECT_EQ(dark(preview, 500, 480), isDark) << t << ": the options sheet";
        EXPECT_FALSE(dark(preview, 270, 170)) << t << ": the report's cells stay light";
        // The save, options and defaults buttons show their pictures (a green sheet, a blue side panel, a
        // dark blue arrow), not signs in the text colour.
        for (auto [left, ink] :
             {std::pair{349, 0x217345u}, std::pair{597, 0x3C8AD0u}, std::pair{629, 0x1E3A5Au}}) {
            bool found = false;
            for (int y = 27; y < 53; ++y)
                for (int x = left; x < left + 28; ++x)
                    found = found || preview.at(x, y) == ink;
            EXPECT_TRUE(found) << t << " button at " << left;
        }
    }
    EXPECT_FALSE(dark(shot["preview-dark-to-light"], 500, 480));
}

} // namespace
