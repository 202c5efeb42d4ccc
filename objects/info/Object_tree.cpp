/*
 * Finds one object's rule colour by trying the rules from last to first, so a later rule wins.
 */
#include "objects/info/Object_tree.h"

predicate::Color pickRuleColor(uint64_t objectId, const predicate::Multi& rules) {
    for (auto rule = rules.children.rbegin(); rule != rules.children.rend(); ++rule) {
        const predicate::Predicate& candidate = **rule;
        // The checks that need no object come first, sparing test for rules that could not colour.
        if (candidate.color.colour != predicate::NoColor && candidate.isActive(false) &&
            candidate.test(objectId)) {
            predicate::Color result;
            result.colour = candidate.color.colour;
            result.WithChildren = candidate.color.WithChildren;
            return result;
        }
    }
    return predicate::Color{};
}
