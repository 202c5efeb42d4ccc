#include "platform/pelorin/Step_reader.h"
#include "platform/win/Win_tasks.h"
#include "platform/win/Windows.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cstring>
#include <fstream>
#include <mutex>
#include <new>
#include <sstream>
#include <stdexcept>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelorin::step {

namespace {

// Deeper nesting than this is no IFC data and would only exhaust the stack.
constexpr int MaxDepth = 64;

// Entity and enumeration names are read a byte at a time: one table look-up each.
constexpr auto keywordChars = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 256; ++c)
        table[size_t(c)] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '_' || c == '-';
    return table;
}();

// Eight bytes of a text, as one number.
uint64_t word(const char* at) {
    uint64_t w;
    std::memcpy(&w, at, sizeof w);
    return w;
}

// The unsigned number at p and where it ends, or null when there is none or it is too large. Instance
// numbers of up to seven digits, as most are, are read eight bytes at once.
[[gnu::always_inline]] inline const char* readNumber(const char* p, const char* end, uint64_t& number) {
    constexpr uint64_t Ones = 0x0101010101010101u, High = 0xF0 * Ones, Zeros = '0' * Ones;
    if (end - p >= 8) {
        uint64_t w = word(p);
        // A byte that is no digit: its high half is not 3, or adding 6 makes it so (":" to "?"). A carry out
        // of a byte past the first that is no digit is of no matter.
        uint64_t other = ((w & High) ^ Zeros) | (((w + 6 * Ones) & High) ^ Zeros);
        if (other) {
            int digits = __builtin_ctzll(other) / 8;
            if (digits == 0)
                return nullptr;
            // The digits to the top, zeros before them, then added up in pairs, fours and eights.
            uint64_t v = (w - Zeros) << (64 - 8 * digits);
            v = v * 10 + (v >> 8);
            v = ((v & 0x000000FF000000FFu) * (100 + (1000000ull << 32)) +
                 ((v >> 16) & 0x000000FF000000FFu) * (1 + (10000ull << 32))) >>
                32;
            number = v;
            return p + digits;
        }
    }
    auto [next, ec] = std::from_chars(p, end, number);
    return ec == std::errc() && next != p ? next : nullptr;
}

bool isKeywordChar(char c) {
    return keywordChars[uint8_t(c)];
}

// Past the spaces, line breaks and comments at p.
[[gnu::always_inline]] inline const char* skipBlank(const char* p, const char* end) {
    while (p < end) {
        char c = *p;
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++p;
        } else if (c == '/' && p + 1 < end && p[1] == '*') {
            p += 2;
            while (p < end && !(*p == '*' && p + 1 < end && p[1] == '/'))
                ++p;
            p = p < end ? p + 2 : end;
        } else {
            break;
        }
    }
    return p;
}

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
    if (p + count > text.size())
        return -1;
    int64_t n = 0;
    for (size_t i = 0; i < count; ++i) {
        int d = hexDigit(text[p + i]);
        if (d < 0)
            return -1;
        n = n * 16 + d;
    }
    return n;
}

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
    int extra = b >= 0xF0 && b < 0xF8 ? 3 : b >= 0xE0 ? 2 : b >= 0xC2 && b < 0xE0 ? 1 : -1;
    if (b >= 0xF8)
        extra = -1;
    if (extra < 0 || p + size_t(extra) >= s.size()) {
        ++p;
        return 0xFFFD;
    }
    uint32_t c = b & (0x3F >> extra);
    for (int i = 1; i <= extra; ++i) {
        auto n = uint8_t(s[p + size_t(i)]);
        if ((n & 0xC0) != 0x80) {
            ++p;
            return 0xFFFD;
        }
        c = (c << 6) | (n & 0x3F);
    }
    p += size_t(extra) + 1;
    static const uint32_t least[] = {0, 0x80, 0x800, 0x10000};
    return c < least[extra] ? 0xFFFD : c;
}

// The quote that closes the string whose text starts at s, or null when there is none. A quote inside is
// either doubled or the character that a \S\ directive follows with (\S\' stands for 0xA7). Whether a
// "\S\" before a quote is a directive depends on the escapes before it, so those are read once, left to
// right, and only when such a quote is met.
const char* closingQuote(const char* s, const char* end) {
    const char* read = s; // escapes are read up to here
    for (const char* p = s;;) {
        const char* q = static_cast<const char*>(std::memchr(p, '\'', size_t(end - p)));
        if (!q)
            return nullptr;
        if (q - s >= 3 && q[-1] == '\\' && q[-2] == 'S' && q[-3] == '\\') {
            while (read < q) {
                if (*read == '\'')
                    read += 2; // a doubled quote: the search passed it
                else if (*read != '\\')
                    ++read;
                else if (end - read > 1 && read[1] == '\\')
                    read += 2;
                else if (end - read > 2 && read[1] == 'S' && read[2] == '\\')
                    read = std::min(read + 4, end);
                else
                    ++read;
            }
            if (read > q) { // the directive's character
                p = q + 1;
                continue;
            }
        }
        if (q + 1 < end && q[1] == '\'') {
            p = q + 2;
            continue;
        }
        return q;
    }
}

// Large tables are filled page by page; with large pages that costs a few faults instead of thousands.
void preferLargePages(void* at, size_t size) {
#ifdef MADV_HUGEPAGE
    constexpr uintptr_t Page = 4096;
    uintptr_t begin = (reinterpret_cast<uintptr_t>(at) + Page - 1) & ~(Page - 1);
    uintptr_t end = (reinterpret_cast<uintptr_t>(at) + size) & ~(Page - 1);
    if (size >= (uintptr_t(2) << 20) && end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)at;
    (void)size;
#endif
}

// Work is split into a few times more tasks than threads, each thread taking the next task when it has
// done one: a thread that shares its CPU with another program takes fewer, instead of holding up the rest.
constexpr unsigned MaxThreads = 8;
constexpr size_t TasksPerThread = 4;

unsigned workers() {
    return std::min(MaxThreads, win::usableProcessors());
}

// A data section of at least two of these is indexed in parts at once when parsing on demand. A part is
// small, so that what it indexed is still in the cache when it is copied into the file's table and the
// threads that index it hold little besides that table.
constexpr size_t MinPartBytes = size_t(1) << 20;
constexpr size_t PartBytes = size_t(512) << 10;
// The tables that the parts are copied into are faulted in this much at once.
constexpr size_t FaultStep = size_t(2) << 20;

// A file of at least this size is read into large pages of its own rather than mapped, when the system
// gives large pages (File::read() says why); in parts of this size at once.
constexpr size_t CopiedBytes = size_t(2) << 20;
constexpr size_t CopyPartBytes = size_t(4) << 20;

bool largePages() {
    static const bool on = [] {
        std::ifstream in("/sys/kernel/mm/transparent_hugepage/enabled");
        std::string setting;
        std::getline(in, setting);
        return in && setting.find("[never]") == std::string::npos;
    }();
    return on;
}

// The files mapped now, for the bus-error handler: the pages of a mapped file that another program
// shortens fault when read. The handler maps zeros from the lost page to the mapping's end and notes it;
// any other bus error goes to the handler that was there before.
constexpr size_t GuardSlots = 64;
struct Guarded {
    std::atomic<bool> taken{false};
    std::atomic<uintptr_t> begin{0}; // 0 while the slot holds no mapping
    std::atomic<size_t> size{0};
    std::atomic<bool> lost{false};
};
Guarded guarded[GuardSlots];
struct sigaction previousBusAction;
uintptr_t pageSize = 4096;

void onBusError(int signal, siginfo_t* info, void* context) {
    auto at = reinterpret_cast<uintptr_t>(info->si_addr);
    for (Guarded& g : guarded) {
        uintptr_t begin = g.begin.load(std::memory_order_acquire);
        size_t size = g.size.load(std::memory_order_relaxed);
        if (begin == 0 || at < begin || at >= begin + size)
            continue;
        uintptr_t page = at & ~(pageSize - 1);
        uintptr_t end = (begin + size + pageSize - 1) & ~(pageSize - 1);
        if (::mmap(reinterpret_cast<void*>(page), end - page, PROT_READ,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
            g.lost.store(true, std::memory_order_release);
            return; // the read is made again and finds zeros
        }
    }
    if ((previousBusAction.sa_flags & SA_SIGINFO) && previousBusAction.sa_sigaction) {
        previousBusAction.sa_sigaction(signal, info, context);
    } else if (previousBusAction.sa_handler != SIG_DFL && previousBusAction.sa_handler != SIG_IGN) {
        previousBusAction.sa_handler(signal);
    } else {
        ::signal(SIGBUS, SIG_DFL); // the access is made again and ends the process, as without us
    }
}

// A free slot, the handler installed once; GuardSlots when none is free.
size_t guardSlot() {
    static const bool installed = [] {
        pageSize = uintptr_t(::sysconf(_SC_PAGESIZE));
        struct sigaction action {};
        action.sa_sigaction = onBusError;
        action.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        return ::sigaction(SIGBUS, &action, &previousBusAction) == 0;
    }();
    if (!installed)
        return GuardSlots;
    for (size_t slot = 0; slot < GuardSlots; ++slot) {
        bool free = false;
        if (guarded[slot].taken.compare_exchange_strong(free, true))
            return slot;
    }
    return GuardSlots;
}

void guard(size_t slot, void* at, size_t size) {
    guarded[slot].lost.store(false, std::memory_order_relaxed);
    guarded[slot].size.store(size, std::memory_order_relaxed);
    guarded[slot].begin.store(reinterpret_cast<uintptr_t>(at), std::memory_order_release);
}

void releaseSlot(size_t slot) {
    guarded[slot].taken.store(false, std::memory_order_release);
}

} // namespace

namespace pages {

namespace {
// A region of at least a large page starts on a large page's boundary and ends on one, so that all of it
// may be large pages.
constexpr size_t LargePage = size_t(2) << 20;

size_t rounded(size_t bytes) {
    return bytes >= LargePage ? (bytes + LargePage - 1) & ~(LargePage - 1) : bytes;
}
} // namespace

void* take(size_t bytes) {
    size_t size = rounded(bytes);
    size_t slack = size >= LargePage ? LargePage : 0;
    void* at = ::mmap(nullptr, size + slack, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (at == MAP_FAILED)
        throw std::bad_alloc();
    if (slack) {
        auto begin = reinterpret_cast<uintptr_t>(at);
        uintptr_t aligned = (begin + LargePage - 1) & ~(LargePage - 1);
        if (aligned > begin)
            ::munmap(at, aligned - begin);
        if (aligned + size < begin + size + slack)
            ::munmap(reinterpret_cast<void*>(aligned + size), begin + slack - aligned);
        at = reinterpret_cast<void*>(aligned);
    }
    preferLargePages(at, size);
    return at;
}

void* takeFaultedIn(size_t bytes) {
    void* at = take(bytes);
    faultIn(at, bytes);
    return at;
}

void* grow(void* at, size_t from, size_t to) {
    // Copied, not remapped: the thread sanitizer does not see a remapping, and would take the pages that
    // are left and later handed out again for pages that another thread wrote.
    void* moved = take(to);
    std::memcpy(moved, at, from);
    giveBack(at, from);
    return moved;
}

void giveBack(void* at, size_t bytes) {
    ::munmap(at, rounded(bytes));
}

void release(void* at, size_t bytes) {
    ::madvise(at, bytes, MADV_DONTNEED); // a hint: memory kept is only memory
}

void readIn(const void* at, size_t bytes) {
#ifdef MADV_POPULATE_READ
    uintptr_t begin = reinterpret_cast<uintptr_t>(at) & ~uintptr_t(PageBytes - 1);
    ::madvise(reinterpret_cast<void*>(begin), reinterpret_cast<uintptr_t>(at) + bytes - begin,
              MADV_POPULATE_READ); // a hint: errors are harmless
#else
    (void)at;
    (void)bytes;
#endif
}

void faultIn(void* at, size_t bytes) {
#ifdef MADV_POPULATE_WRITE
    // The system counts a last page begun as whole. A hint: errors are harmless.
    ::madvise(at, bytes, MADV_POPULATE_WRITE);
#else
    (void)at;
    (void)bytes;
#endif
}

} // namespace pages

std::string instanceName(uint64_t number) {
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

void decodeStepString(std::string_view s, std::u16string& out) {
    // Most texts are plain ASCII without escapes: widened as they stand, in the pass that finds it out.
    out.resize(s.size());
    char16_t* wide = out.data();
    bool plain = true;
    for (size_t i = 0; i < s.size(); ++i) {
        auto c = uint8_t(s[i]);
        plain &= c < 0x80 && c != '\\' && c != '\'';
        wide[i] = char16_t(c);
    }
    if (plain)
        return;
    out.clear();
    out.reserve(s.size());
    size_t p = 0;
    while (p < s.size()) {
        char c = s[p];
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
}

// Where the values of parsed instances live: blocks that never move, so that a span handed out stays
// valid while later instances are parsed. The blocks of a file are numbered, so that an instance names its
// parameters by 32 bits: the block's number and the place in it.
// Blocks are handed out unfilled: the parser writes every value before it is read, and filling them first
// would write each twice.
// Blocks are pages of their own: given back whole when the file goes, and what is never written of the last
// block of each store takes no memory.
struct FreeValues {
    size_t bytes = 0;
    void operator()(Value* values) const { pages::giveBack(values, bytes); }
};
using ValueBlock = std::unique_ptr<Value, FreeValues>;

static ValueBlock unfilledValues(size_t count) {
    size_t bytes = pages::whole(count * sizeof(Value));
    return ValueBlock(static_cast<Value*>(pages::take(bytes)), FreeValues{bytes});
}

struct File::Blocks {
    // A block is one large page where the system gives them: its pages are then faulted in, cleared and
    // given back at once instead of 512 times (a fault per small page cost more than clearing it).
    static constexpr uint32_t Shift = 17;
    static constexpr size_t Size = size_t(1) << Shift;
    static constexpr uint32_t RowShift = 9;
    std::mutex mutex; // stores on several threads add blocks
    std::vector<ValueBlock> all;
    // Where each block is, by its number, in rows that never move: one thread finds a block while another
    // adds one.
    std::unique_ptr<Value*[]> rows[size_t(1) << (32 - Shift - RowShift)];
    Value* at(uint32_t block) const { return rows[block >> RowShift][block & ((1u << RowShift) - 1)]; }
};

class File::Store {
public:
    explicit Store(Blocks& blocks) : blocks_(blocks) {}
    Value* allocate(size_t count) {
        if (count > Blocks::Size) {
            large_.push_back(unfilledValues(count));
            return large_.back().get();
        }
        if (count > room_)
            fresh();
        Value* at = next_;
        next_ += count;
        room_ -= count;
        if (next_ > faulted_)
            faultAhead();
        return at;
    }
    // One value and its place, by which the file finds it again.
    uint32_t place(Value*& value) {
        if (room_ == 0)
            fresh();
        uint32_t at = block_ << Blocks::Shift | uint32_t(Blocks::Size - room_);
        if (next_ + 1 > faulted_)
            faultAhead();
        value = new (next_++) Value();
        --room_;
        return at + 1; // 0 names none
    }
    std::vector<Value> scratch; // the items of the lists being read, reused from instance to instance
    // The pages of the block past the last value, given back; they are faulted in again when written.
    void trim() {
        constexpr uintptr_t Page = 4096;
        uintptr_t from = (reinterpret_cast<uintptr_t>(next_) + Page - 1) & ~(Page - 1);
        uintptr_t to = reinterpret_cast<uintptr_t>(next_ + room_);
        if (!next_ || to <= from)
            return;
        pages::release(reinterpret_cast<void*>(from), to - from);
        faulted_ = std::min(faulted_, reinterpret_cast<Value*>(from));
    }

private:
    void fresh() {
        ValueBlock block = unfilledValues(Blocks::Size);
        std::lock_guard lock(blocks_.mutex);
        if (blocks_.all.size() >= (size_t(1) << (32 - Blocks::Shift)) - 1)
            throw std::length_error("too many parsed values");
        block_ = uint32_t(blocks_.all.size());
        auto& row = blocks_.rows[block_ >> Blocks::RowShift];
        if (!row)
            row = std::make_unique<Value*[]>(size_t(1) << Blocks::RowShift);
        row[block_ & ((1u << Blocks::RowShift) - 1)] = block.get();
        next_ = faulted_ = block.get();
        room_ = Blocks::Size;
        blocks_.all.push_back(std::move(block));
    }
    // The block's fresh pages are faulted in a few at once, ahead of the values written to them: a fault
    // for each page costs more than clearing it.
    void faultAhead() {
        constexpr size_t Step = (size_t(64) << 10) / sizeof(Value);
        Value* to = std::min(next_ + room_, std::max(next_, faulted_ + Step));
        pages::faultIn(faulted_, size_t(to - faulted_) * sizeof(Value));
        faulted_ = to;
    }
    Blocks& blocks_;
    std::vector<ValueBlock> large_; // lists longer than a block
    uint32_t block_ = 0;
    Value* next_ = nullptr;
    Value* faulted_ = nullptr; // up to where the block's pages are faulted in
    size_t room_ = 0;
};

// Parses the parameters of one instance or header entry: a text that ends before its ';'.
class Parser {
public:
    Parser(File::Store& store, const char* begin, const char* end)
        : store_(store), scratch_(store.scratch), p_(begin), end_(end) {}
    // Reads up to the ';' that ends the text, which ends no sooner than end.
    static Parser toSemicolon(File::Store& store, const char* begin, const char* end) {
        Parser parser(store, begin, end);
        parser.toSemicolon_ = true;
        return parser;
    }

    // The list that starts here; for a complex instance, the first part's list and the other parts after it.
    bool parameters(Value& out, bool complex);
    const std::string& error() const { return error_; }

private:
    void skipSpace();
    bool keyword(std::string_view& out);
    bool value(Value& out, int depth);
    bool list(Value& out, int depth);
    // The characters that `inside` takes, after the opening character and up to `close`.
    template <class Inside>
    bool delimited(Value& out, Kind kind, char close, Inside inside, bool mayBeEmpty, const char* error);
    bool atEnd() const { return p_ >= end_; }
    void failAtEnd(const char* otherwise) { error_ = atEnd() ? "unexpected end of the instance" : otherwise; }

    File::Store& store_;
    std::vector<Value>& scratch_;
    const char* p_;
    const char* end_;
    std::string error_;
    bool toSemicolon_ = false;
};

template <class Inside>
bool Parser::delimited(Value& out, Kind kind, char close, Inside inside, bool mayBeEmpty, const char* error) {
    const char* start = ++p_;
    while (p_ < end_ && inside(*p_))
        ++p_;
    if (p_ >= end_ || *p_ != close || (p_ == start && !mayBeEmpty)) {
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
    scratch_.resize(mark);
    out.kind = Kind::List;
    out.items = items;
    out.length = uint32_t(count);
    return true;
}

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
        if (ec != std::errc() || next == p_) {
            error_ = "bad instance reference";
            return false;
        }
        p_ = next;
        out.kind = Kind::Ref;
        return true;
    }
    case '\'': {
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
        return delimited(out, Kind::Enum, '.', isKeywordChar, false, "bad enumeration");
    case '"':
        return delimited(
            out, Kind::Binary, '"', [](char c) { return hexDigit(c) >= 0; }, true, "bad binary value");
    default:
        break;
    }
    if (c == '-' || c == '+' || (c >= '0' && c <= '9')) {
        const char* start = p_;
        if (*p_ == '+')
            ++p_;
        const char* digits = p_;
        bool real = false;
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
        Value* inner = store_.allocate(2);
        new (inner) Value();
        new (inner + 1) Value();
        inner[0].kind = Kind::Enum; // the name, read as an enumeration's
        inner[0].text = name.data();
        inner[0].length = uint32_t(name.size());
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
    if (toSemicolon_ ? atEnd() || *p_ != ';' : !atEnd()) {
        error_ = "expected ';'";
        return false;
    }
    return true;
}

#if defined(__SSE2__)
// The first of ';', '\'', '\n' and '/' (the bytes that end, quote, count or comment) at or after p.
static const char* nextSpecial(const char* p, const char* end) {
    const __m128i semicolon = _mm_set1_epi8(';'), quote = _mm_set1_epi8('\''), newline = _mm_set1_epi8('\n'),
                  slash = _mm_set1_epi8('/');
    for (; end - p >= 16; p += 16) {
        __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(c, semicolon), _mm_cmpeq_epi8(c, quote)),
                                   _mm_or_si128(_mm_cmpeq_epi8(c, newline), _mm_cmpeq_epi8(c, slash)));
        if (int mask = _mm_movemask_epi8(hit))
            return p + __builtin_ctz(unsigned(mask));
    }
    while (p < end && *p != ';' && *p != '\'' && *p != '\n' && *p != '/')
        ++p;
    return p;
}
#else
static const char* nextSpecial(const char* p, const char* end) {
    while (p < end && *p != ';' && *p != '\'' && *p != '\n' && *p != '/')
        ++p;
    return p;
}
#endif

#if defined(__SSE2__)
// The end of the name that starts at p: the first byte that is no letter, digit, '_' or '-'.
static const char* endOfKeyword(const char* p, const char* end) {
    auto within = [](__m128i c, char low, char high) {
        // low <= c <= high, for bytes below 0x80: bytes above compare negative and fall out.
        return _mm_andnot_si128(_mm_cmplt_epi8(c, _mm_set1_epi8(low)),
                                _mm_cmplt_epi8(c, _mm_set1_epi8(char(high + 1))));
    };
    for (; end - p >= 16; p += 16) {
        __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i name = _mm_or_si128(
            _mm_or_si128(within(c, 'A', 'Z'), within(c, 'a', 'z')),
            _mm_or_si128(within(c, '0', '9'), _mm_or_si128(_mm_cmpeq_epi8(c, _mm_set1_epi8('_')),
                                                           _mm_cmpeq_epi8(c, _mm_set1_epi8('-')))));
        if (unsigned other = ~unsigned(_mm_movemask_epi8(name)) & 0xFFFF)
            return p + __builtin_ctz(other);
    }
    while (p < end && isKeywordChar(*p))
        ++p;
    return p;
}
#else
static const char* endOfKeyword(const char* p, const char* end) {
    while (p < end && isKeywordChar(*p))
        ++p;
    return p;
}
#endif

// The ';' that ends the statement at p, past strings and comments, adding the line breaks before it to
// lines; null at the end.
static const char* statementEnd(const char* p, const char* end, uint32_t& lines) {
    for (;;) {
        p = nextSpecial(p, end);
        if (p >= end)
            return nullptr;
        char c = *p;
        if (c == ';')
            return p;
        if (c == '\n') {
            ++lines;
            ++p;
        } else if (c == '\'') {
            const char* q = closingQuote(p + 1, end);
            if (!q)
                return nullptr;
            lines += uint32_t(std::count(p + 1, q, '\n'));
            p = q + 1;
        } else if (p + 1 < end && p[1] == '*') {
            std::string_view rest(p + 2, size_t(end - p - 2));
            size_t close = rest.find("*/");
            const char* stop = close == std::string_view::npos ? end : p + 2 + close;
            lines += uint32_t(std::count(p + 2, stop, '\n'));
            p = close == std::string_view::npos ? end : stop + 2;
        } else {
            ++p;
        }
    }
}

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
                pages::faultIn(scratches.back()->instances_.data(),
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
        if (f_.mapped_) // the part's pages mapped at once, on the thread that reads them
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
        pages::faultIn(reinterpret_cast<char*>(f_.instances_.data()) + from, to - from);
    if (auto [from, to] = part.denseAhead; to > from)
        pages::faultIn(reinterpret_cast<char*>(f_.dense_.data()) + from, to - from);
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
    pages::faultIn(f_.blockLines_.data(), f_.blockLines_.size() * sizeof(uint32_t));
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
            if (f_.mapped_) // what is left to one pass, mapped at once: a fault per few pages costs more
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

File::File() : blocks_(std::make_unique<Blocks>()), store_(std::make_unique<Store>(*blocks_)) {}
File::~File() = default;
File::File(File&&) noexcept = default;
File& File::operator=(File&&) noexcept = default;

void File::Unmap::operator()(char* at) const {
    guarded[slot].begin.store(0, std::memory_order_release);
    ::munmap(at, size);
    releaseSlot(slot);
}

bool File::parse(std::string content, Parsing parsing) {
    *this = File();
    content_ = std::move(content);
    text_ = content_;
    return index(parsing);
}

bool File::index(Parsing parsing, const std::function<bool(std::string_view)>& parseNow) {
    bool ok = Indexer(*this, parsing, parseNow).run();
    if (parsing == Parsing::OnDemand && parseNow) {
        chosenTypes_.resize(typeNames_.size());
        for (size_t id = 0; id < typeNames_.size(); ++id)
            chosenTypes_[id] = parseNow(typeNames_[id]);
        // An instance of a name beyond the ids is listed whatever its name: the list cannot stand in.
        chosenComplete_ = typeNames_.size() < ManyTypes;
    }
    buildIndex();
    trimStores();
    return ok;
}

void File::trimStores() const {
    store_->trim();
    for (const std::unique_ptr<Store>& store : aheadStores_)
        store->trim();
}

namespace {
std::atomic<BeforeRead> beforeRead{nullptr};
} // namespace

void setBeforeRead(BeforeRead hook) {
    beforeRead.store(hook, std::memory_order_relaxed);
}

namespace {
int64_t nanoseconds(const struct timespec& t) {
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}
} // namespace

OpenedFile::OpenedFile(std::string path) : path_(std::move(path)) {
    fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat status {};
    if (fd_ >= 0 && ::fstat(fd_, &status) == 0) {
        size_ = int64_t(status.st_size);
        modified_ = nanoseconds(status.st_mtim);
        changed_ = nanoseconds(status.st_ctim);
        names_ = uint64_t(status.st_nlink);
    }
}

OpenedFile::~OpenedFile() {
    if (fd_ >= 0)
        ::close(fd_);
}

bool OpenedFile::unchanged() const {
    struct stat now {};
    return fd_ >= 0 && ::fstat(fd_, &now) == 0 && int64_t(now.st_size) == size_ &&
           nanoseconds(now.st_mtim) == modified_ &&
           (nanoseconds(now.st_ctim) == changed_ || uint64_t(now.st_nlink) != names_);
}

bool File::read(const std::string& path, Parsing parsing,
                const std::function<bool(std::string_view)>& parseNow) {
    return read(OpenedFile(path), parsing, parseNow);
}

bool File::read(const OpenedFile& opened, Parsing parsing,
                const std::function<bool(std::string_view)>& parseNow) {
    *this = File();
    const std::string& path = opened.path();
    int fd = opened.descriptor();
    struct stat status {};
    if (fd >= 0 && ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
        if (BeforeRead hook = beforeRead.load(std::memory_order_relaxed))
            hook(path);
        // Read into large pages where the system gives them: the first touch of each page of a mapped
        // file costs a fault, and large pages filled by the reads cost a few. Else mapped, not copied: a
        // copy into small pages costs clearing as many fresh pages as the file has, on top of the copying.
        // A mapped file that another program shortens meanwhile cannot take the host down: the lost pages
        // read as zeros and changed() tells.
        size_t size = size_t(status.st_size);
        if (size >= CopiedBytes && largePages()) {
            bool ok = readWhole(fd, size);
            return ok && index(parsing, parseNow);
        }
        size_t slot = guardSlot();
        void* at = slot < GuardSlots ? ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0) : MAP_FAILED;
        if (at != MAP_FAILED) {
            guard(slot, at, size);
            mapped_ = std::unique_ptr<char, Unmap>(static_cast<char*>(at), Unmap{size, slot});
            text_ = std::string_view(mapped_.get(), size);
            return index(parsing, parseNow);
        }
        if (slot < GuardSlots)
            releaseSlot(slot);
    }
    // No mapping to be had: the file held open is read.
    if (fd >= 0 && S_ISREG(status.st_mode)) {
        std::string content;
        char buffer[1 << 16];
        for (off_t at = 0;;) {
            ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            content.append(buffer, size_t(n));
            at += n;
        }
        return parse(std::move(content), parsing);
    }
    // Not a plain file: read it as a stream.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        problems_.push_back({0, "cannot open the file"});
        return false;
    }
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return parse(std::move(content), parsing);
}

bool File::readWhole(int fd, size_t size) {
    copied_ = std::unique_ptr<char, GiveBack>(static_cast<char*>(pages::take(size)), GiveBack{size});
    char* at = copied_.get();
    size_t count = (size + CopyPartBytes - 1) / CopyPartBytes;
    std::atomic<size_t> whole{size}; // what was read of the file before the first short read
    win::forEachTask(count, workers(), [&](size_t i, size_t) {
        size_t begin = i * CopyPartBytes, end = std::min(size, begin + CopyPartBytes);
        pages::faultIn(at + begin, end - begin);
        for (size_t p = begin; p < end;) {
            ssize_t n = ::pread(fd, at + p, end - p, off_t(p));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                size_t seen = whole.load(std::memory_order_relaxed);
                while (p < seen && !whole.compare_exchange_weak(seen, p, std::memory_order_relaxed)) {
                }
                break;
            }
            p += size_t(n);
        }
    });
    size_t read = whole.load();
    shortened_ = read < size;
    text_ = std::string_view(at, read);
    if (read == 0) {
        problems_.push_back({0, "cannot read the file"});
        return false;
    }
    return true;
}

bool File::changed() const {
    if (shortened_)
        return true;
    return mapped_ && guarded[mapped_.get_deleter().slot].lost.load(std::memory_order_acquire);
}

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
    if (instance.complex())
        p = std::min(skipBlank(p, end) + 1, end);
    return p < end && (isKeywordChar(*p) || *p == '!') ? p : skipBlank(p, end);
}

std::string_view File::nameOf(const Instance& instance) const {
    const char* start = nameStart(instance);
    const char* end = text_.data() + text_.size();
    return {start, size_t(endOfKeyword(start + (start < end && *start == '!'), end) - start)};
}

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

const Value& File::stored(uint32_t place) const {
    --place;
    return blocks_->at(place >> Blocks::Shift)[place & (Blocks::Size - 1)];
}

std::string File::parseInto(Store& store, Instance& instance) const {
    const char* end = text_.data() + text_.size();
    const char* text = nameStart(instance) + type(instance).size();
    Value* parameters = nullptr;
    uint32_t place = store.place(parameters);
    // A sound instance ends at the first ';' past its strings and comments, where the parser stops: it
    // need not be looked for first. A damaged one is read again up to that ';', for the error that
    // reading it alone gives.
    bool ok = Parser::toSemicolon(store, text, end).parameters(*parameters, instance.complex());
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
    std::atomic_ref(instance.state).store(Instance::State::Parsed, std::memory_order_release);
    return {};
}

void File::parseInstance(Instance& instance) const {
    std::string error = parseInto(*store_, instance);
    if (!error.empty()) {
        std::atomic_ref(instance.state).store(Instance::State::Damaged, std::memory_order_release);
        problems_.push_back(
            {line(instance),
             instanceName(number(instance)).append(": ").append(error).append(", instance skipped")});
    }
}

Vector<uint32_t> File::parseAhead(const std::vector<bool>& wanted, const std::vector<bool>& listed) const {
    // When every instance asked for was among those chosen while indexing, only those are gone through,
    // not the whole table.
    bool chosen = chosenComplete_;
    for (size_t id = 0; chosen && id < std::max(wanted.size(), listed.size()); ++id)
        chosen = !((id < wanted.size() && wanted[id]) || (id < listed.size() && listed[id])) ||
                 (id < chosenTypes_.size() && chosenTypes_[id]);
    size_t total = chosen ? chosen_.size() : instances_.size();
    size_t threads = workers();
    size_t count = std::max<size_t>(1, std::min<size_t>(threads * TasksPerThread, total / 4096));
    while (aheadStores_.size() < threads)
        aheadStores_.push_back(std::make_unique<Store>(*blocks_));
    // Each range of instances is parsed into the store of the thread that takes it, and listed apart.
    std::vector<Vector<uint32_t>> lists(count);
    win::forEachTask(count, threads, [&](size_t i, size_t worker) {
        Store& store = *aheadStores_[worker];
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
    for (const Vector<uint32_t>& list : lists)
        positions.insert(positions.end(), list.begin(), list.end());
    return positions;
}

bool File::sound(size_t position) const {
    Instance& instance = instances_[position];
    if (instance.state == Instance::State::Unparsed)
        parseInstance(instance);
    return instance.state == Instance::State::Parsed;
}

void File::freshDense() {
    dense_ = Table<uint32_t>(); // zeros: a failed attempt may have filled the last one
    dense_.resize(size_t(highestNumber_) + 1);
}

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
            if (!std::atomic_ref<uint32_t>(dense_[size_t(number(instances_[at]))])
                     .compare_exchange_strong(empty, uint32_t(at + 1), std::memory_order_relaxed))
                twice.store(true, std::memory_order_relaxed);
        }
    });
    return !twice.load();
}

bool File::indexAscending() {
    if (outOfOrder_.size() > instances_.size() / 16 || highestNumber_ >= dense_.capacity())
        return false; // not worth going round them, or numbers were left out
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

void File::buildIndex() {
    uint64_t highest = highestNumber_;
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
        if (compact)
            dense_[size_t(n)] = uint32_t(kept + 1);
        else
            sparse_[n] = uint32_t(kept);
        if (kept != at)
            instances_[kept] = i;
        ++kept;
    }
    instances_.resize(kept);
}

int64_t File::position(uint64_t number) const {
    if (!dense_.empty() || sparse_.empty()) {
        if (number >= dense_.size())
            return -1;
        return int64_t(dense_[size_t(number)]) - 1;
    }
    auto it = sparse_.find(number);
    return it == sparse_.end() ? -1 : int64_t(it->second);
}

} // namespace pelorin::step
