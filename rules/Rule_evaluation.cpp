// The answers of the rules that read the object's texts, materials, properties and classification
// references, and the comparisons of an object's text, number, boolean or typed value with a rule's value.
#include "objects/Classification_iterator.h"
#include "objects/Object_info.h"
#include "objects/Property_iterator.h"
#include "platform/vcl/Sysutils.h"
#include "rules/Predicate.h"

#include <cmath>
#include <unicode/uchar.h>
#include <unicode/ustring.h>

namespace predicate {

namespace {

// Gives Equal and NotEqual room for rounding: 3.000004 equals 3, while 3.00002 differs from it.
// The ordering operations in testNumber compare exactly and do not use it.
constexpr double Tolerance = 1e-5;

// Full case folding, in which one letter may become several, so "Straße" equals "STRASSE". A
// failure reported by ICU counts as not equal.
bool equalIgnoringCase(const UnicodeString& a, const UnicodeString& b) {
    UErrorCode status = U_ZERO_ERROR;
    int result = u_strCaseCompare(reinterpret_cast<const UChar*>(a.data()), int32_t(a.size()),
                                  reinterpret_cast<const UChar*>(b.data()), int32_t(b.size()),
                                  U_FOLD_CASE_DEFAULT, &status);
    return U_SUCCESS(status) && result == 0;
}

// Property names: unit by unit, case folded.
bool sameNameIgnoringCase(const char16_t* text, const UnicodeString& name) {
    // A null name is read as an empty one, because a string view can't be built from a null
    // pointer.
    std::u16string_view a(text ? text : u"");
    // The folding below maps one unit to one unit, so names of different lengths can't match.
    // "Straße" and "STRASSE" are therefore equal to equalIgnoringCase but not here.
    if (a.size() != name.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != name[i] &&
            u_foldCase(a[i], U_FOLD_CASE_DEFAULT) != u_foldCase(name[i], U_FOLD_CASE_DEFAULT))
            return false;
    return true;
}

} // namespace

// The ordering operations do not apply to text and fail. Without a pattern Match fails and
// NotMatch passes, and a pattern that did not compile gives the same answers, since regexSearch
// then finds nothing.
bool PredicateWithValue::testText(const UnicodeString& text) const {
    switch (operation()) {
    case Any:
        return true;
    case Equal:
        return equalIgnoringCase(text, value());
    case NotEqual:
        return !equalIgnoringCase(text, value());
    case Match:
        return pattern() && regexSearch(*pattern(), text);
    case NotMatch:
        return !(pattern() && regexSearch(*pattern(), text));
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
    // A rule value that reads as neither boolean leaves this false for both states, so NotEqual
    // would pass for both. testValue calls testBool only after ruling that reading out.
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
    // This has to come before the test for None: Any passes even a property without a value, while
    // None fails every other operation, NotEqual included.
    if (operation() == Any)
        return true;
    if (value.kind == Value::None)
        return false;
    bool numeric = value.kind == Value::Real || value.kind == Value::Integer || value.kind == Value::Boolean;
    // A rule value that is a number is compared as a number, so a text that ruleNumber reads as 12
    // equals a rule's 12 however either is spelled. A text that is no number falls back to
    // testText, where Greater and the like fail. Match and NotMatch always skip this branch, even
    // if their pattern looks like a number.
    if (operation() != Match && operation() != NotMatch && number() != NoNumber) {
        if (value.kind == Value::Text) {
            UnicodeString text(value.text);
            double read = ruleNumber(text);
            return read != NoNumber ? testNumber(read) : testText(text);
        }
        return numeric && testNumber(value.number);
    }
    // A boolean is compared by meaning when the rule's value reads as true or false. Otherwise it
    // goes on to the last line as the text of its number.
    if (value.kind == Value::Boolean && boolReading() != ReadsNeither)
        return testBool(value.number != 0);
    if (value.kind == Value::Text)
        return testText(value.text);
    // The number as the class library writes it, not the value's own (rounded) text.
    return numeric && testText(FloatToStr(value.number));
}

bool Entity::evaluate(uint64_t objectId) const {
    return testText(objects::info().entityText(objectId));
}

bool Name::evaluate(uint64_t objectId) const {
    return testText(objects::info().nameText(objectId));
}

bool Description::evaluate(uint64_t objectId) const {
    return testText(objects::info().descriptionText(objectId));
}

// One passing material is enough, so NotEqual "steel" accepts an object made of steel and glass.
// An object without materials fails whatever the operation, Any included.
bool Material::evaluate(uint64_t objectId) const {
    material::Iterator materials(objects::info().pluginId);
    materials.load(objectId);
    for (const viewer::Material3& record : materials.records)
        if (testText(record.name))
            return true;
    return false;
}

bool SimpleProperty::evaluate(uint64_t objectId) const {
    objects::Info& store = objects::info();
    property::FastIterator& it = store.propertyIterator;
    it.load(objectId);
    for (it.first(); !it.atEnd(); it.next()) {
        if (!sameNameIgnoringCase(it.propertyName(), name))
            continue;
        // Filled before the test, so that when the answer is true the store's current property is
        // the one that passed.
        store.currentProperty = {it.setName(), it.propertyName(), it.record().unit, it.value()};
        if (testValue(store.currentProperty.value))
            return true;
    }
    return false;
}

// All active parts must hold for one and the same property; a name from one and a value from
// another do not add up. With no active part the rule accepts nothing rather than everything.
bool Property::evaluate(uint64_t objectId) const {
    if (!name.Active && !value.Active && !set.Active)
        return false;
    objects::Info& store = objects::info();
    // The iterator belongs to the store and SimpleProperty moves it too, so its position does not
    // outlast another rule's evaluation.
    property::FastIterator& it = store.propertyIterator;
    it.load(objectId);
    for (it.first(); !it.atEnd(); it.next()) {
        store.currentProperty = {it.setName(), it.propertyName(), it.record().unit, it.value()};
        const objects::Property& p = store.currentProperty;
        if (name.Active && !name.testText(p.propertyName))
            continue;
        if (value.Active && !value.testValue(p.value))
            continue;
        if (set.Active && !set.testText(p.setName))
            continue;
        return true;
    }
    return false;
}

bool Classification::evaluate(uint64_t objectId) const {
    if (!name.Active && !reference.Active)
        return false;
    classification::Iterator& it = classification::sharedIterator();
    for (it.first(objectId); !it.atEnd(); it.next()) {
        const viewer::ClassificationReference* ref = it.reference();
        if (!ref)
            continue;
        const viewer::Classification* owner = it.classification();
        // A reference without a classification is not skipped: its name is tested as an empty
        // text, which a NotEqual rule can accept.
        UnicodeString caption = owner ? classification::classificationCaption(*owner) : UnicodeString();
        UnicodeString text = classification::referenceText(*ref);
        if (name.Active && !name.testText(caption))
            continue;
        if (!reference.Active || reference.testText(text))
            return true;
    }
    return false;
}

} // namespace predicate
