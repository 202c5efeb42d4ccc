// The report run over a host model: scopes, every column kind, joined values and units, groups with
// their themes, counts, aggregates and numbers, distinct folding, cancelling, and user colours.
#include "objects/info/Object_info.h"
#include "platform/win/Win_processors.h"
#include "platform/win/Windows.h"
#include "report/engine/Report_run.h"
#include "tests/support/Model_fixture.h"
#include "tests/support/One_cpu.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

using exporter::Column;
using testing_support::ModelFixture;
using xls::Row;

constexpr uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) {
    return r | g << 8 | b << 16;
}

std::vector<Row*> children(const Row& row) {
    std::vector<Row*> list;
    for (Row* child = row.firstChildRow(); child; child = child->nextRow())
        list.push_back(child);
    return list;
}

UnicodeString text(const xls::Cell& cell) {
    return cell.value.displayText();
}

class ReportEngineTest : public ModelFixture {
protected:
    Column& column(UnicodeString name, int32_t kind = Column::PropertyColumn, UnicodeString set = {}) {
        return report.columns.append(std::make_unique<Column>(std::move(name), std::move(set), kind));
    }
    uint64_t object(std::u16string name, std::u16string entity = u"IfcWall", uint64_t parent = 0) {
        return add(std::move(entity), std::move(name), parent);
    }
    pelorin::PropertySet& set(uint64_t id, std::u16string_view name) {
        return model().addPropertySet(id, name);
    }
    // The object's row after a run; the first row that shows it.
    const Row& rowOf(uint64_t id) {
        const Row* row = report.findRow(id);
        EXPECT_NE(row, nullptr) << id;
        static const Row none;
        return row ? *row : none;
    }
    void run() {
        readModel();
        report.run();
    }

    exporter::Exporter report;
};

TEST_F(ReportEngineTest, ScopeChoosesTheObjectsAndRulesDoNotFilter) {
    uint64_t a = object(u"a"), b = object(u"b"), c = object(u"c");
    model().find(b)->visible = false;
    model().find(c)->active = false;
    column(u"Name");
    struct Case {
        int32_t mode;
        std::vector<uint64_t> selected;
        std::vector<uint64_t> ids;
    };
    for (const Case& k : {Case{predicate::All, {}, {a, b, c}}, Case{predicate::Selected, {}, {}},
                          Case{predicate::Selected, {c, a}, {a, c}}, Case{predicate::Visible, {}, {a, c}},
                          Case{predicate::Active, {}, {a, b}}}) {
        report.selector.Mode = k.mode;
        pelorin::host().selectIds(k.selected);
        run();
        EXPECT_EQ(report.objectIds, k.ids) << "mode " << k.mode;
        EXPECT_EQ(report.lastRun()->objectRows().size(), k.ids.size());
        EXPECT_FALSE(report.needsRegeneration);
    }
}

TEST_F(ReportEngineTest, PropertyValuesJoinConvertAndCarryTheirUnit) {
    uint64_t a = object(u"a");
    auto& first = set(a, u"Pset_A");
    model().addReal(first, u"Width", 2.0000001);
    model().addReal(first, u"Length", 0.25, "m");
    model().addReal(first, u"Depth", 0.25, "mm");
    model().addReal(first, u"Height", 3);
    model().addText(first, u"Kind", u"wide");
    auto& second = set(a, u"Pset_B");
    model().addInteger(second, u"Width", 2);
    model().addText(second, u"Kind", u"narrow");
    model().addBoolean(second, u"Kind", true);

    column(u"Width");                                   // 0: equal numbers of two sets meet as one
    column(u"Kind");                                    // 1: texts and a boolean join
    column(u"Kind", Column::PropertyColumn, u"Pset_A"); // 2: only its set
    Column& metres = column(u"Length");                 // 3: converted, stays a number
    metres.unit.OriginalName = "m";
    metres.unit.TagMultiplier = 1000;
    Column& depth = column(u"Depth"); // 4: another unit: the number's text and its unit
    depth.unit.OriginalName = "m";
    depth.unit.TagMultiplier = 1000;
    Column& height = column(u"Height"); // 5: no unit text: no suffix, even with a column unit
    height.unit.OriginalName = "m";
    column(u"Name", Column::PropertyColumn, u" Element Specific"); // 6
    column(u"", Column::NoSourceColumn);                           // 7
    column(u"Width", 9);                                           // 8: unknown kind
    run();

    const Row& row = rowOf(a);
    EXPECT_EQ(row.cells[0].value.kind, xls::Value::Number);
    EXPECT_DOUBLE_EQ(row.cells[0].value.number, 2.0000001);
    EXPECT_EQ(text(row.cells[1]), u"wide; narrow; yes");
    EXPECT_EQ(text(row.cells[2]), u"wide");
    EXPECT_EQ(row.cells[3].value.kind, xls::Value::Number);
    EXPECT_DOUBLE_EQ(row.cells[3].value.number, 250);
    EXPECT_EQ(row.cells[4].value.kind, xls::Value::Text);
    EXPECT_EQ(row.cells[4].value.text, u"0.25 mm");
    EXPECT_EQ(row.cells[5].value.kind, xls::Value::Number);
    EXPECT_EQ(text(row.cells[5]), u"3");
    EXPECT_EQ(text(row.cells[6]), u"a");
    EXPECT_EQ(row.cells[7].value.kind, xls::Value::Empty);
    EXPECT_EQ(row.cells[8].value.kind, xls::Value::Empty);
    EXPECT_EQ(report.sheet.columns.at(2).name, u"Kind\n(Pset_A)");
}

TEST_F(ReportEngineTest, AJoinedCellThatMeetsItsFirstValueAgainAppendsIt) {
    xls::Value value;
    exporter::Exporter::accumulateText(value, u"a");
    exporter::Exporter::accumulateText(value, u"a");
    exporter::Exporter::accumulateText(value, u"b");
    exporter::Exporter::accumulateText(value, u"a");
    EXPECT_EQ(value.text, u"a; b; a");
    xls::Value number;
    exporter::Exporter::accumulateNumber(number, 2.0000001);
    exporter::Exporter::accumulateNumber(number, 2.0000002);
    EXPECT_EQ(number.kind, xls::Value::Number);
    exporter::Exporter::accumulateBool(number, false);
    EXPECT_EQ(number.text, u"2; no");
}

TEST_F(ReportEngineTest, MaterialsLayersVolumeLinksAndClassifications) {
    uint64_t a = object(u"a"), b = object(u"b");
    model().addMaterial(a, u"Brick", 0.2);
    model().addMaterial(a, u"Plaster", 0);
    model().addMaterial(a, u"Brick", 0.3);
    model().addMaterial(a, u"Wood", 0);
    model().addMaterial(a, u"Wood", 0.05);
    model().addMaterial(b, u"Brick", 0.1);
    model().addMaterial(b, u"Brick", 0); // a thickness already summed stays
    model().find(a)->hasGeometry = true;
    model().find(a)->volume = 1.5;
    model().find(b)->volume = 9; // no geometry: 0
    model().find(a)->globalId = model().texts().store(u"GID-A");
    model().path = u"/models/house.ifc";
    uint32_t uniclass = model().addClassification(u"Uniclass", u"2015");
    model().classify(a, model().addReference(uniclass, u"Ss_25", u"Walls"));
    model().classify(a, model().addReference(uniclass, u"Ss_30", u"Roofs"));

    column(u"Brick", Column::NamedMaterialColumn);       // 0
    column(u"Plaster", Column::NamedMaterialColumn);     // 1
    column(u"Wood", Column::NamedMaterialColumn);        // 2
    column(u"", Column::MaterialsColumn);                // 3
    column(u"", Column::LayerColumn).Index = 1;          // 4
    column(u"", Column::LayerThicknessColumn).Index = 2; // 5
    column(u"", Column::LayerColumn).Index = 7;          // 6: out of range
    Column& litres = column(u"", Column::VolumeColumn);  // 7
    litres.unit.OriginalName = "m3";
    litres.unit.TagMultiplier = 1000;
    column(u"", Column::ObjectLinkColumn);                               // 8
    column(u"Uniclass", Column::ClassificationColumn).Edition = u"2015"; // 9
    Column& millimetres = column(u"Brick", Column::NamedMaterialColumn); // 10
    millimetres.unit.OriginalName = "m";
    millimetres.unit.TagMultiplier = 1000;
    run();

    const Row& ra = rowOf(a);
    EXPECT_EQ(ra.cells[0].value.kind, xls::Value::Number);
    EXPECT_DOUBLE_EQ(ra.cells[0].value.number, 0.5);
    EXPECT_EQ(ra.cells[1].value.text, u"\u2714");
    EXPECT_EQ(ra.cells[1].alignment, xls::Cell::Centre);
    EXPECT_EQ(ra.cells[2].value.text, u"\u2714; 0.05");
    EXPECT_EQ(ra.cells[3].value.text, u"Brick; Plaster; Brick; Wood; Wood");
    EXPECT_EQ(ra.cells[4].value.text, u"Plaster");
    EXPECT_DOUBLE_EQ(ra.cells[5].value.number, 0.3);
    EXPECT_EQ(ra.cells[6].value.kind, xls::Value::Empty);
    EXPECT_DOUBLE_EQ(ra.cells[7].value.number, 1500);
    EXPECT_EQ(ra.cells[8].value.text, u"GID-A");
    EXPECT_TRUE(ra.cells[8].objectLink);
    EXPECT_EQ(report.objectLinkAddress(ra.cells[8].value.text), u"pelorin:///models/house.ifc?GID-A");
    EXPECT_EQ(ra.cells[9].value.text, u"Ss_25 Walls; Ss_30 Roofs");
    EXPECT_DOUBLE_EQ(ra.cells[10].value.number, 500);

    const Row& rb = rowOf(b);
    EXPECT_EQ(rb.cells[0].value.kind, xls::Value::Number);
    EXPECT_DOUBLE_EQ(rb.cells[0].value.number, 0.1);
    EXPECT_EQ(rb.cells[5].value.kind, xls::Value::Empty);
    EXPECT_EQ(rb.cells[7].value.kind, xls::Value::Number);
    EXPECT_EQ(rb.cells[7].value.number, 0);
    EXPECT_EQ(rb.cells[8].value.text, u"");
    EXPECT_TRUE(rb.cells[8].objectLink);
    EXPECT_EQ(report.objectLinkAddress(rb.cells[8].value.text), u"pelorin:///models/house.ifc?");
}

// Names and descriptions of many objects are texts of their own, which a run places beside its rows
// instead of pooling them: each cell, joined text and group key keeps its value, also after the next run
// has taken the rows' memory, while repeated texts stay shared.
TEST_F(ReportEngineTest, ManyDistinctTextsKeepTheirValuesAcrossRuns) {
    std::vector<uint64_t> ids;
    auto numbered = [](const char16_t* text, size_t i) {
        std::string digits = std::to_string(i);
        return text + std::u16string(digits.begin(), digits.end());
    };
    for (size_t i = 0; i < 1000; ++i) {
        pelorin::ObjectSpec spec;
        spec.entity = u"IfcWall";
        spec.name = numbered(u"Wall ", i);
        spec.description = numbered(u"Element ", i);
        uint64_t id = model().add(spec);
        auto& properties = set(id, u"Pset_Wall");
        model().addText(properties, u"Description", numbered(u"Generated element ", i));
        model().addText(properties, u"Material", i % 2 ? u"Brick" : u"Wood");
        ids.push_back(id);
    }
    column(u"Name").Grouping = true;
    column(u"Description");
    column(u"Material");
    auto check = [&] {
        for (size_t i = 0; i < ids.size(); ++i) {
            const Row& row = rowOf(ids[i]);
            ASSERT_EQ(row.parentRow()->cells[0].value.text, numbered(u"Wall ", i)) << i;
            ASSERT_EQ(row.cells[0].value.text, numbered(u"Wall ", i)) << i;
            ASSERT_EQ(row.cells[1].value.text,
                      numbered(u"Element ", i) + u"; " + numbered(u"Generated element ", i))
                << i;
            ASSERT_EQ(row.cells[2].value.text, i % 2 ? u"Brick" : u"Wood") << i;
        }
        EXPECT_EQ(rowOf(ids[997]).cells[2].value.text.data(), rowOf(ids[999]).cells[2].value.text.data());
    };
    run();
    check();
    xls::Value kept = rowOf(ids[999]).cells[1].value;
    run();
    check();
    EXPECT_EQ(kept.text, u"Element 999; Generated element 999");
}

// Texts joined from Pelorin's answers are read as they are joined: lengths on either side of what a join
// holds without the heap, and a text met again unjoined.
TEST_F(ReportEngineTest, JoinedTextsOfEveryLengthKeepAllTheirCharacters) {
    struct Case {
        size_t first, second;
    } cases[] = {{1, 1}, {200, 308}, {200, 309}, {200, 310}, {509, 1}, {510, 1}, {511, 3}, {40, 2000}};
    std::vector<std::pair<uint64_t, std::u16string>> expected;
    for (const Case& c : cases) {
        pelorin::ObjectSpec spec;
        spec.entity = u"IfcWall";
        spec.description = std::u16string(c.first, u'a');
        uint64_t id = model().add(spec);
        auto& properties = set(id, u"Pset_Wall");
        std::u16string second(c.second, u'b');
        second.back() = u'z';
        model().addText(properties, u"Description", spec.description); // the same: not joined
        model().addText(properties, u"Description", second);
        expected.emplace_back(id, spec.description + u"; " + second);
    }
    column(u"Description");
    run();
    for (const auto& [id, text] : expected)
        EXPECT_EQ(rowOf(id).cells[0].value.text, text) << text.size();
}

TEST_F(ReportEngineTest, GroupsInKeyOrderWithBoldKeysCountsAndNumbers) {
    uint64_t x = object(u"b"), y = object(u"a"), z = object(u"b");
    column(u"Name").Grouping = true;
    column(u"IfcEntity");
    run();

    Row& root = report.sheet.root;
    auto groups = children(root);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0]->cells[0].value.text, u"a");
    EXPECT_TRUE(groups[0]->cells[0].bold);
    EXPECT_FALSE(groups[0]->cells[1].bold);
    EXPECT_EQ(groups[1]->cells[0].value.text, u"b");
    EXPECT_EQ(children(*groups[1]), (std::vector<Row*>{report.findRow(x), report.findRow(z)}));
    EXPECT_EQ(children(*groups[0]), (std::vector<Row*>{report.findRow(y)}));
    EXPECT_DOUBLE_EQ(root.count.value.number, 3);
    EXPECT_DOUBLE_EQ(groups[1]->count.value.number, 2);
    EXPECT_EQ(report.findRow(x)->count.value.kind, xls::Value::Empty);
    EXPECT_EQ(root.label.value.text, u"");
    EXPECT_EQ(groups[1]->label.value.text, u"2");
    EXPECT_EQ(report.findRow(z)->label.value.text, u"2.2");
    EXPECT_EQ(report.sheet.rowCount(), 5);
    // One grouping level: depth 1 fills with theme level 1, borders of levels 2 and 3.
    EXPECT_EQ(groups[0]->label.themeFill, rgb(235, 241, 222));
    EXPECT_EQ(groups[0]->cells[1].borders[0].colour, rgb(216, 228, 188));
    EXPECT_EQ(groups[0]->cells[1].borders[1].width, 2);
    EXPECT_EQ(groups[0]->cells[1].borders[1].colour, rgb(196, 215, 155));
    // The root row is the grand total, in the summary colour when totals stand on top.
    EXPECT_EQ(root.label.themeFill, rgb(197, 217, 241));
}

TEST_F(ReportEngineTest, NestedGroupsTakeDeeperThemeLevelsOutside) {
    object(u"a", u"IfcWall");
    object(u"a", u"IfcSlab");
    column(u"IfcEntity").Grouping = true;
    column(u"Name").Grouping = true;
    report.Theme = exporter::Exporter::Blue;
    run();
    Row* outer = children(report.sheet.root)[0];
    Row* inner = children(*outer)[0];
    EXPECT_EQ(outer->cells[0].themeFill, rgb(184, 204, 228));         // level 2
    EXPECT_EQ(outer->cells[0].borders[3].colour, rgb(149, 179, 215)); // level 3
    EXPECT_EQ(outer->cells[0].borders[1].colour, rgb(106, 141, 184)); // level 4
    EXPECT_EQ(inner->cells[0].themeFill, rgb(220, 230, 241));         // level 1
    EXPECT_TRUE(inner->cells[0].bold);
    EXPECT_TRUE(inner->cells[1].bold);
    EXPECT_EQ(inner->cells[0].value.text, outer->cells[0].value.text);
}

TEST_F(ReportEngineTest, SixLevelsWriteTheOutermostInWhiteOnLevelSix) {
    object(u"a");
    for (int i = 0; i < 6; ++i)
        column(u"Name").Grouping = true;
    run();
    Row* outer = children(report.sheet.root)[0];
    EXPECT_EQ(outer->cells[0].themeFill, rgb(79, 98, 40));
    EXPECT_EQ(outer->cells[0].themeFont, 0xFFFFFFu);
    EXPECT_EQ(outer->cells[0].borders[1].colour, rgb(255, 255, 255)); // level 8 reads as 0
}

TEST_F(ReportEngineTest, SummaryRowsBelowWithSpacingAndRedAggregatesInEveryGroup) {
    uint64_t a = object(u"a"), b = object(u"a"), c = object(u"b"), d = object(u"b");
    auto value = [&](uint64_t id, double number) {
        model().addReal(set(id, u"P"), u"Cost", number);
    };
    value(a, 2);
    model().addText(set(b, u"P"), u"Cost", u"n/a"); // a text in the first group
    value(c, 3);
    value(d, 4);
    column(u"Name").Grouping = true;
    column(u"Cost").Aggregation = true;
    report.SummaryOnTop = false;
    report.ExtraSpacing = true;
    run();

    Row& root = report.sheet.root;
    auto top = children(root);
    ASSERT_EQ(top.size(), 4u); // two groups, the summary row, the spacing row
    EXPECT_EQ(top[2], root.summaryRow);
    EXPECT_EQ(top[3], root.spacingRow);
    for (Row* group : {top[0], top[1]}) {
        auto inside = children(*group);
        ASSERT_EQ(inside.size(), 4u);
        EXPECT_EQ(inside[2], group->summaryRow);
        EXPECT_EQ(inside[3], group->spacingRow);
    }
    // The first group met a text: its sum and every sum above are red; the later group is summed too.
    EXPECT_DOUBLE_EQ(top[0]->summaryRow->cells[1].value.number, 2);
    EXPECT_TRUE(top[0]->summaryRow->cells[1].red);
    EXPECT_TRUE(report.findRow(b)->cells[1].red);
    EXPECT_DOUBLE_EQ(top[1]->summaryRow->cells[1].value.number, 7);
    EXPECT_FALSE(top[1]->summaryRow->cells[1].red);
    EXPECT_DOUBLE_EQ(root.summaryRow->cells[1].value.number, 9);
    EXPECT_TRUE(root.summaryRow->cells[1].red);
    // Summary cells close their group: thin top in the group's border colour, medium bottom.
    const xls::Cell& closing = top[1]->summaryRow->cells[1];
    EXPECT_EQ(closing.borders[1].width, 1);
    EXPECT_EQ(closing.borders[3].width, 2);
    EXPECT_EQ(root.label.themeFill, 0xFFFFFFu);
    EXPECT_EQ(root.summaryRow->cells[0].themeFill, rgb(197, 217, 241));
    // Summary and spacing rows take no number and no count.
    EXPECT_EQ(top[1]->label.value.text, u"2");
    EXPECT_EQ(root.summaryRow->label.value.kind, xls::Value::Empty);
    EXPECT_DOUBLE_EQ(root.count.value.number, 4);
}

// Volumes are asked for only once the rows are placed in their groups: their sums still count them.
TEST_F(ReportEngineTest, GroupsSumCellsFilledAfterTheRowsArePlaced) {
    uint64_t a = object(u"a"), b = object(u"a"), c = object(u"b");
    for (auto [id, volume] : {std::pair{a, 1.5}, std::pair{b, 2.0}, std::pair{c, 4.0}}) {
        model().find(id)->hasGeometry = true;
        model().find(id)->volume = volume;
        model().addReal(set(id, u"P"), u"Cost", volume * 10);
    }
    column(u"Name").Grouping = true;
    column(u"", Column::VolumeColumn).Aggregation = true;
    column(u"Cost").Aggregation = true;
    run();
    auto groups = children(report.sheet.root);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_DOUBLE_EQ(groups[0]->cells[1].value.number, 3.5);
    EXPECT_DOUBLE_EQ(groups[1]->cells[1].value.number, 4);
    EXPECT_DOUBLE_EQ(groups[0]->cells[2].value.number, 35);
    EXPECT_DOUBLE_EQ(report.sheet.root.cells[1].value.number, 7.5);
    EXPECT_DOUBLE_EQ(report.sheet.root.cells[2].value.number, 75);
}

TEST_F(ReportEngineTest, SummaryOnTopKeepsSpacingOnlyAtTheInnermostLevel) {
    object(u"a");
    object(u"b");
    column(u"Name").Grouping = true;
    column(u"Name").Aggregation = true;
    report.ExtraSpacing = true;
    run();
    Row& root = report.sheet.root;
    EXPECT_EQ(root.spacingRow, nullptr);
    EXPECT_EQ(root.summaryRow, nullptr);
    for (Row* group : children(root)) {
        EXPECT_NE(group->spacingRow, nullptr);
        EXPECT_TRUE(group->cells[1].red); // texts are not summed
    }
}

TEST_F(ReportEngineTest, WithoutObjectsTheRootHasNoCountButAZeroSum) {
    column(u"Cost").Aggregation = true;
    report.selector.Mode = predicate::Selected;
    run();
    EXPECT_EQ(report.sheet.root.count.value.kind, xls::Value::Empty);
    EXPECT_EQ(report.sheet.root.cells[0].value.kind, xls::Value::Number);
    EXPECT_EQ(report.sheet.root.cells[0].value.number, 0);
}

TEST_F(ReportEngineTest, DistinctFoldsEqualRowsOnly) {
    std::vector<uint64_t> same;
    for (int i = 0; i < 3; ++i) {
        uint64_t id = object(u"same");
        model().addReal(set(id, u"P"), u"Cost", i + 1);
        same.push_back(id);
    }
    uint64_t other = object(u"other");
    model().addReal(set(other, u"P"), u"Cost", 10);
    // Two rows whose cells differ but whose hashes meet: an empty text leaves the hash as it is.
    uint64_t left = object(u"pair"), right = object(u"pair");
    model().addText(set(left, u"P"), u"A", u"");
    model().addText(set(left, u"P"), u"B", u"x");
    model().addText(set(right, u"P"), u"A", u"x");
    model().addText(set(right, u"P"), u"B", u"");
    column(u"Name");
    Column& cost = column(u"Cost");
    cost.Aggregation = true;
    cost.DontDistinct = true;
    column(u"A");
    column(u"B");
    report.Distinct = true;
    run();

    EXPECT_EQ(report.lastRun()->rowHash(*report.lastRun()->objectRows()[4]),
              report.lastRun()->rowHash(*report.lastRun()->objectRows()[5]));
    auto rows = children(report.sheet.root);
    ASSERT_EQ(rows.size(), 4u);
    Row* holder = rows[0];
    EXPECT_TRUE(holder->childrenHidden());
    EXPECT_DOUBLE_EQ(holder->count.value.number, 3);
    EXPECT_DOUBLE_EQ(holder->cells[1].value.number, 6);
    EXPECT_DOUBLE_EQ(report.sheet.root.cells[1].value.number, 16);
    for (uint64_t id : same)
        EXPECT_EQ(report.findRow(id), holder);
    EXPECT_NE(report.findRow(left), report.findRow(right));
    EXPECT_DOUBLE_EQ(rows[2]->count.value.number, 1); // a holder without duplicates counts itself
}

TEST_F(ReportEngineTest, DistinctFoldsWithinTheirGroups) {
    uint64_t a = object(u"same", u"IfcWall"), b = object(u"same", u"IfcSlab"),
             c = object(u"same", u"IfcWall");
    column(u"IfcEntity").Grouping = true;
    column(u"Name");
    report.Distinct = true;
    run();
    EXPECT_NE(report.findRow(a), report.findRow(b));
    EXPECT_EQ(report.findRow(a), report.findRow(c));
}

// Ids that ascend are searched in the rows, others are mapped: either way an id finds the row that shows
// its object, a folded duplicate its holder, and an id outside the report none.
TEST_F(ReportEngineTest, AnIdFindsTheRowThatShowsItInAnyOrder) {
    uint64_t a = object(u"same"), b = object(u"other"), c = object(u"same", u"IfcWall", a);
    column(u"Name");
    struct Case {
        int32_t mode;
        bool distinct;
        std::vector<uint64_t> ids; // as the scope gives them: a child follows its parent
    };
    for (const Case& k : {Case{predicate::All, false, {a, c, b}}, Case{predicate::All, true, {a, c, b}},
                          Case{predicate::Selected, true, {a, b}}}) {
        report.selector.Mode = k.mode;
        pelorin::host().selectIds({a, b});
        report.Distinct = k.distinct;
        run();
        ASSERT_EQ(report.objectIds, k.ids);
        const auto& rows = report.lastRun()->objectRows();
        EXPECT_EQ(report.findRow(a), rows[0]);
        EXPECT_EQ(report.findRow(b), rows.back());
        if (k.ids.size() == 3)
            EXPECT_EQ(report.findRow(c), k.distinct ? rows[0] : rows[1]);
        else
            EXPECT_EQ(report.findRow(c), nullptr);
        EXPECT_EQ(report.findRow(0), nullptr);
        EXPECT_EQ(report.findRow(b + 100), nullptr);
    }
}

TEST_F(ReportEngineTest, CancelKeepsTheRowsSoFarAndRegenerationDue) {
    uint64_t a = object(u"a");
    object(u"b");
    column(u"Name").Grouping = true;
    readModel();
    std::vector<int32_t> percents;
    report.run([&](int32_t percent) {
        percents.push_back(percent);
        return false;
    });
    EXPECT_EQ(percents, std::vector<int32_t>{0});
    EXPECT_EQ(report.lastRun()->objectRows().size(), 1u);
    EXPECT_NE(report.findRow(a), nullptr);
    EXPECT_DOUBLE_EQ(report.sheet.root.count.value.number, 1);
    EXPECT_TRUE(report.needsRegeneration);

    percents.clear();
    report.run([&](int32_t percent) {
        percents.push_back(percent);
        return true;
    });
    EXPECT_EQ(percents, (std::vector<int32_t>{0, 50}));
    EXPECT_FALSE(report.needsRegeneration);
}

// Pelorin is asked on one thread while the rows are built on another, a batch of objects at a time; with
// one usable CPU the batches are built on the run's own thread, into the same rows.
TEST_F(ReportEngineTest, RowsOfManyObjectsKeepTheirOrderAcrossBatchesAndACancel) {
    std::vector<uint64_t> ids;
    for (int i = 0; i < 1000; ++i) {
        std::string digits = std::to_string(i);
        uint64_t id = object(u"o" + std::u16string(digits.begin(), digits.end()));
        model().addMaterial(id, i % 2 ? u"Brick" : u"Wood", 0.1);
        ids.push_back(id);
    }
    column(u"Name");
    column(u"", Column::MaterialsColumn);
    column(u"", Column::ObjectLinkColumn);
    readModel();
    auto runs = [&] {
        report.run([](int32_t percent) { return percent < 60; }); // stops after the object at 60 %
        ASSERT_EQ(report.lastRun()->objectRows().size(), 601u);
        for (size_t i = 0; i < report.lastRun()->objectRows().size(); ++i) {
            const Row& row = *report.lastRun()->objectRows()[i];
            ASSERT_EQ(row.objectId, ids[i]) << i;
            std::string digits = std::to_string(i);
            EXPECT_EQ(text(row.cells[0]), u"o" + std::u16string(digits.begin(), digits.end()));
            EXPECT_EQ(text(row.cells[1]), i % 2 ? u"Brick" : u"Wood");
            EXPECT_TRUE(row.cells[2].objectLink);
        }
        EXPECT_TRUE(report.needsRegeneration);

        // A callback that fails leaves the run by its exception, the building thread stopped and joined.
        EXPECT_THROW(report.run([](int32_t percent) -> bool {
            if (percent >= 30)
                throw std::runtime_error("stopped");
            return true;
        }),
                     std::runtime_error);
        report.run();
        EXPECT_EQ(report.lastRun()->objectRows().size(), 1000u);
        EXPECT_EQ(report.sheet.root.count.value.number, 1000);
    };
    runs();
    std::thread([&] {
        ASSERT_TRUE(testing_support::keepToOneCpu());
        runs();
    }).join();
}

// Several threads build the rows, each with its own texts and storage, place them in order and number
// the groups: the sheet is the same on any number of CPUs, also when a run takes the rows' memory of a
// run made on another number.
TEST_F(ReportEngineTest, TheSheetIsTheSameOnAnyNumberOfCpus) {
    for (int i = 0; i < 3000; ++i) {
        std::string digits = std::to_string(i);
        std::u16string number(digits.begin(), digits.end());
        uint64_t id = object(u"Wall " + number, i % 3 ? u"IfcWall" : u"IfcSlab");
        auto& properties = set(id, u"Pset_Bench");
        model().addText(properties, u"Description", u"Generated element " + number);
        model().addText(properties, u"Material", i % 5 ? u"Brick" : u"Concrete");
        model().addReal(properties, u"Area", 1.5 + i, "m");
        model().addMaterial(id, i % 2 ? u"Plaster" : u"Wood", 0.01);
    }
    column(u"Material").Grouping = true;
    column(u"IfcEntity").Grouping = true;
    column(u"Name");
    column(u"Description");
    column(u"Area").Aggregation = true;
    column(u"", Column::MaterialsColumn);
    readModel();
    auto sheet = [&] {
        std::u16string dump;
        auto add = [&](std::u16string_view part) {
            dump.append(part).append(u"|");
        };
        for (Smp_Node* node = report.sheet.root.first_child; node; node = node->next_in_tree()) {
            const Row& row = *static_cast<Row*>(node);
            add(text(row.label));
            add(text(row.count));
            add(win::fromUtf8(std::to_string(row.objectId)));
            for (const xls::Cell& cell : row.cells) {
                add(text(cell));
                add(win::fromUtf8(std::to_string(cell.themeFill) + (cell.bold ? "b" : "")));
            }
            dump += u'\n';
        }
        add(text(report.sheet.root.cells[4]));
        return dump;
    };
    // Sums on top, and in summary rows below with spacing rows, which the walk makes as it goes.
    for (bool onTop : {true, false}) {
        report.SummaryOnTop = onTop;
        report.ExtraSpacing = !onTop;
        win::capUsableProcessors(1);
        report.run();
        const std::u16string alone = sheet();
        EXPECT_NE(alone.find(u"|Concrete|"), std::u16string::npos);
        for (unsigned cpus : {2u, 3u, 8u, 1u, 4u}) {
            win::capUsableProcessors(cpus);
            report.run();
            EXPECT_EQ(sheet(), alone) << cpus << " CPUs, sums on top " << onTop;
            ASSERT_EQ(report.lastRun()->objectRows().size(), 3000u);
            EXPECT_EQ(report.lastRun()->objectRows()[2999]->cells[2].value.text, u"Wall 2999");
        }
    }
    win::capUsableProcessors(0);
}

// The records passed from the asking thread to a builder outgrow their list within one object, behind
// objects whose records were already passed in the same batch.
TEST_F(ReportEngineTest, AnObjectOfThousandsOfRecordsKeepsThemAll) {
    uint64_t before = object(u"before"), many = object(u"many"), after = object(u"after");
    model().addText(set(before, u"Pset"), u"Kind", u"first");
    std::u16string joined;
    for (int i = 0; i < 5000; ++i) {
        std::string digits = std::to_string(i);
        std::u16string kind = u"k" + std::u16string(digits.begin(), digits.end());
        model().addText(set(many, u"Pset_" + kind), u"Kind", kind);
        joined += (i ? u"; " : u"") + kind;
    }
    model().addText(set(after, u"Pset"), u"Kind", u"last");
    column(u"Kind");
    win::capUsableProcessors(2);
    for (int repeat = 0; repeat < 2; ++repeat) {
        run();
        EXPECT_EQ(rowOf(before).cells[0].value.text, u"first");
        EXPECT_EQ(rowOf(many).cells[0].value.text, joined);
        EXPECT_EQ(rowOf(after).cells[0].value.text, u"last");
    }
    win::capUsableProcessors(0);
}

TEST_F(ReportEngineTest, HeavyReportsByCellsOrVolume) {
    report.objectIds.assign(100, 7);
    for (int i = 0; i < 50; ++i)
        column(u"Name");
    EXPECT_FALSE(report.isHeavy());
    column(u"Name");
    EXPECT_TRUE(report.isHeavy());
    report.objectIds.clear();
    EXPECT_FALSE(report.isHeavy());
    column(u"", Column::VolumeColumn);
    EXPECT_TRUE(report.isHeavy());
}

// A report of property columns of the given names, and its column map.
struct MappedColumns {
    exporter::Exporter report;
    exporter::ColumnMap map;
    explicit MappedColumns(std::initializer_list<const char16_t*> names) {
        for (const char16_t* name : names)
            report.columns.append(std::make_unique<Column>(name, u"", Column::PropertyColumn));
        map.mapColumns(report.columns);
    }
};

// Pelorin keeps a name's text where it is while the model is loaded: a run reads the name at an address
// once and keeps its columns by the address, also for a name that no column shows; the next run maps its
// columns anew and reads what is there then.
TEST(ColumnMapTest, ANameIsReadOnceARunAtItsAddress) {
    MappedColumns mapped{u"Area", u"Height", u"Area"};
    auto& [report, map] = mapped;
    struct Case {
        std::u16string_view name;
        std::vector<uint32_t> columns;
    };
    const Case cases[] = {{u"Width", {}},   {u"Area", {0, 2}}, {u"Height", {1}}, {u"Heigh", {}},
                          {u"Heights", {}}, {u"Width", {}},    {u"Area", {0, 2}}};
    char16_t place[16] = {};
    auto columnsAt = [&] {
        auto [first, last] = map.propertyColumnsNamed(place);
        std::vector<uint32_t> columns;
        for (uint32_t position = first; position != last; ++position)
            columns.push_back(map.propertyColumn(position).number);
        return columns;
    };
    auto write = [&](std::u16string_view name) {
        std::fill(std::begin(place), std::end(place), u'\0');
        std::copy(name.begin(), name.end(), place);
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        map.mapColumns(report.columns); // the next run
        write(c.name);
        EXPECT_EQ(columnsAt(), c.columns) << std::string(c.name.begin(), c.name.end());
        // Within the run the address stands for what was read there.
        write(cases[(i + 1) % std::size(cases)].name);
        EXPECT_EQ(columnsAt(), c.columns) << std::string(c.name.begin(), c.name.end()) << " again";
    }
}

// The quick test before any name is compared: it must let through every name that a column shows,
// and passes over names that differ from all of them in their first two characters.
TEST(ColumnMapTest, NamesThatNoColumnMayShowArePassedOver) {
    MappedColumns mapped{u"Area", u"Height", u"W"};
    auto& [report, map] = mapped;
    const std::pair<const char16_t*, bool> cases[] = {
        {u"Area", true},   {u"Height", true},  {u"W", true}, {u"AcousticRate", false}, {u"Hx", false},
        {u"Width", false}, {u"Length", false}, {u"", false}, {nullptr, false},
    };
    for (auto [name, may] : cases)
        EXPECT_EQ(map.mayShow(name), may)
            << (name ? std::string(name, name + std::char_traits<char16_t>::length(name)) : "null");
    EXPECT_FALSE(map.setsMatter());
    report.columns.append(std::make_unique<Column>(u"Area", u"Pset_Wall", Column::PropertyColumn));
    map.mapColumns(report.columns);
    EXPECT_TRUE(map.setsMatter());
}

class ReportColorsTest : public ReportEngineTest {
protected:
    predicate::Predicate& nameRule(const char16_t* name, predicate::ColorWord colour,
                                   bool withChildren = true) {
        auto rule = std::make_unique<predicate::Name>();
        rule->setOperation(predicate::Equal);
        rule->setValue(name);
        rule->color.colour = colour;
        rule->color.WithChildren = withChildren;
        report.selector.include.children.push_back(std::move(rule));
        return *report.selector.include.children.back();
    }
};

TEST_F(ReportColorsTest, RulesColourObjectsAndHandColoursDown) {
    report.selector.include.clear();
    uint64_t site = object(u"site", u"IfcSite");
    uint64_t storey = object(u"storey", u"IfcBuildingStorey", site);
    uint64_t wall = object(u"wall", u"IfcWall", storey);
    uint64_t window = object(u"window", u"IfcWindow", wall);
    uint64_t door = object(u"door", u"IfcDoor", storey);
    column(u"Name");
    nameRule(u"site", 0xFF0000AA);
    nameRule(u"storey", 0xFF00BB00);
    nameRule(u"door", 0xFFCC0000);
    nameRule(u"door", 0); // a matching rule without colour is passed over
    nameRule(u"wall", 0xFF123456).Active = false;
    run();
    EXPECT_EQ(rowOf(site).objectColor, 0x0000AAu);
    EXPECT_EQ(rowOf(wall).objectColor, 0x00BB00u);   // inherited through the storey
    EXPECT_EQ(rowOf(window).objectColor, 0x00BB00u); // through any number of generations
    EXPECT_EQ(rowOf(door).objectColor, 0xCC0000u);   // its own rule wins

    report.selector.include.children[1]->color.WithChildren = false;
    run();
    EXPECT_EQ(rowOf(storey).objectColor, 0x00BB00u);
    EXPECT_EQ(rowOf(wall).objectColor, 0x0000AAu); // past the storey to the site
    nameRule(u"wall", 0xFF00FFFF);                 // the later of two matching rules
    nameRule(u"wall", 0xFF0000FF);
    run();
    EXPECT_EQ(rowOf(wall).objectColor, 0x0000FFu);
}

TEST_F(ReportColorsTest, GradientsColourCellsWithAReadableFont) {
    uint64_t a = object(u"a"), b = object(u"b"), c = object(u"c"), d = object(u"d");
    Column& name = column(u"Name");
    name.gradient.kind = predicate::Gradient::List;
    name.gradient.points = {{0xFF808080, predicate::NoNumber, u"a"},
                            {0xFF7F7F7F, predicate::NoNumber, u"b"},
                            {0xFFFFFFFF, predicate::NoNumber, u"c"}};
    name.gradient.rebuildTextIndex();
    run();
    EXPECT_EQ(rowOf(a).cells[0].userFill, 0x808080u);
    EXPECT_EQ(rowOf(a).cells[0].userFont, 0u); // brightness just above one half
    EXPECT_EQ(rowOf(b).cells[0].userFont, 0xFFFFFFu);
    EXPECT_EQ(rowOf(c).cells[0].userFont, 0u);
    EXPECT_EQ(rowOf(d).cells[0].userFill, xls::NoColor);
    EXPECT_EQ(rowOf(d).cells[0].userFont, xls::NoColor);
}

TEST_F(ReportColorsTest, AJoinedTextWithoutColourKeepsTheEarlierFill) {
    uint64_t a = object(u"a");
    auto& p = set(a, u"P");
    model().addText(p, u"Kind", u"x");
    model().addText(p, u"Kind", u"y");
    Column& kind = column(u"Kind");
    kind.gradient.kind = predicate::Gradient::List;
    kind.gradient.points = {{0xFF000010, predicate::NoNumber, u"x"}};
    kind.gradient.rebuildTextIndex();
    run();
    EXPECT_EQ(rowOf(a).cells[0].value.text, u"x; y");
    EXPECT_EQ(rowOf(a).cells[0].userFill, 0x000010u);
    EXPECT_EQ(rowOf(a).cells[0].userFont, 0xFFFFFFu);
}

} // namespace
