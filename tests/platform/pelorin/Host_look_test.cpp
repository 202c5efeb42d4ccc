// Pelorin's look as the script sets it: the theme code, its colour table, single colours, and the
// colours-changed event the plug-ins get; the tab sheet the script activates and lays out.
#include "platform/pelorin/Host.h"
#include "tests/support/Script_run.h"

#include <gtest/gtest.h>

extern "C" {
uint32_t get_gui_color(int32_t, int32_t);
uint32_t get_gui_theme(int32_t);
bool is_touch_mode(int32_t);
int32_t create_tab_sheet(int32_t, const char16_t*, bool);
bool is_active_tab_sheet(int32_t, int32_t);
uint64_t get_current_product(int32_t);
void on_tab_sheet_placement(int32_t, pelorin::TabSheetCallback);
void on_tab_sheet_change(int32_t, pelorin::TabSheetCallback);
}

namespace {

// The callbacks below are lambdas that capture nothing, so what they observe has to land in an
// object at namespace scope.
struct Seen {
    int colorChanges = 0;
    std::vector<std::string> tabEvents;
};
Seen seen;

class HostLook : public ::testing::Test {
protected:
    void SetUp() override {
        pelorin::host().reset();
        // Cleared before the handler is attached, so each test counts its events from zero.
        seen = {};
        plugin = pelorin::host().registerPlugin("test");
        pelorin::host().plugin(plugin)->colorsChanged = [] {
            ++seen.colorChanges;
        };
    }
    void TearDown() override { pelorin::host().reset(); }

    void run(const std::string& script) {
        // A failed expectation here does not stop the test. Scripts that are meant to fail call
        // runScript directly instead.
        auto result = testing_support::runScript(script);
        EXPECT_EQ(result.failures, 0) << result.err;
    }

    int32_t plugin = 0;
};

TEST_F(HostLook, ThemeTakesItsColourTableAndTellsThePlugIns) {
    // Read before the theme changes: the test asks only that the colour differs afterwards, not
    // for a particular value.
    uint32_t light = get_gui_color(plugin, 1);
    run("theme 2\n");
    EXPECT_EQ(get_gui_theme(plugin), 2u);
    EXPECT_NE(get_gui_color(plugin, 1), light);
    EXPECT_EQ(seen.colorChanges, 1);
    // The whole word is kept: one rule reads it whole, the others its low byte.
    run("theme 0x0102\n");
    EXPECT_EQ(get_gui_theme(plugin), 0x0102u);
    // The low byte of 0x0102 is 2, as in the theme before, yet the command still raises its own
    // event.
    EXPECT_EQ(seen.colorChanges, 2);
    EXPECT_FALSE(is_touch_mode(plugin));
}

TEST_F(HostLook, ColourIsWrittenAsRgbAndAnsweredInTheWindowsOrder) {
    run("color 3 0x112233\n");
    // Red 0x11 moves to the lowest byte and blue 0x33 to the third, so 0x112233 comes back as
    // 0x332211.
    EXPECT_EQ(get_gui_color(plugin, 3), 0x332211u);
    EXPECT_EQ(seen.colorChanges, 1);
    // Every index the design reads has a colour; an unknown one answers black.
    for (int32_t index = 0; index <= 18; ++index)
        EXPECT_EQ(get_gui_color(plugin, index) >> 24, 0u) << index;
    EXPECT_EQ(get_gui_color(plugin, 40), 0u);
    EXPECT_EQ(get_gui_color(plugin, -1), 0u);
}

TEST_F(HostLook, RefusesOutOfRangeColoursAndThemes) {
    // 0x1000000 is one above 0xFFFFFF, the largest 24-bit colour. Each line runs as its own
    // script, so each must give exactly one failure.
    for (const char* line : {"color 3 0x1000000\n", "color -1 0\n", "color 3\n", "theme -1\n", "theme x\n"})
        EXPECT_EQ(testing_support::runScript(line).failures, 1) << line;
    EXPECT_EQ(seen.colorChanges, 0);
}

TEST_F(HostLook, TabCommandActivatesAndLaysOutTheSheetWithItsArea) {
    // Static, so that the change callback can use it without a capture.
    static pelorin::Host* h = &pelorin::host();
    on_tab_sheet_placement(plugin, [](void* record) {
        auto* r = static_cast<viewer::TabSheetPlacement*>(record);
        seen.tabEvents.push_back("place " + std::to_string(r->tabSheet) + " " + std::to_string(r->width) +
                                 "x" + std::to_string(r->height) + (r->area ? " window" : ""));
    });
    on_tab_sheet_change(plugin, [](void* record) {
        auto* r = static_cast<viewer::TabSheetChange*>(record);
        // The active sheet is read during the callback, which shows that the host has switched
        // before it tells the plug-in.
        seen.tabEvents.push_back("change " + std::to_string(r->tabSheet) + " active " +
                                 std::to_string(h->activeTabSheet));
    });
    create_tab_sheet(plugin, u"Other", false);
    // Created second, so it is sheet 2 in the expected events, and "tab 1" below picks Other.
    int32_t sheet = create_tab_sheet(plugin, u"Metrolis", false);
    EXPECT_FALSE(is_active_tab_sheet(plugin, sheet));
    run("tab Metrolis 300 500\n");
    EXPECT_TRUE(is_active_tab_sheet(plugin, sheet));
    // The order matters: the sheet is placed in its 300 by 500 area before the change is
    // announced.
    EXPECT_EQ(seen.tabEvents, (std::vector<std::string>{"place 2 300x500 window", "change 2 active 2"}));
    run("tab 1\n");
    EXPECT_FALSE(is_active_tab_sheet(plugin, sheet));
}

} // namespace
