// The reader's own classes, shared by its files: the classification of entities and the units, the
// reading of property and quantity sets, the sets read ahead on threads, the object tree and relations,
// and the objects. Included by the reader's files and its tests only; Ifc_reader.h is the API.
#pragma once

#include "platform/pelorin/ifc/Ifc_attributes.h"
#include "platform/pelorin/ifc/Ifc_entities.h"
#include "platform/pelorin/ifc/Ifc_reader.h"
#include "platform/pelorin/ifc/Ifc_schema.h"
#include "platform/win/Win_tasks.h"

#include <atomic>
#include <charconv>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>

namespace pelorin::mapping {

using ifc::Entity;
using step::Kind;
using step::Value;
namespace at = ifc::attributes;

// The relations that link objects to what defines them hold the objects, and what defines them, at the
// same places.
constexpr uint32_t RelatedObjects = at::IfcRelDefinesByProperties::RelatedObjects;
constexpr uint32_t Relating = at::IfcRelDefinesByProperties::RelatingPropertyDefinition;
static_assert(at::IfcRelDefinesByType::RelatedObjects == RelatedObjects &&
              at::IfcRelDefinesByType::RelatingType == Relating &&
              at::IfcRelAssociatesMaterial::RelatedObjects == RelatedObjects &&
              at::IfcRelAssociatesMaterial::RelatingMaterial == Relating &&
              at::IfcRelAssociatesClassification::RelatedObjects == RelatedObjects &&
              at::IfcRelAssociatesClassification::RelatingClassification == Relating);
// A simple quantity's value, whichever its kind.
constexpr uint32_t QuantityValue = at::IfcQuantityLength::LengthValue;
static_assert(at::IfcQuantityArea::AreaValue == QuantityValue &&
              at::IfcQuantityVolume::VolumeValue == QuantityValue &&
              at::IfcQuantityWeight::WeightValue == QuantityValue &&
              at::IfcQuantityTime::TimeValue == QuantityValue &&
              at::IfcQuantityCount::CountValue == QuantityValue);

enum class Category : uint8_t {
    Other,
    Product,
    Project,
    Aggregates,
    Contained,
    Voids,
    Nests,
    DefinesByProperties,
    DefinesByType,
    AssociatesMaterial,
    AssociatesClassification,
    Classification,
    ClassificationReference,
};

struct TypeInfo {
    Category category = Category::Other;
    const ifc::EntityType* entity = nullptr;
    std::u16string name; // as the model names an object of it: the schema's spelling when it knows it
    // The name in the model's texts, once an object of it is made: the next ones are spared the look-up.
    mutable const char16_t* pooled = nullptr;
};

// The category and the model's name of instances of that entity (upper case, as written).
TypeInfo classify(ifc::Schema schema, std::string_view upper);

// What the mapping reads besides the instances it starts from: sets, properties, quantities, materials
// and types.
bool readAlong(std::string_view name);

// The unit type that a measure's unit comes from, as a file names it; empty for a measure without one.
std::string_view unitTypeOfMeasure(Entity measure);

// The category of the relations and objects that the mapping starts from; Other for the rest (products
// too, which the schema's tree tells).
Category categoryOf(Entity entity);

// Everything an object is linked to, gathered from the relations before the objects are made.
struct Links {
    // A set that its relation gives to this object alone is read straight into it, not kept for others.
    struct Set {
        uint32_t position;
        static constexpr uint32_t NotReadAhead = UINT32_MAX;
        uint32_t readAhead = NotReadAhead; // its entry among the sets read ahead, if any
        bool shared;
        bool quantities; // a quantity set
    };
    // Its property and quantity sets, in relation order: a range of the mapping's list of them.
    uint32_t firstSet = 0, sets = 0;
    std::vector<uint32_t> classifications;
    std::optional<uint32_t> type; // positions
    std::optional<uint32_t> material;
};

struct TypeLinks {
    std::vector<uint32_t> classifications;
    std::optional<uint32_t> material;
};

struct Unit {
    std::string spelling;
    double factor = 1.0; // to the SI unit (m, m2, m3, kg, s, rad)
};

struct QuantitySet {
    PropertySet set;
    List<Quantity> quantities;
};

// A number's shortest text, widened in place.
struct NumberText {
    explicit NumberText(double value) {
        char digits[40];
        size = size_t(std::to_chars(digits, digits + sizeof digits, value).ptr - digits);
        std::copy(digits, digits + size, wide);
    }
    operator std::u16string_view() const { return {wide, size}; }
    char16_t wide[40];
    size_t size;
};

using Units = std::unordered_map<std::string_view, Unit>; // by unit type, as the file names it

// Reads property and quantity sets, and what they refer to, into a text pool, noting problems as it goes.
// The mapping reads with one on the main thread; sets are read ahead on other threads with one each,
// which only reads what is parsed already and gives up (stuck()) where it would parse or note a problem
// in the file: such a set is read again on the main thread, in order.
class Reader {
public:
    // The names pooled in a pool so far, by their text as written (a view of the file's): a name met again
    // is neither decoded nor looked up wide. One per pool.
    using Names = std::unordered_map<std::string_view, const char16_t*>;
    // On the mapping's thread, or ahead of it on a helper's.
    enum class Reading : bool { Now, Ahead };

    Reader(const step::File& file, const ifc::EntityKinds& kinds, TextPool& texts,
           std::vector<step::Problem>& problems, const Units& units, Reading reading, Names* names = nullptr)
        : f_(file), kinds_(kinds), texts_(texts), problems_(problems), units_(&units),
          ahead_(reading == Reading::Ahead), names_(names ? names : &ownNames_) {}

    PropertySet readPropertySet(uint32_t position);
    QuantitySet readQuantitySet(uint32_t position);
    bool stuck() const { return stuck_; }

protected:
    std::span<const Value> parameters(const step::Instance& i) const {
        if (ahead_ && step::File::state(i) != step::Instance::State::Parsed) {
            stuck_ = true;
            return {};
        }
        return f_.parameters(i);
    }
    Entity kind(const step::Instance& i) const { return kinds_.of(i); }
    const Value* parameter(const step::Instance& i, size_t index) const {
        auto p = parameters(i);
        return index < p.size() ? &p[index] : nullptr;
    }
    std::u16string text(const step::Instance& i, size_t index) const {
        std::u16string out;
        text(i, index, out);
        return out;
    }
    // The same into out, whose memory is used again.
    void text(const step::Instance& i, size_t index, std::u16string& out) const {
        const Value* v = parameter(i, index);
        if (v && v->kind == Kind::Typed && f_.items(*v).size() == 1)
            v = &f_.items(*v)[0];
        if (v && v->kind == Kind::String)
            step::decodeStepString(v->view(), out);
        else
            out.clear();
    }
    // A text that many instances share (set and property names), pooled.
    const char16_t* name(const step::Instance& i, size_t index) {
        const Value* v = parameter(i, index);
        if (v && v->kind == Kind::Typed && f_.items(*v).size() == 1)
            v = &f_.items(*v)[0];
        if (!v || v->kind != Kind::String)
            return texts_.wide(u"");
        auto [at, added] = names_->try_emplace(v->view(), nullptr);
        if (added) {
            step::decodeStepString(v->view(), scratch_);
            at->second = texts_.wide(scratch_);
        }
        return at->second;
    }
    // Valid up to the next call: a text that is pooled at once.
    std::u16string_view scratchText(const step::Instance& i, size_t index) const {
        text(i, index, scratch_);
        return scratch_;
    }
    // The instance of that number with its parameters parsed, or null.
    const step::Instance* find(uint64_t number) const {
        if (!ahead_)
            return f_.find(number);
        int64_t at = f_.position(number);
        if (at < 0)
            return nullptr;
        const step::Instance& i = f_.instances()[size_t(at)];
        step::Instance::State state = step::File::state(i);          // the mapping may be parsing it now
        stuck_ = stuck_ || state == step::Instance::State::Unparsed; // parsing it may note damage
        return state == step::Instance::State::Parsed ? &i : nullptr;
    }
    // The instance a parameter refers to; a reference to nothing is noted.
    const step::Instance* target(const step::Instance& from, const Value* v) {
        if (!v || v->kind != Kind::Ref)
            return nullptr;
        const step::Instance* t = find(v->ref);
        // A damaged instance has been reported with its own line already.
        if (!t && f_.position(v->ref) < 0)
            note(from, "refers to " + step::instanceName(v->ref) + ", which does not exist");
        return t;
    }
    int64_t position(const step::Instance* i) const { return i ? int64_t(i - f_.instances().data()) : -1; }
    void note(const step::Instance& at, std::string message) {
        problems_.push_back({f_.line(at), step::instanceName(f_.number(at)).append(": ").append(message)});
    }
    // depth: conversions followed so far; a file can make them loop.
    Unit unitOf(const step::Instance* unit, int depth = 0);
    Property property(const step::Instance& p);
    void nominal(const Value& v, const Value* ownUnit, Property& out);

    const step::File& f_;
    const ifc::EntityKinds& kinds_;
    TextPool& texts_;
    std::vector<step::Problem>& problems_;
    const Units* units_;
    bool ahead_;
    mutable bool stuck_ = false;
    mutable std::u16string scratch_;
    Names ownNames_;
    Names* names_;
};

// An object's own texts, decoded ahead by a helper into its pool: they note nothing, so that who decodes
// them does not matter.
struct ObjectTexts {
    const char16_t* globalId;
    const char16_t* name;
    const char16_t* description;
    const char16_t* objectType;
    const char16_t* tag; // of an element; else left to the mapping
};

// A set read ahead: used where the mapping reads the set, with the problems noted while reading it.
// Helpers read the sets in file order while the relations are gone through and the objects are made; a
// set that no helper has begun when an object wants it is read by the mapping itself.
struct ReadAhead {
    enum State : uint8_t { Waiting, Reading, Read, Mine };
    // Of a property set, its set alone. Made in the memory of the reading thread's pool, as its lists
    // are, and given back with the pool: never destroyed, as whoever takes it moves its lists away.
    QuantitySet* read = nullptr;
    std::unique_ptr<std::vector<step::Problem>> problems; // null when none were noted
    uint32_t uses = 0; // by objects still to be made: the last one takes the set
    bool ready = false;
    std::atomic<uint8_t> state{Waiting};
};

class Mapper : public Reader {
public:
    Mapper(const step::File& file, const ifc::EntityKinds& kinds, ifc::Schema schema, uint32_t fileIndex,
           Model& model, std::vector<step::Problem>& problems)
        : Reader(file, kinds, model.texts(), problems, fileUnits_, Reading::Now), m_(model),
          fileIndex_(fileIndex), schema_(schema),
          element_(ifc::entityType(schema, ifc::entityName(Entity::IfcElement))) {}

    void run(std::u16string_view fileName);

private:
    struct Made {
        uint32_t position;
        int32_t link;   // into links_
        int32_t parent; // the parent's links index, or -1 under the model's root
    };

    // Every instance of a file is classified by its entity name: once per name that the file uses.
    const TypeInfo& info(const step::Instance& i) {
        if (i.typeId != step::File::ManyTypes) {
            if (byId_.size() <= i.typeId)
                byId_.resize(f_.typeNames().size());
            if (!byId_[i.typeId])
                byId_[i.typeId] = &named(f_.type(i));
            return *byId_[i.typeId];
        }
        return named(f_.type(i));
    }
    const TypeInfo& named(std::string_view t) {
        auto it = types_.find(t);
        if (it == types_.end())
            it = types_.emplace(t, classify(schema_, t)).first;
        return it->second;
    }

    // Asks memory for the instances that a loop over positions will read, a few steps before it reaches
    // them (see step::File::prefetchRecord()); WithReferences: the index entries of what they refer to too.
    enum class Prefetch : bool { Records, WithReferences };
    template <class Positions> void prefetch(const Positions& positions, size_t k, Prefetch reach) const {
        bool references = reach == Prefetch::WithReferences;
        constexpr size_t Record = 32, Text = 20, Items = 12, Referred = 6, ReferredRecord = 3;
        size_t count = positions.size();
        if (k + Record < count)
            f_.prefetchRecord(positionOf(positions[k + Record]));
        if (k + Text < count)
            f_.prefetchText(positionOf(positions[k + Text]));
        if (k + Items < count)
            f_.prefetchItems(positionOf(positions[k + Items]));
        if (references && k + Referred < count)
            f_.prefetchReferences(positionOf(positions[k + Referred]));
        if (references && k + ReferredRecord < count)
            f_.prefetchReferredRecords(positionOf(positions[k + ReferredRecord]));
    }
    // In a relation's list of the instances it relates, what the n-th item's successors refer to: beyond
    // the few that prefetch() reached.
    void prefetchItem(std::span<const Value> items, size_t n) const {
        constexpr size_t Entry = 8, Record = 4;
        if (n + Entry < items.size() && items[n + Entry].kind == Kind::Ref)
            f_.prefetchPosition(items[n + Entry].ref);
        if (n + Record < items.size() && items[n + Record].kind == Kind::Ref)
            if (int64_t at = f_.position(items[n + Record].ref); at >= 0)
                f_.prefetchRecord(size_t(at));
    }
    static uint32_t positionOf(uint32_t position) { return position; }
    static uint32_t positionOf(const Made& made) { return made.position; }
    // Asks memory for what making the objects after the k-th takes from the helpers, which wrote it on
    // other cores: the object's links, its sets' entries, the sets read ahead and their quantities, its
    // decoded texts.
    void prefetchMade(size_t k) const;

    void gather();
    void readUnits();
    void relateTree(Category category, size_t relating, size_t related);
    // The trees made so far as disjoint sets of links indices, so that a loop is found without a walk.
    int32_t treeOf(int32_t link);
    void joinTrees(int32_t parentTree, int32_t childTree);
    // An instance that a relation names as an object and that is none: an instance of an entity that the
    // schema does not know is counted, to be reported once per entity; one of a known entity that the
    // relation does not take is noted. Object definitions that the model holds no object for (types,
    // processes, groups) are skipped where the schema allows them.
    enum class Expected : bool { Product, ObjectDefinition }; // what the relation takes
    void notAnObject(const step::Instance& rel, const step::Instance& named, Expected expected);
    void reportUnknownEntities();
    void linkRelation(const step::Instance& rel, Category category);
    void makeObject(uint32_t position, int32_t link, int32_t parent);
    // What makeObject() gives the object it made: its property and quantity sets, its type's sets
    // (ownSets: the sets it had before its own were added), its materials and its classifications.
    void addSets(Object& object, const Links& links);
    void addTypeSets(Object& object, const step::Instance& typeObject, size_t ownSets);
    void addMaterials(Object& object, const Links& links, const TypeLinks* typeLinks);
    void addClassifications(Object& object, const Links& links, const TypeLinks* typeLinks);
    // The objects in the order they are made: the projects' trees first, then whatever no project holds,
    // in file order; each tree in pre-order.
    void orderObjects();
    void makeClassifications();
    const PropertySet* propertySet(uint32_t position); // read once, kept for every object that has it
    const QuantitySet* quantitySet(uint32_t position);
    // Starts the helpers that read ahead, in file order, the sets that the objects will take; answers
    // them. They read while the relations are gone through and the objects are made.
    win::TasksBeside readSetsAhead();
    ReadAhead* readAhead(uint32_t position); // the entry of the set at that position, or null
    // Puts the sets that the relations give each object together, in relation order; counts how many
    // objects take each set and notes where each object finds its sets read ahead (a type's sets are
    // taken by the mapping once).
    void groupSets();
    // Stops the helpers at once, leaving every set not begun to the mapping.
    void stopReaders(win::TasksBeside& helpers);
    // Reads the next set that no one has begun, as a helper does; false when every set is begun.
    bool readNextAhead(TextPool& pool, Names& names);
    // A helper's next step: the next set or the texts of the next objects, whichever comes first in the
    // file, so that both are ready about where the mapping makes objects; false when all are begun.
    bool workAhead(TextPool& pool, Names& names);
    // Decodes the texts of the next objects that no one has begun into the pool; false when all are begun.
    bool prepareNextTexts(TextPool& pool);
    // The texts of the object of that links index as a helper decoded them, or null: the mapping then
    // decodes them itself.
    const struct ObjectTexts* preparedTexts(int32_t link);
    // Asks memory for what reading the sets after the k-th will touch, each a few sets before it is
    // read: the sets and their properties lie all over the file, and reading them waited for memory
    // at nearly every step.
    void prefetchSets(size_t k) const;
    void joinReaders(win::TasksBeside& helpers);
    // The set at that position as reading it now would give it, with the same problems noted: read
    // ahead when it could be, else read now.
    enum class SetKind : bool { Properties, Quantities };
    QuantitySet takeSet(uint32_t position, SetKind kind) {
        return takeSet(position, kind, readAhead(position));
    }
    QuantitySet takeSet(const Links::Set& set) {
        return takeSet(set.position, set.quantities ? SetKind::Quantities : SetKind::Properties,
                       set.readAhead < readAhead_.size() ? &readAhead_[set.readAhead] : nullptr);
    }
    QuantitySet takeSet(uint32_t position, SetKind kind, ReadAhead* a);
    void materials(Object& object, const step::Instance& material);

    Model& m_;
    uint32_t fileIndex_;
    ifc::Schema schema_;
    const ifc::EntityType* element_;
    std::unordered_map<std::string_view, TypeInfo> types_;
    std::vector<const TypeInfo*> byId_; // by the file's type id

    // The mapping's work lists are long in a large file: step::Vector faults their memory in whole.
    step::Vector<uint32_t> products_; // positions, in file order
    step::Vector<uint32_t> projects_;
    // The objects' positions in file order, links_ by the same index; and for every run of positions, the
    // first object at or after its start: an object's index is found with a short look, and the table
    // is small where one entry per instance would take megabytes.
    step::Vector<uint32_t> linked_;
    static constexpr uint32_t RunShift = 6;
    step::Vector<uint32_t> firstLinked_;
    // The index into links_ of the object at that position, or -1.
    int32_t linkIndex(int64_t position) const {
        if (position < 0 || uint64_t(position >> RunShift) >= firstLinked_.size())
            return -1;
        uint32_t i = firstLinked_[size_t(position >> RunShift)];
        while (i < linked_.size() && linked_[i] < position)
            ++i;
        return i < linked_.size() && linked_[i] == position ? int32_t(i) : -1;
    }
    step::Vector<Links> links_;
    // By links index: the instance number, an id's low 32 bits, once the object is made (its parent is
    // made before it).
    step::Vector<uint32_t> madeNumbers_;
    step::Vector<int64_t> parent_; // by links index: the parent's position
    // The tree's links as the relations give them (the parent's links index, the child's position), in
    // relation order; put in order by parent when the objects are ordered: one list for all, not one
    // allocation per parent.
    step::Vector<std::pair<uint32_t, uint32_t>> childLinks_;
    struct TreeSet {
        int32_t up;   // the next link towards the set's representative
        int32_t size; // of the set, at its representative
        int32_t root; // the tree's root, at its representative
    };
    step::Vector<TreeSet> treeSet_; // by links index
    std::unordered_map<uint32_t, TypeLinks> typeLinks_;
    step::Vector<uint32_t> relations_[size_t(Category::ClassificationReference) + 1];
    std::vector<uint32_t> classificationItems_;
    Units fileUnits_;
    step::Vector<uint32_t> sets_;       // the positions of the property and quantity sets, in file order
    step::Vector<ReadAhead> readAhead_; // by sets_, or none
    std::atomic<size_t> aheadNext_{0};  // the next for a helper to read
    // Objects' texts decoded ahead, by links index, in runs of TextsRun objects that a helper or the
    // mapping takes whole (ReadAhead's states).
    static constexpr size_t TextsRun = 64;
    step::Vector<ObjectTexts> objectTexts_; // filled by whoever takes a run
    std::unique_ptr<std::atomic<uint8_t>[]> textsState_;
    size_t textsRuns_ = 0;
    std::atomic<size_t> textsNext_{0};
    std::vector<bool> elementType_;    // by the file's type id: whether an object of it has a tag
    std::vector<TextPool> aheadPools_; // one per helper
    std::vector<Names> aheadNames_;    // by aheadPools_
    std::unordered_map<uint32_t, PropertySet> propertySets_;
    std::unordered_map<uint32_t, QuantitySet> quantitySets_;
    step::Vector<Made> order_; // the objects to make
    std::vector<uint32_t> definitions_;
    step::Vector<std::pair<uint32_t, Links::Set>> linkedSets_; // by links index, as the relations give them
    step::Vector<Links::Set> objectSets_;                      // grouped by object
    std::unordered_map<uint32_t, std::vector<Material>> materialsOf_; // by the material's position
    ObjectSpec spec_;
    std::u16string fileName_;
    struct Unknown {
        size_t count = 0;
        const step::Instance* first = nullptr;
    };
    std::unordered_map<std::string_view, Unknown> unknown_; // by entity name
    std::vector<bool> counted_;                             // by position: counted in unknown_
};

} // namespace pelorin::mapping
