#include "platform/pelorin/step/Step_indexer.h"

#include "platform/win/Win_tasks.h"

#include <atomic>

namespace pelorin::step {

uint16_t Indexer::typeId(std::string_view name) {
    Recent key = Recent::of(name.data(), name.size());
    Recent& cached = recent(key);
    if (cached.holds(key))
        return cached.id;
    auto it = typeIds_.find(name);
    if (it == typeIds_.end()) {
        uint16_t next =
            f_.typeNames_.size() < File::ManyTypes ? uint16_t(f_.typeNames_.size()) : File::ManyTypes;
        if (next != File::ManyTypes)
            f_.typeNames_.push_back(name);
        it = typeIds_.emplace(name, next).first;
    }
    cached = key;
    cached.id = it->second;
    return it->second;
}

bool Indexer::knownName(std::string_view& name, uint16_t& id) {
    constexpr size_t Reach = 32; // longer names are read a byte at a time
    if (size_t(end_ - p_) < Reach)
        return false;
#if defined(__SSE2__)
    const __m128i paren = _mm_set1_epi8('(');
    unsigned found = unsigned(_mm_movemask_epi8(
                         _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p_)), paren))) |
                     unsigned(_mm_movemask_epi8(
                         _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p_ + 16)), paren)))
                         << 16;
    if (found == 0)
        return false;
    size_t size = size_t(__builtin_ctz(found));
#else
    const void* at = std::memchr(p_, '(', Reach);
    if (!at)
        return false;
    size_t size = size_t(static_cast<const char*>(at) - p_);
#endif
    if (size == 0)
        return false;
    Recent key = Recent::of(p_, size);
    const Recent& cached = recent(key);
    if (!cached.holds(key))
        return false;
    name = std::string_view(p_, size);
    id = cached.id;
    p_ += size;
    return true;
}

void Indexer::skipSpace() {
    while (p_ < end_) {
        char c = *p_;
        if (c == '\n') {
            ++line_;
            ++p_;
        } else if (c == ' ' || c == '\t' || c == '\r') {
            ++p_;
        } else if (c == '/' && p_ + 1 < end_ && p_[1] == '*') {
            p_ += 2;
            while (p_ < end_ && !(*p_ == '*' && p_ + 1 < end_ && p_[1] == '/')) {
                if (*p_ == '\n')
                    ++line_;
                ++p_;
            }
            p_ = p_ < end_ ? p_ + 2 : end_;
        } else {
            return;
        }
    }
}

bool Indexer::expect(std::string_view word) {
    skipSpace();
    if (size_t(end_ - p_) < word.size() || std::memcmp(p_, word.data(), word.size()) != 0)
        return false;
    p_ += word.size();
    return true;
}

bool Indexer::keyword(std::string_view& out) {
    skipSpace();
    const char* start = p_;
    if (p_ < end_ && *p_ == '!')
        ++p_;
    p_ = endOfKeyword(p_, end_);
    out = std::string_view(start, size_t(p_ - start));
    return !out.empty();
}

const char* Indexer::endOfStatement() {
    const char* semicolon = statementEnd(p_, end_, line_);
    p_ = semicolon ? semicolon : end_;
    return semicolon;
}

bool Indexer::skipToSemicolon() {
    if (!endOfStatement())
        return false;
    ++p_;
    return true;
}

bool Indexer::instance() {
    uint32_t line = line_;
    size_t offset = size_t(p_ - f_.text_.data());
    ++p_; // '#'
    Instance inst;
    uint64_t number = 0;
    const char* next = readNumber(p_, end_, number);
    bool ok = next != nullptr;
    p_ = ok ? next : p_;
    if (ok && p_ < end_ && *p_ == '=')
        ++p_; // as most writers put it: no space before the '='
    else
        ok = ok && expect("=");
    const char* error = "bad instance name";
    std::string_view name;
    uint16_t id = 0;
    bool known = false;
    if (ok) {
        if (p_ < end_ && !isKeywordChar(*p_))
            skipSpace();
        if (p_ < end_ && *p_ == '(') {
            // A complex instance: typed parts without separators; the first part names it.
            ++p_;
            inst.flags = 1;
        }
        known = knownName(name, id);
        ok = known || keyword(name);
        error = "expected an entity name";
    }
    if (!endOfStatement())
        return false;
    if (!ok) {
        problem(line, instanceName(number).append(": ").append(error).append(", instance skipped"));
        ++p_;
        return true;
    }
    inst.at = uint32_t(offset);
    inst.flags |= uint8_t(offset >> 32 << 1);
    inst.typeId = known ? id : typeId(name);
    ++p_;
    auto position = uint32_t(f_.instances_.size());
    bool inOrder = number >= f_.nextAscending_ && number != File::NotInOrder;
    if (inOrder)
        f_.nextAscending_ = number + 1;
    else
        f_.outOfOrder_.push_back({position, number});
    // A part indexed apart keeps the numbers until it knows its place; the file's own pass writes the
    // index entry at once, where there is room for it.
    if (inPart_)
        f_.numbers_.push_back(inOrder ? number : File::NotInOrder);
    else if (inOrder && number < f_.dense_.capacity())
        f_.dense_.data()[number] = position + 1;
    // The first instance in a block of text gives the block's line, from which the others' are counted.
    if (auto block = uint32_t(offset >> File::LineBlockShift); block != lastBlock_) {
        lastBlock_ = block;
        const char* start = f_.text_.data() + (size_t(block) << File::LineBlockShift);
        auto blockLine = uint32_t(line - std::count(start, f_.text_.data() + offset, '\n'));
        if (inPart_)
            f_.partBlockLines_.push_back({block, blockLine});
        else
            f_.blockLines_[block] = blockLine;
    }
    // Written field by field: the record was made so, and copying it whole would read it back first.
    Instance& kept = f_.instances_.emplace_back();
    kept.at = inst.at;
    kept.typeId = inst.typeId;
    kept.flags = inst.flags;
    f_.highestNumber_ = std::max(f_.highestNumber_, number);
    if (parsing_ == Parsing::Full)
        f_.parseInstance(f_.instances_.back());
    else if (parseNow_ && parsedNow(inst.typeId, name)) {
        f_.chosen_.push_back(uint32_t(f_.instances_.size() - 1));
        (void)f_.parseInto(*store_, f_.instances_.back()); // a damaged one is noted where it is read
    }
    return true;
}

bool Indexer::parsedNow(uint16_t id, std::string_view name) {
    if (id == File::ManyTypes)
        return parseNow_(name);
    if (parsedNow_.size() <= id)
        parsedNow_.resize(size_t(id) + 1, -1);
    if (parsedNow_[id] < 0)
        parsedNow_[id] = parseNow_(name) ? 1 : 0;
    return parsedNow_[id] == 1;
}

void Indexer::instancesUpTo(const char* stop) {
    for (;;) {
        skipSpace();
        if (p_ >= stop || *p_ != '#')
            return;
        const char* at = p_;
        __builtin_prefetch(at + 1024); // the text a few instances on: each one is read only once
        uint32_t line = line_;
        if (!instance()) { // truncated: left for the single pass to report
            p_ = at;
            line_ = line;
            return;
        }
    }
}

void Indexer::indexInParts() {
    size_t size = size_t(end_ - p_);
    size_t threads = workers();
    if (threads < 2 || size < 2 * MinPartBytes)
        return;
    size_t count = std::max<size_t>(2, size / PartBytes);
    std::vector<Part> parts(count);
    parts[0].begin = p_;
    for (size_t i = 1; i < count; ++i) {
        // An instance starts a line; the split is checked when the parts are joined.
        const char* at = p_ + size * i / count;
        while (at < end_ && !(at[-1] == '\n' && *at == '#')) {
            const char* newline = static_cast<const char*>(std::memchr(at, '\n', size_t(end_ - at)));
            at = newline ? newline + 1 : end_;
        }
        if (at <= parts[i - 1].begin || at >= end_) {
            count = i;
            break;
        }
        parts[i].begin = at;
    }
    if (count < 2)
        return;
    parts.resize(count);
    // What a part parses lives with the file, in a store of the thread that indexes it.
    std::vector<File::Store*> stores(threads);
    for (size_t w = 0; w < threads && parseNow_; ++w)
        stores[w] = f_.aheadStores_.emplace_back(std::make_unique<File::Store>(*f_.blocks_)).get();
    // Each part is joined as soon as those before it are, by the thread that finds it can be, and copied
    // into the table by the thread that joined it; its scratch file then indexes another part. A thread
    // never waits for another: a part indexed before the one before it keeps its scratch until joined.
    std::mutex mutex;
    std::vector<std::unique_ptr<File>> scratches;
    std::vector<File*> idle;
    size_t joined = 0; // the parts joined so far
    bool stopped = false;
    size_t total = f_.instances_.size(); // what the table will hold
    win::forEachTask(count, threads, [&](size_t i, size_t worker) {
        File* scratch = nullptr;
        {
            std::lock_guard lock(mutex);
            if (stopped)
                return;
            if (idle.empty()) {
                scratches.push_back(std::make_unique<File>());
                // Each scratch table is written whole, part after part: faulted in at once.
                scratches.back()->instances_.reserve(PartBytes / 16);
                win::faultInPages(scratches.back()->instances_.data(),
                                  scratches.back()->instances_.capacity() * sizeof(Instance));
                scratches.back()->numbers_.reserve(PartBytes / 16);
                idle.push_back(scratches.back().get());
            }
            scratch = idle.back();
            idle.pop_back();
        }
        scratch->text_ = f_.text_;
        scratch->instances_.clear();
        scratch->typeNames_.clear();
        scratch->problems_.clear();
        scratch->chosen_.clear();
        scratch->outOfOrder_.clear();
        scratch->numbers_.clear();
        scratch->partBlockLines_.clear();
        scratch->highestNumber_ = 0;
        scratch->nextAscending_ = 0;
        Part& part = parts[i];
        Indexer indexer(*scratch, Parsing::OnDemand, parseNow_);
        indexer.store_ = stores[worker];
        indexer.inPart_ = true;
        indexer.p_ = part.begin;
        indexer.line_ = 0;
        const char* stop = i + 1 < count ? parts[i + 1].begin : end_;
        if (f_.source_.mapped()) // the part's pages mapped at once, on the thread that reads them
            pages::readIn(part.begin, size_t(stop - part.begin));
        indexer.instancesUpTo(stop);
        std::vector<Part*> joining;
        {
            std::lock_guard lock(mutex);
            part.scratch = scratch;
            part.stop = indexer.p_;
            part.lines = indexer.line_;
            part.indexed = true;
            while (!stopped && joined < count && parts[joined].indexed) {
                if (!join(parts[joined], total)) {
                    stopped = true;
                    break;
                }
                total += parts[joined].scratch->instances_.size();
                joining.push_back(&parts[joined++]);
            }
            if (stopped) // what was indexed past the stop is left to the single pass
                for (size_t k = joined; k < count; ++k)
                    if (parts[k].scratch)
                        idle.push_back(std::exchange(parts[k].scratch, nullptr));
        }
        for (Part* done : joining) {
            copy(*done);
            std::lock_guard lock(mutex);
            idle.push_back(std::exchange(done->scratch, nullptr));
        }
    });
    f_.instances_.resize(total);
}

bool Indexer::join(Part& part, size_t at) {
    File& scratch = *part.scratch;
    if (part.begin != p_)
        return false; // the one before stopped elsewhere: the single pass goes on from there
    if (at + scratch.instances_.size() > f_.instances_.capacity())
        return false; // no room without moving the table that others are writing to
    part.at = at;
    part.ids.clear();
    for (std::string_view name : scratch.typeNames_)
        part.ids.push_back(typeId(name));
    // A part of more names than an id holds: the rest are looked up by name, here, where ids are given.
    if (scratch.typeNames_.size() >= File::ManyTypes) {
        for (size_t k = 0; k < scratch.instances_.size(); ++k) {
            Instance& inst = scratch.instances_[k];
            inst.typeId = inst.typeId == File::ManyTypes ? typeId(scratch.type(inst)) : part.ids[inst.typeId];
        }
        part.idsFinal = true;
    }
    for (Problem& problem : scratch.problems_) {
        problem.line += line_;
        f_.problems_.push_back(std::move(problem));
    }
    f_.highestNumber_ = std::max(f_.highestNumber_, scratch.highestNumber_);
    // The part's numbers go on ascending where the ones before stopped, or the index is made otherwise.
    // Its first is in order within the part.
    if (!scratch.instances_.empty()) {
        f_.ascending_ = f_.ascending_ && scratch.numbers_[0] >= f_.nextAscending_;
        f_.nextAscending_ = std::max(f_.nextAscending_, scratch.nextAscending_);
        for (File::Numbered n : scratch.outOfOrder_)
            f_.outOfOrder_.push_back({uint32_t(at + n.position), n.number});
    }
    // The numbers in order of every part that writes are above those of the parts before: no two parts
    // write one entry.
    part.ascending = f_.ascending_;
    // The pages that the part's copy writes first, faulted in at once a large page at a time: a fault
    // for each costs several times more. Parts join in order, so each is faulted in by one copy.
    // Where numbers jump far ahead, the gap is left to take memory only where it is written.
    auto ahead = [](size_t& faulted, size_t to, size_t limit, size_t written) {
        std::pair<size_t, size_t> range{faulted, faulted};
        if (to <= faulted)
            return range;
        size_t end = std::min(limit, (to + FaultStep - 1) & ~(FaultStep - 1));
        if (end - faulted <= 4 * written + FaultStep)
            range.second = end;
        faulted = end;
        return range;
    };
    size_t count = scratch.instances_.size();
    part.tableAhead = ahead(tableFaulted_, (at + count) * sizeof(Instance),
                            f_.instances_.capacity() * sizeof(Instance), count * sizeof(Instance));
    part.denseAhead = part.ascending
                          ? ahead(denseFaulted_, f_.nextAscending_ * sizeof(uint32_t),
                                  f_.dense_.capacity() * sizeof(uint32_t), count * sizeof(uint32_t))
                          : std::pair<size_t, size_t>();
    for (uint32_t k : scratch.chosen_)
        f_.chosen_.push_back(uint32_t(at + k));
    // A block that the part before ended in has its line already.
    for (File::BlockLine b : scratch.partBlockLines_)
        if (b.block != lastBlock_) {
            f_.blockLines_[b.block] = b.line + line_;
            lastBlock_ = b.block;
        }
    p_ = part.stop;
    line_ += part.lines;
    return true;
}

void Indexer::copy(const Part& part) {
    const File& scratch = *part.scratch;
    if (auto [from, to] = part.tableAhead; to > from)
        win::faultInPages(reinterpret_cast<char*>(f_.instances_.data()) + from, to - from);
    if (auto [from, to] = part.denseAhead; to > from)
        win::faultInPages(reinterpret_cast<char*>(f_.dense_.data()) + from, to - from);
    Instance* out = f_.instances_.data() + part.at;
    // Copied whole, then changed in place: a record changed field by field and then copied whole would be
    // read back before its writes reached the cache.
    for (const Instance& inst : scratch.instances_.all()) {
        *out = inst;
        if (!part.idsFinal && inst.typeId != File::ManyTypes)
            out->typeId = part.ids[inst.typeId];
        ++out;
    }
    if (!part.ascending)
        return; // the index is made otherwise
    uint32_t* dense = f_.dense_.data();
    size_t room = f_.dense_.capacity();
    auto position = uint32_t(part.at + 1);
    for (uint64_t number : scratch.numbers_) {
        if (number < room) // NotInOrder is not
            dense[number] = position;
        ++position;
    }
}

bool Indexer::headerEntry() {
    uint32_t line = line_;
    std::string_view name;
    skipSpace();
    bool ok = keyword(name);
    skipSpace();
    const char* text = p_;
    if (!endOfStatement())
        return false;
    Value parameters;
    Parser parser(*f_.store_, text, p_);
    ++p_;
    if (!ok || !parser.parameters(parameters, false)) {
        problem(line, "damaged header entry" + (parser.error().empty() ? "" : ": " + parser.error()));
        return true;
    }
    auto items = File::items(parameters);
    if (name == "FILE_NAME" && items.size() >= 2) {
        if (items[0].kind == Kind::String)
            f_.headerName_ = items[0].view();
        if (items[1].kind == Kind::String)
            f_.headerTimeStamp_ = items[1].view();
    } else if (name == "FILE_SCHEMA" && !items.empty() && items[0].kind == Kind::List) {
        f_.schemaLine_ = line;
        for (const Value& s : File::items(items[0]))
            if (s.kind == Kind::String)
                f_.schemas_.push_back(s.view());
    }
    return true;
}

bool Indexer::run() {
    // An instance's offset has 39 bits.
    if (end_ - p_ >= (int64_t(1) << 39)) {
        problem(0, "the file is too large to be read");
        return false;
    }
    // A byte-order mark is tolerated before the magic word.
    if (end_ - p_ >= 3 && std::memcmp(p_, "\xEF\xBB\xBF", 3) == 0)
        p_ += 3;
    if (!expect("ISO-10303-21") || !expect(";")) {
        problem(line_, "not a STEP file: it does not start with ISO-10303-21;");
        return false;
    }
    // Room for more instances than a file holds as a rule (about 50 bytes each), so that the parts indexed
    // at once can be copied in without the table moving: only what is written takes memory.
    f_.instances_.reserve(f_.text_.size() / 16 + 16);
    // The index by number, for numbers up to four per instance that room holds: its entries are written
    // as the instances are met, while the numbers are at hand.
    f_.dense_.reserve(f_.text_.size() / 4 + 1024);
    f_.blockLines_.resize((f_.text_.size() >> File::LineBlockShift) + 1);
    // Nearly every entry is written: faulted in at once.
    win::faultInPages(f_.blockLines_.data(), f_.blockLines_.size() * sizeof(uint32_t));
    while (true) {
        skipSpace();
        if (atEnd()) {
            problem(line_, "unexpected end of file: the file is truncated");
            return true;
        }
        if (expect("HEADER") && expect(";")) {
            while (skipSpace(), !atEnd() && !expect("ENDSEC"))
                if (!headerEntry())
                    break;
            if (!expect(";")) {
                problem(line_, "unexpected end of file in the header");
                return true;
            }
        } else if (expect("DATA")) {
            // DATA; or, in later editions, DATA(name, schemas);
            if (!skipToSemicolon()) {
                problem(line_, "unexpected end of file in the data section: the file is truncated");
                return true;
            }
            if (parsing_ == Parsing::OnDemand)
                indexInParts();
            if (f_.source_
                    .mapped()) // what is left to one pass, mapped at once: a fault per few pages costs more
                pages::readIn(p_, size_t(end_ - p_));
            for (;;) {
                skipSpace();
                if (atEnd()) {
                    problem(line_, "unexpected end of file in the data section: the file is truncated");
                    return true;
                }
                if (*p_ == '#') {
                    if (!instance()) {
                        problem(line_, "unexpected end of file in the data section: the file is truncated");
                        return true;
                    }
                } else if (expect("ENDSEC")) {
                    if (!expect(";"))
                        problem(line_, "expected ';' after ENDSEC");
                    break;
                } else {
                    uint32_t line = line_;
                    if (!skipToSemicolon()) {
                        problem(line, "unexpected text in the data section; the file is truncated");
                        return true;
                    }
                    problem(line, "unexpected text in the data section, skipped");
                }
            }
        } else if (expect("END-ISO-10303-21")) {
            if (!expect(";"))
                problem(line_, "expected ';' after END-ISO-10303-21");
            f_.complete_ = true;
            return true;
        } else {
            uint32_t line = line_;
            if (!skipToSemicolon()) {
                problem(line, "unexpected text outside the sections; the file is truncated");
                return true;
            }
            problem(line, "unexpected text outside the sections, skipped");
        }
    }
}

} // namespace pelorin::step
