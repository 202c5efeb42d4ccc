// The preview's top bar in Pelorin's three themes, as a user sees it in snapshots: the expand level's
// spin edit takes the theme's field colours with arrows that read on their buttons, the grid options
// button's arrow reads on its face, and the two drop-down menus, opened from the keyboard, read in every
// theme.
#include "tests/support/Png_image.h"
#include "tests/support/Run_host.h"

#include <gtest/gtest.h>

using testing_support::inkIn;
using testing_support::PngImage;
using testing_support::runHost;
using testing_support::Shots;

TEST(PreviewBarEndToEnd, TheSpinEditAndTheDropDownsReadInEveryTheme) {
    const Shots shots{testing_support::scratchFolder("preview-bar")};
    std::string script = "model " + std::string(METROLIS_SOURCE_DIR) +
                         "/examples/house.ifc\nclick Report\nkey formExport Ctrl+Shift+Right\n";
    for (const char* theme : {"0", "1", "2"}) {
        std::string t = theme;
        // The spin edit focused by typing a level, then Shift+Tab to the grid options button and its
        // menu by Alt+Down, then back to the update button and its menu.
        script += "theme " + t + "\ntype framePreview spinExpandLevel 3\nsnapshot formExport " +
                  shots.path("bar-" + t) + "\nkey framePreview Shift+Tab Alt+Down\nsnapshot popupGrid " +
                  shots.path("grid-" + t) + "\nkey popupGrid Esc\nkey framePreview Shift+Tab Shift+Tab " +
                  "Alt+Down\nsnapshot popupUpdateColors " + shots.path("colours-" + t) +
                  "\nkey popupUpdateColors Esc\n";
    }
    auto run = runHost(script);
    ASSERT_EQ(run.status, 0) << run.err << run.out;
    for (const char* theme : {"0", "1", "2"}) {
        std::string t = theme;
        PngImage bar = shots["bar-" + t], grid = shots["grid-" + t], colours = shots["colours-" + t];
        ASSERT_TRUE(bar.valid() && grid.valid() && colours.valid()) << t;
        // The spin edit stands at 531,28 (48 x 22) in the dialog, its arrow buttons its last 17 pixels.
        EXPECT_GE(inkIn(bar, 564, 30, 578, 39).contrast(), 3.0) << t << ": the up arrow";
        EXPECT_GE(inkIn(bar, 564, 40, 578, 49).contrast(), 3.0) << t << ": the down arrow";
        EXPECT_GE(inkIn(bar, 533, 30, 562, 49).contrast(), 4.5) << t << ": the level";
        EXPECT_EQ(bar.luminance(556, 46) < 100, t == "2")
            << t << ": the field is dark in the dark theme only";
        // The grid options button (391,27, 46 x 25): its arrow at the right of its image.
        EXPECT_GE(inkIn(bar, 422, 32, 436, 47).contrast(), 3.0) << t << ": the grid options arrow";
        // The menus' items.
        EXPECT_GE(inkIn(grid, 28, 2, 140, 22).contrast(), 4.5) << t;
        EXPECT_GE(inkIn(colours, 28, 2, 140, 22).contrast(), 4.5) << t;
    }
}
