// The check of a workbook just written: every part unpacked whole, its XML parsed whole, a sheet's rows
// known whole counted to the byte; read once the file is complete, or followed while it is written.
#include "platform/xls/Xlsx_check.h"
#include "tests/support/Xlsx_fixture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

// Rows as the library writes them in row order, from the first to the one before the last.
std::string rowsXml(int first, int last) {
    std::string rows;
    for (int r = first; r < last; ++r) {
        std::string n = std::to_string(r);
        rows += "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"inlineStr\"><is><t>Wall " + n +
                "</t></is></c><c r=\"B" + n + "\"><v>" + n + ".5</v></c></row>";
    }
    return rows;
}

std::string sheetXml(const std::string& rows) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
           "<dimension ref=\"A1:B3000\"/><sheetData>" +
           rows + "</sheetData><pageMargins left=\"0.7\" right=\"0.7\"/></worksheet>";
}

class XlsxCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("metrolis-xlsx-check-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        path = (folder / "book.xlsx").string();
    }
    void TearDown() override { fs::remove_all(folder); }
    void write(const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
    static std::string package(const std::string& sheet) {
        // Deflated, as the library packs every part.
        return testing_support::zipPackageBy(testing_support::minimalPackage(sheet), ZIP_CM_DEFLATE);
    }

    fs::path folder;
    std::string path;
};

// A part cut short, or a block of it lost, as a full disk leaves it; the packed bytes damaged; a part or
// the whole archive missing.
TEST_F(XlsxCheckTest, EachDamageIsNamedAndAWholeWorkbookPasses) {
    const std::string rows = rowsXml(1, 3000), whole = sheetXml(rows);
    const uint64_t rowBytes = rows.size();
    const std::string sheet = "its part xl/worksheets/sheet1.xml ";
    // Large enough that libzip deflates it.
    const std::string small = "<R>" + std::string(200, ' ') + "</R>";
    // Whole rows lost from the middle leave a document that parses: only their count of bytes shows it.
    const std::string rowsLost = sheetXml(rowsXml(1, 1000) + rowsXml(1100, 3000));
    // A block of the library's buffer size lost, as a failed write of it loses it.
    const std::string blockLost = whole.substr(0, 20000) + whole.substr(20000 + 4096);
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<uint64_t> rows;
        std::string damage; // how the damage begins; empty for a whole workbook
    } cases[] = {
        {"whole, its rows counted", package(whole), rowBytes, ""},
        {"whole, its rows parsed", package(whole), std::nullopt, ""},
        {"no rows", package(sheetXml("")), 0, ""},
        {"whole rows lost, counted", package(rowsLost), rowBytes,
         sheet + "is cut short: its rows are not all"},
        {"a block lost, counted", package(blockLost), rowBytes, sheet + "is cut short: its rows are not all"},
        {"a block lost, parsed", package(blockLost), std::nullopt, sheet + "is incomplete"},
        {"cut within the rows", package(whole.substr(0, 50000)), rowBytes, sheet + "is cut short"},
        {"cut after the rows", package(whole.substr(0, whole.size() - 20)), rowBytes,
         sheet + "is incomplete"},
        {"cut before the rows", package(whole.substr(0, 150)), rowBytes, sheet + "is incomplete"},
        {"no workbook part",
         testing_support::zipPackageBy({{"[Content_Types].xml", small},
                                        {"_rels/.rels", small},
                                        {"xl/_rels/workbook.xml.rels", small},
                                        {"xl/worksheets/sheet1.xml", whole}},
                                       ZIP_CM_DEFLATE),
         rowBytes, "its part xl/workbook.xml is missing"},
        {"no zip archive", whole, std::nullopt, "it holds no part where part 1 should begin"},
        {"no table of parts", package(whole).substr(0, package(whole).find(std::string("PK\x01\x02", 4))),
         rowBytes, "it ends before its table of parts"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(c.bytes);
        std::string damage = xlsx::WrittenCheck(path, {c.rows}, false).finish();
        if (c.damage.empty())
            EXPECT_EQ(damage, "");
        else
            EXPECT_TRUE(damage.starts_with(c.damage)) << damage;
    }

    // A byte of the sheet's packed data changed: the unpacking fails or the checksum differs.
    std::string bytes = package(whole);
    size_t data = bytes.find("xl/worksheets/sheet1.xml") + 24 + 100;
    bytes[data] = char(bytes[data] ^ 0x10);
    write(bytes);
    EXPECT_TRUE(xlsx::damageOfWritten(path, 1).starts_with(sheet + "is ")) << xlsx::damageOfWritten(path, 1);
}

// Followed while another thread writes it in small pieces, a workbook is checked as when read complete;
// a check stopped before the file is complete ends at once.
TEST_F(XlsxCheckTest, AWorkbookFollowedAsItIsWrittenIsCheckedAsWhenComplete) {
    const std::string rows = rowsXml(1, 3000);
    const std::string whole = package(sheetXml(rows)), lost = package(sheetXml(rowsXml(1, 2990)));
    for (const std::string* bytes : {&whole, &lost}) {
        write("");
        xlsx::WrittenCheck check(path, {rows.size()}, true);
        {
            std::ofstream out(path, std::ios::binary);
            for (size_t at = 0; at < bytes->size(); at += 4096) {
                out << bytes->substr(at, 4096) << std::flush;
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        }
        std::string damage = check.finish();
        if (bytes == &whole)
            EXPECT_EQ(damage, "");
        else
            EXPECT_TRUE(damage.starts_with("its part xl/worksheets/sheet1.xml is cut short")) << damage;
    }

    write(whole.substr(0, 1000));
    auto start = std::chrono::steady_clock::now();
    { xlsx::WrittenCheck stopped(path, {rows.size()}, true); }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

} // namespace
