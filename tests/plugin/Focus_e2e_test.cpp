// What a keyboard user sees in the three themes: the focused button marked as the one Enter presses,
// texts and marks that keep 3:1 against what they stand on (disabled ones still looking disabled), no
// light bands left in the dark theme, and no paint of a closed dialog left in Pelorin's main window.
#include "tests/support/Png_image.h"
#include "tests/support/Run_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

using testing_support::contrast;
using testing_support::Ink;
using testing_support::inkIn;
using testing_support::PngImage;
using testing_support::runHost;
using testing_support::Shots;

namespace {

const std::string ImportedHouse = testing_support::importedHouseScript();

int countOf(const PngImage& image, uint32_t colour, int left, int top, int right, int bottom) {
    int n = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            n += image.at(x, y) == colour;
    return n;
}

constexpr uint32_t Accent = 0x0078D7;

// The contrast of a scroll bar's thumb on its track, read along a line through both: the two colours
// the line crosses most.
double thumbOnTrack(const PngImage& image, int x0, int y0, int x1, int y1) {
    std::map<uint32_t, int> counts;
    for (int x = x0, y = y0; x <= x1 && y <= y1; x += x0 < x1, y += y0 < y1)
        ++counts[image.at(x, y)];
    std::vector<std::pair<int, uint32_t>> byCount;
    for (auto [colour, count] : counts)
        byCount.emplace_back(count, colour);
    std::sort(byCount.rbegin(), byCount.rend());
    return byCount.size() < 2 ? 1.0 : contrast(byCount[0].second, byCount[1].second);
}

// A session of its own for each theme, from fresh settings: the theme set first, then the lines the
// script makes for that theme.
void runInEveryTheme(const Shots& shots, const std::function<std::string(const std::string&)>& script) {
    for (const char* theme : {"0", "1", "2"}) {
        std::string t = theme;
        auto run = runHost("theme " + t + "\n" + script(t), {},
                           {"XDG_DATA_HOME=" + (shots.folder / ("home-" + t)).string()});
        ASSERT_EQ(run.status, 0) << t << run.err << run.out;
    }
}

TEST(FocusEndToEnd, TheFocusedButtonIsMarkedInEveryThemeAndAClosedDialogLeavesNoPaint) {
    const Shots shots{testing_support::scratchFolder("focus-buttons")};
    std::string script = ImportedHouse + "snapshot Pelorin " + shots.path("main-before") + "\n";
    for (const char* theme : {"0", "1", "2"})
        script += std::string("theme ") + theme +
                  "\nclick Metrolis\nkey FormManualAdd Tab\nsnapshot FormManualAdd " +
                  shots.path(std::string("ok-") + theme) +
                  "\nkey FormManualAdd Tab\nsnapshot FormManualAdd " +
                  shots.path(std::string("cancel-") + theme) + "\nkey FormManualAdd Esc\n";
    script += "theme 0\nsnapshot Pelorin " + shots.path("main-after") + "\n";
    auto run = runHost(script);
    ASSERT_EQ(run.status, 0) << run.err << run.out;

    // The buttons stand at the bottom right of the 700 x 361 dialog, 25 high from y 330: OK from x 539,
    // Cancel from x 619.
    for (const char* theme : {"0", "1", "2"}) {
        for (auto [shot, focusedLeft, otherLeft] :
             {std::tuple{"ok-", 539, 619}, std::tuple{"cancel-", 619, 539}}) {
            PngImage image(shots.path(shot + std::string(theme)));
            ASSERT_TRUE(image.valid()) << shot << theme;
            EXPECT_GT(countOf(image, Accent, focusedLeft, 330, focusedLeft + 75, 355), 150)
                << shot << theme << ": the double frame of the button Enter presses";
            EXPECT_LT(countOf(image, Accent, otherLeft, 330, otherLeft + 75, 355), 10) << shot << theme;
            // The dotted focus mark inside it, in the caption's ink.
            Ink caption = inkIn(image, focusedLeft + 3, 333, focusedLeft + 72, 352);
            EXPECT_GT(countOf(image, caption.ink, focusedLeft + 3, 333, focusedLeft + 72, 334), 10)
                << shot << theme;
        }
    }
    PngImage before(shots.path("main-before")), after(shots.path("main-after"));
    ASSERT_TRUE(before.valid());
    EXPECT_TRUE(before == after) << "the closed dialogs left their paint in the main window";
}

// The preview's options in the dark theme: the Theme and Type strips take the sheet's colour, and the
// disabled check box's text keeps 3:1 while it looks unlike the enabled ones. The chooser's clear icon
// and the attribution list's current cell stand out from what they stand on, in every theme.
TEST(FocusEndToEnd, TextsAndMarksKeepTheirContrastAndDisabledLooksDisabled) {
    const Shots shots{testing_support::scratchFolder("focus-contrast")};
    std::string script = ImportedHouse;
    for (const char* theme : {"0", "1", "2"})
        script += std::string("theme ") + theme + "\nclick Metrolis\nsnapshot FormManualAdd " +
                  shots.path(std::string("attribution-") + theme) +
                  "\nkey FormManualAdd Esc\nclick Report\n" +
                  "key formExport Insert\nkey \"Add Columns\" Shift+Tab\nsnapshot \"Add Columns\" " +
                  shots.path(std::string("chooser-") + theme) + "\nkey \"Add Columns\" Esc\n" +
                  "key formExport Ctrl+Shift+Right\nsnapshot formExport " +
                  shots.path(std::string("preview-") + theme) + "\nkey formExport Ctrl+Shift+Left Esc\n";
    auto run = runHost(script);
    ASSERT_EQ(run.status, 0) << run.err << run.out;
    for (const char* theme : {"0", "1", "2"}) {
        std::string t = theme;
        PngImage preview(shots.path("preview-" + t)), chooser(shots.path("chooser-" + t)),
            attribution(shots.path("attribution-" + t));
        ASSERT_TRUE(preview.valid() && chooser.valid() && attribution.valid()) << t;
        // The strips' background is the sheet's.
        uint32_t sheet = preview.at(407, 300);
        EXPECT_EQ(preview.at(413, 285), sheet) << t << ": the Theme strip";
        EXPECT_EQ(preview.at(413, 367), sheet) << t << ": the Type strip";
        // "Views on a separate sheet" (disabled) against "Add views" (enabled).
        Ink disabled = inkIn(preview, 430, 386, 560, 402), enabled = inkIn(preview, 430, 333, 500, 349);
        EXPECT_GE(disabled.contrast(), 3.0) << t;
        EXPECT_GT(contrast(disabled.ink, enabled.ink), 1.5) << t << ": disabled looks unlike enabled";
        // The disabled Type box's greyed arrow, on its drop-down button at the box's right end.
        Ink arrow = inkIn(preview, 607, 360, 621, 376);
        EXPECT_GE(arrow.contrast(), 3.0) << t << ": the disabled Type box's arrow";
        // The red cross that clears the filter.
        Ink cross = inkIn(chooser, 74, 8, 92, 26);
        EXPECT_GE(cross.contrast(), 3.0) << t;
        // The current cell of the list (the first row's first data cell, from y 20) is framed in an ink
        // that stands out from the rows.
        EXPECT_GE(contrast(attribution.at(60, 20), attribution.at(60, 40)), 3.0) << t;
        EXPECT_GE(contrast(attribution.at(24, 20), attribution.at(24, 30)), 3.0)
            << t << ": against its own marking";
    }
}

// The report's preview opened for the first time in each theme, from fresh settings: its grid's scroll
// bar thumb keeps 3:1 against its track, and in the dark theme the "Expand to level" box is dark from the
// first paint.
TEST(FocusEndToEnd, ScrollBarsAndFieldsTakeTheThemeFromTheFirstPaint) {
    const Shots shots{testing_support::scratchFolder("focus-first-paint")};
    for (const char* theme : {"0", "1", "2"}) {
        std::string shot = shots.path(std::string("preview-") + theme);
        auto run =
            runHost(std::string("theme ") + theme + "\n" + ImportedHouse +
                        "click Report\nkey formExport Ctrl+Shift+Right\nsnapshot formExport " + shot + "\n",
                    {}, {"XDG_DATA_HOME=" + (shots.folder / (std::string("home-") + theme)).string()});
        ASSERT_EQ(run.status, 0) << run.err << run.out;
        PngImage preview(shot);
        ASSERT_TRUE(preview.valid()) << theme;
        // The vertical bar of the grid, right of its cells: the thumb near its top, the track near its end.
        EXPECT_GE(contrast(preview.at(387, 150), preview.at(387, 480)), 3.0) << theme;
        if (std::string(theme) == "2") {
            EXPECT_LT(preview.luminance(556, 46), 100) << "the Expand to level box";
        }
    }
}

// The gradient editor's "Gradient type" box in each theme: its field, text and drop-down button take
// the theme (dark in the dark theme), its arrow keeps 3:1 on the button, and it shows a focus mark while
// it has the focus, none while the stops have it.
TEST(FocusEndToEnd, ThePlainComboBoxTakesTheThemeAndShowsItsFocus) {
    const Shots shots{testing_support::scratchFolder("focus-combo")};
    const std::string source = METROLIS_SOURCE_DIR;
    // A session of its own for each theme: the report dialog reopens where it was left.
    for (const char* theme : {"0", "1", "2"}) {
        auto run =
            runHost(std::string("theme ") + theme + "\nmodel " + source +
                    "/examples/house.ifc\nclick Report\n"
                    "key formExport Tab Right Right Right Right Right Right F2\nsnapshot formGradient " +
                    shots.path(std::string("stops-") + theme) +
                    "\nkey formGradient Shift+Tab\nsnapshot formGradient " +
                    shots.path(std::string("type-") + theme) + "\n");
        ASSERT_EQ(run.status, 0) << run.err << run.out;
    }
    // The box stands at 134,7 (145 x 21) in the editor; its drop-down button is its last 17 pixels.
    for (const char* theme : {"0", "1", "2"}) {
        std::string t = theme;
        PngImage unfocused(shots.path("stops-" + t)), focused(shots.path("type-" + t));
        ASSERT_TRUE(unfocused.valid() && focused.valid()) << t;
        Ink field = inkIn(unfocused, 137, 10, 258, 26);
        EXPECT_GE(field.contrast(), 3.0) << t << ": the chosen type's text";
        if (t == "2") {
            EXPECT_LT(unfocused.luminance(200, 17), 100) << "the field is dark in the dark theme";
            EXPECT_LT(unfocused.luminance(270, 10), 128) << "so is its drop-down button";
        }
        Ink button = inkIn(unfocused, 263, 9, 278, 27);
        EXPECT_GE(button.contrast(), 3.0) << t << ": the arrow on its button";
        // The dotted mark along the top of the field, standing out as the text does, only while focused.
        auto marked = [&](const PngImage& image) {
            int n = 0;
            for (int x = 140; x < 255; ++x)
                n += contrast(image.at(x, 8), field.background) >= 3.0;
            return n;
        };
        EXPECT_GT(marked(focused), 20) << t;
        EXPECT_EQ(marked(unfocused), 0) << t;
    }
}

// The columns page's unit editor, opened by keys on a column with a known unit, shows its focus mark in
// each theme; and the secondary texts in grey (the chooser's sample values and units, the columns'
// "+ Add") read at 4.5:1 on the rows they stand on, glyphs and all.
TEST(FocusEndToEnd, TheUnitEditorShowsItsFocusAndGreyTextsReadInEveryTheme) {
    const Shots shots{testing_support::scratchFolder("focus-unit")};
    // Linking the walls gives them a "CO2 Total" in t.
    ASSERT_NO_FATAL_FAILURE(runInEveryTheme(shots, [&](const std::string& t) {
        return ImportedHouse +
               "click Metrolis\nkey FormManualAdd Enter\nclick Report\n"
               "key formExport Tab Insert\nsnapshot \"Add Columns\" " +
               shots.path("chooser-" + t) +
               "\nkey \"Add Columns\" Tab Tab Space Shift+Tab Shift+Tab\n"
               "key \"Add Columns\" c o 2 space t o t\nkey \"Add Columns\" Enter\n"
               "key formExport Down Down Down End\nsnapshot formColumns " +
               shots.path("cell-" + t) + "\nkey formExport F2\nsnapshot formColumns " +
               shots.path("unit-" + t) + "\n";
    }));
    for (const char* theme : {"0", "1", "2"}) {
        std::string t = theme;
        PngImage chooser(shots.path("chooser-" + t)), cell(shots.path("cell-" + t)),
            unit(shots.path("unit-" + t));
        ASSERT_TRUE(chooser.valid() && cell.valid() && unit.valid()) << t;
        // The editor stands over the CO2 row's Unit cell at 609,147 (48 x 20); its field ends where its
        // 17-pixel drop-down button starts. The dotted mark runs along the field's top, only once open.
        Ink field = inkIn(unit, 612, 150, 638, 165);
        auto marked = [&](const PngImage& image) {
            int n = 0;
            for (int x = 612; x < 638; ++x)
                n += contrast(image.at(x, 148), field.background) >= 3.0;
            return n;
        };
        EXPECT_GT(marked(unit), 8) << t << ": the unit editor's focus mark";
        EXPECT_LT(marked(cell), 8) << t << ": no editor before F2";
        // The grey texts: "+ Add" on the add row below, the "Budget Reference" row's sample value and
        // unit in the chooser (a row that is not the current one).
        for (auto [image, left, top, right, bottom, what] :
             {std::tuple{&cell, 70, 168, 120, 183, "+ Add"}, std::tuple{&chooser, 409, 168, 500, 184, "48.9"},
              std::tuple{&chooser, 587, 168, 640, 184, "EUR/m2"}}) {
            Ink text = inkIn(*image, left, top, right, bottom);
            EXPECT_GE(text.contrast(), 4.5) << t << ": " << what;
        }
    }
}

// The lists of the attribution dialog and of the property chooser scroll with bars whose thumb keeps 3:1
// on its track, in each theme.
TEST(FocusEndToEnd, TheListsScrollBarThumbsStandOutInEveryTheme) {
    const Shots shots{testing_support::scratchFolder("focus-list-bars")};
    // Linking first gives the chooser the Metrolis properties: more rows than its list shows.
    std::string script = ImportedHouse + "click Metrolis\npress FormManualAdd buttonOk\n";
    for (const char* theme : {"0", "1", "2"})
        script += std::string("theme ") + theme + "\nclick Metrolis\nsnapshot FormManualAdd " +
                  shots.path(std::string("attribution-") + theme) +
                  "\nkey FormManualAdd Esc\nclick Report\nkey formExport Insert\nsnapshot \"Add Columns\" " +
                  shots.path(std::string("chooser-") + theme) +
                  "\nkey \"Add Columns\" Esc\nkey formExport Esc\n";
    auto run = runHost(script);
    ASSERT_EQ(run.status, 0) << run.err << run.out;
    for (const char* theme : {"0", "1", "2"}) {
        std::string t = theme;
        PngImage attribution(shots.path("attribution-" + t)), chooser(shots.path("chooser-" + t));
        ASSERT_TRUE(attribution.valid() && chooser.valid()) << t;
        // The attribution list's horizontal bar runs along y 312, between its arrows; the chooser's
        // vertical bar down x 663.
        EXPECT_GE(thumbOnTrack(attribution, 20, 312, 680, 312), 3.0) << t << ": the attribution list";
        EXPECT_GE(thumbOnTrack(chooser, 663, 50, 663, 410), 3.0) << t << ": the chooser's list";
    }
}

} // namespace

namespace {

// What changed between two snapshots of one window in an area: the pixels that differ by 3:1 or more
// (a change that is seen), and the box around them.
struct Change {
    int strong = 0;
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
};

Change changeIn(const PngImage& before, const PngImage& after, int left, int top, int right, int bottom) {
    Change c;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            if (contrast(before.at(x, y), after.at(x, y)) >= 3.0) {
                ++c.strong;
                c.left = std::min(c.left, x);
                c.top = std::min(c.top, y);
                c.right = std::max(c.right, x + 1);
                c.bottom = std::max(c.bottom, y + 1);
            }
    return c;
}

// The text on what changed: the most frequent colour there (the selection's) and the ink that stands out.
Ink inkOfChange(const PngImage& image, const Change& c) {
    return inkIn(image, c.left, c.top, c.right, c.bottom);
}

} // namespace

// A selection made by keys is drawn at once in the gradient editor's value edit, the chooser's filter and
// the expand-level spin edit: Shift+Home marks the text, Shift+Right unmarks a character, Shift+End
// back to where it began marks nothing. In every theme the marked text reads at 4.5:1 on the selection,
// which stands out from the field by 3:1 (also as Tab enters the spin edit, which selects its number).
TEST(FocusEndToEnd, KeyboardSelectionsAreDrawnAtOnceAndReadInEveryTheme) {
    const Shots shots{testing_support::scratchFolder("focus-selection")};
    const std::string source = METROLIS_SOURCE_DIR;
    ASSERT_NO_FATAL_FAILURE(runInEveryTheme(shots, [&](const std::string& t) {
        // Each step's keys, then a snapshot named by the field and the step.
        using Steps = std::initializer_list<std::pair<const char*, const char*>>;
        auto walk = [&](const std::string& window, const std::string& field, Steps steps) {
            std::string lines;
            for (auto [keys, step] : steps)
                lines += "key " + window + " " + keys + "\nsnapshot " + window + " " +
                         shots.path(field + "-" + step + "-" + t) + "\n";
            return lines;
        };
        Steps marking{{"Shift+Home", "home"}, {"Shift+Right", "right"}, {"Shift+End", "back"}};
        return "model " + source + "/examples/house.ifc\nclick Report\n" +
               // The value edit of the gradient editor's first stop.
               "key formExport Tab Right Right Right Right Right Right F2\n" +
               walk("formGradient", "value", {{"F2 End", "end"}}) + walk("formGradient", "value", marking) +
               "key formGradient Esc Esc\n" +
               // The chooser's filter, with a text that finds nothing.
               "key formExport Insert\nkey \"Add Columns\" Shift+Tab\n" +
               walk("\"Add Columns\"", "filter", {{"z z z", "end"}}) +
               walk("\"Add Columns\"", "filter", marking) +
               walk("\"Add Columns\"", "filter", {{"Ctrl+A", "all"}}) +
               "press \"Add Columns\" buttonCancel\n" +
               // The spin edit, entered by Tab from the grid options button; its one digit has no second
               // character for Shift+Right to keep marked.
               "key formExport Ctrl+Shift+Right\n" +
               walk("framePreview", "spin",
                    {{"Tab Tab Tab", "before"},
                     {"Tab", "entered"},
                     {"End", "end"},
                     {"Shift+Home", "home"},
                     {"Shift+End", "back"}});
    }));
    // The fields: the value edit over the first stop's cell at 32,87 in the editor; the filter at 99,6 in
    // the chooser; the spin edit's number at 532,6 in the preview, left of its 17-pixel arrows.
    struct Field {
        const char* name;
        int left, top, right, bottom;
    };
    const Field fields[] = {
        {"value", 32, 88, 374, 106}, {"filter", 100, 7, 579, 26}, {"spin", 533, 7, 562, 27}};
    for (const char* theme : {"0", "1", "2"}) {
        std::string t = theme;
        for (const Field& f : fields) {
            std::string name = f.name;
            auto image = [&](const char* step) {
                PngImage i(shots.path(name + "-" + step + "-" + t));
                EXPECT_TRUE(i.valid()) << name << step << t;
                return i;
            };
            PngImage end = image("end"), home = image("home"), back = image("back");
            PngImage right(shots.path(name + "-right-" + t));
            auto change = [&](const PngImage& a, const PngImage& b) {
                return changeIn(a, b, f.left, f.top, f.right, f.bottom);
            };
            Change marked = change(end, home);
            EXPECT_GT(marked.strong, 40) << name << " " << t << ": Shift+Home marks the text at once";
            EXPECT_GT(change(home, back).strong, 30) << name << " " << t << ": Shift+End unmarks it";
            EXPECT_LT(change(end, back).strong, 4) << name << " " << t << ": back as it was, caret and all";
            if (name != "spin") {
                EXPECT_GT(change(home, right).strong, 4) << name << " " << t << ": Shift+Right unmarks one";
                EXPECT_GT(change(right, back).strong, 4) << name << " " << t << ": and Shift+End the rest";
            }
            if (marked.strong > 0) {
                Ink text = inkOfChange(home, marked);
                EXPECT_GE(text.contrast(), 4.5) << name << " " << t << ": the marked text on the selection";
                EXPECT_GE(contrast(text.background, end.at(f.right - 3, f.bottom - 3)), 3.0)
                    << name << " " << t << ": the selection on the field";
            }
        }
        PngImage all(shots.path("filter-all-" + t)), typed(shots.path("filter-end-" + t));
        Change selectedAll = changeIn(typed, all, 100, 7, 579, 26);
        ASSERT_GT(selectedAll.strong, 0) << t;
        EXPECT_GE(inkOfChange(all, selectedAll).contrast(), 4.5) << t << ": the filter after Ctrl+A";
        // Tab into the spin edit selects its number: a focus change of 3:1 with readable text.
        PngImage before(shots.path("spin-before-" + t)), entered(shots.path("spin-entered-" + t));
        Change focus = changeIn(before, entered, 533, 7, 562, 27);
        EXPECT_GT(focus.strong, 40) << t << ": the spin edit's focus";
        if (focus.strong > 0) {
            EXPECT_GE(inkOfChange(entered, focus).contrast(), 4.5) << t;
        }
        // The list of a filter that finds nothing says "No data" in a row across it.
        Ink noData = inkIn(typed, 300, 55, 370, 70);
        EXPECT_GE(noData.contrast(), 4.5) << t << ": No data";
    }
}

// The host's own dialogs that the plug-in opens show the focus as its windows do: the question box's
// buttons change by 3:1 or more as the focus moves between them, and the colour dialog's focused edit
// shows its text selected in colours that read, in every theme.
TEST(FocusEndToEnd, TheHostsDialogsShowTheFocusClearlyInEveryTheme) {
    const Shots shots{testing_support::scratchFolder("focus-host-dialogs")};
    const std::string source = METROLIS_SOURCE_DIR;
    ASSERT_NO_FATAL_FAILURE(runInEveryTheme(shots, [&](const std::string& t) {
        return "model " + source +
               "/examples/house.ifc\nshell nolaunch\nclick Report\n"
               "key formExport Tab Right Right Right Right Right Right F2\n"
               "key formGradient Tab Tab Tab Tab Right F2\nsnapshot ColorDialog " +
               shots.path("colour-edit-" + t) + "\nkey ColorDialog Tab\nsnapshot ColorDialog " +
               shots.path("colour-left-" + t) +
               "\nkey ColorDialog Esc\nkey formGradient Esc\nkey formExport Ctrl+Shift+Right\n"
               "fail write workbook\nanswer save build/report.xlsx\npress formExport buttonSave\n"
               "snapshot Question " +
               shots.path("question-yes-" + t) + "\nkey Question Tab\nsnapshot Question " +
               shots.path("question-no-" + t) + "\nkey Question Alt+N\n";
    }));
    for (const char* theme : {"0", "1", "2"}) {
        std::string t = theme;
        PngImage yes(shots.path("question-yes-" + t)), no(shots.path("question-no-" + t));
        ASSERT_TRUE(yes.valid() && no.valid()) << t;
        // Both buttons change: the one left and the one reached, each by a frame and a dotted mark.
        Change moved = changeIn(yes, no, 0, 0, yes.width(), yes.height());
        EXPECT_GT(moved.strong, 150) << t << ": the question's buttons";
        // The colour edit stands at 196,12 (72 x 22).
        PngImage edit(shots.path("colour-edit-" + t)), left(shots.path("colour-left-" + t));
        ASSERT_TRUE(edit.valid() && left.valid()) << t;
        Change focus = changeIn(left, edit, 197, 13, 267, 33);
        EXPECT_GT(focus.strong, 40) << t << ": the colour edit's focus";
        if (focus.strong > 0) {
            EXPECT_GE(inkOfChange(edit, focus).contrast(), 4.5) << t << ": its selected text";
        }
    }
}
