// The demo script of `make demo`, run through the pelorin program with the real plug-in: what it prints
// is what a user of the example sees.
#include "tests/support/Run_host.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

size_t occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

TEST(Demo, LinksMeasuresSavesAndReopensTheExampleHouse) {
    // The script names its files from the source folder and writes under build/: here both are made
    // absolute, the written files going to a scratch folder of this run.
    auto scratch = testing_support::scratchFolder("demo");
    std::string script = testing_support::readFile(fs::path(METROLIS_SOURCE_DIR) / "examples" / "demo.pls");
    replaceAll(script, "examples/", std::string(METROLIS_SOURCE_DIR) + "/examples/");
    replaceAll(script, "build/", scratch.string() + "/");
    auto run = testing_support::runHost(script, {}, {"XDG_DATA_HOME=" + (scratch / "home").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "") << "no error, and no progress bar drawn into a file";

    // The four walls and the two gable walls are selected and linked to the brick wall row.
    EXPECT_NE(run.out.find("4294967396\tIfcWall\tWall South\n4294967397\tIfcWall\tWall East\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(
        run.out.find("4294967401\tIfcWallStandardCase\tGable Wall North\ncurrent 4294967401\nmodified\n"),
        std::string::npos)
        << run.out;
    // A volume does not fit a row counted by area: one message, nothing taken.
    EXPECT_EQ(occurrences(run.out, "Metrolis\t6 objects were not changed"), 1u) << run.out;
    // The area is taken, with its totals, and the same after the project is opened again.
    for (const char* line :
         {"Metrolis\tQuantity\t21\tm2\n", "Metrolis\tBCCA\tEFH010\t\n",
          "Metrolis\tCO2 Total\t1.0752000000000002\tt\n", "Metrolis\tEnergy Total\t12862.5\tMJ\n"})
        EXPECT_EQ(occurrences(run.out, line), 2u) << line << run.out;
    EXPECT_TRUE(fs::exists(scratch / "demo-house.plx"));
    EXPECT_TRUE(fs::exists(scratch / "demo-manual-attribution.png"));
    // The report: written, opened, and its windows pictured.
    EXPECT_NE(run.out.find("open " + (scratch / "demo-report.xlsx").string() + "\n"), std::string::npos)
        << run.out;
    for (const char* picture : {"demo-report-gradient.png", "demo-report-columns.png",
                                "demo-report-preview.png", "demo-report-totals.png"})
        EXPECT_TRUE(fs::exists(scratch / picture)) << picture;
}

} // namespace
