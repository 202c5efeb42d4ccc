// Hostile and damaged input to the host: devices, instance numbers beyond an id, deep trees, large
// projects, file names that are not UTF-8, and the files a killed save leaves.
#include "Host_fixture.h"
#include "platform/win/Win_dialogs.h"

#include "platform/pelorin/Project_file.h"
#include "platform/pelorin/Script.h"
#include "platform/pelorin/step/Step_reader.h"
#include "tests/support/Bounded_child.h"
#include "tests/support/Generated_zip.h"

#include <zip.h>

#include <chrono>
#include <sys/stat.h>

using namespace pelorin_test;
using pelorin::host;

namespace {

bool mentions(const std::vector<std::string>& warnings, const std::string& text) {
    for (const std::string& w : warnings)
        if (w.find(text) != std::string::npos)
            return true;
    return false;
}

// A project archive naming the model, with further small entries.
std::string writeProject(const std::filesystem::path& path, const std::string& model,
                         std::vector<std::pair<std::string, std::string>> entries = {}) {
    entries.insert(entries.begin(), {"Pelorin/Model.txt", model});
    EXPECT_TRUE(testing_support::writeGeneratedZip(path.string(), entries, {}));
    return path.string();
}

class BadInput : public HostTest {
protected:
    // Loads house.ifc with one project entry: what a failure that follows must keep.
    void holdHouse() {
        load(example("house.ifc"));
        host().projectEntries[u"Metrolis/DataSheet.xml"] = "kept";
    }
    static bool houseKept() {
        auto entry = host().projectEntries.find(u"Metrolis/DataSheet.xml");
        return host().model.size() == 20u && host().model.sourcePath.ends_with(u"house.ifc") &&
               entry != host().projectEntries.end() && entry->second == "kept";
    }
    double chainLoadSeconds(int levels);
};

TEST_F(BadInput, OnlyRegularFilesAreReadAsModelsAndProjects) {
    ::mkfifo((folder / "pipe").c_str(), 0600);
    std::filesystem::create_directories(folder / "folder.ifc");
    holdHouse();
    events().clear();
    struct Case {
        std::string path;
        bool project;
        std::string says;
    } cases[] = {
        {"/dev/zero", false, "/dev/zero: is no regular file"},
        {(folder / "pipe").string(), false, "pipe: is no regular file"},
        {(folder / "folder.ifc").string(), false, "folder.ifc: is a folder"},
        {"/dev/zero", true, "/dev/zero: is no regular file"},
        // A project whose model entry names a device: before, open read it forever.
        {writeProject(folder / "device.plx", "/dev/zero"), true, "/dev/zero: is no regular file"},
        {writeProject(folder / "pipe.plx", (folder / "pipe").string()), true, "pipe: is no regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string error;
        std::vector<std::string> warnings;
        bool ok = c.project ? pelorin::openProject(host(), c.path, error, warnings)
                            : pelorin::loadModelFile(host(), c.path, error, warnings);
        EXPECT_FALSE(ok);
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_TRUE(houseKept());
    }
    EXPECT_TRUE(events().empty());
}

TEST_F(BadInput, InstanceNumbersBeyondAnIdAreNoObjects) {
    // #4294967297 would take #1's id: (1 << 32) | (number & 0xFFFFFFFF).
    std::vector<std::string> warnings = loadText("#1=IFCPROJECT('p',$,'P',$,$,$,$,$,$);\n"
                                                 "#2=IFCWALL('w',$,'W',$,$,$,$,$,$);\n"
                                                 "#4294967297=IFCWALL('x',$,'Far',$,$,$,$,$,$);\n"
                                                 "#4294967298=IFCRELAGGREGATES('r',$,$,$,#1,(#2));\n");
    EXPECT_TRUE(mentions(warnings, "#4294967297: instance number too large for an object id"));
    EXPECT_EQ(host().model.size(), 2u);
    EXPECT_EQ(std::u16string(host().model.find(id(1))->name), u"P");
    EXPECT_EQ(host().model.find(id(2))->parent, id(1));

    // The model then saves as any other.
    std::string error;
    EXPECT_TRUE(pelorin::saveProject(host(), (folder / "p.plx").string(), error)) << error;
}

// Seconds to load a chain of levels objects with small subtrees under its end, the best of three.
double BadInput::chainLoadSeconds(int levels) {
    std::string data = "#1=IFCPROJECT('p',$,'P',$,$,$,$,$,$);\n";
    int next = 2;
    auto object = [&](const char* name) {
        int n = next++;
        data += "#" + std::to_string(n) + "=IFCBUILDINGELEMENTPROXY('g',$,'" + name + "',$,$,$,$,$,$);\n";
        return n;
    };
    auto relate = [&](int parent, int child) {
        data += "#" + std::to_string(next++) + "=IFCRELAGGREGATES('r',$,$,$,#" + std::to_string(parent) +
                ",(#" + std::to_string(child) + "));\n";
    };
    // The subtrees come first, so that each is claimed at the chain's end with children of its own.
    std::vector<int> subtrees;
    for (int i = 0; i < levels / 2; ++i) {
        int top = object("S");
        relate(top, object("L"));
        subtrees.push_back(top);
    }
    int end = 1;
    for (int i = 0; i < levels; ++i) {
        int level = object("C");
        relate(end, level);
        end = level;
    }
    for (int top : subtrees)
        relate(end, top);
    std::string path = (folder / "chain.ifc").string();
    std::ofstream(path, std::ios::binary) << ifcText(data);
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
        auto start = std::chrono::steady_clock::now();
        std::string error;
        std::vector<std::string> warnings;
        EXPECT_TRUE(pelorin::loadModelFile(host(), path, error, warnings)) << error;
        best =
            std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    EXPECT_EQ(host().model.size(), size_t(1 + levels + levels));
    return best;
}

TEST_F(BadInput, AModelThatCannotBeMappedKeepsThePreviousOne) {
    if (!testing_support::addressSpaceBoundable())
        GTEST_SKIP() << "the model would take the memory that the test bounds";
    // 3,000 objects sharing one set of 3,000 properties: a small file whose objects need hundreds of MB.
    constexpr int Count = 3000;
    std::string data = "#1=IFCPROJECT('p',$,'P',$,$,$,$,$,$);\n";
    std::string properties, objects;
    for (int i = 0; i < Count; ++i) {
        data += "#" + std::to_string(10 + i) + "=IFCPROPERTYSINGLEVALUE('P" + std::to_string(i) +
                "',$,IFCLABEL('v'),$);\n";
        data += "#" + std::to_string(100000 + i) + "=IFCWALL('w',$,'W',$,$,$,$,$,$);\n";
        properties += (i ? ",#" : "#") + std::to_string(10 + i);
        objects += (i ? ",#" : "#") + std::to_string(100000 + i);
    }
    data += "#50000=IFCPROPERTYSET('s',$,'Big',$,(" + properties + "));\n";
    data += "#50001=IFCRELDEFINESBYPROPERTIES('r',$,$,$,(" + objects + "),#50000);\n";
    std::string path = write("big.ifc", ifcText(data));
    bool kept = testing_support::inBoundedChild(size_t(128) << 20, [&] {
        holdHouse();
        std::string error;
        std::vector<std::string> warnings;
        bool failed = !pelorin::loadModelFile(host(), path, error, warnings) &&
                      error.find("needs more memory than is available") != std::string::npos;
        std::string saveError;
        return failed && houseKept() &&
               pelorin::saveProject(host(), (folder / "kept.plx").string(), saveError);
    });
    EXPECT_TRUE(kept);
}

// A file of a few MB is read whole into large pages (where the system gives them; else it is mapped):
// another program that shortens it after its size was taken makes the read come back short. What came
// must not be taken for the file.
TEST_F(BadInput, AFileShortenedWhileReadKeepsThePreviousModel) {
    std::string data = "#1=IFCPROJECT('p',$,'P',$,$,$,$,$,$);\n";
    for (int i = 0; data.size() < (size_t(6) << 20); ++i)
        data += "#" + std::to_string(10 + i) + "=IFCWALL('w" + std::to_string(i) + "',$,'Wall " +
                std::to_string(i) + "',$,$,$,$,$,$);\n";
    static std::string path;
    path = write("shortened.ifc", ifcText(data));
    holdHouse();
    events().clear();
    struct Shorten {
        Shorten() {
            pelorin::step::setBeforeRead([](const std::string& read) {
                if (read == path)
                    std::filesystem::resize_file(read, std::filesystem::file_size(read) / 2);
            });
        }
        ~Shorten() { pelorin::step::setBeforeRead(nullptr); }
    } shorten;
    std::string error;
    std::vector<std::string> warnings;
    EXPECT_FALSE(pelorin::loadModelFile(host(), path, error, warnings));
    EXPECT_EQ(error, path + ": the file was shortened while it was read; the model is left as it was");
    EXPECT_TRUE(houseKept());
    EXPECT_TRUE(events().empty());
}

TEST_F(BadInput, ADeepTreeLoadsInLinearTime) {
#if defined(__SANITIZE_THREAD__)
    // ThreadSanitizer's bookkeeping grows the times faster than the work (three times for twice the
    // objects was seen): the threads of these loads are checked by the other load tests.
    GTEST_SKIP() << "load times under ThreadSanitizer do not tell the work's growth";
#endif
    double small = chainLoadSeconds(10000);
    double large = chainLoadSeconds(40000);
    // Four times the objects take about four times the time; a walk up the chain per claim took sixteen
    // times. Half way between, so that a busy machine does not fail a linear load.
    EXPECT_LT(large, 8.0 * small + 0.05) << small << " s, then " << large << " s";
}

// A project whose own entries (the stored changes) declare more than a save writes fails before anything
// is unpacked: one entry too large, or entries each under that bound but together above the project's. A
// plug-in's entries are not unpacked at the open, however large: the project opens, and an entry past
// the bound reads as damaged, without being unpacked.
TEST_F(BadInput, AProjectTooLargeFailsBeforeItIsUnpacked) {
    host().projectLimits = {size_t(256) << 20, size_t(256) << 20};
    struct Case {
        std::vector<std::pair<const char*, size_t>> large; // names and mebibytes
        std::string message;                               // empty: the project opens
    };
    for (const Case& c : std::vector<Case>{
             {{{"Pelorin/Properties.txt", 257}},
              "the entry 'Pelorin/Properties.txt' unpacks to more than 256 MiB; it is not read"},
             {{{"Pelorin/Properties.txt", 256}},
              "the project's entries unpack to more than 256 MiB; it is not read"},
             {{{"Metrolis/a.xml", 257}, {"Metrolis/b.xml", 200}, {"Metrolis/c.xml", 200}}, ""}}) {
        std::vector<testing_support::GeneratedEntry> large;
        for (auto [name, mebibytes] : c.large)
            large.push_back({name, "", std::string(4096, '\0'), (mebibytes << 20) / 4096, ""});
        std::string path = (folder / "large.plx").string();
        ASSERT_TRUE(
            testing_support::writeGeneratedZip(path, {{"Pelorin/Model.txt", example("house.ifc")}}, large));
        bool kept = testing_support::inBoundedChild(size_t(256) << 20, [&] {
            holdHouse();
            std::string error;
            std::vector<std::string> warnings;
            bool opened = pelorin::openProject(host(), path, error, warnings);
            if (!c.message.empty())
                return !opened && error == path + ": " + c.message && houseKept();
            char byte = 0;
            return opened && begin_read_plx(1, u"Metrolis/a.xml") && get_plx_size(1) == 257 << 20 &&
                   read_plx(1, &byte, 1) == 0 && begin_read_plx(1, u"Metrolis/b.xml") &&
                   get_plx_size(1) == 200 << 20 && read_plx(1, &byte, 1) == 1;
        });
        EXPECT_TRUE(kept) << c.message;
    }
}

TEST_F(BadInput, SavesLeaveNoTemporaryFiles) {
    load(example("house.ifc"));
    host().projectEntries[u"Metrolis/DataSheet.xml"] = "<sheet/>";
    std::string path = (folder / "p.plx").string();
    // What saves killed midway leave: their temporary files, partly written.
    std::ofstream(folder / ".p.plx.0123456789abcdef.tmp") << "PK partial";
    std::ofstream(folder / ".p.plx.fedcba9876543210.tmp") << "PK";
    std::string error;
    ASSERT_TRUE(pelorin::saveProject(host(), path, error)) << error;
    // A project kept private stays so when it is saved again.
    std::filesystem::permissions(path,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(pelorin::saveProject(host(), path, error)) << error;
    EXPECT_EQ(std::filesystem::status(path).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files.push_back(entry.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"p.plx"});
    std::vector<std::string> warnings;
    ASSERT_TRUE(pelorin::openProject(host(), path, error, warnings)) << error;
    EXPECT_EQ(heldEntry(u"Metrolis/DataSheet.xml"), "<sheet/>");
}

TEST_F(BadInput, FileNamesThatAreNotUtf8AreRefusedWhenChosen) {
    std::filesystem::path odd = folder / "h\xE4user.ifc"; // Latin-1, not UTF-8
    std::filesystem::copy_file(example("house.ifc"), odd);
    holdHouse();
    std::string error;
    std::vector<std::string> warnings;
    EXPECT_FALSE(pelorin::loadModelFile(host(), odd.string(), error, warnings));
    EXPECT_NE(error.find("not valid UTF-8"), std::string::npos) << error;
    EXPECT_TRUE(houseKept());
    // A plain name in a folder whose name is not UTF-8: the model's path would be.
    std::filesystem::path oddFolder = folder / "\xE4";
    std::filesystem::create_directories(oddFolder);
    std::filesystem::copy_file(example("house.ifc"), oddFolder / "house.ifc");
    std::filesystem::path here = std::filesystem::current_path();
    std::filesystem::current_path(oddFolder);
    EXPECT_FALSE(pelorin::loadModelFile(host(), "house.ifc", error, warnings));
    std::filesystem::current_path(here);
    EXPECT_NE(error.find("not valid UTF-8"), std::string::npos) << error;
    EXPECT_TRUE(houseKept());
    // A project naming it, and a project at such a name.
    EXPECT_FALSE(pelorin::openProject(host(), writeProject(folder / "p.plx", odd.string()), error, warnings));
    EXPECT_NE(error.find("not valid UTF-8"), std::string::npos) << error;
    EXPECT_FALSE(pelorin::saveProject(host(), (folder / "\xE4.plx").string(), error));
    EXPECT_NE(error.find("not valid UTF-8"), std::string::npos) << error;
    EXPECT_TRUE(houseKept());

    // The file dialogs refuse the name as it is chosen.
    std::ostringstream out, err;
    std::istringstream none;
    pelorin::ScriptRunner runner(none, out, err);
    EXPECT_FALSE(runner.execute("answer open '" + odd.string() + "'"));
    EXPECT_FALSE(runner.execute("answer save '" + (folder / "\xE4.xlsx").string() + "'"));
    EXPECT_NE(err.str().find("not valid UTF-8"), std::string::npos) << err.str();
    EXPECT_TRUE(host().openAnswers.empty());
    EXPECT_EQ(win::pendingSaveAnswers(), 0u);
    EXPECT_TRUE(runner.execute("answer open '" + (folder / "h\xC3\xA4user.ifc").string() + "'"));
}

// A command given the wrong arguments reports its form as registered, the forms of a command that has
// several, or the one form that was meant; the command that shares its handler with another names itself.
TEST_F(BadInput, ACommandGivenTheWrongArgumentsReportsItsUsage) {
    const struct {
        const char* line;
        const char* usage;
    } cases[] = {
        {"model", "model PATH"},
        {"theme 1 2", "theme N"},
        {"select", "select all|none|type TYPE|ID..."},
        {"measure", "measure volume|area|length|count|KIND [ID=VALUE[:SECOND]...]"},
        {"windows w", "windows"},
        {"quit now", "quit"},
        {"exit now", "exit"},
        {"click", "click BUTTON | click WINDOW X Y"},
        {"answer cancel 1", "answer cancel"},
        {"snapshot w", "snapshot WINDOW PATH.png"},
        {"snapshot view", "snapshot view PATH.png [VIEW]"},
        {"fail nth", "fail write project|settings|workbook|entry NAME, fail nth N [persist], or fail clear"},
    };
    for (const auto& c : cases) {
        std::ostringstream out, err;
        std::istringstream none;
        pelorin::ScriptRunner runner(none, out, err);
        EXPECT_FALSE(runner.execute(c.line)) << c.line;
        EXPECT_EQ(err.str(), std::string("line 0: usage: ") + c.usage + "\n") << c.line;
    }
}

TEST_F(BadInput, AColourAnswerIsSixOrEightHexadecimalDigitsOrCancel) {
    std::ostringstream out, err;
    std::istringstream none;
    pelorin::ScriptRunner runner(none, out, err);
    win::clearColorAnswers();
    for (const char* bad : {"answer color 12345", "answer color #00FF80", "answer color", "answer cancel 1"})
        EXPECT_FALSE(runner.execute(bad)) << bad;
    EXPECT_NE(err.str().find("RRGGBB"), std::string::npos) << err.str();
    EXPECT_EQ(win::pendingColorAnswers(), 0u);

    EXPECT_TRUE(runner.execute("answer color 00ff80"));
    EXPECT_TRUE(runner.execute("answer cancel"));
    CHOOSECOLORW dialog;
    EXPECT_TRUE(ChooseColorW(&dialog));
    EXPECT_EQ(dialog.rgbResult, RGB(0, 255, 128));
    EXPECT_FALSE(ChooseColorW(&dialog)) << "the second dialog is cancelled";
    win::clearColorAnswers();
}

} // namespace
