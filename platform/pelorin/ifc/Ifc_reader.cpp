#include "platform/pelorin/ifc/Ifc_reader.h"

#include "platform/pelorin/ifc/Ifc_attributes.h"
#include "platform/pelorin/ifc/Ifc_schema.h"
#include "platform/win/Win_tasks.h"
#include "platform/win/Windows.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cmath>
#include <memory>
#include <span>
#include <thread>
#include <unordered_map>

namespace pelorin {

namespace {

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

TypeInfo classify(ifc::Schema schema, std::string_view upper) {
    static const std::unordered_map<std::string_view, Category> named = {
        {"IFCPROJECT", Category::Project},
        {"IFCRELAGGREGATES", Category::Aggregates},
        {"IFCRELCONTAINEDINSPATIALSTRUCTURE", Category::Contained},
        {"IFCRELVOIDSELEMENT", Category::Voids},
        {"IFCRELNESTS", Category::Nests},
        {"IFCRELDEFINESBYPROPERTIES", Category::DefinesByProperties},
        {"IFCRELDEFINESBYTYPE", Category::DefinesByType},
        {"IFCRELASSOCIATESMATERIAL", Category::AssociatesMaterial},
        {"IFCRELASSOCIATESCLASSIFICATION", Category::AssociatesClassification},
        {"IFCCLASSIFICATION", Category::Classification},
        {"IFCCLASSIFICATIONREFERENCE", Category::ClassificationReference},
    };
    TypeInfo info;
    info.entity = ifc::entityType(schema, upper);
    info.name = win::fromUtf8(info.entity ? info.entity->name : upper);
    if (auto it = named.find(upper); it != named.end())
        info.category = it->second;
    else if (ifc::isProduct(info.entity))
        info.category = Category::Product;
    return info;
}

// What the mapping reads besides the instances it starts from: sets, properties, quantities, materials
// and types.
bool readAlong(std::string_view name) {
    return name.starts_with("IFCPROPERTY") || name.starts_with("IFCQUANTITY") ||
           name == "IFCELEMENTQUANTITY" || name.starts_with("IFCMATERIAL") || name.ends_with("TYPE");
}

// Everything an object is linked to, gathered from the relations before the objects are made.
struct Links {
    // A set that its relation gives to this object alone is read straight into it, not kept for others.
    struct Set {
        uint32_t position;
        uint32_t readAhead = UINT32_MAX; // its entry among the sets read ahead, if any
        bool shared;
        bool quantities; // a quantity set
    };
    // Its property and quantity sets, in relation order: a range of the mapping's list of them.
    uint32_t firstSet = 0, sets = 0;
    std::vector<uint32_t> classifications;
    int64_t type = -1;
    int64_t material = -1;
};

struct TypeLinks {
    std::vector<uint32_t> classifications;
    int64_t material = -1;
};

struct Unit {
    std::string spelling;
    double factor = 1.0; // to the SI unit (m, m2, m3, kg, s, rad)
};

struct QuantitySet {
    PropertySet set;
    List<Quantity> quantities;
};

double prefixFactor(std::string_view prefix) {
    static const std::pair<std::string_view, double> prefixes[] = {
        {"EXA", 1e18},  {"PETA", 1e15},  {"TERA", 1e12},   {"GIGA", 1e9},   {"MEGA", 1e6},   {"KILO", 1e3},
        {"HECTO", 1e2}, {"DECA", 1e1},   {"DECI", 1e-1},   {"CENTI", 1e-2}, {"MILLI", 1e-3}, {"MICRO", 1e-6},
        {"NANO", 1e-9}, {"PICO", 1e-12}, {"FEMTO", 1e-15}, {"ATTO", 1e-18}};
    for (auto& [name, factor] : prefixes)
        if (name == prefix)
            return factor;
    return 1.0;
}

std::string_view prefixSymbol(std::string_view prefix) {
    static const std::pair<std::string_view, std::string_view> symbols[] = {
        {"EXA", "E"},   {"PETA", "P"},  {"TERA", "T"},  {"GIGA", "G"},  {"MEGA", "M"},  {"KILO", "k"},
        {"HECTO", "h"}, {"DECA", "da"}, {"DECI", "d"},  {"CENTI", "c"}, {"MILLI", "m"}, {"MICRO", "u"},
        {"NANO", "n"},  {"PICO", "p"},  {"FEMTO", "f"}, {"ATTO", "a"}};
    for (auto& [name, symbol] : symbols)
        if (name == prefix)
            return symbol;
    return "";
}

// The symbol of an SI unit name and the power of its prefix (2 for areas, 3 for volumes).
std::pair<std::string, int> siSymbol(std::string_view name) {
    static const std::pair<std::string_view, std::string_view> symbols[] = {
        {"METRE", "m"},           {"SQUARE_METRE", "m2"}, {"CUBIC_METRE", "m3"}, {"GRAM", "g"},
        {"SECOND", "s"},          {"RADIAN", "rad"},      {"STERADIAN", "sr"},   {"KELVIN", "K"},
        {"DEGREE_CELSIUS", "°C"}, {"AMPERE", "A"},        {"VOLT", "V"},         {"WATT", "W"},
        {"NEWTON", "N"},          {"PASCAL", "Pa"},       {"JOULE", "J"},        {"HERTZ", "Hz"},
        {"LUMEN", "lm"},          {"LUX", "lx"},          {"CANDELA", "cd"},     {"MOLE", "mol"},
        {"OHM", "Ohm"},           {"COULOMB", "C"},       {"FARAD", "F"},        {"TESLA", "T"},
        {"WEBER", "Wb"},          {"HENRY", "H"},         {"SIEMENS", "S"},      {"BECQUEREL", "Bq"},
        {"GRAY", "Gy"},           {"SIEVERT", "Sv"}};
    for (auto& [n, symbol] : symbols)
        if (n == name)
            return {std::string(symbol), name == "SQUARE_METRE" ? 2 : name == "CUBIC_METRE" ? 3 : 1};
    std::string lower(name);
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return {lower, 1};
}

// The unit type that a measure's unit comes from.
std::string_view unitTypeOfMeasure(std::string_view measure) {
    static const std::unordered_map<std::string_view, std::string_view> types = {
        {"IFCLENGTHMEASURE", "LENGTHUNIT"},
        {"IFCPOSITIVELENGTHMEASURE", "LENGTHUNIT"},
        {"IFCNONNEGATIVELENGTHMEASURE", "LENGTHUNIT"},
        {"IFCAREAMEASURE", "AREAUNIT"},
        {"IFCVOLUMEMEASURE", "VOLUMEUNIT"},
        {"IFCMASSMEASURE", "MASSUNIT"},
        {"IFCPLANEANGLEMEASURE", "PLANEANGLEUNIT"},
        {"IFCPOSITIVEPLANEANGLEMEASURE", "PLANEANGLEUNIT"},
        {"IFCTIMEMEASURE", "TIMEUNIT"},
        {"IFCTHERMODYNAMICTEMPERATUREMEASURE", "THERMODYNAMICTEMPERATUREUNIT"},
        {"IFCLUMINOUSINTENSITYMEASURE", "LUMINOUSINTENSITYUNIT"},
        {"IFCELECTRICCURRENTMEASURE", "ELECTRICCURRENTUNIT"},
        {"IFCELECTRICVOLTAGEMEASURE", "ELECTRICVOLTAGEUNIT"},
        {"IFCPOWERMEASURE", "POWERUNIT"},
        {"IFCFORCEMEASURE", "FORCEUNIT"},
        {"IFCPRESSUREMEASURE", "PRESSUREUNIT"},
        {"IFCENERGYMEASURE", "ENERGYUNIT"},
        {"IFCFREQUENCYMEASURE", "FREQUENCYUNIT"},
    };
    auto it = types.find(measure);
    return it == types.end() ? std::string_view() : it->second;
}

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

    Reader(const step::File& file, TextPool& texts, std::vector<step::Problem>& problems, const Units& units,
           bool ahead, Names* names = nullptr)
        : f_(file), texts_(texts), problems_(problems), units_(&units), ahead_(ahead),
          names_(names ? names : &ownNames_) {}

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
    Mapper(const step::File& file, ifc::Schema schema, uint32_t fileIndex, Model& model,
           std::vector<step::Problem>& problems)
        : Reader(file, model.texts(), problems, fileUnits_, false), m_(model), fileIndex_(fileIndex),
          schema_(schema), element_(ifc::entityType(schema, std::string_view("IfcElement"))) {}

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
    // them (see step::File::prefetchRecord()); references: the index entries of what they refer to too.
    template <class Positions> void prefetch(const Positions& positions, size_t k, bool references) const {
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
    void notAnObject(const step::Instance& rel, const step::Instance& named, bool anyObjectDefinition);
    void reportUnknownEntities();
    void linkRelation(const step::Instance& rel, Category category);
    void makeObject(uint32_t position, int32_t link, int32_t parent);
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
    QuantitySet takeSet(uint32_t position, bool quantities = false) {
        return takeSet(position, quantities, readAhead(position));
    }
    QuantitySet takeSet(const Links::Set& set, bool quantities) {
        return takeSet(set.position, quantities,
                       set.readAhead < readAhead_.size() ? &readAhead_[set.readAhead] : nullptr);
    }
    QuantitySet takeSet(uint32_t position, bool quantities, ReadAhead* a);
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

void Mapper::gather() {
    const auto& instances = f_.instances();
    // Everything the mapping reads, geometry aside, is parsed at once on several threads, unless the
    // reader parsed it already; only the instances that the mapping starts from, and the sets, are gone
    // through here, in file order.
    auto isSet = [](std::string_view name) {
        return name == "IFCPROPERTYSET" || name == "IFCELEMENTQUANTITY";
    };
    std::vector<bool> wanted(f_.typeNames().size()), listed(f_.typeNames().size());
    for (size_t id = 0; id < wanted.size(); ++id) {
        std::string_view name = f_.typeNames()[id];
        listed[id] = named(name).category != Category::Other || isSet(name);
        wanted[id] = listed[id] || readAlong(name);
    }
    step::Vector<uint32_t> starts = f_.parseAhead(wanted, listed);
    // Counted first, so that each list takes its memory once: a list of hundreds of thousands grown by
    // doubling is copied, and its memory faulted in, again at every step.
    size_t counts[size_t(Category::ClassificationReference) + 1] = {}, sets = 0;
    for (uint32_t at : starts) {
        Category c = info(instances[at]).category;
        ++counts[size_t(c)];
        sets += c == Category::Other && isSet(f_.type(instances[at]));
    }
    sets_.reserve(sets);
    products_.reserve(counts[size_t(Category::Product)]);
    projects_.reserve(counts[size_t(Category::Project)]);
    size_t objects = counts[size_t(Category::Product)] + counts[size_t(Category::Project)];
    linked_.reserve(objects);
    links_.reserve(objects);
    for (auto c = size_t(Category::Aggregates); c <= size_t(Category::AssociatesClassification); ++c)
        relations_[c].reserve(counts[c]);
    for (size_t k = 0; k < starts.size(); ++k) {
        if (k + 16 < starts.size())
            f_.prefetchRecord(starts[k + 16]);
        uint32_t at = starts[k];
        Category c = info(instances[at]).category;
        if (c == Category::Other) {
            if (isSet(f_.type(instances[at])))
                sets_.push_back(at);
            continue;
        }
        // What the mapping starts from is parsed now; a damaged one is no object and relates nothing.
        if (!f_.sound(at))
            continue;
        // An object's id holds the instance number in its low 32 bits; a larger number would take
        // another object's id. Read from the text only in a file that holds one.
        if ((c == Category::Product || c == Category::Project) && f_.highestNumber() > UINT32_MAX &&
            f_.number(instances[at]) > UINT32_MAX) {
            note(instances[at], "instance number too large for an object id (the largest is #4294967295); "
                                "not an object");
            continue;
        }
        switch (c) {
        case Category::Product:
        case Category::Project:
            linked_.push_back(at);
            links_.emplace_back();
            (c == Category::Product ? products_ : projects_).push_back(at);
            break;
        case Category::Classification:
        case Category::ClassificationReference:
            classificationItems_.push_back(at);
            break;
        case Category::Other:
            break;
        default:
            relations_[size_t(c)].push_back(at);
        }
    }
    firstLinked_.assign((instances.size() >> RunShift) + 1, 0);
    for (uint32_t run = 0, i = 0; run < firstLinked_.size(); ++run) {
        while (i < linked_.size() && linked_[i] >> RunShift < run)
            ++i;
        firstLinked_[run] = i;
    }
    parent_.assign(links_.size(), -1);
    childLinks_.reserve(links_.size()); // an object has one parent at most
    treeSet_.resize(links_.size());
    for (size_t i = 0; i < treeSet_.size(); ++i)
        treeSet_[i] = {int32_t(i), 1, int32_t(i)};
}

int32_t Mapper::treeOf(int32_t link) {
    while (treeSet_[size_t(link)].up != link) {
        int32_t& up = treeSet_[size_t(link)].up;
        up = treeSet_[size_t(up)].up; // path halving keeps later look-ups short
        link = up;
    }
    return link;
}

void Mapper::joinTrees(int32_t parentTree, int32_t childTree) {
    int32_t root = treeSet_[size_t(parentTree)].root;
    if (treeSet_[size_t(parentTree)].size < treeSet_[size_t(childTree)].size)
        std::swap(parentTree, childTree);
    treeSet_[size_t(childTree)].up = parentTree;
    treeSet_[size_t(parentTree)].size += treeSet_[size_t(childTree)].size;
    treeSet_[size_t(parentTree)].root = root;
}

Unit Reader::unitOf(const step::Instance* unit, int depth) {
    Unit u;
    if (!unit || depth > 8)
        return u;
    if (f_.type(*unit) == "IFCSIUNIT") {
        const Value* prefix = parameter(*unit, at::IfcSIUnit::Prefix);
        const Value* name = parameter(*unit, at::IfcSIUnit::Name);
        std::string_view p = prefix && prefix->kind == Kind::Enum ? prefix->view() : "";
        auto [symbol, power] = siSymbol(name && name->kind == Kind::Enum ? name->view() : "");
        u.spelling = std::string(prefixSymbol(p)) + symbol;
        u.factor = std::pow(prefixFactor(p), power);
        if (name && name->view() == "GRAM")
            u.factor *= 0.001; // the SI unit of mass is the kilogram
    } else if (f_.type(*unit) == "IFCCONVERSIONBASEDUNIT" ||
               f_.type(*unit) == "IFCCONVERSIONBASEDUNITWITHOFFSET") {
        u.spelling = win::toUtf8(text(*unit, at::IfcConversionBasedUnit::Name));
        if (const step::Instance* measure =
                target(*unit, parameter(*unit, at::IfcConversionBasedUnit::ConversionFactor))) {
            const Value* v = parameter(*measure, at::IfcMeasureWithUnit::ValueComponent);
            if (v && v->kind == Kind::Typed && f_.items(*v).size() == 1)
                v = &f_.items(*v)[0];
            double value = v && v->kind == Kind::Real      ? v->real
                           : v && v->kind == Kind::Integer ? double(v->integer)
                                                           : 1;
            u.factor =
                value * unitOf(target(*measure, parameter(*measure, at::IfcMeasureWithUnit::UnitComponent)),
                               depth + 1)
                            .factor;
        }
    } else if (f_.type(*unit) == "IFCCONTEXTDEPENDENTUNIT") {
        u.spelling = win::toUtf8(text(*unit, at::IfcContextDependentUnit::Name));
    }
    return u;
}

void Mapper::readUnits() {
    if (projects_.empty())
        return;
    const step::Instance& project = f_.instances()[projects_.front()];
    const step::Instance* assignment = target(project, parameter(project, at::IfcProject::UnitsInContext));
    if (!assignment)
        return;
    const Value* list = parameter(*assignment, at::IfcUnitAssignment::Units);
    if (!list)
        return;
    for (const Value& v : f_.items(*list)) {
        const step::Instance* unit = target(*assignment, &v);
        if (!unit)
            continue;
        const Value* type = parameter(*unit, at::IfcNamedUnit::UnitType);
        if (type && type->kind == Kind::Enum && !fileUnits_.count(type->view()))
            fileUnits_[type->view()] = unitOf(unit);
    }
}

void Mapper::relateTree(Category category, size_t relating, size_t related) {
    const step::Vector<uint32_t>& relations = relations_[size_t(category)];
    for (size_t k = 0; k < relations.size(); ++k) {
        prefetch(relations, k, true);
        uint32_t at = relations[k];
        const step::Instance& rel = f_.instances()[at];
        const step::Instance* parent = target(rel, parameter(rel, relating));
        int64_t p = position(parent);
        bool anyObjectDefinition = category == Category::Aggregates || category == Category::Nests;
        int32_t pi = linkIndex(p);
        if (pi < 0) {
            if (parent)
                notAnObject(rel, *parent, anyObjectDefinition);
            continue;
        }
        const Value* list = parameter(rel, related);
        std::span<const Value> items =
            list && list->kind == Kind::List ? f_.items(*list) : std::span<const Value>(list, list ? 1 : 0);
        for (size_t n = 0; n < items.size(); ++n) {
            prefetchItem(items, n);
            const Value& v = items[n];
            const step::Instance* child = target(rel, &v);
            int64_t c = position(child);
            if (c < 0)
                continue;
            int32_t ci = linkIndex(c);
            if (ci < 0) {
                notAnObject(rel, *child, anyObjectDefinition);
                continue;
            }
            // A second parent loses the object; so does a parent that would close a loop.
            if (parent_[size_t(ci)] >= 0 || c == p)
                continue;
            // The child has no parent, so it is the root of its tree: it is an ancestor of the parent
            // exactly when it is the root of the parent's tree.
            int32_t parentTree = treeOf(pi);
            if (treeSet_[size_t(parentTree)].root == ci) {
                note(rel,
                     "would make " + step::instanceName(f_.number(*child)) + " its own ancestor; ignored");
                continue;
            }
            joinTrees(parentTree, treeOf(ci));
            parent_[size_t(ci)] = p;
            childLinks_.emplace_back(uint32_t(pi), uint32_t(c));
        }
    }
}

void Mapper::notAnObject(const step::Instance& rel, const step::Instance& named, bool anyObjectDefinition) {
    const ifc::EntityType* entity = info(named).entity;
    if (!entity) {
        size_t at = size_t(position(&named));
        if (counted_.empty())
            counted_.resize(f_.instances().size());
        if (!counted_[at]) {
            counted_[at] = true;
            Unknown& u = unknown_[f_.type(named)];
            if (!u.count++)
                u.first = &named;
        }
    } else if (!(anyObjectDefinition ? ifc::isObjectDefinition(entity) : ifc::isProduct(entity))) {
        note(rel, "relates " + step::instanceName(f_.number(named)) + " (" + std::string(f_.type(named)) +
                      "), which is not an object");
    }
}

void Mapper::reportUnknownEntities() {
    std::vector<const Unknown*> kinds;
    for (auto& [type, u] : unknown_)
        kinds.push_back(&u);
    std::sort(kinds.begin(), kinds.end(),
              [](const Unknown* a, const Unknown* b) { return a->first < b->first; });
    for (const Unknown* u : kinds)
        note(*u->first, std::string(f_.type(*u->first)) + " is no product of " +
                            std::string(ifc::schemaName(schema_)) + ": " + std::to_string(u->count) +
                            (u->count == 1 ? " instance" : " instances") + " left out of the model");
}

void Mapper::linkRelation(const step::Instance& rel, Category category) {
    const step::Instance* relating = target(rel, parameter(rel, Relating));
    const Value* related = parameter(rel, RelatedObjects);
    if (!related || related->kind != Kind::List)
        return;
    // IFC4 lets one relation give several property sets at once.
    std::vector<uint32_t>& definitions = definitions_; // its memory is used again
    definitions.clear();
    if (category == Category::DefinesByProperties) {
        const Value* v = parameter(rel, Relating);
        if (v && v->kind == Kind::List) {
            for (const Value& item : f_.items(*v))
                if (const step::Instance* d = target(rel, &item))
                    definitions.push_back(uint32_t(position(d)));
        } else if (relating) {
            definitions.push_back(uint32_t(position(relating)));
        }
    } else if (!relating) {
        return;
    }
    bool shared = f_.items(*related).size() > 1;
    std::span<const Value> items = f_.items(*related);
    for (size_t n = 0; n < items.size(); ++n) {
        prefetchItem(items, n);
        const Value& v = items[n];
        const step::Instance* object = target(rel, &v);
        if (!object)
            continue;
        int64_t at = position(object);
        int32_t li = linkIndex(at);
        // What these relations give data to is an object definition; one the schema does not know is
        // most likely a product of a later schema.
        if (li < 0 && !info(*object).entity)
            notAnObject(rel, *object, true);
        if (category == Category::DefinesByProperties) {
            if (li < 0)
                continue;
            for (uint32_t d : definitions) {
                std::string_view type = f_.type(f_.instances()[d]);
                if (type == "IFCELEMENTQUANTITY" || type == "IFCPROPERTYSET")
                    linkedSets_.push_back(
                        {uint32_t(li), {d, UINT32_MAX, shared, type == "IFCELEMENTQUANTITY"}});
            }
        } else if (category == Category::DefinesByType) {
            if (li >= 0 && links_[size_t(li)].type < 0)
                links_[size_t(li)].type = position(relating);
        } else if (category == Category::AssociatesMaterial) {
            int64_t& material = li >= 0 ? links_[size_t(li)].material : typeLinks_[uint32_t(at)].material;
            if (material < 0)
                material = position(relating);
        } else if (category == Category::AssociatesClassification) {
            // A relation straight to a classification has no reference to give.
            if (f_.type(*relating) != "IFCCLASSIFICATIONREFERENCE")
                continue;
            auto& list =
                li >= 0 ? links_[size_t(li)].classifications : typeLinks_[uint32_t(at)].classifications;
            list.push_back(uint32_t(position(relating)));
        }
    }
}

void Reader::nominal(const Value& value, const Value* ownUnit, Property& out) {
    const Value* v = &value;
    std::string_view type;
    if (v->kind == Kind::Typed && f_.items(*v).size() == 1) {
        type = v->view();
        v = &f_.items(*v)[0];
    }
    std::string unit;
    if (ownUnit && ownUnit->kind == Kind::Ref)
        unit = unitOf(find(ownUnit->ref)).spelling;
    else if (std::string_view unitType = unitTypeOfMeasure(type); !unitType.empty())
        if (auto it = units_->find(unitType); it != units_->end())
            unit = it->second.spelling;
    out.unit = texts_.narrow(unit);
    switch (v->kind) {
    case Kind::String:
        out.valueKind = viewer::ValueText;
        step::decodeStepString(v->view(), scratch_);
        out.text = texts_.store(scratch_);
        break;
    case Kind::Integer:
        out.valueKind =
            type == "IFCINTEGER" || type == "IFCCOUNTMEASURE" || type == "IFCTIMESTAMP" || type.empty()
                ? viewer::ValueInteger
                : viewer::ValueReal;
        out.number = double(v->integer);
        out.text = texts_.store(NumberText(out.number));
        break;
    case Kind::Real: {
        bool integral =
            type == "IFCCOUNTMEASURE" && v->real == std::floor(v->real) && std::abs(v->real) < 1e15;
        out.valueKind = integral ? viewer::ValueInteger : viewer::ValueReal;
        out.number = v->real;
        out.text = texts_.store(NumberText(v->real));
        break;
    }
    case Kind::Enum: {
        std::string_view e = v->view();
        if (e == "T" || e == "F") {
            out.valueKind = viewer::ValueBoolean;
            out.number = e == "T" ? 1.0 : 0.0;
            out.text = e == "T" ? u"true" : u"false";
        } else if (e == "U" || e == "UNKNOWN") {
            out.valueKind = viewer::ValueNone;
        } else {
            out.valueKind = viewer::ValueText;
            out.text = texts_.wide(win::fromUtf8(e));
        }
        break;
    }
    default:
        out.valueKind = viewer::ValueNone;
    }
}

Property Reader::property(const step::Instance& p) {
    Property out;
    out.name = name(p, at::IfcProperty::Name);
    std::string_view type = f_.type(p);
    if (type == "IFCPROPERTYSINGLEVALUE") {
        if (const Value* value = parameter(p, at::IfcPropertySingleValue::NominalValue))
            nominal(*value, parameter(p, at::IfcPropertySingleValue::Unit), out);
    } else if (type == "IFCPROPERTYENUMERATEDVALUE" || type == "IFCPROPERTYLISTVALUE") {
        static_assert(at::IfcPropertyEnumeratedValue::EnumerationValues ==
                      at::IfcPropertyListValue::ListValues);
        // Several values: the first stands for them.
        if (const Value* list = parameter(p, at::IfcPropertyListValue::ListValues)) {
            auto values = f_.items(*list);
            if (!values.empty())
                nominal(values[0],
                        type == "IFCPROPERTYLISTVALUE" ? parameter(p, at::IfcPropertyListValue::Unit)
                                                       : nullptr,
                        out);
        }
    } else if (type == "IFCPROPERTYBOUNDEDVALUE") {
        const Value* upper = parameter(p, at::IfcPropertyBoundedValue::UpperBoundValue);
        const Value* lower = parameter(p, at::IfcPropertyBoundedValue::LowerBoundValue);
        if (upper && lower)
            nominal(upper->isNull() ? *lower : *upper, parameter(p, at::IfcPropertyBoundedValue::Unit), out);
    }
    return out;
}

const PropertySet* Mapper::propertySet(uint32_t position) {
    if (auto it = propertySets_.find(position); it != propertySets_.end())
        return &it->second;
    return &propertySets_.emplace(position, takeSet(position).set).first->second;
}

PropertySet Reader::readPropertySet(uint32_t position) {
    const step::Instance& pset = f_.instances()[position];
    PropertySet set(texts_.memory());
    set.name = name(pset, at::IfcPropertySet::Name);
    if (const Value* list = parameter(pset, at::IfcPropertySet::HasProperties)) {
        set.properties.reserve(f_.items(*list).size()); // one allocation, of about the right size
        for (const Value& v : f_.items(*list))
            if (const step::Instance* p = target(pset, &v); p && f_.type(*p) != "IFCCOMPLEXPROPERTY")
                set.properties.push_back(property(*p));
    }
    return set;
}

const QuantitySet* Mapper::quantitySet(uint32_t position) {
    if (auto it = quantitySets_.find(position); it != quantitySets_.end())
        return &it->second;
    return &quantitySets_.emplace(position, takeSet(position, true)).first->second;
}

QuantitySet Reader::readQuantitySet(uint32_t position) {
    static const std::pair<std::string_view, std::pair<Quantity::Kind, std::string_view>> kinds[] = {
        {"IFCQUANTITYLENGTH", {Quantity::Length, "LENGTHUNIT"}},
        {"IFCQUANTITYAREA", {Quantity::Area, "AREAUNIT"}},
        {"IFCQUANTITYVOLUME", {Quantity::Volume, "VOLUMEUNIT"}},
        {"IFCQUANTITYWEIGHT", {Quantity::Weight, "MASSUNIT"}},
        {"IFCQUANTITYTIME", {Quantity::Time, "TIMEUNIT"}},
        {"IFCQUANTITYCOUNT", {Quantity::Count, ""}}};
    const step::Instance& qset = f_.instances()[position];
    QuantitySet out{PropertySet(texts_.memory()), List<Quantity>(texts_.memory())};
    out.set.name = name(qset, at::IfcElementQuantity::Name);
    out.set.quantities = true;
    if (const Value* list = parameter(qset, at::IfcElementQuantity::Quantities)) {
        out.set.properties.reserve(f_.items(*list).size());
        out.quantities.reserve(f_.items(*list).size());
        for (const Value& v : f_.items(*list)) {
            const step::Instance* q = target(qset, &v);
            if (!q)
                continue;
            auto kind = std::find_if(std::begin(kinds), std::end(kinds),
                                     [&](auto& k) { return k.first == f_.type(*q); });
            if (kind == std::end(kinds))
                continue;
            Property p;
            p.name = name(*q, at::IfcPhysicalQuantity::Name);
            const Value* value = parameter(*q, QuantityValue);
            double number = value && value->kind == Kind::Real      ? value->real
                            : value && value->kind == Kind::Integer ? double(value->integer)
                                                                    : NAN;
            if (std::isnan(number)) {
                note(*q, "a quantity without a value");
                continue;
            }
            Unit unit;
            if (const Value* own = parameter(*q, at::IfcPhysicalSimpleQuantity::Unit);
                own && own->kind == Kind::Ref)
                unit = unitOf(find(own->ref));
            else if (auto it = units_->find(kind->second.second); it != units_->end())
                unit = it->second;
            p.valueKind = kind->second.first == Quantity::Count ? viewer::ValueInteger : viewer::ValueReal;
            p.number = number;
            p.text = texts_.store(NumberText(number));
            p.unit = texts_.narrow(kind->second.first == Quantity::Count ? "" : unit.spelling);
            out.set.properties.push_back(p);
            double si = kind->second.first == Quantity::Count ? number : number * unit.factor;
            out.quantities.push_back(Quantity{kind->second.first, p.name, si});
        }
    }
    return out;
}

win::TasksBeside Mapper::readSetsAhead() {
    // Fewer sets are not worth the threads.
    constexpr size_t MinSetsAhead = 512;
    unsigned threads = win::usableProcessors();
    size_t count = threads < 2 ? 0 : std::min<size_t>(threads - 1, sets_.size() / (MinSetsAhead / 4));
    if (sets_.size() < MinSetsAhead || count < 1)
        return {};
    readAhead_ = step::Vector<ReadAhead>(sets_.size());
    textsRuns_ = (linked_.size() + TextsRun - 1) / TextsRun;
    objectTexts_.resize(linked_.size());
    textsState_ = std::make_unique<std::atomic<uint8_t>[]>(textsRuns_);
    elementType_.resize(f_.typeNames().size());
    for (size_t id = 0; id < elementType_.size(); ++id)
        elementType_[id] = ifc::isA(named(f_.typeNames()[id]).entity, element_);
    // The mapping lets go of the sets it takes while the helpers fill more in the same pools.
    aheadPools_.clear();
    aheadNames_.assign(count, {});
    for (size_t part = 0; part < count; ++part)
        aheadPools_.emplace_back(TextPool::Lists::Sized);
    // A helper that fails (out of memory, most likely) fails the load once the mapping is done; one that
    // the system cannot give leaves its share to the mapping.
    return win::TasksBeside(count, [this](size_t part) {
        while (workAhead(aheadPools_[part], aheadNames_[part])) {
        }
    });
}

void Mapper::prefetchSets(size_t k) const {
    // The set's own record, text and parameters first; then the list of its properties (its last
    // parameter), their index entries, their records, and at last their text and parameters.
    constexpr size_t Record = 24, Text = 16, Items = 12, List = 8, Entries = 6, Referred = 4, Near = 2;
    size_t count = sets_.size();
    if (k + Record < count)
        f_.prefetchRecord(sets_[k + Record]);
    if (k + Text < count)
        f_.prefetchText(sets_[k + Text]);
    if (k + Items < count)
        f_.prefetchItems(sets_[k + Items]);
    // Only what is parsed is looked at: another thread may be parsing the rest.
    auto properties = [&](size_t at) -> std::span<const Value> {
        const step::Instance& set = f_.instances()[sets_[at]];
        if (step::File::state(set) != step::Instance::State::Parsed)
            return {};
        std::span<const Value> p = f_.parameters(set);
        return p.empty() || p.back().kind != Kind::List ? std::span<const Value>() : f_.items(p.back());
    };
    constexpr size_t MostReferred = 16;
    if (k + List < count)
        if (std::span<const Value> items = properties(k + List); !items.empty()) {
            __builtin_prefetch(items.data());
            __builtin_prefetch(items.data() + 4);
        }
    auto eachReferred = [&](size_t at, auto f) {
        std::span<const Value> items = properties(at);
        for (size_t n = 0; n < std::min(items.size(), MostReferred); ++n)
            if (items[n].kind == Kind::Ref)
                f(items[n].ref);
    };
    if (k + Entries < count)
        eachReferred(k + Entries, [&](uint64_t number) { f_.prefetchPosition(number); });
    auto eachPosition = [&](size_t at, auto f) {
        eachReferred(at, [&](uint64_t number) {
            if (int64_t position = f_.position(number); position >= 0)
                f(size_t(position));
        });
    };
    if (k + Referred < count)
        eachPosition(k + Referred, [&](size_t position) { f_.prefetchRecord(position); });
    if (k + Near < count)
        eachPosition(k + Near, [&](size_t position) { f_.prefetchText(position); });
    if (k + 1 < count)
        eachPosition(k + 1, [&](size_t position) { f_.prefetchItems(position); });
}

bool Mapper::workAhead(TextPool& pool, Names& names) {
    size_t set = aheadNext_.load(std::memory_order_relaxed), run = textsNext_.load(std::memory_order_relaxed);
    if (run < textsRuns_ && (set >= sets_.size() || linked_[run * TextsRun] < sets_[set]))
        return prepareNextTexts(pool) || readNextAhead(pool, names);
    return readNextAhead(pool, names) || prepareNextTexts(pool);
}

bool Mapper::prepareNextTexts(TextPool& pool) {
    size_t run = textsNext_.fetch_add(1, std::memory_order_relaxed);
    if (run >= textsRuns_)
        return false;
    uint8_t waiting = ReadAhead::Waiting;
    if (!textsState_[run].compare_exchange_strong(waiting, ReadAhead::Reading, std::memory_order_acquire))
        return true; // the mapping came first
    // The objects were parsed while they were listed: nothing here parses or notes.
    std::u16string scratch;
    auto pooled = [&](const step::Instance& i, size_t index) {
        text(i, index, scratch);
        return pool.store(scratch);
    };
    size_t end = std::min(linked_.size(), (run + 1) * TextsRun);
    for (size_t link = run * TextsRun; link < end; ++link) {
        if (link + 16 < linked_.size())
            f_.prefetchRecord(linked_[link + 16]);
        if (link + 8 < linked_.size())
            f_.prefetchText(linked_[link + 8]);
        if (link + 4 < linked_.size())
            f_.prefetchItems(linked_[link + 4]);
        const step::Instance& i = f_.instances()[linked_[link]];
        bool element = i.typeId == step::File::ManyTypes || elementType_[i.typeId];
        objectTexts_[link] = {pooled(i, at::IfcRoot::GlobalId), pooled(i, at::IfcRoot::Name),
                              pooled(i, at::IfcRoot::Description), pooled(i, at::IfcObject::ObjectType),
                              element ? pooled(i, at::IfcElement::Tag) : u""};
    }
    textsState_[run].store(ReadAhead::Read, std::memory_order_release);
    return true;
}

void Mapper::prefetchMade(size_t k) const {
    constexpr size_t Link = 12, Sets = 8, Entries = 6, Read = 3, Quantities = 1;
    size_t count = order_.size();
    if (k + Link < count)
        __builtin_prefetch(&links_[size_t(order_[k + Link].link)]);
    auto sets = [&](size_t at) {
        const Links& links = links_[size_t(order_[at].link)];
        return std::span<const Links::Set>(objectSets_.data() + links.firstSet, links.sets);
    };
    if (k + Sets < count) {
        __builtin_prefetch(objectSets_.data() + links_[size_t(order_[k + Sets].link)].firstSet);
        if (textsState_)
            __builtin_prefetch(&objectTexts_[size_t(order_[k + Sets].link)]);
    }
    if (k + Entries < count) {
        // Its number, in the text that prefetch() asked for.
        m_.prefetch((uint64_t(fileIndex_) << 32) | f_.number(f_.instances()[order_[k + Entries].position]));
        // Whether it has geometry: an object's representation, beyond what prefetch() asked for.
        std::span<const Value> parameters = f_.parameters(f_.instances()[order_[k + Entries].position]);
        if (parameters.size() > at::IfcProduct::Representation)
            __builtin_prefetch(&parameters[at::IfcProduct::Representation]);
    }
    if (k + Entries < count)
        for (const Links::Set& set : sets(k + Entries))
            if (set.readAhead < readAhead_.size())
                __builtin_prefetch(&readAhead_[set.readAhead]);
    // What a helper has read is looked at only once it says so.
    auto eachRead = [&](size_t at, auto f) {
        for (const Links::Set& set : sets(at))
            if (set.readAhead < readAhead_.size()) {
                const ReadAhead& a = readAhead_[set.readAhead];
                if (a.state.load(std::memory_order_acquire) == ReadAhead::Read && a.read)
                    f(*a.read);
            }
    };
    if (k + Read < count)
        eachRead(k + Read, [](const QuantitySet& set) { __builtin_prefetch(&set); });
    if (k + Quantities < count)
        eachRead(k + Quantities, [](const QuantitySet& set) {
            if (set.set.quantities)
                __builtin_prefetch(set.quantities.data());
        });
}

const ObjectTexts* Mapper::preparedTexts(int32_t link) {
    if (!textsState_)
        return nullptr;
    std::atomic<uint8_t>& state = textsState_[size_t(link) / TextsRun];
    uint8_t now = state.load(std::memory_order_acquire);
    if (now == ReadAhead::Waiting && state.compare_exchange_strong(now, ReadAhead::Mine))
        return nullptr;
    return now == ReadAhead::Read ? &objectTexts_[size_t(link)] : nullptr;
}

bool Mapper::readNextAhead(TextPool& pool, Names& names) {
    size_t i = aheadNext_.fetch_add(1, std::memory_order_relaxed);
    if (i >= readAhead_.size())
        return false;
    prefetchSets(i);
    ReadAhead& a = readAhead_[i];
    uint8_t waiting = ReadAhead::Waiting;
    if (!a.state.compare_exchange_strong(waiting, ReadAhead::Reading, std::memory_order_acquire))
        return true; // the mapping came first
    struct Done {
        ReadAhead& a;
        ~Done() { a.state.store(ReadAhead::Read, std::memory_order_release); } // not ready should it throw
    } done{a};
    std::vector<step::Problem> problems;
    Reader reader(f_, pool, problems, fileUnits_, true, &names);
    uint32_t at = sets_[i];
    QuantitySet read = f_.type(f_.instances()[at]) == "IFCELEMENTQUANTITY"
                           ? reader.readQuantitySet(at)
                           : QuantitySet{reader.readPropertySet(at), {}};
    a.read =
        new (pool.memory()->allocate(sizeof(QuantitySet), alignof(QuantitySet))) QuantitySet(std::move(read));
    if (!problems.empty())
        a.problems = std::make_unique<std::vector<step::Problem>>(std::move(problems));
    a.ready = !reader.stuck();
    return true;
}

void Mapper::stopReaders(win::TasksBeside& helpers) {
    for (ReadAhead& a : readAhead_) {
        uint8_t waiting = ReadAhead::Waiting;
        a.state.compare_exchange_strong(waiting, ReadAhead::Mine);
    }
    textsNext_ = textsRuns_;
    helpers.join();
}

void Mapper::joinReaders(win::TasksBeside& helpers) {
    helpers.wait();
    for (TextPool& pool : aheadPools_)
        m_.texts().adopt(std::move(pool));
}

ReadAhead* Mapper::readAhead(uint32_t position) {
    if (readAhead_.empty())
        return nullptr;
    auto it = std::lower_bound(sets_.begin(), sets_.end(), position);
    return it != sets_.end() && *it == position ? &readAhead_[size_t(it - sets_.begin())] : nullptr;
}

void Mapper::groupSets() {
    // By object, keeping the relation order: counted, then placed.
    for (const auto& [link, set] : linkedSets_)
        ++links_[link].sets;
    uint32_t first = 0;
    for (Links& links : links_) {
        links.firstSet = first;
        first += links.sets;
        links.sets = 0;
    }
    objectSets_.resize(linkedSets_.size());
    // The relations mostly give the sets in file order: the one after the last found is tried first.
    size_t next = 0;
    for (const auto& [link, set] : linkedSets_) {
        Links& links = links_[link];
        Links::Set& placed = objectSets_[links.firstSet + links.sets++];
        placed = set;
        if (readAhead_.empty())
            continue;
        if (next >= sets_.size() || sets_[next] != set.position) {
            auto it = std::lower_bound(sets_.begin(), sets_.end(), set.position);
            if (it == sets_.end() || *it != set.position)
                continue;
            next = size_t(it - sets_.begin());
        }
        ++readAhead_[next].uses;
        placed.readAhead = uint32_t(next++);
    }
    linkedSets_ = {};
}

QuantitySet Mapper::takeSet(uint32_t position, bool quantities, ReadAhead* a) {
    uint8_t state = a ? a->state.load(std::memory_order_acquire) : uint8_t(ReadAhead::Mine);
    if (state == ReadAhead::Waiting &&
        a->state.compare_exchange_strong(state, ReadAhead::Mine, std::memory_order_acquire))
        state = ReadAhead::Mine;
    while (state == ReadAhead::Reading) { // meanwhile the mapping reads ahead as a helper does
        if (!readNextAhead(m_.texts(), *names_))
            std::this_thread::yield();
        state = a->state.load(std::memory_order_acquire);
    }
    if (state == ReadAhead::Mine || !a->ready) {
        if (quantities)
            return readQuantitySet(position);
        return {readPropertySet(position), {}};
    }
    if (a->problems)
        problems_.insert(problems_.end(), a->problems->begin(), a->problems->end());
    if (a->uses > 1) {
        --a->uses;
        return *a->read;
    }
    a->ready = false; // taken: should it be asked for again, it is read again
    return std::move(*a->read);
}

void Mapper::materials(Object& object, const step::Instance& material) {
    auto name = [&](const step::Instance* m) {
        return m ? scratchText(*m, at::IfcMaterial::Name) : std::u16string_view();
    };
    auto add = [&](std::u16string_view name, double thickness) { // the object is at hand: no look-up
        object.materials.push_back(Material{m_.texts().wide(name), thickness});
    };
    auto each = [&](const step::Instance& set, size_t list, auto f) {
        if (const Value* v = parameter(set, list))
            for (const Value& item : f_.items(*v))
                if (const step::Instance* part = target(set, &item))
                    f(*part);
    };
    std::string_view type = f_.type(material);
    if (type == "IFCMATERIAL") {
        add(name(&material), 0.0);
    } else if (type == "IFCMATERIALLAYERSETUSAGE" || type == "IFCMATERIALLAYERSET") {
        const step::Instance* set =
            type == "IFCMATERIALLAYERSET"
                ? &material
                : target(material, parameter(material, at::IfcMaterialLayerSetUsage::ForLayerSet));
        if (!set)
            return;
        auto it = fileUnits_.find("LENGTHUNIT");
        double toMetres = it == fileUnits_.end() ? 1.0 : it->second.factor;
        each(*set, at::IfcMaterialLayerSet::MaterialLayers, [&](const step::Instance& layer) {
            const Value* thickness = parameter(layer, at::IfcMaterialLayer::LayerThickness);
            double t = thickness && thickness->kind == Kind::Real      ? thickness->real
                       : thickness && thickness->kind == Kind::Integer ? double(thickness->integer)
                                                                       : 0.0;
            add(name(target(layer, parameter(layer, at::IfcMaterialLayer::Material))), t * toMetres);
        });
    } else if (type == "IFCMATERIALLIST") {
        each(material, at::IfcMaterialList::Materials, [&](const step::Instance& m) { add(name(&m), 0.0); });
    } else if (type == "IFCMATERIALCONSTITUENTSET" || type == "IFCMATERIALPROFILESET") {
        // A constituent set and a profile set list their parts, and a part its material, at the same places.
        static_assert(at::IfcMaterialConstituentSet::MaterialConstituents ==
                          at::IfcMaterialProfileSet::MaterialProfiles &&
                      at::IfcMaterialConstituent::Material == at::IfcMaterialProfile::Material);
        each(material, at::IfcMaterialConstituentSet::MaterialConstituents, [&](const step::Instance& part) {
            add(name(target(part, parameter(part, at::IfcMaterialConstituent::Material))), 0.0);
        });
    } else if (type.starts_with("IFCMATERIALPROFILESETUSAGE")) {
        const step::Instance* set =
            target(material, parameter(material, at::IfcMaterialProfileSetUsage::ForProfileSet));
        if (set && f_.type(*set) == "IFCMATERIALPROFILESET")
            materials(object, *set);
    }
}

void Mapper::makeObject(uint32_t at, int32_t li, int32_t parent) {
    const step::Instance& inst = f_.instances()[at];
    const TypeInfo& type = info(inst);
    bool project = type.category == Category::Project;
    ObjectSpec& spec = spec_; // its texts' memory is used again
    madeNumbers_[size_t(li)] = uint32_t(f_.number(inst));
    spec.id = (uint64_t(fileIndex_) << 32) | madeNumbers_[size_t(li)];
    spec.kind = project ? 1 : 0;
    if (type.pooled)
        spec.entity.clear();
    else
        spec.entity = type.name;
    const ObjectTexts* texts = preparedTexts(li);
    if (texts) {
        for (std::u16string* t : {&spec.globalId, &spec.name, &spec.description, &spec.objectType, &spec.tag})
            t->clear();
    } else {
        text(inst, at::IfcRoot::GlobalId, spec.globalId);
        text(inst, at::IfcRoot::Name, spec.name);
        text(inst, at::IfcRoot::Description, spec.description);
        text(inst, at::IfcObject::ObjectType, spec.objectType);
        if (ifc::isA(type.entity, element_))
            text(inst, at::IfcElement::Tag, spec.tag);
        else
            spec.tag.clear();
    }
    spec.parent = parent < 0 ? 0 : (uint64_t(fileIndex_) << 32) | madeNumbers_[size_t(parent)];
    Object& object = m_.insert(spec);
    if (type.pooled)
        object.entity = type.pooled;
    else
        type.pooled = object.entity;
    if (texts) {
        object.globalId = texts->globalId;
        object.name = texts->name;
        object.description = texts->description;
        object.objectType = texts->objectType;
        object.tag = ifc::isA(type.entity, element_) ? texts->tag : u"";
    }
    uint64_t id = object.id;
    const Links& links = links_[size_t(li)];

    if (project) {
        PropertySet& file = m_.addPropertySet(id, u"File");
        m_.addText(file, u"FileName", fileName_);
        m_.addText(file, u"Time Stamp", step::decodeStepString(f_.headerTimeStamp()));
    } else {
        const Value* representation = parameter(inst, at::IfcProduct::Representation);
        object.hasGeometry = representation && representation->kind == Kind::Ref;
    }
    std::span<const Links::Set> sets(objectSets_.data() + links.firstSet, links.sets);
    size_t ownSets = object.propertySets.size();
    object.propertySets.reserve(ownSets + sets.size());
    // A set of this object alone is moved in as it was read; a conditional of the shared set and a read one
    // would copy both through a temporary in the default memory.
    for (const Links::Set& p : sets) {
        if (p.quantities)
            continue;
        if (p.shared)
            object.propertySets.push_back(*propertySet(p.position));
        else
            object.propertySets.push_back(takeSet(p, false).set);
    }
    size_t ownSetsEnd = object.propertySets.size();
    const step::Instance* typeObject = links.type >= 0 ? &f_.instances()[size_t(links.type)] : nullptr;
    if (typeObject) {
        // The type's sets add to the occurrence's, which win by name.
        if (const Value* list = parameter(*typeObject, at::IfcTypeObject::HasPropertySets)) {
            for (const Value& v : f_.items(*list)) {
                const step::Instance* p = target(*typeObject, &v);
                if (!p || f_.type(*p) != "IFCPROPERTYSET")
                    continue;
                const PropertySet* set = propertySet(uint32_t(position(p)));
                bool shadowed = false;
                for (size_t own = ownSets; own < ownSetsEnd; ++own)
                    shadowed = shadowed || std::u16string_view(object.propertySets[own].name) == set->name;
                if (!shadowed)
                    object.propertySets.push_back(*set);
            }
        }
    }
    size_t quantitySets =
        size_t(std::count_if(sets.begin(), sets.end(), [](const Links::Set& q) { return q.quantities; }));
    for (const Links::Set& q : sets) {
        if (!q.quantities)
            continue;
        if (q.shared) {
            const QuantitySet* set = quantitySet(q.position);
            object.propertySets.push_back(set->set);
            object.quantities.insert(object.quantities.end(), set->quantities.begin(), set->quantities.end());
        } else {
            QuantitySet set = takeSet(q, true);
            object.propertySets.push_back(std::move(set.set));
            if (quantitySets == 1) {
                // Its only list of quantities is taken as it is, in the memory it was read into (which the
                // model keeps as long as its objects): assigning it would copy it, as the two memories
                // differ. A list that more were added to would grow in the memory of a helper still
                // filling it.
                std::destroy_at(&object.quantities);
                std::construct_at(&object.quantities, std::move(set.quantities));
            } else {
                object.quantities.insert(object.quantities.end(), set.quantities.begin(),
                                         set.quantities.end());
            }
        }
    }
    if (const Quantity* v = Model::quantity(object, Quantity::Volume, {u"NetVolume", u"GrossVolume"}))
        object.volume = v->value;

    const TypeLinks* typeLinks = nullptr;
    if (typeObject)
        if (auto it = typeLinks_.find(uint32_t(links.type)); it != typeLinks_.end())
            typeLinks = &it->second;
    int64_t material = links.material >= 0 ? links.material : typeLinks ? typeLinks->material : -1;
    if (material >= 0) {
        // What a material gives an object is found once when finding it noted nothing: many objects share
        // one, and finding it again would give the same.
        if (auto it = materialsOf_.find(uint32_t(material)); it != materialsOf_.end()) {
            object.materials.insert(object.materials.end(), it->second.begin(), it->second.end());
        } else {
            size_t noted = problems_.size(), damaged = f_.problems().size(), had = object.materials.size();
            materials(object, f_.instances()[size_t(material)]);
            if (problems_.size() == noted && f_.problems().size() == damaged)
                materialsOf_.emplace(uint32_t(material),
                                     std::vector<Material>(object.materials.begin() + std::ptrdiff_t(had),
                                                           object.materials.end()));
        }
    }
    auto classify = [&](const std::vector<uint32_t>& references) {
        for (uint32_t r : references) {
            uint64_t number = f_.number(f_.instances()[r]);
            if (number <= UINT32_MAX &&
                std::find(object.classificationReferences.begin(), object.classificationReferences.end(),
                          uint32_t(number)) == object.classificationReferences.end())
                m_.classify(id, uint32_t(number));
        }
    };
    classify(links.classifications);
    if (typeLinks)
        classify(typeLinks->classifications);
}

void Mapper::orderObjects() {
    // Each parent's children, in relation order: counted, then placed.
    step::Vector<uint32_t> firstChild(links_.size() + 1), children(childLinks_.size());
    for (const auto& [parent, child] : childLinks_)
        ++firstChild[parent + 1];
    for (size_t i = 1; i < firstChild.size(); ++i)
        firstChild[i] += firstChild[i - 1];
    {
        step::Vector<uint32_t> placed(firstChild.begin(), firstChild.end() - 1);
        for (const auto& [parent, child] : childLinks_)
            children[placed[parent]++] = child;
    }
    childLinks_ = {};
    order_.reserve(links_.size());
    std::vector<bool> ordered(links_.size());
    step::Vector<std::pair<uint32_t, int32_t>> pending; // a deep tree must not exhaust the stack
    auto tree = [&](uint32_t root) {
        pending.emplace_back(root, -1);
        while (!pending.empty()) {
            auto [at, parent] = pending.back();
            pending.pop_back();
            auto li = size_t(linkIndex(at));
            ordered[li] = true;
            order_.push_back({at, int32_t(li), parent});
            for (size_t k = firstChild[li + 1]; k-- > firstChild[li];)
                pending.emplace_back(children[k], int32_t(li));
        }
    };
    for (uint32_t at : projects_)
        if (parent_[size_t(linkIndex(at))] < 0)
            tree(at);
    for (uint32_t at : products_)
        if (!ordered[size_t(linkIndex(at))] && parent_[size_t(linkIndex(at))] < 0)
            tree(at);
    // The trees are in the order now: what made them is let go before the objects take memory.
    parent_ = {};
    treeSet_ = {};
}

void Mapper::makeClassifications() {
    for (uint32_t at : classificationItems_) {
        const step::Instance& item = f_.instances()[at];
        uint64_t number = f_.number(item);
        if (number == 0 || number > UINT32_MAX) {
            note(item, "instance number too large for a classification handle; skipped");
            continue;
        }
        if (info(item).category == Category::Classification) {
            m_.addClassification(text(item, at::IfcClassification::Name),
                                 text(item, at::IfcClassification::Edition), uint32_t(number));
        } else {
            const step::Instance* source =
                target(item, parameter(item, at::IfcClassificationReference::ReferencedSource));
            uint64_t parent = source ? f_.number(*source) : 0;
            m_.addReference(parent <= UINT32_MAX ? uint32_t(parent) : 0,
                            text(item, at::IfcClassificationReference::Identification),
                            text(item, at::IfcClassificationReference::Name), uint32_t(number));
        }
    }
}

void Mapper::run(std::u16string_view fileName) {
    fileName_ = fileName;
    gather();
    readUnits();
    win::TasksBeside helpers = readSetsAhead();
    try {
        relateTree(Category::Aggregates, at::IfcRelAggregates::RelatingObject,
                   at::IfcRelAggregates::RelatedObjects);
        relateTree(Category::Contained, at::IfcRelContainedInSpatialStructure::RelatingStructure,
                   at::IfcRelContainedInSpatialStructure::RelatedElements);
        relateTree(Category::Voids, at::IfcRelVoidsElement::RelatingBuildingElement,
                   at::IfcRelVoidsElement::RelatedOpeningElement);
        relateTree(Category::Nests, at::IfcRelNests::RelatingObject, at::IfcRelNests::RelatedObjects);
        for (Category c : {Category::DefinesByProperties, Category::DefinesByType,
                           Category::AssociatesMaterial, Category::AssociatesClassification})
            for (size_t k = 0; k < relations_[size_t(c)].size(); ++k) {
                prefetch(relations_[size_t(c)], k, true);
                linkRelation(f_.instances()[relations_[size_t(c)][k]], c);
            }
        groupSets();
        makeClassifications();
        orderObjects();
        m_.reserve(order_.size());
        madeNumbers_.resize(links_.size());
        for (size_t k = 0; k < order_.size(); ++k) {
            prefetch(order_, k, false);
            prefetchMade(k);
            makeObject(order_[k].position, order_[k].link, order_[k].parent);
        }
    } catch (...) {
        stopReaders(helpers);
        throw;
    }
    joinReaders(helpers);
    reportUnknownEntities();
}

} // namespace

bool mappingReads(std::string_view entity) {
    if (readAlong(entity))
        return true;
    for (ifc::Schema schema : {ifc::Schema::Ifc2x3, ifc::Schema::Ifc4, ifc::Schema::Ifc4x3})
        if (classify(schema, entity).category != Category::Other)
            return true;
    return false;
}

std::string unsupportedSchema(const step::File& file) {
    if (file.schemas().empty())
        return "the file names no schema (FILE_SCHEMA)";
    if (ifc::matchSchema(file.schemas().front()).known)
        return {};
    return "unsupported schema '" + std::string(file.schemas().front()) +
           "' (IFC2X3, IFC4 and IFC4X3_ADD2 are read)";
}

void mapIfc(const step::File& file, uint32_t fileIndex, std::u16string_view fileName, Model& model,
            std::vector<step::Problem>& problems) {
    ifc::SchemaMatch match = ifc::matchSchema(file.schemas().empty() ? "" : file.schemas().front());
    if (!match.warning.empty())
        problems.push_back({file.schemaLine(), match.warning});
    model.schema = match.schema;
    Mapper(file, match.schema, fileIndex, model, problems).run(fileName);
}

} // namespace pelorin
