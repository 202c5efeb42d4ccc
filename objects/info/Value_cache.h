// The distinct values of report columns' sources, kept per source over all objects of the model and
// rebuilt on every request over a narrower scope; the gradient editor builds its stops from them.
#pragma once

#include "objects/values/Value.h"

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace exporter {
class Column;
}
namespace predicate {
class Selector;
}

namespace cache {

class Values {
public:
    // The answer for the column over the selector's scope; never null. It stays valid until clear(); a
    // scoped answer's content is replaced by the next request that shares its entry.
    objects::Values* get(const exporter::Column& column, const predicate::Selector& selector);

    // A property of the set, or of any set when the set name is empty.
    objects::Values* getProperty(const UnicodeString& set, const UnicodeString& name);
    objects::Values* getPropertyInScope(const UnicodeString& set, const UnicodeString& name,
                                        const predicate::Selector& selector);
    objects::Values* getMaterials();
    objects::Values* getMaterialsInScope(const predicate::Selector& selector);
    objects::Values* getLayerMaterials(int32_t index);
    objects::Values* getLayerMaterialsInScope(int32_t index, const predicate::Selector& selector);
    objects::Values* getLayerThickness(int32_t index);
    objects::Values* getLayerThicknessInScope(int32_t index, const predicate::Selector& selector);
    objects::Values* getNamedMaterial(const UnicodeString& name);
    objects::Values* getClassification(const UnicodeString& caption);

    // Forgets every answer (a property change or a new model).
    void clear();

    // By set name and property name.
    std::map<std::pair<UnicodeString, UnicodeString>, objects::Values> propertyValues;
    std::map<UnicodeString, objects::Values> classificationValues;
    std::unique_ptr<objects::Values> materialNames;
    std::map<int32_t, objects::Values> layerThicknesses;
    std::map<int32_t, objects::Values> layerMaterials;

private:
    static std::vector<uint64_t> scope(const predicate::Selector& selector);
    objects::Values& scratch() { return propertyValues[{}]; }
};

} // namespace cache
