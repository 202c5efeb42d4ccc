// Pelorin's exported functions, by their exact names, answering from the host's state and model.
#include "platform/pelorin/Host.h"
#include "platform/pelorin/Packed_entries.h"
#include "platform/pelorin/Project_file.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <fstream>
#include <sstream>

using namespace pelorin;

namespace {

// __func__ is the name of the function the macro stands in, so it has to be used directly in the
// export and not in a helper. It also needs at least one argument, or the comma before __VA_ARGS__
// is left hanging.
#define LOG_CALL(...) host().record(__func__, __VA_ARGS__)

// Count-query protocol A: the count with a null buffer, else at most capacity records.
template <typename Items, typename T> int32_t answerList(const Items& items, T* buffer, int32_t capacity) {
    // A capacity of zero or less asks for the count too, even with a buffer. A caller asks twice:
    // first for the count, then with a buffer of that size.
    if (!buffer || capacity <= 0)
        return int32_t(items.size());
    // With 5 items and a capacity of 3, three are copied and 3 is returned, so a full buffer does
    // not tell whether more items exist.
    int32_t n = std::min<int32_t>(capacity, int32_t(items.size()));
    std::copy_n(items.begin(), n, buffer);
    return n;
}

// The test is a plain function pointer, so only lambdas without captures can be passed. The ids
// come in the order of the model's walk, and the full list is built even when only the count is
// wanted.
std::vector<uint64_t> idsWhere(bool (*test)(const Object&)) {
    std::vector<uint64_t> ids;
    host().model.forEachInOrder([&](const Object& o) {
        if (test(o))
            ids.push_back(o.id);
    });
    return ids;
}

// Applies an operation to one object, or to all with the all-objects id.
template <typename F> void forObjects(uint64_t object, F f) {
    Model& m = host().model;
    // The two marker ids are tested before the lookup, as they stand for sets and not for one
    // object. An id the model does not know changes nothing.
    if (object == AllObjectsId) {
        m.forEachInOrder(f);
    } else if (object == SelectionId) {
        // Walks all objects and tests each one just before f gets it, so f may clear the selected
        // flag of the object it is given without disturbing the walk.
        m.forEachInOrder([&](Object& o) {
            if (o.selected)
                f(o);
        });
    } else if (Object* o = m.find(object)) {
        f(*o);
    }
}

void fillReference(const ClassificationItem& item, viewer::ClassificationReference& r) {
    // Clears the whole record first, so that a field not set below does not keep what the caller's
    // memory held.
    r = {};
    r.handle = item.handle;
    r.parent = item.parent;
    r.identification = item.identification;
    r.name = item.name;
    r.location = u"";
}

void fillClassification(const ClassificationItem& item, viewer::Classification& r) {
    r = {};
    r.handle = item.handle;
    r.edition = item.edition;
    r.name = item.name;
    r.source = u"";
}

// A name "A" with edition "2" gives "A - 2", and with an empty edition just "A".
// get_classification_references compares its caption with this exact text, so a change of format
// here changes what callers must pass. The edition may be empty but not null.
std::u16string classificationCaption(const ClassificationItem& c) {
    std::u16string caption = c.name;
    if (*c.edition)
        caption += std::u16string(u" - ") + c.edition;
    return caption;
}

// The classification at the root of a reference's parent chain.
const ClassificationItem* rootOf(const ClassificationItem* item) {
    const Model& m = host().model;
    // The guard ends the walk after 1000 steps should the parents form a ring. An item that is
    // itself a classification is returned at once; a chain that ends without one gives null.
    for (int guard = 0; item && !item->isClassification && guard < 1000; ++guard)
        item = m.classificationItem(item->parent);
    return item && item->isClassification ? item : nullptr;
}

// The entry opened for reading: a plug-in's bytes as written, or the entry the project file holds packed.
struct ReadingEntry {
    // At most one of the two pointers is set. They point into data the host holds, so a
    // ReadingEntry is fetched anew in each call and not kept between calls.
    const std::string* written = nullptr;
    const PackedEntries::Entry* packed = nullptr;
    bool exists() const { return written || packed; }
};

ReadingEntry openedEntry() {
    Host& h = host();
    // What a plug-in wrote goes before the packed entry of the same name, so a read after a write
    // gives the new bytes. As begin_write_plx empties the entry, it reads as empty until the first
    // write.
    if (auto it = h.projectEntries.find(h.readingEntry); it != h.projectEntries.end())
        return {&it->second, nullptr};
    if (h.packedEntries)
        return {nullptr, h.packedEntries->find(win::toUtf8(h.readingEntry))};
    return {};
}

} // namespace

extern "C" {

// Objects and their ids.

PELORIN_EXPORT uint64_t get_all_objects_id(int32_t id) {
    LOG_CALL(id);
    // A marker and not an object's id: forObjects takes it for every object, and get_childs for
    // the top of the tree.
    return AllObjectsId;
}

PELORIN_EXPORT uint64_t get_selected_id(int32_t id) {
    LOG_CALL(id);
    // Stands for whatever is selected when the id is used, not for the selection at the time of
    // this call.
    return SelectionId;
}

PELORIN_EXPORT int32_t get_all_objects(int32_t id, uint64_t* ids, int32_t capacity) {
    LOG_CALL(id, ids, capacity);
    // Every object is in the tree: the count needs no walk.
    const Model& m = host().model;
    if (!ids || capacity <= 0)
        return int32_t(m.size());
    // The walk goes on after the buffer is full, and the test inside it is what stops the writing:
    // a capacity of 2 with 5 objects stores two ids and returns 2.
    int32_t filled = 0;
    m.forEachInOrder([&](const Object& o) {
        if (filled < capacity)
            ids[filled++] = o.id;
    });
    return filled;
}

PELORIN_EXPORT int32_t get_selected(int32_t id, uint64_t* ids, int32_t capacity) {
    LOG_CALL(id, ids, capacity);
    return answerList(idsWhere([](const Object& o) { return o.selected; }), ids, capacity);
}

PELORIN_EXPORT int32_t get_visible(int32_t id, uint64_t* ids, int32_t capacity) {
    LOG_CALL(id, ids, capacity);
    return answerList(idsWhere([](const Object& o) { return o.visible; }), ids, capacity);
}

PELORIN_EXPORT int32_t get_active(int32_t id, uint64_t* ids, int32_t capacity) {
    LOG_CALL(id, ids, capacity);
    return answerList(idsWhere([](const Object& o) { return o.active; }), ids, capacity);
}

PELORIN_EXPORT uint64_t get_current_product(int32_t id) {
    LOG_CALL(id);
    // Set by pelorin_select and select_many. Deselecting an object there does not reset it, so the
    // current product need not be a selected one.
    return host().currentProduct;
}

PELORIN_EXPORT int32_t get_childs(int32_t id, uint64_t object, uint64_t* ids, int32_t capacity) {
    LOG_CALL(id, object, ids, capacity);
    Model& m = host().model;
    // The top-level objects are answered as the children of the all-objects id, so a caller can
    // walk the tree down from that id.
    if (object == AllObjectsId)
        return answerList(m.roots(), ids, capacity);
    const Object* o = m.find(object);
    // An unknown object and one without children both give 0.
    return o ? answerList(o->children, ids, capacity) : 0;
}

PELORIN_EXPORT void get_object_info(int32_t id, const uint64_t* ids, viewer::ObjectInfo* records,
                                    int32_t count) {
    LOG_CALL(id, ids, records, count);
    if (!ids || !records)
        return;
    // Record i always belongs to ids[i]. An unknown id leaves its record cleared in place, so the
    // positions after it do not shift.
    for (int32_t i = 0; i < count; ++i) {
        viewer::ObjectInfo& r = records[i];
        r = {};
        if (const Object* o = host().model.find(ids[i])) {
            r.kind = o->kind;
            r.name = o->name;
            r.description = o->description;
            r.entityType = o->entity;
            r.globalId = o->globalId;
            r.parentId = o->parent;
        }
    }
}

PELORIN_EXPORT void get_object_info2(int32_t id, const uint64_t* ids, viewer::ObjectInfo2* records,
                                     int32_t count) {
    LOG_CALL(id, ids, records, count);
    if (!ids || !records)
        return;
    for (int32_t i = 0; i < count; ++i) {
        viewer::ObjectInfo2& r = records[i];
        // For an unknown id the record stays as cleared here, its id field included.
        r = {};
        if (const Object* o = host().model.find(ids[i])) {
            r.id = o->id;
            r.name = o->name;
            r.entityType = o->entity;
            r.layer = o->layer;
            r.identifier = o->globalId;
        }
    }
}

// Colour, visibility, selection and view.

PELORIN_EXPORT void set_object_color(int32_t id, uint64_t object, uint32_t color, bool flag) {
    LOG_CALL(id, object, color, flag);
    // Color 0 is also what the two default-colour calls store, so setting 0 here is the same as
    // returning the object to its default.
    forObjects(object, [color](Object& o) { o.color = color; });
}

PELORIN_EXPORT void set_object_default_color(int32_t id, uint64_t object, bool flag) {
    LOG_CALL(id, object, flag);
    forObjects(object, [](Object& o) { o.color = 0; });
}

PELORIN_EXPORT void set_default_color(int32_t id, uint64_t object) {
    LOG_CALL(id, object);
    forObjects(object, [](Object& o) { o.color = 0; });
}

PELORIN_EXPORT void set_object_visible(int32_t id, uint64_t object, int32_t visible, bool flag) {
    LOG_CALL(id, object, visible, flag);
    // Any value other than 0 shows the object, negative ones included.
    forObjects(object, [visible](Object& o) { o.visible = visible != 0; });
}

// The C library declares a select() of its own; the export takes the name through its symbol.
PELORIN_EXPORT void pelorin_select(int32_t id, uint64_t object, bool selected) __asm__("select");
PELORIN_EXPORT void pelorin_select(int32_t id, uint64_t object, bool selected) {
    // The name is given by hand, because __func__ would record pelorin_select and not the exported
    // name.
    host().record("select", id, object, selected);
    forObjects(object, [selected](Object& o) { o.selected = selected; });
    // Only selecting one object that the model knows moves the current product. Deselecting, or
    // selecting everything, leaves it as it was.
    if (selected && object != AllObjectsId && host().model.find(object))
        host().currentProduct = object;
}

PELORIN_EXPORT void unselect_openings(int32_t id, uint64_t object) {
    LOG_CALL(id, object);
    forObjects(object, [](Object& o) {
        // Viewed as a string so that the characters are compared. With the selection id this takes
        // the openings out of the selection and leaves the other objects selected.
        if (std::u16string_view(o.entity) == u"IfcOpeningElement")
            o.selected = false;
    });
}

// Adds the listed objects to the selection; the last one listed becomes the current object, as a single
// select makes it. Unknown ids are passed over. The mode is Pelorin's own and changes nothing here.
PELORIN_EXPORT void select_many(int32_t id, const uint64_t* ids, int32_t count, int32_t mode) {
    LOG_CALL(id, ids, count, mode);
    // The null test sits in the loop condition, so a null list, like a count of zero or less,
    // selects nothing.
    for (int32_t i = 0; ids && i < count; ++i)
        if (Object* o = host().model.find(ids[i])) {
            o->selected = true;
            // Unknown ids do not count as last: where only 7 and 8 are known, the list 7, 8, 99
            // makes 8 the current product.
            host().currentProduct = ids[i];
        }
}

PELORIN_EXPORT void apply_select_rules(int32_t id) {
    LOG_CALL(id);
}

PELORIN_EXPORT void invalidate(int32_t id) {
    LOG_CALL(id);
    // Only counts the request; nothing is drawn in this call.
    ++host().view().invalidations;
}

PELORIN_EXPORT void zoom_to(int32_t id, uint64_t object) {
    LOG_CALL(id, object);
    // The id is stored as given and not looked up, so a marker id is kept as the marker.
    host().view().zoomedTo = object;
}

PELORIN_EXPORT void get_direction_camera(int32_t id, viewer::Camera* camera) {
    LOG_CALL(id, camera);
    if (camera)
        *camera = host().view().camera;
}

PELORIN_EXPORT void set_direction_camera(int32_t id, const viewer::Camera* camera) {
    LOG_CALL(id, camera);
    if (camera)
        host().view().camera = *camera;
}

PELORIN_EXPORT void get_view_rect(int32_t id, viewer::ViewRect* rect) {
    LOG_CALL(id, rect);
    if (rect)
        *rect = host().view().rect;
}

PELORIN_EXPORT int32_t item_command(int32_t id, const char16_t* item, const char16_t* command) {
    LOG_CALL(id, item, command);
    // Stored as one text with a space between: item "a" and command "click" give "a click". A null
    // part becomes empty, but the space stays.
    host().itemCommands.push_back(std::u16string(item ? item : u"") + u" " + (command ? command : u""));
    // A click is the only command handed on to the view; others are just recorded. The answer is 1
    // in either case.
    if (item && command && std::u16string_view(command) == u"click")
        host().view().command(item);
    return 1;
}

// The model view as the main view shows it, at the size asked for. Rows go bottom up, pixels red, green,
// blue.
PELORIN_EXPORT bool render_screenshot(int32_t id, int32_t width, int32_t height, uint8_t* buffer) {
    LOG_CALL(id, width, height, buffer);
    return host().view().render(host().view().viewCamera(), width, height, buffer);
}

// Properties, materials, classifications and geometry.

PELORIN_EXPORT int32_t get_object_materials3(int32_t id, uint64_t object, viewer::Material3* records,
                                             int32_t capacity) {
    LOG_CALL(id, object, records, capacity);
    const Object* o = host().model.find(object);
    if (!o)
        return 0;
    std::vector<viewer::Material3> list;
    // Numbers the layers from 0 in the object's own order. It is done before the list is cut to
    // the capacity, so a shortened answer still starts with layer 0.
    int32_t index = 0;
    for (const Material& m : o->materials) {
        viewer::Material3 r{};
        r.name = m.name;
        r.category = u"";
        r.layerIndex = index++;
        r.thickness = m.thickness;
        list.push_back(r);
    }
    return answerList(list, records, capacity);
}

PELORIN_EXPORT int32_t get_object_properties(int32_t id, uint64_t object, int32_t word,
                                             viewer::PropertySetData* records, int32_t capacity) {
    LOG_CALL(id, object, word, records, capacity);
    const Object* o = host().model.find(object);
    // Gives 0 for an unknown object, just as for one without properties.
    if (!o)
        return 0;
    // Protocol B: as many records as fit; the total with a null buffer.
    return answerList(propertyRecords(host().model, *o), records, capacity);
}

PELORIN_EXPORT void add_or_change_object_property(int32_t id, const viewer::PropertyTarget* target,
                                                  const viewer::PropertyNewValue* value) {
    // Tested before the fields are logged, since the logging below reads through both pointers. A
    // call with a null is recorded by its pointers alone.
    if (!target || !value) {
        LOG_CALL(id, target, value);
        return;
    }
    // Any kind other than ValueText is handled as a number and stored as ValueReal.
    bool isText = value->valueKind == viewer::ValueText;
    if (isText)
        LOG_CALL(id, target->objectId, target->setName, target->propertyName, value->valueKind,
                 value->textValue, value->unit);
    else
        LOG_CALL(id, target->objectId, target->setName, target->propertyName, value->valueKind,
                 value->numberValue, value->unit);
    // Comes after the logging, so a call without a set or property name is recorded although it
    // changes nothing.
    if (!target->setName || !target->propertyName)
        return;
    // A number's text is formed here, one such call a property of every object. Pelorin shows 15
    // significant digits, so a product of decimal figures reads as the decimal, not with binary noise.
    char digits[32];
    // Declared out here because text may point into it until changeProperty has run. The longest
    // number takes 22 characters, sign, 15 digits, point and a three-digit exponent with its e and
    // sign, so 32 are enough.
    char16_t wide[32];
    std::u16string_view text;
    if (isText) {
        text = value->textValue ? value->textValue : u"";
    } else {
        // The sum 0.1 + 0.2, held as 0.30000000000000004, comes out as "0.3".
        auto [end, ec] =
            std::to_chars(digits, digits + sizeof digits, value->numberValue, std::chars_format::general, 15);
        size_t length = size_t(end - digits);
        // to_chars writes only ASCII, so each char can be widened by itself.
        std::copy(digits, end, wide);
        text = std::u16string_view(wide, length);
    }
    // The number goes along for a text too, and the kind tells which of the two counts. A missing
    // unit is passed as an empty one.
    host().model.changeProperty(target->objectId, target->setName, target->propertyName,
                                isText ? viewer::ValueText : viewer::ValueReal, text, value->numberValue,
                                value->unit ? value->unit : "");
}

PELORIN_EXPORT int32_t get_classifications(int32_t id, viewer::Classification* records, int32_t capacity) {
    LOG_CALL(id, records, capacity);
    const Model& m = host().model;
    std::vector<viewer::Classification> list;
    // Every handle in classificationOrder() must lead to an item, because the item is read without
    // a null test.
    for (uint32_t handle : m.classificationOrder())
        if (const ClassificationItem* item = m.classificationItem(handle); item->isClassification) {
            viewer::Classification r;
            fillClassification(*item, r);
            list.push_back(r);
        }
    return answerList(list, records, capacity);
}

PELORIN_EXPORT int32_t get_classification_references(int32_t id, const char16_t* caption,
                                                     viewer::ClassificationReference* records,
                                                     int32_t capacity) {
    LOG_CALL(id, caption, records, capacity);
    const Model& m = host().model;
    // A null caption is treated as an empty one, and so matches only a root whose name and edition
    // are both empty.
    std::u16string_view wanted = caption ? caption : u"";
    std::vector<viewer::ClassificationReference> list;
    for (uint32_t handle : m.classificationOrder()) {
        const ClassificationItem* item = m.classificationItem(handle);
        if (item->isClassification)
            continue;
        // A reference at any depth is listed, not only those directly under the classification.
        // Two classifications with the same caption are answered together, as the text is all that
        // is compared.
        const ClassificationItem* root = rootOf(item);
        if (root && classificationCaption(*root) == wanted) {
            viewer::ClassificationReference r;
            fillReference(*item, r);
            list.push_back(r);
        }
    }
    return answerList(list, records, capacity);
}

PELORIN_EXPORT int32_t get_object_classification_references(int32_t id, uint64_t object,
                                                            viewer::ClassificationReference* records,
                                                            int32_t capacity) {
    LOG_CALL(id, object, records, capacity);
    const Object* o = host().model.find(object);
    if (!o)
        return 0;
    std::vector<viewer::ClassificationReference> list;
    // Unlike the walks over classificationOrder(), this one passes over handles that lead to no
    // item or to a classification.
    for (uint32_t handle : o->classificationReferences)
        if (const ClassificationItem* item = host().model.classificationItem(handle);
            item && !item->isClassification) {
            viewer::ClassificationReference r;
            fillReference(*item, r);
            list.push_back(r);
        }
    return answerList(list, records, capacity);
}

PELORIN_EXPORT bool get_classification_reference_data(int32_t id, uint32_t handle,
                                                      viewer::ClassificationReference* record) {
    LOG_CALL(id, handle, record);
    const ClassificationItem* item = host().model.classificationItem(handle);
    // Handles of classifications and of references come from the same lookup, so the kind is
    // checked: a classification's handle fails here and belongs to get_classification_data. On
    // failure the record is left untouched.
    if (!item || item->isClassification || !record)
        return false;
    fillReference(*item, *record);
    return true;
}

PELORIN_EXPORT bool get_classification_data(int32_t id, uint32_t handle, viewer::Classification* record) {
    LOG_CALL(id, handle, record);
    const ClassificationItem* item = host().model.classificationItem(handle);
    // The reverse check of get_classification_reference_data: a reference's handle is refused
    // here.
    if (!item || !item->isClassification || !record)
        return false;
    fillClassification(*item, *record);
    return true;
}

PELORIN_EXPORT bool first_geometry(int32_t id, uint64_t object) {
    LOG_CALL(id, object);
    const Object* o = host().model.find(object);
    return o && o->hasGeometry;
}

PELORIN_EXPORT double get_volume(int32_t id, uint64_t object) {
    LOG_CALL(id, object);
    const Object* o = host().model.find(object);
    // An unknown object gives 0.0, which can't be told from an object whose volume is zero.
    return o ? o->volume : 0.0;
}

// Measurement.

PELORIN_EXPORT void get_measure(int32_t id, uint32_t* kind) {
    LOG_CALL(id, kind);
    if (kind)
        *kind = host().measureKind;
}

PELORIN_EXPORT int32_t get_measure_count(int32_t id) {
    LOG_CALL(id);
    return int32_t(host().measureEntries.size());
}

PELORIN_EXPORT int32_t get_detailed_measure_state(int32_t id, int32_t index, void* buffer, int32_t size,
                                                  viewer::MeasureState* state) {
    LOG_CALL(id, index, buffer, size, state);
    auto& entries = host().measureEntries;
    // The index runs from 0 to get_measure_count() - 1. The sign is tested first, because a
    // negative index cast to size_t would become a huge number.
    if (index < 0 || size_t(index) >= entries.size())
        return 0;
    const MeasureEntry& e = entries[size_t(index)];
    if (!buffer && !state)
        return int32_t(e.detail.size());
    // Copies no more than the buffer takes, yet the full size is returned below, unlike in
    // answerList: with 100 bytes of detail and a buffer of 40, 40 bytes are copied and 100 is
    // returned.
    if (buffer && size > 0)
        std::memcpy(buffer, e.detail.data(), std::min<size_t>(size_t(size), e.detail.size()));
    // Filled apart from the buffer, so a caller can ask for the state alone by passing a null
    // buffer.
    if (state)
        *state = viewer::MeasureState{e.value, e.objectId, e.secondObjectId};
    return int32_t(e.detail.size());
}

// Events: each registers one callback for the plug-in.

#define REGISTRATION(name, type)                                                                             \
    PELORIN_EXPORT void name(int32_t id, type callback) {                                                    \
        LOG_CALL(id, reinterpret_cast<const void*>(callback));                                               \
        if (LoadedPlugin* p = host().plugin(id))                                                             \
            p->callbacks.emplace_back(#name, reinterpret_cast<void*>(callback));                             \
    }

// Each line defines an export and stores its callback under the same name, which #name turns into
// text. The callback is held as void*, so whoever calls it must cast it back to the type given
// here. A second registration under the same name is added after the first and does not replace
// it.
REGISTRATION(on_model_load, Callback)
REGISTRATION(on_model_clear, Callback)
REGISTRATION(on_save_plx, Callback)
REGISTRATION(on_selection_change, Callback)
REGISTRATION(on_hover, Callback)
REGISTRATION(on_draw, Callback)
REGISTRATION(on_draw_object_click, Callback)
REGISTRATION(on_context_menu, Callback)
REGISTRATION(on_gallery_item_context_menu, Callback)
REGISTRATION(on_tab_change, Callback)
REGISTRATION(on_tab_sheet_placement, TabSheetCallback)
REGISTRATION(on_tab_sheet_change, TabSheetCallback)
REGISTRATION(on_plugin_message, MessageCallback)
REGISTRATION(on_property_change, Callback)
REGISTRATION(on_object_list_changed, Callback)
REGISTRATION(on_measure_change, Callback)

// Project-file entries of the open project.

PELORIN_EXPORT int32_t begin_read_plx(int32_t id, const char16_t* name) {
    LOG_CALL(id, name);
    // The name is kept even when no such entry exists; the size and read calls then answer 0. One
    // name is held for the whole host, so a later begin_read_plx by any plug-in replaces it.
    host().readingEntry = name ? name : u"";
    return openedEntry().exists() ? 1 : 0;
}

// A packed entry's size is the one it declares, read from the archive without unpacking it; one that
// declares more than 32 bits count is told as the most they do, which no reader takes.
PELORIN_EXPORT int32_t get_plx_size(int32_t id) {
    LOG_CALL(id);
    ReadingEntry e = openedEntry();
    // A missing entry and an empty one both give 0; the answer of begin_read_plx tells them apart.
    uint64_t size = e.written ? e.written->size() : e.packed ? e.packed->size : 0;
    return int32_t(std::min<uint64_t>(size, INT32_MAX));
}

// A packed entry is unpacked straight into the buffer. One that declares more than a project's entry
// holds is not unpacked, and one that is corrupt or unpacks to other than it declares gives nothing: the
// plug-in takes such an entry for damaged, alone.
PELORIN_EXPORT int32_t read_plx(int32_t id, void* buffer, int32_t size) {
    LOG_CALL(id, buffer, size);
    ReadingEntry e = openedEntry();
    if (!e.exists() || !buffer || size <= 0)
        return 0;
    if (e.written) {
        // No read position is kept, so each call starts at the first byte: reading 10 bytes twice
        // gives the same 10. A caller takes the whole entry in one call, with the size from
        // get_plx_size.
        size_t n = std::min<size_t>(size_t(size), e.written->size());
        std::memcpy(buffer, e.written->data(), n);
        return int32_t(n);
    }
    if (e.packed->size > host().projectLimits.entryBytes)
        return 0;
    return int32_t(host().packedEntries->read(*e.packed, buffer, uint64_t(size)).value_or(0));
}

PELORIN_EXPORT int32_t begin_write_plx(int32_t id, const char16_t* name) {
    LOG_CALL(id, name);
    // A name that could leave the project archive is refused; the writes that follow go nowhere.
    host().writingEntry = name && safeEntryName(name) ? name : u"";
    // An entry set to fail is turned into an empty name, so that it takes the same refusal path as
    // a bad name.
    if (host().failingEntries.count(host().writingEntry))
        host().writingEntry.clear();
    // An entry counts as refused from its opening until a write into it is taken: a plug-in that opens an
    // entry and leaves it unwritten (it could not make its bytes) refuses it, as a write refused does. A
    // refused entry that the plug-in then writes on a second try is refused no more.
    std::vector<std::u16string>& refused = host().refusedEntries;
    if (host().writingEntry.empty()) {
        // Records the name the plug-in passed, because writingEntry is empty by now.
        refused.push_back(name ? name : u"");
        return 0;
    }
    if (std::find(refused.begin(), refused.end(), host().writingEntry) == refused.end())
        refused.push_back(host().writingEntry);
    auto& entries = host().projectEntries;
    // Keeps the entry's earlier content only at its first opening while entriesBeforeSave is set.
    // A second opening would otherwise replace the kept bytes with those written in between.
    if (auto& before = host().entriesBeforeSave; before && !before->count(host().writingEntry)) {
        // The lookup has to come before entries[...] below, which creates a missing entry. An
        // entry that did not exist is kept as nullopt, apart from one that existed but was empty.
        auto held = entries.find(host().writingEntry);
        (*before)[host().writingEntry] =
            held != entries.end() ? std::optional(std::move(held->second)) : std::nullopt;
    }
    // Opening an entry empties it, and the writes then append. This also gives the string a
    // definite state after its content was moved out above.
    entries[host().writingEntry].clear();
    return 1;
}

PELORIN_EXPORT int32_t write_plx(int32_t id, const void* data, int32_t size) {
    LOG_CALL(id, data, size);
    // A reference, so clearing name below closes the entry for the writes that follow.
    std::u16string& name = host().writingEntry;
    // Zero bytes from a non-null pointer are accepted: the entry is taken off the refused list,
    // and the answer is 0, the same as for a refused write.
    if (!data || size < 0 || name.empty())
        return 0;
    std::string& entry = host().projectEntries[name];
    std::vector<std::u16string>& refused = host().refusedEntries;
    // An entry past what a project holds could never be opened again: the write is refused, and with it
    // the entry and the save.
    if (entry.size() + uint64_t(size) > host().projectLimits.entryBytes) {
        // The entry may have left the list at an earlier write, so it is put back. With a limit of
        // 100, writes of 60 and then 50 refuse the second: the 60 bytes stay in the entry, and the
        // name is listed again.
        if (std::find(refused.begin(), refused.end(), name) == refused.end())
            refused.push_back(name);
        // Must follow the push_back, which still needs the name. Further writes answer 0 until
        // begin_write_plx opens an entry again.
        name.clear();
        return 0;
    }
    refused.erase(std::remove(refused.begin(), refused.end(), name), refused.end());
    entry.append(static_cast<const char*>(data), size_t(size));
    return size;
}

PELORIN_EXPORT void need_save_plx(int32_t id, bool needed) {
    LOG_CALL(id, needed);
    host().projectNeedsSave = needed;
}

PELORIN_EXPORT const char16_t* get_loaded_ifc_path(int32_t id) {
    LOG_CALL(id);
    // An empty path is answered with null and not with an empty text.
    return host().model.path.empty() ? nullptr : host().model.texts().wide(host().model.path);
}

// Texts and language.

PELORIN_EXPORT const char16_t* get_language(int32_t id) {
    LOG_CALL(id);
    return host().model.texts().wide(host().language);
}

PELORIN_EXPORT bool load_texts(int32_t id, const char16_t* path) {
    LOG_CALL(id, path);
    if (!path)
        return false;
    std::ifstream in(win::toUtf8(path), std::ios::binary);
    if (!in)
        return false;
    std::unordered_map<std::string, std::u16string> texts;
    std::string line;
    while (std::getline(in, line)) {
        // The file is opened in binary mode, so the carriage return of a CRLF line end is still
        // there and would otherwise become part of the value.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        // Only the first equals sign divides the line: "a=b=c" gives key "a" and value "b=c".
        // Spaces around it are kept, and a line without one is passed over.
        size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        // "\n" in a value stands for a line break.
        std::string value = line.substr(eq + 1);
        // Two characters become one, so at + 1 is the first place after the new line break.
        // Working on UTF-8 bytes is sound here, as a backslash byte never occurs inside a longer
        // UTF-8 sequence.
        for (size_t at = value.find("\\n"); at != std::string::npos; at = value.find("\\n", at + 1))
            value.replace(at, 2, 1, '\n');
        // When a key occurs twice, the later line wins.
        texts[line.substr(0, eq)] = win::fromUtf8(value);
    }
    LoadedPlugin* p = host().plugin(id);
    if (!p)
        return false;
    // Replaces the plug-in's whole table and does not merge into it, so pointers that get_text
    // gave out before are no longer valid. A file that can't be opened leaves the old table in
    // place.
    p->texts = std::move(texts);
    return true;
}

PELORIN_EXPORT const char16_t* get_text(int32_t id, const char* key) {
    LOG_CALL(id, key);
    LoadedPlugin* p = host().plugin(id);
    if (!p || !key)
        return nullptr;
    auto it = p->texts.find(key);
    // Points into the plug-in's own table and holds until its next load_texts. Null means that the
    // key is missing; a key with an empty value gives an empty text.
    return it == p->texts.end() ? nullptr : it->second.c_str();
}

// Ribbon, tab sheet and context menu.

PELORIN_EXPORT int32_t create_group(int32_t id, int32_t word, const char16_t* caption) {
    LOG_CALL(id, word, caption);
    if (!host().plugin(id))
        return 0;
    // Handles count from 1, which leaves 0 to mean failure. They follow from the list's size, so
    // they stay unique only as long as no group is taken out of the list.
    int32_t group = int32_t(host().groups.size()) + 1;
    host().groups.push_back(RibbonGroup{group, id, caption ? caption : u""});
    return group;
}

PELORIN_EXPORT int32_t create_button(int32_t id, int32_t group, Callback callback) {
    LOG_CALL(id, group, reinterpret_cast<const void*>(callback));
    if (!host().plugin(id))
        return 0;
    // One counter serves all plug-ins, so a button id is unique across them, which the lookup by
    // id alone in host().button() relies on.
    static int32_t nextButton = 100;
    RibbonButton b{};
    b.id = nextButton++;
    b.plugin = id;
    // For -1 the group keeps the value that b{} gave it.
    if (group != -1) // Pelorin's word for a button outside every group
        b.group = group;
    b.callback = callback;
    host().buttons.push_back(b);
    return b.id;
}

PELORIN_EXPORT void set_button_text(int32_t id, int32_t button, const char16_t* text, const char16_t* hint) {
    LOG_CALL(id, button, text, hint);
    // An unknown button is passed over. A null text or hint clears the old one, so both have to be
    // passed each time.
    if (RibbonButton* b = host().button(button)) {
        b->text = text ? text : u"";
        b->hint = hint ? hint : u"";
    }
}

PELORIN_EXPORT void set_button_image(int32_t id, int32_t button, const char16_t* path) {
    LOG_CALL(id, button, path);
    if (RibbonButton* b = host().button(button))
        b->image = path ? path : u"";
}

PELORIN_EXPORT void set_button_small_image(int32_t id, int32_t button, const char16_t* path) {
    LOG_CALL(id, button, path);
    if (RibbonButton* b = host().button(button))
        b->smallImage = path ? path : u"";
}

PELORIN_EXPORT int32_t clicked_button(int32_t id) {
    LOG_CALL(id);
    return host().clickedButton;
}

PELORIN_EXPORT void add_context_button(int32_t id, int32_t button) {
    LOG_CALL(id, button);
    if (RibbonButton* b = host().button(button))
        b->inContextMenu = true;
}

PELORIN_EXPORT int32_t create_tab_sheet(int32_t id, const char16_t* caption, bool flag) {
    LOG_CALL(id, caption, flag);
    if (!host().plugin(id))
        return 0;
    // Numbered from 1 like the groups, with 0 left to mean no sheet.
    int32_t handle = int32_t(host().tabSheets.size()) + 1;
    HWND area =
        CreateWindowExW(0, u"PelorinTabSheet", caption, 0, 0, 0, 320, 600, host().mainWindow(), nullptr);
    host().tabSheets.push_back(TabSheet{handle, id, caption ? caption : u"", area});
    return handle;
}

PELORIN_EXPORT void activate_tab_sheet(int32_t id, int32_t sheet) {
    LOG_CALL(id, sheet);
    host().activeTabSheet = sheet;
}

PELORIN_EXPORT bool is_active_tab_sheet(int32_t id, int32_t sheet) {
    LOG_CALL(id, sheet);
    // The test for 0 keeps the failure value of create_tab_sheet from counting as active when no
    // sheet is.
    return sheet != 0 && host().activeTabSheet == sheet;
}

PELORIN_EXPORT int32_t get_draw_object_id(int32_t id) {
    LOG_CALL(id);
    return host().drawObjectId;
}

// Interface services.

PELORIN_EXPORT uint32_t get_gui_color(int32_t id, int32_t index) {
    LOG_CALL(id, index);
    return host().guiColor(index);
}

PELORIN_EXPORT uint32_t get_gui_theme(int32_t id) {
    LOG_CALL(id);
    return host().guiTheme;
}

PELORIN_EXPORT bool is_touch_mode(int32_t id) {
    LOG_CALL(id);
    return host().touchMode;
}

PELORIN_EXPORT int32_t message_box(int32_t id, const char16_t* caption, const char16_t* text,
                                   uint32_t flags) {
    LOG_CALL(id, caption, text, flags);
    return host().showMessage(caption ? caption : u"", text ? text : u"", flags);
}

PELORIN_EXPORT void set_open_dialog_params(int32_t id, const char16_t* filter, int32_t word) {
    LOG_CALL(id, filter, word);
    host().openDialogFilter = filter ? filter : u"";
}

PELORIN_EXPORT bool open_file_dialog(int32_t id, bool flag) {
    LOG_CALL(id, flag);
    // Drops the earlier choice first, so that after a dialog closed without one
    // get_open_dialog_file_nr does not answer with the old file.
    host().chosenFile.reset();
    if (host().openAnswers.empty())
        return false; // closed without a choice
    // Each dialog uses up one prepared answer, in order. It is copied before pop_front, which
    // destroys the element that front() refers to.
    host().chosenFile = host().openAnswers.front();
    host().openAnswers.pop_front();
    return !host().chosenFile->empty();
}

PELORIN_EXPORT const char16_t* get_open_dialog_file_nr(int32_t id, int32_t index) {
    LOG_CALL(id, index);
    // One file at most is chosen, so 0 is the only index with an answer.
    if (index != 0 || !host().chosenFile)
        return nullptr;
    return host().model.texts().wide(*host().chosenFile);
}

PELORIN_EXPORT void show_progress_bar(int32_t id, bool show, int32_t word, const char16_t* caption) {
    LOG_CALL(id, show, word, caption);
    ProgressState& p = host().progress;
    p.shown = show;
    // Opening starts the count of updates again, so progressCancelAt applies to each bar anew.
    // Closing leaves the caption, position and count as they were.
    if (show) {
        p.caption = caption ? caption : u"";
        p.position = 0;
        p.updates = 0;
        host().progressLog.push_back(u"open " + p.caption);
    } else {
        host().progressLog.push_back(u"close");
    }
    host().drawProgress();
}

PELORIN_EXPORT int32_t update_progress_bar(int32_t id, int32_t position, const char16_t* text, int32_t word4,
                                           int32_t word5) {
    LOG_CALL(id, position, text, word4, word5);
    ProgressState& p = host().progress;
    p.position = position;
    ++p.updates;
    host().drawProgress();
    // With progressCancelAt at 3, the first two updates answer 1, and the third and later ones
    // answer 0, which tells the plug-in to stop. A value of 0 never cancels. The bar is drawn
    // before this test, so the cancelled update still shows.
    if (host().progressCancelAt > 0 && p.updates >= host().progressCancelAt)
        return 0;
    return 1;
}

// Names that the plug-in binds but never calls: they exist and answer zero.
#define UNCALLED(name)                                                                                       \
    PELORIN_EXPORT intptr_t name() {                                                                         \
        host().record(#name);                                                                                \
        return 0;                                                                                            \
    }
// Defines one export for each name in the list. The body calls record() directly, because LOG_CALL
// can't be used without arguments.
PELORIN_UNCALLED_FUNCTIONS(UNCALLED)

} // extern "C"
