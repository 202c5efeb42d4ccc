/*
 * Builds rules from XML, writes them back, and evaluates the rules that combine other rules or
 * hold ids. Multi::load turns child element names into kinds, creates each known rule through the
 * factory and lets it load itself, so a tree grows by recursion. An absent attribute leaves its
 * field as it was, so loading counts on starting from a rule with its defaults. Answers flow back
 * up through test(), which applies Negation to evaluate(), and groups skip children that are not
 * active. Value rules keep number, boolean reading and pattern in step with their text through
 * setValue.
 */
#include "rules/model/Predicate.h"

#include "rules/model/Interpreter.h"

#include <utility>

namespace predicate {

namespace {

// Indexed by Kind, so the order must follow the enum. Kinds 4 and 6 share "Name" and 13 and 14
// share "Bool", so a kind cannot be found by searching this table; predicateKindFromName keeps its
// own.
constexpr const char16_t* kindNames[] = {
    u"",
    u"Entity",
    u"SimpleProperty",
    u"Property",
    u"Name",
    u"Description",
    u"Name",
    u"Value",
    u"Set",
    u"Material",
    u"Selector",
    u"Include",
    u"Exclude",
    u"Bool",
    u"Bool",
    u"List",
    u"Classification",
    u"ClassificationName",
    u"ClassificationReference",
};

// Indexed by Operation and written into stored rules: renaming an entry would make rules stored
// under the old name read back as Any.
constexpr const char16_t* operationNames[] = {
    u"Any",     u"Equal",        u"NotEqual", u"Match",      u"NotMatch",
    u"Greater", u"GreaterEqual", u"Lower",    u"LowerEqual",
};

constexpr const char16_t* scopeNames[] = {u"All", u"Active", u"Selected", u"Visible"};

// A code below 0 or past the table gives an empty string; scopeName(4), for example, is empty
// because the scopes end at 3.
template <size_t N> UnicodeString nameAt(const char16_t* const (&names)[N], int32_t code) {
    return code >= 0 && size_t(code) < N ? UnicodeString(names[code]) : UnicodeString();
}

// An unknown name gives 0, the first entry: Any for operations, All for scopes. The caller cannot
// tell this from a name that really stands first.
template <size_t N> int32_t codeOf(const char16_t* const (&names)[N], const UnicodeString& name) {
    for (size_t i = 0; i < N; ++i)
        if (name == names[i])
            return int32_t(i);
    return 0;
}

// A value without wildcards is looked for anywhere in the text.
UnicodeString containsMask(const UnicodeString& value) {
    // Only "*" counts as a wildcard here: "beam" becomes "*beam*" and "b?am" becomes "*b?am*",
    // while "beam*" stays as it is. An empty value stays empty.
    if (!value.empty() && value.find(u'*') == UnicodeString::npos)
        return u"*" + value + u"*";
    return value;
}

// The element's content when it is a single text.
bool singleText(IXMLNode element, UnicodeString& text) {
    // An empty element or one whose only child is an element is refused, and the caller's text is
    // left untouched.
    if (element.ChildCount() != 1 || element.Child(0).IsElement())
        return false;
    text = element.Text();
    return true;
}

} // namespace

std::unique_ptr<Predicate> createPredicate(int32_t kind) {
    switch (kind) {
    case PlainKind:
        return std::make_unique<Predicate>();
    case EntityKind:
        return std::make_unique<Entity>();
    case SimplePropertyKind:
        return std::make_unique<SimpleProperty>();
    case PropertyKind:
        return std::make_unique<Property>();
    case NameKind:
        return std::make_unique<Name>();
    case DescriptionKind:
        return std::make_unique<Description>();
    case PropertyNameKind:
        return std::make_unique<PropertyName>();
    case PropertyValueKind:
        return std::make_unique<PropertyValue>();
    case PropertySetKind:
        return std::make_unique<PropertySet>();
    case MaterialKind:
        return std::make_unique<Material>();
    case SelectorKind:
        return std::make_unique<Selector>();
    case IncludeKind:
        return std::make_unique<Include>();
    case ExcludeKind:
        return std::make_unique<Exclude>();
    // And and Or are one class. The flag also decides what kind() reports, so the new rule answers
    // with the kind that was asked for.
    case AndKind:
        return std::make_unique<Bool>(true);
    case OrKind:
        return std::make_unique<Bool>(false);
    case ListKind:
        return std::make_unique<List>();
    case ClassificationKind:
        return std::make_unique<Classification>();
    case ClassificationNameKind:
        return std::make_unique<ClassificationName>();
    case ClassificationReferenceKind:
        return std::make_unique<ClassificationReference>();
    // Multi::load uses the result without a null check, so each kind that predicateKindFromName
    // can return, apart from PlainKind, needs a case above.
    default:
        return nullptr;
    }
}

UnicodeString predicateKindName(int32_t kind) {
    return nameAt(kindNames, kind);
}

int32_t predicateKindFromName(const UnicodeString& name) {
    // Subrule names are left out, so "Name" reads back as an object-name rule and "Value" and "Set"
    // are not rules of their own.
    static constexpr std::pair<const char16_t*, int32_t> known[] = {
        {u"Entity", EntityKind},
        {u"SimpleProperty", SimplePropertyKind},
        {u"Property", PropertyKind},
        {u"Name", NameKind},
        {u"Description", DescriptionKind},
        {u"Material", MaterialKind},
        {u"Bool", OrKind},
        {u"Selector", SelectorKind},
        {u"Include", IncludeKind},
        {u"Exclude", ExcludeKind},
        {u"List", ListKind},
        {u"Classification", ClassificationKind},
        {u"ClassificationName", ClassificationNameKind},
        {u"ClassificationReference", ClassificationReferenceKind},
    };
    // "Bool" comes out as Or at first; Bool::load corrects it from the Type attribute. An unknown
    // name falls through to PlainKind, which Multi::load takes as the sign to skip the element.
    for (auto [text, kind] : known)
        if (name == text)
            return kind;
    return PlainKind;
}

UnicodeString operationName(int32_t code) {
    return nameAt(operationNames, code);
}

int32_t operationFromName(const UnicodeString& name) {
    return codeOf(operationNames, name);
}

UnicodeString scopeName(int32_t code) {
    return nameAt(scopeNames, code);
}

int32_t scopeFromName(const UnicodeString& name) {
    return codeOf(scopeNames, name);
}

double ruleNumber(const UnicodeString& text) {
    double value = 0;
    return interpret::evaluateExpression(text, value) ? value : NoNumber;
}

// Color

void Color::save(IXMLNode element) const {
    // Attributes are written only where they differ from the defaults, and load leaves a field
    // alone when its attribute is absent. Changing a default would therefore change the meaning of
    // rules already stored.
    if (colour != NoColor)
        element.SetAttribute(u"Color", uint32_t(colour));
    if (!WithChildren)
        element.SetAttribute(u"WithChildren", false);
}

void Color::load(IXMLNode element) {
    if (element.HasAttribute(u"Color"))
        colour = element.AttributeAsUInt(u"Color");
    if (element.HasAttribute(u"WithChildren"))
        WithChildren = element.AttributeAsBool(u"WithChildren");
}

// Predicate

void Predicate::save(IXMLNode element) const {
    if (Negation)
        element.SetAttribute(u"Negation", true);
    if (!Active)
        element.SetAttribute(u"Active", false);
    xml::saveChild(color, element);
}

void Predicate::load(IXMLNode element) {
    if (element.HasAttribute(u"Negation"))
        Negation = element.AttributeAsBool(u"Negation");
    if (element.HasAttribute(u"Active"))
        Active = element.AttributeAsBool(u"Active");
    xml::loadChild(color, element);
}

bool Predicate::isActive(bool ownOnly) const {
    // A rule of the plain kind never takes part, even with Active set; ownOnly asks for the bare
    // flag instead.
    return ownOnly ? Active : Active && kind() != PlainKind;
}

bool Predicate::evaluate(uint64_t) const {
    // Subrules such as PropertyName inherit this answer. Their owners call testText or testValue
    // on them directly, so it does not enter into the owner's result.
    return true;
}

// Covers just the fields of this base class. Each derived swap calls it and then exchanges its own
// fields, so a field added to Predicate belongs here too.
void Predicate::swapCommon(Predicate& other) noexcept {
    std::swap(Negation, other.Negation);
    std::swap(color, other.color);
    std::swap(Active, other.Active);
}

// PredicateWithValue

void PredicateWithValue::setValue(const UnicodeString& text) {
    // Number, reading and pattern are derived from the text, so an unchanged text needs no work.
    // Setting an empty text on a new rule also returns here, and pattern() stays null.
    if (text == value_)
        return;
    value_ = text;
    number_ = ruleNumber(text);
    // The words are compared in lower case, so "Yes" reads as true. The number is worked out
    // separately: "1" can have both a number and a boolean reading.
    UnicodeString lower = text.LowerCase();
    if (text == u"1" || lower == u"true" || lower == u"yes")
        boolReading_ = ReadsTrue;
    else if (text == u"0" || lower == u"false" || lower == u"no")
        boolReading_ = ReadsFalse;
    else
        boolReading_ = ReadsNeither;
    rebuildPattern();
}

void PredicateWithValue::setOperation(int32_t code) {
    if (code == operation_)
        return;
    operation_ = code;
    rebuildPattern();
}

void PredicateWithValue::rebuildPattern() {
    // The flags ask for a search that ignores case, is not bound to whole words and takes the
    // value as a mask, not a regular expression. The value "a.b" becomes the mask "*a.b*" and then
    // the pattern ".*?a\.b.*?", in which the dot stands for itself.
    pattern_ = makeSearchRegex(containsMask(value_), false, false, false);
}

void PredicateWithValue::save(IXMLNode element) const {
    Predicate::save(element);
    element.SetAttribute(u"Operation", operationName(operation_));
    element.AddChild(u"Value").SetText(value_);
}

void PredicateWithValue::load(IXMLNode element) {
    Predicate::load(element);
    // The field is set directly, without setOperation: the pattern is made from the value alone,
    // and setValue rebuilds it below when the text changes.
    if (element.HasAttribute(u"Operation"))
        operation_ = operationFromName(element.GetAttribute(u"Operation"));
    UnicodeString text;
    // The value may stand directly in the element or in a Value child, which is the form save
    // writes. With neither, the present value is kept.
    if (singleText(element, text)) {
        setValue(text);
    } else if (IXMLNode child = element.FindNode(u"Value")) {
        setValue(child.Text());
    }
}

// Multi, Bool, Include

namespace {

// Every rule that holds rules is a Multi, so counting its loads bounds every path of nesting (a selector
// inside a group inside a selector's include ...). Real rules nest a few levels; a deeper file is refused
// with a clear error before it can exhaust the stack, here or in any later walk of the tree (evaluation,
// saving, destruction). Counted per thread: each thread loads its own rules.
constexpr int maxNesting = 256;
thread_local int nesting = 0;

class NestingGuard {
public:
    NestingGuard() {
        // Checked before counting: when a constructor throws, its destructor does not run, so
        // counting first would leave the thread's counter one too high. With 256 levels open, the
        // next one is refused.
        if (nesting >= maxNesting)
            throw Exception(u"Rules nest deeper than " + IntToStr(maxNesting) + u" levels");
        ++nesting;
    }
    ~NestingGuard() { --nesting; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
};

} // namespace

void Multi::save(IXMLNode element) const {
    Predicate::save(element);
    for (const auto& child : children)
        xml::saveChild(*child, element);
}

void Multi::load(IXMLNode element) {
    // Must live until the end of the function, so that the nested loads in the loop are counted as
    // deeper levels. Its destructor takes the level back on an exception as well.
    NestingGuard nesting;
    Predicate::load(element);
    // Drops the children a constructor put in, such as the admit-all rule of a new Include;
    // otherwise the stored rules would be added to it.
    clear();
    // Walked from sibling to sibling: asking for the i-th child walks i of them.
    for (IXMLNode node = element.Child(0); node; node = node.NextSibling()) {
        if (!node.IsElement())
            continue;
        // Elements that are not rules, such as Color, come out as PlainKind and are passed over,
        // as are unknown names.
        int32_t kind = predicateKindFromName(node.NodeName());
        if (kind == PlainKind)
            continue;
        std::unique_ptr<Predicate> rule = createPredicate(kind);
        rule->load(node);
        children.push_back(std::move(rule));
    }
}

bool Multi::isActive(bool ownOnly) const {
    if (ownOnly)
        return Active;
    // Beyond its own flag, a group needs at least one active child, at whatever depth, to take
    // part; an empty group therefore does not.
    if (kind() == PlainKind || !Active)
        return false;
    for (const auto& child : children)
        if (child->isActive(false))
            return true;
    return false;
}

void Multi::swap(Multi& other) noexcept {
    swapCommon(other);
    children.swap(other.children);
}

void Bool::save(IXMLNode element) const {
    Multi::save(element);
    element.SetAttribute(u"Type", And ? u"And" : u"Or");
}

void Bool::load(IXMLNode element) {
    Multi::load(element);
    // Any text other than "And" means Or. An absent attribute keeps the present setting, which is
    // Or for a Bool that Multi::load created.
    if (element.HasAttribute(u"Type"))
        And = element.GetAttribute(u"Type") == u"And";
}

bool Bool::evaluate(uint64_t objectId) const {
    for (const auto& child : children) {
        // Skipped before test(), so an inactive child has no influence, not even through its
        // Negation.
        if (!child->isActive(false))
            continue;
        bool passed = child->test(objectId);
        if (And && !passed)
            return false;
        if (!And && passed)
            return true;
    }
    // Reached when no child settled the matter: an And has met no failure and is true, an Or has
    // met no hit and is false. The same holds with no active children, so an empty Or admits
    // nothing and an empty And everything.
    return And;
}

void Bool::swap(Bool& other) noexcept {
    Multi::swap(other);
    std::swap(And, other.And);
}

// An empty Or would answer false for every object, so a new include list gets one Entity rule with
// the operation Any, which accepts whatever text the object has.
Include::Include() : Bool(false) {
    auto any = std::make_unique<Entity>();
    any->setOperation(Any);
    children.push_back(std::move(any));
}

// List

void List::save(IXMLNode element) const {
    Predicate::save(element);
    xml::ChildNodes nodes(element);
    for (uint64_t id : ids)
        nodes.add("Id", id);
}

void List::load(IXMLNode element) {
    Predicate::load(element);
    ids.clear();
    // Walked from sibling to sibling: asking for the i-th child walks i of them.
    for (IXMLNode node = element.Child(0); node; node = node.NextSibling()) {
        UnicodeString text;
        if (!node.IsElement() || node.NodeName() != u"Id" || !singleText(node, text))
            continue;
        uint64_t id = 0;
        try {
            id = StrToUInt64(text);
        } catch (const EConvertError&) {
            id = 0; // an id that does not read is kept as 0, as stored lists always have been
        }
        // The set keeps a repeated id once, and several unreadable ids collapse into a single 0.
        ids.insert(id);
    }
}

bool List::evaluate(uint64_t objectId) const {
    return ids.count(objectId) != 0;
}

void List::swap(List& other) noexcept {
    swapCommon(other);
    ids.swap(other.ids);
}

// SimpleProperty

void SimpleProperty::save(IXMLNode element) const {
    // Writes the value fields itself instead of calling PredicateWithValue::save, while load does
    // use the base class. A change to the stored form there must be repeated here.
    Predicate::save(element);
    element.SetAttribute(u"Operation", operationName(operation()));
    element.SetAttribute(u"Name", name);
    element.AddChild(u"Value").SetText(value());
}

void SimpleProperty::load(IXMLNode element) {
    PredicateWithValue::load(element);
    if (element.HasAttribute(u"Name"))
        name = element.GetAttribute(u"Name");
}

// Property, Classification

void Property::save(IXMLNode element) const {
    Predicate::save(element);
    // The three parts are stored as child elements named Name, Value and Set, taken from
    // kindNames.
    xml::saveChild(name, element);
    xml::saveChild(value, element);
    xml::saveChild(set, element);
}

void Property::load(IXMLNode element) {
    Predicate::load(element);
    xml::loadChild(name, element);
    xml::loadChild(value, element);
    xml::loadChild(set, element);
}

bool Property::isActive(bool ownOnly) const {
    if (ownOnly)
        return Active;
    // With all three parts switched off there is nothing to compare, so the rule does not take
    // part; evaluate() makes the same check for callers that ask it directly.
    return Active && (name.Active || value.Active || set.Active);
}

void Classification::save(IXMLNode element) const {
    Predicate::save(element);
    xml::saveChild(name, element);
    xml::saveChild(reference, element);
}

void Classification::load(IXMLNode element) {
    Predicate::load(element);
    xml::loadChild(name, element);
    xml::loadChild(reference, element);
}

bool Classification::isActive(bool ownOnly) const {
    if (ownOnly)
        return Active;
    return Active && (name.Active || reference.Active);
}

// Selector

void Selector::save(IXMLNode element) const {
    Predicate::save(element);
    element.SetAttribute(u"Guid", GUIDToString(guid));
    element.SetAttribute(u"Name", library::Object::name);
    // Stored by name. A code outside the table is written as an empty string and reads back as
    // All.
    element.SetAttribute(u"Mode", scopeName(Mode));
    xml::saveChild(include, element);
    xml::saveChild(exclude, element);
    xml::saveChild(list, element);
}

void Selector::load(IXMLNode element) {
    Predicate::load(element);
    if (element.HasAttribute(u"Guid"))
        guid = StringToGUID(element.GetAttribute(u"Guid"));
    if (element.HasAttribute(u"Name"))
        library::Object::name = element.GetAttribute(u"Name");
    if (element.HasAttribute(u"Mode"))
        Mode = scopeFromName(element.GetAttribute(u"Mode"));
    xml::loadChild(include, element);
    xml::loadChild(exclude, element);
    xml::loadChild(list, element);
}

// Exclusion wins over inclusion. A new selector admits every object: its include list answers true
// and its empty exclude list false. Mode and list are not consulted here.
bool Selector::evaluate(uint64_t objectId) const {
    return include.test(objectId) && !exclude.test(objectId);
}

// Gives a selector with default settings, not a copy of this one.
std::unique_ptr<library::Object> Selector::newObject() const {
    return std::make_unique<Selector>();
}

// Child rules change owner without being copied or moved in memory. A field added to Selector or
// its bases must be added here or in the swap functions called, or it would stay behind.
void Selector::swap(Selector& other) noexcept {
    swapCommon(other);
    std::swap(library::Object::name, other.library::Object::name);
    std::swap(guid, other.guid);
    std::swap(created, other.created);
    std::swap(flag, other.flag);
    std::swap(Mode, other.Mode);
    include.swap(other.include);
    exclude.swap(other.exclude);
    list.swap(other.list);
}

} // namespace predicate
