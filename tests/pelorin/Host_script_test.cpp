// The pelorin program with the plug-in loaded, driven by a script over the example house.
#include "tests/support/Generated_zip.h"
#include "tests/support/Run_host.h"

#include <gtest/gtest.h>

using testing_support::runHost;

namespace {

std::string house() {
    return std::string(METROLIS_SOURCE_DIR) + "/examples/house.ifc";
}

TEST(HostScript, LoadsListsMeasuresAndKeepsAProject) {
    auto folder = testing_support::scratchFolder("host-script");
    std::string project = (folder / "house.plx").string();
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

TEST(HostScript, ReportsDamageWithTheLine) {
    auto folder = testing_support::scratchFolder("host-script-damage");
    std::string text = testing_support::readFile(house());
    std::ofstream(folder / "cut.ifc") << text.substr(0, text.find("#404="));
    std::ofstream(folder / "bad.ifc") << "ISO-10303-21;\nHEADER;\nFILE_SCHEMA(('IFC2X2'));\nENDSEC;\n";
    auto run = runHost("model " + (folder / "cut.ifc").string() + "\nobjects IfcRoof\nmodel " +
                       (folder / "bad.ifc").string() + "\nobjects IfcRoof\nmeasure weight\nselect type\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("cut.ifc:"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("truncated"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("bad.ifc:3: unsupported schema 'IFC2X2'"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("unknown measure kind 'weight'"), std::string::npos) << run.err;
    // The model that was read stays after the file that could not be.
    EXPECT_EQ(run.out, "4294967436\tIfcRoof\tRoof\n4294967436\tIfcRoof\tRoof\n");
}

TEST(HostScript, AProjectNamingADeviceIsRefusedAndTheModelStays) {
    auto folder = testing_support::scratchFolder("host-script-device");
    std::string device = (folder / "device.plx").string();
    ASSERT_TRUE(testing_support::writeGeneratedZip(device, {{"Pelorin/Model.txt", "/dev/zero"}}, {}));
    auto run = runHost("model " + house() + "\nopen " + device + "\nsave " + (folder / "kept.plx").string() +
                       "\nobjects IfcRoof\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("/dev/zero: is no regular file"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "4294967436\tIfcRoof\tRoof\n");
    EXPECT_TRUE(std::filesystem::exists(folder / "kept.plx"));
}

} // namespace
