// The answers of the rules that read the object's texts, materials, properties and classification
// references. They need the object-information cache; until this library is given one, no object
// passes them.
#include "rules/Predicate.h"

namespace predicate {

bool Entity::evaluate(uint64_t) const {
    return false;
}

bool Name::evaluate(uint64_t) const {
    return false;
}

bool Description::evaluate(uint64_t) const {
    return false;
}

bool Material::evaluate(uint64_t) const {
    return false;
}

bool SimpleProperty::evaluate(uint64_t) const {
    return false;
}

bool Property::evaluate(uint64_t) const {
    return false;
}

bool Classification::evaluate(uint64_t) const {
    return false;
}

} // namespace predicate
