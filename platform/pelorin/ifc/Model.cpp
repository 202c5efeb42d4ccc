#include "platform/pelorin/ifc/Model.h"

#include "platform/pelorin/step/Step_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdio>
#include <stdexcept>
#include <utility>

namespace pelorin {

namespace {

// The model's memory, in blocks of large pages faulted in whole when taken: a model of a large file holds
// tens of megabytes of small lists, and a fault per small page of them cost more than filling them. Small
// requests are cut from the current block and kept until the model goes; a large one is a region of its
// own, given back when it is freed.
class LargePages final : public std::pmr::memory_resource {
public:
    LargePages() = default;
    LargePages(const LargePages&) = delete;
    LargePages& operator=(const LargePages&) = delete;
    ~LargePages() override {
        for (const Region& r : blocks_)
            win::freePages(r.at, r.bytes);
        for (const Region& r : large_)
            win::freePages(r.at, r.bytes);
    }

private:
    static constexpr size_t Block = size_t(2) << 20;
    static constexpr size_t Large = Block / 4;
    struct Region {
        void* at;
        size_t bytes;
    };

    void* do_allocate(size_t bytes, size_t alignment) override {
        if (bytes > Large) {
            large_.reserve(large_.size() + 1);
            void* at = step::pages::takeFaultedIn(bytes);
            large_.push_back({at, bytes});
            return at;
        }
        uintptr_t at = (next_ + alignment - 1) & ~uintptr_t(alignment - 1);
        if (!next_ || at + bytes > end_) {
            blocks_.reserve(blocks_.size() + 1);
            void* block = step::pages::takeFaultedIn(Block);
            blocks_.push_back({block, Block});
            at = reinterpret_cast<uintptr_t>(block);
            end_ = at + Block;
        }
        next_ = at + bytes;
        return reinterpret_cast<void*>(at);
    }
    void do_deallocate(void* at, size_t bytes, size_t) override {
        if (bytes <= Large)
            return;
        for (size_t i = large_.size(); i-- > 0;)
            if (large_[i].at == at) {
                win::freePages(at, large_[i].bytes);
                large_.erase(large_.begin() + ptrdiff_t(i));
                return;
            }
    }
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override {
        return this == &other;
    }

    std::vector<Region> blocks_, large_;
    uintptr_t next_ = 0, end_ = 0;
};

// Lists that grow: what a list gives up is pooled for lists of its size, in blocks of large pages.
class PooledLargePages final : public std::pmr::memory_resource {
    void* do_allocate(size_t bytes, size_t alignment) override { return pool_.allocate(bytes, alignment); }
    void do_deallocate(void* at, size_t bytes, size_t alignment) override {
        pool_.deallocate(at, bytes, alignment);
    }
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override {
        return this == &other;
    }

    LargePages pages_;
    std::pmr::unsynchronized_pool_resource pool_{&pages_};
};

} // namespace

const char16_t* TextPool::wide(std::u16string_view text) {
    if (auto it = wide_.find(text); it != wide_.end())
        return it->c_str();
    return wide_.emplace(text).first->c_str();
}

const char* TextPool::narrow(std::string_view text) {
    if (text.empty())
        return nullptr;
    if (auto it = narrow_.find(text); it != narrow_.end())
        return it->c_str();
    return narrow_.emplace(text).first->c_str();
}

const char16_t* TextPool::store(std::u16string_view text) {
    if (text.empty())
        return u"";
    // Chunks are cut from the lists' memory, in large pages, and go with it; a pool moved from has none.
    if (!memory_ || !chunk_ || chunkUsed_ + text.size() + 1 > chunkSize_) {
        chunkSize_ = std::max<size_t>(size_t(1) << 15, text.size() + 1);
        chunk_ = static_cast<char16_t*>(memory()->allocate(chunkSize_ * sizeof(char16_t), alignof(char16_t)));
        chunkUsed_ = 0;
    }
    char16_t* at = chunk_ + chunkUsed_;
    std::copy(text.begin(), text.end(), at);
    at[text.size()] = u'\0';
    chunkUsed_ += text.size() + 1;
    return at;
}

void TextPool::adopt(TextPool&& other) {
    adopted_.push_back(std::make_unique<TextPool>(std::move(other)));
}

std::pmr::memory_resource* TextPool::memory() {
    // Sized lists never give back what they take before the pool goes: they are cut from the pages.
    if (!memory_)
        memory_ = lists_ == Lists::Growing
                      ? std::unique_ptr<std::pmr::memory_resource>(new PooledLargePages())
                      : std::unique_ptr<std::pmr::memory_resource>(new LargePages());
    return memory_.get();
}

void TextPool::clear() {
    memory_.reset();
    adopted_.clear();
    wide_.clear();
    narrow_.clear();
    chunk_ = nullptr;
    chunkUsed_ = chunkSize_ = 0;
}

ObjectList& ObjectList::operator=(ObjectList&& other) noexcept {
    if (this != &other) {
        clear();
        objects_ = std::move(other.objects_);
    }
    return *this;
}

Object& ObjectList::add(std::pmr::memory_resource* memory) {
    Object* object = new (memory->allocate(sizeof(Object), alignof(Object))) Object(memory);
    objects_.push_back(object);
    return *object;
}

void ObjectList::reserve(size_t more) {
    objects_.reserve(objects_.size() + more);
}

void ObjectList::clear() {
    // The memory goes with the model's text pool: only what the objects hold elsewhere is freed here.
    for (Object* object : objects_)
        object->~Object();
    objects_.clear();
}

Object** ObjectIndex::add(uint64_t id) {
    if (2 * (size_ + 1) > entries_.size())
        rehash(std::max<size_t>(entries_.size() * 2, 64));
    size_t at = home(id);
    for (; entries_[at].id != 0; at = (at + 1) & mask())
        if (entries_[at].id == id)
            return nullptr;
    entries_[at].id = id;
    ++size_;
    return &entries_[at].object;
}

void ObjectIndex::removeLast(uint64_t id) {
    for (size_t at = home(id); entries_[at].id != 0; at = (at + 1) & mask()) {
        if (entries_[at].id == id) {
            entries_[at] = Entry();
            --size_;
            return;
        }
    }
}

void ObjectIndex::reserve(size_t count) {
    size_t capacity = 64;
    while (capacity < 2 * count)
        capacity *= 2;
    if (capacity > entries_.size())
        rehash(capacity);
}

void ObjectIndex::rehash(size_t capacity) {
    // Fresh pages are zeros, free entries all: faulted in at once instead of cleared.
    step::Table<Entry> old = std::exchange(entries_, step::Table<Entry>());
    entries_.resize(capacity);
    win::faultInPages(entries_.data(), capacity * sizeof(Entry));
    shift_ = 64 - unsigned(std::countr_zero(capacity));
    for (const Entry& e : old.all()) {
        if (e.id == 0)
            continue;
        size_t at = home(e.id);
        while (entries_[at].id != 0)
            at = (at + 1) & mask();
        entries_[at] = e;
    }
}

void Model::clear() {
    objects_.clear();
    byId_.clear();
    roots_.clear();
    madeInOrder_ = true;
    lastPath_.clear();
    classifications_.clear();
    classificationOrder_.clear();
    texts_.clear();
    path.clear();
    sourcePath.clear();
    fileTimeStamp.clear();
    changedProperties.clear();
    geometry = {};
    schema = ifc::Schema::Ifc4;
    nextId_ = 2;
    nextHandle_ = 1;
}

Object& Model::insert(const ObjectSpec& spec) {
    uint64_t id = spec.id ? spec.id : nextId_;
    if (id <= 1 || id == AllObjectsId || id == SelectionId)
        throw std::invalid_argument("object id reserved by the host");
    // One look-up: the entry is made first, and taken back should the object not be made.
    Object** entry = byId_.add(id);
    if (!entry)
        throw std::invalid_argument("object id used twice");
    try {
        *entry = &objects_.add(texts_.memory());
    } catch (...) {
        byId_.removeLast(id);
        throw;
    }
    if (id >= nextId_)
        nextId_ = id + 1;
    Object& object = **entry;
    object.id = id;
    object.kind = spec.kind;
    object.entity = texts_.wide(spec.entity);
    object.name = texts_.store(spec.name);
    object.description = texts_.store(spec.description);
    object.globalId = texts_.store(spec.globalId);
    object.objectType = texts_.store(spec.objectType);
    object.tag = texts_.store(spec.tag);
    object.layer = texts_.wide(u"");
    Object* parent = spec.parent ? find(spec.parent) : nullptr;
    object.parent = parent ? parent->id : 0;
    if (parent)
        parent->children.push_back(id);
    else
        roots_.push_back(id);
    keepMadeInOrder(object, parent);
    return object;
}

void Model::keepMadeInOrder(const Object& object, const Object* parent) {
    if (!madeInOrder_)
        return;
    if (parent) {
        // Looked for near the path's end only, so that each object costs a few steps however deep the
        // tree; a parent further up ends the order (the walk then finds it by the tree).
        constexpr size_t Reach = 64;
        size_t stop = lastPath_.size() > Reach ? lastPath_.size() - Reach : 0, at = lastPath_.size();
        while (at > stop && lastPath_[at - 1] != parent)
            --at;
        if (at == stop) {
            madeInOrder_ = false;
            lastPath_ = {};
            return;
        }
        lastPath_.resize(at);
    } else {
        lastPath_.clear();
    }
    lastPath_.push_back(&object);
}

Object* Model::find(uint64_t id) {
    return byId_.find(id);
}

const Object* Model::find(uint64_t id) const {
    return byId_.find(id);
}

const Quantity* Model::quantity(const Object& object, Quantity::Kind kind,
                                std::initializer_list<std::u16string_view> names) {
    for (std::u16string_view name : names)
        for (const Quantity& q : object.quantities)
            if (q.kind == kind && name == q.name)
                return &q;
    if (names.size() == 0)
        for (const Quantity& q : object.quantities)
            if (q.kind == kind)
                return &q;
    return nullptr;
}

std::vector<uint64_t> Model::allIds() const {
    std::vector<uint64_t> ids;
    ids.reserve(objects_.size());
    forEachInOrder([&](const Object& o) { ids.push_back(o.id); });
    return ids;
}

std::vector<Object*> Model::walkTree() const {
    std::vector<Object*> objects;
    objects.reserve(objects_.size());
    std::vector<uint64_t> stack(roots_.rbegin(), roots_.rend());
    while (!stack.empty()) {
        Object* o = byId_.find(stack.back());
        stack.pop_back();
        objects.push_back(o);
        for (auto it = o->children.rbegin(); it != o->children.rend(); ++it)
            stack.push_back(*it);
    }
    return objects;
}

std::vector<uint64_t> Model::idsOfType(std::u16string_view type) const {
    auto sameName = [](std::u16string_view a, std::u16string_view b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) {
                   auto lower = [](char16_t c) {
                       return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
                   };
                   return lower(x) == lower(y);
               });
    };
    const ifc::EntityType* wanted = ifc::entityType(schema, type);
    std::vector<uint64_t> ids;
    forEachInOrder([&](const Object& o) {
        // Types the hierarchy does not know match by name only.
        if (wanted ? ifc::isA(ifc::entityType(schema, o.entity), wanted) : sameName(o.entity, type))
            ids.push_back(o.id);
    });
    return ids;
}

PropertySet& Model::addPropertySet(uint64_t object, std::u16string_view name, bool quantities) {
    Object* o = find(object);
    if (!o)
        throw std::invalid_argument("no such object");
    PropertySet set(texts_.memory());
    set.name = texts_.wide(name);
    set.quantities = quantities;
    o->propertySets.push_back(std::move(set));
    return o->propertySets.back();
}

void Model::addProperty(PropertySet& set, std::u16string_view name, int32_t kind, std::u16string_view text,
                        double number, std::string_view unit) {
    set.properties.push_back(
        Property{texts_.wide(name), kind, false, texts_.wide(text), number, texts_.narrow(unit)});
}

namespace {

// Whether a model text equals a text of known length, read only as far as they agree: a property write
// compares its names against every set and property of its object, and measuring each of those names
// first cost more than the rest of the write.
bool sameText(const char16_t* held, std::u16string_view text) {
    for (char16_t c : text) {
        if (c == 0 || *held != c) // a held text ends at its first zero
            return false;
        ++held;
    }
    return *held == 0;
}

// The model's texts made of the views a batch of changes holds, by where each view stands: a view met
// again at the same place, of the same length, is the same text while the batch runs.
template <typename Char> class RecentTexts {
public:
    using Made = std::conditional_t<std::is_same_v<Char, char>, const char*, const char16_t*>;
    template <typename Make> Made of(std::basic_string_view<Char> text, Make make) {
        Slot& s = slots_[(reinterpret_cast<uintptr_t>(text.data()) / sizeof(Char)) % slots_.size()];
        if (!s.data || s.data != text.data() || s.size != text.size())
            s = {text.data(), text.size(), make(text)};
        return s.made;
    }

private:
    struct Slot {
        const Char* data = nullptr;
        size_t size = 0;
        Made made = nullptr;
    };
    std::array<Slot, 64> slots_{};
};

std::u16string numberText(double value) {
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::u16string(buffer, end);
}

} // namespace

void Model::addText(PropertySet& set, std::u16string_view name, std::u16string_view text) {
    addProperty(set, name, viewer::ValueText, text);
}

void Model::addReal(PropertySet& set, std::u16string_view name, double value, std::string_view unit) {
    addProperty(set, name, viewer::ValueReal, numberText(value), value, unit);
}

void Model::addInteger(PropertySet& set, std::u16string_view name, int64_t value, std::string_view unit) {
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    addProperty(set, name, viewer::ValueInteger, std::u16string(buffer, end), double(value), unit);
}

void Model::addBoolean(PropertySet& set, std::u16string_view name, bool value) {
    addProperty(set, name, viewer::ValueBoolean, value ? u"true" : u"false", value ? 1.0 : 0.0);
}

ChangeList::Place Model::put(uint64_t object, std::u16string_view setName, std::u16string_view name,
                             int32_t kind, std::u16string_view text, double number, std::string_view unit) {
    // One change looks its set and property up directly; setProperties indexes them for many, and finds
    // the same ones.
    Object* o = find(object);
    if (!o)
        return {};
    size_t setAt = o->propertySets.size();
    for (size_t i = 0; i < o->propertySets.size(); ++i)
        if (!o->propertySets[i].quantities && sameText(o->propertySets[i].name, setName))
            setAt = i;
    if (setAt == o->propertySets.size())
        addPropertySet(object, setName);
    PropertySet& set = o->propertySets[setAt];
    for (size_t i = 0; i < set.properties.size(); ++i) {
        Property& p = set.properties[i];
        if (sameText(p.name, name)) {
            p = Property{p.name, kind, p.changed, valueText(kind, text, p.text), number, texts_.narrow(unit)};
            return {o, uint32_t(setAt), uint32_t(i)};
        }
    }
    set.properties.push_back(Property{texts_.wide(name), kind, false, valueText(kind, text, nullptr), number,
                                      texts_.narrow(unit)});
    return {o, uint32_t(setAt), uint32_t(set.properties.size() - 1)};
}

const char16_t* Model::valueText(int32_t kind, std::u16string_view text, const char16_t* held) {
    // A text value is mostly shared by many objects (a data row's description); the text of a number is
    // mostly the object's own, which the look-up would only add to.
    if (held && sameText(held, text))
        return held;
    return kind == viewer::ValueText ? texts_.wide(text) : texts_.store(text);
}

void ChangeList::keep(const Place& place) {
    if (!place.object)
        return;
    bool& kept = place.object->propertySets[place.set].properties[place.property].changed;
    if (kept)
        return;
    kept = true;
    ++size_;
    if (!blocks_.empty()) {
        Run& last = blocks_.back().back();
        if (last.object == place.object && last.set == place.set &&
            last.first + last.count == place.property) {
            ++last.count;
            return;
        }
    }
    if (blocks_.empty() || blocks_.back().size() == blocks_.back().capacity()) {
        constexpr size_t First = 64, Most = (size_t(2) << 20) / sizeof(Run);
        blocks_.emplace_back().reserve(std::min(First << std::min<size_t>(blocks_.size(), 20), Most));
    }
    blocks_.back().push_back({place.object, place.set, place.property, 1});
}

void Model::setProperties(std::span<const PropertyChange> changes, bool keep) {
    // An object of a few sets of a few properties each is searched in place, as put() does. One of more
    // gets an index of its sets by name and, per set touched, of its properties by name, so that the
    // changes take time linear in them however many sets or names one object gets; made for every object,
    // those indexes took most of a large project's replay. The names are the model's own texts, which
    // never move.
    constexpr size_t Searched = 16;
    struct Sets {
        std::unordered_map<std::u16string_view, size_t> byName;
        std::unordered_map<size_t, std::unordered_map<std::u16string_view, size_t>> properties;
    };
    std::unordered_map<uint64_t, Sets> index;
    // A batch names few distinct sets, names, units and texts, each in a view that stays put while the
    // batch runs, and an object's changes come together: each is looked up once, not once a change.
    RecentTexts<char16_t> propertyNames, texts;
    RecentTexts<char> units;
    Object* o = nullptr;
    auto indexed = [&](const Object& object) {
        auto [at, fresh] = index.try_emplace(object.id);
        if (fresh) // the last set of a name is the one changed
            for (size_t i = 0; i < object.propertySets.size(); ++i)
                if (!object.propertySets[i].quantities)
                    at->second.byName[object.propertySets[i].name] = i;
        return &at->second;
    };
    for (const PropertyChange& c : changes) {
        if (!o || o->id != c.object)
            o = find(c.object);
        if (!o)
            continue;
        auto at = index.find(c.object);
        Sets* sets = at == index.end() ? nullptr : &at->second;
        if (!sets && o->propertySets.size() > Searched)
            sets = indexed(*o);
        size_t setAt = o->propertySets.size();
        if (!sets) {
            for (size_t i = 0; i < o->propertySets.size(); ++i)
                if (!o->propertySets[i].quantities && sameText(o->propertySets[i].name, c.setName))
                    setAt = i;
        } else if (auto found = sets->byName.find(c.setName); found != sets->byName.end()) {
            setAt = found->second;
        }
        if (setAt == o->propertySets.size()) {
            const char16_t* name = addPropertySet(c.object, c.setName).name;
            if (sets)
                sets->byName[name] = setAt;
        }
        PropertySet& set = o->propertySets[setAt];
        if (!sets && set.properties.size() > Searched)
            sets = indexed(*o);
        std::unordered_map<std::u16string_view, size_t>* names = nullptr;
        size_t propertyAt = set.properties.size();
        if (!sets) {
            for (size_t i = 0; i < set.properties.size() && propertyAt == set.properties.size(); ++i)
                if (sameText(set.properties[i].name, c.name))
                    propertyAt = i; // the first property of a name
        } else {
            auto [list, first] = sets->properties.try_emplace(setAt);
            names = &list->second;
            if (first)
                for (size_t i = 0; i < set.properties.size(); ++i)
                    names->try_emplace(set.properties[i].name, i);
            if (auto found = names->find(c.name); found != names->end())
                propertyAt = found->second;
        }
        const char* unit = units.of(c.unit, [&](std::string_view u) { return texts_.narrow(u); });
        Property value{nullptr, c.kind, false, nullptr, c.number, unit};
        auto text = [&](const char16_t* held) {
            if (c.kind != viewer::ValueText || (held && sameText(held, c.text)))
                return valueText(c.kind, c.text, held);
            return texts.of(c.text, [&](std::u16string_view t) { return texts_.wide(t); });
        };
        if (propertyAt < set.properties.size()) {
            Property& held = set.properties[propertyAt];
            value.name = held.name;
            value.changed = held.changed;
            value.text = text(held.text);
            held = value;
        } else {
            value.name =
                propertyNames.of(c.name, [&](std::u16string_view name) { return texts_.wide(name); });
            value.text = text(nullptr);
            if (names)
                names->emplace(value.name, propertyAt);
            set.properties.push_back(value);
        }
        if (keep)
            changedProperties.keep({o, uint32_t(setAt), uint32_t(propertyAt)});
    }
}

void Model::addMaterial(uint64_t object, std::u16string_view name, double thickness) {
    if (Object* o = find(object))
        o->materials.push_back(Material{texts_.wide(name), thickness});
}

uint32_t Model::addClassification(std::u16string_view name, std::u16string_view edition, uint32_t handle) {
    ClassificationItem item;
    item.isClassification = true;
    item.name = texts_.wide(name);
    item.edition = texts_.wide(edition);
    item.identification = texts_.wide(u"");
    return placeClassificationItem(std::move(item), handle);
}

uint32_t Model::addReference(uint32_t parent, std::u16string_view identification, std::u16string_view name,
                             uint32_t handle) {
    ClassificationItem item;
    item.parent = parent;
    item.identification = texts_.wide(identification);
    item.name = texts_.wide(name);
    item.edition = texts_.wide(u"");
    return placeClassificationItem(std::move(item), handle);
}

// A handle of 0 asks for the next free one; a given handle moves the next free one past it.
uint32_t Model::placeClassificationItem(ClassificationItem item, uint32_t handle) {
    if (!handle)
        handle = nextHandle_;
    if (handle >= nextHandle_)
        nextHandle_ = handle + 1;
    item.handle = handle;
    classifications_[handle] = std::move(item);
    classificationOrder_.push_back(handle);
    return handle;
}

void Model::classify(uint64_t object, uint32_t reference) {
    if (Object* o = find(object))
        o->classificationReferences.push_back(reference);
}

const ClassificationItem* Model::classificationItem(uint32_t handle) const {
    auto it = classifications_.find(handle);
    return it == classifications_.end() ? nullptr : &it->second;
}

std::vector<viewer::PropertySetData> propertyRecords(Model& model, const Object& o) {
    std::vector<viewer::PropertySetData> records;
    auto header = [&](const char16_t* name, int32_t index) {
        viewer::PropertySetData r{};
        r.kind = viewer::PropertySetRecord;
        r.setIndex = index;
        r.name = name;
        r.valueKind = viewer::ValueNone;
        r.textValue = u"";
        records.push_back(r);
    };
    auto value = [&](const Property& p, int32_t set, int32_t index) {
        viewer::PropertySetData r{};
        r.kind = viewer::PropertyRecord;
        r.setIndex = set;
        r.propertyIndex = index;
        r.name = p.name;
        r.valueKind = p.valueKind;
        r.textValue = p.text;
        r.numberValue = p.number;
        r.unit = p.unit;
        records.push_back(r);
    };
    // The pseudo set that every object has, then the object's own sets in their order.
    TextPool& texts = model.texts();
    header(texts.wide(u" Element Specific"), 0);
    value(Property{texts.wide(u"IfcEntity"), viewer::ValueText, false, o.entity, 0, nullptr}, 0, 0);
    value(Property{texts.wide(u"Name"), viewer::ValueText, false, o.name, 0, nullptr}, 0, 1);
    value(Property{texts.wide(u"GlobalId"), viewer::ValueText, false, o.globalId, 0, nullptr}, 0, 2);
    value(Property{texts.wide(u"Description"), viewer::ValueText, false, o.description, 0, nullptr}, 0, 3);
    value(Property{texts.wide(u"ObjectType"), viewer::ValueText, false, o.objectType, 0, nullptr}, 0, 4);
    value(Property{texts.wide(u"Tag"), viewer::ValueText, false, o.tag, 0, nullptr}, 0, 5);
    int32_t setIndex = 1;
    for (const PropertySet& set : o.propertySets) {
        header(set.name, setIndex);
        int32_t index = 0;
        for (const Property& p : set.properties)
            value(p, setIndex, index++);
        ++setIndex;
    }
    return records;
}

} // namespace pelorin
