// Rules: defaults, the name tables, the XML form of every kind and its reading back.
#include "rules/model/Predicate.h"

#include <gtest/gtest.h>

namespace {

using namespace predicate;

// Rules are created by kind, given values, written to XML, read back and asked about object ids.
// Small helpers carry the XML both ways: one turns a rule into bare element text, and another
// creates a rule of a kind and loads it from text. Loading fills an existing rule, so what the XML
// leaves out keeps the value the rule was created with, and many expectations rest on that. The
// evaluation checks use lists of ids, so they need no model behind them.
std::string body(const TXMLDocument& doc) {
    std::string text = doc.SaveToXML();
    return text.substr(text.find("?>") + 2);
}

// The rule written as a child of a "R" element, as containers write their children.
std::string xmlOf(const Predicate& rule) {
    TXMLDocument doc = TXMLDocument::Create(u"R");
    xml::saveChild(rule, doc.DocumentElement());
    std::string text = body(doc);
    // Cuts the three characters of the opening R tag and the four of the closing one, seven in
    // all. This relies on the rule having written an element, because an empty R would be a single
    // short tag.
    return text.substr(3, text.size() - 7);
}

// The caller owns the document, so it is still there while the returned node is being read.
IXMLNode parse(TXMLDocument& doc, const std::string& text) {
    doc.LoadFromXML(text);
    return doc.DocumentElement();
}

// The cast is unchecked, so T has to be the class that createPredicate builds for this kind.
template <class T> std::unique_ptr<T> loaded(const std::string& text, int32_t kind) {
    TXMLDocument doc;
    auto rule = createPredicate(kind);
    rule->load(parse(doc, text));
    return std::unique_ptr<T>(static_cast<T*>(rule.release()));
}

TEST(PredicateTest, FactoryGivesEveryKindWithItsDefaults) {
    struct Case {
        int32_t kind;
        const char16_t* name;
        // Differs from kind where a name does not lead back to it: kinds 4 and 6 share Name and
        // read back as 4, 13 and 14 share Bool and read back as 14, and Value and Set are no rules
        // of their own and give 0.
        int32_t readBack;
        int32_t operation; // -1: no value
    } cases[] = {
        {0, u"", 0, -1},
        {1, u"Entity", 1, Equal},
        {2, u"SimpleProperty", 2, Equal},
        {3, u"Property", 3, -1},
        {4, u"Name", 4, Match},
        {5, u"Description", 5, Match},
        {6, u"Name", 4, Equal},
        {7, u"Value", 0, Any},
        {8, u"Set", 0, Any},
        {9, u"Material", 9, Equal},
        {10, u"Selector", 10, -1},
        {11, u"Include", 11, -1},
        {12, u"Exclude", 12, -1},
        {13, u"Bool", 14, -1},
        {14, u"Bool", 14, -1},
        {15, u"List", 15, -1},
        {16, u"Classification", 16, -1},
        {17, u"ClassificationName", 17, Equal},
        {18, u"ClassificationReference", 18, Match},
    };
    for (const Case& c : cases) {
        auto rule = createPredicate(c.kind);
        ASSERT_TRUE(rule) << c.kind;
        EXPECT_EQ(rule->kind(), c.kind);
        EXPECT_EQ(rule->tagName(), c.name);
        EXPECT_EQ(predicateKindName(c.kind), c.name);
        EXPECT_EQ(predicateKindFromName(c.name), c.readBack);
        EXPECT_FALSE(rule->Negation);
        EXPECT_TRUE(rule->Active);
        EXPECT_EQ(rule->color.colour, NoColor);
        EXPECT_TRUE(rule->color.WithChildren);
        if (auto* withValue = dynamic_cast<PredicateWithValue*>(rule.get())) {
            EXPECT_EQ(withValue->operation(), c.operation) << c.kind;
            EXPECT_EQ(withValue->number(), NoNumber);
            EXPECT_EQ(withValue->boolReading(), ReadsNeither);
            EXPECT_EQ(withValue->pattern(), nullptr);
        } else {
            // Ties the table to the classes: a kind without a value must be marked with -1, so a
            // wrong row fails instead of being skipped.
            EXPECT_EQ(c.operation, -1) << c.kind;
        }
    }
    // Kinds outside 0 to 18 give a null pointer, which callers have to check for.
    EXPECT_EQ(createPredicate(19), nullptr);
    EXPECT_EQ(createPredicate(-1), nullptr);
    EXPECT_EQ(predicateKindName(19), u"");
    EXPECT_EQ(predicateKindFromName(u"entity"), 0);
    EXPECT_EQ(operationName(9), u"");
    EXPECT_EQ(operationFromName(u"LowerEqual"), LowerEqual);
    // Names are compared with their case. An unknown operation falls back to Any, an unknown scope
    // to All and an unknown rule name to 0.
    EXPECT_EQ(operationFromName(u"lowerequal"), Any);
    EXPECT_EQ(scopeName(3), u"Visible");
    EXPECT_EQ(scopeFromName(u"Nowhere"), All);

    Property property;
    // The name inside a property compares by Equal, unlike a Name rule standing alone, which
    // starts with Match.
    EXPECT_EQ(property.name.operation(), Equal);
    EXPECT_EQ(property.value.operation(), Any);
    EXPECT_EQ(property.set.operation(), Any);
    Classification classification;
    EXPECT_EQ(classification.name.operation(), Equal);
    EXPECT_EQ(classification.reference.operation(), Match);
    Include include;
    // A new include is not empty: it holds one entity rule that accepts anything. Together with
    // the empty exclude, a fresh selector therefore accepts all objects.
    ASSERT_EQ(include.children.size(), 1u);
    EXPECT_EQ(include.children[0]->kind(), EntityKind);
    auto& any = static_cast<Entity&>(*include.children[0]);
    EXPECT_EQ(any.operation(), Any);
    ASSERT_NE(any.pattern(), nullptr);
    EXPECT_TRUE(regexSearch(*any.pattern(), u"IfcWall"));
    EXPECT_FALSE(include.And);
    EXPECT_TRUE(Exclude().children.empty());
}

TEST(PredicateTest, ValuesSetNumberBooleanReadingAndPattern) {
    struct Case {
        const char16_t* text;
        int32_t reading;
        // Unnumbered
        double number;
    } cases[] = {
        {u"TRUE", ReadsTrue, NoNumber}, {u"Yes", ReadsTrue, NoNumber},
        {u"1", ReadsTrue, 1},           {u"No", ReadsFalse, NoNumber},
        {u"0", ReadsFalse, 0},          {u"2", ReadsNeither, 2},
        {u"1,5*2", ReadsNeither, 3},    {u"abc", ReadsNeither, NoNumber},
    };
    // The number comes from evaluating the text as an expression, so 1,5*2 gives 3, and abc, which
    // cannot be evaluated, leaves NoNumber. The boolean reading is separate: 1 is both true and
    // the number 1, while 2 is a number only.
    for (const Case& c : cases) {
        Entity rule;
        rule.setValue(c.text);
        EXPECT_EQ(rule.boolReading(), c.reading) << UnicodeString(c.text).toUtf8();
        EXPECT_EQ(rule.number(), c.number) << UnicodeString(c.text).toUtf8();
    }
    Name name;
    name.setValue(u"wall");
    ASSERT_NE(name.pattern(), nullptr);
    // The pattern ignores case and may match anywhere in the text, so wall is found inside Outer
    // WALL 1. In w*l the star stands for any run of characters.
    EXPECT_TRUE(regexSearch(*name.pattern(), u"Outer WALL 1"));
    name.setValue(u"w*l");
    EXPECT_TRUE(regexSearch(*name.pattern(), u"Wall"));
    EXPECT_FALSE(regexSearch(*name.pattern(), u"W-a"));
    // Setting the same value or the same operation again must keep the compiled pattern, which is
    // checked by comparing the pointers.
    const Regex* before = name.pattern();
    name.setValue(u"w*l");
    EXPECT_EQ(name.pattern(), before);
    name.setOperation(Match);
    EXPECT_EQ(name.pattern(), before);

    Entity empty;
    // An empty text equals the value of a new rule, so nothing is recalculated and the number
    // stays NoNumber. After a 5 it is a real change, and the empty expression evaluates to 0.
    empty.setValue(u"");
    EXPECT_EQ(empty.number(), NoNumber);
    EXPECT_EQ(empty.pattern(), nullptr);
    empty.setValue(u"5");
    empty.setValue(u"");
    EXPECT_EQ(empty.number(), 0);
}

TEST(PredicateTest, EveryKindWritesItsExactForm) {
    // Negation, Active and the colour are written only when they differ from their defaults,
    // whereas Operation and Value appear even when untouched.
    Entity entity;
    entity.setValue(u"IfcWall");
    EXPECT_EQ(xmlOf(entity), R"(<Entity Operation="Equal"><Value>IfcWall</Value></Entity>)");

    Name name;
    name.Negation = true;
    name.Active = false;
    // Written as a decimal number: 0xFF0000FF is 4278190335.
    name.color.colour = 0xFF0000FF;
    EXPECT_EQ(xmlOf(name), R"(<Name Negation="true" Active="false" Operation="Match">)"
                           R"(<Color Color="4278190335"/><Value/></Name>)");

    Description description;
    description.color.WithChildren = false;
    // 99 has no name, so the attribute is written empty.
    description.setOperation(99);
    EXPECT_EQ(xmlOf(description), R"(<Description Operation=""><Color WithChildren="false"/>)"
                                  R"(<Value/></Description>)");

    SimpleProperty simple;
    simple.name = u"Width";
    simple.setOperation(Greater);
    // The text is written as it was entered, with its comma, and not as the number calculated from
    // it.
    simple.setValue(u"2,5");
    EXPECT_EQ(xmlOf(simple),
              R"(<SimpleProperty Operation="Greater" Name="Width"><Value>2,5</Value></SimpleProperty>)");

    Property property;
    property.name.setValue(u"FireRating");
    // Each part of a property has its own flags, so switching off the set marks the Set element
    // alone.
    property.set.Active = false;
    EXPECT_EQ(xmlOf(property), R"(<Property><Name Operation="Equal"><Value>FireRating</Value></Name>)"
                               R"(<Value Operation="Any"><Value/></Value>)"
                               R"(<Set Active="false" Operation="Any"><Value/></Set></Property>)");

    Classification classification;
    classification.name.setValue(u"Uniclass - 2015");
    EXPECT_EQ(xmlOf(classification),
              R"(<Classification><ClassificationName Operation="Equal"><Value>Uniclass - 2015</Value>)"
              R"(</ClassificationName><ClassificationReference Operation="Match"><Value/>)"
              R"(</ClassificationReference></Classification>)");

    Material material;
    EXPECT_EQ(xmlOf(material), R"(<Material Operation="Equal"><Value/></Material>)");

    // The constructor argument chooses between And and Or, and both are written as Bool, told
    // apart by Type.
    Bool orRule(false);
    orRule.children.push_back(createPredicate(ListKind));
    Bool andRule(true);
    andRule.children.push_back(createPredicate(MaterialKind));
    orRule.children.push_back(std::make_unique<Bool>(true));
    EXPECT_EQ(xmlOf(orRule), R"(<Bool Type="Or"><List/><Bool Type="And"/></Bool>)");
    EXPECT_EQ(xmlOf(andRule), R"(<Bool Type="And"><Material Operation="Equal"><Value/></Material></Bool>)");

    List list;
    // The largest unsigned 64-bit number, which a signed conversion would write as -1.
    list.ids = {18446744073709551615ull};
    EXPECT_EQ(xmlOf(list), R"(<List><Id>18446744073709551615</Id></List>)");

    Selector selector;
    selector.library::Object::name = u"Walls";
    selector.Mode = Selected;
    // The guid is taken from the selector itself, so the expected text does not depend on its
    // value.
    std::string guid = GUIDToString(selector.guid).toUtf8();
    EXPECT_EQ(xmlOf(selector),
              R"(<Selector Guid=")" + guid + R"(" Name="Walls" Mode="Selected">)" +
                  R"(<Include Type="Or"><Entity Operation="Any"><Value/></Entity></Include>)" +
                  R"(<Exclude Type="Or"/><List/></Selector>)");
}

TEST(PredicateTest, EveryKindReadsBackWhatItWrote) {
    // Starts at 1 because kind 0 has no tag name and so cannot be written as an element.
    for (int32_t kind = 1; kind <= 18; ++kind) {
        auto rule = createPredicate(kind);
        // The different divisors vary the flags from kind to kind: kind 6 is negated and inactive,
        // kind 4 is negated and does not pass its colour on to children.
        rule->Negation = kind % 2 == 0;
        rule->Active = kind % 3 != 0;
        rule->color.colour = 0x80000000u + uint32_t(kind);
        rule->color.WithChildren = kind % 4 != 0;
        if (auto* withValue = dynamic_cast<PredicateWithValue*>(rule.get())) {
            withValue->setValue(u"v" + UnicodeString(size_t(kind), u'x'));
            // The remainder stays within 0 to 8, the operations that have names; a nameless one
            // would read back as Any and change the text.
            withValue->setOperation(kind % 9);
        }
        if (auto* multi = dynamic_cast<Multi*>(rule.get())) {
            multi->children.push_back(createPredicate(DescriptionKind));
            multi->children.push_back(createPredicate(AndKind));
        }
        if (auto* list = dynamic_cast<List*>(rule.get()))
            list->ids = {1ull << 63}; // one id: the order of several is the set's
        if (auto* selector = dynamic_cast<Selector*>(rule.get())) {
            selector->Mode = Visible;
            selector->exclude.children.push_back(createPredicate(NameKind));
            selector->list.ids = {7};
        }
        std::string written = xmlOf(*rule);
        TXMLDocument doc;
        auto back = createPredicate(kind);
        back->load(parse(doc, written));
        // Comparing the written texts covers all saved fields at once: a field lost in loading
        // would be missing from the second text.
        EXPECT_EQ(xmlOf(*back), written) << kind;
        // The kind is fixed at creation, so a rule of kind 6 stays 6 although its tag alone would
        // be read as 4.
        EXPECT_EQ(back->kind(), kind);
    }
}

TEST(PredicateTest, ContainersReadOnlyRuleElements) {
    auto rule = loaded<Bool>(R"(<Bool Type="And"><Color Color="5"/><Name><Value>a*</Value></Name>)"
                             R"(<Value>x</Value><Set/><Unknown/>text<Bool/><Bool Type="and"/></Bool>)",
                             AndKind);
    EXPECT_TRUE(rule->And);
    EXPECT_EQ(rule->color.colour, 5u);
    // Three elements become children: the Name and the two Bools. Color sets the rule's own
    // colour, while Value, Set, the unknown element and the loose text are passed over.
    ASSERT_EQ(rule->children.size(), 3u);
    EXPECT_EQ(rule->children[0]->kind(), NameKind);
    EXPECT_EQ(static_cast<Name&>(*rule->children[0]).operation(), Match);
    EXPECT_EQ(static_cast<Name&>(*rule->children[0]).value(), u"a*");
    // A nested Bool is created as Or from its tag, and both a missing Type and the lower-case and
    // leave it so.
    EXPECT_EQ(rule->children[1]->kind(), OrKind);
    EXPECT_EQ(rule->children[2]->kind(), OrKind);

    auto orRule = loaded<Bool>(R"(<Bool/>)", AndKind);
    EXPECT_TRUE(orRule->And); // no Type keeps the flag

    auto include = loaded<Include>(R"(<Include Type="And"><Entity>IfcWall</Entity></Include>)", IncludeKind);
    EXPECT_EQ(include->kind(), IncludeKind);
    EXPECT_TRUE(include->And);
    // The entity has its text directly inside, without a Value element, and that text is taken as
    // the value.
    ASSERT_EQ(include->children.size(), 1u);
    auto& entity = static_cast<Entity&>(*include->children[0]);
    EXPECT_EQ(entity.value(), u"IfcWall");
    EXPECT_EQ(entity.operation(), Equal);

    auto fromSubrule = loaded<Entity>(R"(<Entity Operation="Bogus"><Value>3</Value></Entity>)", EntityKind);
    EXPECT_EQ(fromSubrule->operation(), Any);
    EXPECT_EQ(fromSubrule->number(), 3);
    // An empty Value equals the initial one, so loading it produces neither a number nor a
    // pattern.
    auto noValue = loaded<Name>(R"(<Name><Value/></Name>)", NameKind);
    EXPECT_EQ(noValue->value(), u"");
    EXPECT_EQ(noValue->pattern(), nullptr);
    EXPECT_EQ(noValue->number(), NoNumber);
}

TEST(PredicateTest, SelectorAndListLoadKeepWhatIsAbsent) {
    auto selector = loaded<Selector>(
        R"(<Selector Mode="Elsewhere"><Exclude><Name>x</Name></Exclude></Selector>)", SelectorKind);
    // The unknown mode gives All, and since there is no Include element, the default entity rule
    // stays in place.
    EXPECT_EQ(selector->Mode, All);
    ASSERT_EQ(selector->include.children.size(), 1u);
    EXPECT_EQ(selector->include.children[0]->kind(), EntityKind);
    EXPECT_EQ(selector->exclude.children.size(), 1u);

    // An Include that is present replaces the default child, even when it is empty, so this
    // selector includes nothing.
    auto emptied = loaded<Selector>(R"(<Selector Mode="Active"><Include/></Selector>)", SelectorKind);
    EXPECT_TRUE(emptied->include.children.empty());
    EXPECT_EQ(emptied->Mode, Active);

    auto list =
        loaded<List>(R"(<List><Id>12</Id><Id/><Id>abc</Id><Id><x/></Id><Other>5</Other></List>)", ListKind);
    // The ids form a set, so the three Id elements without a readable number add at most a single
    // 0 between them. Elements with other names are not read.
    EXPECT_EQ(list->ids, (std::unordered_set<uint64_t>{12, 0}));
}

TEST(PredicateTest, UnconvertibleAttributesEndTheLoadKeepingWhatWasRead) {
    TXMLDocument doc;
    Selector selector;
    TGUID guid = selector.guid;
    EXPECT_THROW(selector.load(parse(doc, R"(<Selector Negation="true" Active="perhaps" Mode="Visible"/>)")),
                 EConvertError);
    // Attributes are converted one after another with no rollback: Negation was already taken when
    // Active failed, and Mode was not reached.
    EXPECT_TRUE(selector.Negation);
    EXPECT_EQ(selector.Mode, All);
    EXPECT_THROW(selector.load(parse(doc, R"(<Selector Guid="{nonsense}"/>)")), EConvertError);
    // The guid is replaced only after a successful conversion.
    EXPECT_EQ(selector.guid, guid);
    Entity entity;
    EXPECT_THROW(entity.load(parse(doc, R"(<Entity><Color Color="-1"/></Entity>)")), EConvertError);
}

// Gives the opening tags first and then the same number of closing ones, so the elements sit
// inside one another and not side by side.
std::string nested(const std::string& open, const std::string& close, int levels) {
    std::string text;
    for (int i = 0; i < levels; ++i)
        text += open;
    for (int i = 0; i < levels; ++i)
        text += close;
    return text;
}

// Rules nest a few levels in practice; a file nesting thousands is refused instead of overflowing the
// stack, along every path of nesting.
TEST(PredicateTest, NestingIsBoundedOnEveryPath) {
    TXMLDocument doc;
    Bool rule(true);
    // The outermost element is the rule being loaded and counts as the first level, so 256
    // elements are just accepted and 257 are not.
    rule.load(parse(doc, nested("<Bool>", "</Bool>", 256)));
    EXPECT_EQ(rule.children.size(), 1u);
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"groups", nested("<Bool>", "</Bool>", 257)},
        {"groups, deep", nested("<Bool>", "</Bool>", 40000)},
        {"selectors within groups", "<Bool>" + nested("<Selector><Include>", "</Include></Selector>", 300) + "</Bool>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Caught by hand so that the message can be compared; reaching the line after the load is
        // itself a failure.
        try {
            rule.load(parse(doc, c.text));
            ADD_FAILURE() << "loaded";
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), "Rules nest deeper than 256 levels");
        }
    }
    // The count starts afresh after a refusal.
    rule.load(parse(doc, nested("<Bool>", "</Bool>", 256)));
    // Still one child after several loads into the same rule, so loading replaces the children
    // instead of adding to them.
    EXPECT_EQ(rule.children.size(), 1u);
}

TEST(PredicateTest, ActivityAndTheAnswersThatNeedNoObjectData) {
    Bool andRule(true);
    // With no children, isActive gives back its argument.
    EXPECT_FALSE(andRule.isActive(false)); // no active child
    EXPECT_TRUE(andRule.isActive(true));
    // An And without children is true, since nothing in it can fail; the Or further down is false
    // without one that holds.
    EXPECT_TRUE(andRule.evaluate(1));
    auto list = std::make_unique<List>();
    list->ids = {5};
    andRule.children.push_back(std::move(list));
    EXPECT_TRUE(andRule.isActive(false));
    EXPECT_TRUE(andRule.test(5));
    EXPECT_FALSE(andRule.test(6));
    andRule.Negation = true;
    // The list does not hold 6, so the And is false, and the negation applied by test turns that
    // into true.
    EXPECT_TRUE(andRule.test(6));

    Bool orRule(false);
    EXPECT_FALSE(orRule.evaluate(1));
    auto inactive = std::make_unique<List>();
    inactive->Active = false;
    inactive->ids = {1};
    orRule.children.push_back(std::move(inactive));
    // The list holds 1 but is inactive, so it is skipped and the Or behaves as if it were empty.
    EXPECT_FALSE(orRule.evaluate(1));

    Predicate plain;
    EXPECT_FALSE(plain.isActive(false));
    EXPECT_TRUE(plain.isActive(true));
    Property property;
    // A property's activity comes from its three parts, so with all of them off it is inactive
    // although its own flag is untouched.
    property.name.Active = property.value.Active = property.set.Active = false;
    EXPECT_FALSE(property.isActive(false));

    Selector selector;
    // Removes the default rule that accepts any entity, so the list of ids alone decides.
    selector.include.clear();
    auto ids = std::make_unique<List>();
    ids->ids = {3, 4};
    selector.include.children.push_back(std::move(ids));
    auto excluded = std::make_unique<List>();
    excluded->ids = {4};
    selector.exclude.children.push_back(std::move(excluded));
    EXPECT_TRUE(selector.test(3));
    // 4 is in both lists, and the exclusion wins.
    EXPECT_FALSE(selector.test(4));
    auto fresh = selector.newObject();
    // The new object comes back through a base pointer, so its type is confirmed before the
    // unchecked cast below.
    ASSERT_NE(dynamic_cast<Selector*>(fresh.get()), nullptr);
    EXPECT_EQ(static_cast<Selector&>(*fresh).include.children.size(), 1u);
}

} // namespace
