// Run-time type information of published properties: a class declares its published properties
// (name, type, accessors, stream default) in a table, through which component persistence writes
// and reads them.
#pragma once

#include "platform/vcl/Ustring.h"

#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TObject;

enum TTypeKind {
    tkUnknown,
    tkInteger,
    tkChar,
    tkEnumeration,
    tkFloat,
    tkString,
    tkSet,
    tkClass,
    tkMethod,
    tkWChar,
    tkLString,
    tkWString,
    tkVariant,
    tkArray,
    tkRecord,
    tkInterface,
    tkInt64,
    tkDynArray,
    tkUString,
};
enum TFloatType { ftSingle, ftDouble, ftExtended, ftComp, ftCurr };

// The type of a property's value.
struct TTypeInfo {
    TTypeInfo(TTypeKind kind, std::string name, std::vector<std::string> enumNames = {},
              const TTypeInfo* compType = nullptr, TFloatType floatType = ftDouble)
        : Kind(kind), Name(std::move(name)), EnumNames(std::move(enumNames)), CompType(compType),
          FloatType(floatType) {}
    TTypeKind Kind = tkUnknown;
    std::string Name;
    std::vector<std::string> EnumNames;  // tkEnumeration: the names by ordinal value
    const TTypeInfo* CompType = nullptr; // tkSet: the enumeration of its members
    TFloatType FloatType = ftDouble;
};
using PTypeInfo = const TTypeInfo*;

extern const TTypeInfo TypeInfoInteger;
extern const TTypeInfo TypeInfoInt64;
extern const TTypeInfo TypeInfoBoolean;
extern const TTypeInfo TypeInfoSingle;
extern const TTypeInfo TypeInfoDouble;
extern const TTypeInfo TypeInfoExtended;
extern const TTypeInfo TypeInfoUnicodeString;
extern const TTypeInfo TypeInfoClass;

// The stream default of a property that has none: its value is always stored.
inline constexpr int32_t NoDefault = INT32_MIN;

struct TPropInfo {
    std::string Name;
    PTypeInfo PropType = nullptr;
    int32_t Default = NoDefault; // ordinal properties
    std::function<int64_t(const TObject&)> GetOrd;
    std::function<void(TObject&, int64_t)> SetOrd;
    std::function<double(const TObject&)> GetFloat;
    std::function<void(TObject&, double)> SetFloat;
    std::function<UnicodeString(const TObject&)> GetStr;
    std::function<void(TObject&, const UnicodeString&)> SetStr;
    std::function<TObject*(const TObject&)> GetObj;
};
using PPropInfo = const TPropInfo*;

// A class's name, its base and its own published properties.
class TClassInfo {
public:
    TClassInfo(std::string name, const TClassInfo* parent, std::vector<TPropInfo> props = {})
        : name_(std::move(name)), parent_(parent), props_(std::move(props)) {}
    const std::string& Name() const { return name_; }
    const TClassInfo* Parent() const { return parent_; }
    // Every published property, the base's first, in declaration order.
    std::vector<PPropInfo> Properties() const;
    // By name, ignoring case; null when the class has none.
    PPropInfo Find(std::string_view name) const;
    bool InheritsFrom(const TClassInfo& other) const;

private:
    std::string name_;
    const TClassInfo* parent_;
    std::vector<TPropInfo> props_;
};

std::vector<PPropInfo> GetPropList(const TObject& object);
PPropInfo GetPropInfo(const TObject& object, std::string_view name);
int64_t GetOrdProp(const TObject& object, PPropInfo prop);
void SetOrdProp(TObject& object, PPropInfo prop, int64_t value);
double GetFloatProp(const TObject& object, PPropInfo prop);
void SetFloatProp(TObject& object, PPropInfo prop, double value);
UnicodeString GetStrProp(const TObject& object, PPropInfo prop);
void SetStrProp(TObject& object, PPropInfo prop, const UnicodeString& value);
TObject* GetObjectProp(const TObject& object, PPropInfo prop);
// True when the value equals the stream default, so the property is not written.
bool IsDefaultPropValue(const TObject& object, PPropInfo prop);

std::string GetEnumName(PTypeInfo type, int64_t value);
// The ordinal of a name (ignoring case); -1 when the enumeration has none.
int GetEnumValue(PTypeInfo type, std::string_view name);

// Builders of the property table of class C.
template <class C> struct Published {
    static TPropInfo Base(const char* name, PTypeInfo type, int32_t def = NoDefault) {
        TPropInfo p;
        p.Name = name;
        p.PropType = type;
        p.Default = def;
        return p;
    }
    static TPropInfo Integer(const char* name, int32_t C::*field, int32_t def = NoDefault) {
        TPropInfo p = Base(name, &TypeInfoInteger, def);
        p.GetOrd = [field](const TObject& o) {
            return int64_t(static_cast<const C&>(o).*field);
        };
        p.SetOrd = [field](TObject& o, int64_t v) {
            static_cast<C&>(o).*field = int32_t(v);
        };
        return p;
    }
    static TPropInfo Boolean(const char* name, bool C::*field, bool def) {
        TPropInfo p = Base(name, &TypeInfoBoolean, def ? 1 : 0);
        p.GetOrd = [field](const TObject& o) {
            return int64_t(static_cast<const C&>(o).*field);
        };
        p.SetOrd = [field](TObject& o, int64_t v) {
            static_cast<C&>(o).*field = v != 0;
        };
        return p;
    }
    template <class E> static TPropInfo Enum(const char* name, E C::*field, PTypeInfo type, E def) {
        TPropInfo p = Base(name, type, int32_t(def));
        p.GetOrd = [field](const TObject& o) {
            return int64_t(static_cast<const C&>(o).*field);
        };
        p.SetOrd = [field](TObject& o, int64_t v) {
            static_cast<C&>(o).*field = E(v);
        };
        return p;
    }
    // A set of up to 32 members of an enumeration, one bit per ordinal.
    static TPropInfo Set(const char* name, uint32_t C::*field, PTypeInfo type, uint32_t def = 0) {
        TPropInfo p = Base(name, type, int32_t(def));
        p.GetOrd = [field](const TObject& o) {
            return int64_t(static_cast<const C&>(o).*field);
        };
        p.SetOrd = [field](TObject& o, int64_t v) {
            static_cast<C&>(o).*field = uint32_t(v);
        };
        return p;
    }
    static TPropInfo Float(const char* name, double C::*field, PTypeInfo type = &TypeInfoDouble) {
        TPropInfo p = Base(name, type);
        p.GetFloat = [field](const TObject& o) {
            return static_cast<const C&>(o).*field;
        };
        p.SetFloat = [field](TObject& o, double v) {
            static_cast<C&>(o).*field = v;
        };
        return p;
    }
    static TPropInfo String(const char* name, UnicodeString C::*field) {
        TPropInfo p = Base(name, &TypeInfoUnicodeString);
        p.GetStr = [field](const TObject& o) {
            return static_cast<const C&>(o).*field;
        };
        p.SetStr = [field](TObject& o, const UnicodeString& v) {
            static_cast<C&>(o).*field = v;
        };
        return p;
    }
    // A property that holds an object (a collection, a string list, a persistent): it is written and
    // read through the object itself.
    template <class P> static TPropInfo Object(const char* name, P* C::*field) {
        TPropInfo p = Base(name, &TypeInfoClass);
        p.GetObj = [field](const TObject& o) -> TObject* {
            return static_cast<const C&>(o).*field;
        };
        return p;
    }
};
