// Collecting the distinct values of one source (a property, materials, a layer, a named material's
// thickness, a classification's references) into an answer of the distinct-value cache.
#include "objects/info/Classification_iterator.h"
#include "objects/info/Count_query.h"
#include "objects/info/Object_info.h"
#include "objects/values/String_pool.h"
#include "plugin/frame/Host_api.h"
#include "report/model/Cell_text.h"

#include <string_view>

namespace objects {

// Each collector hands the answer to a DistinctValues, which takes out its old values and names
// it, then walks the source and adds one typed value per match. Nothing reaches the answer until
// finish() sorts what was gathered and drops repeats, so that call has to come last. Values hold
// text pointers, not copies, so a text passed to add() must outlive the answer.
void Info::collectPropertyValues(const std::vector<uint64_t>& ids, Values& answer, const UnicodeString& set,
                                 const UnicodeString& name) const {
    DistinctValues distinct(answer, name);
    std::u16string_view wanted = name;
    // Most names differ from the wanted one in their first unit, which is compared here before the rest.
    char16_t first = name.c_str()[0];
    property::FastIterator it(pluginId);
    for (uint64_t id : ids) {
        it.load(id);
        for (it.first(); !it.atEnd(); it.next()) {
            const char16_t* recordName = it.propertyName() ? it.propertyName() : u"";
            // A record without a name is compared as an empty one, so it passes the first test
            // only when the wanted name is empty too.
            if (recordName[0] == first && xls::sameText(recordName, wanted) && inSet(it.setName(), set)) {
                const viewer::PropertySetData& r = it.record();
                // The kind comes from the record, so one property can mix kinds: an integer 2 and
                // a real 2.0 both show "2" and end as one value, the first gathered.
                distinct.add(r.valueKind, r.numberValue, r.textValue);
            }
        }
    }
    distinct.finish();
}

void Info::collectMaterialNames(const std::vector<uint64_t>& ids, Values& answer) const {
    DistinctValues distinct(answer, {});
    material::Iterator it(pluginId);
    for (uint64_t id : ids) {
        it.load(id);
        // A null name is typed as the empty text, so unnamed materials together give one empty
        // value.
        for (const viewer::Material3& r : it.records)
            distinct.add(Value::Text, 0, r.name);
    }
    distinct.finish();
}

void Info::collectLayerMaterials(int32_t layer, const std::vector<uint64_t>& ids, Values& answer) const {
    DistinctValues distinct(answer, {});
    material::Iterator it(pluginId);
    for (uint64_t id : ids) {
        it.load(id);
        // Layers count from 0: an object with two records answers for layers 0 and 1 and adds
        // nothing for layer 2.
        if (layer >= 0 && size_t(layer) < it.records.size())
            distinct.add(Value::Text, 0, it.records[size_t(layer)].name);
    }
    distinct.finish();
}

void Info::collectLayerThicknesses(int32_t layer, const std::vector<uint64_t>& ids, Values& answer) const {
    DistinctValues distinct(answer, {});
    material::Iterator it(pluginId);
    for (uint64_t id : ids) {
        it.load(id);
        // Thicknesses are told apart by their text of six decimals, so 0.2 and 0.2000000001 become
        // one value.
        if (layer >= 0 && size_t(layer) < it.records.size())
            distinct.add(Value::Real, it.records[size_t(layer)].thickness, nullptr);
    }
    distinct.finish();
}

void Info::collectNamedMaterialValues(const UnicodeString& name, Values& answer) const {
    DistinctValues distinct(answer, name);
    std::u16string_view wanted = name;
    material::Iterator it(pluginId);
    // No id list is passed in, so the answer spans allIds and is never narrowed to a scope.
    for (uint64_t id : allIds) {
        it.load(id);
        for (const viewer::Material3& r : it.records)
            if (xls::sameText(r.name ? r.name : u"", wanted))
                distinct.add(Value::Real, r.thickness, nullptr);
    }
    distinct.finish();
}

void Info::collectClassificationValues(const UnicodeString& caption, Values& answer) const {
    DistinctValues distinct(answer, caption);
    std::vector<viewer::ClassificationReference> references;
    readList(references, [&](viewer::ClassificationReference* buffer, int32_t capacity) {
        return get_classification_references(pluginId, caption.c_str(), buffer, capacity);
    });
    for (const viewer::ClassificationReference& r : references) {
        // The text dies with this loop turn, while the value keeps only a pointer; interning gives
        // it a lasting address, the same for equal texts, by which add() skips recent repeats.
        UnicodeString text = classification::referenceText(r);
        distinct.add(Value::Text, 0, ZK::stringPool().intern(text.c_str(), int32_t(text.size())));
    }
    distinct.finish();
}

} // namespace objects
