// Reading objects from Pelorin: the property and material iterators, the object records, the
// catalogue and material set, the report definition's scope and project objects.
#include "objects/info/Count_query.h"
#include "report/model/Exporter.h"
#include "rules/model/Predicate.h"
#include "tests/support/Model_fixture.h"

#include <cmath>
#include <cstring>

namespace {

using testing_support::ModelFixture;

// Records that Pelorin's model cannot express (other kinds, values before the first set), served by a
// stand-in for get_object_properties.
std::vector<viewer::PropertySetData> fakeRecords;
int fakeCalls = 0;

int32_t fakeProperties(int32_t, uint64_t, int32_t, viewer::PropertySetData* buffer, int32_t capacity) {
    ++fakeCalls;
    if (!buffer || capacity <= 0)
        return int32_t(fakeRecords.size());
    int32_t n = std::min<int32_t>(capacity, int32_t(fakeRecords.size()));
    std::copy_n(fakeRecords.begin(), n, buffer);
    return n;
}

// A count answer that shrinks before the list is read.
int32_t shrinkingAllObjects(int32_t, uint64_t* buffer, int32_t capacity) {
    if (!buffer)
        return 3;
    buffer[0] = 7;
    buffer[1] = 8;
    return 2;
}

viewer::PropertySetData record(int32_t kind, const char16_t* name, int32_t valueKind = viewer::ValueNone,
                               double number = 0) {
    viewer::PropertySetData r{};
    r.kind = kind;
    r.name = name;
    r.valueKind = valueKind;
    r.numberValue = number;
    return r;
}

class ObjectInfoTest : public ModelFixture {
protected:
    // Binds the host's functions with one replaced.
    void replace(const char* name, FARPROC function) {
        host_api::unbind();
        host_api::bindFrom([=](const char* wanted) {
            return std::strcmp(wanted, name) == 0 ? function
                                                  : GetProcAddress(GetModuleHandleW(nullptr), wanted);
        });
    }

    std::vector<std::pair<std::u16string, std::u16string>> walk(property::FastIterator& it, uint64_t id) {
        std::vector<std::pair<std::u16string, std::u16string>> out;
        it.load(id);
        for (it.first(); !it.atEnd(); it.next())
            out.emplace_back(it.setName() ? it.setName() : u"(none)", it.propertyName());
        return out;
    }
};

TEST_F(ObjectInfoTest, IteratorWalksValueRecordsWithTheirSets) {
    replace("get_object_properties", FARPROC(fakeProperties));
    property::FastIterator it(pluginId);
    using Walk = std::vector<std::pair<std::u16string, std::u16string>>;

    fakeRecords = {record(0, u"w"), record(1, u"A"), record(0, u"x"), record(2, u"odd"),
                   record(0, u"y"), record(1, u"B"), record(0, u"z")};
    EXPECT_EQ(walk(it, 5), (Walk{{u"(none)", u"w"}, {u"A", u"x"}, {u"A", u"y"}, {u"B", u"z"}}));

    fakeRecords = {record(1, u"Empty")};
    EXPECT_TRUE(walk(it, 5).empty());
    fakeRecords.clear();
    EXPECT_TRUE(walk(it, 5).empty());

    // A full buffer is read again at the whole count, and keeps that size.
    property::FastIterator grown(pluginId);
    fakeRecords.assign(1200, record(0, u"p", viewer::ValueInteger, 3));
    fakeCalls = 0;
    EXPECT_EQ(walk(grown, 5).size(), 1200u);
    EXPECT_EQ(fakeCalls, 3);
    EXPECT_EQ(grown.records.size(), 1200u);
    fakeRecords.resize(10);
    fakeCalls = 0;
    EXPECT_EQ(walk(grown, 5).size(), 10u);
    EXPECT_EQ(fakeCalls, 1);
    EXPECT_EQ(grown.records.size(), 1200u);
    EXPECT_EQ(std::u16string(grown.value().text()), u"3");

    property::FastIterator exact(pluginId);
    fakeRecords.assign(1000, record(0, u"p"));
    fakeCalls = 0;
    EXPECT_EQ(walk(exact, 5).size(), 1000u);
    EXPECT_EQ(fakeCalls, 3);
}

TEST_F(ObjectInfoTest, ShorterSecondAnswerTruncatesTheList) {
    replace("get_all_objects", FARPROC(shrinkingAllObjects));
    objects::info().readModel();
    EXPECT_EQ(objects::info().allIds, (std::vector<uint64_t>{7, 8}));
}

TEST_F(ObjectInfoTest, RecordsAreReadOnceOnDemand) {
    uint64_t project = add(u"IfcProject", u"P", 0, 1);
    uint64_t wall = add(u"IfcWall", u"Outer wall", project);
    model().find(wall)->description = model().texts().wide(u"load-bearing");
    readModel();
    objects::Info& info = objects::info();
    EXPECT_TRUE(info.objectInfos.empty());
    EXPECT_EQ(std::u16string(info.entityText(wall)), u"IfcWall");
    EXPECT_EQ(std::u16string(info.nameText(wall)), u"Outer wall");
    EXPECT_EQ(std::u16string(info.descriptionText(wall)), u"load-bearing");
    EXPECT_EQ(std::u16string(info.nameText(99999)), u"");
    EXPECT_EQ(info.projectIds, std::vector<uint64_t>{project});
    EXPECT_EQ(callsOf("get_object_info"), 1u);

    std::vector<uint64_t> walls{12345};
    predicate::Entity rule;
    rule.setValue(u"ifcwall");
    info.filterObjects(walls, rule);
    EXPECT_EQ(walls, std::vector<uint64_t>{wall});
    info.allIds.clear();
    info.filterObjects(walls, rule);
    EXPECT_TRUE(walls.empty());
}

TEST_F(ObjectInfoTest, CatalogueKeepsTheFirstValueOfEachKey) {
    uint64_t a = add(u"IfcWall"), b = add(u"IfcWall");
    auto& a1 = model().addPropertySet(a, u"Pset_A");
    model().addProperty(a1, u"Width", viewer::ValueNone, u"");
    model().addText(a1, u"Mark", u"M1");
    auto& a2 = model().addPropertySet(a, u"Pset_B");
    model().addText(a2, u"Mark", u"M2");
    auto& b1 = model().addPropertySet(b, u"Pset_A");
    model().addReal(b1, u"Width", 0.25, "m");
    readModel();

    objects::PropertyCatalogue catalogue;
    catalogue[{u"old", u"old"}];
    objects::info().collectProperties({a, b}, catalogue);
    auto width = catalogue.meet({u"Pset_A", u"Width"});
    ASSERT_NE(width, catalogue.end());
    EXPECT_EQ(std::u16string(width->second.value.text()), u"0.25");
    EXPECT_EQ(width->second.value.kind, objects::Value::Real);
    EXPECT_NE(catalogue.meet({u"Pset_A", u"Mark"}), catalogue.end());
    EXPECT_NE(catalogue.meet({u"Pset_B", u"Mark"}), catalogue.end());
    EXPECT_EQ(catalogue.meet({u"old", u"old"}), catalogue.end());
    // Mark twice, Width once, the six attributes of every object.
    EXPECT_EQ(catalogue.size(), 3u + 6u);
}

// A key without a set name meets the first entry of its property name as the catalogue stands when the
// record comes: an entry added later before it changes what such a key meets, while a named set keeps
// meeting its own entry.
TEST_F(ObjectInfoTest, CatalogueKeyWithoutSetMeetsTheFirstEntryOfItsNameAtThatTime) {
    uint64_t ids[5];
    for (uint64_t& id : ids)
        id = add(u"IfcWall");
    model().addProperty(model().addPropertySet(ids[0], u"Pset_B"), u"W", viewer::ValueNone, u"");
    model().addProperty(model().addPropertySet(ids[1], u""), u"W", viewer::ValueNone, u"");
    model().addProperty(model().addPropertySet(ids[2], u"Pset_A"), u"W", viewer::ValueNone, u"");
    model().addReal(model().addPropertySet(ids[3], u""), u"W", 3.0);
    model().addText(model().addPropertySet(ids[4], u"Pset_B"), u"W", u"b");
    readModel();

    objects::PropertyCatalogue catalogue;
    objects::info().collectProperties(std::vector<uint64_t>(std::begin(ids), std::end(ids)), catalogue);
    auto a = catalogue.find({u"Pset_A", u"W"}), b = catalogue.find({u"Pset_B", u"W"});
    ASSERT_NE(a, catalogue.end());
    ASSERT_NE(b, catalogue.end());
    EXPECT_EQ(std::u16string(a->second.value.text()), u"3");
    EXPECT_EQ(std::u16string(b->second.value.text()), u"b");
    EXPECT_EQ(catalogue.size(), 2u + 6u);
}

TEST_F(ObjectInfoTest, MaterialSetCountsLayers) {
    uint64_t a = add(u"IfcWall"), b = add(u"IfcSlab");
    model().addMaterial(a, u"Brick", 0.2);
    model().addMaterial(a, u"Air", 0.05);
    model().addMaterial(a, u"Plaster", 0.01);
    model().addMaterial(b, u"Brick", 0.2);
    model().addMaterial(b, u"Unknown", std::nan("")); // a NaN would break the order of the thicknesses
    readModel();
    objects::MaterialSet set;
    objects::info().collectMaterials({a, b}, set);
    EXPECT_EQ(set.layerCount, 3);
    EXPECT_EQ(set, (std::set<UnicodeString>{u"Air", u"Brick", u"Plaster", u"Unknown"}));
    EXPECT_EQ(set.thicknesses, (std::set<double>{0.01, 0.05, 0.2}));
}

TEST_F(ObjectInfoTest, DefinitionScopeAndProjectObjects) {
    uint64_t a = add(u"IfcWall"), b = add(u"IfcWall");
    model().find(b)->selected = true;
    model().addMaterial(b, u"Steel", 0.1);
    uint64_t p1 = add(u"IfcProject", u"P1", 0, 1), p2 = add(u"IfcProject", u"P2", 0, 1);
    for (auto [id, file] : {std::pair{p1, u"one.ifc"}, std::pair{p2, u"two.ifc"}}) {
        auto& set = model().addPropertySet(id, u"Project");
        model().addText(set, u"FileName", file);
        model().addText(set, u"Time Stamp", u"2024-01-01");
    }
    readModel();

    exporter::Exporter definition;
    definition.selector.Mode = predicate::Selected;
    objects::refreshAvailableProperties(definition);
    EXPECT_EQ(definition.objectIds, std::vector<uint64_t>{b});
    EXPECT_EQ(definition.materialSet.count(u"Steel"), 1u);
    EXPECT_FALSE(definition.propertyCatalogue.empty());

    definition.selector.Mode = 4; // a rule scope leaves everything as it was
    objects::refreshAvailableProperties(definition);
    EXPECT_EQ(definition.objectIds, std::vector<uint64_t>{b});
    EXPECT_EQ(definition.materialSet.count(u"Steel"), 1u);
    definition.selector.Mode = predicate::All;
    objects::refreshAvailableProperties(definition);
    EXPECT_EQ(definition.objectIds.size(), 4u);
    (void)a;

    const exporter::ProjectInfo* first = objects::collectProjectInfo(definition);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->fileName, u"one.ifc");
    const exporter::ProjectInfo* second = objects::readProjectFileProperties(definition);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->fileName, u"two.ifc");
    EXPECT_EQ(second->timeStamp, u"2024-01-01");
    EXPECT_EQ(objects::readProjectFileProperties(definition), nullptr);
}

TEST_F(ObjectInfoTest, MissingHostFunctionsReadAsEmpty) {
    add(u"IfcWall");
    host_api::unbind();
    host_api::bindFrom([](const char*) { return FARPROC(nullptr); });
    objects::info().readModel();
    EXPECT_TRUE(objects::info().allIds.empty());
    property::FastIterator it(pluginId);
    it.load(2);
    it.first();
    EXPECT_TRUE(it.atEnd());
    material::Iterator materials(pluginId);
    materials.load(2);
    EXPECT_TRUE(materials.records.empty());
}

// An object's record is found by its id whatever order Pelorin lists the ids in; an id listed twice
// finds the record read last for it, and an id not listed finds none.
TEST(IdIndexTest, FindsTheLastPositionOfEachId) {
    constexpr size_t None = objects::IdIndex::None;
    struct Case {
        const char* what;
        std::vector<uint64_t> ids;
        std::vector<std::pair<uint64_t, size_t>> found;
    } cases[] = {
        {"empty", {}, {{0, None}, {5, None}}},
        {"ascending", {5, 7, 9}, {{5, 0}, {7, 1}, {9, 2}, {4, None}, {6, None}, {10, None}}},
        {"out of order", {9, 5, 7}, {{9, 0}, {5, 1}, {7, 2}, {6, None}}},
        {"listed twice", {7, 5, 7, 9, 5}, {{7, 2}, {5, 4}, {9, 3}, {8, None}}},
        {"extremes", {UINT64_MAX, 0}, {{0, 1}, {UINT64_MAX, 0}, {1, None}}},
    };
    for (const Case& c : cases) {
        objects::IdIndex index;
        index.build({99, 98}); // a previous model's ids are forgotten
        index.build(c.ids);
        for (auto [id, position] : c.found)
            EXPECT_EQ(index.find(id), position) << c.what << ": " << id;
    }
}

} // namespace
