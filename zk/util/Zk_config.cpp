/*
 * Writes a component and the components it owns as XML by walking their published properties, and
 * sets those properties again from a parsed tree. ZK_config applies both to itself: it loads its
 * file after construction and saves it before destruction. What load finds decides what save may
 * do: an unreadable file blocks saving under that name, a damaged one is first copied aside, and a
 * text equal to the one last known to be in the file is not written again. Reading is tolerant, so
 * a property that does not fit is skipped and keeps its value.
 */
#include "zk/util/Zk_config.h"

#include "platform/win/Atomic_write.h"
#include "zk/util/Csv_file.h"
#include "zk/util/Find_file.h"
#include "zk/util/Isfile.h"
#include "zk/util/Utf8_2_w1250.h"
#include "zk/util/Xml_simple_dom.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

// The class library's value kinds, as the Type attribute numbers them.
enum Value_kind {
    // The numbers are stored in the files, so changing one would make existing files read
    // differently. vaNull also stands for a missing Type attribute, and the reader refuses it as a
    // value.
    vaNull = 0,
    vaList = 1,
    vaInt8 = 2,
    vaInt16 = 3,
    vaInt32 = 4,
    vaExtended = 5,
    vaString = 6,
    vaIdent = 7,
    vaFalse = 8,
    vaTrue = 9,
    vaBinary = 10,
    vaSet = 11,
    vaLString = 12,
    vaNil = 13,
    vaCollection = 14,
    vaSingle = 15,
    vaCurrency = 16,
    vaDate = 17,
    vaWString = 18,
    vaInt64 = 19,
    vaUTF8String = 20,
    vaDouble = 21,
};

// A value the property cannot take; the reader skips that property and goes on.
struct Read_error {};

// Three spaces a level. The level must not be negative, as the cast would turn it into a huge
// length.
std::string indent(int level) {
    return std::string(size_t(level) * 3, ' ');
}

// The longest 64-bit value has 20 characters with its sign, so the buffer always suffices.
// to_chars adds no terminating zero, hence the end pointer.
std::string decimal(int64_t value) {
    char buf[24];
    auto end = std::to_chars(buf, buf + sizeof buf, value).ptr;
    return std::string(buf, end);
}

// The class library picks the smallest integer kind that holds the value.
int integer_kind(int64_t value) {
    // The ranges are signed: 127 is a vaInt8, 200 already a vaInt16 and 40000 a vaInt32.
    if (value >= -128 && value <= 127)
        return vaInt8;
    if (value >= -32768 && value <= 32767)
        return vaInt16;
    if (value >= INT32_MIN && value <= INT32_MAX)
        return vaInt32;
    return vaInt64;
}

// The separator is set explicitly so that the stored text does not depend on regional settings.
std::string float_text(double value) {
    TFormatSettings dot;
    dot.DecimalSeparator = u'.';
    return FloatToStr(value, dot).toUtf8();
}

// False for a null object, so callers may cast after a true answer without testing the pointer
// again.
bool is_a(const TObject* object, const TClassInfo& info) {
    return object && object->InheritsFrom(info);
}

// Puts the tags together by hand, so each method must close what it opens. Strings and component
// names go through escaped(), while property and enumeration names are written raw. The line
// breaks matter too: ZK_config compares whole texts, and a changed layout makes it rewrite files
// whose settings are the same.
class Xml_component_writer {
public:
    explicit Xml_component_writer(Xml_Writer& out) : out_(out) {}

    // The element begins with a line break and ends without one, so the loop over the owned
    // components adds it after each nested element. The recursion follows ownership, not the
    // parent on screen.
    void object(const TComponent& component, int level) {
        out_.raw("\n");
        out_.raw(indent(level));
        out_.raw("<Object");
        if (!component.Name().empty()) {
            out_.raw(" Name=\"");
            out_.escaped(component.Name().toUtf8());
            out_.raw("\"");
        }
        out_.raw(">\n");
        properties(component, level + 1, "");
        for (int i = 0; i < component.ComponentCount(); ++i) {
            object(*component.Components(i), level + 1);
            out_.raw("\n");
        }
        out_.raw(indent(level));
        out_.raw("</Object>");
    }

    // An object property is always entered, because the default test is made on the simple
    // properties inside it. The path grows on the way: a Size within Font is written as
    // "Font.Size". Since defaults are left out, reading a file does not reset a property that it
    // does not mention.
    void properties(const TObject& object, int level, const std::string& path) {
        for (PPropInfo prop : GetPropList(object)) {
            if (prop->PropType->Kind == tkClass)
                object_property(object, prop, level, path + prop->Name);
            else if (!IsDefaultPropValue(object, prop))
                simple_property(object, prop, level, path + prop->Name);
        }
    }

private:
    void open(int level, const std::string& name, int kind) {
        out_.raw(indent(level));
        if (name.empty()) {
            out_.raw("<Property Type=\"");
        } else {
            out_.raw("<Property Name=\"");
            out_.raw(name);
            out_.raw("\" Type=\"");
        }
        out_.raw(decimal(kind));
        out_.raw("\">");
    }
    void close() { out_.raw("</Property>\n"); }

    void simple_property(const TObject& object, PPropInfo prop, int level, const std::string& name) {
        PTypeInfo type = prop->PropType;
        switch (type->Kind) {
        case tkInteger:
        case tkInt64:
        case tkChar:
        case tkWChar: {
            int64_t v = GetOrdProp(object, prop);
            open(level, name, integer_kind(v));
            out_.raw(decimal(v));
            break;
        }
        case tkEnumeration: {
            int64_t v = GetOrdProp(object, prop);
            // Booleans are an enumeration kind too; they are told apart by their type record and
            // stored as vaTrue or vaFalse instead of by name.
            if (type == &TypeInfoBoolean) {
                open(level, name, v ? vaTrue : vaFalse);
                out_.raw(v ? "1" : "0");
            } else {
                open(level, name, vaIdent);
                out_.raw(GetEnumName(type, v));
            }
            break;
        }
        case tkSet: {
            uint32_t bits = uint32_t(GetOrdProp(object, prop));
            open(level, name, vaSet);
            std::string members;
            // Bit i stands for member i of the element type, so the value 5 gives the names of
            // members 0 and 2, joined by a comma and a space.
            for (int i = 0; i < 32; ++i) {
                if (bits & (1u << i)) {
                    if (!members.empty())
                        members += ", ";
                    members += GetEnumName(type->CompType, i);
                }
            }
            out_.raw(members);
            break;
        }
        case tkFloat: {
            int kind = type->FloatType == ftSingle     ? vaSingle
                       : type->FloatType == ftExtended ? vaExtended
                                                       : vaDouble;
            open(level, name, kind);
            out_.raw(float_text(GetFloatProp(object, prop)));
            break;
        }
        case tkString:
        case tkLString:
        case tkWString:
        case tkUString:
            // Each string kind is stored as UTF-8 under vaWString, the one kind that text_value
            // decodes as UTF-8.
            open(level, name, vaWString);
            out_.escaped(GetStrProp(object, prop).toUtf8());
            break;
        default:
            // Nothing has been opened for such a kind, so close() must not be reached.
            return;
        }
        close();
    }

    // The order of the tests matters: collections, string lists and components are persistent
    // objects as well, and the last branch would take them if it came first. A null value passes
    // through all the tests and writes nothing.
    void object_property(const TObject& owner, PPropInfo prop, int level, const std::string& name) {
        TObject* value = GetObjectProp(owner, prop);
        if (is_a(value, TCollection::StaticClassInfo())) {
            collection(static_cast<const TCollection&>(*value), level, name);
        } else if (is_a(value, TStrings::StaticClassInfo())) {
            const auto& lines = static_cast<const TStrings&>(*value);
            if (lines.Count() == 0)
                return; // an empty list is not stored
            // The suffix is not a property of the list; assign in the reader recognises it and
            // hands the element to strings().
            open(level, name + ".Strings", vaList);
            for (int i = 0; i < lines.Count(); ++i) {
                out_.raw("\n");
                open(level + 1, "", vaWString);
                out_.escaped(lines.Get(i).toUtf8());
                out_.raw("</Property>");
            }
            out_.raw("\n");
            out_.raw(indent(level));
            close();
        } else if (is_a(value, TComponent::StaticClassInfo())) {
            // A reference to another component is stored by its name.
            const auto& c = static_cast<const TComponent&>(*value);
            if (c.Name().empty())
                return;
            open(level, name, vaIdent);
            out_.escaped(c.Name().toUtf8());
            close();
        } else if (is_a(value, TPersistent::StaticClassInfo())) {
            // The inner properties stay at the same level of the file; just the dotted name shows
            // the nesting.
            properties(*value, level, name + ".");
        }
    }

    // Items have no names and are told apart by position, and the paths inside each start afresh.
    // An empty collection is still written, so reading it back empties the collection.
    void collection(const TCollection& items, int level, const std::string& name) {
        open(level, name, vaCollection);
        out_.raw("\n");
        out_.raw(indent(level + 1));
        out_.raw("<Items>");
        for (int i = 0; i < items.Count(); ++i) {
            out_.raw("\n");
            out_.raw(indent(level + 2));
            out_.raw("<Item>\n");
            properties(*items.Items(i), level + 3, "");
            out_.raw(indent(level + 2));
            out_.raw("</Item>");
        }
        out_.raw("\n");
        out_.raw(indent(level + 1));
        out_.raw("</Items>\n");
        out_.raw(indent(level));
        close();
    }

    Xml_Writer& out_;
};

bool named(const Xml_Tree_Node* node, const char* name) {
    const char* n = node->get_name();
    return n && std::strcmp(n, name) == 0;
}

std::string_view text_of(const Xml_Tree_Node* node) {
    const char* t = node->get_text();
    return t ? t : "";
}

int kind_of(const Xml_Tree_Node* node) {
    return node->get_integer_attribute("Type", vaNull);
}

// Sets values on objects that already exist: components are looked up, never created, while
// collection items are made anew. Mismatches are thrown as Read_error deep inside and caught in
// property(), which limits the loss to one property.
class Xml_component_reader {
public:
    // A nested element is matched by name among the components this one owns. Without a match the
    // whole element is passed over, with everything in it.
    void object(const Xml_Tree_Node* element, TComponent& component) {
        for (const Xml_Tree_Node* child = element->first(); child; child = child->following()) {
            if (named(child, "Property")) {
                property(child, component);
            } else if (named(child, "Object")) {
                const char* name = child->get_attribute("Name");
                TComponent* owned = name ? component.FindComponent(UnicodeString::fromUtf8(name)) : nullptr;
                if (owned)
                    object(child, *owned);
            }
        }
    }

    // One property; a value the property cannot take is skipped, the rest goes on.
    void property(const Xml_Tree_Node* element, TObject& object) {
        try {
            const char* name = element->get_attribute("Name");
            if (!name)
                throw Read_error();
            assign(element, object, name);
        } catch (const Read_error&) {
        } catch (const EConvertError&) {
        }
    }

private:
    // The kind decides how the bytes are decoded, so it has to be checked before the text is used.
    static UnicodeString text_value(const Xml_Tree_Node* element) {
        switch (kind_of(element)) {
        case vaString:
        case vaLString:
        case vaUTF8String:
            return cp1250_to_utf16(text_of(element));
        case vaWString:
            return UnicodeString::fromUtf8(text_of(element));
        default:
            throw Read_error();
        }
    }

    // Resolves a dotted path one step at a time: for "Font.Size" it fetches the object in Font and
    // calls itself with "Size" on that object. A missing property, one that holds no object or a
    // null object ends the search with Read_error.
    void assign(const Xml_Tree_Node* element, TObject& object, std::string_view path) {
        size_t dot = path.find('.');
        if (dot != std::string_view::npos) {
            PPropInfo prop = GetPropInfo(object, path.substr(0, dot));
            TObject* inner = prop && prop->PropType->Kind == tkClass ? GetObjectProp(object, prop) : nullptr;
            if (!inner)
                throw Read_error();
            std::string_view rest = path.substr(dot + 1);
            if (is_a(inner, TStrings::StaticClassInfo()) && rest == "Strings")
                return strings(element, static_cast<TStrings&>(*inner));
            return assign(element, *inner, rest);
        }
        PPropInfo prop = GetPropInfo(object, path);
        if (!prop)
            throw Read_error();
        value(element, object, prop);
    }

    void strings(const Xml_Tree_Node* element, TStrings& lines) {
        if (kind_of(element) != vaList)
            throw Read_error();
        // The lines are gathered first, so an item of the wrong kind throws before the existing
        // list has been cleared.
        std::vector<UnicodeString> read;
        for (const Xml_Tree_Node* item = element->first(); item; item = item->following())
            if (named(item, "Property"))
                read.push_back(text_value(item));
        lines.Clear();
        for (const UnicodeString& line : read)
            lines.Add(line);
    }

    // The kind in the file must suit the kind of the property, but the integer width need not
    // match, and a float property takes an integer: a vaInt8 "5" sets it to 5.0.
    void value(const Xml_Tree_Node* element, TObject& object, PPropInfo prop) {
        PTypeInfo type = prop->PropType;
        const char* text = element->get_text();
        switch (kind_of(element)) {
        case vaInt8:
        case vaInt16:
        case vaInt32:
        case vaInt64:
            if (type->Kind == tkInteger || type->Kind == tkInt64 || type->Kind == tkChar ||
                type->Kind == tkWChar)
                return SetOrdProp(object, prop, xml_to_int(text));
            if (type->Kind == tkFloat)
                return SetFloatProp(object, prop, xml_to_int(text));
            throw Read_error();
        case vaExtended:
        case vaSingle:
        case vaDouble:
            if (type->Kind != tkFloat)
                throw Read_error();
            return SetFloatProp(object, prop, xml_to_double(text));
        case vaString:
        case vaLString:
        case vaUTF8String:
        case vaWString:
            if (type->Kind != tkString && type->Kind != tkLString && type->Kind != tkWString &&
                type->Kind != tkUString)
                throw Read_error();
            return SetStrProp(object, prop, text_value(element));
        case vaIdent: {
            if (type->Kind != tkEnumeration)
                throw Read_error();
            // A negative answer means that the type has no such name; the property then keeps its
            // value.
            int v = GetEnumValue(type, text_of(element));
            if (v < 0)
                throw Read_error();
            return SetOrdProp(object, prop, v);
        }
        case vaFalse:
        case vaTrue:
            if (type != &TypeInfoBoolean)
                throw Read_error();
            return SetOrdProp(object, prop, kind_of(element) == vaTrue ? 1 : 0);
        case vaSet:
            return set(element, object, prop);
        case vaCollection:
            return collection(element, object, prop);
        default:
            throw Read_error();
        }
    }

    void set(const Xml_Tree_Node* element, TObject& object, PPropInfo prop) {
        if (prop->PropType->Kind != tkSet)
            throw Read_error();
        std::string text(text_of(element));
        Csv_Buffer names(',', false);
        names.split(text);
        // The bits are collected here and stored after the loop, so one unknown name leaves the
        // whole property unchanged. Members 0 and 2 give 1 + 4 = 5.
        uint32_t bits = 0;
        for (int i = 0; i < names.count(); ++i) {
            std::string_view name = names.item(i);
            // The writer puts a space after each comma, which would otherwise become part of the
            // name.
            while (!name.empty() && static_cast<unsigned char>(name.front()) <= ' ')
                name.remove_prefix(1);
            while (!name.empty() && static_cast<unsigned char>(name.back()) <= ' ')
                name.remove_suffix(1);
            if (name.empty())
                continue;
            // The bits are held in 32, so a member number of 32 or more is refused before the
            // shift.
            int member = GetEnumValue(prop->PropType->CompType, name);
            if (member < 0 || member >= 32)
                throw Read_error();
            bits |= 1u << member;
        }
        SetOrdProp(object, prop, bits);
    }

    void collection(const Xml_Tree_Node* element, TObject& object, PPropInfo prop) {
        TObject* value = prop->PropType->Kind == tkClass ? GetObjectProp(object, prop) : nullptr;
        if (!is_a(value, TCollection::StaticClassInfo()))
            throw Read_error();
        auto& items = static_cast<TCollection&>(*value);
        // The items from the file replace the present ones. An unsuitable property of an item is
        // caught within property(), so it does not keep the loop from reaching EndUpdate.
        items.BeginUpdate();
        items.Clear();
        // Without an Items element the collection reads as empty.
        if (const Xml_Tree_Node* list = element->first()) {
            for (const Xml_Tree_Node* entry = list->first(); entry; entry = entry->following()) {
                TCollectionItem* item = items.Add();
                for (const Xml_Tree_Node* p = entry->first(); p; p = p->following())
                    if (named(p, "Property"))
                        property(p, *item);
            }
        }
        items.EndUpdate();
    }
};

} // namespace

// The text starts with a line break, as object() writes one before its tag.
void write_component_xml(Xml_Writer& out, const TComponent& component, int level) {
    Xml_component_writer(out).object(component, level);
}

// A null element leaves the component as it is.
void read_component_xml(const Xml_Tree_Node* element, TComponent& component) {
    if (element)
        Xml_component_reader().object(element, component);
}

// ---- ZK_config

const TClassInfo& ZK_config::StaticClassInfo() {
    static const TClassInfo info("ZK_config", &TComponent::StaticClassInfo());
    return info;
}

const std::vector<std::string>& ZK_config::documentNames() {
    static const std::vector<std::string> names = {"Aktywny", "encoding", "Name", "Item",    "Items",
                                                   "Object",  "Property", "Type", "version", "xml"};
    return names;
}

// Loading waits for AfterConstruction: while this constructor runs, the members of a derived class
// do not exist yet.
ZK_config::ZK_config(const UnicodeString& fileName) : fileName_(fileName) {}

void ZK_config::AfterConstruction() {
    TComponent::AfterConstruction();
    load();
}

void ZK_config::BeforeDestruction() {
    // Destruction cannot report; a failed save shows in saved() and leaves the previous file.
    try {
        save();
    } catch (const std::exception& e) {
        saveError_ = e.what();
    }
    TComponent::BeforeDestruction();
}

void ZK_config::xml_to_component(const Xml_Tree_Node* root) {
    read_component_xml(root, *this);
}

void ZK_config::component_to_xml(Xml_Writer& out, int level) {
    write_component_xml(out, *this, level);
}

namespace {

// The parser's message without the line breaks it ends with.
std::string withoutLineBreaks(std::string text) {
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

} // namespace

// An empty name reads the current file again. The results of the previous load are cleared first,
// since they would otherwise steer the next save. When there is no file, no error is set and a
// later save may create it.
void ZK_config::load(const UnicodeString& fileName) {
    if (!fileName.empty())
        fileName_ = fileName;
    readError_.clear();
    written_.clear();
    keptAside_.clear();
    damage_.clear();
    givenUp_ = false;
    if (fileName_.empty())
        return;
    // A pipe would block the read (and so the host's start), a device never end it.
    readError_ = win::notRegularFile(fileName_.toUtf8());
    if (!readError_.empty() || !file_exists(fileName_, 0))
        return;
    Xml_Tree tree(documentNames());
    std::string content;
    if (tree.parse_file(fileName_, &content)) {
        // Must come before the comparison below, because xmlText() describes the values the
        // component holds at that moment.
        xml_to_component(tree.root());
        // A file that says what a save would write is left alone by it: a session that changes no setting
        // writes nothing when it ends.
        if (content == xmlText())
            written_ = std::move(content);
        return;
    }
    if (tree.io_failed()) {
        // The user's file is there but cannot be read now (its permissions, say): it must not be
        // replaced by the defaults.
        readError_ = withoutLineBreaks(tree.error());
        return;
    }
    // Keep the damaged file for the user before the next save replaces it; the copy replaces an
    // earlier one only once complete.
    std::string copy = fileName_.toUtf8() + ".bad", why;
    // The copy of "settings.xml" is "settings.xml.bad".
    if (!win::writeWholeFile(copy, content, why)) {
        // Setting readError_ makes save do nothing, so the damaged file, of which there is no
        // copy, stays in place.
        readError_ = "the file does not parse and cannot be kept aside: " + why;
        return;
    }
    keptAside_ = UnicodeString::fromUtf8(copy);
    // readError_ stays empty here: with the copy made, the next save may replace the damaged file.
    damage_ = withoutLineBreaks(tree.error());
}

std::string ZK_config::xmlText() {
    ZkBuff buffer;
    // Set on every call, so that an encoding chosen earlier elsewhere does not change the text.
    set_xml_encoding(XML_ENC_NONE);
    {
        // The inner block ends the writer's life before the buffer is read.
        Xml_Writer out(buffer);
        component_to_xml(out, 0);
    }
    return std::string(buffer.data(), size_t(buffer.length()));
}

// A different name becomes the current one, and what was known about the former file no longer
// counts. An empty or equal name keeps that knowledge, including a reason not to write.
void ZK_config::save(const UnicodeString& fileName) {
    if (!fileName.empty() && fileName != fileName_) {
        fileName_ = fileName;
        readError_.clear(); // the file that could not be read is not this one
        written_.clear();
        givenUp_ = false;
    }
    if (fileName_.empty() || !readError_.empty() || givenUp_)
        return;
    std::filesystem::path path(fileName_.toUtf8());
    // With an error code the call does not throw when a directory cannot be made; the write below
    // then fails and reports it.
    std::error_code ignored;
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path(), ignored);

    std::string text = xmlText();
    saveError_.clear();
    // The test for existence makes an unchanged configuration be written again when its file has
    // been deleted meanwhile.
    if (text == written_ && std::filesystem::exists(path, ignored))
        return;
    // After a failure the content of the file is no longer taken as known, so the next save tries
    // again even with the same text.
    if (win::writeWholeFile(path, text, saveError_))
        written_.assign(text);
    else
        written_.clear();
}
