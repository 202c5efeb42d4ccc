// Rules evaluated on a small model: every kind, the comparisons of texts, numbers, booleans and typed
// values, activity, negation and the selector's lists.
#include "rules/model/Predicate.h"
#include "tests/support/Model_fixture.h"

namespace {

using testing_support::ModelFixture;
using namespace predicate;

template <class Rule> std::unique_ptr<Rule> rule(int32_t operation, const char16_t* value) {
    auto r = std::make_unique<Rule>();
    r->setOperation(operation);
    r->setValue(value);
    return r;
}

class RuleEvaluationTest : public ModelFixture {
protected:
    void SetUp() override {
        ModelFixture::SetUp();
        wall = add(u"IfcWall", u"Outer wall");
        panel = add(u"IfcWall", u"WALL-01");
        door = add(u"IfcDoor", u"Door");
        model().find(door)->description = model().texts().wide(u"fire door");
        model().addMaterial(wall, u"Plaster", 0.01);
        model().addMaterial(wall, u"Brick", 0.2);
        uint32_t uniclass = model().addClassification(u"Uniclass", u"2015");
        uint32_t bcca = model().addClassification(u"BCCA", u"");
        model().classify(wall, model().addReference(uniclass, u"Ss_25", u"Walls"));
        model().classify(door, model().addReference(bcca, u"Ss_25", u"Walls"));
        readModel();
    }

    // One object with one property of that kind in the set "Pset_Test".
    uint64_t withProperty(int32_t kind, std::u16string_view text, double number) {
        uint64_t id = add(u"IfcBuildingElementProxy");
        auto& set = model().addPropertySet(id, u"Pset_Test");
        model().addProperty(set, u"Height", kind, text, number);
        readModel();
        return id;
    }

    std::vector<uint64_t> accepted(const Predicate& r) {
        std::vector<uint64_t> ids;
        objects::info().filterObjects(ids, r);
        return ids;
    }

    uint64_t wall = 0, panel = 0, door = 0;
};

TEST_F(RuleEvaluationTest, ObjectTextsAndMaterials) {
    using Ids = std::vector<uint64_t>;
    EXPECT_EQ(accepted(*rule<Entity>(Equal, u"ifcwall")), (Ids{wall, panel}));
    EXPECT_EQ(accepted(*rule<Entity>(NotEqual, u"IFCWALL")), (Ids{door}));
    EXPECT_EQ(accepted(*rule<Name>(Match, u"wall")), (Ids{wall, panel}));
    EXPECT_EQ(accepted(*rule<Name>(Match, u"*wall")), (Ids{wall, panel}));
    EXPECT_EQ(accepted(*rule<Name>(NotMatch, u"wall")), (Ids{door}));
    EXPECT_EQ(accepted(*rule<Name>(Greater, u"a")), Ids{});
    EXPECT_EQ(accepted(*rule<Description>(Match, u"fire")), (Ids{door}));
    EXPECT_EQ(accepted(*rule<Description>(Equal, u"")), (Ids{wall, panel}));
    EXPECT_EQ(accepted(*rule<Material>(Equal, u"brick")), (Ids{wall}));
    EXPECT_EQ(accepted(*rule<Material>(Any, u"")), (Ids{wall})); // no material: false even with Any
    // An id the model does not know has empty texts.
    EXPECT_TRUE(rule<Entity>(Equal, u"")->test(999999));
}

TEST_F(RuleEvaluationTest, PropertyValuesAgainstTheRulesValue) {
    struct Case {
        int32_t kind;
        const char16_t* text;
        double number;
        int32_t operation;
        const char16_t* ruleValue;
        bool expected;
    } cases[] = {
        {objects::Value::Real, u"", 2.500001, Equal, u"2.5", true},
        {objects::Value::Text, u"2.5", 0, Equal, u"2.5", true},
        {objects::Value::Real, u"", 2.6, Equal, u"2.5", false},
        {objects::Value::Real, u"", 2.6, NotEqual, u"2.5", true},
        {objects::Value::Real, u"", 10, Greater, u"9", true},
        {objects::Value::Integer, u"", 10, Greater, u"9", true},
        {objects::Value::Text, u"10", 0, Greater, u"9", true},
        {objects::Value::Text, u"abc", 0, Greater, u"9", false},
        {objects::Value::Real, u"", 9, GreaterEqual, u"9", true},
        {objects::Value::Real, u"", 9, Lower, u"9", false},
        {objects::Value::Real, u"", 9, LowerEqual, u"4+5", true},
        {objects::Value::Text, u"2*3", 0, Equal, u"6", true},
        {objects::Value::Text, u"", 0, Equal, u"0", true},
        {objects::Value::Text, u"Concrete", 0, Equal, u"concrete", true},
        {objects::Value::Text, u"Concrete", 0, Match, u"cret", true},
        {objects::Value::Real, u"", 12.5, Match, u"12.5", true}, // the number as text
        {objects::Value::Boolean, u"", 1, Equal, u"yes", true},
        {objects::Value::Boolean, u"", 0, Equal, u"yes", false},
        {objects::Value::Boolean, u"", 0, NotEqual, u"yes", true},
        {objects::Value::Boolean, u"", 1, Equal, u"1", true}, // numeric against the stored number
        {objects::Value::Boolean, u"", 2, Equal, u"1", false},
        {objects::Value::Boolean, u"", 1, Match, u"yes", false},
        {objects::Value::None, u"", 0, Equal, u"", false},
        {objects::Value::None, u"", 0, Any, u"", true},
    };
    for (const Case& c : cases) {
        uint64_t id = withProperty(c.kind, c.text, c.number);
        auto simple = rule<SimpleProperty>(c.operation, c.ruleValue);
        simple->name = u"HEIGHT";
        EXPECT_EQ(simple->test(id), c.expected)
            << "kind " << c.kind << " rule " << std::string(UnicodeString(c.ruleValue).toUtf8());
        Property property;
        property.name.setValue(u"height");
        property.value.setOperation(c.operation);
        property.value.setValue(c.ruleValue);
        property.set.Active = false;
        EXPECT_EQ(property.test(id), c.expected) << "property rule, kind " << c.kind;
    }
    auto missing = rule<SimpleProperty>(Any, u"");
    missing->name = u"Depth";
    EXPECT_FALSE(missing->test(wall));
    // The object's own attributes come as properties of the set " Element Specific".
    auto entity = rule<SimpleProperty>(Equal, u"IfcDoor");
    entity->name = u"ifcentity";
    EXPECT_TRUE(entity->test(door));
}

TEST_F(RuleEvaluationTest, PropertyRuleAsksItsActiveSubrules) {
    uint64_t id = withProperty(objects::Value::Real, u"", 3);
    Property property;
    property.name.setValue(u"Height");
    property.set.setOperation(Equal);
    property.set.setValue(u"Pset_Test");
    EXPECT_TRUE(property.test(id));
    property.set.setValue(u"Pset_Other");
    EXPECT_FALSE(property.test(id));
    property.name.Active = property.value.Active = property.set.Active = false;
    EXPECT_FALSE(property.test(id));
    EXPECT_FALSE(property.isActive(false));
    property.Negation = true;
    EXPECT_TRUE(property.test(id));
    // Negation of a subrule is not applied.
    property.Negation = false;
    property.set.Active = true;
    property.set.setValue(u"Pset_Test");
    property.set.Negation = true;
    EXPECT_TRUE(property.test(id));
}

TEST_F(RuleEvaluationTest, ClassificationRuleByCaptionAndReference) {
    using Ids = std::vector<uint64_t>;
    Classification both;
    both.name.setValue(u"uniclass - 2015");
    both.reference.setValue(u"Walls");
    EXPECT_EQ(accepted(both), (Ids{wall}));
    both.name.setValue(u"BCCA");
    EXPECT_EQ(accepted(both), (Ids{door}));
    Classification referenceOnly;
    referenceOnly.name.Active = false;
    referenceOnly.reference.setValue(u"Ss_25 W");
    EXPECT_EQ(accepted(referenceOnly), (Ids{wall, door}));
    referenceOnly.reference.Active = false;
    EXPECT_EQ(accepted(referenceOnly), Ids{});
}

TEST_F(RuleEvaluationTest, ContainersListsAndSelectors) {
    using Ids = std::vector<uint64_t>;
    Bool andRule(true), orRule(false);
    EXPECT_TRUE(andRule.test(wall));
    EXPECT_FALSE(orRule.test(wall));
    for (Bool* r : {&andRule, &orRule}) {
        r->children.push_back(rule<Entity>(Equal, u"IfcWall"));
        r->children.push_back(rule<Name>(Match, u"outer"));
        auto inactive = rule<Entity>(Equal, u"IfcDoor");
        inactive->Active = false;
        r->children.push_back(std::move(inactive));
    }
    EXPECT_EQ(accepted(andRule), (Ids{wall}));
    EXPECT_EQ(accepted(orRule), (Ids{wall, panel}));
    andRule.Negation = true;
    EXPECT_EQ(accepted(andRule), (Ids{panel, door}));

    List list;
    list.ids = {door, 4242};
    EXPECT_EQ(accepted(list), (Ids{door}));

    Selector selector;
    EXPECT_EQ(accepted(selector), (Ids{wall, panel, door}));
    selector.exclude.children.push_back(rule<Entity>(Equal, u"IfcDoor"));
    selector.list.ids = {door};
    EXPECT_EQ(accepted(selector), (Ids{wall, panel}));
    selector.Negation = true;
    EXPECT_EQ(accepted(selector), (Ids{door}));
    selector.Negation = false;
    selector.include.children.clear();
    EXPECT_EQ(accepted(selector), Ids{});

    Predicate plain;
    EXPECT_TRUE(plain.test(wall));
    EXPECT_FALSE(plain.isActive(false));
}

} // namespace
