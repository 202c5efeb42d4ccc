// The answers of the rules that read the object's texts, materials, properties and classification
// references, and the comparisons of an object's text, number, boolean or typed value with a rule's value.
#include "platform/vcl/Sysutils.h"
#include "rules/model/Object_facts.h"
#include "rules/model/Predicate.h"

#include <cmath>
#include <unicode/uchar.h>
#include <unicode/ustring.h>

namespace predicate {

namespace {

// An absolute distance, used for Equal and NotEqual only; the ordering operations compare exactly.
// Against 5, the number 5.000001 is both Equal and Greater.
constexpr double Tolerance = 1e-5;

// Full case folding, in which one character may become several, so lengths may differ: "Straße"
// equals "STRASSE". A failed comparison counts as unequal.
bool equalIgnoringCase(const UnicodeString& a, const UnicodeString& b) {
    UErrorCode status = U_ZERO_ERROR;
    int result = u_strCaseCompare(reinterpret_cast<const UChar*>(a.data()), int32_t(a.size()),
                                  reinterpret_cast<const UChar*>(b.data()), int32_t(b.size()),
                                  U_FOLD_CASE_DEFAULT, &status);
    return U_SUCCESS(status) && result == 0;
}

// Property names: unit by unit, case folded.
bool sameNameIgnoringCase(const char16_t* text, const UnicodeString& name) {
    std::u16string_view a(text ? text : u"");
    // Folding here maps one unit to one unit, so names of different length can never be equal;
    // unlike in equalIgnoringCase, "Straße" and "STRASSE" differ. A null text is taken as an empty
    // name.
    if (a.size() != name.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != name[i] &&
            u_foldCase(a[i], U_FOLD_CASE_DEFAULT) != u_foldCase(name[i], U_FOLD_CASE_DEFAULT))
            return false;
    return true;
}

} // namespace

bool PredicateWithValue::testText(const UnicodeString& text) const {
    switch (operation()) {
    case Any:
        return true;
    case Equal:
        return equalIgnoringCase(text, value());
    case NotEqual:
        return !equalIgnoringCase(text, value());
    case Match:
        // Without a pattern Match finds nothing, and NotMatch, its exact opposite, accepts every
        // text.
        return pattern() && regexSearch(*pattern(), text);
    case NotMatch:
        return !(pattern() && regexSearch(*pattern(), text));
    // The ordering operations have no meaning for text and fail.
    default:
        return false;
    }
}

bool PredicateWithValue::testNumber(double x) const {
    double v = number();
    switch (operation()) {
    case Any:
        return true;
    case Equal:
        return std::fabs(x - v) < Tolerance;
    case NotEqual:
        return std::fabs(x - v) > Tolerance;
    case Greater:
        return x > v;
    case GreaterEqual:
        return x >= v;
    case Lower:
        return x < v;
    case LowerEqual:
        return x <= v;
    default:
        return false;
    }
}

bool PredicateWithValue::testBool(bool b) const {
    // A rule value that reads as neither true nor false equals no boolean, so Equal fails and
    // NotEqual passes for both.
    bool equal = (boolReading() == ReadsTrue && b) || (boolReading() == ReadsFalse && !b);
    switch (operation()) {
    case Any:
        return true;
    case Equal:
        return equal;
    case NotEqual:
        return !equal;
    default:
        return false;
    }
}

bool PredicateWithValue::testValue(const objects::Value& value) const {
    using objects::Value;
    // Comes before the check for a missing value: Any accepts a property without a value, while
    // all other operations, NotEqual and NotMatch included, fail on it.
    if (operation() == Any)
        return true;
    if (value.kind == Value::None)
        return false;
    bool numeric = value.kind == Value::Real || value.kind == Value::Integer || value.kind == Value::Boolean;
    // A rule value that reads as a number is compared as one, except by the two mask operations,
    // which need text. For a rule value of 5, the text "5.0" is read as 5 and is Equal; a text
    // such as "abc" that gives no number falls back to testText, where NotEqual passes and Greater
    // fails.
    if (operation() != Match && operation() != NotMatch && number() != NoNumber) {
        if (value.kind == Value::Text) {
            UnicodeString text(value.text());
            double read = ruleNumber(text);
            return read != NoNumber ? testNumber(read) : testText(text);
        }
        return numeric && testNumber(value.number);
    }
    if (value.kind == Value::Boolean && boolReading() != ReadsNeither)
        return testBool(value.number != 0);
    if (value.kind == Value::Text)
        return testText(value.text());
    // The number as the class library writes it, not the value's own (rounded) text.
    return numeric && testText(FloatToStr(value.number));
}

namespace {

// Until the object information installs its own: the facts of a model without objects.
class NoFacts final : public ObjectFacts {
public:
    const char16_t* entityText(uint64_t) override { return u""; }
    const char16_t* nameText(uint64_t) override { return u""; }
    const char16_t* descriptionText(uint64_t) override { return u""; }
    bool anyMaterial(uint64_t, const std::function<bool(const char16_t*)>&) override { return false; }
    bool anyProperty(uint64_t, const std::function<bool(const objects::Property&)>&) override {
        return false;
    }
    bool anyClassificationReference(
        uint64_t, const std::function<bool(const UnicodeString&, const UnicodeString&)>&) override {
        return false;
    }
};

NoFacts noFacts;
// Shared by all rule evaluations and never null, so the rules use it without a check. It does not
// own the object it points to.
ObjectFacts* installedFacts = &noFacts;

} // namespace

ObjectFacts& objectFacts() {
    return *installedFacts;
}

// Only the pointer is kept, so the installed facts must outlive every evaluation that uses them.
// Passing null goes back to the empty facts.
void setObjectFacts(ObjectFacts* facts) {
    installedFacts = facts ? facts : &noFacts;
}

bool Entity::evaluate(uint64_t objectId) const {
    return testText(objectFacts().entityText(objectId));
}

bool Name::evaluate(uint64_t objectId) const {
    return testText(objectFacts().nameText(objectId));
}

bool Description::evaluate(uint64_t objectId) const {
    return testText(objectFacts().descriptionText(objectId));
}

bool Material::evaluate(uint64_t objectId) const {
    // The operation is applied to one material name at a time, so NotEqual accepts each name other
    // than the rule's.
    return objectFacts().anyMaterial(objectId, [&](const char16_t* name) { return testText(name); });
}

bool SimpleProperty::evaluate(uint64_t objectId) const {
    return objectFacts().anyProperty(objectId, [&](const objects::Property& p) {
        // Name and value are judged on the same property. The name goes first, which spares
        // evaluating the values of other properties; with Any the name alone decides.
        return sameNameIgnoringCase(p.propertyName, name) && testValue(p.value);
    });
}

bool Property::evaluate(uint64_t objectId) const {
    // With all parts off, the test below would accept the first property it is given, so the rule
    // answers false instead.
    if (!name.Active && !value.Active && !set.Active)
        return false;
    return objectFacts().anyProperty(objectId, [&](const objects::Property& p) {
        // A part that is off counts as met, and the others must all hold for one and the same
        // property. A rule for name Height and value 3 is not met by Height 2 together with Width
        // 3.
        return (!name.Active || name.testText(p.propertyName)) &&
               (!value.Active || value.testValue(p.value)) && (!set.Active || set.testText(p.setName));
    });
}

bool Classification::evaluate(uint64_t objectId) const {
    if (!name.Active && !reference.Active)
        return false;
    return objectFacts().anyClassificationReference(objectId, [&](const UnicodeString& caption,
                                                                  const UnicodeString& text) {
        // As with properties, both active parts must hold for the same reference: name is compared
        // with its caption, reference with its text.
        return (!name.Active || name.testText(caption)) && (!reference.Active || reference.testText(text));
    });
}

} // namespace predicate
