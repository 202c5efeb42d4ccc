// IFC files as the host's model: ids, tree, properties, units, materials, classifications, geometry,
// measurement and damaged files.
#include "Host_fixture.h"

#include "platform/pelorin/Measurement.h"
#include "platform/pelorin/Script.h"

#include <sstream>

using namespace pelorin_test;
using pelorin::host;

namespace {

// IFC2X3, lengths in feet, areas in square centimetres.
const char* oldSchemaFile = R"(#1=IFCSIUNIT(*,.LENGTHUNIT.,$,.METRE.);
#2=IFCDIMENSIONALEXPONENTS(1,0,0,0,0,0,0);
#3=IFCMEASUREWITHUNIT(IFCLENGTHMEASURE(0.3048),#1);
#4=IFCCONVERSIONBASEDUNIT(#2,.LENGTHUNIT.,'foot',#3);
#5=IFCSIUNIT(*,.AREAUNIT.,.CENTI.,.SQUARE_METRE.);
#6=IFCUNITASSIGNMENT((#4,#5));
#10=IFCPROJECT('p',$,'Old Project',$,$,$,$,$,#6);
#11=IFCBUILDINGSTOREY('s',$,'Level 1',$,$,$,$,$,.ELEMENT.,0.);
#12=IFCRELAGGREGATES('r1',$,$,$,#10,(#11));
#20=IFCWALLSTANDARDCASE('w',$,'Wall',$,'Partition',$,$,'T-7');
#21=IFCRELCONTAINEDINSPATIALSTRUCTURE('r2',$,$,$,(#20),#11);
#30=IFCMATERIAL('Brick');
#31=IFCMATERIALLAYER(#30,0.5,$);
#32=IFCMATERIALLAYER($,0.25,.T.);
#33=IFCMATERIALLAYERSET((#31,#32),'Cavity');
#34=IFCMATERIALLAYERSETUSAGE(#33,.AXIS2.,.POSITIVE.,0.);
#35=IFCRELASSOCIATESMATERIAL('r3',$,$,$,(#20),#34);
#40=IFCCLASSIFICATION('src','1.0',$,'Uniclass');
#41=IFCCLASSIFICATIONREFERENCE($,'Ss_25','Wall systems',#40);
#42=IFCRELASSOCIATESCLASSIFICATION('r4',$,$,$,(#20),#41);
#50=IFCPROPERTYSINGLEVALUE('Height',$,IFCLENGTHMEASURE(9.),$);
#51=IFCPROPERTYSINGLEVALUE('Area',$,IFCAREAMEASURE(120.),$);
#52=IFCPROPERTYSINGLEVALUE('Note',$,$,$);
#53=IFCPROPERTYSINGLEVALUE('Checked',$,IFCLOGICAL(.U.),$);
#54=IFCPROPERTYSINGLEVALUE('Own unit',$,IFCLENGTHMEASURE(2.),#1);
#55=IFCPROPERTYENUMERATEDVALUE('Grade',$,(IFCLABEL('A'),IFCLABEL('B')),$);
#56=IFCPROPERTYSINGLEVALUE('Count',$,IFCCOUNTMEASURE(4.),$);
#57=IFCPROPERTYSINGLEVALUE('Fraction',$,IFCCOUNTMEASURE(2.5),$);
#58=IFCPROPERTYSINGLEVALUE('Level',$,IFCINTEGER(-3),$);
#59=IFCPROPERTYSINGLEVALUE('Done',$,IFCBOOLEAN(.F.),$);
#60=IFCPROPERTYSET('ps',$,'Pset_Old',$,(#50,#51,#52,#53,#54,#55,#56,#57,#58,#59));
#61=IFCRELDEFINESBYPROPERTIES('r5',$,$,$,(#20),#60);
)";

// IFC4: what an occurrence takes from its type.
const char* typedFile = R"(#1=IFCPROJECT('p',$,'P',$,$,$,$,$,$);
#2=IFCDOOR('d',$,'Door',$,$,$,$,'T1',$,$,$,$,$);
#3=IFCDOORTYPE('t',$,'Door Type',$,$,(#10,#11),$,$,$,.DOOR.,.SINGLE_SWING_LEFT.,.F.,$);
#4=IFCRELDEFINESBYTYPE('r',$,$,$,(#2),#3);
#5=IFCRELAGGREGATES('r',$,$,$,#1,(#2));
#10=IFCPROPERTYSET('a',$,'Pset_DoorCommon',$,(#12));
#11=IFCPROPERTYSET('b',$,'Pset_Manufacturer',$,(#13));
#12=IFCPROPERTYSINGLEVALUE('FireRating',$,IFCLABEL('type'),$);
#13=IFCPROPERTYSINGLEVALUE('Maker',$,IFCLABEL('ACME'),$);
#14=IFCPROPERTYSET('c',$,'Pset_DoorCommon',$,(#15));
#15=IFCPROPERTYSINGLEVALUE('FireRating',$,IFCLABEL('own'),$);
#16=IFCRELDEFINESBYPROPERTIES('r',$,$,$,(#2),#14);
#20=IFCMATERIAL('Oak',$,$);
#21=IFCMATERIALPROFILE('p',$,#20,$,$,$);
#22=IFCMATERIALPROFILESET('s',$,(#21),$);
#23=IFCRELASSOCIATESMATERIAL('r',$,$,$,(#3),#22);
#30=IFCCLASSIFICATION($,$,$,'OmniClass',$,$,$);
#31=IFCCLASSIFICATIONREFERENCE($,'23-17','Doors',#30,$,$);
#32=IFCRELASSOCIATESCLASSIFICATION('r',$,$,$,(#3),#31);
#33=IFCRELASSOCIATESCLASSIFICATION('r',$,$,$,(#2),#30);
#40=IFCELEMENTQUANTITY('q',$,'Qto_DoorBaseQuantities',$,$,(#41,#42));
#41=IFCQUANTITYVOLUME('GrossVolume',$,$,2.,$);
#42=IFCQUANTITYCOUNT('Leaves',$,$,2,$);
#43=IFCRELDEFINESBYPROPERTIES('r',$,$,$,(#2),(#40));
)";

// A tree with double claims, a loop, an orphan, a wrong reference and an unknown entity.
const char* treeFile = R"(#1=IFCPROJECT('p',$,'P',$,$,$,$,$,$);
#2=IFCSITE('s',$,'S',$,$,$,$,$,$,$,$,$,$,$);
#3=IFCBUILDINGSTOREY('a',$,'A',$,$,$,$,$,$,$);
#4=IFCBUILDINGSTOREY('b',$,'B',$,$,$,$,$,$,$);
#5=IFCWALL('w',$,'W',$,$,$,$,$,$);
#6=IFCOPENINGELEMENT('o',$,'O',$,$,$,$,$,$);
#7=IFCBEAM('x',$,'Orphan',$,$,$,$,$,$);
#8=IFCFOOBAR('f',$,'Unknown',$,$,$,$,$,$);
#10=IFCRELAGGREGATES('r',$,$,$,#1,(#2));
#11=IFCRELAGGREGATES('r',$,$,$,#2,(#3,#4));
#12=IFCRELCONTAINEDINSPATIALSTRUCTURE('r',$,$,$,(#5,#77,#8),#3);
#13=IFCRELCONTAINEDINSPATIALSTRUCTURE('r',$,$,$,(#5),#4);
#14=IFCRELVOIDSELEMENT('r',$,$,$,#5,#6);
#15=IFCRELAGGREGATES('r',$,$,$,#6,(#2));
#20=IFCBEAM('b1',$,'Loop 1',$,$,$,$,$,$);
#21=IFCBEAM('b2',$,'Loop 2',$,$,$,$,$,$);
#22=IFCRELAGGREGATES('r',$,$,$,#20,(#21));
#23=IFCRELAGGREGATES('r',$,$,$,#21,(#20));
)";

// Looks each id up and reads its name without a null check, so it takes only ids the model holds,
// such as those allIds() returns.
std::vector<std::u16string> names(const std::vector<uint64_t>& ids) {
    std::vector<std::u16string> out;
    for (uint64_t i : ids)
        out.push_back(host().model.find(i)->name);
    return out;
}

// Plain substring search. An expected text can therefore start at ":18: #12:" and match whatever
// path the loader puts before the line number.
bool mentions(const std::vector<std::string>& warnings, const std::string& text) {
    for (const std::string& w : warnings)
        if (w.find(text) != std::string::npos)
            return true;
    return false;
}

} // namespace

using IfcModel = HostTest;

// Loads the example house and checks the tree from the top down, then loads it again to show that
// ids and order depend on the file alone.
TEST_F(IfcModel, HouseObjectsFormOneStableTree) {
    EXPECT_TRUE(load(example("house.ifc")).empty());
    std::vector<uint64_t> first = host().model.allIds();
    // The lookups below need the house to be there, so a wrong size ends the test here.
    ASSERT_EQ(first.size(), 20u);
    EXPECT_EQ(children(pelorin::AllObjectsId), std::vector<uint64_t>{id(30)});
    EXPECT_EQ(children(id(30)), std::vector<uint64_t>{id(50)});
    // The comparison covers order as well as membership, and the order is not that of the instance
    // numbers: 130 stands before 100.
    EXPECT_EQ(children(id(52)), (std::vector<uint64_t>{id(130), id(100), id(101), id(102), id(103), id(110),
                                                       id(111), id(112)}));
    EXPECT_EQ(children(id(100)), std::vector<uint64_t>{id(120)}); // the opening under its wall

    // One call fills both entries, in the order of the ids passed: info[0] answers for the project
    // 30 and info[1] for the wall 104.
    viewer::ObjectInfo info[2];
    uint64_t ids[2] = {id(30), id(104)};
    get_object_info(plugin, ids, info, 2);
    EXPECT_EQ(info[0].kind, 1);
    EXPECT_EQ(std::u16string(info[0].entityType), u"IfcProject");
    EXPECT_EQ(std::u16string(info[0].description), u"A small house of the Metrolis examples");
    EXPECT_EQ(info[1].kind, 0);
    EXPECT_EQ(std::u16string(info[1].entityType), u"IfcWallStandardCase");
    EXPECT_EQ(std::u16string(info[1].name), u"Gable Wall South");
    EXPECT_EQ(std::u16string(info[1].globalId).size(), 22u);
    EXPECT_EQ(info[1].parentId, id(53));

    // The same file gives the same ids at every load.
    load(example("house.ifc"));
    EXPECT_EQ(host().model.allIds(), first);
    // The first load finds nothing to drop, so it records only "load"; the second records "clear"
    // before its own "load". A listener must expect that pair whenever a model replaces another.
    EXPECT_EQ(events(), (std::vector<std::string>{"load", "clear", "load"}));
}

TEST_F(IfcModel, TypesIncludeTheirSubtypes) {
    load(example("house.ifc"));
    // The name is given in lower case on purpose: the lookup ignores case. The six are four plain
    // walls and the two IfcWallStandardCase objects counted on the next line, which the schema
    // places under IfcWall.
    EXPECT_EQ(host().model.idsOfType(u"ifcwall").size(), 6u);
    EXPECT_EQ(host().model.idsOfType(u"IfcWallStandardCase").size(), 2u);
    // The six walls are among these twelve. The opening 120 is not, since the schema makes an
    // opening a feature element and no building element.
    EXPECT_EQ(host().model.idsOfType(u"IfcBuildingElement").size(), 12u);
    // The project is no spatial structure element in the schema, so it is not one of the four.
    EXPECT_EQ(host().model.idsOfType(u"IfcSpatialStructureElement").size(), 4u);
    // A type name that no schema knows gives an empty list and no failure.
    EXPECT_TRUE(host().model.idsOfType(u"IfcNothing").empty());
}

TEST_F(IfcModel, PropertiesComeInTheHostsOrderWithUnits) {
    load(example("house.ifc"));
    // The first set's name begins with a space. The space belongs to the name, and lookups by set
    // name must pass it too, as the Tag lookup below does.
    EXPECT_EQ(setNames(id(100)),
              (std::vector<std::u16string>{u" Element Specific", u"Construction", u"Pset_WallCommon",
                                           u"Qto_WallBaseQuantities"}));
    // Sets and properties arrive as one flat list: a set record first, then the records of its
    // properties. Entry 0 is therefore the heading of " Element Specific" and entries 1 and 2 its
    // first two properties. The size is asserted because the lines below index up to 2.
    auto records = properties(id(100));
    ASSERT_GE(records.size(), 3u);
    EXPECT_EQ(records[0].kind, viewer::PropertySetRecord);
    EXPECT_EQ(std::u16string(records[1].name), u"IfcEntity");
    EXPECT_EQ(std::u16string(records[1].textValue), u"IfcWall");
    EXPECT_EQ(std::u16string(records[2].name), u"Name");
    EXPECT_EQ(std::u16string(property(id(100), u" Element Specific", u"Tag").textValue), u"W-01");

    // Protocol B: as many records as fit.
    viewer::PropertySetData two[2];
    // The wall has at least three records, as asserted above, so a result of 2 means the count
    // written to the buffer and not the total.
    EXPECT_EQ(get_object_properties(plugin, id(100), 0, two, 2), 2);

    struct Case {
        const char16_t* set;
        const char16_t* name;
        int32_t kind;
        double number;
        // Null means that the property must carry no unit at all. An empty string from the host
        // would not match it.
        const char* unit;
        // The text is checked beside the number because the host gives both for each value: -150
        // mm also comes as "-150", and true as the number 1 with the text "true".
        const char16_t* text;
    } cases[] = {
        {u"Construction", u"Bauteil", viewer::ValueText, 0, nullptr, u"Au\u00DFenwand"},
        {u"Construction", u"Layers", viewer::ValueInteger, 3, nullptr, u"3"},
        {u"Construction", u"Offset", viewer::ValueReal, -150, "mm", u"-150"},
        {u"Pset_WallCommon", u"IsExternal", viewer::ValueBoolean, 1, nullptr, u"true"},
        {u"Pset_WallCommon", u"ThermalTransmittance", viewer::ValueReal, 0.24, nullptr, u"0.24"},
        {u"Qto_WallBaseQuantities", u"Length", viewer::ValueReal, 8000, "mm", u"8000"},
        {u"Qto_WallBaseQuantities", u"NetSideArea", viewer::ValueReal, 21, "m2", u"21"},
        {u"Qto_WallBaseQuantities", u"NetVolume", viewer::ValueReal, 6.3, "m3", u"6.3"},
    };
    for (const Case& c : cases) {
        auto p = property(id(100), c.set, c.name);
        EXPECT_EQ(p.valueKind, c.kind) << win::toUtf8(c.name);
        EXPECT_DOUBLE_EQ(p.numberValue, c.number) << win::toUtf8(c.name);
        // Both sides turn null into "(null)" first, since a std::string must not be built from a
        // null pointer and comparing the pointers would compare addresses.
        EXPECT_EQ(p.unit ? std::string(p.unit) : "(null)", c.unit ? c.unit : "(null)") << win::toUtf8(c.name);
        EXPECT_EQ(std::u16string(p.textValue), c.text);
    }
    // A count is a whole number without a unit, unlike the measured quantities of the table above.
    auto count = property(id(112), u"Qto_DoorBaseQuantities", u"Leaves");
    EXPECT_EQ(count.valueKind, viewer::ValueInteger);
    EXPECT_EQ(count.unit, nullptr);
}

TEST_F(IfcModel, ProjectCarriesFileNameBeforeTimeStamp) {
    load(example("house.ifc"));
    auto records = properties(id(30));
    std::vector<std::u16string> order;
    // The name is copied into a std::u16string, so std::find below compares characters and not
    // addresses.
    for (const auto& r : records)
        if (r.kind == viewer::PropertyRecord)
            order.push_back(r.name);
    auto fileName = std::find(order.begin(), order.end(), u"FileName");
    auto stamp = std::find(order.begin(), order.end(), u"Time Stamp");
    // Both names must be found before their positions are compared. If the time stamp were
    // missing, its iterator would be end() and the comparison would pass without proving anything.
    ASSERT_NE(fileName, order.end());
    ASSERT_NE(stamp, order.end());
    EXPECT_LT(fileName, stamp);
    EXPECT_EQ(std::u16string(property(id(30), u"File", u"FileName").textValue), u"house.ifc");
    EXPECT_EQ(std::u16string(property(id(30), u"File", u"Time Stamp").textValue), u"2026-12-14T10:00:00");
}

// Runs the IFC2X3 text through properties, units, materials and classifications. Its length unit
// is a foot defined as 0.3048 metre, so a value that is wrongly converted, or wrongly left alone,
// shows up in the numbers.
TEST_F(IfcModel, OldSchemaWithConvertedUnits) {
    EXPECT_TRUE(loadText(oldSchemaFile, "IFC2X3").empty());
    const pelorin::Object* wall = host().model.find(id(20));
    ASSERT_NE(wall, nullptr);
    // The file spells the entity in capitals; the object carries the schema's mixed-case spelling.
    EXPECT_EQ(std::u16string(wall->entity), u"IfcWallStandardCase");
    EXPECT_EQ(wall->parent, id(11));
    EXPECT_EQ(std::u16string(property(id(20), u" Element Specific", u"ObjectType").textValue), u"Partition");
    EXPECT_EQ(std::u16string(property(id(20), u" Element Specific", u"Tag").textValue), u"T-7");

    // Values keep the number and the unit of the file: Height stays 9 "foot" and is not turned
    // into 2.7432 m. "Own unit" names #1 itself, so metre wins over the project's foot. A missing
    // value and the logical .U. both give ValueNone. A count is an integer only when it is whole:
    // 4. becomes 4, while 2.5 stays real.
    struct Case {
        const char16_t* name;
        int32_t kind;
        double number;
        const char* unit;
    } cases[] = {
        {u"Height", viewer::ValueReal, 9, "foot"},     {u"Area", viewer::ValueReal, 120, "cm2"},
        {u"Note", viewer::ValueNone, 0, nullptr},      {u"Checked", viewer::ValueNone, 0, nullptr},
        {u"Own unit", viewer::ValueReal, 2, "m"},      {u"Grade", viewer::ValueText, 0, nullptr},
        {u"Count", viewer::ValueInteger, 4, nullptr},  {u"Fraction", viewer::ValueReal, 2.5, nullptr},
        {u"Level", viewer::ValueInteger, -3, nullptr}, {u"Done", viewer::ValueBoolean, 0, nullptr},
    };
    for (const Case& c : cases) {
        auto p = property(id(20), u"Pset_Old", c.name);
        EXPECT_EQ(p.valueKind, c.kind) << win::toUtf8(c.name);
        // The number is 0 for Note, Checked, Grade and Done alike, so only the value kind tells a
        // false boolean from a property without a number.
        EXPECT_DOUBLE_EQ(p.numberValue, c.number) << win::toUtf8(c.name);
        EXPECT_EQ(p.unit ? std::string(p.unit) : "(null)", c.unit ? c.unit : "(null)") << win::toUtf8(c.name);
    }
    // The enumerated property lists A and B; only the first is given as the text.
    EXPECT_EQ(std::u16string(property(id(20), u"Pset_Old", u"Grade").textValue), u"A");

    // Layer thickness in metres, whatever the file's length unit.
    auto layers = materials(id(20));
    // The usage #34 leads to the layer set #33, which holds two layers. Both must come through
    // before they are indexed.
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(layers[0].first, u"Brick");
    // 0.5 foot times 0.3048 is 0.1524 m. Layer thicknesses are converted, whereas the property
    // values above are not.
    EXPECT_DOUBLE_EQ(layers[0].second, 0.5 * 0.3048);
    // The second layer names no material. It is kept with an empty name, so the list still has one
    // entry per layer and its thickness of 0.0762 m is not lost.
    EXPECT_EQ(layers[1].first, u"");
    EXPECT_DOUBLE_EQ(layers[1].second, 0.25 * 0.3048);

    viewer::ClassificationReference ref[2];
    ASSERT_EQ(get_object_classification_references(plugin, id(20), ref, 2), 1);
    EXPECT_EQ(std::u16string(ref[0].identification), u"Ss_25"); // ItemReference in this schema
    // Classification handles are the bare instance numbers of the file, here #40, and not object
    // ids made with id().
    EXPECT_EQ(ref[0].parent, 40u);
    // A classification is addressed by its name and edition joined with " - ". Passing null with a
    // capacity of 0 asks only for the number of references.
    EXPECT_EQ(get_classification_references(plugin, u"Uniclass - 1.0", nullptr, 0), 1);
}

// The door #2 has a property set, a quantity set and a classification relation of its own, and its
// type #3 has two property sets, a material and a classification reference. The test checks what
// wins where both speak and what is taken over where the door is silent.
TEST_F(IfcModel, OccurrenceTakesWhatItLacksFromItsType) {
    EXPECT_TRUE(loadText(typedFile).empty());
    // Pset_DoorCommon exists on the door and on the type but is listed once. The quantity set must
    // come through although #43 names it in a list, (#40), while #16 names its set directly.
    EXPECT_EQ(setNames(id(2)),
              (std::vector<std::u16string>{u" Element Specific", u"Pset_DoorCommon", u"Pset_Manufacturer",
                                           u"Qto_DoorBaseQuantities"}));
    // The door's own set decides: 'own' from #15 and not 'type' from #12.
    EXPECT_EQ(std::u16string(property(id(2), u"Pset_DoorCommon", u"FireRating").textValue), u"own");
    EXPECT_EQ(std::u16string(property(id(2), u"Pset_Manufacturer", u"Maker").textValue), u"ACME");
    // The material hangs on the type, by way of a profile set. Profiles have no layer thickness,
    // so it is 0.
    EXPECT_EQ(materials(id(2)), (std::vector<std::pair<std::u16string, double>>{{u"Oak", 0.0}}));
    // The type's reference; the relation straight to the classification has none to give.
    viewer::ClassificationReference ref[4];
    ASSERT_EQ(get_object_classification_references(plugin, id(2), ref, 4), 1);
    EXPECT_EQ(ref[0].handle, 31u);
    // #30 has no edition, so its key is the bare name without the " - " part.
    EXPECT_EQ(get_classification_references(plugin, u"OmniClass", nullptr, 0), 1);
    // No geometry: the volume comes from the quantities.
    EXPECT_FALSE(first_geometry(plugin, id(2)));
    // The quantity set holds only GrossVolume, which is used because there is no net volume.
    EXPECT_DOUBLE_EQ(get_volume(plugin, id(2)), 2.0);
    // The type object is no object.
    EXPECT_EQ(host().model.find(id(3)), nullptr);
}

// Covers a layer set with thicknesses, materials that have none, and the volumes given for objects
// with a net volume, with only a gross one and with neither.
TEST_F(IfcModel, HouseMaterialsAndGeometry) {
    load(example("house.ifc"));
    using Layers = std::vector<std::pair<std::u16string, double>>;
    auto wall = materials(id(100));
    ASSERT_EQ(wall.size(), 3u);
    EXPECT_EQ(wall[0].first, u"Brick");
    // The tolerance leaves room for the rounding that a conversion to metres may bring.
    EXPECT_NEAR(wall[0].second, 0.175, 1e-12);
    EXPECT_NEAR(wall[1].second, 0.110, 1e-12);
    EXPECT_NEAR(wall[2].second, 0.015, 1e-12);
    EXPECT_EQ(materials(id(140)), (Layers{{u"Roof Tiles", 0.0}}));
    // A door or window can be made of several materials without layers: each is listed, in order,
    // with the thickness 0.
    EXPECT_EQ(materials(id(110)), (Layers{{u"Timber", 0.0}, {u"Glass", 0.0}}));
    EXPECT_EQ(materials(id(130)).size(), 2u);
    EXPECT_TRUE(first_geometry(plugin, id(100)));
    // The same 6.3 that the quantity set of this wall gives as NetVolume.
    EXPECT_DOUBLE_EQ(get_volume(plugin, id(100)), 6.3);
    EXPECT_DOUBLE_EQ(get_volume(plugin, id(104)), 6.0); // gross when there is no net volume
    // Without a volume quantity the answer is 0, which a caller cannot tell from a true volume of
    // zero.
    EXPECT_DOUBLE_EQ(get_volume(plugin, id(140)), 0.0);
}

TEST_F(IfcModel, HouseClassifications) {
    load(example("house.ifc"));
    viewer::Classification classes[2];
    // There is room for two, and the result 1 is the number found, so only classes[0] may be read.
    ASSERT_EQ(get_classifications(plugin, classes, 2), 1);
    EXPECT_EQ(std::u16string(classes[0].name), u"Uniformat");
    EXPECT_EQ(std::u16string(classes[0].edition), u"2010");
    EXPECT_EQ(get_classification_references(plugin, u"Uniformat - 2010", nullptr, 0), 7);
    // The name alone does not match when the classification has an edition; the key must be whole.
    EXPECT_EQ(get_classification_references(plugin, u"Uniformat", nullptr, 0), 0);

    viewer::ClassificationReference r;
    // Follows the parents 603, 602, 601, 600. The last one is the classification itself, so the
    // reference lookup refuses 600 and the classification lookup accepts it. A caller climbing the
    // chain can stop at the first handle that is no reference.
    ASSERT_TRUE(get_classification_reference_data(plugin, 603, &r));
    EXPECT_EQ(std::u16string(r.identification), u"B2010");
    EXPECT_EQ(std::u16string(r.name), u"Exterior Walls");
    // The parent chain up to the classification.
    EXPECT_EQ(r.parent, 602u);
    ASSERT_TRUE(get_classification_reference_data(plugin, 602, &r));
    EXPECT_EQ(r.parent, 601u);
    ASSERT_TRUE(get_classification_reference_data(plugin, 601, &r));
    EXPECT_EQ(r.parent, 600u);
    EXPECT_FALSE(get_classification_reference_data(plugin, 600, &r));
    viewer::Classification c;
    EXPECT_TRUE(get_classification_data(plugin, 600, &c));
    EXPECT_FALSE(get_classification_data(plugin, 603, &c));

    viewer::ClassificationReference refs[2];
    ASSERT_EQ(get_object_classification_references(plugin, id(140), refs, 2), 1);
    EXPECT_EQ(std::u16string(refs[0].identification), u"B3010");
}

// Relations are applied in file order, and the first to give an object a parent wins. #12 puts the
// wall W under storey A, so the claim of #13 for storey B is dropped; #10 puts the site under the
// project, so #15 cannot move it below the opening.
TEST_F(IfcModel, TreeKeepsFirstParentsAndNotesWhatItCannotPlace) {
    auto warnings = loadText(treeFile);
    // The names come in tree order: the opening O follows its wall before storey B is reached. The
    // beam without a parent and both loop beams are kept, and only the unknown entity #8 is
    // missing.
    EXPECT_EQ(names(host().model.allIds()), (std::vector<std::u16string>{u"P", u"S", u"A", u"W", u"O", u"B",
                                                                         u"Orphan", u"Loop 1", u"Loop 2"}));
    EXPECT_EQ(host().model.find(id(5))->parent, id(3));
    EXPECT_EQ(host().model.find(id(2))->parent, id(1));
    EXPECT_EQ(children(pelorin::AllObjectsId).front(), id(1));
    EXPECT_TRUE(mentions(warnings, ":18: #12: refers to #77, which does not exist")) << warnings.size();
    EXPECT_TRUE(mentions(warnings, ":15: #8: IFCFOOBAR is no product of IFC4: 1 instance left out"));
    // #22 has already put #21 under #20. Accepting #23 would close the circle, and a walk up the
    // parents would never end.
    EXPECT_TRUE(mentions(warnings, ":25: #23: would make #20 its own ancestor"));
}

// Builds a single chain of 100000 objects, each inside the one before. Loading must not recurse
// once per level, or the call stack would run out long before the end.
TEST_F(IfcModel, DeepTreeLoadsWithoutExhaustingTheStack) {
    constexpr int Depth = 100000;
    std::string data = "#1=IFCPROJECT('p',$,'P',$,$,$,$,$,$);\n";
    for (int i = 2; i <= Depth; ++i)
        data += "#" + std::to_string(i) + "=IFCBUILDINGELEMENTPROXY('x',$,'E',$,$,$,$,$,$);\n";
    // The relations are numbered from Depth + 1 upwards, clear of the objects 1 to Depth. Relation
    // Depth + i puts object i + 1 under object i.
    for (int i = 1; i < Depth; ++i)
        data += "#" + std::to_string(Depth + i) + "=IFCRELAGGREGATES('r',$,$,$,#" + std::to_string(i) +
                ",(#" + std::to_string(i + 1) + "));\n";
    EXPECT_TRUE(loadText(data).empty());
    EXPECT_EQ(host().model.size(), size_t(Depth));
    // The deepest object still hangs on its direct neighbour, so the chain was neither cut nor
    // flattened.
    EXPECT_EQ(host().model.find(id(Depth))->parent, id(Depth - 1));
}

// The main check is that the load and the queries return at all. Following either reference
// without noticing the repetition would never end.
TEST_F(IfcModel, ReferenceLoopsEndWithoutAnswer) {
    // A unit converted from itself, and a profile usage that names itself as its set.
    loadText("#1=IFCPROJECT('p',$,'P',$,$,$,$,$,#4);\n"
             "#2=IFCMEASUREWITHUNIT(IFCLENGTHMEASURE(2.),#3);\n"
             "#3=IFCCONVERSIONBASEDUNIT(*,.LENGTHUNIT.,'loop',#2);\n"
             "#4=IFCUNITASSIGNMENT((#3));\n"
             "#5=IFCBEAM('b',$,'B',$,$,$,$,$,$);\n"
             "#6=IFCMATERIALPROFILESETUSAGE(#6,$,$);\n"
             "#7=IFCRELASSOCIATESMATERIAL('r',$,$,$,(#5),#6);\n"
             "#8=IFCPROPERTYSINGLEVALUE('L',$,IFCLENGTHMEASURE(1.),$);\n"
             "#9=IFCPROPERTYSET('s',$,'S',$,(#8));\n"
             "#10=IFCRELDEFINESBYPROPERTIES('r',$,$,$,(#5),#9);\n");
    // #6 names itself where a profile set must stand, so no material is ever reached and the list
    // is empty.
    EXPECT_TRUE(materials(id(5)).empty());
    // The unit has no usable conversion factor, but its name is known without one and is still
    // given.
    EXPECT_EQ(std::string(property(id(5), u"S", u"L").unit), "loop");
}

// Changes made while the program runs are laid over the loaded properties. They must be visible in
// later queries, replace a property of the same name and raise no event.
TEST_F(IfcModel, RuntimePropertiesOverlayWithoutEvents) {
    load(example("house.ifc"));
    // Drops the "load" event, so the check further down sees only what the changes themselves
    // would raise.
    events().clear();
    viewer::PropertyTarget target{id(100), u"Metrolis", u"Quantity"};
    viewer::PropertyNewValue value{u"Quantity", 0, 1, u"", 12.5, "m3"};
    add_or_change_object_property(plugin, &target, &value);
    value.numberValue = 13.0;
    // The second write goes to the same object, set and name, so 13.0 replaces 12.5 and adds no
    // record.
    add_or_change_object_property(plugin, &target, &value);
    viewer::PropertyTarget code{id(100), u"Metrolis", u"Code"};
    viewer::PropertyNewValue text{u"Code", 0, 0, u"A-1", 0, nullptr};
    add_or_change_object_property(plugin, &code, &text);
    // The set did not exist on the wall. It is created by the first write and stands after the
    // loaded sets.
    EXPECT_EQ(setNames(id(100)).back(), u"Metrolis");
    EXPECT_DOUBLE_EQ(property(id(100), u"Metrolis", u"Quantity").numberValue, 13.0);
    EXPECT_EQ(std::u16string(property(id(100), u"Metrolis", u"Code").textValue), u"A-1");
    // Kept as a base line: the two further properties below must raise this count by exactly two.
    auto records = properties(id(100));
    EXPECT_EQ(std::u16string(records.back().name), u"Code"); // new ones are appended, old ones replaced
    EXPECT_TRUE(events().empty());

    // Names match whole: one that begins with another's, or holds it before a zero, is a property of its own.
    viewer::PropertyTarget longer{id(100), u"Metrolis", u"Quantity total"};
    // The value still holds the name "Quantity", but the target says "Quantity total". The target
    // chooses the property, so a new one is made and the old 13.0 stays.
    add_or_change_object_property(plugin, &longer, &value);
    // The view is built with its length of 5, so the zero belongs to the name; built from the
    // literal alone it would end at "Code". The model is called directly because a zero-terminated
    // name could not carry this.
    host().model.changeProperty(id(100), u"Metrolis", std::u16string_view(u"Code\0", 5), viewer::ValueText,
                                u"B-2", 0, "");
    EXPECT_EQ(properties(id(100)).size(), records.size() + 2);
    EXPECT_DOUBLE_EQ(property(id(100), u"Metrolis", u"Quantity").numberValue, 13.0);
    EXPECT_EQ(std::u16string(property(id(100), u"Metrolis", u"Code").textValue), u"A-1");
}

// Measures six walls with each kind in turn and reads the result back through the plug-in
// functions. Entries follow the selection, one per object that has the quantity.
TEST_F(IfcModel, MeasuresTheSelectionFromQuantities) {
    load(example("house.ifc"));
    host().selectIds(host().model.idsOfType(u"IfcWall"));
    // Selecting may raise events of its own, so they are dropped before the measurements are
    // counted.
    events().clear();
    struct Case {
        const char* kind;
        uint32_t code;
        std::vector<double> values;
    } cases[] = {
        {"volume", 0, {6.3, 4.608, 6.3, 4.608, 6.0, 6.0}},
        {"area", 1, {21, 15.36, 21, 15.36, 20, 20}},
        {"length", 2, {8, 6, 8, 6, 8, 8}},
        {"count", 7, {1, 1, 1, 1, 1, 1}},
        {"9", 9, {}},
        // Kinds without a name measure the quantity of the named kind they fall under, or nothing.
        {"11", 11, {21, 15.36, 21, 15.36, 20, 20}},
        {"20", 20, {8, 6, 8, 6, 8, 8}},
        {"21", 21, {}},
    };
    for (const Case& c : cases) {
        auto kind = pelorin::measureKindNamed(c.kind);
        ASSERT_TRUE(kind);
        pelorin::measureSelection(host(), *kind);
        // Starts with the low byte 0 and the other bits set. Only the low byte is compared with
        // the kind, so the check does not depend on what the upper bytes hold afterwards.
        uint32_t word = 0xFFFFFF00;
        get_measure(plugin, &word);
        EXPECT_EQ(word & 0xFF, c.code);
        ASSERT_EQ(get_measure_count(plugin), int32_t(c.values.size())) << c.kind;
        for (int32_t i = 0; i < int32_t(c.values.size()); ++i) {
            // Two calls are needed: the first, with a null buffer, returns the size of the entry,
            // and the second fills a buffer of that size together with the state.
            int32_t size = get_detailed_measure_state(plugin, i, nullptr, 0, nullptr);
            std::vector<uint8_t> buffer(static_cast<size_t>(size));
            viewer::MeasureState state{};
            EXPECT_EQ(get_detailed_measure_state(plugin, i, buffer.data(), size, &state), size);
            // Lengths are measured in metres although the property is in millimetres: 8000 mm
            // comes back as 8.
            EXPECT_NEAR(state.value, c.values[size_t(i)], 1e-9) << c.kind << " " << i;
            EXPECT_EQ(state.objectId, host().selectedIds()[size_t(i)]);
        }
    }
    // Every measurement raises one event, including those of kinds 9 and 21 that find nothing, so
    // listeners learn that the old result is gone.
    EXPECT_EQ(events(), std::vector<std::string>(std::size(cases), "measure"));
    // Several codes can share a name: 16 reads "area" as 1 does. A code without a name is shown as
    // "kind" and its number.
    EXPECT_EQ(pelorin::measureKindName(16), "area");
    EXPECT_EQ(pelorin::measureKindName(21), "kind 21");
    EXPECT_FALSE(pelorin::measureKindNamed("weight"));
    // Codes are compared through one byte above. 300 does not fit there: its low byte would be 44,
    // a different kind.
    EXPECT_FALSE(pelorin::measureKindNamed("300"));

    // Objects without the quantity give no entry.
    host().selectIds({id(52), id(130)});
    pelorin::measureSelection(host(), 0);
    ASSERT_EQ(get_measure_count(plugin), 1);
    viewer::MeasureState state{};
    // The state is filled even without a buffer for the details, so a caller that needs only the
    // value and the objects can skip the size query.
    get_detailed_measure_state(plugin, 0, nullptr, 0, &state);
    EXPECT_EQ(state.objectId, id(130));
}

// Entries as a script gives them, for measurements that the selection cannot express: several entries
// of one object, and a length's second object.
TEST_F(IfcModel, TakesExplicitMeasureEntries) {
    // The form is object=value, with an optional :object for the second one. The whole text must
    // fit: a trailing unit, an empty part, a sign before the object or a colon with nothing after
    // it is refused, and no part of it is used.
    struct Case {
        const char* text;
        bool valid;
        double value;
        uint64_t object, second;
    } cases[] = {
        {"5=2.5", true, 2.5, 5, 0}, {"5=4:7", true, 4.0, 5, 7}, {"12=-1e3", true, -1000.0, 12, 0},
        {"5", false, 0, 0, 0},      {"=2", false, 0, 0, 0},     {"5=", false, 0, 0, 0},
        {"5=2:", false, 0, 0, 0},   {"5=2:x", false, 0, 0, 0},  {"x=2", false, 0, 0, 0},
        {"5=2.5m", false, 0, 0, 0}, {"-5=2", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto entry = pelorin::measureEntryNamed(c.text);
        ASSERT_EQ(entry.has_value(), c.valid);
        if (!entry)
            continue;
        // Compared exactly: 2.5, 4 and -1000 all have exact binary forms, so no tolerance is
        // needed.
        EXPECT_EQ(entry->value, c.value);
        EXPECT_EQ(entry->objectId, c.object);
        EXPECT_EQ(entry->secondObjectId, c.second);
    }
    events().clear();
    // Both entries belong to object 5 and both must be kept, not merged. The test loads no model,
    // so the numbers are taken as given and not looked up.
    pelorin::setMeasurement(host(), 2,
                            {*pelorin::measureEntryNamed("5=4:7"), *pelorin::measureEntryNamed("5=1")});
    EXPECT_EQ(events(), std::vector<std::string>{"measure"});
    ASSERT_EQ(get_measure_count(plugin), 2);
    viewer::MeasureState state{};
    int32_t size = get_detailed_measure_state(plugin, 0, nullptr, 0, nullptr);
    std::vector<uint8_t> detail(size_t(size), 0);
    get_detailed_measure_state(plugin, 0, detail.data(), size, &state);
    EXPECT_EQ(state.value, 4.0);
    EXPECT_EQ(state.objectId, 5u);
    EXPECT_EQ(state.secondObjectId, 7u);
}

// The house is loaded first so that there is something to lose. Each failed load must report its
// reason and leave the objects and events as they were.
TEST_F(IfcModel, FilesThatCannotBeReadLeaveTheModelAlone) {
    load(example("house.ifc"));
    events().clear();
    struct Case {
        std::string text;
        std::string message;
    } cases[] = {
        {"hello", "model.ifc:1: not a STEP file"},
        {ifcText("#1=IFCPROJECT('p',$,'P',$,$,$,$,$,$);\n", "IFC2X2_FINAL"),
         "model.ifc:5: unsupported schema 'IFC2X2_FINAL'"},
        {"ISO-10303-21;\nHEADER;\nENDSEC;\nDATA;\nENDSEC;\nEND-ISO-10303-21;\n", "names no schema"},
    };
    for (const Case& c : cases) {
        std::string error;
        std::vector<std::string> warnings;
        EXPECT_FALSE(pelorin::loadModelFile(host(), write("model.ifc", c.text), error, warnings));
        // Searched as a part of the error, since the text begins with the folder that the file was
        // written to.
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    std::string error;
    std::vector<std::string> warnings;
    EXPECT_FALSE(pelorin::loadModelFile(host(), (folder / "missing.ifc").string(), error, warnings));
    EXPECT_NE(error.find("cannot open"), std::string::npos);
    EXPECT_EQ(host().model.size(), 20u);
    // No "clear" was raised, which shows that a file is found readable before the old model is
    // dropped.
    EXPECT_TRUE(events().empty());
}

TEST_F(IfcModel, DamagedFileLoadsWhatCanBeRead) {
    std::string house = testing_support::readFile(example("house.ifc"));
    // Cut inside the quantity sets: the tree and the first sets are there.
    std::string cut = house.substr(0, house.find("#404="));
    // Everything from #404 on is missing, including the end marks. The load still succeeds, with a
    // warning in place of an error.
    auto warnings = load(write("cut.ifc", cut));
    EXPECT_TRUE(mentions(warnings, "truncated"));
    EXPECT_EQ(host().model.size(), 20u);
    EXPECT_EQ(std::u16string(property(id(100), u"Pset_WallCommon", u"FireRating").textValue), u"REI 90");

    std::string damaged = house;
    // The 13 characters replaced are exactly "#102=IFCWALL(". The added comma stands where the
    // first attribute must begin, so this one instance cannot be parsed.
    damaged.replace(damaged.find("#102=IFCWALL("), 13, "#102=IFCWALL(,");
    warnings = load(write("damaged.ifc", damaged));
    EXPECT_TRUE(mentions(warnings, "#102: unexpected character ','"));
    EXPECT_EQ(host().model.find(id(102)), nullptr);
    // One object fewer than the 20 of the house: the damage stays with #102 and the instances
    // after it are still read.
    EXPECT_EQ(host().model.size(), 19u);
}

// Damages two instances of different use, a geometry point and a property set, to show that
// parsing on demand reports only the one that the model needs.
TEST_F(IfcModel, DamageIsReportedWhereTheModelReadsIt) {
    std::string house = testing_support::readFile(example("house.ifc"));
    load(example("house.ifc"));
    size_t objects = host().model.size();
    // Geometry that no answer of the host reads is left unparsed, its damage unreported; a property set
    // that the wall's type gives is read, and its damage reported with its line.
    std::string damaged = house;
    damaged.replace(damaged.find("#20=IFCCARTESIANPOINT((0.,"), 26, "#20=IFCCARTESIANPOINT((0.,,");
    // The lone '.' opens an enumeration value that is never properly closed, so the instance is
    // skipped.
    damaged.replace(damaged.find("#310=IFCPROPERTYSET("), 20, "#310=IFCPROPERTYSET(.");
    auto warnings = load(write("damaged.ifc", damaged));
    EXPECT_FALSE(mentions(warnings, "#20:"));
    EXPECT_TRUE(mentions(warnings, ":63: #310: bad enumeration, instance skipped"));
    // The relation to #310 still points at an instance that the file has. Being damaged is not the
    // same as being absent, and only the damage may be reported.
    EXPECT_FALSE(mentions(warnings, "does not exist"));
    EXPECT_EQ(host().model.size(), objects);
    auto sets = setNames(id(100));
    // The wall loses the whole set, with no empty set left in its place.
    EXPECT_EQ(std::find(sets.begin(), sets.end(), u"Pset_WallCommon"), sets.end());
}

TEST_F(IfcModel, LargeFilesParsedAheadOnThreadsReportDamageOnlyWhereRead) {
    // Enough instances that what the model reads is parsed ahead on several threads: the same model and
    // the same messages as a small file, however the instances are shared out.
    std::string house = testing_support::readFile(example("house.ifc"));
    house.replace(house.find("#310=IFCPROPERTYSET("), 20, "#310=IFCPROPERTYSET(.");
    // The small file and the large one are written under the same name, so their messages carry
    // the same path and can be compared word for word.
    auto small = load(write("model.ifc", house));
    auto sets = setNames(id(100));
    size_t objects = host().model.size();
    std::string padding;
    // Instance 900000 + 20000, that is #920000, gets a damaged value. Nothing refers to the
    // padding, so this damage must stay unreported even if a thread has parsed it ahead.
    for (int i = 0; i < 40000; ++i)
        padding += "#" + std::to_string(900000 + i) + "=IFCPROPERTYSINGLEVALUE('P" + std::to_string(i) +
                   (i == 20000 ? "',$,IFCLABEL(,),$);\n" : "',$,IFCLABEL('v'),$);\n");
    std::string large = house;
    // Searched from the end, because the header has an ENDSEC of its own. The padding goes behind
    // all other data, so the earlier instances keep their line numbers.
    large.insert(large.rfind("ENDSEC;"), padding);
    auto warnings = load(write("model.ifc", large));
    // Compares the number, text and order of the warnings, so messages must not depend on which
    // thread finishes first.
    EXPECT_EQ(warnings, small);
    EXPECT_TRUE(mentions(warnings, "#310: bad enumeration, instance skipped"));
    EXPECT_FALSE(mentions(warnings, "#920000"));
    EXPECT_EQ(setNames(id(100)), sets);
    EXPECT_EQ(host().model.size(), objects);
}

TEST_F(IfcModel, ScriptListsTypesSelectsAndShowsColours) {
    load(example("house.ifc"));
    // The runner needs an input stream, but commands are handed over one by one with execute(), so
    // this one stays empty.
    std::istringstream none;
    std::ostringstream out, err;
    pelorin::ScriptRunner runner(none, out, err);
    // The plug-in hands over 0xAABBGGRR (red 0x99); the script shows 0xAARRGGBB, as its help says.
    set_object_color(plugin, id(140), 0xFF336699, false);
    EXPECT_TRUE(runner.execute("objects ifcwindow"));
    // Listing a type without objects succeeds and prints nothing, whereas asking for an unknown
    // object below fails.
    EXPECT_TRUE(runner.execute("objects IfcNothing"));
    EXPECT_TRUE(runner.execute("select type IfcSlab"));
    EXPECT_TRUE(runner.execute("colors"));
    EXPECT_FALSE(runner.execute("properties 1"));
    // An object id is the instance number plus 2^32: #110 becomes 4294967296 + 110 = 4294967406.
    // In the colour the red and blue bytes change places: 0xFF336699 is shown as 0xFF996633.
    EXPECT_EQ(out.str(), "4294967406\tIfcWindow\tWindow Living\n"
                         "4294967407\tIfcWindow\tWindow Kitchen\n"
                         "4294967436\t0xFF996633\n");
    EXPECT_EQ(host().selectedIds(), (std::vector<uint64_t>{id(130), id(131)}));
    EXPECT_NE(err.str().find("no object 1"), std::string::npos) << err.str();
}

// Starts from a selection of one window and adds to it through the plug-in function, with an
// unknown id in the middle and then with a null list.
TEST_F(IfcModel, SelectManyAddsKnownObjectsAndTheScriptShowsTheSelection) {
    load(example("house.ifc"));
    std::istringstream none;
    std::ostringstream out, err;
    pelorin::ScriptRunner runner(none, out, err);
    EXPECT_TRUE(runner.execute("select 4294967406"));
    // 77 is no object of the house; it is passed over, and 130 after it is still added.
    const uint64_t ids[] = {id(131), 77, id(130)};
    select_many(plugin, ids, 3, 2);
    // A null list is ignored whatever count comes with it.
    select_many(plugin, nullptr, 5, 2);
    EXPECT_TRUE(runner.execute("selection"));
    // The listing follows the tree and not the order of selecting: slab 130 is the storey's first
    // child, then comes window 110, then slab 131 of the floor above. The current object is 130,
    // the last one added.
    EXPECT_EQ(out.str(), "4294967426\tIfcSlab\tGround Slab\n"
                         "4294967406\tIfcWindow\tWindow Living\n"
                         "4294967427\tIfcSlab\tUpper Floor Slab\n"
                         "current 4294967426\n");
    EXPECT_EQ(host().calls.back().name, "select_many");
}

namespace {

// Built from the source directory known at compile time, so the tests find their files from any
// working directory.
std::string fixture(const char* name) {
    return std::string(METROLIS_SOURCE_DIR) + "/tests/platform/pelorin/ifc/" + name;
}

struct TypeCount {
    std::u16string type;
    size_t count;
};

// Counts include subtypes, as idsOfType does, so one object may count under several of the given
// types.
void expectCounts(const std::vector<TypeCount>& counts, const char* file) {
    for (const TypeCount& c : counts)
        EXPECT_EQ(host().model.idsOfType(c.type).size(), c.count) << file << ": " << win::toUtf8(c.type);
}

} // namespace

// Written in a Japanese code page: \S\' is "§" in the header and in names, and ends no string.
TEST_F(IfcModel, SectionSignAfterTheUpperHalfDirectiveLosesNothing) {
    auto warnings = load(fixture("section_sign.ifc"));
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    EXPECT_EQ(host().model.size(), 8u);
    expectCounts({{u"IfcWallStandardCase", 2}, {u"IfcSlab", 1}, {u"IfcWindow", 1}, {u"IfcBuildingStorey", 1}},
                 "section_sign.ifc");
    // The directive adds 128 to the code of the next character: the apostrophe 0x27 becomes 0xA7,
    // the section sign. A reader that took this apostrophe for the end of the string would lose
    // the rest of the instance.
    EXPECT_EQ(std::u16string(host().model.find(id(1))->name), u"Plan \u00A71");
    EXPECT_EQ(std::u16string(host().model.find(id(4))->name), u"1F \u00A73");
    EXPECT_EQ(std::u16string(host().model.find(id(11))->name), u"Wall \u00A75");
    // Holds both cases in one string: an apostrophe that is text and one that belongs to the
    // directive.
    EXPECT_EQ(std::u16string(host().model.find(id(11))->description), u"It's \u00A75");
    EXPECT_EQ(std::u16string(property(id(10), u"Pset_WallCommon", u"Reference").textValue), u"\u00A76-A");
}

// Each file holds products of the families the schema has beyond the common building elements; every one
// is an object under the supertypes of that file's own schema.
TEST_F(IfcModel, EveryProductTypeOfTheFilesSchemaIsAnObject) {
    struct Case {
        const char* file;
        // One more than the count of IfcProduct in each table, since the project is an object but
        // no product: 13 to 12, 15 to 14 and 15 to 14.
        size_t objects;
        std::vector<TypeCount> counts;
    } cases[] = {
        {"families_ifc2x3.ifc",
         13,
         {{u"IfcBuildingElementComponent", 2}, // the part and the bar, as IFC2X3 places them
          {u"IfcBuildingElementPart", 1},
          {u"IfcBuildingElement", 2},
          {u"IfcFastener", 2}, // with the mechanical fastener
          {u"IfcElementComponent", 2},
          {u"IfcFlowController", 1},
          {u"IfcElectricDistributionPoint", 1},
          {u"IfcElectricalElement", 1},
          {u"IfcEdgeFeature", 1},
          {u"IfcStructuralItem", 3},
          {u"IfcStructuralMember", 2},
          {u"IfcProduct", 12}}},
        {"families_ifc4.ifc",
         15,
         {{u"IfcEnergyConversionDevice", 1},
          {u"IfcFlowController", 1},
          {u"IfcFlowMovingDevice", 1},
          {u"IfcFlowStorageDevice", 1},
          {u"IfcFlowTerminal", 2},
          {u"IfcFlowTreatmentDevice", 1},
          {u"IfcDistributionFlowElement", 7},
          {u"IfcElementComponent", 1},
          {u"IfcBuildingElementComponent", 0}, // no IFC4 entity
          {u"IfcStructuralItem", 3},
          {u"IfcStructuralConnection", 1},
          {u"IfcStructuralActivity", 1},
          {u"IfcProduct", 14}}},
        {"track_ifc4x3.ifc",
         15,
         {{u"IfcTrackElement", 2},
          {u"IfcRail", 2},
          {u"IfcCourse", 1},
          {u"IfcSignal", 1},
          {u"IfcKerb", 1},
          {u"IfcBuiltElement", 6},
          {u"IfcRailway", 1},
          {u"IfcRoad", 1},
          {u"IfcFacility", 2},
          {u"IfcFacilityPart", 1},
          {u"IfcSpatialStructureElement", 4},
          {u"IfcAlignment", 1},
          {u"IfcLinearElement", 2},
          {u"IfcPositioningElement", 1},
          {u"IfcProduct", 14}}},
    };
    for (const Case& c : cases) {
        auto warnings = load(fixture(c.file));
        EXPECT_EQ(host().model.size(), c.objects) << c.file;
        // Supertypes are checked through their sums. In the IFC4 file the flow devices and
        // terminals 1+1+1+1+2+1 make the 7 of IfcDistributionFlowElement; in the track file two
        // track elements, two rails, a course and a kerb make the 6 of IfcBuiltElement.
        expectCounts(c.counts, c.file);
        // The IFC4 file holds entities that its schema does not know, so it does warn; the next
        // test checks those warnings.
        if (std::string(c.file) != "families_ifc4.ifc") {
            EXPECT_TRUE(warnings.empty()) << c.file << ": " << warnings.front();
        }
    }
}

// Aggregated type objects and nested tasks are what IFC4 allows: no warning. Two rails and a vehicle of
// IFC4X3 in an IFC4 file are no products of IFC4: one warning per entity, with its count.
TEST_F(IfcModel, OnlyWhatTheSchemaDoesNotKnowIsReportedOncePerEntity) {
    auto warnings = load(fixture("families_ifc4.ifc"));
    ASSERT_EQ(warnings.size(), 2u) << warnings.front();
    EXPECT_TRUE(
        mentions(warnings, "families_ifc4.ifc:21: #18: IFCRAIL is no product of IFC4: 2 instances left out"))
        << warnings[0];
    // Known by the material it is given, though nothing contains it.
    EXPECT_TRUE(mentions(warnings, "families_ifc4.ifc:39: #50: IFCVEHICLE is no product of IFC4: 1 instance"))
        << warnings[1];
    EXPECT_EQ(host().model.find(id(18)), nullptr);

    // A type where a spatial element must stand breaks the schema; an entity that is no object
    // definition at all is no product either.
    warnings = loadText(
        "#1=IFCPROJECT('p',$,'P',$,$,$,$,$,$);\n#2=IFCWALLTYPE('t',$,'T',$,$,$,$,$,$,.SOLIDWALL.);\n"
        "#3=IFCWALL('w',$,'W',$,$,$,$,$,$);\n#4=IFCRELCONTAINEDINSPATIALSTRUCTURE('r',$,$,$,(#3),#2);\n"
        "#5=IFCPROPERTYSET('s',$,'S',$,());\n#6=IFCRELAGGREGATES('r',$,$,$,#5,(#3));\n");
    EXPECT_EQ(warnings.size(), 2u);
    // The type is an entity the schema knows, so the message is about its role in the relation.
    // The property set on the next line is reported as no product, with its count.
    EXPECT_TRUE(mentions(warnings, ":11: #4: relates #2 (IFCWALLTYPE), which is not an object"));
    EXPECT_TRUE(mentions(warnings, ":12: #5: IFCPROPERTYSET is no product of IFC4: 1 instance left out"));
}

// Checks that IFC4X3 names, parents, quantities and classifications arrive through the same calls
// as those of the older schemas.
TEST_F(IfcModel, RailwayFileOfIfc4x3ReadsAsIfc4Does) {
    EXPECT_TRUE(load(fixture("track_ifc4x3.ifc")).empty());
    EXPECT_EQ(host().model.find(id(13))->parent, id(12)); // track part in the railway
    EXPECT_EQ(host().model.find(id(32))->parent, id(13)); // rail in the track part
    EXPECT_EQ(host().model.find(id(17))->parent, id(16)); // segment nested in the layout
    EXPECT_EQ(std::u16string(host().model.find(id(35))->entity), u"IfcSignal"); // the schema's spelling
    EXPECT_EQ(std::u16string(host().model.find(id(32))->tag), u"R1");
    EXPECT_EQ(std::u16string(property(id(32), u"Pset_RailTypeA", u"RailProfile").textValue), u"60E1");
    EXPECT_DOUBLE_EQ(property(id(34), u"Qto_CourseBaseQuantities", u"NetVolume").numberValue, 12.5);
    // The quantity shown as a property also becomes the volume of the object itself.
    EXPECT_DOUBLE_EQ(host().model.find(id(34))->volume, 12.5);
    EXPECT_DOUBLE_EQ(property(id(30), u"Pset_TrackElementTypeSleeper", u"Length").numberValue, 2.6);
    EXPECT_EQ(materials(id(33)), (std::vector<std::pair<std::u16string, double>>{{u"Rail steel R260", 0.0}}));
    // The object holds instance numbers, 53 for #53, and not object ids. They are copied into a
    // vector only to be compared.
    const auto& references = host().model.find(id(31))->classificationReferences;
    EXPECT_EQ(std::vector<uint32_t>(references.begin(), references.end()), std::vector<uint32_t>{53});
}

TEST_F(IfcModel, SchemasAreKnownByTheirWholeName) {
    // The warning column has three meanings: null for a schema that is refused, an empty text for
    // one read silently, and a text for one read with that warning.
    struct Case {
        const char* schema;
        const char* warning; // null: refused
    } cases[] = {
        {"IFC4X3_ADD2", ""},     {"ifc4x3", ""},
        {"IFC2X3", ""},          {"IFC4RC4", "the schema IFC4RC4 is read as IFC4"},
        {"IFC4X3_RC2", nullptr}, {"IFC4X", nullptr},
        {"IFC5", nullptr},       {"IFC2X3_DRAFT", nullptr},
    };
    for (const Case& c : cases) {
        std::string error;
        std::vector<std::string> warnings;
        // Matching by prefix would let IFC4X, IFC4X3_RC2 and IFC2X3_DRAFT through. Upper and lower
        // case are alike, as "ifc4x3" shows.
        bool loaded = pelorin::loadModelFile(
            host(), write("model.ifc", ifcText("#1=IFCPROJECT('p',$,'P',$,$,$,$,$,$);\n", c.schema)), error,
            warnings);
        EXPECT_EQ(loaded, c.warning != nullptr) << c.schema;
        if (!c.warning) {
            EXPECT_NE(error.find("model.ifc:5: unsupported schema '" + std::string(c.schema) +
                                 "' (IFC2X3, IFC4 and IFC4X3_ADD2 are read)"),
                      std::string::npos)
                << error;
        } else if (*c.warning) {
            EXPECT_TRUE(mentions(warnings, std::string("model.ifc:5: ") + c.warning)) << c.schema;
        } else {
            EXPECT_TRUE(warnings.empty()) << c.schema;
        }
    }
}

// Ids are found through a flat table that grows while objects are added: ids that share their low bits,
// ids far apart and ids added under a parent must all be found after it grew, and an id used twice is
// refused without losing the first object.
TEST(ModelIds, FoundAfterTheTableGrowsAndRefusedTwice) {
    auto spec = [](uint64_t id, std::u16string name, uint64_t parent = 0) {
        pelorin::ObjectSpec s;
        s.id = id;
        s.name = std::move(name);
        s.parent = parent;
        return s;
    };
    pelorin::Model model;
    std::vector<uint64_t> ids;
    // Shifted by 20, these ids are all 0 in their low 20 bits. A table that took its slot from the
    // low bits alone would put all 300 in one place.
    for (uint64_t i = 1; i <= 300; ++i)
        ids.push_back(i << 20); // the same low bits
    for (uint64_t i = 2; i < 200; ++i)
        ids.push_back(i);
    ids.push_back(uint64_t(1) << 62);
    // Each third object is a root; the others hang on the object at half their position. That
    // parent is already in the model, since i / 2 is less than i for each i above 0.
    for (size_t i = 0; i < ids.size(); ++i)
        model.add(spec(ids[i], u"o", i % 3 ? ids[i / 2] : 0));
    ASSERT_EQ(model.size(), ids.size());
    for (uint64_t id : ids) {
        ASSERT_NE(model.find(id), nullptr) << id;
        EXPECT_EQ(model.find(id)->id, id);
    }
    // Ids just outside the added ranges, and one with the same low bits as the first 300. A search
    // for an absent id must end and must not settle for a neighbour.
    for (uint64_t missing : {uint64_t(0), uint64_t(1), uint64_t(200), uint64_t(301) << 20})
        EXPECT_EQ(model.find(missing), nullptr) << missing;
    // 5 << 20 was added in the first loop. The refusal must come before anything is changed: the
    // size and the old name are checked afterwards.
    EXPECT_THROW(model.add(spec(5 << 20, u"again")), std::invalid_argument);
    EXPECT_EQ(model.size(), ids.size());
    EXPECT_EQ(model.find(5 << 20)->name, std::u16string_view(u"o"));
    // The table must move together with the objects, so that lookups in the new model find them.
    pelorin::Model moved = std::move(model);
    EXPECT_EQ(moved.find(ids.back())->id, ids.back());
    moved.clear();
    EXPECT_EQ(moved.find(ids.front()), nullptr);
    // An id of 0 asks the model to choose one. After clear() the numbering starts again at 2,
    // whatever large ids were there before.
    EXPECT_EQ(moved.add(spec(0, u"new")), 2u);
}

// The model's order is a pre-order of the tree however the objects were added: in that order, as a
// loader adds them, or with later objects under earlier ones, as a test or a second file may.
TEST(ModelOrder, IsThePreorderOfTheTreeHoweverObjectsWereAdded) {
    // The reference to compare with: a walk over roots and children with a stack of its own.
    // Children are pushed in reverse so that the first is taken next. It reads the model's own
    // links, so it checks the order and not where an object with an unknown parent was put.
    auto preorder = [](const pelorin::Model& model) {
        std::vector<uint64_t> ids, stack(model.roots().rbegin(), model.roots().rend());
        while (!stack.empty()) {
            uint64_t id = stack.back();
            stack.pop_back();
            ids.push_back(id);
            const auto& children = model.find(id)->children;
            stack.insert(stack.end(), children.rbegin(), children.rend());
        }
        return ids;
    };
    using Adds = std::vector<std::pair<uint64_t, uint64_t>>; // id, parent (0: a root)
    Adds deep;
    // A hundred objects, 10 to 109, each under the one before; only 10 is a root.
    for (uint64_t id = 10; id < 110; ++id) // a chain deeper than the path looked along
        deep.push_back({id, id == 10 ? 0 : id - 1});
    Adds underTheTop = deep;
    // In both deep cases 200 comes last in the order, but here its parent is 99 levels above the
    // object added before it, and in the other case it is that very object.
    underTheTop.push_back({200, 10});
    Adds underTheLast = deep;
    underTheLast.push_back({200, 109});
    const struct {
        const char* name;
        Adds adds;
    } cases[] = {
        {"made in order", {{2, 0}, {3, 2}, {4, 3}, {5, 3}, {6, 2}, {7, 0}, {8, 7}}},
        {"a child under an earlier sibling's subtree", {{2, 0}, {3, 2}, {4, 2}, {5, 3}}},
        {"a child of a finished root", {{2, 0}, {3, 0}, {4, 2}}},
        {"a parent that is not there", {{2, 0}, {3, 2}, {4, 99}, {5, 3}}},
        {"a deep chain, then a child under its top", underTheTop},
        {"a deep chain, then a child under its end", underTheLast},
    };
    for (const auto& c : cases) {
        pelorin::Model model;
        for (auto [id, parent] : c.adds) {
            pelorin::ObjectSpec spec;
            spec.id = id;
            spec.parent = parent;
            model.add(spec);
            // Checked after each addition, since a later one could repair an order that was wrong
            // for a while. With 2, 3 and 4 in place, adding 5 under 3 must turn 2 3 4 into 2 3 5
            // 4.
            std::vector<uint64_t> walked;
            model.forEachInOrder([&](const pelorin::Object& o) { walked.push_back(o.id); });
            ASSERT_EQ(walked, preorder(model)) << c.name << ", after " << id;
            ASSERT_EQ(model.allIds(), walked) << c.name;
        }
        // Clearing must also forget the remembered order and the last id; otherwise the new object
        // would not stand alone or would not get the id 2.
        model.clear();
        model.add(pelorin::ObjectSpec{});
        EXPECT_EQ(model.allIds(), std::vector<uint64_t>{2}) << c.name;
    }
}

// The properties the plug-ins change come back once each, in the order first changed, with the values
// they hold now, however many blocks they fill; replayed changes are kept when asked.
TEST(ModelChanges, EachPropertyComesBackOnceInTheOrderFirstChanged) {
    pelorin::Model model;
    std::vector<uint64_t> ids;
    for (int i = 0; i < 5000; ++i)
        ids.push_back(model.add(pelorin::ObjectSpec{}));
    const std::u16string names[] = {u"A", u"B", u"C", u"D", u"E", u"F", u"G", u"H", u"I", u"J", u"K", u"L"};
    EXPECT_TRUE(model.changedProperties.empty());
    for (uint64_t id : ids)
        for (const std::u16string& name : names)
            model.changeProperty(id, u"Metrolis", name, viewer::ValueReal, u"", double(id), "m");
    // B keeps its second place within each object although it is written again much later. Only
    // its kind, text, number and unit are replaced.
    for (uint64_t id : ids) // again, with new values: nothing more is kept
        model.changeProperty(id, u"Metrolis", u"B", viewer::ValueText, u"second", -1.0, "");
    // The objects have the ids 2 to 5001, so this change finds none and must leave no trace in the
    // list.
    model.changeProperty(12345, u"Metrolis", u"A", viewer::ValueReal, u"", 1.0, ""); // no such object
    // 5000 objects with 12 properties each make 60000 entries; the 5000 repeated writes add none.
    ASSERT_EQ(model.changedProperties.size(), ids.size() * std::size(names));
    size_t at = 0;
    for (const pelorin::PropertyChange& c : model.changedProperties) {
        // The writes ran object by object, so the position gives both parts: entry 13 is property
        // 13 % 12 = 1, "B", of object 13 / 12 = 1, the second one.
        const std::u16string& name = names[at % std::size(names)];
        ASSERT_EQ(c.object, ids[at / std::size(names)]) << at;
        ASSERT_EQ(c.setName, u"Metrolis");
        ASSERT_EQ(c.name, name);
        if (name == u"B") {
            ASSERT_EQ(c.kind, viewer::ValueText);
            ASSERT_EQ(c.text, u"second");
            ASSERT_EQ(c.number, -1.0);
            ASSERT_EQ(c.unit, "");
        } else {
            ASSERT_EQ(c.kind, viewer::ValueReal);
            ASSERT_EQ(c.number, double(c.object));
            ASSERT_EQ(c.unit, "m");
        }
        ++at;
    }
    EXPECT_EQ(at, model.changedProperties.size());

    // Changes set at once are kept only when asked, each property once.
    std::vector<pelorin::PropertyChange> replayed = {
        {ids[0], u"Other", u"X", viewer::ValueText, u"1", 0, ""},
        {ids[0], u"Other", u"X", viewer::ValueText, u"2", 0, ""},
        {ids[1], u"Metrolis", u"A", viewer::ValueReal, u"", 7, ""}};
    // Without the second argument the values are set but not recorded as changes, so the count
    // stays as it was.
    model.setProperties(replayed);
    EXPECT_EQ(model.changedProperties.size(), at);
    model.setProperties(replayed, true);
    // Three changes add one entry: X is new and given twice, and A of the second object was
    // recorded long before.
    ASSERT_EQ(model.changedProperties.size(), at + 1);
    // The list is walked to its end to reach the newest entry. It must hold "2", the later of the
    // two values for X.
    pelorin::PropertyChange last;
    for (const pelorin::PropertyChange& c : model.changedProperties)
        last = c;
    EXPECT_EQ(last.object, ids[0]);
    EXPECT_EQ(last.name, u"X");
    EXPECT_EQ(last.text, u"2");
    model.clear();
    EXPECT_TRUE(model.changedProperties.empty());
    EXPECT_EQ(model.changedProperties.begin(), model.changedProperties.end());
}

// Changes that break off a set's run (another object, another set, a property out of its set's order)
// still come back one by one in the order first changed.
TEST(ModelChanges, ChangesOfObjectsAndSetsInTurnComeBackInTheirOrder) {
    pelorin::Model model;
    // The model numbers the two objects 2 and 3, which is how they appear in the expected texts
    // below.
    uint64_t a = model.add(pelorin::ObjectSpec{}), b = model.add(pelorin::ObjectSpec{});
    // These values are set as a loader sets them. "Kept" is not written again and must not turn up
    // among the changes.
    pelorin::PropertySet& own = model.addPropertySet(a, u"Own");
    model.addText(own, u"Kept", u"as loaded");
    model.addText(own, u"Changed", u"as loaded");
    // Eight writes to seven properties: the seventh writes P of the first object again, so that
    // entry keeps its first place and gets no second one.
    const struct {
        uint64_t object;
        std::u16string set, name;
    } writes[] = {{a, u"Metrolis", u"P"}, {a, u"Metrolis", u"Q"},  {b, u"Metrolis", u"P"},
                  {a, u"Metrolis", u"R"}, {a, u"Own", u"Changed"}, {a, u"Other", u"S"},
                  {a, u"Metrolis", u"P"}, {b, u"Metrolis", u"Q"}};
    for (const auto& w : writes)
        model.changeProperty(w.object, w.set, w.name, viewer::ValueText, w.name + u"!", 0, "");
    std::vector<std::u16string> back;
    // One digit is enough for the id, since both ids are below 10.
    for (const pelorin::PropertyChange& c : model.changedProperties)
        back.push_back(std::u16string(1, char16_t(u'0' + c.object)) + u" " + std::u16string(c.setName) +
                       u" " + std::u16string(c.name) + u"=" + std::u16string(c.text));
    EXPECT_EQ(back, (std::vector<std::u16string>{u"2 Metrolis P=P!", u"2 Metrolis Q=Q!", u"3 Metrolis P=P!",
                                                 u"2 Metrolis R=R!", u"2 Own Changed=Changed!",
                                                 u"2 Other S=S!", u"3 Metrolis Q=Q!"}));
}

// The progress bar as the host draws it on a terminal: the caption, thirty cells, the percentage; a
// position outside 0 to 100 draws as the nearest end.
TEST(HostProgressBar, DrawsItsCaptionCellsAndPercentage) {
    // No terminal is needed: progressLine builds the text from the state alone.
    pelorin::ProgressState state;
    state.caption = u"Zählen";
    const struct {
        int32_t position;
        const char* line;
    } cases[] = {{0, "Zählen [                              ] 0%"},
                 {50, "Zählen [###############               ] 50%"},
                 {150, "Zählen [##############################] 100%"},
                 {-5, "Zählen [                              ] 0%"}};
    // Half of the thirty cells is fifteen marks at 50. At 150 and -5 both the cells and the
    // printed percentage are limited to 100 and 0.
    for (auto c : cases) {
        state.position = c.position;
        EXPECT_EQ(pelorin::Host::progressLine(state), c.line);
    }
}
