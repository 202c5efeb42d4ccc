// The stand-in host's model: objects with their tree, property sets, materials, classification
// references, quantities and display state. Built in code by tests or loaded from IFC files.
#pragma once

#include "platform/pelorin/ifc/Ifc_geometry.h"
#include "platform/pelorin/ifc/Ifc_schema.h"
#include "platform/pelorin/step/Step_reader.h"
#include "platform/pelorin_api/Pelorin_api.h"

#include <initializer_list>
#include <iterator>
#include <memory>
#include <memory_resource>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace pelorin {

// Texts handed to the plug-in stay valid until the model is cleared: the pool never moves them.
class TextPool {
public:
    // Lists that grow item by item, or lists made at their final size by a thread that fills them for
    // another (a loader's helper): those take their memory one after the other and never give it back
    // before the pool goes, so that the other thread may let go of them while this one fills more.
    enum class Lists : uint8_t { Growing, Sized };
    explicit TextPool(Lists lists = Lists::Growing) : lists_(lists) {}

    // A text held once however often it is asked for: names that many objects share.
    const char16_t* wide(std::u16string_view text);
    // A text copied as it is, without the look-up: one object's own texts (ids, names, values).
    const char16_t* store(std::u16string_view text);
    const char* narrow(std::string_view text); // null for an empty text
    // Keeps another pool's texts alive as long as this one's: texts filled on another thread join the
    // model without being copied again.
    void adopt(TextPool&& other);
    void clear();
    // Memory for the model's objects and their lists (sets, properties, quantities, materials), taken in
    // large blocks and given back all at once when the pool is cleared: a model holds hundreds of
    // thousands of small lists, whose allocating and freeing one by one took much of a load. What a list
    // gives up when it grows is used again for lists of its size, so that lists filled one item at a time
    // stay close together, near their objects, for the host's per-object calls. Not for use
    // from several threads at once: a thread that fills lists for the model fills them in a pool of its
    // own (Lists::Sized), which the model then adopts.
    std::pmr::memory_resource* memory();

private:
    // Looked up by view, so that a text already held costs no allocation.
    template <typename S> struct Hash {
        using is_transparent = void;
        size_t operator()(std::basic_string_view<typename S::value_type> text) const {
            return std::hash<std::basic_string_view<typename S::value_type>>()(text);
        }
    };
    std::unordered_set<std::u16string, Hash<std::u16string>, std::equal_to<>> wide_;
    std::unordered_set<std::string, Hash<std::string>, std::equal_to<>> narrow_;
    char16_t* chunk_ = nullptr; // where store() copies texts, in memory_
    size_t chunkUsed_ = 0, chunkSize_ = 0;
    std::vector<std::unique_ptr<TextPool>> adopted_;
    std::unique_ptr<std::pmr::memory_resource> memory_; // its address stays when the pool moves
    Lists lists_;
};

struct Property {
    const char16_t* name = u"";
    int32_t valueKind = viewer::ValueNone;
    bool changed = false; // by a plug-in: it is in the model's changedProperties
    const char16_t* text = u"";
    double number = 0.0;
    const char* unit = nullptr;
};

// The lists of the model's objects live in the model's memory (TextPool::memory()) when the loader made
// them; those made otherwise on the heap.
template <typename T> using List = std::pmr::vector<T>;

struct PropertySet {
    PropertySet() = default;
    explicit PropertySet(std::pmr::memory_resource* memory) : properties(memory) {}
    const char16_t* name = u"";
    bool quantities = false; // a quantity set
    List<Property> properties;
};

struct Material {
    const char16_t* name = u"";
    double thickness = 0.0; // metres
};

// A measured quantity of an object, in SI units (m, m2, m3, kg, s; a count as it is).
struct Quantity {
    enum Kind : int32_t { Length, Area, Volume, Weight, Time, Count };
    Kind kind = Length;
    const char16_t* name = u"";
    double value = 0.0;
};

struct Object {
    Object() = default;
    explicit Object(std::pmr::memory_resource* memory)
        : children(memory), propertySets(memory), materials(memory), quantities(memory),
          classificationReferences(memory) {}
    uint64_t id = 0;
    int32_t kind = 0; // 1 for a project object
    const char16_t* entity = u"";
    const char16_t* name = u"";
    const char16_t* description = u"";
    const char16_t* globalId = u"";
    const char16_t* objectType = u"";
    const char16_t* tag = u"";
    const char16_t* layer = u"";
    uint64_t parent = 0; // 0: under the model's root
    List<uint64_t> children;
    List<PropertySet> propertySets;
    List<Material> materials;
    List<Quantity> quantities;
    List<uint32_t> classificationReferences;
    bool hasGeometry = false;
    double volume = 0.0;
    bool visible = true;
    bool active = true;
    bool selected = false;
    uint32_t color = 0; // ARGB set by the plug-in; 0 = the object's own colour
};

// A classification (root) or a reference in the one handle space that both share.
struct ClassificationItem {
    uint32_t handle = 0;
    bool isClassification = false;
    uint32_t parent = 0;                  // references: a reference or a classification
    const char16_t* identification = u""; // references
    const char16_t* name = u"";
    const char16_t* edition = u""; // classifications
};

// What a test or an IFC file gives to create an object.
struct ObjectSpec {
    uint64_t id = 0; // 0: the next free id
    int32_t kind = 0;
    std::u16string entity;
    std::u16string name;
    std::u16string description;
    std::u16string globalId;
    std::u16string objectType;
    std::u16string tag;
    uint64_t parent = 0;
};

// A property that a plug-in added or changed, as a project file writes it with the model's path and
// replays it. The model's changes view the model's own texts, which stay until it is cleared.
struct PropertyChange {
    uint64_t object = 0;
    std::u16string_view setName, name;
    int32_t kind = 0;
    std::u16string_view text;
    double number = 0.0;
    std::string_view unit;
};

// The properties the plug-ins changed, each once, in the order first changed; a project file keeps them
// with their values as the model holds them. Each is kept as its place: its object, and its set's place
// and its own there, which never change (sets and properties are only ever added). A plug-in writes the
// properties of a set one after the other, as the set lists them: such a run of places is kept as one,
// 24 bytes for a dozen properties of an object, in blocks that never move and grow with the list up to a
// large page each, faulted in whole: on a virtual machine fresh memory costs more than anything else such
// a write does.
class ChangeList {
public:
    struct Place {
        Object* object = nullptr;
        uint32_t set = 0, property = 0;
    };
    class const_iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = PropertyChange;
        using difference_type = std::ptrdiff_t;
        using reference = PropertyChange;
        const_iterator() = default;
        const_iterator(const ChangeList* list, size_t block, size_t at)
            : list_(list), block_(block), at_(at) {}
        PropertyChange operator*() const {
            const Run& r = list_->blocks_[block_][at_];
            const PropertySet& set = r.object->propertySets[r.set];
            const Property& q = set.properties[r.first + step_];
            return {r.object->id, set.name, q.name, q.valueKind, q.text, q.number, q.unit ? q.unit : ""};
        }
        const_iterator& operator++() {
            if (++step_ < list_->blocks_[block_][at_].count)
                return *this;
            step_ = 0;
            if (++at_ == list_->blocks_[block_].size()) {
                ++block_;
                at_ = 0;
            }
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator was = *this;
            ++*this;
            return was;
        }
        bool operator==(const const_iterator& other) const {
            return block_ == other.block_ && at_ == other.at_ && step_ == other.step_;
        }

    private:
        const ChangeList* list_ = nullptr;
        size_t block_ = 0, at_ = 0;
        uint32_t step_ = 0; // within the run
    };

    // Keeps a change of the property at that place, unless it is kept already.
    void keep(const Place& place);
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    void clear() {
        blocks_.clear();
        size_ = 0;
    }
    const_iterator begin() const { return {this, 0, 0}; }
    const_iterator end() const { return {this, blocks_.size(), 0}; }

private:
    // Properties first to first + count - 1 of a set of an object.
    struct Run {
        Object* object = nullptr;
        uint32_t set = 0, first = 0, count = 0;
    };
    std::vector<step::Vector<Run>> blocks_; // each at its capacity once full
    size_t size_ = 0;
};

// The model's objects in creation order, each made in the model's memory, where it never moves.
class ObjectList {
public:
    ObjectList() = default;
    ObjectList(const ObjectList&) = delete;
    ObjectList& operator=(const ObjectList&) = delete;
    ObjectList(ObjectList&& other) noexcept : objects_(std::move(other.objects_)) {}
    // The objects held go first, while the memory they live in is still there.
    ObjectList& operator=(ObjectList&& other) noexcept;
    ~ObjectList() { clear(); }
    Object& add(std::pmr::memory_resource* memory);
    void reserve(size_t more);
    void clear();
    size_t size() const { return objects_.size(); }
    // In creation order, which is the order of their memory: a walk over all of them reads it straight on.
    std::span<Object* const> all() const { return {objects_.data(), objects_.size()}; }

private:
    step::Vector<Object*> objects_; // a large model's list is faulted in whole
};

// The objects by id: one flat table probed in place. A load adds a few hundred thousand ids; a node each
// (as a standard map makes) cost an allocation to add and a free to let go, and a cache miss to find.
class ObjectIndex {
public:
    Object* find(uint64_t id) const {
        if (entries_.empty())
            return nullptr;
        for (size_t at = home(id);; at = (at + 1) & mask()) {
            if (entries_[at].id == id)
                return entries_[at].object;
            if (entries_[at].id == 0)
                return nullptr;
        }
    }
    // The entry of a new id, its object null; null when the id is there already. Ids 0 and 1 are never
    // objects. Only the id added last may be taken back, as nothing was probed past its entry since.
    Object** add(uint64_t id);
    void removeLast(uint64_t id);
    void reserve(size_t count);
    // Asks memory for where an id's entry will be, a few objects before it is added or found.
    void prefetch(uint64_t id) const {
        if (!entries_.empty())
            __builtin_prefetch(&entries_[home(id)]);
    }
    void clear() {
        entries_.clear();
        size_ = 0;
    }
    size_t size() const { return size_; }

private:
    struct Entry {
        uint64_t id; // 0: free
        Object* object;
    };
    size_t mask() const { return entries_.size() - 1; }
    // Ids are mostly dense and looked up in about the order they were made: their low bits place them, so
    // that neighbours share cache lines; the bits above the table's own are mixed in, so that ids far
    // apart or a power of two apart do not all meet in one place.
    size_t home(uint64_t id) const {
        return size_t(id ^ (((id >> (64 - shift_)) * 0x9E3779B97F4A7C15ull) >> shift_)) & mask();
    }
    void rehash(size_t capacity);
    step::Table<Entry> entries_; // a power of two long, at most half full
    size_t size_ = 0;
    unsigned shift_ = 64;
};

class Model {
public:
    Model() = default;
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;
    // A moved model keeps its texts and objects where they were: the pointers handed out stay valid. The
    // objects are declared before the memory they live in, so that a model assigned to lets go of its
    // objects first.
    Model(Model&&) = default;
    Model& operator=(Model&&) = default;
    ~Model() { objects_.clear(); }

    void clear();
    TextPool& texts() { return texts_; }

    // Room for that many more objects: a loader that knows how many it adds spares the look-up table's
    // growth.
    void reserve(size_t objects) {
        byId_.reserve(byId_.size() + objects);
        objects_.reserve(objects);
    }
    // Adds an object under its parent (0: a root of the model); answers it, or its id.
    Object& insert(const ObjectSpec& spec);
    void prefetch(uint64_t id) const { byId_.prefetch(id); } // a few objects before inserting or finding it
    uint64_t add(const ObjectSpec& spec) { return insert(spec).id; }
    Object* find(uint64_t id);
    const Object* find(uint64_t id) const;
    // The first quantity of that kind whose name is one of names, in the order of names; else the first
    // of that kind when names is empty. Null when there is none.
    static const Quantity* quantity(const Object& object, Quantity::Kind kind,
                                    std::initializer_list<std::u16string_view> names);
    // Every object in the model's order: a pre-order of the tree.
    std::vector<uint64_t> allIds() const;
    // Calls f with every object in the model's order, without making a list of them.
    template <typename F> void forEachInOrder(F&& f) { inOrder(*this, f); }
    template <typename F> void forEachInOrder(F&& f) const { inOrder(*this, f); }
    // Every object in creation order, for what touches each one whatever the order (selecting all).
    std::span<Object* const> objects() const { return objects_.all(); }
    // The objects of an IFC entity type and its subtypes (any letter case), in the model's order.
    std::vector<uint64_t> idsOfType(std::u16string_view type) const;
    const std::vector<uint64_t>& roots() const { return roots_; }
    size_t size() const { return objects_.size(); }

    PropertySet& addPropertySet(uint64_t object, std::u16string_view name, bool quantities = false);
    void addProperty(PropertySet& set, std::u16string_view name, int32_t kind, std::u16string_view text,
                     double number = 0.0, std::string_view unit = {});
    void addText(PropertySet& set, std::u16string_view name, std::u16string_view text);
    void addReal(PropertySet& set, std::u16string_view name, double value, std::string_view unit = {});
    void addInteger(PropertySet& set, std::u16string_view name, int64_t value, std::string_view unit = {});
    void addBoolean(PropertySet& set, std::u16string_view name, bool value);
    // Adds or replaces one property of the given set (the last property set of that name), adding the set
    // when missing.
    void setProperty(uint64_t object, std::u16string_view setName, std::u16string_view name, int32_t kind,
                     std::u16string_view text, double number, std::string_view unit) {
        put(object, setName, name, kind, text, number, unit);
    }
    // The same, kept in changedProperties as a plug-in's change.
    void changeProperty(uint64_t object, std::u16string_view setName, std::u16string_view name, int32_t kind,
                        std::u16string_view text, double number, std::string_view unit) {
        changedProperties.keep(put(object, setName, name, kind, text, number, unit));
    }
    // setProperty for many changes in order, in time linear in the changes and in the sets and properties
    // of the objects they touch, however many sets or names one object gets; kept in changedProperties
    // when asked, as a project's changes are replayed. Changes of objects that are not in the model are
    // passed over.
    void setProperties(std::span<const PropertyChange> changes, bool keep = false);
    void addMaterial(uint64_t object, std::u16string_view name, double thickness);

    uint32_t addClassification(std::u16string_view name, std::u16string_view edition, uint32_t handle = 0);
    uint32_t addReference(uint32_t parent, std::u16string_view identification, std::u16string_view name,
                          uint32_t handle = 0);
    void classify(uint64_t object, uint32_t reference);
    const ClassificationItem* classificationItem(uint32_t handle) const;
    const std::vector<uint32_t>& classificationOrder() const { return classificationOrder_; }

    // The properties the plug-ins changed since the model file was read; a project file replays them.
    ChangeList changedProperties;

    std::u16string path;       // the loaded file: a model, or a project file that names one
    std::u16string sourcePath; // the model file itself
    std::u16string fileTimeStamp;
    ifc::Schema schema = ifc::Schema::Ifc4; // of the loaded file: idsOfType follows its hierarchy
    // What a viewer draws of the objects, read from the file when a picture first needs them; none for a
    // model built in code.
    Shapes geometry;

private:
    // setProperty, answering the place of the property changed; no object when there is no such object.
    ChangeList::Place put(uint64_t object, std::u16string_view setName, std::u16string_view name,
                          int32_t kind, std::u16string_view text, double number, std::string_view unit);
    // The model's text of a value of that kind written over the held text (null for a new property).
    const char16_t* valueText(int32_t kind, std::u16string_view text, const char16_t* held);
    uint32_t placeClassificationItem(ClassificationItem item, uint32_t handle);
    void keepMadeInOrder(const Object& object, const Object* parent);
    // The objects in the model's order, found by walking the tree, an id looked up at each step.
    std::vector<Object*> walkTree() const;
    template <typename M, typename F> static void inOrder(M& model, F& f) {
        using Visited = std::conditional_t<std::is_const_v<M>, const Object, Object>;
        if (model.madeInOrder_) {
            for (Object* o : model.objects_.all())
                f(static_cast<Visited&>(*o));
            return;
        }
        for (Object* o : model.walkTree())
            f(static_cast<Visited&>(*o));
    }

    ObjectList objects_;
    TextPool texts_;
    ObjectIndex byId_;
    std::vector<uint64_t> roots_;
    // Whether the objects were made in the model's order, each after its parent and after every object
    // under its parent's earlier children, as a loader makes them: a walk in the model's order then reads
    // the objects in the order of their memory, with no look-up by id. A new object keeps it so when it
    // goes under an object on the path from the last root to the object made last.
    bool madeInOrder_ = true;
    std::vector<const Object*> lastPath_;
    std::unordered_map<uint32_t, ClassificationItem> classifications_;
    std::vector<uint32_t> classificationOrder_;
    uint64_t nextId_ = 2; // ids 0 and 1 are never objects
    uint32_t nextHandle_ = 1;
};

// The records of an object's properties in the host's order: the pseudo set " Element Specific" with the
// object's own attributes, then the object's sets; a header record before each set's properties.
std::vector<viewer::PropertySetData> propertyRecords(Model& model, const Object& object);

} // namespace pelorin
