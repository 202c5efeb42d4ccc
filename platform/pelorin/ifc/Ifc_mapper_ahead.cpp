// Sets and objects' texts read ahead on helper threads while the mapping relates and makes the objects.
#include "platform/pelorin/ifc/Ifc_mapper.h"

#include <algorithm>
#include <thread>

namespace pelorin::mapping {

win::TasksBeside Mapper::readSetsAhead() {
    // Fewer sets are not worth the threads.
    constexpr size_t MinSetsAhead = 512;
    // The helpers' parts and the mapping's own.
    size_t count = win::threadsFor(sets_.size() / (MinSetsAhead / 4) + 1) - 1;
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
    Reader reader(f_, kinds_, pool, problems, fileUnits_, Reading::Ahead, &names);
    uint32_t at = sets_[i];
    QuantitySet read = kind(f_.instances()[at]) == Entity::IfcElementQuantity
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

QuantitySet Mapper::takeSet(uint32_t position, SetKind kind, ReadAhead* a) {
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
        if (kind == SetKind::Quantities)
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

} // namespace pelorin::mapping
