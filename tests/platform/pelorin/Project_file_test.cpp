// Project files: the model's path and the plug-ins' entries, saved and opened again.
#include "Host_fixture.h"

#include "platform/pelorin/Project_file.h"
#include "tests/support/Bounded_child.h"
#include "tests/support/File_modes.h"
#include "tests/support/Generated_zip.h"
#include "tests/support/Growth.h"
#include "tests/support/Project_entry.h"

#include <zip.h>

#include <cstring>
#include <deque>
#include <functional>
#include <limits>

using namespace pelorin_test;
using pelorin::host;

namespace {

void writeEntries() {
    begin_write_plx(1, u"Metrolis/DataSheet.xml");
    write_plx(1, "<sheet/>", 8);
    begin_write_plx(1, u"Metrolis/Metrolismap.xml");
    write_plx(1, "<map>", 5);
    write_plx(1, "</map>", 6);
}

} // namespace

using ProjectFile = HostTest;

TEST_F(ProjectFile, RoundTripsTheModelAndTheEntries) {
    on_save_plx(plugin, [] {
        events().push_back("save");
        writeEntries();
    });
    load(example("house.ifc"));
    std::string path = (folder / "house.plx").string();
    std::string error;
    ASSERT_TRUE(pelorin::saveProject(host(), path, error)) << error;
    EXPECT_EQ(events().back(), "save");

    host().model.clear();
    host().projectEntries.clear();
    events().clear();
    std::vector<std::string> warnings;
    ASSERT_TRUE(pelorin::openProject(host(), path, error, warnings)) << error;
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(events(), std::vector<std::string>{"load"});
    EXPECT_EQ(host().model.size(), 20u);
    std::u16string loaded = get_loaded_ifc_path(plugin);
    EXPECT_TRUE(loaded.ends_with(u".plx"));
    EXPECT_EQ(heldEntry(u"Metrolis/DataSheet.xml"), "<sheet/>");
    EXPECT_EQ(heldEntry(u"Metrolis/Metrolismap.xml"), "<map></map>");
    EXPECT_EQ(heldEntry(u"Metrolis/exporter.xml"), "(none)");

    // Loading a plain model forgets the project's entries.
    load(example("house.ifc"));
    EXPECT_EQ(heldEntry(u"Metrolis/DataSheet.xml"), "(none)");
}

TEST_F(ProjectFile, FindsTheModelBesideAMovedProject) {
    std::filesystem::copy_file(example("house.ifc"), folder / "house.ifc");
    load((folder / "house.ifc").string());
    std::string error;
    ASSERT_TRUE(pelorin::saveProject(host(), (folder / "p.plx").string(), error)) << error;
    auto moved = folder / "moved";
    std::filesystem::create_directories(moved);
    std::filesystem::rename(folder / "house.ifc", moved / "house.ifc");
    std::filesystem::rename(folder / "p.plx", moved / "p.plx");
    std::vector<std::string> warnings;
    ASSERT_TRUE(pelorin::openProject(host(), (moved / "p.plx").string(), error, warnings)) << error;
    EXPECT_EQ(host().model.size(), 20u);
}

TEST_F(ProjectFile, FailedSaveKeepsThePreviousFile) {
    load(example("house.ifc"));
    std::string path = (folder / "p.plx").string();
    std::string error;
    ASSERT_TRUE(pelorin::saveProject(host(), path, error));
    std::string before = testing_support::readFile(path);
    // The disk is full.
    host().failWrites(pelorin::Host::Write::Project);
    EXPECT_FALSE(pelorin::saveProject(host(), path, error));
    EXPECT_EQ(error, path + ": cannot write: No space left on device; the project file is left as it was");
    EXPECT_EQ(testing_support::readFile(path), before);
    host().clearWriteFaults();
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1)
        << "no temporary file is left";

    // Without a model there is nothing to save.
    host().model.clear();
    EXPECT_FALSE(pelorin::saveProject(host(), path, error));
    EXPECT_EQ(testing_support::readFile(path), before);
}

namespace {

int saves = 0;

// Writes a data table that tells the saves apart, then the link map.
void writeNumberedEntries() {
    std::string sheet = "<sheet n=\"" + std::to_string(++saves) + "\"/>";
    begin_write_plx(1, u"Metrolis/DataSheet.xml");
    write_plx(1, sheet.data(), int32_t(sheet.size()));
    begin_write_plx(1, u"Metrolis/Metrolismap.xml");
    write_plx(1, "<map/>", 6);
}

} // namespace

// A save in which a plug-in could not write one of its entries fails as a whole: the file and the entries
// held stay as they were (also the entry written before the refused one), and the project still needs
// saving.
TEST_F(ProjectFile, ASaveWithARefusedEntryFailsAsAWhole) {
    load(example("house.ifc"));
    saves = 0;
    on_save_plx(plugin, writeNumberedEntries);
    std::string path = (folder / "p.plx").string(), error;
    ASSERT_TRUE(pelorin::saveProject(host(), path, error)) << error;
    std::string before = testing_support::readFile(path);
    auto held = host().projectEntries;
    host().projectNeedsSave = true;

    host().failWrites(pelorin::Host::Write::Entry, u"Metrolis/Metrolismap.xml");
    EXPECT_FALSE(pelorin::saveProject(host(), path, error));
    EXPECT_EQ(error, path + ": cannot write: the plug-in's entry 'Metrolis/Metrolismap.xml' could not be "
                            "written; the project file is left as it was");
    EXPECT_EQ(testing_support::readFile(path), before);
    EXPECT_EQ(host().projectEntries, held);
    EXPECT_TRUE(host().projectNeedsSave);

    host().clearWriteFaults();
    ASSERT_TRUE(pelorin::saveProject(host(), path, error)) << error;
    EXPECT_EQ(heldEntry(u"Metrolis/DataSheet.xml"), "<sheet n=\"3\"/>");
    EXPECT_FALSE(host().projectNeedsSave);
}

// A save that would write more than an open reads refuses before it writes, saying why: the file, the
// entries held (those the save opened put back, or removed when new) and the need to save stay as they
// were. So does an entry a plug-in opened and left
// unwritten, or wrote past what one entry holds.
TEST_F(ProjectFile, ASaveAnOpenCouldNotReadIsRefusedBeforeItWrites) {
    load(example("house.ifc"));
    std::string path = (folder / "p.plx").string(), error;
    ASSERT_TRUE(pelorin::saveProject(host(), path, error)) << error;
    std::string before = testing_support::readFile(path);
    struct Case {
        const char* name;
        pelorin::Host::ProjectLimits limits;
        void (*write)();
        std::string why;
    };
    // Just under 3 MiB, so that two with the model's path stay under 6.
    const std::string large((size_t(3) << 20) - 4096, 'x');
    static const std::string* entryBytes = &large;
    static void (*writeEntries)() = nullptr;
    on_save_plx(plugin, [] { writeEntries(); });
    for (const Case& c : std::vector<Case>{
             {"one entry too large",
              {size_t(2) << 20, size_t(8) << 20},
              [] { host().projectEntries[u"Metrolis/Metrolismap.xml"] = *entryBytes; },
              "the entry 'Metrolis/Metrolismap.xml' takes 3 MiB, more than one entry of a project holds "
              "(at most 2 MiB)"},
             {"all entries too large",
              {size_t(4) << 20, size_t(5) << 20},
              [] {
                  host().projectEntries[u"Metrolis/exporter.xml"] = *entryBytes;
                  host().projectEntries[u"Metrolis/Metrolismap.xml"] = *entryBytes;
              },
              "the project's entries come to 6 MiB, more than a project holds (at most 5 MiB)"},
             {"an entry written past its bound",
              {size_t(2) << 20, size_t(8) << 20},
              [] {
                  begin_write_plx(1, u"Metrolis/DataSheet.xml");
                  EXPECT_EQ(write_plx(1, entryBytes->data(), int32_t(entryBytes->size())), 0);
              },
              "the plug-in's entry 'Metrolis/DataSheet.xml' could not be written"},
             {"an entry opened and left unwritten",
              {},
              [] {
                  begin_write_plx(1, u"Metrolis/DataSheet.xml");
                  write_plx(1, "<sheet/>", 8);
                  begin_write_plx(1, u"Metrolis/Metrolismap.xml");
              },
              "the plug-in's entry 'Metrolis/Metrolismap.xml' could not be written"}}) {
        host().projectEntries = {{u"Metrolis/DataSheet.xml", "held"}};
        host().projectLimits = c.limits;
        host().projectNeedsSave = true;
        writeEntries = c.write;
        EXPECT_FALSE(pelorin::saveProject(host(), path, error)) << c.name;
        EXPECT_EQ(error, path + ": cannot write: " + c.why + "; the project file is left as it was")
            << c.name;
        EXPECT_EQ(testing_support::readFile(path), before) << c.name;
        EXPECT_TRUE(host().projectNeedsSave) << c.name;
        // The entries the save opened are as they were: held, or none.
        EXPECT_EQ(host().projectEntries[u"Metrolis/DataSheet.xml"], "held") << c.name;
        if (std::string(c.name) == "an entry opened and left unwritten") {
            EXPECT_EQ(host().projectEntries.count(u"Metrolis/Metrolismap.xml"), 0u) << c.name;
        }
        EXPECT_EQ(
            std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()),
            1)
            << c.name << ": no temporary file is left";
    }
    // An empty entry is written, not refused.
    host().projectLimits = {};
    writeEntries = [] {
        begin_write_plx(1, u"Metrolis/DataSheet.xml");
        write_plx(1, "", 0);
    };
    ASSERT_TRUE(pelorin::saveProject(host(), path, error)) << error;
    EXPECT_EQ(testing_support::projectEntry(path, "Metrolis/DataSheet.xml"), "");
}

TEST_F(ProjectFile, AFailingEntryRefusesToOpenAndKeepsWhatItHeld) {
    host().projectEntries[u"Metrolis/DataSheet.xml"] = "held";
    host().failWrites(pelorin::Host::Write::Entry, u"Metrolis/DataSheet.xml");
    EXPECT_EQ(begin_write_plx(1, u"Metrolis/DataSheet.xml"), 0);
    EXPECT_EQ(write_plx(1, "new", 3), 0);
    EXPECT_EQ(host().projectEntries[u"Metrolis/DataSheet.xml"], "held");
    EXPECT_EQ(begin_write_plx(1, u"Metrolis/Metrolismap.xml"), 1);
}

TEST_F(ProjectFile, TheProjectFileTakesTheModeOfTheFileItReplacesOrTheUmasks) {
    load(example("house.ifc"));
    std::string path = (folder / "p.plx").string();
    for (const auto& c : testing_support::modeCases()) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_EQ(testing_support::modeAfterWrite(c, path,
                                                  [&] { return pelorin::saveProject(host(), path, error); }),
                  int(c.expected));
    }
}

TEST_F(ProjectFile, EntryNamesNeverLeaveTheArchive) {
    struct Case {
        const char16_t* name;
        bool safe;
    } cases[] = {
        {u"Metrolis/DataSheet.xml", true},
        {u"a", true},
        {u"", false},
        {u"/etc/passwd", false},
        {u"../x", false},
        {u"a/../../x", false},
        {u"a//b", false},
        {u"a/./b", false},
        {u"a\\b", false},
        {u"C:/x", false},
        {u"a/", false},
        {u"new\nline", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pelorin::safeEntryName(c.name), c.safe) << win::toUtf8(c.name);

    EXPECT_EQ(begin_write_plx(plugin, u"../escape.xml"), 0);
    EXPECT_EQ(write_plx(plugin, "x", 1), 0);
    EXPECT_TRUE(host().projectEntries.empty());

    // A forged archive: the unsafe entry is skipped with a warning, the rest is read.
    load(example("house.ifc"));
    std::string path = (folder / "forged.plx").string();
    int code = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(z, nullptr);
    std::string model = example("house.ifc");
    const char* names[] = {"Pelorin/Model.txt", "../../evil.xml", "Metrolis/exporter.xml"};
    const std::string contents[] = {model, "evil", "<exporter/>"};
    for (int i = 0; i < 3; ++i)
        zip_file_add(z, names[i], zip_source_buffer(z, contents[i].data(), contents[i].size(), 0), 0);
    ASSERT_EQ(zip_close(z), 0);
    std::string error;
    std::vector<std::string> warnings;
    ASSERT_TRUE(pelorin::openProject(host(), path, error, warnings)) << error;
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("'../../evil.xml' is not a safe name"), std::string::npos);
    EXPECT_EQ(heldEntry(u"../../evil.xml"), "(none)");
    EXPECT_EQ(heldEntry(u"Metrolis/exporter.xml"), "<exporter/>");
}

namespace {

// What a field of an entry's two headers (its own and the archive's directory) holds.
enum class Header { Crc, Size };

// Forges the field of the named entry in both its headers.
void forge(std::string& zip, const std::string& name, Header field, uint32_t value) {
    for (size_t at = zip.find(name); at != std::string::npos; at = zip.find(name, at + 1)) {
        size_t header = 0;
        if (at >= 30 && zip.compare(at - 30, 4, "PK\3\4") == 0)
            header = at - 30 + (field == Header::Crc ? 14 : 22);
        else if (at >= 46 && zip.compare(at - 46, 4, "PK\1\2") == 0)
            header = at - 46 + (field == Header::Crc ? 16 : 24);
        else
            continue;
        for (int i = 0; i < 4; ++i)
            zip[header + size_t(i)] = char(value >> (8 * i));
    }
}

// Damages the packed data of the named entry: its first block has a type no packer writes.
void corrupt(std::string& zip, const std::string& name) {
    for (size_t at = zip.find(name); at != std::string::npos; at = zip.find(name, at + 1))
        if (at >= 30 && zip.compare(at - 30, 4, "PK\3\4") == 0) {
            size_t extra = size_t(uint8_t(zip[at - 2])) | size_t(uint8_t(zip[at - 1])) << 8;
            zip[at + name.size() + extra] = char(0xFF);
            return;
        }
}

// An entry as the archive holds it: the size it declares, how it is packed and its packed bytes.
std::string packedEntry(const std::string& project, const char* name) {
    int code = 0;
    zip_t* z = zip_open(project.c_str(), ZIP_RDONLY, &code);
    zip_stat_t stat;
    if (!z || zip_stat(z, name, 0, &stat) != 0) {
        if (z)
            zip_discard(z);
        return "<no entry>";
    }
    std::string packed(size_t(stat.comp_size), '\0');
    zip_file_t* file = zip_fopen(z, name, ZIP_FL_COMPRESSED);
    bool read = file && zip_fread(file, packed.data(), packed.size()) == zip_int64_t(packed.size());
    if (file)
        zip_fclose(file);
    zip_discard(z);
    return std::to_string(stat.size) + " " + std::to_string(stat.comp_method) + " " +
           (read ? packed : "<unreadable>");
}

} // namespace

// The plug-ins' entries stay packed until a plug-in reads one, straight into its buffer. An entry that
// declares more than an entry holds is never unpacked, and one that is corrupt or unpacks to other than it
// declares reads as nothing: the plug-in takes that entry alone for damaged, and the project opens. A save
// copies each entry no plug-in rewrote as it stands, byte for byte, without unpacking it.
TEST_F(ProjectFile, ForgedAndDamagedEntriesAreReadAloneAndKeptAsStored) {
    const std::string body = "<sheet>" + std::string(1000, ' ') + "</sheet>";
    struct Case {
        std::string name;
        std::function<void(std::string&, const std::string&)> forgery;
        int32_t declared;
        int32_t read; // what read_plx answers for a buffer of the declared size, at most 64 KiB
    };
    const int32_t size = int32_t(body.size());
    const std::vector<Case> cases = {
        {"Metrolis/good.xml", nullptr, size, size},
        {"Metrolis/DataSheet.xml",
         [](std::string& z, const std::string& n) { forge(z, n, Header::Size, 3u << 30); }, INT32_MAX, 0},
        {"Metrolis/shorter.xml", [](std::string& z, const std::string& n) { forge(z, n, Header::Size, 10); },
         10, 0},
        {"Metrolis/longer.xml",
         [&](std::string& z, const std::string& n) { forge(z, n, Header::Size, size + 5); }, size + 5, 0},
        {"Metrolis/checksum.xml", [](std::string& z, const std::string& n) { forge(z, n, Header::Crc, 7); },
         size, 0},
        {"Metrolis/corrupt.xml", corrupt, size, 0},
        // Stored unpacked: libzip checks its checksum as it copies such an entry.
        {"Metrolis/stored.xml", [](std::string& z, const std::string& n) { forge(z, n, Header::Crc, 7); },
         size, 0},
    };
    std::string path = (folder / "forged.plx").string();
    const std::string model = example("house.ifc");
    int code = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(z, nullptr);
    zip_file_add(z, "Pelorin/Model.txt", zip_source_buffer(z, model.data(), model.size(), 0), 0);
    for (const Case& c : cases) {
        zip_int64_t index =
            zip_file_add(z, c.name.c_str(), zip_source_buffer(z, body.data(), body.size(), 0), 0);
        zip_set_file_compression(z, zip_uint64_t(index),
                                 c.name == "Metrolis/stored.xml" ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
    }
    ASSERT_EQ(zip_close(z), 0);
    std::string zip = testing_support::readFile(path);
    for (const Case& c : cases)
        if (c.forgery)
            c.forgery(zip, c.name);
    std::ofstream(path, std::ios::binary) << zip;

    auto readsAsForged = [&](const std::string& when) {
        for (const Case& c : cases) {
            std::u16string name = win::fromUtf8(c.name);
            ASSERT_EQ(begin_read_plx(plugin, name.c_str()), 1) << when << c.name;
            EXPECT_EQ(get_plx_size(plugin), c.declared) << when << c.name;
            std::string buffer(size_t(std::min(c.declared, 65536)), '\0');
            EXPECT_EQ(read_plx(plugin, buffer.data(), int32_t(buffer.size())), c.read) << when << c.name;
            if (c.read > 0) {
                EXPECT_EQ(buffer, body) << when << c.name;
            }
        }
    };
    std::string error;
    std::vector<std::string> warnings;
    ASSERT_TRUE(pelorin::openProject(host(), path, error, warnings)) << error;
    EXPECT_TRUE(warnings.empty());
    readsAsForged("opened: ");

    // A failed save hides nothing; a save keeps every entry no plug-in rewrote as it was stored.
    on_save_plx(plugin, [] {
        begin_write_plx(1, u"Metrolis/good.xml");
        write_plx(1, "<new/>", 6);
    });
    std::string saved = (folder / "saved.plx").string();
    host().failWrites(pelorin::Host::Write::Project);
    EXPECT_FALSE(pelorin::saveProject(host(), saved, error));
    host().clearWriteFaults();
    readsAsForged("after a failed save: ");
    ASSERT_TRUE(pelorin::saveProject(host(), saved, error)) << error;
    for (const Case& c : cases)
        if (c.forgery) {
            EXPECT_EQ(packedEntry(saved, c.name.c_str()), packedEntry(path, c.name.c_str())) << c.name;
        }
    ASSERT_TRUE(pelorin::openProject(host(), saved, error, warnings)) << error;
    EXPECT_EQ(heldEntry(u"Metrolis/good.xml"), "<new/>");
    EXPECT_EQ(heldEntry(u"Metrolis/corrupt.xml"), "(unreadable)");
    EXPECT_EQ(heldEntry(u"Metrolis/shorter.xml"), "(unreadable)");
    EXPECT_EQ(heldEntry(u"Metrolis/checksum.xml"), "(unreadable)");
    // The checksum of an entry stored unpacked is made anew.
    EXPECT_EQ(heldEntry(u"Metrolis/stored.xml"), body);
}

TEST_F(ProjectFile, UnreadableProjectLeavesTheModelAlone) {
    load(example("house.ifc"));
    host().projectEntries[u"Metrolis/DataSheet.xml"] = "kept";
    events().clear();
    std::string error;
    std::vector<std::string> warnings;
    EXPECT_FALSE(pelorin::openProject(host(), write("bad.plx", "not a zip"), error, warnings));
    EXPECT_NE(error.find("not a project file"), std::string::npos) << error;

    // An archive without the model's name.
    std::string path = (folder / "empty.plx").string();
    int code = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    zip_file_add(z, "Metrolis/x.xml", zip_source_buffer(z, "x", 1, 0), 0);
    ASSERT_EQ(zip_close(z), 0);
    EXPECT_FALSE(pelorin::openProject(host(), path, error, warnings));
    EXPECT_NE(error.find("names no model"), std::string::npos) << error;

    EXPECT_EQ(host().model.size(), 20u);
    EXPECT_EQ(host().projectEntries[u"Metrolis/DataSheet.xml"], "kept");
    EXPECT_TRUE(events().empty());
}

// A stored model path that cannot be looked at is taken as one that is gone: the model beside the project
// opens. When it is not there either, the open fails naming the project, the stored path and why, and
// nothing held changes. (Tests run as root, whom a folder without permissions does not stop: a loop of
// links and names too long stand for the folder the user may not enter.)
TEST_F(ProjectFile, AStoredModelPathThatCannotBeLookedAtFallsBackToTheModelBesideTheProject) {
    auto beside = folder / "beside";
    std::filesystem::create_directories(beside);
    std::filesystem::copy_file(example("house.ifc"), beside / "house.ifc");
    std::filesystem::create_directory_symlink("loop", folder / "loop");
    const std::string longName(300, 'h');
    struct Case {
        std::string stored;
        std::string error; // empty: the model beside the project opens
    };
    for (const Case& c : std::vector<Case>{
             {(folder / "loop" / "house.ifc").string(), ""},
             {"/" + longName + "/house.ifc", ""},
             {(folder / (longName + ".ifc")).string(),
              ", cannot be looked at: File name too long, and beside the project: " +
                  (beside / (longName + ".ifc")).string() + ": cannot open: File name too long"}}) {
        std::string path = (beside / "p.plx").string(), error;
        ASSERT_TRUE(testing_support::writeGeneratedZip(path, {{"Pelorin/Model.txt", c.stored}}, {}));
        load(example("house.ifc"));
        host().projectEntries[u"Metrolis/DataSheet.xml"] = "kept";
        std::vector<std::string> warnings;
        bool opened = pelorin::openProject(host(), path, error, warnings);
        if (c.error.empty()) {
            EXPECT_TRUE(opened) << c.stored << ": " << error;
            EXPECT_EQ(host().model.sourcePath, win::fromUtf8((beside / "house.ifc").string())) << c.stored;
            continue;
        }
        EXPECT_FALSE(opened);
        EXPECT_EQ(error, path + ": the model it names, " + c.stored + c.error);
        EXPECT_EQ(host().model.sourcePath, win::fromUtf8(example("house.ifc")));
        EXPECT_EQ(host().projectEntries[u"Metrolis/DataSheet.xml"], "kept");
    }
}

// The stored changes of the current form number their texts: millions of one-letter texts (a few
// kilobytes packed) take about their own size again, not tens of bytes each.
TEST_F(ProjectFile, MillionsOfStoredTextsTakeAboutTheirOwnSize) {
    load(example("house.ifc"));
    const size_t texts = 3'000'000;
    std::string path = (folder / "texts.plx").string();
    ASSERT_TRUE(testing_support::writeGeneratedZip(
        path, {{"Pelorin/Model.txt", example("house.ifc")}},
        {{"Pelorin/Properties.txt", "Pelorin properties 2\n", "\"a\n", texts,
          "\"Metrolis\n\"Quantity\n" + std::to_string(id(100)) + "\t1\t7\t" + std::to_string(texts) + "\t" +
              std::to_string(texts + 1) + "\t0\t0\n"}}));
    // The entry unpacks to 9 MB; a text of its own kept each took 64 bytes and more.
    bool replayed = testing_support::inBoundedChild(size_t(256) << 20, [&] {
        std::string error;
        std::vector<std::string> warnings;
        return pelorin::openProject(host(), path, error, warnings) && warnings.empty() &&
               property(id(100), u"Metrolis", u"Quantity").numberValue == 7.0 &&
               std::string(property(id(100), u"Metrolis", u"Quantity").unit) == "a";
    });
    EXPECT_TRUE(replayed);
}

namespace {

void change(int32_t plugin, uint64_t object, const char16_t* name, int32_t kind, const char16_t* text,
            double number, const char* unit) {
    viewer::PropertyTarget target{object, u"Metrolis", name};
    viewer::PropertyNewValue value{name, 0, kind, text, number, unit};
    add_or_change_object_property(plugin, &target, &value);
}

} // namespace

// What the plug-ins wrote into the model is there again when the project is opened; texts with tabs and
// line breaks come back whole, and a damaged line of the stored changes is passed over with a warning.
TEST_F(ProjectFile, PropertiesThePlugInsChangedComeBackWithTheProject) {
    load(example("house.ifc"));
    change(plugin, id(100), u"Quantity", 1, nullptr, 12.5, "m2");
    change(plugin, id(100), u"Note", 0, u"first\tsecond\nthird \\ end", 0, nullptr);
    change(plugin, id(100), u"Quantity", 1, nullptr, 21, "m2");
    change(plugin, 12345, u"Quantity", 1, nullptr, 1, "m2"); // no such object: not kept
    std::string path = (folder / "changed.plx").string();
    std::string error;
    ASSERT_TRUE(pelorin::saveProject(host(), path, error)) << error;

    std::vector<std::string> warnings;
    ASSERT_TRUE(pelorin::openProject(host(), path, error, warnings)) << error;
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    EXPECT_EQ(property(id(100), u"Metrolis", u"Quantity").numberValue, 21.0);
    EXPECT_EQ(host().model.changedProperties.size(), 2u) << "a property changed twice is kept once";
    EXPECT_EQ(setNames(id(100)).back(), u"Metrolis");
    EXPECT_EQ(std::string(property(id(100), u"Metrolis", u"Quantity").unit), "m2");
    EXPECT_EQ(std::u16string(property(id(100), u"Metrolis", u"Note").textValue),
              u"first\tsecond\nthird \\ end");

    // Reloading the model file alone forgets them.
    load(example("house.ifc"));
    EXPECT_TRUE(host().model.changedProperties.empty());

    std::string damaged = (folder / "damaged.plx").string();
    ASSERT_TRUE(testing_support::writeGeneratedZip(
        damaged,
        {{"Pelorin/Model.txt", example("house.ifc")},
         {"Pelorin/Properties.txt", std::to_string(id(100)) +
                                        "\t1\t7\tMetrolis\tQuantity\t\tm2\n"
                                        "x\t1\t7\tMetrolis\tQuantity\t\tm2\n" +
                                        std::to_string(id(100)) + "\t1\t7\tMetrolis\n"}},
        {}));
    ASSERT_TRUE(pelorin::openProject(host(), damaged, error, warnings)) << error;
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NE(warnings[0].find("Pelorin/Properties.txt:2: not a property of the model"), std::string::npos)
        << warnings[0];
    EXPECT_EQ(property(id(100), u"Metrolis", u"Quantity").numberValue, 7.0);
    EXPECT_EQ(heldEntry(u"Pelorin/Properties.txt"), "(none)");
    EXPECT_EQ(heldEntry(u"Pelorin/Model.txt"), "(none)");
}

// The stored changes hold each text once, however many objects it is written to (a data row's long
// description linked to every object), and bring every number back exactly.
TEST_F(ProjectFile, StoredChangesHoldEachTextOnceAndEveryNumberExactly) {
    load(example("house.ifc"));
    const std::u16string description = std::u16string(3000, u'd') + u"\ttab\\ and\nline";
    const std::vector<double> numbers = {0.1 + 0.2, 1e300,   -2.5e-310,
                                         -0.0,      1.0 / 3, std::numeric_limits<double>::infinity()};
    std::vector<uint64_t> objects = host().model.allIds();
    for (uint64_t object : objects) {
        change(plugin, object, u"Description", 0, description.c_str(), 0, nullptr);
        for (size_t i = 0; i < numbers.size(); ++i) {
            std::u16string name = u"N" + std::u16string(1, char16_t(u'0' + i));
            change(plugin, object, name.c_str(), 1, nullptr, numbers[i], "m3");
        }
    }
    std::string path = (folder / "once.plx").string(), error;
    ASSERT_TRUE(pelorin::saveProject(host(), path, error)) << error;
    std::string stored = testing_support::projectEntry(path, "Pelorin/Properties.txt");
    // Some thirty bytes a change besides the one description: each copy of it would take 3 KB.
    EXPECT_LT(stored.size(), description.size() + objects.size() * (numbers.size() + 1) * 30)
        << stored.size();

    load(example("house.ifc"));
    std::vector<std::string> warnings;
    ASSERT_TRUE(pelorin::openProject(host(), path, error, warnings)) << error;
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    EXPECT_EQ(host().model.changedProperties.size(), objects.size() * (numbers.size() + 1));
    for (uint64_t object : {objects.front(), objects.back()}) {
        EXPECT_EQ(std::u16string(property(object, u"Metrolis", u"Description").textValue), description);
        for (size_t i = 0; i < numbers.size(); ++i) {
            std::u16string name = u"N" + std::u16string(1, char16_t(u'0' + i));
            viewer::PropertySetData value = property(object, u"Metrolis", name);
            EXPECT_EQ(std::memcmp(&value.numberValue, &numbers[i], sizeof(double)), 0) << i;
            EXPECT_EQ(std::string(value.unit), "m3");
        }
    }
}

// More stored changes than the replay reads in one batch, so that the reading and the making of them
// overlap: each comes back in its place with its value, in the order first made, objects taken in turn.
TEST_F(ProjectFile, StoredChangesOfManyBatchesComeBackInTheirPlacesAndOrder) {
    load(example("house.ifc"));
    std::vector<uint64_t> objects = host().model.allIds();
    const size_t perObject = 200000 / objects.size() + 1;
    std::deque<std::u16string> texts; // the changes view them
    std::vector<pelorin::PropertyChange> made;
    for (size_t i = 0; i < perObject; ++i)
        for (uint64_t object : objects) {
            const std::u16string& name = texts.emplace_back(u"P" + win::fromUtf8(std::to_string(i)));
            if (i % 2)
                made.push_back(
                    {object, u"Metrolis", name, 1, u"", double(object * 100000 + i), i % 3 ? "m" : "kg"});
            else
                made.push_back(
                    {object, u"Metrolis", name, 0,
                     texts.emplace_back(u"t" + win::fromUtf8(std::to_string(object % 7)) + u"\t" + name), 0,
                     ""});
        }
    host().model.setProperties(made, true); // as a plug-in's changes, kept
    auto changes = [] {
        std::vector<std::string> out;
        for (const pelorin::PropertyChange& c : host().model.changedProperties)
            out.push_back(std::to_string(c.object) + " " + win::toUtf8(c.setName) + " " +
                          win::toUtf8(c.name) + " " + std::to_string(c.kind) + " " + win::toUtf8(c.text) +
                          " " + std::to_string(c.number) + " " + std::string(c.unit));
        return out;
    };
    std::vector<std::string> before = changes();
    ASSERT_GT(before.size(), 3u * 65536);
    std::string path = (folder / "batches.plx").string(), error;
    ASSERT_TRUE(pelorin::saveProject(host(), path, error)) << error;

    load(example("house.ifc"));
    std::vector<std::string> warnings;
    ASSERT_TRUE(pelorin::openProject(host(), path, error, warnings)) << error;
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    EXPECT_EQ(changes(), before);
    uint64_t last = objects.back();
    viewer::PropertySetData value = property(last, u"Metrolis", u"P1");
    EXPECT_EQ(value.numberValue, double(last * 100000 + 1));
    EXPECT_EQ(std::string(value.unit), "m");
}

// Unreadable lines of the stored changes: the first few are named, the rest counted in one warning, so that
// what the host holds does not grow with them; the readable lines around them are still replayed.
TEST_F(ProjectFile, UnreadableLinesOfTheStoredChangesAreNamedAFewAndCounted) {
    std::string path = (folder / "bad-lines.plx").string();
    std::string object = std::to_string(id(100));
    ASSERT_TRUE(testing_support::writeGeneratedZip(
        path, {{"Pelorin/Model.txt", example("house.ifc")}},
        {{"Pelorin/Properties.txt", object + "\t1\t7\tMetrolis\tQuantity\t\tm2\n", "\n", 100000,
          object + "\t0\t0\tMetrolis\tNote\tlast\t\n"}}));
    std::string error;
    std::vector<std::string> warnings;
    ASSERT_TRUE(pelorin::openProject(host(), path, error, warnings)) << error;
    ASSERT_EQ(warnings.size(), 11u);
    EXPECT_NE(warnings[0].find("Pelorin/Properties.txt:2: not a property of the model"), std::string::npos)
        << warnings[0];
    EXPECT_NE(warnings[9].find("Pelorin/Properties.txt:11: not a property"), std::string::npos)
        << warnings[9];
    EXPECT_NE(warnings[10].find("Pelorin/Properties.txt: 99990 more lines are not properties of the model"),
              std::string::npos)
        << warnings[10];
    EXPECT_EQ(property(id(100), u"Metrolis", u"Quantity").numberValue, 7.0);
    EXPECT_EQ(std::u16string(property(id(100), u"Metrolis", u"Note").textValue), u"last");
}

// Replaying the stored changes is linear in them, however many sets or names one object gets.
TEST_F(ProjectFile, ReplayingManySetsOrNamesOfOneObjectTakesLinearTime) {
    load(example("house.ifc"));
    std::string object = std::to_string(id(100));
    for (bool sets : {true, false}) {
        std::function<std::string(int)> prepare = [&](int size) {
            std::string changes;
            for (int i = 0; i < size; ++i) {
                std::string n = std::to_string(i);
                changes += object + "\t1\t" + n + "\t" + (sets ? "Set " + n : "Metrolis") + "\t" +
                           (sets ? "Quantity" : "Name " + n) + "\t\t\n";
            }
            std::string path = (folder / ("many-" + std::to_string(size) + ".plx")).string();
            EXPECT_TRUE(testing_support::writeGeneratedZip(
                path, {{"Pelorin/Model.txt", example("house.ifc")}, {"Pelorin/Properties.txt", changes}},
                {}));
            return path;
        };
        std::function<void(std::string&)> open = [&](std::string& path) {
            std::string error;
            std::vector<std::string> warnings;
            ASSERT_TRUE(pelorin::openProject(host(), path, error, warnings)) << error;
        };
        EXPECT_LT(testing_support::growthOverSixteenfold(prepare, open, 2000),
                  testing_support::LinearGrowthBound)
            << (sets ? "sets" : "names");
        EXPECT_EQ(property(id(100), sets ? u"Set 31999" : u"Metrolis", sets ? u"Quantity" : u"Name 31999")
                      .numberValue,
                  31999.0);
    }
}

// Many changes at once change the same sets and properties as the changes one by one: the last set of a
// name, the first property of a name, a set or property added when missing, quantity sets left alone;
// alike for an object of a few sets, searched in place, for one of many sets, and for a set that grows
// past what is searched in place while the changes are made.
TEST_F(ProjectFile, ManyChangesAtOnceMeetWhatOneByOneMeets) {
    std::vector<pelorin::PropertyChange> changes = {{0, u"Twice", u"A", viewer::ValueReal, u"", 1.0, "m"},
                                                    {0, u"Twice", u"B", viewer::ValueReal, u"", 2.0, ""},
                                                    {0, u"Qto", u"A", viewer::ValueReal, u"", 3.0, ""},
                                                    {0, u"New", u"C", viewer::ValueText, u"c", 0.0, ""},
                                                    {0, u"New", u"C", viewer::ValueText, u"d", 0.0, ""},
                                                    {7, u"Twice", u"A", viewer::ValueReal, u"", 9.0, ""}};
    std::vector<std::u16string> grownNames;
    for (int i = 0; i < 24; ++i)
        grownNames.push_back(u"P" + win::fromUtf8(std::to_string(i)));
    auto contents = [&](bool atOnce, int padSets, bool grow) {
        pelorin::Model m;
        pelorin::ObjectSpec spec;
        spec.entity = u"IfcWall";
        uint64_t wall = m.add(spec);
        for (int i = 0; i < padSets; ++i)
            m.addReal(m.addPropertySet(wall, u"Pad"), u"A", i);
        m.addReal(m.addPropertySet(wall, u"Twice"), u"A", 0.5);
        pelorin::PropertySet& second = m.addPropertySet(wall, u"Twice");
        m.addReal(second, u"A", 0.25);
        m.addReal(second, u"A", 0.125);
        m.addReal(m.addPropertySet(wall, u"Qto", true), u"A", 4);
        std::vector<pelorin::PropertyChange> mine = changes;
        if (grow) {
            for (size_t i = 0; i < grownNames.size(); ++i)
                mine.push_back({0, u"New", grownNames[i], viewer::ValueReal, u"", double(i), ""});
            for (size_t i : {3u, 23u, 0u})
                mine.push_back({0, u"New", grownNames[i], viewer::ValueReal, u"", -double(i), ""});
            mine.push_back({0, u"Pad", u"A", viewer::ValueText, u"last", 0.0, ""});
        }
        for (auto& c : mine)
            c.object = c.object == 7 ? 12345 : wall; // the one of 7 names no object
        if (atOnce)
            m.setProperties(mine);
        else
            for (const auto& c : mine)
                m.setProperty(c.object, c.setName, c.name, c.kind, c.text, c.number, c.unit);
        std::string out;
        for (const pelorin::PropertySet& set : m.find(wall)->propertySets) {
            out += win::toUtf8(set.name) + (set.quantities ? " (q):" : ":");
            for (const pelorin::Property& p : set.properties)
                out += " " + win::toUtf8(p.name) + "=" + std::to_string(p.number) + win::toUtf8(p.text) +
                       (p.unit ? p.unit : "");
            out += "\n";
        }
        return out;
    };
    for (int padSets : {0, 20})
        for (bool grow : {false, true})
            EXPECT_EQ(contents(true, padSets, grow), contents(false, padSets, grow))
                << padSets << " " << grow;
    EXPECT_EQ(contents(true, 0, false), "Twice: A=0.5000000.5\n"
                                        "Twice: A=1.000000m A=0.1250000.125 B=2.000000\n"
                                        "Qto (q): A=4.0000004\n"
                                        "Qto: A=3.000000\n"
                                        "New: C=0.000000d\n")
        << contents(true, 0, false);
}
