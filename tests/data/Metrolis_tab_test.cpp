// Linking rows to objects, the "Metrolis" properties published into the model, and the linked data's
// project entry.
#include "data/Metrolis_tab.h"
#include "tests/data/Plugin_host_fixture.h"

#include "platform/win/Win_processors.h"

#include <cmath>
#include <map>
#include <string>

using testing_support::HostFixture;

namespace {

DataRow row(UnitOfMeasure unit) {
    DataRow r;
    r.ElementIFC = SharedText(u"IfcWall");
    r.classMetrolis = SharedText(u"Walls");
    r.BCCA = SharedText(u"EHA010");
    r.uniclass = SharedText(u"Ss_25_10");
    r.unitOfRef = unit;
    r.Description = SharedText(u"Brick wall");
    r.environmentalImpactCO2 = 0.2;
    r.environmentalImpactH2O = 0.5;
    r.environmentalImpactEnergy = 40;
    r.budget = 95.5;
    return r;
}

struct Published {
    std::u16string name;
    int32_t kind;
    std::u16string text;
    double number;
    std::string unit;
};

class LinkedDataTest : public HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        object = pelorin::host().model.add({});
        sheet.ExcelPath = SharedText(u"/data/metrolis.xlsx");
    }

    std::vector<Published> published() {
        std::vector<Published> out;
        for (const pelorin::PropertySet& set : pelorin::host().model.find(object)->propertySets)
            if (std::u16string(set.name) == u"Metrolis")
                for (const pelorin::Property& p : set.properties)
                    out.push_back({p.name, p.valueKind, p.valueKind == viewer::ValueText ? p.text : u"",
                                   p.number, p.unit ? p.unit : ""});
        return out;
    }

    uint64_t object = 0;
    DataSheet sheet;
    MetrolisMap map;
};

TEST_F(LinkedDataTest, APieceRowPublishesTheFifteenPropertiesInOrder) {
    map.assign(object, row(0), sheet);
    const MetrolisDataTab* r = map.find(object);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->ExcelFileName, u"/data/metrolis.xlsx");
    EXPECT_EQ(r->quantity, 1.0);
    EXPECT_EQ(r->unit, 7);
    map.publish(plugin->pluginId, object);
    const int32_t T = viewer::ValueText, N = viewer::ValueReal;
    std::vector<Published> expected = {
        {u"Quantity", N, u"", 1.0, "u"},         {u"Element IFC", T, u"IfcWall", 0, ""},
        {u"Class Metrolis", T, u"Walls", 0, ""}, {u"BCCA", T, u"EHA010", 0, ""},
        {u"Unicode", T, u"Ss_25_10", 0, ""},     {u"Description", T, u"Brick wall", 0, ""},
        {u"Unit of ref.", T, u" ", 0, "u"},      {u"CO2 Reference", N, u"", 0.2, "t/u"},
        {u"CO2 Total", N, u"", 0.2, "t"},        {u"H2O Reference", N, u"", 0.5, "m3/u"},
        {u"H2O Total", N, u"", 0.5, "m3"},       {u"Energy Reference", N, u"", 40, "MJ/u"},
        {u"Energy Total", N, u"", 40, "MJ"},     {u"Budget Reference", N, u"", 95.5, "EUR/u"},
        {u"Budget Total", N, u"", 95.5, "EUR"},
    };
    std::vector<Published> got = published();
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(UnicodeString(expected[i].name).toUtf8());
        EXPECT_EQ(got[i].name, expected[i].name);
        EXPECT_EQ(got[i].kind, expected[i].kind);
        EXPECT_EQ(got[i].text, expected[i].text);
        EXPECT_DOUBLE_EQ(got[i].number, expected[i].number);
        EXPECT_EQ(got[i].unit, expected[i].unit);
    }
    // Empty texts reach Pelorin as empty texts, and a property is written again in place.
    DataRow blank = row(3);
    blank.classMetrolis.clear();
    map.assign(object, blank, sheet);
    map.publish(plugin->pluginId, object);
    got = published();
    ASSERT_EQ(got.size(), 15u);
    EXPECT_EQ(got[2].kind, viewer::ValueText);
    EXPECT_EQ(got[2].text, u"");
    EXPECT_EQ(got[7].unit, "t/m3");
    EXPECT_EQ(got[13].unit, "EUR/m3");
}

TEST_F(LinkedDataTest, LinkingAgainResetsTheMeasuredQuantity) {
    map.assign(object, row(2), sheet);
    EXPECT_EQ(map.find(object)->quantity, 0.0);
    EXPECT_EQ(map.find(object)->unit, 0);
    map.publish(plugin->pluginId, object);
    std::vector<Published> got = published();
    EXPECT_EQ(got[0].number, 0.0);
    EXPECT_EQ(got[0].unit, ""); // no unit without a quantity
    for (size_t total : {8u, 10u, 12u, 14u})
        EXPECT_EQ(got[total].number, 0.0);

    // A measurement of 12.5 m2, then the totals; then a new link discards it.
    MetrolisDataTab* r = map.find(object);
    r->quantity = 12.5;
    r->unit = 11;
    map.publish(plugin->pluginId, object);
    got = published();
    EXPECT_EQ(got[0].unit, "m2");
    EXPECT_DOUBLE_EQ(got[8].number, 2.5);
    EXPECT_EQ(got[8].unit, "t");
    EXPECT_DOUBLE_EQ(got[14].number, 12.5 * 95.5);
    map.assign(object, row(0), sheet);
    EXPECT_EQ(map.find(object)->quantity, 1.0);
    EXPECT_EQ(map.find(object)->unit, 7);
    map.assign(object, row(1), sheet);
    EXPECT_EQ(map.find(object)->quantity, 0.0);
    EXPECT_EQ(map.find(object)->unit, 0);
    EXPECT_EQ(map.mapMetrolis.size(), 1u);
}

TEST_F(LinkedDataTest, PublishingWithoutARecordOrWithoutTheHostFunctionWritesNothing) {
    map.publish(plugin->pluginId, object);
    EXPECT_TRUE(published().empty());
    map.assign(object, row(0), sheet);
    host_api::unbind();
    host_api::bindFrom([](const char* name) -> FARPROC {
        return std::string(name) == "add_or_change_object_property"
                   ? nullptr
                   : GetProcAddress(GetModuleHandleW(nullptr), name);
    });
    map.publish(plugin->pluginId, object);
    EXPECT_TRUE(published().empty());
}

// Pelorin takes a text up to its first NUL: one inside a cell's text (Excel's "_x0000_") must not cut off
// what follows it. It is replaced as the project entries replace it.
TEST_F(LinkedDataTest, ANulInsideATextIsPublishedReplacedWithWhatFollowsIt) {
    DataRow r = row(1);
    const std::u16string withNul(u"nul \0 end", 9);
    r.ElementIFC = r.classMetrolis = r.BCCA = r.uniclass = r.Description = SharedText(withNul);
    map.assign(object, r, sheet);
    map.publish(plugin->pluginId, object);
    std::vector<Published> got = published();
    ASSERT_EQ(got.size(), 15u);
    for (size_t i : {1u, 2u, 3u, 4u, 5u}) {
        SCOPED_TRACE(UnicodeString(got[i].name).toUtf8());
        EXPECT_EQ(got[i].text, u"nul \uFFFD end");
    }
    // The record keeps the text as it was linked.
    EXPECT_EQ(map.find(object)->Description, withNul);
}

std::string saved(const MetrolisMap& map) {
    TMemoryStream stream;
    EXPECT_TRUE(map.save(stream));
    return std::string(reinterpret_cast<const char*>(stream.Memory()), size_t(stream.Size()));
}

void load(MetrolisMap& map, const std::string& xml) {
    TMemoryStream stream;
    stream.Write(xml.data(), int64_t(xml.size()));
    ASSERT_TRUE(map.load(stream));
}

// Whether the linked data are unsaved is told by their revision, without storing them: any change takes
// a revision no other change takes, reading them takes none, and an empty map is as the plug-in starts.
TEST_F(LinkedDataTest, TheRevisionChangesWithTheDataAlone) {
    EXPECT_EQ(map.revision(), 0u);
    map.assign(object, row(2), sheet);
    uint64_t linked = map.revision();
    EXPECT_NE(linked, 0u);
    TMemoryStream stream;
    ASSERT_TRUE(map.save(stream));
    map.publish(plugin->pluginId, object);
    EXPECT_NE(map.find(object), nullptr);
    EXPECT_EQ(map.revision(), linked) << "stored, published and found: unchanged";

    map.assign(object, row(2), sheet);
    EXPECT_NE(map.revision(), linked) << "linked again";
    MetrolisMap read;
    stream.SetPosition(0);
    ASSERT_TRUE(read.load(stream));
    EXPECT_NE(read.revision(), 0u);
    EXPECT_NE(read.revision(), map.revision());
    MetrolisMap copy = read;
    EXPECT_NE(copy.revision(), read.revision()) << "another map's data brought in";
    read.mapMetrolis.clear();
    EXPECT_EQ(read.revision(), 0u);
}

TEST(LinkedDataEntry, WritesTheDocumentFormAndReadsItBack) {
    MetrolisMap map;
    EXPECT_EQ(saved(map), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><MetrolisMap mapMetroliscount=\"0\"/>");
    DataSheet sheet;
    sheet.ExcelPath = SharedText(u"/d/\"data\" & <more>.xlsx");
    const uint64_t bigId = 18446744073709551615ull;
    map.assign(bigId, row(3), sheet);
    map.assign(9223372036854775808ull, row(0), sheet);
    map.assign(5, row(1), sheet);
    map.find(5)->unit = 200; // a measure kind above 127 is written as a signed byte
    map.find(5)->quantity = 2.75;
    map.find(5)->Description = SharedText();
    std::string xml = saved(map);
    EXPECT_NE(
        xml.find("<MetrolisMap mapMetroliscount=\"3\"><FirstParam OBJECT_ID=\"5\"><SecondParam "
                 "ExcelFileName=\"/d/&quot;data&quot; &amp; &lt;more>.xlsx\" quantity=\"2.75\" unit=\"-56\" "
                 "elementIFC=\"IfcWall\" classMetrolis=\"Walls\" BCCA=\"EHA010\" unicode=\"Ss_25_10\" "
                 "unitOfRef=\"m\" CO2reference=\"0.2\" H2Oreference=\"0.5\" energyReference=\"40\" "
                 "budgetReference=\"95.5\"><Description"),
        std::string::npos)
        << xml;
    EXPECT_NE(xml.find("<FirstParam OBJECT_ID=\"18446744073709551615\">"), std::string::npos);

    MetrolisMap copy;
    MetrolisDataTab untouched;
    untouched.BCCA = SharedText(u"kept");
    copy.mapMetrolis[77] = untouched;
    load(copy, xml);
    EXPECT_EQ(copy.mapMetrolis.size(), 4u);
    for (const auto& [id, record] : map.mapMetrolis)
        EXPECT_EQ(copy.mapMetrolis.at(id), record) << id;
    EXPECT_EQ(copy.mapMetrolis.at(77).BCCA, u"kept");
}

// A model of many objects linked to a few rows holds each row's texts once: the records share them with
// the row, also once read back from the project, and a record changed later keeps the others as they were.
TEST(LinkedDataEntry, RecordsOfOneRowShareItsTextsAlsoWhenReadBack) {
    DataSheet sheet;
    sheet.ExcelPath = SharedText(u"/data/metrolis.xlsx");
    sheet.vecDataRows = {row(1), row(2)};
    sheet.vecDataRows[1].Description = SharedText(u"Concrete wall");
    MetrolisMap map;
    for (uint64_t id = 1; id <= 4; ++id)
        map.assign(id, sheet.vecDataRows[id % 2], sheet);
    auto shared = [](const MetrolisDataTab& a, const MetrolisDataTab& b) {
        return a.ExcelFileName.sharesWith(b.ExcelFileName) && a.elementIFC.sharesWith(b.elementIFC) &&
               a.classMetrolis.sharesWith(b.classMetrolis) && a.BCCA.sharesWith(b.BCCA) &&
               a.unicode.sharesWith(b.unicode) && a.Description.sharesWith(b.Description);
    };
    const DataRow& concrete = sheet.vecDataRows[1];
    EXPECT_TRUE(map.find(1)->Description.sharesWith(concrete.Description));
    EXPECT_TRUE(map.find(1)->ExcelFileName.sharesWith(sheet.ExcelPath));
    EXPECT_TRUE(shared(*map.find(1), *map.find(3)));
    EXPECT_FALSE(map.find(1)->Description.sharesWith(map.find(2)->Description));

    MetrolisMap copy;
    load(copy, saved(map));
    ASSERT_EQ(copy.mapMetrolis.size(), 4u);
    for (uint64_t id = 1; id <= 4; ++id)
        EXPECT_EQ(copy.mapMetrolis.at(id), map.mapMetrolis.at(id)) << id;
    EXPECT_TRUE(shared(copy.mapMetrolis.at(1), copy.mapMetrolis.at(3)));
    EXPECT_TRUE(shared(copy.mapMetrolis.at(2), copy.mapMetrolis.at(4)));
    EXPECT_TRUE(copy.mapMetrolis.at(1).BCCA.sharesWith(copy.mapMetrolis.at(2).BCCA));
    EXPECT_FALSE(copy.mapMetrolis.at(1).Description.sharesWith(copy.mapMetrolis.at(2).Description));

    copy.mapMetrolis.at(3).Description = SharedText(u"changed");
    EXPECT_EQ(copy.mapMetrolis.at(1).Description, u"Concrete wall");
    EXPECT_EQ(copy.mapMetrolis.at(3).Description, u"changed");
}

// Carriage returns (a pasted line break in a workbook's cell) read back as they were, and so do tab and
// line feed in attributes and a description of blanks alone.
TEST(LinkedDataEntry, ControlCharactersOfTextsSurviveSaveAndLoad) {
    const std::u16string texts[] = {u"a\r\nb", u"\r",       u"a\rb\r", u"a\nb",
                                    u"a\tb",   u" \t\r\n ", u" ",      u"\n\t"};
    for (const std::u16string& text : texts) {
        SCOPED_TRACE(UnicodeString(text).toUtf8());
        MetrolisMap map;
        MetrolisDataTab& r = map.mapMetrolis[4];
        r.ExcelFileName = r.elementIFC = r.classMetrolis = r.BCCA = r.unicode = r.Description =
            SharedText(text);
        std::string xml = saved(map);
        EXPECT_EQ(xml.find('\r'), std::string::npos) << xml;
        MetrolisMap copy;
        load(copy, xml);
        ASSERT_EQ(copy.mapMetrolis.size(), 1u);
        EXPECT_EQ(copy.mapMetrolis.at(4), r);
    }
}

// Figures that are not finite, which an import once let through, read as 0: no total of the object is
// left unreadable.
TEST(LinkedDataEntry, FiguresThatAreNotFiniteReadAsZero) {
    MetrolisMap map;
    load(map, "<MetrolisMap mapMetroliscount=\"1\"><FirstParam OBJECT_ID=\"4\"><SecondParam quantity=\"NAN\" "
              "CO2reference=\"INF\" H2Oreference=\"-INF\" energyReference=\"nan\" budgetReference=\"1E999\">"
              "<Description/></SecondParam></FirstParam></MetrolisMap>");
    const MetrolisDataTab& r = map.mapMetrolis.at(4);
    for (double figure : {r.quantity, r.CO2reference, r.H2Oreference, r.energyReference, r.budgetReference})
        EXPECT_EQ(figure, 0.0);
}

TEST(LinkedDataEntry, LoadTakesNodesByPositionAndOverwritesOnlyPresentFields) {
    MetrolisMap map;
    map.mapMetrolis[3].BCCA = SharedText(u"old");
    map.mapMetrolis[3].quantity = 4;
    load(map, "<MetrolisMap/>");
    EXPECT_EQ(map.mapMetrolis.size(), 1u);
    load(map,
         "<X mapMetroliscount=\"2\">\n <A OBJECT_ID=\"3\"><SecondParam unitOfRef=\"M3\" elementIFC=\"e\">"
         "<Description>d</Description></SecondParam></A>\n"
         " <B OBJECT_ID=\"not a number\"><SecondParam unit=\"7\"><Description/></SecondParam></B></X>");
    EXPECT_EQ(map.mapMetrolis.at(3).BCCA, u"old");
    EXPECT_EQ(map.mapMetrolis.at(3).quantity, 4.0);
    EXPECT_EQ(map.mapMetrolis.at(3).elementIFC, u"e");
    EXPECT_EQ(map.mapMetrolis.at(3).unitOfRef, 0);
    EXPECT_EQ(map.mapMetrolis.at(3).Description, u"d");
    EXPECT_EQ(map.mapMetrolis.at(0).unit, 7); // an id that is no number is id 0
}

TEST(LinkedDataEntry, DamagedDocumentsRaiseAndKeepWhatWasRead) {
    const std::string good =
        "<FirstParam OBJECT_ID=\"10\"><SecondParam BCCA=\"new\"><Description/></SecondParam>"
        "</FirstParam>";
    struct Case {
        const char* name;
        std::string xml;
    } cases[] = {
        {"not xml", "<MetrolisMap"},
        {"fewer records than counted",
         "<MetrolisMap mapMetroliscount=\"2000000000\">" + good + "</MetrolisMap>"},
        {"no OBJECT_ID",
         "<MetrolisMap mapMetroliscount=\"2\">" + good +
             "<FirstParam><SecondParam><Description/></SecondParam></FirstParam></MetrolisMap>"},
        {"no SecondParam",
         "<MetrolisMap mapMetroliscount=\"2\">" + good + "<FirstParam OBJECT_ID=\"11\"/></MetrolisMap>"},
        {"no Description", "<MetrolisMap mapMetroliscount=\"2\">" + good +
                               "<FirstParam OBJECT_ID=\"11\"><SecondParam/></FirstParam></MetrolisMap>"},
        {"bad number",
         "<MetrolisMap mapMetroliscount=\"2\">" + good +
             "<FirstParam OBJECT_ID=\"11\"><SecondParam quantity=\"x\"><Description/></SecondParam>"
             "</FirstParam></MetrolisMap>"},
        {"bad count", "<MetrolisMap mapMetroliscount=\"two\"/>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MetrolisMap map;
        map.mapMetrolis[10].BCCA = SharedText(u"old");
        EXPECT_THROW(load(map, c.xml), Exception);
        EXPECT_EQ(map.mapMetrolis.count(11), 0u); // the failing record leaves nothing behind
        bool readFirst = c.xml.find("OBJECT_ID=\"10\"") != std::string::npos;
        EXPECT_EQ(map.mapMetrolis.at(10).BCCA, readFirst ? u"new" : u"old");
    }
}

// What an entry reads to, and what it raised: read whole (on one CPU) or, when large, in parts at once.
struct Read {
    std::map<uint64_t, MetrolisDataTab> records;
    std::string raised;
    bool operator==(const Read&) const = default;
};

Read read(const std::string& xml, unsigned cpus) {
    win::capUsableProcessors(cpus);
    Read out;
    MetrolisMap map;
    TMemoryStream stream;
    stream.Write(xml.data(), int64_t(xml.size()));
    try {
        EXPECT_TRUE(map.load(stream, 16 << 10));
    } catch (const Exception& e) {
        out.raised = e.what();
    }
    win::capUsableProcessors(0);
    out.records = std::move(map.mapMetrolis);
    return out;
}

// A large entry is read in parts on several CPUs at once, and reads to what it reads whole, also where it
// holds what only the whole read can judge: a repeated id, fewer records announced than held, a damaged
// record, a record's end tag in a comment where the entry may be cut.
TEST(LinkedDataEntry, ALargeEntryReadsInPartsAsItReadsWhole) {
    DataSheet sheet;
    sheet.ExcelPath = SharedText(u"/data/metrolis.xlsx");
    sheet.vecDataRows = {row(1), row(2), row(3)};
    sheet.vecDataRows[1].Description = SharedText(u"Concrete wall, 30 cm & \"rendered\"");
    MetrolisMap map;
    const size_t count = 1000;
    for (size_t i = 0; i < count; ++i) {
        map.assign(10 * i + 3, sheet.vecDataRows[i % 3], sheet);
        map.mapMetrolis[10 * i + 3].quantity = double(i) / 4;
    }
    const std::string xml = saved(map);
    ASSERT_GT(xml.size(), size_t(256) << 10); // parts of at least 16 KiB

    auto id = [](size_t i) {
        return "OBJECT_ID=\"" + std::to_string(10 * i + 3) + "\"";
    };
    std::string repeated = xml; // a late record takes the id of the one before it
    repeated.replace(repeated.find(id(count - 100)), id(count - 100).size(), id(count - 101));
    std::string fewer = xml;
    const std::string announced = "mapMetroliscount=\"" + std::to_string(count) + "\"";
    fewer.replace(fewer.find(announced), announced.size(),
                  "mapMetroliscount=\"" + std::to_string(count - 1) + "\"");
    std::string both = repeated; // as many records announced as ids held
    both.replace(both.find(announced), announced.size(),
                 "mapMetroliscount=\"" + std::to_string(count - 1) + "\"");
    std::string damaged = xml; // a late record without its description
    size_t late = damaged.find("<Description>", damaged.size() / 10 * 9);
    damaged.erase(late,
                  damaged.find("</Description>", late) + std::string_view("</Description>").size() - late);
    std::string commented; // after every seventh record, a comment holding a record's end tag
    const std::string end = "</FirstParam>";
    size_t from = 0;
    for (size_t at, n = 1; (at = xml.find(end, from)) != std::string::npos; from = at + end.size(), ++n) {
        commented.append(xml, from, at + end.size() - from);
        if (n % 7 == 0)
            commented += "<!-- </FirstParam> -->";
    }
    commented.append(xml, from);
    const struct {
        const char* name;
        std::string xml;
    } cases[] = {
        {"as saved", xml},
        {"a repeated id", repeated},
        {"fewer announced", fewer},
        {"a repeated id, fewer announced", both},
        {"a damaged record", damaged},
        {"end tags in comments", commented},
    };
    std::vector<Read> reads;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Read whole = read(c.xml, 1);
        reads.push_back(read(c.xml, 4));
        EXPECT_EQ(reads.back().raised, whole.raised);
        EXPECT_EQ(reads.back().records.size(), whole.records.size());
        EXPECT_TRUE(reads.back() == whole);
    }
    EXPECT_TRUE(reads[0].records == map.mapMetrolis);
    EXPECT_EQ(reads[2].records.size(), count - 1);
    EXPECT_NE(reads[4].raised.find("has no Description"), std::string::npos);
}

} // namespace
