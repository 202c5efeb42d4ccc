// The one pass over a STEP file that indexes it: the header, and an index entry for every instance of
// the data section, on several threads where the section is large. Not for use outside the reader.
#pragma once

#include "platform/pelorin/step/Step_common.h"
#include "platform/pelorin/step/Step_store.h"

#include <functional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pelorin::step {

// The one pass over the file: the header, and an index entry for every instance of the data section.
class Indexer {
public:
    Indexer(File& file, Parsing parsing, const std::function<bool(std::string_view)>& parseNow)
        : f_(file), parsing_(parsing), parseNow_(parseNow), store_(file.store_.get()), p_(file.text_.data()),
          end_(p_ + file.text_.size()) {}

    bool run();

private:
    // One part of the data section, indexed on its own into a scratch file (its instances, type names and
    // problems, lines counted from its start), then joined in file order and copied into the file's table.
    struct Part {
        const char* begin = nullptr;
        File* scratch = nullptr;    // what was indexed, until it is copied
        const char* stop = nullptr; // where its indexing stopped: the next part must start right there
        uint32_t lines = 0;         // line breaks from begin to stop
        bool indexed = false;
        // Once joined: where it goes in the table, and its type ids in the file's.
        size_t at = 0;
        std::vector<uint16_t> ids;
        bool idsFinal = false;  // a part of more names than an id holds: its ids were made the file's
        bool ascending = false; // its numbers go on from those before: it writes its index entries
        // The bytes of the table and of the index by number that its copy faults in first, if any.
        std::pair<size_t, size_t> tableAhead, denseAhead;
    };
    // Indexes the instances from p_ up to the first that starts at or after stop, or to anything else.
    void instancesUpTo(const char* stop);
    // Splits the rest of the data section at instance starts and indexes the parts at once. A part is kept
    // only when the one before it stopped exactly where it starts (a split inside a string or a comment
    // does not), so the result is that of one pass; what is not kept is left to it.
    void indexInParts();
    // Puts a part after those joined so far, as one pass would have met it; false when it cannot be.
    bool join(Part& part, size_t at);
    void copy(const Part& part);

    void problem(uint32_t line, std::string message) { f_.problems_.push_back({line, std::move(message)}); }
    void skipSpace();
    bool expect(std::string_view word);
    bool keyword(std::string_view& out);
    // The ';' that ends the statement at p_, past strings and comments, counting lines; null at the end.
    const char* endOfStatement();
    bool instance();
    uint16_t typeId(std::string_view name);
    // The entity name at p_ when it was met before and '(' follows it, as in most instances: found by the
    // '(' and known by the cache of names, without being read a byte at a time. Moves p_ past it.
    bool knownName(std::string_view& name, uint16_t& id);
    bool headerEntry();
    bool skipToSemicolon();
    bool atEnd() const { return p_ >= end_; }

    // Whether instances of that type are parsed as they are indexed.
    bool parsedNow(uint16_t id, std::string_view name);

    File& f_;
    Parsing parsing_;
    const std::function<bool(std::string_view)>& parseNow_;
    std::vector<int8_t> parsedNow_; // by type id: -1 not yet asked
    File::Store* store_;            // where they are parsed to
    const char* p_;
    const char* end_;
    uint32_t line_ = 1;
    bool inPart_ = false;             // indexing a part into a scratch file
    uint32_t lastBlock_ = UINT32_MAX; // the block of text that the last instance started in
    // How far the parts joined so far had the table and the index by number faulted in, in bytes.
    size_t tableFaulted_ = 0, denseFaulted_ = 0;
    // Names met so far. A small cache in front of the table spares hashing the whole name each time: it
    // knows a name by its length and its first and last eight bytes, which cover most names whole.
    std::unordered_map<std::string_view, uint16_t> typeIds_;
    struct Recent {
        uint64_t head = 0, tail = 0;
        const char* text = nullptr;
        size_t size = 0;
        uint16_t id = 0;
        static Recent of(const char* text, size_t size) {
            Recent key{0, 0, text, size, 0};
            if (size >= 8) {
                key.head = word(text);
                key.tail = word(text + size - 8);
            } else {
                std::memcpy(&key.head, text, size);
            }
            return key;
        }
        bool holds(const Recent& key) const {
            bool same = size == key.size && head == key.head && tail == key.tail;
            for (size_t at = 8; same && at + 8 < size; at += 8)
                same = word(text + at) == word(key.text + at);
            return same;
        }
    };
    Recent& recent(const Recent& key) {
        return recent_[((key.head * 0x9E3779B97F4A7C15u) ^ (key.tail * 0xC2B2AE3D27D4EB4Fu) ^ key.size) >>
                       56];
    }
    Recent recent_[256] = {};
};

} // namespace pelorin::step
