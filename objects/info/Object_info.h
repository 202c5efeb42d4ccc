// The process-wide store of what the plug-in read about the loaded model: the plug-in id, the ids of
// all objects, their information records, the project objects, the shared property iterator and the
// colour batch counter; with the operations that gather object data for rules, colours and reports.
#pragma once

#include "objects/info/Id_index.h"
#include "objects/info/Property_iterator.h"
#include "objects/values/Value.h"
#include "platform/pelorin_api/Pelorin_api.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace predicate {
class Predicate;
class Gradient;
} // namespace predicate

namespace exporter {
class Exporter;
class Column;
struct ProjectInfo;
} // namespace exporter

namespace objects {

class Info {
public:
    Info();
    Info(const Info&) = delete;
    Info& operator=(const Info&) = delete;

    // Pelorin's plug-in id, for this store and its shared iterator.
    void setPluginId(int32_t id);
    // The work of a model load: forgets the previous model's records and the shared classification
    // iterator, and reads the ids of all objects.
    void readModel();

    // out := the ids of allIds that the rule accepts, in order.
    void filterObjects(std::vector<uint64_t>& out, const predicate::Predicate& rule) const;
    void loadObjectInfo();
    void loadObjectInfo2();
    // The object's record texts (never null); the records are read on first use. An id without a
    // record reads as empty texts.
    const char16_t* entityText(uint64_t id);
    const char16_t* nameText(uint64_t id);
    const char16_t* descriptionText(uint64_t id);
    // The object's identifier from the extended records, read on first use.
    const char16_t* identifierText(uint64_t id);

    // Catalogue and material set of a list of objects.
    void collectProperties(const std::vector<uint64_t>& ids, PropertyCatalogue& catalogue) const;
    void collectMaterials(const std::vector<uint64_t>& ids, MaterialSet& set) const;

    // The ids that Pelorin reports for a scope: 1 active, 2 selected, 3 visible; 0 all objects.
    std::vector<uint64_t> scopeIds(int32_t mode) const;

    // Colour batch: every colouring opens one; the outermost to close asks Pelorin to redraw once.
    void beginColors() { ++colorBatch; }
    void endColors();

    // Colouring of objects by the gradient's colour of one value of theirs.
    void colorByMaterial(const std::vector<uint64_t>& ids, const predicate::Gradient& gradient);
    void colorByLayerMaterial(int32_t layer, const std::vector<uint64_t>& ids,
                              const predicate::Gradient& gradient);
    void colorByMaterialValue(const UnicodeString& material, const std::vector<uint64_t>& ids,
                              const predicate::Gradient& gradient);
    void colorByLayerThickness(int32_t layer, const std::vector<uint64_t>& ids,
                               const predicate::Gradient& gradient);
    void colorByClassification(const std::vector<uint64_t>& ids, const predicate::Gradient& gradient,
                               const UnicodeString& classification);
    // The property of that name in the set, or in any set when the set name is empty.
    void colorByProperty(const std::vector<uint64_t>& ids, const predicate::Gradient& gradient,
                         const UnicodeString& set, const UnicodeString& property);

    // Distinct values of one source over a list of objects.
    void collectPropertyValues(const std::vector<uint64_t>& ids, Values& answer, const UnicodeString& set,
                               const UnicodeString& name) const;
    void collectMaterialNames(const std::vector<uint64_t>& ids, Values& answer) const;
    void collectLayerMaterials(int32_t layer, const std::vector<uint64_t>& ids, Values& answer) const;
    void collectLayerThicknesses(int32_t layer, const std::vector<uint64_t>& ids, Values& answer) const;
    // Over all objects of the model.
    void collectNamedMaterialValues(const UnicodeString& name, Values& answer) const;
    // The references of the classification that Pelorin knows by the caption.
    void collectClassificationValues(const UnicodeString& caption, Values& answer) const;

    property::FastIterator propertyIterator;
    Property currentProperty;
    int32_t pluginId = 0;
    int32_t colorBatch = 0;
    std::vector<uint64_t> allIds;
    std::vector<uint64_t> projectIds;
    std::vector<viewer::ObjectInfo> objectInfos;
    std::vector<viewer::ObjectInfo2> objectInfos2;
    // Positions in objectInfos and objectInfos2.
    IdIndex infoById;
    IdIndex info2ById;

private:
    const viewer::ObjectInfo* record(uint64_t id);
    template <class ColorOf> void colorObjects(const std::vector<uint64_t>& ids, ColorOf colorOf);
};

// The one store of the process.
Info& info();

// Whether a record of the set is one a source of that set takes: any set does for an empty set name, as
// a report cell takes it.
inline bool inSet(const char16_t* recordSet, const UnicodeString& set) {
    return set.empty() || std::u16string_view(recordSet ? recordSet : u"") == std::u16string_view(set);
}

// The report definition's object list by its scope, then its catalogue and material set; a rule scope
// leaves the definition as it is.
void refreshAvailableProperties(exporter::Exporter& definition);
// The definition's project objects; answers the file name and time stamp of the first, or null.
const exporter::ProjectInfo* collectProjectInfo(exporter::Exporter& definition);
// The next project object's file name and time stamp, or null when none is left.
const exporter::ProjectInfo* readProjectFileProperties(exporter::Exporter& definition);

} // namespace objects

// Colours the objects by the column's gradient and the column's source of values.
void colorObjectsByColumn(const exporter::Column& column, const std::vector<uint64_t>& ids);
// The same with another gradient for the column's source (the one being edited).
void colorObjectsByColumn(const exporter::Column& column, const predicate::Gradient& gradient,
                          const std::vector<uint64_t>& ids);
