// The data table's project entry: its document form, round trip and damaged documents.
#include "data/Data_structures.h"

#include <gtest/gtest.h>

namespace {

std::string saved(const DataSheet& sheet) {
    TMemoryStream stream;
    EXPECT_TRUE(sheet.save(stream));
    return std::string(reinterpret_cast<const char*>(stream.Memory()), size_t(stream.Size()));
}

void load(DataSheet& sheet, const std::string& xml) {
    TMemoryStream stream;
    stream.Write(xml.data(), int64_t(xml.size()));
    ASSERT_TRUE(sheet.load(stream));
}

DataRow row(const char16_t* element, const char16_t* bcca, UnitOfMeasure unit = 1, double co2 = 0.25) {
    DataRow r;
    r.ElementIFC = SharedText(element);
    r.classMetrolis = SharedText(u"Class");
    r.BCCA = SharedText(bcca);
    r.uniclass = SharedText(u"Ss_25");
    r.unitOfRef = unit;
    r.Description = SharedText(u"A description");
    r.environmentalImpactCO2 = co2;
    r.environmentalImpactH2O = 1e-20;
    r.environmentalImpactEnergy = 123456789.125;
    r.budget = -3;
    return r;
}

TEST(DataSheetEntry, WritesTheDocumentForm) {
    DataSheet sheet;
    sheet.ExcelPath = SharedText(u"/data/a & b.xlsx");
    sheet.vecDataRows = {row(u"IfcWall", u"B1", 2)};
    EXPECT_EQ(saved(sheet),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
              "<DataSheet ExcelPath=\"/data/a &amp; b.xlsx\" vecDataRowsCount=\"1\"><DataRows>"
              "<DataRow ElementIFC=\"IfcWall\" classMetrolis=\"Class\" BCCA=\"B1\" uniclass=\"Ss_25\" "
              "unitOfRef=\"m2\" environmentalImpactCO2=\"0.25\" environmentalImpactH2O=\"1E-20\" "
              "environmentalImpactEnergy=\"123456789.125\" budget=\"-3\">"
              "<Description>A description</Description></DataRow></DataRows></DataSheet>");
}

TEST(DataSheetEntry, RoundTripKeepsEveryFieldAndMarkup) {
    DataSheet sheet;
    sheet.ExcelPath = SharedText(u"C:\\Data\\\u017Eluť.xlsx");
    sheet.vecDataRows = {row(u"<IfcWall> & \"quoted\" 'x'", u"B&1", 0), row(u"IfcSlab", u"B2", 3, 1.0 / 3)};
    sheet.vecDataRows[0].Description = SharedText(u"");
    sheet.vecDataRows[1].Description = SharedText(u"two\nlines <b>&amp;</b>");
    DataSheet copy;
    copy.vecDataRows.resize(5, row(u"old", u"old"));
    load(copy, saved(sheet));
    EXPECT_EQ(copy.ExcelPath, sheet.ExcelPath);
    ASSERT_EQ(copy.vecDataRows.size(), 2u);
    EXPECT_EQ(copy.vecDataRows[0], sheet.vecDataRows[0]);
    // The general form keeps 15 significant digits.
    EXPECT_NEAR(copy.vecDataRows[1].environmentalImpactCO2, 1.0 / 3, 1e-15);
    copy.vecDataRows[1].environmentalImpactCO2 = sheet.vecDataRows[1].environmentalImpactCO2;
    EXPECT_EQ(copy.vecDataRows[1], sheet.vecDataRows[1]);
    // The texts the rows repeat are held once.
    EXPECT_TRUE(copy.vecDataRows[0].classMetrolis.sharesWith(copy.vecDataRows[1].classMetrolis));
    EXPECT_TRUE(copy.vecDataRows[0].uniclass.sharesWith(copy.vecDataRows[1].uniclass));

    DataSheet empty;
    empty.ExcelPath = SharedText(u"/x.xlsx");
    std::string xml = saved(empty);
    EXPECT_NE(xml.find("vecDataRowsCount=\"0\"><DataRows/>"), std::string::npos) << xml;
    load(copy, xml);
    EXPECT_TRUE(copy.vecDataRows.empty());
    EXPECT_EQ(copy.ExcelPath, u"/x.xlsx");
}

// A workbook's cell may hold a carriage return (a pasted line break), which an XML reader takes for a line
// feed unless it is written as a reference; so are tab and line feed in an attribute, which a reader takes
// for blanks. A description of blanks alone is a text too, not white space between elements.
TEST(DataSheetEntry, ControlCharactersOfTextsSurviveSaveAndLoad) {
    const std::u16string texts[] = {u"a\r\nb", u"\r",       u"a\rb\r", u"a\nb",
                                    u"a\tb",   u" \t\r\n ", u" ",      u"\n\t"};
    for (const std::u16string& text : texts) {
        SCOPED_TRACE(UnicodeString(text).toUtf8());
        DataSheet sheet;
        sheet.ExcelPath = SharedText(text);
        sheet.vecDataRows = {row(u"IfcWall", u"B1")};
        DataRow& r = sheet.vecDataRows[0];
        r.ElementIFC = r.classMetrolis = r.BCCA = r.uniclass = r.Description = SharedText(text);
        std::string xml = saved(sheet);
        EXPECT_EQ(xml.find('\r'), std::string::npos) << xml;
        DataSheet copy;
        load(copy, xml);
        EXPECT_EQ(copy.ExcelPath, text);
        ASSERT_EQ(copy.vecDataRows.size(), 1u);
        EXPECT_EQ(copy.vecDataRows[0], r);
    }
    // Written as references, which read as the characters also where a reader normalises blanks.
    DataSheet sheet;
    sheet.vecDataRows = {row(u"a\r\nb\tc", u"B1")};
    sheet.vecDataRows[0].Description = SharedText(u"d\r\ne");
    std::string xml = saved(sheet);
    EXPECT_NE(xml.find("ElementIFC=\"a&#13;&#10;b&#09;c\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("<Description>d&#13;\ne</Description>"), std::string::npos) << xml;
}

TEST(DataSheetEntry, LoadOverwritesOnlyWhatTheDocumentHolds) {
    DataSheet sheet;
    sheet.ExcelPath = SharedText(u"/kept.xlsx");
    sheet.vecDataRows = {row(u"IfcWall", u"B1"), row(u"IfcSlab", u"B2")};
    // No path and no count: the path stays, the rows go.
    load(sheet, "<Other><DataRows/></Other>");
    EXPECT_EQ(sheet.ExcelPath, u"/kept.xlsx");
    EXPECT_TRUE(sheet.vecDataRows.empty());

    sheet.vecDataRows = {row(u"IfcWall", u"B1"), row(u"IfcSlab", u"B2")};
    load(sheet, "<DataSheet vecDataRowsCount=\"2\">\n  <DataRows>\n"
                "    <DataRow BCCA=\"new\" unitOfRef=\"M2\"><Description/></DataRow>\n"
                "    <Anything budget=\"7\"><Description>d</Description></Anything>\n"
                "  </DataRows>\n</DataSheet>");
    ASSERT_EQ(sheet.vecDataRows.size(), 2u);
    EXPECT_EQ(sheet.vecDataRows[0].BCCA, u"new");
    EXPECT_EQ(sheet.vecDataRows[0].unitOfRef, 0);
    EXPECT_EQ(sheet.vecDataRows[0].ElementIFC, u"IfcWall"); // absent attributes keep the old value
    EXPECT_EQ(sheet.vecDataRows[0].Description, u"");
    EXPECT_EQ(sheet.vecDataRows[1].budget, 7.0);
    EXPECT_EQ(sheet.vecDataRows[1].BCCA, u"B2");
}

TEST(DataSheetEntry, DamagedDocumentsRaiseAfterTheRowsReadSoFar) {
    struct Case {
        const char* name;
        const char* xml;
        size_t rowsAfter;
    } cases[] = {
        {"not xml", "DataSheet", 3},
        {"count above the rows held",
         "<DataSheet vecDataRowsCount=\"3\"><DataRows>"
         "<DataRow BCCA=\"n1\"><Description/></DataRow>"
         "<DataRow BCCA=\"n2\"><Description/></DataRow></DataRows></DataSheet>",
         2},
        // A damaged count must not grow the table to four billion rows.
        {"huge count",
         "<DataSheet vecDataRowsCount=\"4294967295\"><DataRows>"
         "<DataRow BCCA=\"n1\"><Description/></DataRow></DataRows></DataSheet>",
         1},
        {"count without rows", "<DataSheet vecDataRowsCount=\"1\"/>", 3},
        {"negative count", "<DataSheet vecDataRowsCount=\"-1\"><DataRows/></DataSheet>", 3},
        {"row without description",
         "<DataSheet vecDataRowsCount=\"1\"><DataRows><DataRow BCCA=\"n1\"/>"
         "</DataRows></DataSheet>",
         1},
        {"figure that is no number",
         "<DataSheet vecDataRowsCount=\"1\"><DataRows>"
         "<DataRow BCCA=\"n1\" budget=\"1,5\"><Description/></DataRow>"
         "</DataRows></DataSheet>",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataSheet sheet;
        sheet.vecDataRows = {row(u"a", u"o1"), row(u"b", u"o2"), row(u"c", u"o3")};
        EXPECT_THROW(load(sheet, c.xml), Exception);
        ASSERT_EQ(sheet.vecDataRows.size(), c.rowsAfter);
        if (c.rowsAfter < 3) {
            EXPECT_EQ(sheet.vecDataRows[0].BCCA, u"n1");
        }
    }
}

// An import once let figures through that are not finite, and a save wrote them: they read as 0, so that no
// object linked to the row gets totals that cannot be read.
TEST(DataSheetEntry, FiguresThatAreNotFiniteReadAsZero) {
    DataSheet sheet;
    load(sheet, "<DataSheet vecDataRowsCount=\"1\"><DataRows>"
                "<DataRow environmentalImpactCO2=\"NAN\" environmentalImpactH2O=\"INF\" "
                "environmentalImpactEnergy=\"-INF\" budget=\"1E999\"><Description/></DataRow>"
                "</DataRows></DataSheet>");
    ASSERT_EQ(sheet.vecDataRows.size(), 1u);
    const DataRow& r = sheet.vecDataRows[0];
    for (double figure :
         {r.environmentalImpactCO2, r.environmentalImpactH2O, r.environmentalImpactEnergy, r.budget})
        EXPECT_EQ(figure, 0.0);
}

TEST(DataSheetEntry, NumbersFollowTheRegionalSettings) {
    DataSheet sheet;
    sheet.vecDataRows = {row(u"IfcWall", u"B1", 1, 1.5)};
    FormatSettings.DecimalSeparator = u',';
    std::string xml = saved(sheet);
    EXPECT_NE(xml.find("environmentalImpactCO2=\"1,5\""), std::string::npos) << xml;
    DataSheet copy;
    load(copy, xml);
    FormatSettings = TFormatSettings();
    EXPECT_EQ(copy.vecDataRows.at(0).environmentalImpactCO2, 1.5);
}

} // namespace
