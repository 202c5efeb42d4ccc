// The pelorin program's window commands on its own windows, run as a user's script.
#include "tests/support/Run_host.h"

#include <gtest/gtest.h>

namespace {

using testing_support::runHost;

TEST(WindowCommandsEndToEnd, ListClickAndPictureTheMainWindow) {
    auto png = testing_support::scratchFolder("window-commands") / "main.png";
    // The two lines naming Nowhere are meant to fail. They stand before the echo, so that with
    // --keep-going the script has to get past both to reach it.
    auto run = runHost("windows\n"
                       "click Pelorin 5 5\n"
                       "snapshot PelorinMainWindow " +
                           png.string() +
                           "\n"
                           "accessible Pelorin PelorinTabSheet\n"
                           "click Nowhere 1 2\n"
                           "controls Nowhere\n"
                           "echo done\n",
                       {"--keep-going"});
    EXPECT_NE(run.out.find("PelorinMainWindow name=\"\" caption=\"Pelorin\" 0,0 1920x1080"),
              std::string::npos)
        << run.out;
    // The newline in the searched text pins the end of the line: nothing may follow "focusable".
    EXPECT_NE(run.out.find("\"Metrolis\" client, focusable\n"), std::string::npos) << run.out;
    // Printed by the last line of the script, after both failures.
    EXPECT_NE(run.out.find("done"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(png));
    // One match is enough, so this doesn't tell whether click or controls reported it.
    EXPECT_NE(run.err.find("no window 'Nowhere'"), std::string::npos) << run.err;
    EXPECT_NE(run.status, 0) << "failed lines make the run fail";
}

} // namespace
