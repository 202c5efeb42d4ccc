// The demo script of `make demo`, run through the pelorin program with the real plug-in: what it prints
// is what a user of the example sees.
#include "tests/support/Python.h"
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
    replaceAll(script, "tests/platform/pelorin/",
               std::string(METROLIS_SOURCE_DIR) + "/tests/platform/pelorin/");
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
                                "demo-report-preview.png", "demo-report-totals.png", "demo-view.png",
                                "demo-view-front.png", "demo-duplex.png", "demo-duplex-back.png"})
        EXPECT_TRUE(fs::exists(scratch / picture)) << picture;

    // The workbook holds one picture: the house's front and back side by side, its walls in the report's
    // gradient from blue to red on the light theme's background.
    std::string python = testing_support::pythonWithOpenpyxl();
    if (python.empty())
        GTEST_SKIP() << "python3 with openpyxl is not installed";
    std::string check = R"(import io, sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
if len(ws._images) != 1:
    print("pictures:", len(ws._images)); sys.exit(1)
try:
    from PIL import Image
except ImportError:
    print("OK"); sys.exit(0)
image = Image.open(io.BytesIO(ws._images[0]._data())).convert("RGB")
pixels = list(image.getdata())
background = pixels[0]
drawn = [p for p in pixels if p != background]
reddish = [p for p in drawn if p[0] > p[1] + 60 and p[0] > p[2] + 60]
bluish = [p for p in drawn if p[2] > p[0] + 60 and p[2] > p[1] + 30]
print(image.size, "drawn" if len(drawn) > len(pixels) // 5 else "empty",
      "red" if reddish else "no red", "blue" if bluish else "no blue")
)";
    EXPECT_EQ(testing_support::runPython(python, scratch, check, {(scratch / "demo-report.xlsx").string()}),
              "(640, 240) drawn red blue\n");
}

} // namespace
