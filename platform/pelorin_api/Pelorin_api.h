// Pelorin's programming interface as the plug-in sees it: the records exchanged through caller-supplied
// memory, the callback types and the signatures of the host functions. Shared by the stand-in host and
// the plug-in, which sees nothing else of the host. Records keep their documented fields in their order;
// pointers are native, so offsets and sizes are not those of the 32-bit Windows records and nothing relies
// on them.
#pragma once

#include <cstdint>
#include <optional>

namespace viewer {

// One record per object id, filled by get_object_info.
struct ObjectInfo {
    // This number shares nothing with the kind of PropertySetData: 1 marks a project here but a
    // property-set header there, so a test on one record must not borrow the other's constants.
    // The record has no member initialisers, so a plain local one holds indeterminate values until
    // it is filled, while one made with empty braces starts as kind 0 with null texts.
    int32_t kind; // 1 marks a project object (IfcProject)
    int32_t flags;
    // No length stands beside the text, so a reader has to stop at its first NUL, and a NUL inside
    // the name would cut it short. Copying the record copies this pointer and not the characters:
    // whoever needs the name for longer than its owner keeps it must copy the text itself.
    const char16_t* name;
    const char16_t* description;
    const char16_t* entityType;
    // A text, unlike the 64-bit ids that the host functions take. ObjectInfo2 carries the GlobalId
    // as well, under the name identifier, so code that moves from one record to the other has to
    // change the field's name.
    const char16_t* globalId;
    // Object ids are 64 bits wide in the signatures below, get_childs among them. Held in 32 bits,
    // an id loses its upper half: AllObjectsId, 0xFFFFFFFFFFFFFFFE, would become 0xFFFFFFFE and no
    // longer compare equal to the constant.
    uint64_t parentId;
};

// Extended object information, filled by get_object_info2; the report reads the identifier.
struct ObjectInfo2 {
    // ObjectInfo has no such field: there a record is tied to its object by the id that was asked
    // for, so a caller that sorts or filters those records has to carry the ids along. Here the id
    // travels with the record.
    uint64_t id;
    const char16_t* name;
    const char16_t* entityType;
    // Of the two object records this one alone has the layer, while ObjectInfo alone has the kind,
    // the flags, the description and the parent. Code that needs fields from both has to fill
    // both.
    const char16_t* layer;
    // Not to be confused with id above: this is a text to show or store, whereas calls such as
    // select or zoom_to take the number.
    const char16_t* identifier; // the object's GlobalId
};

// The values are fixed because they are compared with PropertySetData::kind, a plain int32_t. The
// enum is unscoped and has the same underlying type, so the comparison needs no cast and loses
// nothing. Renumbering the names would break that match without a compile error. A record of zeros
// reads as a property, not as a header.
enum PropertyRecordKind : int32_t { PropertyRecord = 0, PropertySetRecord = 1 };
// The codes of PropertySetData::valueKind, with a signed underlying type because one of them is
// negative. PropertyNewValue has a field of the same name that knows two codes, 0 and 1; they
// agree with ValueText and ValueReal, but 2 and 3 have no counterpart there, so a code read from a
// property cannot always be sent back unchanged.
enum PropertyValueKind : int32_t {
    // No value is -1 and not 0, so a zeroed record does not mean "no value": it reads as ValueText
    // with a null textValue. Code that builds a record without a value has to set this code
    // itself.
    ValueNone = -1,
    ValueText = 0,
    ValueReal = 1,
    ValueInteger = 2,
    ValueBoolean = 3
};

// One property-set header (kind 1) or one property (kind 0), filled by get_object_properties.
struct PropertySetData {
    // To be looked at before the other fields, since headers and properties are records of one
    // type and share one array. The number of records is therefore not the number of properties:
    // two sets with three and four properties, sent with their headers, make 2 + 3 + 4 = 9
    // records.
    int32_t kind;
    int32_t setIndex;
    int32_t propertyIndex;
    // There is room for one name: the property's own, or the set's when the record is a header.
    // PropertyTarget wants both, so a caller that means to change a property later has to remember
    // the name of its set as well as this one.
    const char16_t* name;
    int32_t flags;
    // One of PropertyValueKind, kept as a plain int32_t. textValue and numberValue lie side by
    // side and not in a union, so neither shows by itself whether it is the one that counts; this
    // code decides, and has to be tested before either is used.
    int32_t valueKind;
    const char16_t* textValue;
    // Keeps its place although it carries no meaning here: an initialiser list fills the fields by
    // position, so taking a reserved field out would move the values after it into the wrong
    // fields.
    int32_t reserved;
    // A double holds whole numbers exactly up to 2^53 = 9007199254740992. An integer kept here
    // below that comes back unchanged, while 9007199254740993 would come back as 9007199254740992.
    double numberValue;
    // Narrow characters, unlike the char16_t texts of this record, so the unit has to be converted
    // before it is joined to the name or the text value. The test for null comes first, as reading
    // a null pointer as text is undefined.
    const char* unit; // may be null
    // With 8-byte pointers the record takes 72 bytes, padding included, and with 4-byte pointers
    // 48. An array of them must therefore be stepped through by its type or by sizeof, not by a
    // written-out size.
    int32_t reserved2;
};

// One material layer of an object, filled by get_object_materials3.
struct Material3 {
    // The id of the material, not of the object that has it. get_object_materials3 takes a single
    // object id, and the record does not repeat it, so a caller that gathers the layers of several
    // objects in one container has to note the object beside each record.
    uint64_t materialId;
    const char16_t* name;
    const char16_t* category;
    int32_t layerIndex;
    // Already in metres, so the length unit of a loaded file must not be applied to it again. A
    // layer of 240 mm is 0.24 here, and a display in millimetres multiplies by 1000.
    double thickness; // metres
    uint64_t reserved;
};

// A classification system, the root under which ClassificationReference records hang.
// get_classifications takes a pointer to these records with an int32_t beside it, and
// get_classification_data takes a single handle and a record to fill. Both the system and its
// references are named by 32-bit handles, which are a different kind of number from the 64-bit
// object ids and must not be mixed with them.
struct Classification {
    uint32_t handle;
    uint32_t reserved;
    // The edition comes before the name, with a reserved field between them. edition, name and
    // source have one type, so exchanging two of them in an initialiser list compiles without a
    // word; setting them by field name avoids that.
    const char16_t* edition;
    int32_t reserved2;
    const char16_t* name;
    const char16_t* source;
};

// One entry of a classification. The same record serves three calls:
// get_classification_references, which takes a text, get_object_classification_references, which
// takes an object id, and get_classification_reference_data, which takes a handle. A full path is
// built from the bottom up through parent: from reference 7 with parent 5, to reference 5 with
// parent 2, to classification 2, where the walk ends because a Classification has no parent field.
struct ClassificationReference {
    uint32_t handle;
    // The number does not say which of the two it names. A walk upwards can offer it to
    // get_classification_reference_data and to get_classification_data, which fill different
    // record types and each answer a bool, so the two cases have to be kept apart by the caller.
    uint32_t parent; // another reference or a classification
    uint32_t reserved;
    const char16_t* identification;
    const char16_t* name;
    const char16_t* location;
};

// Serves for points and for directions alike, and the type does not tell them apart. Doubles
// matter for models placed at map coordinates: near 5000000 neighbouring floats lie 0.5 apart,
// while doubles are about a billionth apart. The members have no initialisers, so a Vector3d
// declared without braces holds indeterminate numbers.
struct Vector3d {
    double x, y, z;
};

// The camera: position, view direction and up direction, then a factor and a mode word that the
// plug-in sends as 1.0 and 0.
struct Camera {
    // A point, unlike the two vectors after it: shifting the camera adds the shift to this field
    // and leaves direction and up as they are, while turning it on the spot changes those two and
    // leaves this one.
    Vector3d position;
    // A direction and not the point looked at. To look from (0, 0, 10) towards (3, 4, 10),
    // subtract the position: the direction is (3, 4, 0), or (0.6, 0.8, 0) when brought to length
    // 1.
    Vector3d direction;
    // Must not lie along the view direction, since the two together fix the sideways axis and
    // parallel vectors have a cross product of zero. Looking straight down, with direction (0, 0,
    // -1), an up of (0, 0, 1) leaves the turn of the picture open, while (0, 1, 0) settles it.
    Vector3d up;
    // Needs setting by hand in a camera built from nothing: empty braces give 0.0, not the 1.0
    // that is sent. The mode word after it is right at zero.
    double factor;
    int32_t mode;
};

// Holds edges, not a size: the width is right - left and the height bottom - top. With left 100,
// top 50, right 900 and bottom 650 the view is 800 by 600, and taking right and bottom for the
// size would give 900 by 650. The edges are signed, so the subtraction also holds when left or top
// is negative.
struct ViewRect {
    int32_t left, top, right, bottom;
};

// Addresses one property of one object for add_or_change_object_property.
struct PropertyTarget {
    // add_or_change_object_property takes one target and one value, with no count beside them, so
    // setting a property on 200 objects takes 200 calls, with this field changed from call to
    // call.
    uint64_t objectId;
    // The property is addressed by names alone: setIndex and propertyIndex of PropertySetData have
    // no counterpart here. A name taken from such a record should be passed on as it was read,
    // since a trimmed or translated one is a different name.
    const char16_t* setName;
    const char16_t* propertyName;
};

// The value that goes with a PropertyTarget, in a form narrower than PropertySetData: no record
// kind, no indexes and no flags. The host gets it through a pointer to const, and the record holds
// nothing but pointers to its texts, so the caller has to keep those texts alive at least until
// the call returns.
struct PropertyNewValue {
    // Separate from PropertyTarget::propertyName, which is passed in the same call. Nothing in the
    // two types ties the names together, so the code that fills them is what keeps them
    // consistent.
    const char16_t* name;
    int32_t reserved;  // always 0
    // Decides between textValue and numberValue. There is no code for integers or booleans as
    // PropertyValueKind has them: a whole number 5 goes out as kind 1 with 5.0 in numberValue, and
    // copying ValueInteger, 2, into this field would send a code outside the two listed.
    int32_t valueKind; // 0 text, 1 number
    const char16_t* textValue;
    double numberValue;
    // Narrow characters as in PropertySetData::unit, so a unit read from there has the right type
    // to be passed on without conversion, null included.
    const char* unit; // may be null
};

// Handed to the tab-sheet placement callback.
struct TabSheetPlacement {
    // A TabSheetCallback receives a bare void pointer, so the placement callback has to cast it to
    // this type itself, and the compiler cannot check the cast. The number says which sheet is
    // meant; a plug-in with several sheets has to compare it before using the area, as the
    // callback has no other parameter to tell them apart.
    int32_t tabSheet;
    // Kept as void* so that this header needs no Windows header: it includes nothing beyond
    // cstdint and optional. The plug-in casts it to a window handle where it calls the system.
    void* area; // window handle of the area given to the tab sheet
    // A size, unlike ViewRect, which gives edges: width and height can be used as they are, with
    // nothing to subtract.
    int32_t width;
    int32_t height;
};

// The record for on_tab_sheet_change, registered with the same callback type as
// on_tab_sheet_placement. The two handlers can thus be exchanged without a compile error, and one
// that casts this record to TabSheetPlacement would read an area, a width and a height beyond its
// end.
struct TabSheetChange {
    // Names the sheet but not whether it has just come to the front or gone to the back.
    // is_active_tab_sheet takes such a number and answers that question with a bool.
    int32_t tabSheet;
};

// Compare major first and minor only when the majors are equal. The parts are whole numbers and
// not decimals: 2.10 is newer than 2.9 because 10 is above 9, although as a real number 2.10 would
// be the smaller. The type defines no comparison of its own, so each caller has to keep to this
// order.
struct Version {
    int32_t major;
    int32_t minor;
};

// Six texts that the plug-in owns and the host only reads.
struct PluginInfo {
    // As the record holds pointers alone, the plug-in's texts must stay where they are for as long
    // as the host may read them. String literals meet this; the buffer of a local std::u16string
    // does not, as it goes when the function returns. The six fields share one type, so a swapped
    // pair, such as web and email, compiles unnoticed.
    const char16_t* name;
    const char16_t* producer;
    const char16_t* web;
    const char16_t* email;
    const char16_t* description;
    // Being last, it is the one left out when an initialiser list is a text short: the list still
    // compiles and this pointer becomes null.
    const char16_t* dataFolder;
};

// One measurement entry as the host fills it.
struct MeasureState {
    // The number does not say what it measures. That comes from the low byte of get_measure's
    // word, passed through measuredAs(), so a value that is stored or shown later needs its kind
    // kept beside it: 12.5 may be a volume, an area or a length.
    double value;
    uint64_t objectId;
    uint64_t secondObjectId;
};

// Pelorin's measure kinds: the low byte of get_measure's word, kept with every measured quantity. These are
// the kinds the host names; Pelorin's other kinds each measure the quantity of one of them.
enum class MeasureKind : uint8_t { Volume = 0, Area = 1, Length = 2, Count = 7 };

// The named kind whose quantity a measure kind measures; none for a kind that measures no quantity.
constexpr std::optional<MeasureKind> measuredAs(uint32_t kind) {
    // The whole argument is compared, not its low byte, so the caller has to mask get_measure's
    // word first. For the word 0x010A the masked byte is 10 and gives Area, while the unmasked
    // word is 266, matches no case and gives nothing.
    switch (kind) {
    // Zero is a real kind, so a word that was never filled but zeroed reads as a volume and not as
    // "no measure". The result has to be tested for holding a value, not for being different from
    // zero.
    case 0:
        return MeasureKind::Volume;
    // Several codes fold into one quantity and the original is lost: measuredAs(12) is Area, whose
    // own code is 1. Code that must tell kind 12 from kind 1 later has to keep the word besides
    // this result.
    case 1:
    case 10:
    case 11:
    case 12:
    case 16:
        return MeasureKind::Area;
    // These codes cannot be drawn together into ranges with their neighbours: 2 to 5 are lengths
    // but 6 is not, and 14 and 15 are lengths while 16 is an area. A new code has to be listed in
    // the group of its quantity.
    case 2:
    case 3:
    case 4:
    case 5:
    case 14:
    case 15:
    case 20:
        return MeasureKind::Length;
    // The enum keeps the host's number, so Count is 7 and not 3. A table indexed by MeasureKind
    // needs eight places for its four names, or a mapping of its own.
    case 7:
        return MeasureKind::Count;
    // Reached by the gaps in the list, 6, 8, 9, 13 and 17 to 19, and by everything above 20.
    // Casting such a code straight to MeasureKind would give a value without a name; the empty
    // optional makes the caller decide instead. It must be checked before it is dereferenced, as
    // reading an empty one is undefined.
    default:
        return std::nullopt;
    }
}

// Pelorin's themes: the low byte of get_gui_theme's answer. The rest of the answer is kept too: one rule
// of the plug-in reads the answer whole.
enum class Theme : uint8_t { Light = 0, Blue = 1, Dark = 2 };

// Takes the theme out of the full answer: 0x0102 gives 0x02, which is Dark. The code is not
// checked against the three names. A low byte of 3 or more gives a Theme that equals none of them,
// which is valid for an enum with a fixed underlying type, so a switch over the result needs a
// path for it.
constexpr Theme themeOf(uint32_t answer) {
    // The conversion to an enum over uint8_t would drop the upper bits by itself; the mask makes
    // the choice of the low byte visible and keeps it if the underlying type is ever widened.
    return Theme(answer & 0xFF);
}
// The answer that holds nothing but the theme's code.
constexpr uint32_t answerOf(Theme theme) {
    // The way back holds in one direction: themeOf(answerOf(t)) is t again, but
    // answerOf(themeOf(0x0102)) is 2, as the upper bits are gone. An answer received from the host
    // must therefore be kept as it came and not rebuilt from its theme, or the rule that reads it
    // whole would see a different number.
    return uint32_t(theme);
}

} // namespace viewer

namespace pelorin {

using Callback = void (*)();
using TabSheetCallback = void (*)(void* record);
using MessageCallback = bool (*)(int32_t, int32_t);

// Pseudo object ids: never handed out as ids of real objects.
constexpr uint64_t AllObjectsId = 0xFFFFFFFFFFFFFFFEull;
// One below AllObjectsId; the value with all bits set is neither of the two. Both lie at the top
// of the unsigned range, so as int64_t they turn into -3 and -2 and a signed "greater than" test
// no longer finds them. Code that looks an id up in its own tables has to compare with both
// constants first, since no real object stands behind them.
constexpr uint64_t SelectionId = 0xFFFFFFFFFFFFFFFDull;

} // namespace pelorin

// The host functions that the plug-in calls: X(result, name, parameters...).
#define PELORIN_CALLED_FUNCTIONS(X)                                                                          \
    X(uint64_t, get_all_objects_id, int32_t)                                                                 \
    X(uint64_t, get_selected_id, int32_t)                                                                    \
    X(int32_t, get_all_objects, int32_t, uint64_t*, int32_t)                                                 \
    X(int32_t, get_selected, int32_t, uint64_t*, int32_t)                                                    \
    X(int32_t, get_visible, int32_t, uint64_t*, int32_t)                                                     \
    X(int32_t, get_active, int32_t, uint64_t*, int32_t)                                                      \
    X(uint64_t, get_current_product, int32_t)                                                                \
    X(int32_t, get_childs, int32_t, uint64_t, uint64_t*, int32_t)                                            \
    X(void, get_object_info, int32_t, const uint64_t*, viewer::ObjectInfo*, int32_t)                         \
    X(void, get_object_info2, int32_t, const uint64_t*, viewer::ObjectInfo2*, int32_t)                       \
    X(void, set_object_color, int32_t, uint64_t, uint32_t, bool)                                             \
    X(void, set_object_default_color, int32_t, uint64_t, bool)                                               \
    X(void, set_default_color, int32_t, uint64_t)                                                            \
    X(void, set_object_visible, int32_t, uint64_t, int32_t, bool)                                            \
    X(void, select, int32_t, uint64_t, bool)                                                                 \
    X(void, unselect_openings, int32_t, uint64_t)                                                            \
    X(void, select_many, int32_t, const uint64_t*, int32_t, int32_t)                                         \
    X(void, apply_select_rules, int32_t)                                                                     \
    X(void, invalidate, int32_t)                                                                             \
    X(void, zoom_to, int32_t, uint64_t)                                                                      \
    X(void, get_direction_camera, int32_t, viewer::Camera*)                                                  \
    X(void, set_direction_camera, int32_t, const viewer::Camera*)                                            \
    X(void, get_view_rect, int32_t, viewer::ViewRect*)                                                       \
    X(int32_t, item_command, int32_t, const char16_t*, const char16_t*)                                      \
    X(bool, render_screenshot, int32_t, int32_t, int32_t, uint8_t*)                                          \
    X(int32_t, get_object_materials3, int32_t, uint64_t, viewer::Material3*, int32_t)                        \
    X(int32_t, get_object_properties, int32_t, uint64_t, int32_t, viewer::PropertySetData*, int32_t)         \
    X(void, add_or_change_object_property, int32_t, const viewer::PropertyTarget*,                           \
      const viewer::PropertyNewValue*)                                                                       \
    X(int32_t, get_classifications, int32_t, viewer::Classification*, int32_t)                               \
    X(int32_t, get_classification_references, int32_t, const char16_t*, viewer::ClassificationReference*,    \
      int32_t)                                                                                               \
    X(int32_t, get_object_classification_references, int32_t, uint64_t, viewer::ClassificationReference*,    \
      int32_t)                                                                                               \
    X(bool, get_classification_reference_data, int32_t, uint32_t, viewer::ClassificationReference*)          \
    X(bool, get_classification_data, int32_t, uint32_t, viewer::Classification*)                             \
    X(bool, first_geometry, int32_t, uint64_t)                                                               \
    X(double, get_volume, int32_t, uint64_t)                                                                 \
    X(void, get_measure, int32_t, uint32_t*)                                                                 \
    X(int32_t, get_measure_count, int32_t)                                                                   \
    X(int32_t, get_detailed_measure_state, int32_t, int32_t, void*, int32_t, viewer::MeasureState*)          \
    X(void, on_model_load, int32_t, pelorin::Callback)                                                       \
    X(void, on_model_clear, int32_t, pelorin::Callback)                                                      \
    X(void, on_save_plx, int32_t, pelorin::Callback)                                                         \
    X(void, on_selection_change, int32_t, pelorin::Callback)                                                 \
    X(void, on_hover, int32_t, pelorin::Callback)                                                            \
    X(void, on_draw, int32_t, pelorin::Callback)                                                             \
    X(void, on_draw_object_click, int32_t, pelorin::Callback)                                                \
    X(void, on_context_menu, int32_t, pelorin::Callback)                                                     \
    X(void, on_gallery_item_context_menu, int32_t, pelorin::Callback)                                        \
    X(void, on_tab_change, int32_t, pelorin::Callback)                                                       \
    X(void, on_tab_sheet_placement, int32_t, pelorin::TabSheetCallback)                                      \
    X(void, on_tab_sheet_change, int32_t, pelorin::TabSheetCallback)                                         \
    X(void, on_plugin_message, int32_t, pelorin::MessageCallback)                                            \
    X(void, on_property_change, int32_t, pelorin::Callback)                                                  \
    X(void, on_object_list_changed, int32_t, pelorin::Callback)                                              \
    X(void, on_measure_change, int32_t, pelorin::Callback)                                                   \
    X(int32_t, begin_read_plx, int32_t, const char16_t*)                                                     \
    X(int32_t, get_plx_size, int32_t)                                                                        \
    X(int32_t, read_plx, int32_t, void*, int32_t)                                                            \
    X(int32_t, begin_write_plx, int32_t, const char16_t*)                                                    \
    X(int32_t, write_plx, int32_t, const void*, int32_t)                                                     \
    X(void, need_save_plx, int32_t, bool)                                                                    \
    X(const char16_t*, get_loaded_ifc_path, int32_t)                                                         \
    X(const char16_t*, get_language, int32_t)                                                                \
    X(bool, load_texts, int32_t, const char16_t*)                                                            \
    X(const char16_t*, get_text, int32_t, const char*)                                                       \
    X(int32_t, create_group, int32_t, int32_t, const char16_t*)                                              \
    X(int32_t, create_button, int32_t, int32_t, pelorin::Callback)                                           \
    X(void, set_button_text, int32_t, int32_t, const char16_t*, const char16_t*)                             \
    X(void, set_button_image, int32_t, int32_t, const char16_t*)                                             \
    X(void, set_button_small_image, int32_t, int32_t, const char16_t*)                                       \
    X(int32_t, clicked_button, int32_t)                                                                      \
    X(void, add_context_button, int32_t, int32_t)                                                            \
    X(int32_t, create_tab_sheet, int32_t, const char16_t*, bool)                                             \
    X(void, activate_tab_sheet, int32_t, int32_t)                                                            \
    X(bool, is_active_tab_sheet, int32_t, int32_t)                                                           \
    X(int32_t, get_draw_object_id, int32_t)                                                                  \
    X(uint32_t, get_gui_color, int32_t, int32_t)                                                             \
    X(uint32_t, get_gui_theme, int32_t)                                                                      \
    X(bool, is_touch_mode, int32_t)                                                                          \
    X(int32_t, message_box, int32_t, const char16_t*, const char16_t*, uint32_t)                             \
    X(void, set_open_dialog_params, int32_t, const char16_t*, int32_t)                                       \
    X(bool, open_file_dialog, int32_t, bool)                                                                 \
    X(const char16_t*, get_open_dialog_file_nr, int32_t, int32_t)                                            \
    X(void, show_progress_bar, int32_t, bool, int32_t, const char16_t*)                                      \
    X(int32_t, update_progress_bar, int32_t, int32_t, const char16_t*, int32_t, int32_t)

// Names that the plug-in binds but never calls; their signatures are not fixed.
#define PELORIN_UNCALLED_FUNCTIONS(X)                                                                        \
    X(set_color)                                                                                             \
    X(set_color_object)                                                                                      \
    X(use_selection_color)                                                                                   \
    X(treat_openings_as_normal_objects)                                                                      \
    X(set_visible)                                                                                           \
    X(set_visible_object)                                                                                    \
    X(set_visible_many)                                                                                      \
    X(set_visible_many_objects)                                                                              \
    X(set_object_color_rgb)                                                                                  \
    X(get_object_color)                                                                                      \
    X(set_object_edge_color)                                                                                 \
    X(set_object_edge_default_color)                                                                         \
    X(set_object_active)                                                                                     \
    X(zoom_to_in_view)                                                                                       \
    X(zoom_to_box)                                                                                           \
    X(get_camera_pos)                                                                                        \
    X(set_camera_pos)                                                                                        \
    X(get_cutting_planes)                                                                                    \
    X(set_cutting_planes)                                                                                    \
    X(get_draw_time)                                                                                         \
    X(get_object_state)                                                                                      \
    X(is_visible)                                                                                            \
    X(is_transparent)                                                                                        \
    X(is_selected)                                                                                           \
    X(is_active)                                                                                             \
    X(has_representation)                                                                                    \
    X(get_bounds)                                                                                            \
    X(get_offset)                                                                                            \
    X(set_offset)                                                                                            \
    X(set_user_data)                                                                                         \
    X(get_user_data)                                                                                         \
    X(get_project)                                                                                           \
    X(get_building)                                                                                          \
    X(get_storey)                                                                                            \
    X(get_parent)                                                                                            \
    X(get_object_materials)                                                                                  \
    X(get_object_materials2)                                                                                 \
    X(get_object_type_style)                                                                                 \
    X(get_object_type_style2)                                                                                \
    X(get_layers)                                                                                            \
    X(get_layer_objects)                                                                                     \
    X(get_zones)                                                                                             \
    X(get_zones2)                                                                                            \
    X(get_zone_objects)                                                                                      \
    X(get_systems)                                                                                           \
    X(get_system_objects)                                                                                    \
    X(get_groups)                                                                                            \
    X(get_group_objects)                                                                                     \
    X(get_property_sets)                                                                                     \
    X(get_properties)                                                                                        \
    X(get_properties2)                                                                                       \
    X(filter_properties)                                                                                     \
    X(select_property)                                                                                       \
    X(get_material_properties)                                                                               \
    X(get_type_style_properties)                                                                             \
    X(delete_object_property_or_set)                                                                         \
    X(get_projects_offsets)                                                                                  \
    X(get_unit_factor)                                                                                       \
    X(get_total_geometry_bounds)                                                                             \
    X(get_geometry)                                                                                          \
    X(get_geometry_color)                                                                                    \
    X(get_geometry_edges)                                                                                    \
    X(next_geometry)                                                                                         \
    X(get_measure_objects)                                                                                   \
    X(get_measure_elements)                                                                                  \
    X(clear_measure)                                                                                         \
    X(set_measure_type)                                                                                      \
    X(get_centroid)                                                                                          \
    X(get_total_area)                                                                                        \
    X(get_measure_state)                                                                                     \
    X(set_measure_state)                                                                                     \
    X(set_detailed_measure_state)                                                                            \
    X(construct_measure_state)                                                                               \
    X(change_measure_state_density)                                                                          \
    X(get_plugin_status)                                                                                     \
    X(send_plugin_massage)                                                                                   \
    X(get_project_path)                                                                                      \
    X(get_loaded_ifc_files_count)                                                                            \
    X(get_loaded_ifc_filename)                                                                               \
    X(load_ifc)                                                                                              \
    X(add_ifc)                                                                                               \
    X(calculate_object_id)                                                                                   \
    X(file_was_added)                                                                                        \
    X(can_clear_model)                                                                                       \
    X(save_file)                                                                                             \
    X(need_save_changes)                                                                                     \
    X(get_clicked_pos)                                                                                       \
    X(get_clicked_normal)                                                                                    \
    X(get_hovered_pos)                                                                                       \
    X(get_dropped_pos)                                                                                       \
    X(set_hover_objects)                                                                                     \
    X(set_draw_object_id)                                                                                    \
    X(draw_point)                                                                                            \
    X(draw_line)                                                                                             \
    X(draw_sphere)                                                                                           \
    X(create_intersection_solid)                                                                             \
    X(delete_solid)                                                                                          \
    X(draw_solid)                                                                                            \
    X(get_solid_volume)                                                                                      \
    X(get_solid_area)                                                                                        \
    X(get_solid_center_point)                                                                                \
    X(zoom_to_solids)                                                                                        \
    X(zoom_to_objects)                                                                                       \
    X(load_icon_image)                                                                                       \
    X(draw_icon)                                                                                             \
    X(draw_label)                                                                                            \
    X(get_element_pos)                                                                                       \
    X(set_drag_mode)                                                                                         \
    X(create_user_object)                                                                                    \
    X(delete_user_object)                                                                                    \
    X(check_triangle)                                                                                        \
    X(add_geometry_user_object)                                                                              \
    X(delete_geometry_user_object)                                                                           \
    X(set_geometry_edges_user_object)                                                                        \
    X(save_file_as)                                                                                          \
    X(get_text_global)                                                                                       \
    X(get_entity_type_name)                                                                                  \
    X(get_object_below_mouse)                                                                                \
    X(close_tab_sheet)                                                                                       \
    X(show_tab_sheet)                                                                                        \
    X(create_tab)                                                                                            \
    X(show_group)                                                                                            \
    X(create_small_button)                                                                                   \
    X(create_checkbox)                                                                                       \
    X(create_radio_button)                                                                                   \
    X(create_dropdown_button)                                                                                \
    X(create_sub_button)                                                                                     \
    X(create_sub_button2)                                                                                    \
    X(add_button)                                                                                            \
    X(add_separator)                                                                                         \
    X(set_button_shortcut)                                                                                   \
    X(set_button_state)                                                                                      \
    X(set_button_down)                                                                                       \
    X(set_button_guid)                                                                                       \
    X(enable_button)                                                                                         \
    X(show_button)                                                                                           \
    X(begin_control_group)                                                                                   \
    X(clear_context_menu)                                                                                    \
    X(create_gallery_button)                                                                                 \
    X(set_gallery_style)                                                                                     \
    X(create_gallery_category)                                                                               \
    X(set_gallery_category_text)                                                                             \
    X(set_gallery_category_style)                                                                            \
    X(delete_gallery_category)                                                                               \
    X(create_gallery_item)                                                                                   \
    X(set_gallery_item_text)                                                                                 \
    X(set_gallery_item_image)                                                                                \
    X(delete_gallery_item)                                                                                   \
    X(clear_gallery)                                                                                         \
    X(is_center_view)                                                                                        \
    X(get_active_tab)                                                                                        \
    X(get_open_dialog_file_count)                                                                            \
    X(set_save_dialog_params)                                                                                \
    X(set_save_dialog_default_extension)                                                                     \
    X(save_dialog)                                                                                           \
    X(get_save_dialog_name)                                                                                  \
    X(show_ifc_structure_grid)                                                                               \
    X(set_ribbon_state)                                                                                      \
    X(set_grids_state)                                                                                       \
    X(set_item_value)                                                                                        \
    X(get_item_value)                                                                                        \
    X(get_view_state)                                                                                        \
    X(set_view_state)                                                                                        \
    X(set_screenshot_style)                                                                                  \
    X(get_2d_bounds)                                                                                         \
    X(project_to_2d)                                                                                         \
    X(recalc_cross_sections)                                                                                 \
    X(cross_sections_style)                                                                                  \
    X(close_application)                                                                                     \
    X(debug_test)
