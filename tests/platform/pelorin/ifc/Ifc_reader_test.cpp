// The reader that builds the model from a STEP text, without the host: the object tree, property values
// with their units, quantity sets in SI units, and sets read ahead on threads giving what one thread gives.
#include "platform/pelorin/ifc/Ifc_reader.h"
#include "platform/win/Win_processors.h"
#include "platform/win/Windows.h"
#include "tests/support/Generated_ifc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace pelorin;

namespace {

// A project in millimetres, square feet, cubic metres, kilograms and degrees Celsius, with a site, a
// building and a storey holding a wall (#20); the lines of data follow.
std::string project(const std::string& data) {
    // The fixed head joins project, site, building and storey by #5 to #7; the wall #20 is only
    // declared, and a test that needs it in the storey adds the containment to its data. Of the
    // units, #50 assigns #51, #57, #59, #62 and #63. #52 serves as the base of the square foot,
    // while #60 (kilowatt) and #61 (centimetre) are left out of the assignment, so a value can get
    // them only by naming them itself. Data added by a test must not reuse these numbers.
    return testing_support::ifcText(
        "#1=IFCPROJECT('0project',$,'Project',$,$,$,$,$,#50);\n"
        "#50=IFCUNITASSIGNMENT((#51,#57,#59,#62,#63));\n"
        "#51=IFCSIUNIT(*,.LENGTHUNIT.,.MILLI.,.METRE.);\n"
        "#52=IFCSIUNIT(*,.AREAUNIT.,$,.SQUARE_METRE.);\n"
        "#57=IFCCONVERSIONBASEDUNIT(#70,.AREAUNIT.,'square foot',#58);\n"
        "#58=IFCMEASUREWITHUNIT(IFCAREAMEASURE(0.09290304),#52);\n"
        "#59=IFCSIUNIT(*,.VOLUMEUNIT.,$,.CUBIC_METRE.);\n"
        "#60=IFCSIUNIT(*,.POWERUNIT.,.KILO.,.WATT.);\n"
        "#61=IFCSIUNIT(*,.LENGTHUNIT.,.CENTI.,.METRE.);\n"
        "#62=IFCSIUNIT(*,.MASSUNIT.,.KILO.,.GRAM.);\n"
        "#63=IFCSIUNIT(*,.THERMODYNAMICTEMPERATUREUNIT.,$,.DEGREE_CELSIUS.);\n"
        "#70=IFCDIMENSIONALEXPONENTS(2,0,0,0,0,0,0);\n"
        "#2=IFCSITE('0site',$,'Site',$,$,$,$,$,.ELEMENT.,$,$,$,$,$);\n"
        "#3=IFCBUILDING('0building',$,'Building',$,$,$,$,$,.ELEMENT.,$,$,$);\n"
        "#4=IFCBUILDINGSTOREY('0storey',$,'Ground floor',$,$,$,$,$,.ELEMENT.,0.);\n"
        "#5=IFCRELAGGREGATES('0r1',$,$,$,#1,(#2));\n"
        "#6=IFCRELAGGREGATES('0r2',$,$,$,#2,(#3));\n"
        "#7=IFCRELAGGREGATES('0r3',$,$,$,#3,(#4));\n"
        "#20=IFCWALL('0wall',$,'Wall',$,$,$,$,'W-1',$);\n" +
        data);
}

// What one mapping gives, kept together so that the tests can read the model and look at the
// problems noted on the way.
struct Mapped {
    Model model;
    std::vector<step::Problem> problems;
    const Object& object(uint64_t number) const {
        // An object's id carries the model's number in its upper 32 bits and the file's instance
        // number in the lower ones. The 1 here must stay the same as the one map passes to mapIfc:
        // #20 is looked up as 0x100000014.
        const Object* o = model.find((uint64_t(1) << 32) | number);
        // The ASSERT macros need a function that returns void, so a missing object is reported by
        // an exception, which fails the running test with the number instead of dereferencing
        // null.
        if (!o)
            throw std::runtime_error("no object #" + std::to_string(number));
        return *o;
    }
};

// Fills an out parameter and returns nothing because ASSERT_TRUE leaves the function by a plain
// return. That return ends only this function: after a failed parse the caller goes on with an
// empty model, and its first call of object() throws.
void map(const std::string& text, Mapped& out, step::Parsing parsing = step::Parsing::Full) {
    // The file lives only as long as this call, while the tests read the model and the problems
    // after it. Nothing they read may therefore point into the file.
    step::File file;
    ASSERT_TRUE(file.parse(text, parsing));
    mapIfc(file, 1, u"a.ifc", out.model, out.problems);
}

// One line for each problem, in the order noted, as the line in the text, a colon and the message.
// The tests search this string, print it when they fail, and compare it through dump.
std::string messages(const std::vector<step::Problem>& problems) {
    std::string all;
    for (const step::Problem& p : problems)
        all += std::to_string(p.line) + ": " + p.message + "\n";
    return all;
}

// Gives the first set of that name, or null if the object has none, so callers assert on the
// result before using it. The pointer leads into the object's own list and holds only while the
// model is left unchanged.
const PropertySet* findSet(const Object& object, std::u16string_view name) {
    for (const PropertySet& set : object.propertySets)
        if (std::u16string_view(set.name) == name)
            return &set;
    return nullptr;
}

} // namespace

TEST(IfcReader, BuildsTheSpatialTreeAndLeavesOutWhatTheSchemaDoesNotKnow) {
    Mapped m;
    // The instances to be left out stand between and after the ones to be kept, so a reader that
    // stopped at the first unknown one would lose the slab #21.
    map(project("#21=IFCSLAB('0slab',$,'Slab',$,$,$,$,$,$);\n"
                "#22=IFCFANCYWALL('0fancy',$,'Fancy',$,$,$,$,$,$);\n"
                "#23=IFCFANCYWALL('0fancy2',$,'Fancy',$,$,$,$,$,$);\n"
                "#24=IFCWALLTYPE('0type',$,'Type',$,$,$,$,$,$,.STANDARD.);\n"
                "#8=IFCRELCONTAINEDINSPATIALSTRUCTURE('0c',$,$,$,(#20,#22,#21,#23,#24),#4);\n"),
        m);
    std::vector<std::string> order;
    m.model.forEachInOrder([&](const Object& o) {
        // The upper half of the id is masked off to leave the file's number; an object without a
        // parent is written as being in #0, which only the project is.
        uint64_t parent = o.parent ? o.parent & 0xffffffffu : 0;
        order.push_back(win::toUtf8(o.entity) + " #" + std::to_string(o.id & 0xffffffffu) + " in #" +
                        std::to_string(parent) + " " + win::toUtf8(o.name));
    });
    EXPECT_EQ(order, (std::vector<std::string>{"IfcProject #1 in #0 Project", "IfcSite #2 in #1 Site",
                                               "IfcBuilding #3 in #2 Building",
                                               "IfcBuildingStorey #4 in #3 Ground floor",
                                               "IfcWall #20 in #4 Wall", "IfcSlab #21 in #4 Slab"}));
    EXPECT_EQ(m.object(1).kind, 1);
    EXPECT_EQ(std::u16string_view(m.object(20).globalId), u"0wall");
    EXPECT_EQ(std::u16string_view(m.object(20).tag), u"W-1");
    EXPECT_EQ(std::u16string_view(m.object(4).tag), u""); // a storey is no element: it has no tag
    const PropertySet* file = findSet(m.object(1), u"File");
    ASSERT_NE(file, nullptr);
    // The name comes from the argument map gives to mapIfc, not from the text. at() throws on an
    // empty set, which fails the test instead of reading past the end.
    EXPECT_EQ(std::u16string_view(file->properties.at(0).text), u"a.ifc");

    // The unknown entity once, at its first instance; the type, which the schema knows, as no object.
    std::string noted = messages(m.problems);
    EXPECT_NE(noted.find("#22: IFCFANCYWALL is no product of IFC4: 2 instances left out of the model"),
              std::string::npos)
        << noted;
    EXPECT_NE(noted.find("#8: relates #24 (IFCWALLTYPE), which is not an object"), std::string::npos)
        << noted;
    // Together with the two messages found above, a count of two shows that nothing else was
    // noted: #8 also relates #22 and #23, and that brings no further problem of its own.
    EXPECT_EQ(m.problems.size(), 2u) << noted;
}

TEST(IfcReader, PropertyValuesTakeTheirKindAndUnit) {
    Mapped m;
    // The own units are chosen to differ from the project's: 'Widths' names #61, so a result in mm
    // would show that the assignment had won, and 'Power' names #60, for which the project assigns
    // nothing.
    map(project("#100=IFCPROPERTYSET('0pset',$,'Values',$,(#101,#102,#103,#104,#105,#106,#107,#108,#109,#110,"
                "#111,#112));\n"
                "#101=IFCPROPERTYSINGLEVALUE('Length',$,IFCLENGTHMEASURE(2500.),$);\n"
                "#102=IFCPROPERTYSINGLEVALUE('Count',$,IFCCOUNTMEASURE(4.),$);\n"
                "#103=IFCPROPERTYSINGLEVALUE('Layers',$,IFCINTEGER(3),$);\n"
                "#104=IFCPROPERTYSINGLEVALUE('Ratio',$,IFCREAL(2),$);\n"
                "#105=IFCPROPERTYSINGLEVALUE('External',$,IFCBOOLEAN(.T.),$);\n"
                "#106=IFCPROPERTYSINGLEVALUE('Known',$,IFCLOGICAL(.UNKNOWN.),$);\n"
                "#107=IFCPROPERTYSINGLEVALUE('Power',$,IFCPOWERMEASURE(5.5),#60);\n"
                "#108=IFCPROPERTYENUMERATEDVALUE('Finish',$,(IFCLABEL('matt'),IFCLABEL('gloss')),$);\n"
                "#109=IFCPROPERTYLISTVALUE('Widths',$,(IFCLENGTHMEASURE(1.5),IFCLENGTHMEASURE(2.)),#61);\n"
                "#110=IFCPROPERTYBOUNDEDVALUE('Range',$,$,IFCTHERMODYNAMICTEMPERATUREMEASURE(20.),$,$);\n"
                "#111=IFCCOMPLEXPROPERTY('Complex',$,'x',(#101));\n"
                "#112=IFCPROPERTYSINGLEVALUE('Label',$,IFCLABEL('it''s'),$);\n"
                "#9=IFCRELDEFINESBYPROPERTIES('0d',$,$,$,(#20),#100);\n"),
        m);
    // The complex property #111 is left out without a problem being noted, unlike a quantity
    // without a value.
    EXPECT_TRUE(m.problems.empty()) << messages(m.problems);
    const PropertySet* set = findSet(m.object(20), u"Values");
    ASSERT_NE(set, nullptr);
    struct Case {
        const char16_t* name;
        int32_t kind;
        const char16_t* text;
        double number;
        const char* unit;
    } cases[] = {
        {u"Length", viewer::ValueReal, u"2500", 2500, "mm"},      // the project's unit of its measure
        {u"Count", viewer::ValueInteger, u"4", 4, nullptr},       // a whole count is an integer
        {u"Layers", viewer::ValueInteger, u"3", 3, nullptr},      //
        {u"Ratio", viewer::ValueReal, u"2", 2, nullptr},          // an integer written for a real
        {u"External", viewer::ValueBoolean, u"true", 1, nullptr}, //
        {u"Known", viewer::ValueNone, u"", 0, nullptr},           //
        {u"Power", viewer::ValueReal, u"5.5", 5.5, "kW"},         // its own unit, with a prefix
        {u"Finish", viewer::ValueText, u"matt", 0, nullptr},      // the first of several stands for them
        {u"Widths", viewer::ValueReal, u"1.5", 1.5, "cm"},        //
        {u"Range", viewer::ValueReal, u"20", 20, "°C"},           // no upper bound: the lower one
        {u"Label", viewer::ValueText, u"it's", 0, nullptr},       //
    };
    // Twelve properties are listed and eleven expected. The loop uses one index for both lists, so
    // a differing size has to end the test here; 'Label', which follows the complex property,
    // takes the index right after 'Range'.
    ASSERT_EQ(set->properties.size(), std::size(cases)); // the complex property is left out
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const Property& p = set->properties[i];
        std::string name = win::toUtf8(c.name);
        EXPECT_EQ(std::u16string_view(p.name), c.name) << name;
        EXPECT_EQ(p.valueKind, c.kind) << name;
        EXPECT_EQ(std::u16string_view(p.text), c.text) << name;
        EXPECT_DOUBLE_EQ(p.number, c.number) << name;
        // Turning both sides into strings compares the characters and not the addresses. Null has
        // to be replaced first, since a std::string cannot be made from it.
        EXPECT_EQ(p.unit ? std::string(p.unit) : "(none)", c.unit ? c.unit : "(none)") << name;
    }
}

TEST(IfcReader, QuantitiesKeepTheFilesFiguresAndMeasureInSiUnits) {
    Mapped m;
    // Each value is checked twice: as the file's own figure in the property set, and converted in
    // the wall's list of quantities. 'Broken' has $ for its value and must be missing from both.
    map(project("#200=IFCELEMENTQUANTITY('0q',$,'Qto_WallBaseQuantities',$,$,(#201,#202,#203,#204,#205,#206,"
                "#207));\n"
                "#201=IFCQUANTITYLENGTH('Length',$,$,8000.,$);\n"
                "#202=IFCQUANTITYAREA('NetSideArea',$,$,100.,$);\n"
                "#203=IFCQUANTITYVOLUME('NetVolume',$,$,6.3,$);\n"
                "#204=IFCQUANTITYWEIGHT('Weight',$,$,12,$);\n"
                "#205=IFCQUANTITYCOUNT('Leaves',$,$,2.,$);\n"
                "#206=IFCQUANTITYLENGTH('Broken',$,$,$,$);\n"
                "#207=IFCQUANTITYLENGTH('Width',$,#61,15.,$);\n"
                "#9=IFCRELDEFINESBYPROPERTIES('0d',$,$,$,(#20),#200);\n"),
        m);
    std::string noted = messages(m.problems);
    EXPECT_NE(noted.find("#206: a quantity without a value"), std::string::npos) << noted;
    EXPECT_EQ(m.problems.size(), 1u) << noted;
    const Object& wall = m.object(20);
    const PropertySet* set = findSet(wall, u"Qto_WallBaseQuantities");
    ASSERT_NE(set, nullptr);
    EXPECT_TRUE(set->quantities);
    // The text and unit belong to the property as the file gives it; the kind and si belong to the
    // quantity. So 8000 mm becomes 8, 100 square feet become 100 × 0.09290304 = 9.290304, and 15
    // cm become 0.15.
    struct Case {
        const char16_t* name;
        const char16_t* text;
        const char* unit;
        Quantity::Kind kind;
        double si;
    } cases[] = {
        {u"Length", u"8000", "mm", Quantity::Length, 8},
        {u"NetSideArea", u"100", "square foot", Quantity::Area, 9.290304}, // a unit converted from SI
        {u"NetVolume", u"6.3", "m3", Quantity::Volume, 6.3},
        {u"Weight", u"12", "kg", Quantity::Weight, 12},
        {u"Leaves", u"2", nullptr, Quantity::Count, 2},
        {u"Width", u"15", "cm", Quantity::Length, 0.15}, // its own unit
    };
    ASSERT_EQ(set->properties.size(), std::size(cases));
    // The two lists run in step, without a gap where 'Broken' stood, so one index serves both in
    // the loop below.
    ASSERT_EQ(wall.quantities.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        std::string name = win::toUtf8(c.name);
        EXPECT_EQ(std::u16string_view(set->properties[i].text), c.text) << name;
        EXPECT_EQ(set->properties[i].unit ? std::string(set->properties[i].unit) : "(none)",
                  c.unit ? c.unit : "(none)")
            << name;
        EXPECT_EQ(std::u16string_view(wall.quantities[i].name), c.name) << name;
        EXPECT_EQ(wall.quantities[i].kind, c.kind) << name;
        EXPECT_DOUBLE_EQ(wall.quantities[i].value, c.si) << name;
    }
    // Index 4 is 'Leaves', written as 2. in the file: a whole count is an integer here as it is
    // among the properties.
    EXPECT_EQ(set->properties[4].valueKind, viewer::ValueInteger);
    // The wall's volume is the figure of its NetVolume quantity, in cubic metres.
    EXPECT_DOUBLE_EQ(wall.volume, 6.3);
}

namespace {

// Everything the model holds of its objects, in order, and the problems noted.
std::string dump(const Mapped& m) {
    std::string out;
    // std::to_string writes six decimals, so 1 becomes 1.000000 and differences smaller than that
    // do not show in the dump.
    auto number = [](double v) {
        return std::to_string(v);
    };
    m.model.forEachInOrder([&](const Object& o) {
        out += std::to_string(o.id) + " < " + std::to_string(o.parent) + " " + win::toUtf8(o.entity) + " '" +
               win::toUtf8(o.name) + "' " + win::toUtf8(o.globalId) + " " + win::toUtf8(o.tag) + " v" +
               number(o.volume) + "\n";
        for (const PropertySet& set : o.propertySets) {
            out += "  [" + win::toUtf8(set.name) + (set.quantities ? " q]" : "]");
            // A property is written as name=kind:text:number:unit. Without a unit the entry ends
            // in its last colon, a form the thread test searches for.
            for (const Property& p : set.properties)
                out += " " + win::toUtf8(p.name) + "=" + std::to_string(p.valueKind) + ":" +
                       win::toUtf8(p.text) + ":" + number(p.number) + ":" + (p.unit ? p.unit : "");
            out += "\n";
        }
        for (const Quantity& q : o.quantities)
            out += "  " + std::to_string(q.kind) + " " + win::toUtf8(q.name) + " " + number(q.value) + "\n";
        for (const Material& mat : o.materials)
            out += "  material " + win::toUtf8(mat.name) + " " + number(mat.thickness) + "\n";
    });
    // The problems belong to the dump, so comparing two dumps also compares which problems were
    // noted and in what order.
    return out + messages(m.problems);
}

} // namespace

// Enough sets that helpers read them ahead: own, shared and type sets, quantity sets, and sets that refer
// to nothing, whose problems must come in the order one thread notes them.
TEST(IfcReader, SetsReadAheadOnThreadsGiveWhatOneThreadGives) {
    // The type's set bears the name Pset_WallCommon, as do the own sets of many walls below, so a
    // typed wall can meet that name from both sides.
    std::string data = "#30=IFCWALLTYPE('0type',$,'Type',$,$,(#31),$,$,$,.STANDARD.);\n"
                       "#31=IFCPROPERTYSET('0tset',$,'Pset_WallCommon',$,(#32));\n"
                       "#32=IFCPROPERTYSINGLEVALUE('FireRating',$,IFCLABEL('F90'),$);\n"
                       "#33=IFCMATERIAL('Brick',$,$);\n";
    std::string walls, contained;
    // With ten numbers to a wall, the last one used is #7996, well below #999999, which therefore
    // refers to nothing.
    constexpr int Walls = 700;
    for (int k = 0; k < Walls; ++k) {
        // Each wall has a block of ten numbers and uses the first seven: wall 3 is #1030, its
        // property set #1031 and its quantity set #1034.
        int wall = 1000 + k * 10;
        auto ref = [&](int offset) {
            return "#" + std::to_string(wall + offset);
        };
        walls += ref(0) + "=IFCWALL('0w" + std::to_string(k) + "',$,'Wall " + std::to_string(k) +
                 "',$,$,$,$,'T" + std::to_string(k) + "',$);\n";
        // Every third wall, from wall 0, names its set 'Own'. Every fiftieth adds the reference to
        // nothing: walls 0, 50 and so on to 650, fourteen in all.
        walls += ref(1) + "=IFCPROPERTYSET('0p" + std::to_string(k) + "',$,'" +
                 (k % 3 ? "Pset_WallCommon" : "Own") + "',$,(" + ref(2) + (k % 50 ? "" : ",#999999") +
                 "));\n";
        walls += ref(2) + "=IFCPROPERTYSINGLEVALUE('Index',$,IFCINTEGER(" + std::to_string(k) + "),$);\n";
        walls += ref(3) + "=IFCRELDEFINESBYPROPERTIES('0d" + std::to_string(k) + "',$,$,$,(" + ref(0) + ")," +
                 ref(1) + ");\n";
        // The set of wall 0, #1004, is also related to #1010, so wall 1 ends up with two sets
        // named 'Qto', its own and the shared one.
        walls +=
            ref(4) + "=IFCELEMENTQUANTITY('0q" + std::to_string(k) + "',$,'Qto',$,$,(" + ref(5) + "));\n";
        walls += ref(5) + "=IFCQUANTITYVOLUME('NetVolume',$,$," + std::to_string(k) + ".5,$);\n";
        // Every tenth wall shares its quantity set with the next one.
        walls += ref(6) + "=IFCRELDEFINESBYPROPERTIES('0e" + std::to_string(k) + "',$,$,$,(" + ref(0) +
                 (k % 10 || k + 1 == Walls ? "" : ",#" + std::to_string(wall + 10)) + ")," + ref(4) + ");\n";
        contained += (k ? "," : "") + ref(0);
    }
    // The first three walls take the type: wall 0 has a set called 'Own' beside it, walls 1 and 2
    // one with the type's name. The material is related to the type and, directly, to wall 3,
    // which has no type.
    std::string types = "#34=IFCRELDEFINESBYTYPE('0t',$,$,$,(#1000,#1010,#1020),#30);\n"
                        "#35=IFCRELASSOCIATESMATERIAL('0m',$,$,$,(#30,#1030),#33);\n";
    std::string text = project(data + walls + types + "#8=IFCRELCONTAINEDINSPATIALSTRUCTURE('0c',$,$,$,(" +
                               contained + "),#4);\n");

    Mapped alone, helped;
    // The cap is state outside map, so it has to be set before each mapping. Text and parsing mode
    // are the same in both runs, which leaves the number of processors as the only difference. The
    // last call, with 0, keeps the cap of 4 from staying in force for tests that run later.
    win::capUsableProcessors(1);
    map(text, alone, step::Parsing::OnDemand);
    win::capUsableProcessors(4);
    map(text, helped, step::Parsing::OnDemand);
    win::capUsableProcessors(0);

    std::string expected = dump(alone);
    EXPECT_EQ(dump(helped), expected);
    // What the comparison stands on: sets of every kind were read, and the damage noted in file order.
    EXPECT_NE(expected.find("[Pset_WallCommon] Index=" + std::to_string(viewer::ValueInteger) +
                            ":1:1.000000:\n  [Qto q] NetVolume="),
              std::string::npos);
    EXPECT_NE(expected.find("FireRating"), std::string::npos);
    EXPECT_NE(expected.find("material Brick"), std::string::npos);
    // 700 / 50 gives the 14 references to nothing. This must be an assertion that ends the test,
    // because front() and back() below are undefined on an empty list.
    ASSERT_EQ(alone.problems.size(), size_t(Walls / 50));
    EXPECT_LT(alone.problems.front().line, alone.problems.back().line);
    // Wall 0 is the first with the extra reference, and its property set is #1001.
    EXPECT_EQ(alone.problems.front().message, "#1001: refers to #999999, which does not exist");
}
