// The import command against workbooks written by another program, with the stand-in host answering
// the open dialog and the message boxes.
#include "data/Import.h"
#include "tests/data/Plugin_host_fixture.h"
#include "tests/support/Example_workbook.h"
#include "tests/support/Run_host.h"

#include <algorithm>
#include <fstream>

using namespace testing_support;

namespace {

// Starts each test from a sheet that already holds one row and a path, so that an import that must
// change nothing can be told from one that empties the table. A test writes its workbook into the
// scratch folder, runs the importer with the dialog and message answers queued in the host, then
// looks at the sheet and at the messages the host recorded.
class ImportTest : public HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        folder = scratchFolder("import");
        // The table as a previous import left it.
        DataRow old;
        old.ElementIFC = SharedText(u"IfcOld");
        old.BCCA = SharedText(u"OLD");
        sheet.vecDataRows = {old};
        sheet.ExcelPath = SharedText(u"/previous.xlsx");
    }

    // Returns the path as UTF-16, the form in which the open dialog answers and in which the
    // sheet's ExcelPath is compared afterwards.
    std::u16string write(const std::string& name, const XlsxRows& rows) {
        writeWorkbook(folder / name, rows);
        return UnicodeString::fromUtf8((folder / name).string());
    }

    // The user picks these files in turn and gives these answers.
    void runImport(std::vector<std::u16string> files, std::vector<int32_t> answers = {}) {
        // The answers are queued before the run because the importer asks for them while it works.
        // With no file queued, the dialog counts as cancelled. The recorded messages are not
        // cleared here, so they add up over several runs in one test.
        for (auto& f : files)
            pelorin::host().openAnswers.push_back(f);
        for (int32_t a : answers)
            pelorin::host().messageAnswers.push_back(a);
        WorkbookImporter(*plugin, sheet).run();
    }

    // The row and the path are checked together, since an import that fails halfway might replace
    // one and leave the other. The size is asserted first so that row 0 exists when it is read.
    void expectPreviousTable() {
        ASSERT_EQ(sheet.vecDataRows.size(), 1u);
        EXPECT_EQ(sheet.vecDataRows[0].BCCA, u"OLD");
        EXPECT_EQ(sheet.ExcelPath, u"/previous.xlsx");
    }

    std::filesystem::path folder;
    DataSheet sheet;
};

TEST_F(ImportTest, RowsWithABccaCodeBecomeRowsAndTheElementFillsDown) {
    // Four of these six rows arrive: the third has no BCCA code and the fourth is blank. The
    // element of a skipped row is dropped with it, so B4 fills down from IfcWall, two rows above
    // IfcSlab, and not from IfcSlab.
    XlsxRows rows = dataWorkbook({
        dataRow("IfcWall", "C1", "B1", "U1", "m2", "Wall", 0.2, 0.3, 0.4, 50),
        dataRow("", "C2", "B2", "U2", "M2", "Wall 2", 1, 2, 3, 4),
        dataRow("IfcSlab", "C3", "", "U3", "m3", "no code: skipped, its element not kept", 9, 9, 9, 9),
        {},
        dataRow("", "C4", "B4", "U4", "u", "", 0, 0, 0, 0),
        dataRow("IfcDoor", "", "B5", "", "m3", "Door", 1.25, 0, 0, 0),
    });
    rows[0] = dataRow("IfcFirstRow", "", "B0", "", "", "", 0, 0, 0, 0); // the first row is never read
    std::u16string path = write("rows.xlsx", rows);
    // The revision is how a change of the table is noticed, so a successful import must move it;
    // the cancelled dialog further down must leave it alone.
    uint64_t before = sheet.revision();
    runImport({path});
    EXPECT_NE(sheet.revision(), before) << "the table changed: unsaved";

    EXPECT_EQ(pelorin::host().openDialogFilter, text("open_xlsx_filter"));
    EXPECT_TRUE(pelorin::host().messages.empty());
    EXPECT_EQ(sheet.ExcelPath, path);
    ASSERT_EQ(sheet.vecDataRows.size(), 4u);
    const DataRow& a = sheet.vecDataRows[0];
    EXPECT_EQ(a.ElementIFC, u"IfcWall");
    EXPECT_EQ(a.classMetrolis, u"C1");
    EXPECT_EQ(a.BCCA, u"B1");
    EXPECT_EQ(a.uniclass, u"U1");
    EXPECT_EQ(a.unitOfRef, 2);
    EXPECT_EQ(a.Description, u"Wall");
    EXPECT_EQ(a.environmentalImpactCO2, 0.2);
    EXPECT_EQ(a.environmentalImpactH2O, 0.3);
    EXPECT_EQ(a.environmentalImpactEnergy, 0.4);
    EXPECT_EQ(a.budget, 50.0);
    EXPECT_EQ(sheet.vecDataRows[1].ElementIFC, u"IfcWall");
    EXPECT_EQ(sheet.vecDataRows[1].unitOfRef, 2);
    // This is B4, whose element cell is empty: IfcWall has passed over the skipped IfcSlab row and
    // the blank one.
    EXPECT_EQ(sheet.vecDataRows[2].ElementIFC, u"IfcWall");
    // The element filled down is held once.
    EXPECT_TRUE(sheet.vecDataRows[2].ElementIFC.sharesWith(a.ElementIFC));
    EXPECT_EQ(sheet.vecDataRows[2].BCCA, u"B4");
    // The unit text "u" gives 0, the same number an unknown or empty unit text gets.
    EXPECT_EQ(sheet.vecDataRows[2].unitOfRef, 0);
    EXPECT_EQ(sheet.vecDataRows[3].ElementIFC, u"IfcDoor");
    EXPECT_EQ(sheet.vecDataRows[3].unitOfRef, 3);
    EXPECT_EQ(sheet.vecDataRows[3].environmentalImpactCO2, 1.25);
}

TEST_F(ImportTest, TitlesMatchWhateverTheirCaseAndWhiteSpace) {
    // Case and white space are ignored wherever they stand, inside a word too ("I F C"), and the
    // no-break space U+00A0 counts as white space. Other characters count: a hyphen or an added
    // digit makes another title.
    struct Case {
        const char16_t* cell;
        bool matches;
    } cases[] = {{u"Element IFC", true},        {u"ELEMENT IFC", true},
                 {u"element\nifc", true},       {u" Element   IFC ", true},
                 {u"Element\tI F C\r\n", true}, {u"Element\u00A0IFC", true},
                 {u"ElementIFC", true},         {u"Element IFC2", false},
                 {u"Element-IFC", false},       {u"", false}};
    for (const Case& c : cases)
        EXPECT_EQ(WorkbookImporter::headerEquals(c.cell, u"Element IFC"), c.matches)
            << UnicodeString(c.cell).toUtf8();
    // A missing translation matches only an empty or blank header.
    EXPECT_TRUE(WorkbookImporter::headerEquals(u" \n", u""));
}

TEST_F(ImportTest, TitlesAreTheTranslatedOnes) {
    // A reference into the host's own table of texts, changed before the import so that the
    // importer looks up the translated titles.
    auto& texts = pelorin::host().plugin(plugin->pluginId)->texts;
    texts["txt_excel_elementIFC"] = u"Elemento IFC";
    texts["txt_excel_BCCA"] = u"C\u00F3digo BCCA";
    // The fourth column carries the English title and must be passed over; were it taken, the code
    // would read "english column". The UTF-8 literal is split after \xB3 because a hex escape
    // takes in every hex digit that follows, and the "d" of "digo" is one.
    XlsxRows rows = {{},
                     {XlsxCell(), std::string("ELEMENTO IFC"),
                      std::string("c\xC3\xB3"
                                  "digo bcca"),
                      std::string("BCCA code")},
                     {XlsxCell(), std::string("IfcWall"), std::string("B1"), std::string("english column")}};
    runImport({write("translated.xlsx", rows)});
    ASSERT_EQ(sheet.vecDataRows.size(), 1u);
    EXPECT_EQ(sheet.vecDataRows[0].ElementIFC, u"IfcWall");
    EXPECT_EQ(sheet.vecDataRows[0].BCCA, u"B1");
}

TEST_F(ImportTest, ColumnsAreFoundByTitleInAnyOrder) {
    // Columns shuffled, titles spelled loosely, two CO2 columns and no description title.
    XlsxRows rows = {
        {},
        {std::string("ignored"), std::string("budget REFERENCE"), std::string("CO2 reference"),
         std::string("  bcca\ncode"), std::string("element ifc"), std::string("Unit of  reference"),
         std::string("CO2Reference"), std::string("Class Metrolis"), std::string("uniclass code"),
         std::string("H2O reference"), std::string("Energy reference")},
        {std::string("first column"), 7.0, 1.0, std::string("B1"), std::string("IfcWall"),
         std::string("m\u00B2"), 2.0, std::string("C"), std::string("U"), 3.0, 4.0},
    };
    rows[2][5] = std::string("m\xC2\xB2"); // square metres as users write them
    runImport({write("shuffled.xlsx", rows)});
    ASSERT_EQ(sheet.vecDataRows.size(), 1u);
    const DataRow& r = sheet.vecDataRows[0];
    EXPECT_EQ(r.ElementIFC, u"IfcWall");
    EXPECT_EQ(r.BCCA, u"B1");
    EXPECT_EQ(r.classMetrolis, u"C");
    EXPECT_EQ(r.uniclass, u"U");
    EXPECT_EQ(r.unitOfRef, 2);
    EXPECT_EQ(r.Description, u"first column"); // no title: the first column is read
    EXPECT_EQ(r.environmentalImpactCO2, 2.0);  // the right-most CO2 column
    EXPECT_EQ(r.environmentalImpactH2O, 3.0);
    EXPECT_EQ(r.environmentalImpactEnergy, 4.0);
    EXPECT_EQ(r.budget, 7.0);
}

TEST_F(ImportTest, UnitsAndFiguresOfTextCells) {
    // The superscript forms are taken for m2 and m3 in either case, but blanks around a unit are
    // not trimmed: " m2 " gives 0 and is reported. An empty unit gives 0 as well, without a
    // report.
    struct Case {
        std::string unit;
        UnitOfMeasure expected;
    } units[] = {{"M2", 2},        {"m2", 2},   {"m3", 3}, {"U", 0},  {"M", 1},         {"m\xC2\xB2", 2},
                 {"M\xC2\xB3", 3}, {" m2 ", 0}, {"", 0},   {"kg", 0}, {"m\xC2\xB2 ", 0}};
    XlsxRows data;
    // Every row gets both spellings of a decimal as text: "1,5" in column H (CO2) and "2.5" in
    // column I (H2O). With the point as separator the first is no number and is taken as 0, the
    // second is read as 2.5.
    for (const Case& c : units) {
        auto r = dataRow("IfcWall", "", "B", "", c.unit, "", 0, 0, 0, 0);
        r[7] = std::string("1,5");
        r[8] = std::string("2.5");
        data.push_back(r);
    }
    std::u16string path = write("units.xlsx", dataWorkbook(data));
    runImport({path});
    ASSERT_EQ(sheet.vecDataRows.size(), std::size(units));
    for (size_t i = 0; i < std::size(units); ++i) {
        EXPECT_EQ(sheet.vecDataRows[i].unitOfRef, units[i].expected) << "'" << units[i].unit << "'";
        EXPECT_EQ(sheet.vecDataRows[i].environmentalImpactCO2, 0.0);
        EXPECT_EQ(sheet.vecDataRows[i].environmentalImpactH2O, 2.5);
    }
    // One message tells the rows of units that are no unit text and the figures that are no numbers; the
    // list stops after ten cells with their count.
    ASSERT_EQ(pelorin::host().messages.size(), 1u);
    // This message carries 48, where a failed import carries 16 and the question about another
    // file 36.
    EXPECT_EQ(pelorin::host().messages[0].flags, 48u);
    // Data starts on sheet row 3, so the entry at index 7 is told as row 10, index 9 as row 12 and
    // index 10 as row 13. All eleven "1,5" cells fail: H3 to H12 fill the ten places and H13
    // becomes "and 1 more".
    EXPECT_EQ(
        pelorin::host().messages[0].text,
        text("import.not_understood") + u"\n\n" + text("import.unknown_units") +
            u"\nrow 10: \" m2 \"\nrow 12: \"kg\"\nrow 13: \"m\u00B2 \"\n\n" + text("import.text_figures") +
            u"\nH3 (CO2 reference): \"1,5\"\nH4 (CO2 reference): \"1,5\"\nH5 (CO2 reference): \"1,5\"\nH6 "
            u"(CO2 reference): \"1,5\"\nH7 (CO2 reference): \"1,5\"\nH8 (CO2 reference): \"1,5\"\nH9 (CO2 "
            u"reference): \"1,5\"\nH10 (CO2 reference): \"1,5\"\nH11 (CO2 reference): \"1,5\"\nH12 (CO2 "
            u"reference): \"1,5\"\nand 1 more");
    // With a decimal comma the figures are numbers: only the units are told.
    FormatSettings.DecimalSeparator = u',';
    // Emptied so that the count below covers the second run alone. That run must complain neither
    // of "1,5" nor of the "2.5" beside it.
    pelorin::host().messages.clear();
    runImport({path});
    EXPECT_EQ(sheet.vecDataRows[0].environmentalImpactCO2, 1.5);
    ASSERT_EQ(pelorin::host().messages.size(), 1u);
    EXPECT_EQ(pelorin::host().messages[0].text.find(text("import.text_figures")), std::u16string::npos);
}

TEST_F(ImportTest, ACancelledDialogChangesNothing) {
    // Besides the rows and the path, the revision must stay, or a cancelled command would count as
    // a change of the table.
    uint64_t before = sheet.revision();
    runImport({});
    expectPreviousTable();
    EXPECT_EQ(sheet.revision(), before);
    EXPECT_TRUE(pelorin::host().messages.empty());
}

TEST_F(ImportTest, AFileThatIsNoWorkbookKeepsThePreviousTable) {
    // Plain text under a workbook's extension: the name passes the dialog, and the failure comes
    // when the content is opened.
    std::ofstream(folder / "broken.xlsx") << "Element IFC;BCCA code\nIfcWall;B1\n";
    runImport({
        UnicodeString::fromUtf8((folder / "broken.xlsx").string()),
    });
    expectPreviousTable();
    ASSERT_EQ(pelorin::host().messages.size(), 1u);
    const pelorin::MessageShown& m = pelorin::host().messages[0];
    EXPECT_EQ(m.caption, u"metrolis");
    EXPECT_EQ(m.flags, 16u);
    // Position 0 means that the message starts with the translated sentence; the detail naming the
    // file comes somewhere after it.
    EXPECT_EQ(m.text.find(text("import.cant_read")), 0u);
    EXPECT_NE(m.text.find(u"broken.xlsx"), std::u16string::npos);
}

// The parts of a package, each unpacked whole.
std::vector<std::pair<std::string, std::string>> partsOf(const std::filesystem::path& file) {
    zip_t* zip = zip_open(file.string().c_str(), ZIP_RDONLY, nullptr);
    std::vector<std::pair<std::string, std::string>> parts;
    // A package that could not be opened leaves the handle null, so the loop does not run and the
    // list comes back empty; the assertions of the callers then fail on the missing parts.
    for (zip_int64_t i = 0; zip && i < zip_get_num_entries(zip, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(zip, zip_uint64_t(i), 0, &st);
        // The size in the entry's statistics is the unpacked one, so the buffer holds the part
        // whole and one read fills it.
        std::string bytes(size_t(st.size), '\0');
        zip_file_t* entry = zip_fopen_index(zip, zip_uint64_t(i), 0);
        zip_fread(entry, bytes.data(), st.size);
        zip_fclose(entry);
        parts.emplace_back(st.name, bytes);
    }
    // Discarding frees the handle without writing anything back, which suits a package opened for
    // reading.
    zip_discard(zip);
    return parts;
}

TEST_F(ImportTest, InlineAndSharedStringsImportAlikeWithTextsAsLongAsACellHolds) {
    // A description of a whole cell's 32,767 characters, two bytes each: it spans the pieces the sheet
    // and the shared strings are unpacked in.
    std::string longText;
    for (int i = 0; i < 32767; ++i)
        longText += "\xC3\xA9";
    XlsxRows data;
    // The element stands in every seventh row only, so nearly all rows depend on filling down: the
    // last, 1999, takes its element from row 1995.
    for (int i = 0; i < 2000; ++i)
        data.push_back(dataRow(i % 7 == 0 ? "IfcWall" : "", "Class " + std::to_string(i % 3),
                               "B" + std::to_string(i), "U", "m2",
                               i == 1000 ? longText : "Row " + std::to_string(i), i, 0.5, 2, 3));
    std::vector<DataRow> tables[2];
    // The flag is also the index of the result: tables[0] comes from shared strings, tables[1]
    // from inline ones.
    for (bool inlineStrings : {false, true}) {
        std::filesystem::path file = folder / (inlineStrings ? "inline.xlsx" : "shared.xlsx");
        writeWorkbook(file, {{"Data", dataWorkbook(data)}}, /*constantMemory=*/inlineStrings);
        auto parts = partsOf(file);
        // Makes sure the writer really produced the two forms. If both files stored their strings
        // alike, the comparison of the tables would pass without testing anything.
        ASSERT_EQ(std::any_of(parts.begin(), parts.end(),
                              [](const auto& p) { return p.first == "xl/sharedStrings.xml"; }),
                  !inlineStrings);
        runImport({UnicodeString::fromUtf8(file.string())});
        EXPECT_TRUE(pelorin::host().messages.empty());
        // Copied out, because the next run replaces the sheet's rows.
        tables[inlineStrings] = sheet.vecDataRows;
    }
    ASSERT_EQ(tables[0].size(), 2000u);
    EXPECT_EQ(tables[0], tables[1]);
    // Equal tables could still be wrong in the same way, so the long text is also compared with a
    // known value: 32,767 characters, neither cut nor broken where two pieces meet.
    EXPECT_EQ(tables[1][1000].Description, std::u16string(32767, u'\u00E9'));
    EXPECT_EQ(tables[1][1999].ElementIFC, u"IfcWall");
    EXPECT_EQ(tables[1][1999].environmentalImpactCO2, 1999.0);
}

// A figure that is not finite would make every total of the objects linked to the row unreadable: it is
// taken as 0 and told with the figures that are no numbers, whether the cell holds a number or a text.
TEST_F(ImportTest, FiguresThatAreNotFiniteAreTakenAsZeroAndTold) {
    // Placeholders of the writer, then the sheet as another program may write it.
    writeWorkbook(folder / "written.xlsx",
                  {{"Data", dataWorkbook({
                                dataRow("IfcWall", "", "B1", "", "m2", "", 101, 102, 103, 104),
                                dataRow("", "", "B2", "", "m2", "", 105, 0, 0, 0),
                                dataRow("", "", "B3", "", "m2", "", 2.5, 0, 0, 0),
                            })}},
                  /*constantMemory=*/true);
    auto parts = partsOf(folder / "written.xlsx");
    // Bound by reference, so the edits change the part inside the list that is zipped again below.
    for (auto& [name, xml] : parts) {
        if (name != "xl/worksheets/sheet1.xml")
            continue;
        // Replaces the first occurrence and fails if there is none. The assertion leaves just the
        // lambda, so the later replacements are still tried.
        auto replace = [&xml](const std::string& from, const std::string& to) {
            size_t at = xml.find(from);
            ASSERT_NE(at, std::string::npos) << from;
            xml.replace(at, from.size(), to);
        };
        // Each placeholder from 101 to 105 is a different number so that it names one cell: 101 to
        // 104 are H3 to K3, and 105 is H4. These cells stay numbers, with values beyond a double's
        // range or none at all.
        replace("<v>101</v>", "<v>1e999</v>");
        replace("<v>102</v>", "<v>nan</v>");
        replace("<v>103</v>", "<v>-1E+999</v>");
        replace("<v>104</v>", "<v>1e-999</v>"); // too small: 0, as it reads
        replace("<v>105</v>", "<v>inf</v>");
        // Turns three number cells of row 4 into text cells. Their values must then move from a v
        // element to an is element, which the next three replacements do.
        for (const char* cell : {"I4", "J4", "K4"})
            replace("<c r=\"" + std::string(cell) + "\"",
                    "<c r=\"" + std::string(cell) + "\" t=\"inlineStr\"");
        // Each call takes the first zero still left, so the three hit I4, J4 and K4 in that order:
        // row 3 holds no zero and the zeros of row 5 come later. It needs the strings inline, as a
        // shared string's index 0 would be written as the same markup.
        replace("<v>0</v>", "<is><t>1e999</t></is>");
        replace("<v>0</v>", "<is><t>NaN</t></is>");
        replace("<v>0</v>", "<is><t>nul _x0000_ end</t></is>");
    }
    // Opened as binary, since a translation of line ends would damage the zip package.
    std::ofstream(folder / "figures.xlsx", std::ios::binary) << zipPackage(parts);
    runImport({UnicodeString::fromUtf8((folder / "figures.xlsx").string())});

    ASSERT_EQ(sheet.vecDataRows.size(), 3u);
    for (const DataRow& r : sheet.vecDataRows) {
        SCOPED_TRACE(r.BCCA.str().toUtf8());
        // These three figures are 0 in every row, whether replaced or written so. CO2 is checked
        // apart, as the third row keeps a real value there.
        for (double figure : {r.environmentalImpactH2O, r.environmentalImpactEnergy, r.budget})
            EXPECT_EQ(figure, 0.0);
    }
    EXPECT_EQ(sheet.vecDataRows[0].environmentalImpactCO2, 0.0);
    EXPECT_EQ(sheet.vecDataRows[1].environmentalImpactCO2, 0.0);
    // A good figure is kept although the rows above it had bad ones.
    EXPECT_EQ(sheet.vecDataRows[2].environmentalImpactCO2, 2.5);
    ASSERT_EQ(pelorin::host().messages.size(), 1u);
    // The cells are told row by row, and from left to right within a row. A number cell appears as
    // the value it was read as (1e999 becomes INF), a text cell as it was written (1e999, NaN). K3
    // is absent: 1e-999 is merely too small and reads as 0.
    const std::u16string co2 = text("txt_excel_CO2ref"), h2o = text("txt_excel_H2Oref"),
                         energy = text("txt_excel_energyRef"), budget = text("txt_excel_budgetRef");
    // A NUL of a cell's text would cut the message short where Pelorin takes it.
    EXPECT_EQ(pelorin::host().messages[0].text,
              text("import.not_understood") + u"\n\n" + text("import.text_figures") + u"\nH3 (" + co2 +
                  u"): \"INF\"\nI3 (" + h2o + u"): \"NAN\"\nJ3 (" + energy + u"): \"-INF\"\nH4 (" + co2 +
                  u"): \"INF\"\nI4 (" + h2o + u"): \"1e999\"\nJ4 (" + energy + u"): \"NaN\"\nK4 (" + budget +
                  u"): \"nul \uFFFD end\"");
}

TEST_F(ImportTest, ASheetDamagedFarIntoItsMarkupIsToldWhereAndKeepsThePreviousTable) {
    // Enough rows that the sheet is long and the damage lies far from its start.
    XlsxRows data;
    for (int i = 0; i < 5000; ++i)
        data.push_back(dataRow("IfcWall", "", "B" + std::to_string(i), "", "", "", 0, 0, 0, 0));
    writeWorkbook(folder / "sound.xlsx", {{"Data", dataWorkbook(data)}}, /*constantMemory=*/true);
    auto parts = partsOf(folder / "sound.xlsx");
    auto sheetPart = std::find_if(parts.begin(), parts.end(),
                                  [](const auto& p) { return p.first == "xl/worksheets/sheet1.xml"; });
    ASSERT_NE(sheetPart, parts.end());
    // A row's closing tag misspelt past the first pieces; the writer puts the whole sheet on line 2.
    std::string& xml = sheetPart->second;
    // The search starts at three quarters of the markup, so thousands of sound rows are parsed
    // before the error. None of them may reach the sheet, which expectPreviousTable checks below.
    size_t at = xml.find("</row>", xml.size() * 3 / 4);
    // Columns count from 1. For a tag right after the line break, at minus the break's position is
    // 1, the column of "<"; adding 2 gives 3, the first letter of the tag's name.
    size_t column = at - xml.rfind('\n', at) + 2; // expat points past "</"
    xml.replace(at, 6, "</rox>");
    std::ofstream(folder / "damaged.xlsx", std::ios::binary) << zipPackage(parts);
    runImport({UnicodeString::fromUtf8((folder / "damaged.xlsx").string())});
    expectPreviousTable();
    ASSERT_EQ(pelorin::host().messages.size(), 1u);
    const std::u16string& message = pelorin::host().messages[0].text;
    EXPECT_EQ(message.find(text("import.cant_read")), 0u);
    // The message must lead to the damage: the file, the part inside the package, and the line and
    // column the parser stopped at.
    EXPECT_NE(
        message.find(u"damaged.xlsx\" cannot be read: xl/worksheets/sheet1.xml: mismatched tag at line 2, "
                     u"column " +
                     IntToStr(int(column))),
        std::u16string::npos)
        << UnicodeString(message).toUtf8();
}

TEST_F(ImportTest, AWorkbookWithoutElementTitleIsRefusedAndMayBeReplaced) {
    XlsxRows noTitle = dataWorkbook({dataRow("IfcWall", "", "B1", "", "", "", 0, 0, 0, 0)});
    // Row index 1 is the title row and column index 1 the element's. "Element" alone does not
    // match "Element IFC", so the workbook lacks the one title it is refused for.
    noTitle[1][1] = std::string("Element");
    std::u16string refused = write("refused.xlsx", noTitle);
    std::u16string good =
        write("good.xlsx", dataWorkbook({dataRow("IfcWall", "", "B1", "", "", "", 0, 0, 0, 0)}));
    // The reason and the offer to choose another file are shown as one question, joined by a line
    // break.
    const std::u16string question = text("import.invalid_format") + u"\n" + text("import.choose_another");

    // No: nothing changes.
    runImport({refused}, {7});
    expectPreviousTable();
    ASSERT_EQ(pelorin::host().messages.size(), 1u);
    EXPECT_EQ(pelorin::host().messages[0].flags, 36u);
    EXPECT_EQ(pelorin::host().messages[0].caption, u"metrolis");
    EXPECT_EQ(pelorin::host().messages[0].text, question);

    // Yes, then the dialog is cancelled: the same as No.
    runImport({refused}, {6});
    expectPreviousTable();
    // One message from each of the two runs: cancelling the second dialog ends the import without
    // a further word.
    EXPECT_EQ(pelorin::host().messages.size(), 2u);

    // Yes, then a good workbook: it replaces the table.
    runImport({refused, good}, {6});
    // The refused file leaves nothing behind: the rows and the path both come from the second one.
    ASSERT_EQ(sheet.vecDataRows.size(), 1u);
    EXPECT_EQ(sheet.vecDataRows[0].BCCA, u"B1");
    EXPECT_EQ(sheet.ExcelPath, good);
    // The third run adds its question alone; the good workbook imports without a message.
    EXPECT_EQ(pelorin::host().messages.size(), 3u);
}

TEST_F(ImportTest, AnElementTitleInTheFirstColumnIsFound) {
    // Column index 0 has to count as found. A description without a title also falls back to the
    // first column, so a missing element title must be told apart from one that stands there.
    XlsxRows rows = {{},
                     {std::string("Element IFC"), std::string("BCCA code")},
                     {std::string("IfcWall"), std::string("B1")}};
    runImport({write("first-column.xlsx", rows)});
    ASSERT_EQ(sheet.vecDataRows.size(), 1u);
    EXPECT_EQ(sheet.vecDataRows[0].ElementIFC, u"IfcWall");
    EXPECT_EQ(sheet.vecDataRows[0].BCCA, u"B1");
}

TEST_F(ImportTest, AFirstDataRowWithoutElementStopsAndKeepsThePreviousTable) {
    // The first row has neither code nor element and is skipped without complaint. The second has
    // a code, but no element of its own and none above to fill down from, which stops the import;
    // the sound third row is not taken either.
    runImport({write("no-element.xlsx", dataWorkbook({
                                            dataRow("", "", "", "", "", "", 0, 0, 0, 0),
                                            dataRow("", "C", "B1", "", "", "", 0, 0, 0, 0),
                                            dataRow("IfcWall", "", "B2", "", "", "", 0, 0, 0, 0),
                                        }))});
    expectPreviousTable();
    ASSERT_EQ(pelorin::host().messages.size(), 1u);
    // The reason is told alone, without the offer to choose another file that a missing element
    // title brings.
    EXPECT_EQ(pelorin::host().messages[0].text, text("import.invalid_format"));
    EXPECT_EQ(pelorin::host().messages[0].flags, 16u);
}

TEST_F(ImportTest, TheExampleWorkbookImports) {
    // The macro is a string literal, joined with the rest of the path while compiling.
    std::u16string path = UnicodeString::fromUtf8(METROLIS_SOURCE_DIR "/examples/data.xlsx");
    runImport({path});
    EXPECT_TRUE(pelorin::host().messages.empty());
    ASSERT_EQ(sheet.vecDataRows.size(), 5u);
    EXPECT_EQ(sheet.vecDataRows[1].ElementIFC, u"IfcWall");
    EXPECT_EQ(sheet.vecDataRows[1].BCCA, u"EFH020");
    // 3 stands for m3, and the 0 of the door below for u.
    EXPECT_EQ(sheet.vecDataRows[2].unitOfRef, 3);
    EXPECT_EQ(sheet.vecDataRows[3].ElementIFC, u"IfcDoor");
    EXPECT_EQ(sheet.vecDataRows[3].unitOfRef, 0);
    EXPECT_EQ(sheet.vecDataRows[4].Description, u"Steel beam IPE 300");
    // An exact comparison holds here because the same decimal text gives the same double on both
    // sides.
    EXPECT_EQ(sheet.vecDataRows[4].budget, 96.4);
    EXPECT_EQ(sheet.ExcelPath, path);

    // The kept file is what the generator writes today.
    DataSheet fresh;
    // Queued by hand, because runImport fills the fixture's sheet, and this import needs a table
    // of its own to compare with it.
    pelorin::host().openAnswers.push_back(write("example.xlsx", exampleWorkbook()));
    WorkbookImporter(*plugin, fresh).run();
    // Only the rows are compared, since the two paths differ. If the generator changes,
    // examples/data.xlsx has to be written anew for this to pass.
    EXPECT_EQ(fresh.vecDataRows, sheet.vecDataRows);
}

} // namespace
