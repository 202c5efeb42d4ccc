// The report definition: defaults, the "exporter.xml" form and its reading back.
#include "report/model/Exporter.h"

#include "tests/support/Growth.h"
#include "zk/util/Zk_localization.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

using exporter::Column;
using exporter::Exporter;

// Saves into a new document and drops everything up to the first "?>", the XML declaration, so
// that tests compare the element text alone. It relies on SaveToXML writing a declaration.
std::string body(const Exporter& e) {
    TXMLDocument doc = xml::newDocument(e);
    e.save(doc.DocumentElement());
    std::string text = doc.SaveToXML();
    return text.substr(text.find("?>") + 2);
}

// Parses the text and loads from its root element. Exceptions from either step reach the caller,
// which the test of damaged texts relies on.
void loadText(Exporter& e, const std::string& text) {
    TXMLDocument doc;
    doc.LoadFromXML(text);
    e.load(doc.DocumentElement());
}

TEST(ExporterTest, DefaultsAndDefaultColumns) {
    Exporter e;
    EXPECT_TRUE(e.SummaryOnTop);
    EXPECT_FALSE(e.ExtraSpacing);
    EXPECT_TRUE(e.UseColors);
    EXPECT_TRUE(e.UseUserColors);
    EXPECT_TRUE(e.AddColumnCount);
    EXPECT_FALSE(e.Distinct);
    EXPECT_EQ(e.Theme, Exporter::Green);
    EXPECT_FALSE(e.AddView);
    EXPECT_EQ(e.View, Exporter::Oblique);
    EXPECT_FALSE(e.ViewsOnSeparateSheet);
    EXPECT_TRUE(e.needsRegeneration);
    EXPECT_EQ(e.selector.Mode, predicate::All);
    EXPECT_EQ(e.selector.include.children.size(), 1u);
    EXPECT_EQ(e.columns.size(), 0u);
    EXPECT_TRUE(e.sheet.root.is_expanded());
    // The cast checks the run-time type, since newObject hands back an owning pointer to a type
    // that need not be Exporter.
    EXPECT_NE(dynamic_cast<Exporter*>(e.newObject().get()), nullptr);

    e.setDefaultColumns();
    ASSERT_EQ(e.columns.size(), 3u);
    EXPECT_EQ(e.columns[0].Name, u"IfcEntity");
    // The leading space is part of the set's name and is written to the XML as it stands.
    EXPECT_EQ(e.columns[0].Set, u" Element Specific");
    EXPECT_TRUE(e.columns[0].Grouping);
    EXPECT_EQ(e.columns[1].Name, u"Name");
    EXPECT_FALSE(e.columns[1].Grouping);
    EXPECT_EQ(e.columns[2].Type, Column::ObjectLinkColumn);
    EXPECT_EQ(e.columns[2].Set, u"");

    // Fields are moved off their defaults first, so that the checks below show restoreDefaults at
    // work. The title is not a default and stays, and the three columns do not become six.
    e.Distinct = true;
    e.View = Exporter::Facades;
    e.needsRegeneration = false;
    e.name = u"Title";
    e.restoreDefaults();
    EXPECT_FALSE(e.Distinct);
    EXPECT_EQ(e.View, Exporter::Oblique);
    EXPECT_TRUE(e.needsRegeneration);
    EXPECT_EQ(e.columns.size(), 3u);
    EXPECT_EQ(e.name, u"Title");
}

TEST(ExporterTest, WritesTheExactForm) {
    Exporter e;
    e.setDefaultColumns();
    // Keeps just the grouping column IfcEntity, so the expected text holds that one and the two
    // appended below.
    e.columns.items.resize(1);
    Column& area = e.columns.append(std::make_unique<Column>(u"NetArea", u"Qto", Column::PropertyColumn));
    // The unit's name comes out twice: as the Unit attribute of Property and in the Unit element.
    // Loading takes it from the element alone.
    area.unit.Name = "m2";
    area.unit.OriginalName = "m2";
    area.Aggregation = true;
    Column& layer = e.columns.append(std::make_unique<Column>(u"", u"", Column::LayerThicknessColumn));
    layer.Index = 2;
    layer.unit.TagMultiplier = 1000;
    layer.Edition = u"E";
    // The colour is written as an unsigned decimal, 0xFF0000FF becoming 4278190335, and the value
    // with six decimals, 0.5 becoming 0.500000.
    layer.gradient.points.push_back({0xFF0000FF, 0.5});
    e.name = u"Walls & slabs";
    e.Theme = Exporter::Teal;
    e.AddView = true;
    // Both identifiers are read from the objects, so the expected text does not depend on their
    // values.
    std::string guid = GUIDToString(e.guid).toUtf8();
    std::string selectorGuid = GUIDToString(e.selector.guid).toUtf8();
    // Pins the order of attributes and elements, and what is left out. The exporter's own flags
    // are written even when false, while a column omits what is at its default: NetArea has no
    // Type or Index, and its Unit no TagMultiplier. The ampersand in the name must come out
    // escaped.
    EXPECT_EQ(body(e),
              R"(<Exporter SummaryOnTop="true" ExtraSpacing="false" UseColors="true" )"
              R"(UseUserColors="true" AddColumnCount="true" Distinct="false" Theme="4" Guid=")" +
                  guid + R"(" AddView="true" View="4" ViewsOnSeparateSheet="false">)" +
                  R"(<Name>Walls &amp; slabs</Name><Selector Guid=")" + selectorGuid +
                  R"(" Name="" Mode="All"><Include Type="Or"><Entity Operation="Any"><Value/>)"
                  R"(</Entity></Include><Exclude Type="Or"/><List/></Selector><Columns>)"
                  R"(<Column Grouping="true"><Property Set=" Element Specific" Name="IfcEntity"/></Column>)"
                  R"(<Column Aggregation="true"><Property Set="Qto" Name="NetArea" Unit="m2"/>)"
                  R"(<Unit Name="m2" OriginalName="m2"/></Column>)"
                  R"(<Column Type="6" Index="2"><Property Set="" Name="" Edition="E"/>)"
                  R"(<Gradient><Point Color="4278190335" Value="0.500000"/></Gradient>)"
                  R"(<Unit TagMultiplier="1000"/></Column></Columns></Exporter>)");
}

TEST(ExporterTest, RoundTripKeepsEveryStoredField) {
    Exporter e;
    e.setDefaultColumns();
    e.name = u"Report";
    e.SummaryOnTop = false;
    e.ExtraSpacing = e.Distinct = e.ViewsOnSeparateSheet = true;
    e.UseColors = e.UseUserColors = e.AddColumnCount = false;
    e.Theme = Exporter::Orange;
    e.View = Exporter::Isometric;
    e.selector.Mode = predicate::Visible;
    e.selector.exclude.children.push_back(predicate::createPredicate(predicate::NameKind));
    e.columns[1].unit.TagMultiplier = 0.001;
    e.columns[1].gradient.kind = predicate::Gradient::List;
    // This stop is matched by its text and has no number. After loading, colorOfBool(true) must
    // find it through "yes".
    e.columns[1].gradient.points.push_back({0xFF00FF00, predicate::NoNumber, u"yes"});
    e.columns[2].DontDistinct = true;
    // A third has no finite decimal form, so it comes back equal only if enough digits are
    // written. Six decimals would give 0.333333 here and turn the 2.5e-7 below into 0.
    e.columns[2].unit.TagMultiplier = 1.0 / 3;
    e.columns[0].unit.TagMultiplier = 2.5e-7;
    for (int i = 0; i < 9; ++i) // more grouping columns than an outline holds
        e.columns.append(std::make_unique<Column>(u"P" + IntToStr(i), u"S", Column::PropertyColumn))
            .Grouping = true;
    std::string written = body(e);

    Exporter back;
    // A new Exporter starts with this flag set, so it is cleared to show that load raises it.
    back.needsRegeneration = false;
    loadText(back, written);
    // Equal texts cover what save writes, but a value lost in writing would be missing from both,
    // hence the direct checks that follow.
    EXPECT_EQ(body(back), written);
    EXPECT_TRUE(back.needsRegeneration);
    EXPECT_EQ(back.guid, e.guid);
    // Three default columns and the nine appended ones. With IfcEntity, ten of them group, and
    // loading keeps them all.
    EXPECT_EQ(back.columns.size(), 12u);
    EXPECT_EQ(back.columns[1].unit.TagMultiplier, 0.001);
    EXPECT_EQ(back.columns[2].unit.TagMultiplier, 1.0 / 3); // exactly
    EXPECT_EQ(back.columns[0].unit.TagMultiplier, 2.5e-7);
    EXPECT_EQ(back.columns[1].gradient.colorOfBool(true), 0xFF00FF00u);
    EXPECT_EQ(back.columns[0].width, 0);
}

// Absent attributes and absent parts are treated differently: a missing flag or View falls back to
// its default, while a missing Guid, Name, Selector or Columns leaves what the object already had.
TEST(ExporterTest, AbsentPartsTakeDefaultsOrKeepTheirState) {
    Exporter e;
    e.setDefaultColumns();
    e.name = u"Kept";
    e.Distinct = true;
    e.View = Exporter::Current;
    TGUID guid = e.guid;
    e.needsRegeneration = false;
    // The root's name is not checked, so this counts as a definition with everything absent.
    loadText(e, "<Anything/>");
    EXPECT_FALSE(e.Distinct);
    EXPECT_EQ(e.View, Exporter::Oblique);
    EXPECT_EQ(e.name, u"Kept");
    EXPECT_EQ(e.guid, guid);
    EXPECT_EQ(e.columns.size(), 3u);
    EXPECT_EQ(e.selector.include.children.size(), 1u);
    EXPECT_TRUE(e.needsRegeneration);

    // Flags are read whatever their case, and 1 counts as true. Columns replaces the earlier three
    // columns, and its unknown child Other is skipped, which leaves two.
    loadText(e, R"(<Exporter Distinct="TRUE" AddView="1" UseColors="False"><Columns><Other/>)"
                R"(<Column Type="2"/><Column><Property Name="N" Unit="ignored"/>)"
                R"(<Unit TagMultiplier="2,5"/></Column></Columns></Exporter>)");
    EXPECT_TRUE(e.Distinct);
    EXPECT_TRUE(e.AddView);
    EXPECT_FALSE(e.UseColors);
    ASSERT_EQ(e.columns.size(), 2u);
    EXPECT_EQ(e.columns[0].Type, Column::ClassificationColumn);
    EXPECT_EQ(e.columns[0].Name, u"");
    EXPECT_EQ(e.columns[1].Name, u"N");
    // The Unit attribute of Property is not read back, so the name stays empty although the
    // multiplier is taken from the Unit element.
    EXPECT_EQ(e.columns[1].unit.Name, "");
    EXPECT_EQ(e.columns[1].unit.TagMultiplier, 2.5);
}

// A load either succeeds or changes nothing. Were fields assigned while reading, a text that fails
// late would leave a mixture of the old and new definitions.
TEST(ExporterTest, FailedLoadKeepsThePreviousDefinitionWhole) {
    Exporter e;
    e.setDefaultColumns();
    e.name = u"Before";
    e.Distinct = true;
    std::string before = body(e);
    // Each text fails at a different depth, most of them after valid parts that differ from the
    // present state: Distinct before a bad Theme, a new Name before a bad Selector, a good column
    // before a bad one.
    const char* damaged[] = {
        R"(<Exporter Distinct="false" Theme="x"/>)",
        R"(<Exporter Guid="{broken}"><Name>After</Name></Exporter>)",
        R"(<Exporter><Name>After</Name><Selector Mode="Visible" Active="maybe"/></Exporter>)",
        R"(<Exporter><Name>After</Name><Columns><Column/><Column Grouping="sometimes"/></Columns></Exporter>)",
        R"(<Exporter><Columns><Column><Gradient><Point Color="blue"/></Gradient></Column></Columns></Exporter>)",
        R"(<Exporter><Columns><Column><Unit TagMultiplier="1.x"/></Column></Columns></Exporter>)",
    };
    for (const char* text : damaged) {
        // Cleared on each round, so that the last check shows a failed load does not ask for
        // regeneration.
        e.needsRegeneration = false;
        EXPECT_THROW(loadText(e, text), EConvertError) << text;
        // The comparison text was taken once before the loop, so a change left by one damaged text
        // would show here.
        EXPECT_EQ(body(e), before) << text;
        EXPECT_FALSE(e.needsRegeneration);
    }
}

// Translations as "<key>".
std::u16string bracketed(const char* key) {
    // Makes looked-up words recognisable in the results. Characters are widened one by one, which
    // is right for ASCII keys only.
    std::string text = std::string("<") + key + ">";
    return std::u16string(text.begin(), text.end());
}

TEST(ExporterTest, ColumnHeads) {
    // The translator is shared by the whole process and must be reset before the test ends, or
    // later tests would see bracketed words.
    set_library_translator(bracketed);
    Column classification(u"Uniclass", u"Set", Column::ClassificationColumn);
    EXPECT_EQ(classification.displayName(), u"Uniclass");
    classification.Edition = u"2015";
    EXPECT_EQ(classification.displayName(), u"Uniclass - 2015");
    EXPECT_EQ(classification.headSource(), u"(<text.Classification>)");

    // Index counts from 0 and is shown from 1: index 0 reads as layer 1, index 1 as layer 2.
    Column layer(u"", u"", Column::LayerColumn);
    EXPECT_EQ(layer.displayName(), u"<text.Layer> 1");
    layer.Type = Column::LayerThicknessColumn;
    layer.Index = 1;
    EXPECT_EQ(layer.displayName(), u"<text.Layer> 2 <text.Thickness>");
    Column materials(u"", u"Any set", Column::MaterialsColumn);
    EXPECT_EQ(materials.displayName(), u"<text.Materials>");
    EXPECT_EQ(materials.headSource(), u"(<text.Materials>)");
    EXPECT_EQ(Column(u"", u"", Column::VolumeColumn).displayName(), u"<text.Volume>");
    EXPECT_EQ(Column(u"Link", u"", Column::ObjectLinkColumn).displayName(), u"<text.ObjectLink>");
    // A type with no case of its own falls back to the column's name.
    EXPECT_EQ(Column(u"Odd", u"", 42).displayName(), u"Odd");
    // setDefaultColumns stores the translated word as the column's name, so it must run while the
    // translator is set.
    Exporter e;
    e.setDefaultColumns();
    EXPECT_EQ(e.columns[2].Name, u"<text.ObjectLink>");
    set_library_translator(nullptr);

    Column area(u"NetArea", u"Qto", Column::PropertyColumn);
    area.Aggregation = true;
    area.unit.Name = "m2";
    EXPECT_EQ(area.headTitle(), u"\u2211 NetArea");
    // Title, source and unit each take a line. An empty part leaves no line behind, as the plain
    // column below shows.
    EXPECT_EQ(area.headText(), u"\u2211 NetArea\n(Qto)\n[m2]");
    Column plain(u"Name", u"", Column::PropertyColumn);
    EXPECT_EQ(plain.headText(), u"Name");
    EXPECT_EQ(plain.headUnit(), u"");

    exporter::Property chosen{Column::NamedMaterialColumn, u"Set", u"Brick", u"", u"", u"m", 3};
    Column made;
    // A width from before must not survive applyTo, which sets it back to 0.
    made.width = 40;
    chosen.applyTo(made);
    EXPECT_EQ(made.Type, Column::NamedMaterialColumn);
    EXPECT_EQ(made.Name, u"Brick");
    EXPECT_EQ(made.unit.OriginalName, "m");
    EXPECT_EQ(made.Index, 3);
    EXPECT_EQ(made.width, 0);
    // A volume column does not take over the property's name, so the name from the previous
    // applyTo remains.
    exporter::Property volume{Column::VolumeColumn, u"Set", u"Ignored", u"", u"", u"", 0};
    volume.applyTo(made);
    EXPECT_EQ(made.Name, u"Brick");
}

} // namespace

namespace {

TEST(ExporterTest, TagMultiplierUsesAPointWhateverTheRegionalSeparator) {
    // FormatSettings is global. It is restored at the end, which failed EXPECT checks still reach
    // because they do not leave the test.
    TFormatSettings saved = FormatSettings;
    FormatSettings.DecimalSeparator = u',';
    exporter::Unit unit;
    unit.TagMultiplier = 2.5;
    TXMLDocument doc = TXMLDocument::Create(u"Unit");
    unit.save(doc.DocumentElement());
    EXPECT_EQ(doc.DocumentElement().GetAttribute(u"TagMultiplier"), u"2.5");
    // Reading accepts both separators, while writing gives the point even with a comma set as the
    // regional separator.
    for (const char16_t* text : {u"2.5", u"2,5"}) {
        doc.DocumentElement().SetAttribute(u"TagMultiplier", text);
        exporter::Unit back;
        back.load(doc.DocumentElement());
        EXPECT_EQ(back.TagMultiplier, 2.5);
    }
    FormatSettings = saved;
}

} // namespace

namespace {

// A report definition as a file may hold it: one column whose gradient has that many stops, and that many
// columns besides.
std::string definitionOfSize(int size) {
    Exporter e;
    auto column = std::make_unique<Column>();
    // The stops get rising values and differing colours, with the high byte kept at FF. A size of
    // 3 gives 3 stops and 4 columns.
    for (int i = 0; i < size; ++i)
        column->gradient.points.push_back({0xFF000000u | uint32_t(i), double(i)});
    e.columns.append(std::move(column));
    for (int i = 0; i < size; ++i)
        e.columns.append(std::make_unique<Column>());
    return body(e);
}

// Opening a definition is linear in its gradient's stops and in its columns: each child element is reached
// from the one before it, never counted out from the first.
TEST(ExporterTest, OpeningTakesTimeLinearInStopsAndColumns) {
    // Building and parsing the text happen here, which leaves only the load itself in the function
    // below.
    std::function<TXMLDocument(int)> prepare = [](int size) {
        TXMLDocument doc;
        doc.LoadFromXML(definitionOfSize(size));
        return doc;
    };
    std::function<void(TXMLDocument&)> open = [](TXMLDocument& doc) {
        Exporter e;
        e.load(doc.DocumentElement());
        // ASSERT returns from the enclosing function without a value, so it needs this lambda to
        // return void, and it ends the lambda only.
        ASSERT_GT(e.columns.size(), 1u);
    };
    // Counting each child from the first would take about n * n / 2 steps: some two million for
    // 2000 stops instead of 2000.
    EXPECT_LT(testing_support::growthOverSixteenfold(prepare, open, 2000),
              testing_support::LinearGrowthBound);
}

} // namespace
