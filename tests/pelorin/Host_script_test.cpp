// The pelorin program with the plug-in loaded, driven by a script over the example house.
#include "tests/support/Generated_zip.h"
#include "tests/support/Run_host.h"

#include <gtest/gtest.h>

using testing_support::runHost;

namespace {

// Each test writes a script as one string with a command per line, passes it with the program's
// arguments to runHost, and checks the exit status and the separate output and error texts that
// come back. Output is mostly compared whole, so an extra, missing or reordered line fails the
// test, while errors are mostly searched for the part that matters. Files a test writes go into a
// scratch folder under a name of its own, and the example models are found from the source
// directory set at build time.
std::string house() {
    return std::string(METROLIS_SOURCE_DIR) + "/examples/house.ifc";
}

// The ids lie just past 2^32 (4294967408 is 4294967296 + 112), so an id cut to 32 bits anywhere
// between the listing and the lookup would fail here.
TEST(HostScript, LoadsListsMeasuresAndKeepsAProject) {
    auto folder = testing_support::scratchFolder("host-script");
    std::string project = (folder / "house.plx").string();
    // The selecting, measuring, saving, loading and colors lines print nothing, so the echo marks
    // in the output that the script got past the measure. The house is loaded a second time before
    // the project is opened, and each listing after that must still show its objects once.
    auto run = runHost("objects IfcWindow\n"
                       "properties 4294967408\n"
                       "select type IfcWallStandardCase\n"
                       "measure volume\n"
                       "echo measured\n"
                       "save " +
                           project +
                           "\n"
                           "model " +
                           house() +
                           "\n"
                           "objects IfcRoof\n"
                           "open " +
                           project +
                           "\n"
                           "objects IfcSlab\n"
                           "colors\n",
                       {"--model", house()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // Object lines hold id, type and name; property lines hold set, name, value and unit. An empty
    // field keeps its tab, so Description ends in two tabs and the unitless Leaves in one.
    EXPECT_EQ(run.out, "4294967406\tIfcWindow\tWindow Living\n"
                       "4294967407\tIfcWindow\tWindow Kitchen\n"
                       " Element Specific\tIfcEntity\tIfcDoor\t\n"
                       " Element Specific\tName\tFront Door\t\n"
                       " Element Specific\tGlobalId\t1WMt046QnwuruyfO24keSo\t\n"
                       " Element Specific\tDescription\t\t\n"
                       " Element Specific\tObjectType\t\t\n"
                       " Element Specific\tTag\tD-01\t\n"
                       "Qto_DoorBaseQuantities\tArea\t2.1\tm2\n"
                       "Qto_DoorBaseQuantities\tLeaves\t1\t\n"
                       "measured\n"
                       "4294967436\tIfcRoof\tRoof\n"
                       "4294967426\tIfcSlab\tGround Slab\n"
                       "4294967427\tIfcSlab\tUpper Floor Slab\n");
    EXPECT_TRUE(std::filesystem::exists(project));
}

TEST(HostScript, FailMakesTheChosenWritesFailUntilCleared) {
    auto folder = testing_support::scratchFolder("host-script-fail");
    std::string project = (folder / "house.plx").string();
    auto run =
        runHost("save " + project + "\nfail write project\nsave " + project +
                    "\nfail write disk\nfail write entry\nfail clear\nsave " + project + "\necho saved\n",
                {"--keep-going", "--model", house()});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("line 3: " + project + ": cannot write: No space left on device"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("line 4: unknown write 'disk'"), std::string::npos) << run.err;
    // The bare "fail write entry" gets the usage text and not the unknown write message, so the
    // two mistakes stay distinct.
    EXPECT_NE(run.err.find("line 5: usage: fail write"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "saved\n");
    // A default-constructed iterator is the end, so the distance is the number of entries in the
    // folder. Exactly one means the failed save left no partial file beside the project.
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
}

TEST(HostScript, ReportsDamageWithTheLine) {
    auto folder = testing_support::scratchFolder("host-script-damage");
    std::string text = testing_support::readFile(house());
    // The cut falls just before entity #404. The example must keep that entity: without it find
    // returns npos, substr copies the whole text and nothing is truncated. The stream is a
    // temporary, so the file is flushed and closed at the end of the statement, before the program
    // reads it.
    std::ofstream(folder / "cut.ifc") << text.substr(0, text.find("#404="));
    // The schema stands on the third line of this text, which is where the 3 in the expected
    // "bad.ifc:3:" comes from.
    std::ofstream(folder / "bad.ifc") << "ISO-10303-21;\nHEADER;\nFILE_SCHEMA(('IFC2X2'));\nENDSEC;\n";
    auto run = runHost("model " + (folder / "cut.ifc").string() + "\nobjects IfcRoof\nmodel " +
                           (folder / "bad.ifc").string() +
                           "\nobjects IfcRoof\nmeasure weight\nselect type\nmeasure length 5=2:x\n",
                       {"--keep-going"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("cut.ifc:"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("truncated"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("bad.ifc:3: unsupported schema 'IFC2X2'"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("unknown measure kind 'weight'"), std::string::npos) << run.err;
    // In 5=2:x the id 5 and the value 2 are well formed; the second value x is no number, and that
    // refuses the whole argument.
    EXPECT_NE(run.err.find("measure: '5=2:x' is not ID=VALUE or ID=VALUE:SECOND"), std::string::npos)
        << run.err;
    // The model that was read stays after the file that could not be.
    EXPECT_EQ(run.out, "4294967436\tIfcRoof\tRoof\n4294967436\tIfcRoof\tRoof\n");
}

TEST(HostScript, SnapshotOfTheModelViewFromAStandardViewLeavesTheCamera) {
    auto folder = testing_support::scratchFolder("host-script-view");
    std::string front = (folder / "front.png").string(), current = (folder / "current.png").string();
    auto run = runHost("model " + house() + "\nsnapshot view " + front + " front\nsnapshot view " + current +
                           "\nsnapshot view " + current + " sideways\nsnapshot view\n",
                       {"--keep-going"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("unknown view 'sideways'"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("usage: snapshot view PATH.png [VIEW]"), std::string::npos) << run.err;
    // The current view is the default one, not the front asked for before it.
    ASSERT_TRUE(std::filesystem::exists(front));
    ASSERT_TRUE(std::filesystem::exists(current));
    EXPECT_NE(testing_support::readFile(front), testing_support::readFile(current));
}

TEST(HostScript, AProjectNamingADeviceIsRefusedAndTheModelStays) {
    auto folder = testing_support::scratchFolder("host-script-device");
    std::string device = (folder / "device.plx").string();
    // The project's model entry holds a path, here that of a device that never reaches an end of
    // file, so it has to be refused before anything tries to read it whole.
    ASSERT_TRUE(testing_support::writeGeneratedZip(device, {{"Pelorin/Model.txt", "/dev/zero"}}, {}));
    auto run = runHost("model " + house() + "\nopen " + device + "\nsave " + (folder / "kept.plx").string() +
                           "\nobjects IfcRoof\n",
                       {"--keep-going"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("/dev/zero: is no regular file"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "4294967436\tIfcRoof\tRoof\n");
    EXPECT_TRUE(std::filesystem::exists(folder / "kept.plx"));
}

// The types a script asks for follow the loaded file's schema: an IFC2X3 part under IFC2X3's building
// element component, an IFC4X3 railway's track under IFC4X3's built element.
TEST(HostScript, ListsTypesByTheSchemaOfTheLoadedFile) {
    std::string fixtures = std::string(METROLIS_SOURCE_DIR) + "/tests/pelorin/ifc/";
    auto run =
        runHost("model " + fixtures + "families_ifc2x3.ifc\nobjects IfcBuildingElementComponent\n" +
                "model " + fixtures + "track_ifc4x3.ifc\nobjects IfcTrackElement\nobjects IfcFacility\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // Asking for a supertype lists each object under its own type: the building element component
    // gives a part and a reinforcing bar, and the facility gives a railway and a road.
    EXPECT_EQ(run.out, "4294967306\tIfcBuildingElementPart\tInsulation strip\n"
                       "4294967312\tIfcReinforcingBar\tBar\n"
                       "4294967326\tIfcTrackElement\tSleeper 1\n"
                       "4294967327\tIfcTrackElement\tSleeper 2\n"
                       "4294967308\tIfcRailway\tRailway\n"
                       "4294967310\tIfcRoad\tAccess road\n");
}

// A failing line ends the script with status 1; with --keep-going the lines after it run, and the status
// is still 1. A model named on the command line that cannot be read is a failing first line.
TEST(HostScript, StopsAtTheFirstFailingLineUnlessToldToKeepGoing) {
    const std::string script =
        "echo before\nmodel /nonexistent/missing.ifc\necho after\nmodel also-missing\n";
    auto run = runHost(script);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "before\n");
    EXPECT_NE(run.err.find("line 2: "), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("line 4"), std::string::npos) << run.err;

    run = runHost(script, {"--keep-going"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "before\nafter\n");
    EXPECT_NE(run.err.find("line 4: "), std::string::npos) << run.err;

    // The model argument is handled before the script, so its failure keeps even the first echo
    // from running unless --keep-going is given.
    run = runHost("echo never\n", {"--model", "/nonexistent/missing.ifc"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    run = runHost("echo still\n", {"--keep-going", "--model", "/nonexistent/missing.ifc"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "still\n");
}

} // namespace
