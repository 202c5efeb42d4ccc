/*
 * Holds what was read about the loaded model and serves it in two ways: as single texts and
 * yes-or-no searches for the rules, and as walks that fill a report definition. setPluginId has to
 * come before readModel, which reads the ids; the record lists stay empty until they are first
 * needed and are then loaded for all ids at once. The rules reach the store through ruleFacts,
 * which the store's constructor registers. Their property searches move the store's shared
 * iterator, while the gathering methods make their own. Project data starts with
 * collectProjectInfo and goes on with readProjectFileProperties until that answers null.
 */
#include "objects/info/Object_info.h"

#include "objects/info/Classification_iterator.h"
#include "objects/info/Count_query.h"
#include "plugin/frame/Host_api.h"
#include "report/model/Exporter.h"
#include "rules/model/Object_facts.h"
#include "rules/model/Predicate.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>

namespace objects {

namespace {

const char16_t* orEmpty(const char16_t* text) {
    return text ? text : u"";
}

// The rules' view of the loaded model, read through the one store and its shared iterators.
class RuleFacts final : public predicate::ObjectFacts {
public:
    const char16_t* entityText(uint64_t id) override { return info().entityText(id); }
    const char16_t* nameText(uint64_t id) override { return info().nameText(id); }
    const char16_t* descriptionText(uint64_t id) override { return info().descriptionText(id); }

    bool anyMaterial(uint64_t id, const std::function<bool(const char16_t*)>& accept) override {
        material::Iterator materials(info().pluginId);
        materials.load(id);
        for (const viewer::Material3& record : materials.records)
            if (accept(record.name))
                return true;
        return false;
    }

    bool anyProperty(uint64_t id, const std::function<bool(const Property&)>& accept) override {
        Info& store = info();
        // The walk moves the store's own iterator, so accept must not start another property
        // search: its load would replace the records under this loop. On true, currentProperty
        // still holds the property that was accepted.
        property::FastIterator& it = store.propertyIterator;
        it.load(id);
        for (it.first(); !it.atEnd(); it.next()) {
            store.currentProperty = {it.setName(), it.propertyName(), it.record().unit, it.value()};
            if (accept(store.currentProperty))
                return true;
        }
        return false;
    }

    bool anyClassificationReference(
        uint64_t id, const std::function<bool(const UnicodeString&, const UnicodeString&)>& accept) override {
        classification::Iterator& it = classification::sharedIterator();
        for (it.first(id); !it.atEnd(); it.next()) {
            const viewer::ClassificationReference* reference = it.reference();
            // The tree walk also stops on classification nodes, which carry no reference text to
            // test.
            if (!reference)
                continue;
            const viewer::Classification* owner = it.classification();
            UnicodeString caption = owner ? classification::classificationCaption(*owner) : UnicodeString();
            if (accept(caption, classification::referenceText(*reference)))
                return true;
        }
        return false;
    }
};

RuleFacts ruleFacts;

} // namespace

Info& info() {
    static Info instance;
    return instance;
}

// Until info() is called for the first time, this registration has not been made. Only the address
// is handed over here; ruleFacts itself calls info() later, when a rule asks for something.
Info::Info() {
    predicate::setObjectFacts(&ruleFacts);
}

void Info::setPluginId(int32_t id) {
    pluginId = id;
    propertyIterator.pluginId = id;
}

// An empty record list is the sign for record and identifierText to load again, so clearing both
// lists makes the next text come from the new model. The indexes go with them, since their
// positions point into those lists.
void Info::readModel() {
    allIds.clear();
    objectInfos.clear();
    objectInfos2.clear();
    projectIds.clear();
    infoById.clear();
    info2ById.clear();
    classification::dropSharedIterator();
    readList(allIds, [this](uint64_t* buffer, int32_t capacity) {
        return get_all_objects(pluginId, buffer, capacity);
    });
}

void Info::filterObjects(std::vector<uint64_t>& out, const predicate::Predicate& rule) const {
    out.clear();
    for (uint64_t id : allIds)
        if (rule.test(id))
            out.push_back(id);
}

void Info::loadObjectInfo() {
    // The records run parallel to allIds, so a position that the index finds for an id is also the
    // subscript of its record. With no objects the list stays empty, and later look-ups come here
    // again without asking Pelorin.
    objectInfos.assign(allIds.size(), viewer::ObjectInfo{});
    if (!allIds.empty())
        get_object_info(pluginId, allIds.data(), objectInfos.data(), int32_t(allIds.size()));
    infoById.build(allIds);
    projectIds.clear();
    for (size_t i = 0; i < allIds.size(); ++i)
        if (objectInfos[i].kind == 1)
            projectIds.push_back(allIds[i]);
}

void Info::loadObjectInfo2() {
    objectInfos2.assign(allIds.size(), viewer::ObjectInfo2{});
    if (!allIds.empty())
        get_object_info2(pluginId, allIds.data(), objectInfos2.data(), int32_t(allIds.size()));
    info2ById.build(allIds);
}

// The pointer goes into objectInfos and holds until that list is loaded again or cleared. Null
// means that the id was not among allIds at the last load.
const viewer::ObjectInfo* Info::record(uint64_t id) {
    if (objectInfos.empty())
        loadObjectInfo();
    size_t found = infoById.find(id);
    return found == IdIndex::None ? nullptr : &objectInfos[found];
}

const char16_t* Info::entityText(uint64_t id) {
    const viewer::ObjectInfo* r = record(id);
    return r ? orEmpty(r->entityType) : u"";
}

const char16_t* Info::nameText(uint64_t id) {
    const viewer::ObjectInfo* r = record(id);
    return r ? orEmpty(r->name) : u"";
}

const char16_t* Info::descriptionText(uint64_t id) {
    const viewer::ObjectInfo* r = record(id);
    return r ? orEmpty(r->description) : u"";
}

const char16_t* Info::identifierText(uint64_t id) {
    if (objectInfos2.empty())
        loadObjectInfo2();
    size_t found = info2ById.find(id);
    return found == IdIndex::None ? u"" : orEmpty(objectInfos2[found].identifier);
}

namespace {

// Compares addresses, not characters. The same text at two addresses costs one more ordered
// look-up but no second catalogue entry, because the catalogue is then asked by the key itself.
struct TextPointers {
    const char16_t* setName;
    const char16_t* propertyName;
    bool operator==(const TextPointers&) const = default;
};

struct TextPointersHash {
    size_t operator()(const TextPointers& p) const {
        return std::hash<const void*>()(p.setName) * 31 + std::hash<const void*>()(p.propertyName);
    }
};

} // namespace

void Info::collectProperties(const std::vector<uint64_t>& ids, PropertyCatalogue& catalogue) const {
    catalogue.clear();
    // An iterator of its own leaves the store's shared one, and a rule search that may be using
    // it, undisturbed.
    property::FastIterator it(pluginId);
    // Pelorin gives every object the same texts for the same names, so most records repeat a pair of
    // name pointers met before: the entry it met is remembered by the pointers, and the catalogue's
    // ordered look-up is made once per distinct pair. That entry stays the one the pair meets once the
    // set name is not empty; a key with an empty set name meets the first entry of its property name,
    // which later entries can change, so it is looked up every time.
    std::unordered_map<TextPointers, PropertyCatalogue::iterator, TextPointersHash> met;
    for (uint64_t id : ids) {
        it.load(id);
        for (it.first(); !it.atEnd(); it.next()) {
            const viewer::PropertySetData& r = it.record();
            PropertyPair key{it.setName(), r.name};
            bool remembered = key.setName && *key.setName;
            PropertyCatalogue::iterator entry;
            if (auto known = remembered ? met.find({key.setName, key.propertyName}) : met.end();
                known != met.end()) {
                entry = known->second;
            } else {
                entry = catalogue.meet(key);
                if (entry == catalogue.end())
                    entry = catalogue.emplace(key, Property{it.setName(), r.name, r.unit, it.value()}).first;
                if (remembered)
                    met.emplace(TextPointers{key.setName, key.propertyName}, entry);
            }
            // The entry keeps the first value that is not None as its sample: records with None, 3
            // and 5 leave 3.
            if (entry->second.value.kind == Value::None)
                entry->second.value = it.value();
        }
    }
}

void Info::collectMaterials(const std::vector<uint64_t>& ids, MaterialSet& set) const {
    set.clear();
    material::Iterator it(pluginId);
    for (uint64_t id : ids) {
        it.load(id);
        for (const viewer::Material3& r : it.records) {
            set.insert(UnicodeString(r.name));
            // NaN equals nothing, not even itself, so it could not be recognised as a duplicate.
            // Such a layer still gives its name and counts as a layer.
            if (!std::isnan(r.thickness))
                set.thicknesses.insert(r.thickness);
        }
        // The count is that of the object with the most layers, not a sum: starting from 0,
        // objects with 2, 5 and 3 layers give 5.
        set.layerCount = std::max(set.layerCount, int32_t(it.records.size()));
    }
}

std::vector<uint64_t> Info::scopeIds(int32_t mode) const {
    using Reader = int32_t (*)(int32_t, uint64_t*, int32_t);
    Reader reader = mode == predicate::Active     ? Reader(get_active)
                    : mode == predicate::Selected ? Reader(get_selected)
                    : mode == predicate::Visible  ? Reader(get_visible)
                                                  : nullptr;
    // A mode without a reader, a rule scope included, answers all ids here. A caller that wants
    // the rule applied has to use filterObjects instead, as cache::Values::scope does.
    if (!reader)
        return allIds;
    std::vector<uint64_t> ids;
    readList(ids, [&](uint64_t* buffer, int32_t capacity) { return reader(pluginId, buffer, capacity); });
    return ids;
}

// Needs one beginColors before each call. Two nested batches raise the counter to 2; the inner end
// leaves 1 and the outer reaches 0 and redraws.
void Info::endColors() {
    if (--colorBatch == 0)
        invalidate(pluginId);
}

void refreshAvailableProperties(exporter::Exporter& definition) {
    int32_t mode = definition.selector.Mode;
    if (mode < predicate::All || mode > predicate::Visible)
        return;
    Info& store = info();
    // The object list is replaced first because both gatherings below read it.
    definition.objectIds = store.scopeIds(mode);
    store.collectProperties(definition.objectIds, definition.propertyCatalogue);
    store.collectMaterials(definition.objectIds, definition.materialSet);
}

const exporter::ProjectInfo* collectProjectInfo(exporter::Exporter& definition) {
    Info& store = info();
    if (store.objectInfos.empty())
        store.loadObjectInfo();
    // The definition walks its own copy of the ids, and index 0 makes the read below start with
    // the first project.
    definition.projectIds = store.projectIds;
    definition.projectIndex = 0;
    return readProjectFileProperties(definition);
}

const exporter::ProjectInfo* readProjectFileProperties(exporter::Exporter& definition) {
    if (definition.projectIndex < 0 || size_t(definition.projectIndex) >= definition.projectIds.size())
        return nullptr;
    property::FastIterator it(info().pluginId);
    it.load(definition.projectIds[size_t(definition.projectIndex)]);
    for (it.first(); !it.atEnd(); it.next()) {
        // A string view cannot be built from a null pointer, hence orEmpty.
        std::u16string_view name = orEmpty(it.propertyName());
        if (name == u"FileName") {
            definition.projectInfo.fileName = it.record().textValue;
        } else if (name == u"Time Stamp") {
            definition.projectInfo.timeStamp = it.record().textValue;
            break;
        }
    }
    // The index moves on even when neither name was found, so repeated calls end: two projects
    // give two answers, then null at index 2. Each answer points to the same projectInfo, which
    // the next call writes over.
    ++definition.projectIndex;
    return &definition.projectInfo;
}

} // namespace objects
