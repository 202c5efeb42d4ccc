// The real metrolis.so unloaded and loaded again in one pelorin session: the links made before are measured
// after, and a project saved then holds them in a new session.
#include "tests/support/Project_entry.h"
#include "tests/support/Run_host.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using testing_support::binaryDir;
using testing_support::metrolisValue;
using testing_support::runHost;

// The south wall is linked to the brick wall row before a save and the north wall to the concrete block
// row after it; the model is a project saved once, or an IFC file never saved. After the reload the
// west wall is linked through the dialog that the first load had opened.
TEST(PluginReload, LinksMadeBeforeAnUnloadAreMeasuredAfterItAndSaved) {
    std::string source = METROLIS_SOURCE_DIR;
    std::string plugin = (binaryDir() / "lib" / "metrolis.so").string();
    for (bool savedBefore : {true, false}) {
        auto folder = testing_support::scratchFolder(savedBefore ? "reload-project" : "reload-model");
        std::string project = (folder / "house.plx").string();
        auto first = runHost("model " + source + "/examples/house.ifc\n" + "answer open " + source +
                             "/examples/data.xlsx\nclick Import\n"
                             "select 4294967396\nclick Metrolis\npress FormManualAdd buttonOk\n" +
                             (savedBefore ? "save " + project + "\n" : "") +
                             "select 4294967398\nclick Metrolis\nclick FormManualAdd 400 48\n"
                             "press FormManualAdd buttonOk\n"
                             "answer message 6\nunload\nmessages\necho --\n"
                             "plugin " +
                             plugin +
                             "\nmeasure area 4294967396=2 4294967398=7.5\nclick Measure\n"
                             "properties 4294967398\n"
                             // The dialogs of the first load open again.
                             "select 4294967399\nclick Metrolis\npress FormManualAdd buttonOk\nsave " +
                             project + "\n");
        ASSERT_EQ(first.status, 0) << first.err;
        std::string beforeReload = first.out.substr(0, first.out.find("--\n"));
        EXPECT_NE(beforeReload.find("Question\tMetrolis holds links"), std::string::npos) << first.out;
        std::string afterReload = first.out.substr(first.out.find("--\n"));
        EXPECT_EQ(metrolisValue(afterReload, "Quantity"), "7.5") << first.out;
        EXPECT_EQ(metrolisValue(afterReload, "Description"), "Concrete block wall, 20 cm") << first.out;

        // A new session: the project holds both links, and Measure updates them.
        auto second = runHost("open " + project +
                              "\nmeasure area 4294967396=3 4294967398=9\nclick Measure\n"
                              "properties 4294967396\necho --\nproperties 4294967398\n");
        ASSERT_EQ(second.status, 0) << second.err;
        std::string south = second.out.substr(0, second.out.find("--\n"));
        std::string north = second.out.substr(second.out.find("--\n"));
        EXPECT_EQ(metrolisValue(south, "Quantity"), "3") << second.out;
        EXPECT_EQ(metrolisValue(south, "Description"), "Brick wall, 24 cm") << second.out;
        EXPECT_EQ(metrolisValue(north, "Quantity"), "9") << second.out;
        EXPECT_EQ(metrolisValue(north, "Description"), "Concrete block wall, 20 cm") << second.out;
        std::string links = testing_support::projectEntry(project, "Metrolis/Metrolismap.xml");
        EXPECT_NE(links.find("OBJECT_ID=\"4294967396\""), std::string::npos) << links;
        EXPECT_NE(links.find("OBJECT_ID=\"4294967398\""), std::string::npos) << links;
        EXPECT_NE(links.find("OBJECT_ID=\"4294967399\""), std::string::npos) << links;
    }
}

} // namespace
