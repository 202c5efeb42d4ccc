// Colouring objects by the gradient colour of one of their values: materials, layers, classification
// references and properties; one redraw when the outermost colouring ends.
#include "objects/info/Classification_iterator.h"
#include "objects/info/Object_info.h"
#include "plugin/frame/Host_api.h"
#include "report/model/Exporter.h"
#include "rules/engine/Model_colors.h"
#include "rules/model/Gradient.h"
#include "rules/model/Predicate.h"

#include <string_view>

namespace objects {

namespace {

// An exact comparison in which case counts; null is read as an empty text.
bool sameText(const char16_t* text, const UnicodeString& wanted) {
    return std::u16string_view(text ? text : u"") == std::u16string_view(wanted);
}

// A List gradient is looked up by text, so the thickness is first written out the way Value writes
// a real number. The other kinds take the number directly.
predicate::ColorWord colorOfThickness(const predicate::Gradient& gradient, double thickness) {
    if (gradient.kind != predicate::Gradient::List)
        return gradient.colorOfNumber(thickness);
    Value value;
    Value::assign(value, Value::Real, thickness, nullptr);
    return gradient.colorOfText(value.text());
}

// An object's material layer counted from the first, or none when it has fewer layers.
const viewer::Material3* layerOf(const material::Iterator& it, int32_t layer) {
    // The pointer leads into the iterator's records, so use it before the next load. With two
    // records, layers 0 and 1 exist and layer 2 gives none.
    return layer >= 0 && size_t(layer) < it.records.size() ? &it.records[size_t(layer)] : nullptr;
}

} // namespace

// The common frame of the colouring methods: each passes a function that finds one object's
// colour. An object that gets NoColor is left as it is, not reset, so a caller who wants old
// colours gone must reset them first, as updateModelColors does. The begin and end calls may sit
// inside an outer pair, and then the redraw waits for the outer end.
template <class ColorOf> void Info::colorObjects(const std::vector<uint64_t>& ids, ColorOf colorOf) {
    beginColors();
    for (uint64_t id : ids)
        if (predicate::ColorWord colour = colorOf(id); colour != predicate::NoColor)
            set_object_color(pluginId, id, colour, false);
    endColors();
}

void Info::colorByMaterial(const std::vector<uint64_t>& ids, const predicate::Gradient& gradient) {
    // One iterator serves the whole run and is loaded again for each object.
    material::Iterator it(pluginId);
    colorObjects(ids, [&](uint64_t id) {
        it.load(id);
        // Only the first material counts; an object without any keeps its present colour.
        return it.records.empty() ? predicate::NoColor : gradient.colorOfText(it.records[0].name);
    });
}

void Info::colorByLayerMaterial(int32_t layer, const std::vector<uint64_t>& ids,
                                const predicate::Gradient& gradient) {
    material::Iterator it(pluginId);
    colorObjects(ids, [&](uint64_t id) {
        it.load(id);
        const viewer::Material3* record = layerOf(it, layer);
        return record ? gradient.colorOfText(record->name) : predicate::NoColor;
    });
}

void Info::colorByMaterialValue(const UnicodeString& material, const std::vector<uint64_t>& ids,
                                const predicate::Gradient& gradient) {
    material::Iterator it(pluginId);
    colorObjects(ids, [&](uint64_t id) {
        it.load(id);
        for (const viewer::Material3& r : it.records)
            if (sameText(r.name, material))
                return colorOfThickness(gradient, r.thickness);
        return predicate::NoColor;
    });
}

void Info::colorByLayerThickness(int32_t layer, const std::vector<uint64_t>& ids,
                                 const predicate::Gradient& gradient) {
    material::Iterator it(pluginId);
    colorObjects(ids, [&](uint64_t id) {
        it.load(id);
        const viewer::Material3* record = layerOf(it, layer);
        return record ? colorOfThickness(gradient, record->thickness) : predicate::NoColor;
    });
}

void Info::colorByClassification(const std::vector<uint64_t>& ids, const predicate::Gradient& gradient,
                                 const UnicodeString& name) {
    classification::Iterator it(pluginId);
    colorObjects(ids, [&](uint64_t id) {
        for (it.first(id); !it.atEnd(); it.next()) {
            const viewer::ClassificationReference* reference = it.reference();
            const viewer::Classification* owner = it.classification();
            // The first reference of the named classification settles the colour, even if the
            // gradient has none for its text. References without an owner can't be matched by name
            // and are passed over.
            if (reference && owner && sameText(owner->name, name))
                return gradient.colorOfText(classification::referenceText(*reference));
        }
        return predicate::NoColor;
    });
}

void Info::colorByProperty(const std::vector<uint64_t>& ids, const predicate::Gradient& gradient,
                           const UnicodeString& set, const UnicodeString& name) {
    property::FastIterator it(pluginId);
    colorObjects(ids, [&](uint64_t id) {
        it.load(id);
        for (it.first(); !it.atEnd(); it.next()) {
            const viewer::PropertySetData& r = it.record();
            // The same property name may occur in several sets, so both name and set are checked
            // before a value is used.
            if (!sameText(r.name, name) || !inSet(it.setName(), set))
                continue;
            // A List gradient takes a value of whatever kind by its text, so the first matching
            // property decides.
            if (gradient.kind == predicate::Gradient::List)
                return gradient.colorOfText(it.value().text());
            // The other kinds need a number. A matching property that holds something else does
            // not end the search: if the first match is a text and a later one is the number 5,
            // the object gets the colour of 5.
            if (r.valueKind == Value::Real || r.valueKind == Value::Integer)
                return gradient.colorOfNumber(r.numberValue);
        }
        return predicate::NoColor;
    });
}

} // namespace objects

void colorObjectsByColumn(const exporter::Column& column, const std::vector<uint64_t>& ids) {
    // Uses the gradient stored in the column; the overload below also accepts one that is still
    // being edited.
    colorObjectsByColumn(column, column.gradient, ids);
}

void colorObjectsByColumn(const exporter::Column& column, const predicate::Gradient& gradient,
                          const std::vector<uint64_t>& ids) {
    objects::Info& store = objects::info();
    // The column's type decides which of its fields count: Name is a classification, a material or
    // a property, Index is a layer counted from 0, and Set is read for properties only. Types not
    // listed are treated as property columns.
    switch (column.Type) {
    case exporter::Column::MaterialsColumn:
        store.colorByMaterial(ids, gradient);
        break;
    case exporter::Column::ClassificationColumn:
        store.colorByClassification(ids, gradient, column.Name);
        break;
    case exporter::Column::NamedMaterialColumn:
        store.colorByMaterialValue(column.Name, ids, gradient);
        break;
    case exporter::Column::LayerColumn:
        store.colorByLayerMaterial(column.Index, ids, gradient);
        break;
    case exporter::Column::LayerThicknessColumn:
        store.colorByLayerThickness(column.Index, ids, gradient);
        break;
    default:
        store.colorByProperty(ids, gradient, column.Set, column.Name);
        break;
    }
}

void updateModelColors(const exporter::Column& column, const predicate::Gradient& gradient,
                       const predicate::Selector& selector) {
    objects::Info& store = objects::info();
    // Opened before the reset, so that the reset and the colouring, which has its own pair in
    // colorObjects, end in a single redraw.
    store.beginColors();
    // The reset covers all objects and must come before the colouring, which it would otherwise
    // wipe out. It also clears objects that an earlier gradient coloured and this one leaves out.
    set_object_default_color(store.pluginId, get_all_objects_id(store.pluginId), false);
    std::vector<uint64_t> ids;
    // The plain scopes are recognised as a range, so this relies on the enumeration keeping them
    // together from All to Visible. Every other mode goes through the filter.
    if (selector.Mode >= predicate::All && selector.Mode <= predicate::Visible)
        ids = store.scopeIds(selector.Mode);
    else
        store.filterObjects(ids, selector);
    colorObjectsByColumn(column, gradient, ids);
    store.endColors();
}
