/*
 * Answers the values that a report column's source takes, for choosing and colouring by them. get
 * picks the gatherer by the column's type and the scope. Whole-model answers for properties,
 * materials, layers and classifications are gathered on first request and kept until clear; scoped
 * answers and named materials are gathered anew on each call. The kept ones are not compared with
 * the model, so clear has to follow a model change.
 */
#include "objects/info/Value_cache.h"

#include "objects/info/Object_info.h"
#include "report/model/Exporter.h"
#include "rules/model/Predicate.h"

namespace cache {

objects::Values* Values::get(const exporter::Column& column, const predicate::Selector& selector) {
    bool all = selector.Mode == predicate::All;
    objects::Values* answer = nullptr;
    switch (column.Type) {
    case exporter::Column::MaterialsColumn:
        answer = all ? getMaterials() : getMaterialsInScope(selector);
        break;
    case exporter::Column::ClassificationColumn:
        // Neither this source nor the named material looks at the selector: both answer for the
        // whole model in every scope. The display name finds the classification, while the
        // column's Name goes into text below.
        answer = getClassification(column.displayName());
        break;
    case exporter::Column::NamedMaterialColumn:
        answer = getNamedMaterial(column.Name);
        break;
    case exporter::Column::LayerColumn:
        answer = all ? getLayerMaterials(column.Index) : getLayerMaterialsInScope(column.Index, selector);
        break;
    case exporter::Column::LayerThicknessColumn:
        answer = all ? getLayerThickness(column.Index) : getLayerThicknessInScope(column.Index, selector);
        break;
    default:
        // Property answers leave here directly, so their text is not set to the column's name.
        return all ? getProperty(column.Set, column.Name)
                   : getPropertyInScope(column.Set, column.Name, selector);
    }
    // The gradient editor shows this name and colours by it: the classification's or material's name.
    answer->text = column.Name;
    return answer;
}

std::vector<uint64_t> Values::scope(const predicate::Selector& selector) {
    objects::Info& store = objects::info();
    if (selector.Mode >= predicate::All && selector.Mode <= predicate::Visible)
        return store.scopeIds(selector.Mode);
    // In any other mode the selector itself is the rule, tested on every id of the model.
    std::vector<uint64_t> ids;
    store.filterObjects(ids, selector);
    return ids;
}

objects::Values* Values::getProperty(const UnicodeString& set, const UnicodeString& name) {
    auto [entry, added] = propertyValues.try_emplace({set, name});
    // added is true only for a pair not asked for before. An empty result is kept as well, so a
    // property that no object has is not searched for again.
    if (added)
        objects::info().collectPropertyValues(objects::info().allIds, entry->second, set, name);
    return &entry->second;
}

objects::Values* Values::getPropertyInScope(const UnicodeString& set, const UnicodeString& name,
                                            const predicate::Selector& selector) {
    std::vector<uint64_t> ids = scope(selector);
    objects::Values& answer = scratch();
    objects::info().collectPropertyValues(ids, answer, set, name);
    return &answer;
}

objects::Values* Values::getMaterials() {
    // The null pointer, not an empty list, marks names not gathered yet, so a model without
    // materials is walked once.
    if (!materialNames) {
        materialNames = std::make_unique<objects::Values>();
        objects::info().collectMaterialNames(objects::info().allIds, *materialNames);
    }
    return materialNames.get();
}

objects::Values* Values::getMaterialsInScope(const predicate::Selector& selector) {
    std::vector<uint64_t> ids = scope(selector);
    objects::Values& answer = scratch();
    objects::info().collectMaterialNames(ids, answer);
    return &answer;
}

objects::Values* Values::getLayerMaterials(int32_t index) {
    auto [entry, added] = layerMaterials.try_emplace(index);
    if (added)
        objects::info().collectLayerMaterials(index, objects::info().allIds, entry->second);
    return &entry->second;
}

objects::Values* Values::getLayerMaterialsInScope(int32_t index, const predicate::Selector& selector) {
    std::vector<uint64_t> ids = scope(selector);
    // Key -1 is one place for the scoped answers of all layers: asking for layer 0 and then layer
    // 2 gives the same pointer twice, and the second call writes to what the first returned.
    objects::Values& answer = layerMaterials[-1];
    objects::info().collectLayerMaterials(index, ids, answer);
    return &answer;
}

objects::Values* Values::getLayerThickness(int32_t index) {
    auto [entry, added] = layerThicknesses.try_emplace(index);
    if (added)
        objects::info().collectLayerThicknesses(index, objects::info().allIds, entry->second);
    return &entry->second;
}

objects::Values* Values::getLayerThicknessInScope(int32_t index, const predicate::Selector& selector) {
    std::vector<uint64_t> ids = scope(selector);
    objects::Values& answer = layerThicknesses[-1];
    objects::info().collectLayerThicknesses(index, ids, answer);
    return &answer;
}

objects::Values* Values::getNamedMaterial(const UnicodeString& name) {
    objects::Values& answer = scratch();
    objects::info().collectNamedMaterialValues(name, answer);
    return &answer;
}

objects::Values* Values::getClassification(const UnicodeString& caption) {
    auto [entry, added] = classificationValues.try_emplace(caption);
    if (added)
        objects::info().collectClassificationValues(caption, entry->second);
    return &entry->second;
}

// Pointers that get handed out from these stores must not be used after this; callers have to ask
// again.
void Values::clear() {
    propertyValues.clear();
    classificationValues.clear();
    materialNames.reset();
    layerThicknesses.clear();
    layerMaterials.clear();
}

} // namespace cache
