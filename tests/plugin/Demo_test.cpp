// The demo script of `make demo`, run through the pelorin program with the real plug-in: the files it
// writes. What it prints is the script test script.demo (tests/scripts/demo.out).
#include "tests/support/Python.h"
#include "tests/support/Run_host.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace fs = std::filesystem;

namespace {

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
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
    // A desktop's opener on the path, which the demo must not start; and two runs over the settings that
    // the first one leaves, as `make demo` twice in a row, printing the same.
    fs::path bin = scratch / "bin";
    fs::create_directories(bin);
    fs::path opened = scratch / "opened";
    fs::remove(opened);
    std::ofstream(bin / "xdg-open") << "#!/bin/sh\necho \"$@\" >> '" << opened.string() << "'\n";
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    std::vector<std::string> environment{"XDG_DATA_HOME=" + (scratch / "home").string(),
                                         "PATH=" + bin.string() + ":" + std::getenv("PATH")};
    fs::remove_all(scratch / "home");
    auto first = testing_support::runHost(script, {}, environment);
    ASSERT_EQ(first.status, 0) << first.err;
    auto run = testing_support::runHost(script, {}, environment);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, first.out);
    EXPECT_FALSE(fs::exists(opened)) << "the demo started the opener";

    EXPECT_TRUE(fs::exists(scratch / "demo-house.plx"));
    EXPECT_TRUE(fs::exists(scratch / "demo-manual-attribution.png"));
    // The report and the windows' pictures are written.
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
