/*
 * Looks up published properties by walking a class's chain of bases, and reads or writes their
 * values through the accessors stored in each property's record. A caller gets a record from the
 * list or by name, then passes it with an object to the accessor for its kind. The records belong
 * to the class information, so the pointers last only as long as that does.
 */
#include "platform/vcl/Typinfo.h"

#include "platform/vcl/Classes.h"

#include <cctype>

const TTypeInfo TypeInfoInteger(tkInteger, "Integer");
const TTypeInfo TypeInfoInt64(tkInt64, "Int64");
// The names stand by ordinal, False at 0 and True at 1, matching the 0 or 1 that Boolean
// properties carry.
const TTypeInfo TypeInfoBoolean(tkEnumeration, "Boolean", {"False", "True"});
const TTypeInfo TypeInfoSingle(tkFloat, "Single", {}, nullptr, ftSingle);
const TTypeInfo TypeInfoDouble(tkFloat, "Double", {}, nullptr, ftDouble);
const TTypeInfo TypeInfoExtended(tkFloat, "Extended", {}, nullptr, ftExtended);
const TTypeInfo TypeInfoUnicodeString(tkUString, "UnicodeString");
const TTypeInfo TypeInfoClass(tkClass, "TObject");

namespace {

bool same_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    // The casts matter, as tolower is undefined for negative char values.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

} // namespace

std::vector<PPropInfo> TClassInfo::Properties() const {
    std::vector<PPropInfo> all = parent_ ? parent_->Properties() : std::vector<PPropInfo>{};
    for (const TPropInfo& p : props_)
        all.push_back(&p);
    return all;
}

// Searches from the class itself towards its bases, so a property declared again in a derived
// class hides the base's, though Properties() lists both.
PPropInfo TClassInfo::Find(std::string_view name) const {
    for (const TClassInfo* c = this; c; c = c->parent_)
        for (const TPropInfo& p : c->props_)
            if (same_ignoring_case(p.Name, name))
                return &p;
    return nullptr;
}

bool TClassInfo::InheritsFrom(const TClassInfo& other) const {
    // Starts at the class itself, so a class inherits from itself. Identity is by address, not
    // name.
    for (const TClassInfo* c = this; c; c = c->parent_)
        if (c == &other)
            return true;
    return false;
}

std::vector<PPropInfo> GetPropList(const TObject& object) {
    return object.ClassInfo().Properties();
}

PPropInfo GetPropInfo(const TObject& object, std::string_view name) {
    return object.ClassInfo().Find(name);
}

// The record must not be null, so a failed GetPropInfo has to be caught first, and it must belong
// to the object's class or a base, since the accessors cast without checking. A missing getter
// reads as 0; a missing setter makes the write do nothing. The other kinds follow the same
// pattern.
int64_t GetOrdProp(const TObject& object, PPropInfo prop) {
    return prop->GetOrd ? prop->GetOrd(object) : 0;
}

void SetOrdProp(TObject& object, PPropInfo prop, int64_t value) {
    if (prop->SetOrd)
        prop->SetOrd(object, value);
}

double GetFloatProp(const TObject& object, PPropInfo prop) {
    return prop->GetFloat ? prop->GetFloat(object) : 0.0;
}

void SetFloatProp(TObject& object, PPropInfo prop, double value) {
    if (prop->SetFloat)
        prop->SetFloat(object, value);
}

UnicodeString GetStrProp(const TObject& object, PPropInfo prop) {
    return prop->GetStr ? prop->GetStr(object) : UnicodeString();
}

void SetStrProp(TObject& object, PPropInfo prop, const UnicodeString& value) {
    if (prop->SetStr)
        prop->SetStr(object, value);
}

TObject* GetObjectProp(const TObject& object, PPropInfo prop) {
    return prop->GetObj ? prop->GetObj(object) : nullptr;
}

bool IsDefaultPropValue(const TObject& object, PPropInfo prop) {
    switch (prop->PropType->Kind) {
    case tkInteger:
    case tkChar:
    case tkWChar:
    case tkEnumeration:
    case tkSet:
    case tkInt64:
        // Without a declared default the answer is false even for 0, so the value is stored.
        return prop->Default != NoDefault && GetOrdProp(object, prop) == prop->Default;
    case tkFloat:
        return GetFloatProp(object, prop) == 0.0;
    case tkString:
    case tkLString:
    case tkWString:
    case tkUString:
        return GetStrProp(object, prop).empty();
    case tkClass:
        // Any object that is present counts as not default, whatever it holds.
        return GetObjectProp(object, prop) == nullptr;
    default:
        return true;
    }
}

std::string GetEnumName(PTypeInfo type, int64_t value) {
    // A missing type or an ordinal outside the names gives an empty string: for Boolean, 1 gives
    // "True" and 2 gives nothing.
    if (!type || value < 0 || value >= int64_t(type->EnumNames.size()))
        return {};
    return type->EnumNames[size_t(value)];
}

int GetEnumValue(PTypeInfo type, std::string_view name) {
    if (!type)
        return -1;
    for (size_t i = 0; i < type->EnumNames.size(); ++i)
        if (same_ignoring_case(type->EnumNames[i], name))
            return int(i);
    return -1;
}
