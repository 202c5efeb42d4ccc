// Colouring objects by a report column: the value each column kind reads, the gradient lookups, and
// one redraw for the outermost colouring.
#include "report/model/Exporter.h"
#include "rules/engine/Model_colors.h"
#include "rules/model/Gradient.h"
#include "rules/model/Predicate.h"
#include "tests/support/Model_fixture.h"

namespace {

using testing_support::ModelFixture;

// Three walls stand in a model of which two carry data, and colourings of them are judged from two
// sides: the colour word left on each object and the calls the host recorded meanwhile. The
// fixture fills the model once per test, and the tests then colour through colorObjectsByColumn
// for given ids or updateModelColors for a selector's scope. The host's call log is shared state:
// takeCalls empties it while callsOf only counts, so a test drains it before the action it wants
// to count. Colour words hold alpha in the top byte and red in the lowest, and 0 stands for no
// colour.
constexpr predicate::ColorWord Red = 0xFF0000FF, Green = 0xFF00FF00, Blue = 0xFFFF0000;

// The stops carry NoNumber, so a lookup can succeed only through the text, which has to equal the
// text a column value is turned into, such as 0.25 for a real.
predicate::Gradient listGradient(std::vector<std::pair<const char16_t*, predicate::ColorWord>> stops) {
    predicate::Gradient gradient;
    gradient.kind = predicate::Gradient::List;
    for (auto [text, colour] : stops)
        gradient.points.emplace_back(colour, predicate::NoNumber, text);
    // The points were put straight into the vector, so the index used by text lookups has to be
    // built from them here.
    gradient.rebuildTextIndex();
    return gradient;
}

// Wall b gets no materials, properties or classifications, so a colour on it would show that an
// object without a value was coloured.
class ObjectColorsTest : public ModelFixture {
protected:
    void SetUp() override {
        ModelFixture::SetUp();
        a = add(u"IfcWall");
        b = add(u"IfcWall");
        c = add(u"IfcWall");
        // The order of the materials matters: a is Brick then Plaster and c is Wood then Brick, so
        // layer 1 is Plaster for a and Brick for c.
        model().addMaterial(a, u"Brick", 0.2);
        model().addMaterial(a, u"Plaster", 0.01);
        model().addMaterial(c, u"Wood", 0.1);
        model().addMaterial(c, u"Brick", 0.3);
        auto& setA = model().addPropertySet(a, u"Pset_A");
        model().addReal(setA, u"Width", 0.25);
        // c has Width twice, as a text in Pset_A and as the integer 3 in Pset_B, which lets the
        // tests tell which record a gradient reads.
        auto& setC = model().addPropertySet(c, u"Pset_A");
        model().addText(setC, u"Width", u"wide");
        auto& setC2 = model().addPropertySet(c, u"Pset_B");
        model().addInteger(setC2, u"Width", 3);
        uint32_t uniclass = model().addClassification(u"Uniclass", u"2015");
        uint32_t other = model().addClassification(u"Other", u"");
        // The reference of the other system is attached first, so a column for Uniclass has to
        // pick by system and not simply take the first reference.
        model().classify(a, model().addReference(other, u"X", u"Other"));
        model().classify(a, model().addReference(uniclass, u"Ss_25", u"Walls"));
        model().classify(a, model().addReference(uniclass, u"Ss_30", u"Roofs"));
        model().classify(c, model().addReference(uniclass, u"Ss_40", u"Floors"));
        // Comes last, so that everything added above is in the model when it is read.
        readModel();
    }

    // Colours of a, b, c after colouring them by the column; the host's colours start at 0.
    std::vector<predicate::ColorWord> colour(const exporter::Column& column) {
        // Colours are cleared directly on the objects, since a colour left by the preceding column
        // could otherwise satisfy the next expectation.
        for (uint64_t id : {a, b, c})
            model().find(id)->color = 0;
        // Drops the calls made so far, so that callsOf in the caller counts this one colouring.
        pelorin::host().takeCalls();
        colorObjectsByColumn(column, {a, b, c});
        return {model().find(a)->color, model().find(b)->color, model().find(c)->color};
    }

    uint64_t a = 0, b = 0, c = 0;
};

TEST_F(ObjectColorsTest, EachColumnKindColoursByItsValue) {
    using Colors = std::vector<predicate::ColorWord>;
    // The meaning of name depends on the type: a classification system, a material or a property.
    // The index picks the layer for the two layer columns. In the first case c has both Wood and
    // Brick but expects Green, so the first material decides.
    struct Case {
        int32_t type;
        const char16_t* name;
        int32_t index;
        predicate::Gradient gradient;
        Colors expected;
    } cases[] = {
        {exporter::Column::MaterialsColumn,
         u"",
         0,
         listGradient({{u"Brick", Red}, {u"Wood", Green}}),
         {Red, 0, Green}},
        {exporter::Column::ClassificationColumn,
         u"Uniclass",
         0,
         listGradient({{u"Ss_25 Walls", Red}, {u"Ss_30 Roofs", Blue}, {u"Ss_40 Floors", Green}}),
         {Red, 0, Green}},
        {exporter::Column::NamedMaterialColumn,
         u"Brick",
         0,
         listGradient({{u"0.2", Red}, {u"0.3", Green}}),
         {Red, 0, Green}},
        {exporter::Column::LayerColumn,
         u"",
         1,
         listGradient({{u"Plaster", Red}, {u"Brick", Green}}),
         {Red, 0, Green}},
        {exporter::Column::LayerThicknessColumn,
         u"",
         1,
         listGradient({{u"0.01", Red}, {u"0.3", Green}}),
         {Red, 0, Green}},
        {exporter::Column::PropertyColumn,
         u"Width",
         0,
         listGradient({{u"0.25", Red}, {u"wide", Green}}),
         {Red, 0, Green}},
        {exporter::Column::VolumeColumn, u"Width", 0, listGradient({{u"0.25", Red}}), {Red, 0, 0}},
        {exporter::Column::ObjectLinkColumn, u"Width", 0, listGradient({{u"wide", Green}}), {0, 0, Green}},
    };
    for (Case& k : cases) {
        exporter::Column column(k.name, {}, k.type);
        column.Index = k.index;
        column.gradient = k.gradient;
        EXPECT_EQ(colour(column), k.expected) << "column type " << k.type;
        // An object without a matching stop gets no call, so the expected number of calls is the
        // number of non-zero colours, for instance 2 for {Red, 0, Green}.
        size_t coloured =
            size_t(std::count_if(k.expected.begin(), k.expected.end(), [](auto c) { return c != 0; }));
        EXPECT_EQ(callsOf("set_object_color"), coloured) << "column type " << k.type;
        // One redraw covers the whole list of objects, however many were coloured.
        EXPECT_EQ(callsOf("invalidate"), 1u) << "column type " << k.type;
    }
}

TEST_F(ObjectColorsTest, NumericGradientsSkipTextsAndListsTakeTheFirstRecord) {
    exporter::Column column(u"Width");
    column.gradient.kind = predicate::Gradient::Continuous;
    // a's Width 0.25 lies at 0.25 / 3 = 0.0833 between the stops: red is 255 * 0.9167 = 233.75,
    // cut to 0xE9, and green is 255 * 0.0833 = 21.25, cut to 0x15, which gives 0xFF0015E9.
    column.gradient.points = {predicate::Point(Red, 0), predicate::Point(Green, 3)};
    // c's first Width is a text: the integer 3 of the second set colours it.
    EXPECT_EQ(colour(column), (std::vector<predicate::ColorWord>{0xFF0015E9, 0, Green}));

    // Under a list the first record decides, even when its text is not listed.
    column.gradient = listGradient({{u"3", Blue}});
    EXPECT_EQ(colour(column), (std::vector<predicate::ColorWord>{0, 0, 0}));
    EXPECT_EQ(callsOf("set_object_color"), 0u);
    // The redraw is asked for even though no object received a colour.
    EXPECT_EQ(callsOf("invalidate"), 1u);

    // A column of one set colours by that set only: c's Width of Pset_A is a text, its Pset_B one is 3.
    column.Set = u"Pset_A";
    // The gradient still lists 3 from the step above, so a fall-through to the other set would
    // turn c Blue.
    EXPECT_EQ(colour(column), (std::vector<predicate::ColorWord>{0, 0, 0})) << "the text, never Pset_B's 3";
    column.Set = u"Pset_B";
    column.gradient = listGradient({{u"3", Blue}, {u"0.25", Red}});
    EXPECT_EQ(colour(column), (std::vector<predicate::ColorWord>{0, 0, Blue})) << "a's Width is of Pset_A";

    // Discrete thickness of the named material.
    exporter::Column thickness(u"Brick", {}, exporter::Column::NamedMaterialColumn);
    thickness.gradient.kind = predicate::Gradient::Discreet;
    // a's Brick of 0.2 lies between 0.1 and 0.25 and takes the upper stop, Green; c's 0.3 lies
    // between 0.25 and 0.5 and takes Blue.
    thickness.gradient.points = {predicate::Point(Red, 0.1), predicate::Point(Green, 0.25),
                                 predicate::Point(Blue, 0.5)};
    EXPECT_EQ(colour(thickness), (std::vector<predicate::ColorWord>{Green, 0, Blue}));
}

TEST_F(ObjectColorsTest, OnlyTheOutermostBatchRedraws) {
    exporter::Column column(u"", {}, exporter::Column::MaterialsColumn);
    column.gradient = listGradient({{u"Brick", Red}});
    // Opens an outer batch, so the two colourings below are nested in it and leave the redraw to
    // endColors.
    objects::info().beginColors();
    colour(column);
    // An empty list of objects must not cause a redraw of its own inside the batch either.
    colorObjectsByColumn(column, {});
    EXPECT_EQ(callsOf("invalidate"), 0u);
    objects::info().endColors();
    EXPECT_EQ(callsOf("invalidate"), 1u);
    EXPECT_EQ(objects::info().colorBatch, 0);
}

// The calls the plug-in made since the last takeCalls(), as "name(arguments)".
std::vector<std::string> callLog() {
    // Reading the log also empties it, so a later callsOf starts from zero.
    std::vector<std::string> out;
    for (const pelorin::HostCall& call : pelorin::host().takeCalls())
        out.push_back(call.name + "(" + call.arguments + ")");
    return out;
}

TEST_F(ObjectColorsTest, UpdateColorsResetsThenColoursTheScopeWithTheEditedGradient) {
    std::string id = std::to_string(pluginId);
    std::string all = std::to_string(pelorin::AllObjectsId);
    // The column's stored gradient would colour nothing: the edited one is used.
    exporter::Column column(u"Brick", {}, exporter::Column::NamedMaterialColumn);
    predicate::Gradient edited = listGradient({{u"0.2", Red}, {u"0.3", Green}});
    predicate::Selector selector;
    // Blue is in neither gradient, so an object that is not reset would stand out, above all b,
    // which has no Brick.
    for (uint64_t object : {a, b, c})
        model().find(object)->color = Blue;

    selector.Mode = predicate::All;
    pelorin::host().takeCalls();
    updateModelColors(column, edited, selector);
    EXPECT_EQ(model().find(a)->color, Red);
    EXPECT_EQ(model().find(b)->color, 0u); // back to its default
    EXPECT_EQ(model().find(c)->color, Green);
    std::vector<std::string> log = callLog();
    // The material reads are left out, so the comparison below fixes the order of the remaining
    // calls: collect the ids, reset all objects, colour, redraw. A reset after the colouring would
    // wipe the new colours.
    std::erase_if(log, [](const std::string& call) { return call.starts_with("get_object_material"); });
    EXPECT_EQ(
        log,
        (std::vector<std::string>{
            "get_all_objects_id(" + id + ")",
            "set_object_default_color(" + id + ", " + all + ", false)",
            "set_object_color(" + id + ", " + std::to_string(a) + ", " + std::to_string(Red) + ", false)",
            "set_object_color(" + id + ", " + std::to_string(c) + ", " + std::to_string(Green) + ", false)",
            "invalidate(" + id + ")",
        }));
    // The edited gradient is used for this colouring without being stored in the column.
    EXPECT_TRUE(column.gradient.points.empty());
    EXPECT_EQ(objects::info().colorBatch, 0);

    // Selected: only the selected objects; a layer thickness by the column's layer.
    exporter::Column layer(u"", {}, exporter::Column::LayerThicknessColumn);
    layer.Index = 1;
    selector.Mode = predicate::Selected;
    pelorin::host().selectIds({a, b});
    pelorin::host().takeCalls();
    updateModelColors(layer, listGradient({{u"0.01", Red}, {u"0.3", Green}}), selector);
    EXPECT_EQ(model().find(a)->color, Red);
    EXPECT_EQ(model().find(c)->color, 0u); // coloured by the other layer, but not selected
    EXPECT_EQ(callsOf("set_object_default_color"), 1u);
    EXPECT_EQ(callsOf("get_selected"), 2u); // the count, then the ids
    // b is selected too but has no layer 1, so a is the one object coloured.
    EXPECT_EQ(callsOf("set_object_color"), 1u);
    EXPECT_EQ(callsOf("invalidate"), 1u);
    // The redraw has to follow the last colour change, or the view would be drawn with colours
    // still missing.
    EXPECT_EQ(pelorin::host().calls.back().name, "invalidate");

    // Nothing selected: every colour reset, nothing coloured, still one redraw.
    pelorin::host().selectNone();
    pelorin::host().takeCalls();
    updateModelColors(layer, listGradient({{u"0.01", Red}}), selector);
    EXPECT_EQ(model().find(a)->color, 0u);
    EXPECT_EQ(callsOf("set_object_default_color"), 1u);
    EXPECT_EQ(callsOf("set_object_color"), 0u);
    EXPECT_EQ(callsOf("invalidate"), 1u);

    // A rule scope: the objects the selector's rule accepts (all of them, then none).
    selector.Mode = predicate::Visible + 1;
    // A mode past the named scopes hands the choice to the selector's rule, whose default include
    // accepts any entity.
    updateModelColors(column, edited, selector);
    EXPECT_EQ(model().find(a)->color, Red);
    EXPECT_EQ(model().find(c)->color, Green);
    // Without an include rule no object is accepted, yet the reset still runs and removes the
    // colours of the previous update.
    selector.include.children.clear();
    updateModelColors(column, edited, selector);
    EXPECT_EQ(model().find(a)->color, 0u);
    EXPECT_EQ(model().find(c)->color, 0u);
    EXPECT_EQ(objects::info().colorBatch, 0);
}

} // namespace
