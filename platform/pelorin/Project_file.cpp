#include "platform/pelorin/Project_file.h"

#include "platform/pelorin/Model_loader.h"
#include "platform/pelorin/Packed_entries.h"
#include "platform/win/Atomic_write.h"
#include "platform/win/Win_tasks.h"

#include <zip.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace pelorin {

namespace {

// A tab, line break or backslash inside a text is written as \t, \n or \\.
std::string escaped(std::string_view text) {
    std::string out;
    for (char c : text)
        out += c == '\t' ? "\\t" : c == '\n' ? "\\n" : c == '\\' ? "\\\\" : std::string(1, c);
    return out;
}

std::string unescaped(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            char next = text[++i];
            out += next == 't' ? '\t' : next == 'n' ? '\n' : next;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The first line of the stored changes. After it, each text (set, name, value or unit) comes once, on a
// line of its own that starts with a quote, numbered from 0 in the order written; a change is a line of
// seven fields separated by tabs (object, kind, number, then set, name, value and unit by their numbers),
// and a field left empty holds what the line before held. The plug-ins write the same names and long texts
// (a data row's description) to many objects: each is kept once. A file without this line holds the
// earlier form, one change a line with its texts written out (object, kind, number, set, name, value, unit).
constexpr std::string_view ChangesForm = "Pelorin properties 2";
constexpr char TextLine = '"';

// Numbers each distinct text as it first comes, writing its line then.
class TextNumbers {
public:
    explicit TextNumbers(std::string& out) : out_(out) {}
    uint32_t of(std::u16string_view text) {
        return number(wide_, text, [&] { return win::toUtf8(text); });
    }
    uint32_t of(std::string_view unit) {
        return number(narrow_, unit, [&] { return std::string(unit); });
    }

private:
    template <typename Map, typename Text, typename Utf8> uint32_t number(Map& map, Text text, Utf8 utf8) {
        auto [at, fresh] = map.try_emplace(text, next_);
        if (fresh) {
            out_ += TextLine;
            out_ += escaped(utf8());
            out_ += '\n';
            ++next_;
        }
        return at->second;
    }
    std::string& out_;
    uint32_t next_ = 0;
    // Viewing the model's texts, which stay put while the changes are written.
    std::unordered_map<std::u16string_view, uint32_t> wide_;
    std::unordered_map<std::string_view, uint32_t> narrow_;
};

// Each changed property once, where it first came, with the value the model holds: replayed, the model
// ends as it is now.
std::string writeChanges(const ChangeList& changes) {
    std::string out(ChangesForm);
    out += '\n';
    TextNumbers texts(out);
    std::array<std::string, 7> before, fields;
    char number[32];
    for (const PropertyChange& c : changes) {
        uint32_t set = texts.of(c.setName), name = texts.of(c.name), text = texts.of(c.text),
                 unit = texts.of(c.unit);
        auto written = std::to_chars(number, number + sizeof number, c.number); // the shortest exact form
        fields = {std::to_string(c.object), std::to_string(c.kind), std::string(number, written.ptr),
                  std::to_string(set),      std::to_string(name),   std::to_string(text),
                  std::to_string(unit)};
        for (size_t i = 0; i < fields.size(); ++i) {
            if (i > 0)
                out += '\t';
            if (fields[i] != before[i])
                out += fields[i];
        }
        out += '\n';
        std::swap(before, fields);
    }
    return out;
}

// Of the lines that do not read, this many are named in a warning each; the rest are counted in one.
constexpr size_t NamedBadLines = 10;
// The changes are replayed this many at a time, so that what a replay holds does not grow with the file;
// two batches are held while they are read beside the replay, about 3 MB.
constexpr size_t ReplayBatch = size_t(1) << 14;

template <typename Number> bool readNumber(std::string_view field, Number& value) {
    auto [end, code] = std::from_chars(field.data(), field.data() + field.size(), value);
    return code == std::errc() && end == field.data() + field.size() && !field.empty();
}

// The stored texts of the second form, each a line of the entry, numbered in the order they come. A text
// is kept as where its line starts, four bytes however short it is, and made the model's own once, when a
// change first uses it: a project of millions of one-letter texts takes about its own size, not tens of
// bytes a text.
class StoredTexts {
public:
    StoredTexts(TextPool& pool, std::string_view entry) : pool_(pool), entry_(entry) {}
    // The text whose line begins at `at` of the entry, after its quote; false when it stands past what a
    // place holds (an entry of 2 GiB and more, which no project holds).
    bool add(size_t at) {
        if (at >= Used)
            return false;
        texts_.push_back(uint32_t(at));
        return true;
    }
    const char16_t* wide(std::string_view field) {
        Made* t = find(field);
        if (t && !t->wideDone) {
            std::string utf8 = text(*t);
            // Each stored text is made once here, so the pool need not look it up.
            t->wide = win::isUtf8(utf8) ? pool_.store(win::fromUtf8(utf8)) : nullptr;
            t->wideDone = true;
        }
        return t ? t->wide : nullptr;
    }
    bool narrow(std::string_view field, std::string_view& unit) {
        Made* t = find(field);
        if (t && !t->narrowDone) {
            const char* n = pool_.narrow(text(*t));
            t->narrow = n ? n : "";
            t->narrowDone = true;
        }
        if (t)
            unit = t->narrow;
        return t != nullptr;
    }

private:
    // A text a change used, with what it was made into.
    struct Made {
        uint32_t at = 0;
        bool wideDone = false, narrowDone = false;
        const char16_t* wide = nullptr;
        std::string_view narrow;
    };
    // Marks a text a change used: the rest of its number is its place among those.
    static constexpr uint32_t Used = uint32_t(1) << 31;
    std::string text(const Made& t) const {
        std::string_view line = entry_.substr(t.at);
        return unescaped(line.substr(0, line.find('\n')));
    }
    Made* find(std::string_view field) {
        size_t number = 0;
        if (!readNumber(field, number) || number >= texts_.size())
            return nullptr;
        uint32_t& t = texts_[number];
        if (!(t & Used)) {
            made_.emplace_back().at = t;
            t = Used | uint32_t(made_.size() - 1);
        }
        return &made_[t & ~Used];
    }
    TextPool& pool_;
    std::string_view entry_;
    // Per text, where its line starts, or Used and its place in made_.
    std::vector<uint32_t> texts_;
    std::vector<Made> made_;
};

// One change of either form; false for a line that does not read or names no object of the model.
// `known` is the object the line before named, found in the model: the changes of an object come together.
// The texts of the earlier form are made in `pool`.
bool readChange(const Model& model, const std::array<std::string_view, 7>& fields, StoredTexts* stored,
                TextPool& pool, uint64_t& known, PropertyChange& c) {
    if (!readNumber(fields[0], c.object) || !readNumber(fields[1], c.kind) ||
        (c.object != known && !model.find(c.object)))
        return false;
    known = c.object;
    if (stored) {
        const char16_t *set = stored->wide(fields[3]), *name = stored->wide(fields[4]),
                       *text = stored->wide(fields[5]);
        if (!readNumber(fields[2], c.number) || !set || !name || !text || !stored->narrow(fields[6], c.unit))
            return false;
        c.setName = set;
        c.name = name;
        c.text = text;
        return true;
    }
    std::string number(fields[2]);
    char* numberEnd = nullptr;
    c.number = std::strtod(number.c_str(), &numberEnd);
    std::string set = unescaped(fields[3]), name = unescaped(fields[4]), value = unescaped(fields[5]);
    if (number.empty() || *numberEnd != '\0' || !win::isUtf8(set) || !win::isUtf8(name) ||
        !win::isUtf8(value))
        return false;
    c.setName = pool.wide(win::fromUtf8(set));
    c.name = pool.wide(win::fromUtf8(name));
    c.text = pool.wide(win::fromUtf8(value));
    const char* unit = pool.narrow(unescaped(fields[6]));
    c.unit = unit ? unit : "";
    return true;
}

// Reads the stored changes a batch at a time. It only looks the objects up in the model; the texts it
// makes go to a pool of its own.
class ChangeReader {
public:
    ChangeReader(const Model& model, TextPool& texts, std::string_view text, const std::string& path,
                 std::vector<std::string>& warnings)
        : model_(model), texts_(texts), text_(text), path_(path), warnings_(warnings) {
        if (text.substr(0, text.find('\n')) == ChangesForm) {
            stored_.emplace(texts, text);
            start_ = std::min(text.size(), ChangesForm.size() + 1);
            line_ = 1;
        }
    }

    // Adds up to a batch of changes; false once the text is read to its end.
    bool read(std::vector<PropertyChange>& batch) {
        while (start_ < text_.size() && batch.size() < ReplayBatch) {
            size_t end = text_.find('\n', start_);
            if (end == std::string::npos)
                end = text_.size();
            std::string_view row = text_.substr(start_, end - start_);
            start_ = end + 1;
            ++line_;
            if (stored_ && !row.empty() && row.front() == TextLine) {
                if (!stored_->add(size_t(row.data() - text_.data()) + 1))
                    skipped();
                continue;
            }
            size_t count = 0;
            for (size_t from = 0;; ++count) {
                size_t tab = row.find('\t', from);
                std::string_view field =
                    row.substr(from, tab == std::string_view::npos ? row.npos : tab - from);
                if (count < fields_.size())
                    fields_[count] = stored_ && field.empty() ? before_[count] : field;
                if (tab == std::string_view::npos)
                    break;
                from = tab + 1;
            }
            before_ = fields_;
            PropertyChange c;
            if (count + 1 != fields_.size() ||
                !readChange(model_, fields_, stored_ ? &*stored_ : nullptr, texts_, known_, c)) {
                skipped();
                continue;
            }
            batch.push_back(c);
        }
        if (start_ < text_.size())
            return true;
        if (badLines_ > NamedBadLines)
            warnings_.push_back(path_ + ": " + win::toUtf8(PropertiesEntry) + ": " +
                                std::to_string(badLines_ - NamedBadLines) +
                                " more lines are not properties of the model; skipped");
        badLines_ = 0;
        return false;
    }

private:
    void skipped() {
        if (++badLines_ <= NamedBadLines)
            warnings_.push_back(path_ + ": " + win::toUtf8(PropertiesEntry) + ":" + std::to_string(line_) +
                                ": not a property of the model; skipped");
    }

    const Model& model_;
    TextPool& texts_;
    std::string_view text_;
    const std::string& path_;
    std::vector<std::string>& warnings_;
    std::optional<StoredTexts> stored_;
    size_t start_ = 0, line_ = 0, badLines_ = 0;
    std::array<std::string_view, 7> before_{}, fields_{};
    uint64_t known_ = 0; // no object has id 0
};

// Runs read(batch) on a thread beside this one, which meanwhile runs use(batch) on the batches read: at
// most two wait read, and a batch used is read into again. Without a thread to be had, or not `beside`,
// both run here in turn. An exception of either stops both and is raised here; the batches used before
// it stay used.
template <class Read, class Use> void readBeside(bool beside, Read& read, Use& use) {
    struct Handoff {
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<std::vector<PropertyChange>> read, free;
        bool done = false, stop = false;
    } h;
    h.free.resize(2);
    win::TasksBeside reader(beside ? 1 : 0, [&h, &read](size_t) {
        try {
            for (bool more = true; more;) {
                std::vector<PropertyChange> batch;
                {
                    std::unique_lock lock(h.mutex);
                    h.changed.wait(lock, [&] { return h.stop || !h.free.empty(); });
                    if (h.stop)
                        return;
                    batch = std::move(h.free.front());
                    h.free.pop_front();
                }
                batch.clear();
                more = read(batch);
                std::lock_guard lock(h.mutex);
                h.read.push_back(std::move(batch));
                h.done = !more;
                h.changed.notify_all();
            }
        } catch (...) {
            std::lock_guard lock(h.mutex);
            h.done = true;
            h.changed.notify_all();
            throw;
        }
    });
    if (reader.size() == 0) {
        std::vector<PropertyChange> batch;
        for (bool more = true; more;) {
            batch.clear();
            more = read(batch);
            use(batch);
        }
        return;
    }
    try {
        for (;;) {
            std::vector<PropertyChange> batch;
            {
                std::unique_lock lock(h.mutex);
                h.changed.wait(lock, [&] { return h.done || !h.read.empty(); });
                if (h.read.empty())
                    break;
                batch = std::move(h.read.front());
                h.read.pop_front();
            }
            use(batch);
            std::lock_guard lock(h.mutex);
            h.free.push_back(std::move(batch));
            h.changed.notify_all();
        }
    } catch (...) {
        {
            std::lock_guard lock(h.mutex);
            h.stop = true;
            h.changed.notify_all();
        }
        throw; // the reader is joined as it goes, its own failure dropped
    }
    reader.wait();
}

} // namespace

void replayStoredChanges(Model& model, std::string_view text, const std::string& path,
                         std::vector<std::string>& warnings, size_t besideFrom) {
    // The changes of a large project are read on a thread beside the one that makes them, which takes
    // about as long; the texts read there go to a pool of their own, which the model keeps once the replay
    // ends, however it ends. A few changes are worth neither a thread nor a pool, which takes its memory
    // in blocks of megabytes.
    const bool beside = text.size() >= besideFrom;
    std::optional<TextPool> own;
    struct Kept {
        Model& model;
        std::optional<TextPool>& own;
        ~Kept() {
            if (own)
                model.texts().adopt(std::move(*own));
        }
    } kept{model, own};
    ChangeReader changes(model, beside ? own.emplace() : model.texts(), text, path, warnings);
    auto read = [&](std::vector<PropertyChange>& batch) {
        return changes.read(batch);
    };
    auto use = [&](const std::vector<PropertyChange>& batch) {
        model.setProperties(batch, true);
    };
    readBeside(beside, read, use);
}

// The archive of the model's path and the plug-ins' entries, as bytes.
namespace {

std::string mebibytes(uint64_t bytes) {
    return std::to_string((bytes + (uint64_t(1) << 20) - 1) >> 20) + " MiB";
}

// One entry a save writes: bytes to pack, or an entry of the open project file copied packed as it stands.
struct Content {
    std::string_view data;
    const PackedEntries::Entry* packed = nullptr;
};

// The model's path, the stored changes and the plug-ins' entries, by their names in the archive.
using Contents = std::map<std::string, Content>;

// Why the contents to pack are more than a project holds; empty when they are not. An entry copied as it
// stands is not counted: it is read only when a plug-in asks for it, which can refuse it then.
std::string beyondLimits(const Host::ProjectLimits& limits, const Contents& contents) {
    uint64_t total = 0;
    for (const auto& [name, content] : contents) {
        if (content.packed)
            continue;
        std::string_view data = content.data;
        if (data.size() > limits.entryBytes)
            return "the entry '" + name + "' takes " + mebibytes(data.size()) +
                   ", more than one entry of a project holds (at most " + mebibytes(limits.entryBytes) + ")";
        total += data.size();
    }
    if (total > limits.totalBytes)
        return "the project's entries come to " + mebibytes(total) + ", more than a project holds (at most " +
               mebibytes(limits.totalBytes) + ")";
    return {};
}

// The archive of the contents, as bytes; the entries copied as they stand come from `packed`.
bool packProject(const Contents& contents, const PackedEntries* packed, std::string& bytes,
                 std::string& error) {
    zip_error_t code;
    zip_error_init(&code);
    zip_source_t* memory = zip_source_buffer_create(nullptr, 0, 0, &code);
    zip_t* archive = memory ? zip_open_from_source(memory, ZIP_TRUNCATE, &code) : nullptr;
    if (!archive) {
        error = zip_error_strerror(&code);
        zip_error_fini(&code);
        zip_source_free(memory);
        return false;
    }
    zip_source_keep(memory); // kept past the archive's close, to be read back
    bool ok = true;
    // The bytes of the entries stored unpacked, held until the archive is closed.
    std::deque<std::string> stored;
    for (auto& [name, content] : contents) {
        zip_source_t* source = nullptr;
        if (!content.packed) {
            source = zip_source_buffer(archive, content.data.data(), content.data.size(), 0);
        } else if (!content.packed->stored) {
            // From the start to the end (-1), libzip copies the packed bytes without unpacking them.
            source = zip_source_zip(archive, packed->archive(), content.packed->index, 0, 0, -1);
        } else if (std::optional<std::string> bytes = packed->storedBytes(*content.packed)) {
            const std::string& held = stored.emplace_back(std::move(*bytes));
            source = zip_source_buffer(archive, held.data(), held.size(), 0);
        }
        zip_int64_t index =
            source ? zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) : -1;
        if (index < 0) {
            zip_source_free(source);
            ok = false;
            break;
        }
        if (content.packed && !content.packed->stored)
            continue;
        // An entry stored unpacked stays so. The others are packed at the fastest level: libzip's own
        // default, the best, took most of a large save's time, and the entries' repeated markup packs
        // well at any level.
        ok = content.packed ? zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0) == 0
                            : zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 1) == 0;
        if (!ok)
            break;
    }
    if (!ok || zip_close(archive) != 0) {
        error = zip_strerror(archive);
        zip_discard(archive);
        zip_source_free(memory);
        return false;
    }
    zip_stat_t stat;
    ok = zip_source_stat(memory, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE) && zip_source_open(memory) == 0;
    if (ok) {
        bytes.resize(size_t(stat.size));
        ok = zip_source_read(memory, bytes.data(), stat.size) == zip_int64_t(stat.size);
        zip_source_close(memory);
    }
    if (!ok)
        error = zip_error_strerror(zip_source_error(memory));
    zip_source_free(memory);
    return ok;
}

} // namespace

bool safeEntryName(std::u16string_view name) {
    if (name.empty() || name.size() > 1024 || name.front() == u'/')
        return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find(u'/', start);
        if (end == std::u16string_view::npos)
            end = name.size();
        std::u16string_view segment = name.substr(start, end - start);
        if (segment.empty() || segment == u"." || segment == u"..")
            return false;
        for (char16_t c : segment)
            if (c < 0x20 || c == u'\\' || c == u':' || c == 0x7F)
                return false;
        start = end + 1;
    }
    return true;
}

// The archive is built in memory (the entries are held there already), then written under the one
// temporary name of this project: a save killed midway leaves that file, which the next save replaces.
bool saveProject(Host& host, const std::string& path, std::string& error) {
    if (host.model.sourcePath.empty()) {
        error = path + ": no model is loaded";
        return false;
    }
    std::filesystem::path target = std::filesystem::absolute(path);
    if (!win::isUtf8(target.string())) {
        error = path + ": the file name is not valid UTF-8; choose another name";
        return false;
    }
    // A save is all or nothing: when a plug-in could not write one of its entries, the file and the
    // entries held stay as they were, and the project still needs saving.
    std::string modelPath = win::toUtf8(host.model.sourcePath);
    host.entriesBeforeSave.emplace();
    host.refusedEntries.clear();
    host.fire("on_save_plx");
    host.writingEntry.clear();
    std::map<std::u16string, std::optional<std::string>> entriesBefore = std::move(*host.entriesBeforeSave);
    host.entriesBeforeSave.reset();
    std::string archive, why;
    if (!host.refusedEntries.empty()) {
        why = "the plug-in's entry '" + win::toUtf8(host.refusedEntries.front()) + "' could not be written";
        host.refusedEntries.clear();
    }
    // The archive is built in memory (the entries are held there already), so that no writer but the
    // one routine leaves a temporary file. Its contents are checked against what an open reads first.
    std::string changes;
    Contents contents;
    if (why.empty()) {
        contents[win::toUtf8(ModelEntry)].data = modelPath;
        if (!host.model.changedProperties.empty())
            contents[win::toUtf8(PropertiesEntry)].data = changes =
                writeChanges(host.model.changedProperties);
        // The entries no plug-in rewrote, as the project file held them; those written hide them.
        if (host.packedEntries)
            for (auto& [name, entry] : host.packedEntries->entries())
                contents.try_emplace(name).first->second.packed = &entry;
        for (auto& [name, data] : host.projectEntries)
            if (safeEntryName(name) && name != ModelEntry && name != PropertiesEntry)
                contents[win::toUtf8(name)] = {data, nullptr};
        why = beyondLimits(host.projectLimits, contents);
    }
    if (!why.empty() || !packProject(contents, host.packedEntries.get(), archive, why) ||
        !win::writeWholeFile(target, archive, why)) {
        for (auto& [name, before] : entriesBefore)
            if (before)
                host.projectEntries[name] = std::move(*before);
            else
                host.projectEntries.erase(name);
        error = path + ": cannot write: " + why + "; the project file is left as it was";
        return false;
    }
    host.model.path = win::fromUtf8(target.string());
    host.projectNeedsSave = false;
    return true;
}

bool openProject(Host& host, const std::string& path, std::string& error,
                 std::vector<std::string>& warnings) {
    if (error = unreadableFile(path); !error.empty())
        return false;
    // The file is held whole: the plug-ins' entries stay packed in it until a plug-in reads one, and a
    // save copies those no plug-in rewrote from it.
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string notZip;
    std::shared_ptr<PackedEntries> packed =
        in.bad() ? nullptr : PackedEntries::open(std::move(bytes), notZip);
    if (!packed) {
        error = path + ": not a project file: " + (in.bad() ? std::string("it cannot be read") : notZip);
        return false;
    }
    // The host's own entries are unpacked now: their declared sizes are checked first, against what a
    // save writes at most, so that a project too large fails before anything is unpacked; each read may
    // then take no more than it declares. Those of the plug-ins are only looked at.
    const Host::ProjectLimits& limits = host.projectLimits;
    uint64_t total = 0;
    std::map<std::u16string_view, std::string> own;
    for (std::u16string_view name : {ModelEntry, PropertiesEntry}) {
        const PackedEntries::Entry* entry = packed->find(win::toUtf8(name));
        if (!entry)
            continue;
        if (entry->size > limits.entryBytes)
            error = path + ": the entry '" + win::toUtf8(name) + "' unpacks to more than " +
                    mebibytes(limits.entryBytes) + "; it is not read";
        else if ((total += entry->size) > limits.totalBytes)
            error = path + ": the project's entries unpack to more than " + mebibytes(limits.totalBytes) +
                    "; it is not read";
        std::optional<std::string> data = error.empty() ? packed->unpack(*entry) : std::nullopt;
        if (error.empty() && !data)
            error = path + ": entry '" + win::toUtf8(name) + "' cannot be read";
        if (!error.empty())
            return false;
        own[name] = std::move(*data);
        packed->erase(win::toUtf8(name));
    }
    std::vector<std::string> unsafe;
    for (const auto& [name, entry] : packed->entries())
        if (!safeEntryName(win::fromUtf8(name)))
            unsafe.push_back(name);
    for (const std::string& name : unsafe) {
        warnings.push_back(path + ": entry '" + name + "' is not a safe name; skipped");
        packed->erase(name);
    }

    auto model = own.find(ModelEntry);
    if (model == own.end()) {
        error = path + ": the project file names no model";
        return false;
    }
    // A stored path that cannot be looked at (a folder the user may not enter, a loop of links, a name
    // too long) is taken as one that is gone: the model is looked for beside the project.
    std::filesystem::path stored = model->second, modelPath = stored;
    std::error_code why;
    if (!std::filesystem::exists(stored, why))
        modelPath = std::filesystem::absolute(path).parent_path() / stored.filename();
    if (std::string beside = unreadableFile(modelPath.string()); !beside.empty() && modelPath != stored) {
        error = path + ": the model it names, " + stored.string() + ", " +
                (why ? "cannot be looked at: " + why.message() : std::string("is gone")) +
                ", and beside the project: " + beside;
        return false;
    }
    std::string changes = std::move(own[PropertiesEntry]);
    std::u16string projectPath = win::fromUtf8(std::filesystem::absolute(path).string());
    return loadModelFile(host, modelPath.string(), error, warnings, [&](Host& h) {
        h.model.path = projectPath;
        h.packedEntries = std::move(packed);
        replayStoredChanges(h.model, changes, path, warnings);
        // Given back before the plug-ins read their entries, which a large project makes the peak.
        std::string().swap(changes);
    });
}

} // namespace pelorin
