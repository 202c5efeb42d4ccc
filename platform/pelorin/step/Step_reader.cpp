/*
 * Turns a STEP text into a table of instances and parses their parameters when they are needed.
 * parse() and read() give the text to source_ and call index(), which runs the Indexer, then
 * builds the lookup from instance number to position. Parameters are read later from the same
 * text, one instance at a time through sound() or on several threads through parseAhead(); both go
 * through parseInto(), which puts the values into a Store. The stores share blocks_, so a place in
 * the blocks is enough to find a value again. Strings, names and enumerations stay pointers into
 * the text, which must outlive them, and decodeStepString() turns such a string into UTF-16.
 */
#include "platform/pelorin/step/Step_reader.h"

#include "platform/pelorin/step/Step_common.h"
#include "platform/pelorin/step/Step_indexer.h"
#include "platform/pelorin/step/Step_store.h"
#include "platform/win/Win_tasks.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstring>
#include <mutex>
#include <new>
#include <stdexcept>

namespace pelorin::step {

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Reads count hex digits at p; -1 when they are not all there.
int64_t hexNumber(std::string_view text, size_t p, size_t count) {
    // A number cut off by the end of the text is refused before a character is read.
    if (p + count > text.size())
        return -1;
    int64_t n = 0;
    for (size_t i = 0; i < count; ++i) {
        int d = hexDigit(text[p + i]);
        if (d < 0)
            return -1;
        // With at most 8 digits, as used here, n stays far below the limit of int64_t and is not
        // negative, so -1 cannot be mistaken for a number.
        n = n * 16 + d;
    }
    return n;
}

// Appends c as UTF-16: a value beyond U+10FFFF or a lone surrogate becomes U+FFFD, and one above
// U+FFFF becomes two units. For U+1F600 the remainder is 0xF600, whose upper bits 0x3D give 0xD83D
// and whose lower ten bits 0x200 give 0xDE00.
void appendCodePoint(std::u16string& out, uint32_t c) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        out += u'\uFFFD';
    } else if (c >= 0x10000) {
        c -= 0x10000;
        out += char16_t(0xD800 + (c >> 10));
        out += char16_t(0xDC00 + (c & 0x3FF));
    } else {
        out += char16_t(c);
    }
}

// One UTF-8 sequence starting at p; advances p. Invalid bytes become U+FFFD one at a time.
uint32_t utf8At(std::string_view s, size_t& p) {
    auto b = uint8_t(s[p]);
    // The number of bytes that follow the lead byte. 0xC0 and 0xC1 could start overlong forms
    // only, and 0x80 to 0xBF are continuation bytes; both give -1.
    int extra = b >= 0xF0 && b < 0xF8 ? 3 : b >= 0xE0 ? 2 : b >= 0xC2 && b < 0xE0 ? 1 : -1;
    // Bytes from 0xF8 on fail the first test above but pass b >= 0xE0, which would give them 2.
    if (b >= 0xF8)
        extra = -1;
    // A sequence that runs past the end of s counts as invalid too, so the loop below stays inside
    // the text.
    if (extra < 0 || p + size_t(extra) >= s.size()) {
        ++p;
        return 0xFFFD;
    }
    // Keeps the payload bits of the lead byte: the mask is 0x1F, 0x0F or 0x07 for one, two or
    // three further bytes.
    uint32_t c = b & (0x3F >> extra);
    for (int i = 1; i <= extra; ++i) {
        auto n = uint8_t(s[p + size_t(i)]);
        if ((n & 0xC0) != 0x80) {
            // Steps over the lead byte alone: the byte that broke the sequence may itself start a
            // sound character.
            ++p;
            return 0xFFFD;
        }
        c = (c << 6) | (n & 0x3F);
    }
    p += size_t(extra) + 1;
    static const uint32_t least[] = {0, 0x80, 0x800, 0x10000};
    // Overlong forms are refused: E0 80 AF comes to 0x2F, below the 0x800 that three bytes must
    // reach, and gives one U+FFFD for the whole sequence. Surrogates and values beyond U+10FFFF
    // are left to appendCodePoint().
    return c < least[extra] ? 0xFFFD : c;
}

} // namespace

std::string instanceName(uint64_t number) {
    // The largest uint64_t has 20 digits, so to_chars cannot run out of room.
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    std::string name(1, '#');
    name.append(digits, end);
    return name;
}

std::u16string decodeStepString(std::string_view s) {
    std::u16string out;
    decodeStepString(s, out);
    return out;
}

// Replaces what out held with the decoded text. s is the text between the outer quotes, as
// Parser::value() leaves it.
void decodeStepString(std::string_view s, std::u16string& out) {
    // Most texts are plain ASCII without escapes: widened as they stand, in the pass that finds it out.
    out.resize(s.size());
    char16_t* wide = out.data();
    bool plain = true;
    for (size_t i = 0; i < s.size(); ++i) {
        auto c = uint8_t(s[i]);
        // Gathered without leaving the loop early, so the pass has no branch that depends on the
        // text. A NUL also counts as not plain, because the slow path has to replace it.
        plain &= c != 0 && c < 0x80 && c != '\\' && c != '\'';
        wide[i] = char16_t(c);
    }
    if (plain)
        return;
    out.clear();
    // Enough for the whole result: no escape or UTF-8 sequence gives more UTF-16 units than it has
    // bytes. Four bytes of UTF-8, for example, give two units at most.
    out.reserve(s.size());
    size_t p = 0;
    while (p < s.size()) {
        char c = s[p];
        // A doubled quote stands for one. A single quote falls through to the last branch and is
        // kept.
        if (c == '\'' && p + 1 < s.size() && s[p + 1] == '\'') {
            out += u'\'';
            p += 2;
        } else if (c == '\\' && p + 1 < s.size() && s[p + 1] == '\\') {
            out += u'\\';
            p += 2;
        } else if (c == '\\' && s.substr(p, 3) == "\\S\\" && p + 3 < s.size()) {
            out += char16_t((uint8_t(s[p + 3]) + 128) & 0xFF);
            p += 4;
        } else if (c == '\\' && s.substr(p, 3) == "\\X\\" && hexNumber(s, p + 3, 2) >= 0) {
            out += char16_t(hexNumber(s, p + 3, 2));
            p += 5;
        } else if (c == '\\' && (s.substr(p, 4) == "\\X2\\" || s.substr(p, 4) == "\\X4\\")) {
            size_t width = s[p + 2] == '2' ? 4 : 8;
            size_t q = p + 4;
            std::u16string run;
            int64_t n;
            while ((n = hexNumber(s, q, width)) >= 0) {
                if (width == 4)
                    run += char16_t(n);
                else
                    appendCodePoint(run, uint32_t(n));
                q += width;
            }
            if (s.substr(q, 4) != "\\X0\\") {
                out += u'\\'; // not a complete escape: kept as written
                ++p;
                continue;
            }
            out += run;
            p = q + 4;
        } else if (c == '\\' && p + 3 < s.size() && s[p + 1] == 'P' && s[p + 3] == '\\') {
            p += 4; // a code page switch: \S\ stays ISO 8859-1 here
        } else if (uint8_t(c) >= 0x80) {
            appendCodePoint(out, utf8At(s, p));
        } else {
            out += char16_t(c);
            ++p;
        }
    }
    // Texts are handed on ended by a NUL (to plug-ins among others): one inside, written or escaped,
    // would cut off what follows it.
    std::replace(out.begin(), out.end(), u'\0', u'\uFFFD');
}

// Reads a value between two delimiters, with p_ on the opening one. On success p_ stands past the
// closing one, and out points at the characters between them in the text, without a copy.
template <class Inside>
bool Parser::delimited(Value& out, Kind kind, char close, Inside inside, Empty empty, const char* error) {
    const char* start = ++p_;
    while (p_ < end_ && inside(*p_))
        ++p_;
    if (p_ >= end_ || *p_ != close || (p_ == start && empty == Empty::Refused)) {
        error_ = error;
        return false;
    }
    out.kind = kind;
    out.text = start;
    out.length = uint32_t(p_ - start);
    ++p_;
    return true;
}

void Parser::skipSpace() {
    p_ = skipBlank(p_, end_);
}

// Reads a name with its optional leading '!'. Blanks before it stay skipped even when there is no
// name and the result is false.
bool Parser::keyword(std::string_view& out) {
    skipSpace();
    const char* start = p_;
    if (p_ < end_ && *p_ == '!')
        ++p_;
    while (p_ < end_ && isKeywordChar(*p_))
        ++p_;
    out = std::string_view(start, size_t(p_ - start));
    return !out.empty();
}

// Reads a list with p_ on its '('. The items gather on scratch_, which nested lists share as a
// stack, and are copied to the store in one run once their count is known. For (1,(2,3),4) the
// inner list starts at mark 1, moves its two items to the store and cuts scratch_ back to 1; the
// outer one then ends with three items.
bool Parser::list(Value& out, int depth) {
    if (depth > MaxDepth) {
        error_ = "lists nested too deeply";
        return false;
    }
    ++p_; // '('
    size_t mark = scratch_.size();
    skipSpace();
    if (p_ < end_ && *p_ == ')') {
        ++p_;
    } else {
        for (;;) {
            // Read into a local and appended afterwards: a nested list pushes onto scratch_
            // meanwhile, which can move its elements and would leave a reference into it dangling.
            Value item;
            if (!value(item, depth + 1))
                return false;
            // Copied field by field: value() wrote the fields one by one, and one wide read of them
            // would wait until every write had reached the cache.
            Value& kept = scratch_.emplace_back();
            kept.kind = item.kind;
            kept.length = item.length;
            kept.integer = item.integer;
            skipSpace();
            // After a comma the loop asks for another value, so "(1,)" is refused.
            if (p_ < end_ && *p_ == ',') {
                ++p_;
                continue;
            }
            if (p_ < end_ && *p_ == ')') {
                ++p_;
                break;
            }
            failAtEnd("expected ',' or ')'");
            return false;
        }
    }
    size_t count = scratch_.size() - mark;
    Value* items = store_.allocate(count);
    std::uninitialized_copy(scratch_.begin() + std::ptrdiff_t(mark), scratch_.end(), items);
    // Leaves the items of the enclosing list in place. A failed list returns before this, which is
    // why parseInto() clears scratch_ after each attempt.
    scratch_.resize(mark);
    out.kind = Kind::List;
    out.items = items;
    out.length = uint32_t(count);
    return true;
}

// Chooses the kind of value by its first character. On success p_ stands just past the value.
bool Parser::value(Value& out, int depth) {
    skipSpace();
    if (atEnd()) {
        error_ = "unexpected end of the instance";
        return false;
    }
    char c = *p_;
    switch (c) {
    case '$':
        ++p_;
        out.kind = Kind::Null;
        return true;
    case '*':
        ++p_;
        out.kind = Kind::Derived;
        return true;
    case '(':
        return list(out, depth);
    case '#': {
        ++p_;
        auto [next, ec] = std::from_chars(p_, end_, out.ref);
        // A '#' without digits is refused here, and so is a number too large for out.ref.
        if (ec != std::errc() || next == p_) {
            error_ = "bad instance reference";
            return false;
        }
        p_ = next;
        out.kind = Kind::Ref;
        return true;
    }
    case '\'': {
        // The string is kept as written between its quotes, with doubled quotes and escapes still
        // in it; decodeStepString() resolves them.
        const char* start = ++p_;
        const char* q = closingQuote(start, end_);
        if (!q) {
            error_ = "unterminated string";
            p_ = end_;
            return false;
        }
        p_ = q + 1;
        out.kind = Kind::String;
        out.text = start;
        out.length = uint32_t(q - start);
        return true;
    }
    case '.':
        return delimited(out, Kind::Enum, '.', isKeywordChar, Empty::Refused, "bad enumeration");
    case '"':
        return delimited(
            out, Kind::Binary, '"', [](char c) { return hexDigit(c) >= 0; }, Empty::Allowed,
            "bad binary value");
    default:
        break;
    }
    if (c == '-' || c == '+' || (c >= '0' && c <= '9')) {
        const char* start = p_;
        // from_chars does not accept a leading '+', so it is stepped over.
        if (*p_ == '+')
            ++p_;
        const char* digits = p_;
        bool real = false;
        // Looks ahead to tell a real from an integer: a '.' or an exponent makes it real, so "1E5"
        // is a real and "15" an integer. A sign belongs to the number only right after the E:
        // "2E-3" is taken whole, while "1-2" stops at the '-'.
        for (const char* q = p_ + (*p_ == '-'); q < end_; ++q) {
            char d = *q;
            if (d == '.' || d == 'E' || d == 'e')
                real = true;
            else if (!(d >= '0' && d <= '9') && !((d == '-' || d == '+') && (q[-1] == 'E' || q[-1] == 'e')))
                break;
        }
        std::from_chars_result r;
        if (real) {
            r = std::from_chars(digits, end_, out.real);
            out.kind = Kind::Real;
        } else {
            r = std::from_chars(digits, end_, out.integer);
            out.kind = Kind::Integer;
        }
        // A number out of range fails as well as one without digits.
        if (r.ec != std::errc() || r.ptr == digits) {
            p_ = start;
            error_ = "bad number";
            return false;
        }
        p_ = r.ptr;
        // A real like "1." is complete for STEP; from_chars stops before a lone '.' on some inputs.
        if (p_ < end_ && *p_ == '.' && out.kind == Kind::Real)
            ++p_;
        return true;
    }
    std::string_view name;
    if (keyword(name)) {
        skipSpace();
        if (atEnd() || *p_ != '(') {
            error_ = "expected '(' after " + std::string(name);
            return false;
        }
        if (depth > MaxDepth) {
            error_ = "values nested too deeply";
            return false;
        }
        // A typed value such as NAME(1) takes two values side by side: the name first, then the
        // list of its parameters. out points at the pair, and its length is that of the name.
        Value* inner = store_.allocate(2);
        new (inner) Value();
        new (inner + 1) Value();
        inner[0].kind = Kind::Enum; // the name, read as an enumeration's
        inner[0].text = name.data();
        inner[0].length = uint32_t(name.size());
        // The typed value counts as one level of nesting and its list as the next, so names
        // wrapped in names reach MaxDepth too.
        if (!list(inner[1], depth + 1))
            return false;
        out.kind = Kind::Typed;
        out.length = uint32_t(name.size());
        out.items = inner;
        return true;
    }
    error_ = std::string("unexpected character '") + c + "'";
    return false;
}

// Reads what follows an instance's name. For #12=(A(1)B(2)); the text begins after A: the list (1)
// goes to out, and B(2) is read through but not kept in out.
bool Parser::parameters(Value& out, bool complex) {
    skipSpace();
    if (atEnd() || *p_ != '(') {
        failAtEnd("expected '('");
        return false;
    }
    if (!list(out, 0))
        return false;
    if (complex) {
        // The other parts of a complex instance: typed values without separators, up to its ')'.
        while (skipSpace(), !atEnd() && *p_ != ')') {
            Value part;
            if (!value(part, 1))
                return false;
            if (part.kind != Kind::Typed) {
                error_ = "a complex instance holds typed parts only";
                return false;
            }
        }
        if (atEnd()) {
            error_ = "unexpected end of the instance";
            return false;
        }
        ++p_;
    }
    skipSpace();
    // In a text that runs on past the instance, a ';' must stand here. A text cut off before its
    // ';' must be used up instead.
    if (toSemicolon_ ? atEnd() || *p_ != ';' : !atEnd()) {
        error_ = "expected ';'";
        return false;
    }
    return true;
}

// The blocks lie on the heap, so their address, on which the stores are built, stays the same when
// the File is moved.
File::File() : blocks_(std::make_unique<Blocks>()), store_(std::make_unique<Store>(*blocks_)) {}
File::~File() = default;
File::File(File&&) noexcept = default;
File& File::operator=(File&&) noexcept = default;

bool File::parse(std::string content, Parsing parsing) {
    *this = File();
    source_.take(std::move(content));
    // The parsed values will point into this view, so source_ has to keep the text as long as they
    // are used.
    text_ = source_.view();
    return index(parsing);
}

bool File::index(Parsing parsing, const std::function<bool(std::string_view)>& parseNow) {
    bool ok = Indexer(*this, parsing, parseNow).run();
    if (parsing == Parsing::OnDemand && parseNow) {
        // The choice for each type id is noted, so that parseAhead() can tell whether the
        // instances listed while indexing cover what it is asked for.
        chosenTypes_.resize(typeNames_.size());
        for (size_t id = 0; id < typeNames_.size(); ++id)
            chosenTypes_[id] = parseNow(typeNames_[id]);
        // An instance of a name beyond the ids is listed whatever its name: the list cannot stand in.
        chosenComplete_ = typeNames_.size() < ManyTypes;
    }
    // Has to follow the setting of chosenComplete_, which it clears when it drops a duplicate. It
    // runs even when indexing failed, so that the instances found can be looked up.
    buildIndex();
    trimStores();
    return ok;
}

void File::trimStores() const {
    store_->trim();
    for (const std::unique_ptr<Store>& store : aheadStores_)
        store->trim();
}

bool File::read(const std::string& path, Parsing parsing,
                const std::function<bool(std::string_view)>& parseNow) {
    // The temporary keeps the file open until the inner read() returns. The text remains in
    // source_ afterwards, since a mapping outlives its descriptor.
    return read(OpenedFile(path), parsing, parseNow);
}

bool File::read(const OpenedFile& opened, Parsing parsing,
                const std::function<bool(std::string_view)>& parseNow) {
    *this = File();
    std::string problem;
    switch (source_.read(opened, problem)) {
    case FileText::Came::Held:
        text_ = source_.view();
        return index(parsing, parseNow);
    case FileText::Came::Copied: // as a text given whole
        text_ = source_.view();
        return index(parsing);
    case FileText::Came::Failed:
        break;
    }
    text_ = source_.view();
    problems_.push_back({0, std::move(problem)});
    return false;
}

bool File::changed() const {
    return source_.changed();
}

// Finds the name by reading on from the '#' at the instance's offset, over the number and the '='.
const char* File::nameStart(const Instance& instance) const {
    const char* end = text_.data() + text_.size();
    const char* begin = text_.data() + instance.offset();
    uint64_t number;
    const char* p = readNumber(begin + 1, end, number);
    if (!p)
        return begin; // the text is lost (a file shortened meanwhile reads as zeros): nothing parses there
    // As most writers put it: "#12=NAME(" or "#12=(NAME(". The index found the '=' and the name, so that
    // they are there, past spaces and comments at most.
    if (p < end && *p == '=')
        ++p;
    else
        p = std::min(skipBlank(p, end) + 1, end);
    // A complex instance goes by the name of its first part, past one more '('. The min keeps p
    // inside the text when skipBlank() has stopped at its end.
    if (instance.complex())
        p = std::min(skipBlank(p, end) + 1, end);
    return p < end && (isKeywordChar(*p) || *p == '!') ? p : skipBlank(p, end);
}

std::string_view File::nameOf(const Instance& instance) const {
    const char* start = nameStart(instance);
    const char* end = text_.data() + text_.size();
    // A leading '!' is part of the name, but the search for the end starts behind it.
    return {start, size_t(endOfKeyword(start + (start < end && *start == '!'), end) - start)};
}

// Adds the newlines between the start of the instance's block and the instance to the line at
// which that block starts, so no more than one block of text is searched.
uint32_t File::line(const Instance& instance) const {
    size_t offset = instance.offset(), block = offset >> LineBlockShift;
    const char* text = text_.data();
    return blockLines_[block] + uint32_t(std::count(text + (block << LineBlockShift), text + offset, '\n'));
}

uint64_t File::number(const Instance& instance) const {
    uint64_t number = 0;
    (void)readNumber(text_.data() + instance.offset() + 1, text_.data() + text_.size(), number);
    return number;
}

// Places count from 1, so place must not be 0. Place 1 is the first value of block 0; the upper
// bits of place - 1 choose the block, the lower ones the value in it.
const Value& File::stored(uint32_t place) const {
    --place;
    return blocks_->at(place >> Blocks::Shift)[place & (Blocks::Size - 1)];
}

// Parses the instance into store and returns an empty string, or the error. On failure the state
// stays as it was: the caller decides whether to mark and report the damage.
std::string File::parseInto(Store& store, Instance& instance) const {
    const char* end = text_.data() + text_.size();
    const char* text = nameStart(instance) + type(instance).size();
    Value* parameters = nullptr;
    uint32_t place = store.place(parameters);
    // A sound instance ends at the first ';' past its strings and comments, where the parser stops: it
    // need not be looked for first. A damaged one is read again up to that ';', for the error that
    // reading it alone gives.
    bool ok = Parser::toSemicolon(store, text, end).parameters(*parameters, instance.complex());
    // A failed attempt leaves items on scratch_, and the next one must not find them there.
    store.scratch.clear();
    if (!ok) {
        uint32_t lines = 0;
        const char* semicolon = statementEnd(text, end, lines); // found when it was indexed
        Parser parser(store, text, semicolon ? semicolon : end);
        ok = parser.parameters(*parameters, instance.complex());
        store.scratch.clear();
        if (!ok)
            return parser.error().empty() ? "damaged instance" : parser.error();
    }
    instance.parameters = place;
    // Stored last and with release order: a thread that loads Parsed with acquire order also sees
    // parameters and the values behind it.
    std::atomic_ref(instance.state).store(Instance::State::Parsed, std::memory_order_release);
    return {};
}

void File::parseInstance(Instance& instance) const {
    std::string error = parseInto(*store_, instance);
    if (!error.empty()) {
        // Once marked, the instance is not parsed again by sound(), so its problem is reported
        // once.
        std::atomic_ref(instance.state).store(Instance::State::Damaged, std::memory_order_release);
        problems_.push_back(
            {line(instance),
             instanceName(number(instance)).append(": ").append(error).append(", instance skipped")});
    }
}

// Parses the instances whose type id is set in wanted and returns the positions of those set in
// listed. Type ids beyond the end of listed are returned too.
Vector<uint32_t> File::parseAhead(const std::vector<bool>& wanted, const std::vector<bool>& listed) const {
    // When every instance asked for was among those chosen while indexing, only those are gone through,
    // not the whole table.
    bool chosen = chosenComplete_;
    // The first type that is wanted or listed but was not chosen ends the loop and sends the work
    // through the whole table.
    for (size_t id = 0; chosen && id < std::max(wanted.size(), listed.size()); ++id)
        chosen = !((id < wanted.size() && wanted[id]) || (id < listed.size() && listed[id])) ||
                 (id < chosenTypes_.size() && chosenTypes_[id]);
    size_t total = chosen ? chosen_.size() : instances_.size();
    size_t threads = workers();
    // One task for every 4096 instances at most: 10000 instances make two, fewer than 8192 a
    // single one.
    size_t count = std::max<size_t>(1, std::min<size_t>(threads * TasksPerThread, total / 4096));
    while (aheadStores_.size() < threads)
        aheadStores_.push_back(std::make_unique<Store>(*blocks_));
    // Each range of instances is parsed into the store of the thread that takes it, and listed apart.
    std::vector<Vector<uint32_t>> lists(count);
    win::forEachTask(count, threads, [&](size_t i, size_t worker) {
        Store& store = *aheadStores_[worker];
        // Neighbouring ranges share a bound, so nothing is left out or taken twice: 10000
        // instances in two tasks give 0 to 5000 and 5000 to 10000.
        size_t begin = total * i / count, end = total * (i + 1) / count;
        // Room for the whole range at once, faulted in whole: most of those chosen are listed.
        if (chosen)
            lists[i].reserve(end - begin);
        for (size_t k = begin; k < end; ++k) {
            size_t at = chosen ? chosen_[k] : k;
            Instance& instance = instances_[at];
            uint16_t id = instance.typeId;
            if (id >= listed.size() || listed[id])
                lists[i].push_back(uint32_t(at));
            // The error is dropped, as problems_ is shared by the threads and has no lock here.
            // The instance stays Unparsed, so sound() reads it again later and reports it.
            if (instance.state == Instance::State::Unparsed && id < wanted.size() && wanted[id])
                (void)parseInto(store, instance);
        }
    });
    trimStores();
    size_t listedCount = 0;
    for (const Vector<uint32_t>& list : lists)
        listedCount += list.size();
    Vector<uint32_t> positions;
    positions.reserve(listedCount);
    // Joined in the order of the ranges, so the result does not depend on which thread finished
    // first.
    for (const Vector<uint32_t>& list : lists)
        positions.insert(positions.end(), list.begin(), list.end());
    return positions;
}

// Parses the instance on first use. That may write to store_ and problems_ without a lock, so it
// is for one thread at a time.
bool File::sound(size_t position) const {
    Instance& instance = instances_[position];
    if (instance.state == Instance::State::Unparsed)
        parseInstance(instance);
    return instance.state == Instance::State::Parsed;
}

// Makes room for the numbers 0 to highestNumber_. An entry holds a position plus 1, so the zeros
// of fresh pages mean that no instance has that number.
void File::freshDense() {
    dense_ = Table<uint32_t>(); // zeros: a failed attempt may have filled the last one
    dense_.resize(size_t(highestNumber_) + 1);
}

// Fills the dense table on several threads. False when there are fewer than two workers or 32768
// instances, or when a number occurs twice.
bool File::indexDenseInParts() {
    size_t total = instances_.size();
    size_t threads = workers();
    if (threads < 2 || total / 16384 < 2)
        return false;
    size_t count = std::min<size_t>(threads * TasksPerThread, total / 16384);
    freshDense();
    std::atomic<bool> twice{false};
    win::forEachTask(count, threads, [&](size_t i, size_t) {
        for (size_t at = total * i / count; at < total * (i + 1) / count; ++at) {
            uint32_t empty = 0;
            // Claims the entry if it is still 0. Which of two equal numbers gets there first is
            // chance, so a duplicate is only noted here, and buildIndex() goes through the table
            // in file order to keep the first.
            if (!std::atomic_ref<uint32_t>(dense_[size_t(number(instances_[at]))])
                     .compare_exchange_strong(empty, uint32_t(at + 1), std::memory_order_relaxed))
                twice.store(true, std::memory_order_relaxed);
        }
    });
    return !twice.load();
}

// Completes the table that was filled while indexing. It gives up when more than one instance in
// 16 is out of order, or when the highest number lies beyond the room reserved.
bool File::indexAscending() {
    if (outOfOrder_.size() > instances_.size() / 16 || highestNumber_ >= dense_.capacity())
        return false; // not worth going round them, or numbers were left out
    // Stays within the capacity checked above, so the entries already written past the end are
    // taken over where they lie.
    dense_.resize(size_t(highestNumber_) + 1);
    // The few out of order, in file order: one whose number is taken is defined twice.
    uint32_t* dense = dense_.data();
    for (Numbered n : outOfOrder_) {
        uint32_t& entry = dense[size_t(n.number)];
        if (entry != 0)
            return false;
        entry = n.position + 1;
    }
    return true;
}

// Tries the quick ways first; both give up on a duplicate, which the loop below then reports and
// removes.
void File::buildIndex() {
    uint64_t highest = highestNumber_;
    // Decides between a table and a map: with 1000 instances, numbers up to 5024 go into the dense
    // table, and higher ones make it the sparse map.
    bool compact = highest <= instances_.size() * 4 + 1024;
    if (compact && ascending_ && indexAscending())
        return;
    if (compact && indexDenseInParts())
        return;
    size_t kept = 0; // duplicates are squeezed out in place: the table can be large
    if (compact)
        freshDense();
    else
        dense_ = Table<uint32_t>(); // what indexing wrote is of no use
    for (size_t at = 0; at < instances_.size(); ++at) {
        const Instance& i = instances_[at];
        uint64_t n = number(i);
        bool taken = compact ? dense_[size_t(n)] != 0 : sparse_.count(n) != 0;
        if (taken) {
            problems_.push_back({line(i), instanceName(n).append(" is defined twice; the first is kept")});
            chosenComplete_ = false; // the positions move
            continue;
        }
        // The dense table holds the position plus 1 and the map the position itself; position()
        // allows for the difference.
        if (compact)
            dense_[size_t(n)] = uint32_t(kept + 1);
        else
            sparse_[n] = uint32_t(kept);
        // kept does not run ahead of at, so an instance is not overwritten before it has been
        // read.
        if (kept != at)
            instances_[kept] = i;
        ++kept;
    }
    instances_.resize(kept);
}

int64_t File::position(uint64_t number) const {
    // With both empty the dense branch answers -1, as its size is 0. An entry of 5 means position
    // 4, and an entry of 0 gives -1, the answer for a number without an instance.
    if (!dense_.empty() || sparse_.empty()) {
        if (number >= dense_.size())
            return -1;
        return int64_t(dense_[size_t(number)]) - 1;
    }
    auto it = sparse_.find(number);
    return it == sparse_.end() ? -1 : int64_t(it->second);
}

} // namespace pelorin::step
