// What the rules read of an object: its texts, its material layers, its properties and its
// classification references. The object information answers for the loaded model; the rules sit below
// it and reach it only through this interface.
#pragma once

#include "objects/values/Value.h"

#include <cstdint>
#include <functional>

namespace predicate {

class ObjectFacts {
public:
    // The object's record texts, never null.
    virtual const char16_t* entityText(uint64_t id) = 0;
    virtual const char16_t* nameText(uint64_t id) = 0;
    virtual const char16_t* descriptionText(uint64_t id) = 0;
    // Each of the object's material layer names in Pelorin's order until accept answers true; whether
    // one did.
    virtual bool anyMaterial(uint64_t id, const std::function<bool(const char16_t* name)>& accept) = 0;
    // Each of the object's property values in turn, as anyMaterial.
    virtual bool anyProperty(uint64_t id,
                             const std::function<bool(const objects::Property& property)>& accept) = 0;
    // Each classification reference of the object with the caption of its classification (empty when
    // it has none), as anyMaterial.
    virtual bool anyClassificationReference(
        uint64_t id,
        const std::function<bool(const UnicodeString& caption, const UnicodeString& reference)>& accept) = 0;

protected:
    ~ObjectFacts() = default;
};

// The facts the rules are evaluated against: those installed, else facts of an empty model.
ObjectFacts& objectFacts();
void setObjectFacts(ObjectFacts* facts);

} // namespace predicate
