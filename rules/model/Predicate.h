// Rules that choose model objects: the rule classes (kinds 0 to 18) with their defaults, the factory,
// the name tables of operations, scopes and kinds, and the XML form in which rules are stored.
#pragma once

#include "plugin/frame/Xml_stream.h"
#include "rules/model/Gradient.h"
#include "rules/model/Search_mask.h"

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

namespace objects {
struct Value;
}

namespace predicate {

enum Operation : int32_t {
    Any,
    Equal,
    NotEqual,
    Match,
    NotMatch,
    Greater,
    GreaterEqual,
    Lower,
    LowerEqual,
};

enum Scope : int32_t { All, Active, Selected, Visible };

enum BoolReading : int32_t { ReadsFalse, ReadsTrue, ReadsNeither };

enum Kind : int32_t {
    PlainKind = 0,
    EntityKind = 1,
    SimplePropertyKind = 2,
    PropertyKind = 3,
    NameKind = 4,
    DescriptionKind = 5,
    PropertyNameKind = 6,
    PropertyValueKind = 7,
    PropertySetKind = 8,
    MaterialKind = 9,
    SelectorKind = 10,
    IncludeKind = 11,
    ExcludeKind = 12,
    AndKind = 13,
    OrKind = 14,
    ListKind = 15,
    ClassificationKind = 16,
    ClassificationNameKind = 17,
    ClassificationReferenceKind = 18,
};

class Predicate;

// A new rule of the kind with all its defaults; null for a code outside 0-18.
std::unique_ptr<Predicate> createPredicate(int32_t kind);
UnicodeString predicateKindName(int32_t kind);
int32_t predicateKindFromName(const UnicodeString& name);
UnicodeString operationName(int32_t code);
int32_t operationFromName(const UnicodeString& name);
UnicodeString scopeName(int32_t code);
int32_t scopeFromName(const UnicodeString& name);
// The number a rule reads from its value text; NoNumber when the expression does not evaluate.
double ruleNumber(const UnicodeString& text);

// The colour of a rule, handed on with the flag whether the object's children take it too.
class Color : public xml::Interface {
public:
    void load(IXMLNode element) override;
    void save(IXMLNode element) const override;
    UnicodeString tagName() const override { return u"Color"; }
    bool differsFromDefault() const override { return colour != NoColor || !WithChildren; }

    ColorWord colour = NoColor;
    bool WithChildren = true;
};

class Predicate : public xml::Interface {
public:
    Predicate() = default;
    Predicate(const Predicate&) = delete;
    Predicate& operator=(const Predicate&) = delete;

    void load(IXMLNode element) override;
    void save(IXMLNode element) const override;
    UnicodeString tagName() const override { return predicateKindName(kind()); }
    // A rule is always written.
    bool differsFromDefault() const override { return true; }
    ~Predicate() override = default;
    virtual int32_t kind() const { return PlainKind; }
    // Whether the rule takes part; callers pass ownOnly false.
    virtual bool isActive(bool ownOnly) const;
    // The rule's own answer, before Negation.
    virtual bool evaluate(uint64_t objectId) const;

    bool test(uint64_t objectId) const { return evaluate(objectId) != Negation; }

    bool Negation = false;
    Color color;
    bool Active = true;

protected:
    void swapCommon(Predicate& other) noexcept;
};

// A rule that compares something of the object with its value.
class PredicateWithValue : public Predicate {
public:
    explicit PredicateWithValue(int32_t operation) : operation_(operation) {}

    void load(IXMLNode element) override;
    void save(IXMLNode element) const override;
    virtual bool isTextOnly() const { return true; }

    // A new value also sets the number, the boolean reading and the pattern.
    void setValue(const UnicodeString& text);
    void setOperation(int32_t code);
    void rebuildPattern();

    const UnicodeString& value() const { return value_; }
    int32_t operation() const { return operation_; }
    double number() const { return number_; }
    int32_t boolReading() const { return boolReading_; }
    // Absent until the value or the operation was first set.
    const Regex* pattern() const { return pattern_.get(); }

    // The operation applied to an object's text, typed value, number or boolean.
    bool testText(const UnicodeString& text) const;
    bool testValue(const objects::Value& value) const;
    bool testNumber(double x) const;
    bool testBool(bool b) const;

private:
    std::unique_ptr<Regex> pattern_;
    int32_t operation_;
    UnicodeString value_;
    double number_ = NoNumber;
    int32_t boolReading_ = ReadsNeither;
};

// A rule with owned children.
class Multi : public Predicate {
public:
    void load(IXMLNode element) override;
    void save(IXMLNode element) const override;
    bool isActive(bool ownOnly) const override;

    void clear() { children.clear(); }
    void swap(Multi& other) noexcept;

    std::vector<std::unique_ptr<Predicate>> children;
};

// And (kind 13) or Or (kind 14).
class Bool : public Multi {
public:
    explicit Bool(bool isAnd) : And(isAnd) {}

    void load(IXMLNode element) override;
    void save(IXMLNode element) const override;
    int32_t kind() const override { return And ? AndKind : OrKind; }
    bool evaluate(uint64_t objectId) const override;

    void swap(Bool& other) noexcept;

    bool And;
};

// The include list of a selector: a new one admits every object.
class Include : public Bool {
public:
    Include();
    int32_t kind() const override { return IncludeKind; }
};

class Exclude : public Bool {
public:
    Exclude() : Bool(false) {}
    int32_t kind() const override { return ExcludeKind; }
};

class List : public Predicate {
public:
    void load(IXMLNode element) override;
    void save(IXMLNode element) const override;
    int32_t kind() const override { return ListKind; }
    bool evaluate(uint64_t objectId) const override;

    void swap(List& other) noexcept;

    std::unordered_set<uint64_t> ids;
};

class Entity : public PredicateWithValue {
public:
    Entity() : PredicateWithValue(Equal) {}
    int32_t kind() const override { return EntityKind; }
    bool evaluate(uint64_t objectId) const override;
};

class Name : public PredicateWithValue {
public:
    Name() : PredicateWithValue(Match) {}
    int32_t kind() const override { return NameKind; }
    bool evaluate(uint64_t objectId) const override;
};

class Description : public PredicateWithValue {
public:
    Description() : PredicateWithValue(Match) {}
    int32_t kind() const override { return DescriptionKind; }
    bool evaluate(uint64_t objectId) const override;
};

class Material : public PredicateWithValue {
public:
    Material() : PredicateWithValue(Equal) {}
    int32_t kind() const override { return MaterialKind; }
    bool evaluate(uint64_t objectId) const override;
};

// Subrules, asked only through their owners.
class PropertyName : public PredicateWithValue {
public:
    PropertyName() : PredicateWithValue(Equal) {}
    int32_t kind() const override { return PropertyNameKind; }
};

class PropertyValue : public PredicateWithValue {
public:
    PropertyValue() : PredicateWithValue(Any) {}
    int32_t kind() const override { return PropertyValueKind; }
    bool isTextOnly() const override { return false; }
};

class PropertySet : public PredicateWithValue {
public:
    PropertySet() : PredicateWithValue(Any) {}
    int32_t kind() const override { return PropertySetKind; }
};

class ClassificationName : public PredicateWithValue {
public:
    ClassificationName() : PredicateWithValue(Equal) {}
    int32_t kind() const override { return ClassificationNameKind; }
};

class ClassificationReference : public PredicateWithValue {
public:
    ClassificationReference() : PredicateWithValue(Match) {}
    int32_t kind() const override { return ClassificationReferenceKind; }
};

// One property value looked up by the property's name.
class SimpleProperty : public PredicateWithValue {
public:
    SimpleProperty() : PredicateWithValue(Equal) {}
    void load(IXMLNode element) override;
    void save(IXMLNode element) const override;
    int32_t kind() const override { return SimplePropertyKind; }
    bool evaluate(uint64_t objectId) const override;
    bool isTextOnly() const override { return false; }

    UnicodeString name;
};

// A property described by its name, value and set.
class Property : public Predicate {
public:
    void load(IXMLNode element) override;
    void save(IXMLNode element) const override;
    int32_t kind() const override { return PropertyKind; }
    bool isActive(bool ownOnly) const override;
    bool evaluate(uint64_t objectId) const override;

    PropertyName name;
    PropertyValue value;
    PropertySet set;
};

class Classification : public Predicate {
public:
    void load(IXMLNode element) override;
    void save(IXMLNode element) const override;
    int32_t kind() const override { return ClassificationKind; }
    bool isActive(bool ownOnly) const override;
    bool evaluate(uint64_t objectId) const override;

    ClassificationName name;
    ClassificationReference reference;
};

// The report's choice of objects: a scope, an include and an exclude list, and a list of ids.
class Selector : public Predicate, public library::Object {
public:
    void load(IXMLNode element) override;
    void save(IXMLNode element) const override;
    UnicodeString tagName() const override { return u"Selector"; }
    bool differsFromDefault() const override { return true; }
    int32_t kind() const override { return SelectorKind; }
    bool evaluate(uint64_t objectId) const override;
    std::unique_ptr<library::Object> newObject() const override;

    // Exchanges every stored field with the other selector.
    void swap(Selector& other) noexcept;

    int32_t Mode = All;
    Include include;
    Exclude exclude;
    List list;
};

} // namespace predicate
