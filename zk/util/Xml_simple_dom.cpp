#include "zk/util/Xml_simple_dom.h"

#include "zk/util/Isfile.h"
#include "zk/util/Utf8_2_w1250.h"

#include "platform/win/Xml_text.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

Xml_encoding g_encoding = XML_ENC_UTF8;

const char* const kEncodingNames[] = {"none", "iso-8859-2", "utf-8"};

// The parser's states, numbered as the library numbers them.
enum State : uint8_t {
    NONE,
    TEXT,
    ENTITY,
    OPEN_TAG,
    CLOSE_TAG,
    START_TAG,
    ATTRIBUTE_LVALUE,
    ATTRIBUTE_EQUAL,
    ATTRIBUTE_RVALUE,
    QUOTE,
    IN_TAG,
    SINGLE_TAG,
    COMMENT,
    DONE,
    DOCTYPE,
    PRE,
    CDATA,
};

// What each byte is to the reader, as bits, so that a run is scanned with one look-up per byte.
enum Byte_class : uint8_t {
    SPACE = 1,               // the C library's white space; bytes above 127 are letters, never space
    ENDS_NAME = 2,           // '>' '/' 0 and space
    ENDS_ATTRIBUTE_NAME = 4, // '=' 0 and space
    ENDS_TEXT = 8,           // '<' '&' 0 and line ends
    ENDS_CLOSE_TAG = 16,     // '>' 0 and line ends
    ENDS_VALUE = 32,         // '&' '\t' 0 and line ends; the quote is checked apart
};

constexpr std::array<uint8_t, 256> kByteClass = [] {
    std::array<uint8_t, 256> t{};
    for (unsigned char c : {' ', '\t', '\n', '\v', '\f', '\r'})
        t[c] |= SPACE | ENDS_NAME | ENDS_ATTRIBUTE_NAME;
    for (unsigned char c : {'\n', '\r'})
        t[c] |= ENDS_TEXT | ENDS_CLOSE_TAG | ENDS_VALUE;
    t[0] |= ENDS_NAME | ENDS_ATTRIBUTE_NAME | ENDS_TEXT | ENDS_CLOSE_TAG | ENDS_VALUE;
    t['>'] |= ENDS_NAME | ENDS_CLOSE_TAG;
    t['/'] |= ENDS_NAME;
    t['='] |= ENDS_ATTRIBUTE_NAME;
    t['<'] |= ENDS_TEXT;
    t['&'] |= ENDS_TEXT | ENDS_VALUE;
    t['\t'] |= ENDS_VALUE;
    return t;
}();

inline bool is_space(int c) {
    return kByteClass[static_cast<unsigned char>(c)] & SPACE;
}

// Two texts of one length that read alike when case is ignored.
bool alike_ignoring_case(std::string_view a, std::string_view b) {
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x != y && std::tolower(x) != std::tolower(y))
            return false;
    }
    return true;
}

// Names are short: a loop beats a call of memcmp.
inline bool same_bytes(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

// Close tags mostly repeat their start tag's bytes exactly.
inline bool equals_ignoring_case(std::string_view a, std::string_view b) {
    return same_bytes(a, b) || (a.size() == b.size() && alike_ignoring_case(a, b));
}

// Where the runs of each state end: the bytes that state treats one by one. Each set holds '\n' and '\r',
// so a run never passes a line end.
template <uint8_t Class> struct Ends {
    bool operator()(unsigned char b) const { return kByteClass[b] & Class; }
};
constexpr Ends<ENDS_NAME> ends_name;
constexpr Ends<ENDS_ATTRIBUTE_NAME> ends_attribute_name;
constexpr Ends<ENDS_TEXT> ends_text;
constexpr Ends<ENDS_CLOSE_TAG> ends_close_tag;

// Up to 16 bytes compared at once where the target has SSE2 (every x86-64 does).
#if defined(__SSE2__)
inline __m128i bytes_equal(__m128i v, char b) {
    return _mm_cmpeq_epi8(v, _mm_set1_epi8(b));
}

// From the mask of the stops among the 16 bytes at p: p moved to the first stop, or past the 16 bytes
// when none is among them (answers false then). A byte above 127 passed over sets 0x80 in high.
inline bool first_stop(const unsigned char*& p, __m128i v, unsigned stops, uint8_t& high) {
    const unsigned tops = unsigned(_mm_movemask_epi8(v));
    if (stops) {
        const int k = std::countr_zero(stops);
        if (tops & ((1u << k) - 1))
            high |= 0x80;
        p += k;
        return true;
    }
    if (tops)
        high |= 0x80;
    p += 16;
    return false;
}
#endif

// The end of a run of text: the first '<', '&', NUL or line end from p on, or the end. A byte above 127
// passed over sets 0x80 in high. Texts run long: many bytes are looked at together as long as none of
// them ends the run.
inline const unsigned char* end_of_text(const unsigned char* p, const unsigned char* end, uint8_t& high) {
#if defined(__SSE2__)
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i s = _mm_or_si128(
            _mm_or_si128(bytes_equal(v, '<'), bytes_equal(v, '&')),
            _mm_or_si128(_mm_or_si128(bytes_equal(v, 0), bytes_equal(v, '\n')), bytes_equal(v, '\r')));
        if (first_stop(p, v, unsigned(_mm_movemask_epi8(s)), high))
            return p;
    }
#else
    constexpr uint64_t ones = 0x0101010101010101ull, tops = 0x8080808080808080ull;
    auto has_zero = [](uint64_t x) {
        return (x - ones) & ~x & tops;
    };
    uint64_t bits = 0;
    while (end - p >= 8) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        if (has_zero(w) | has_zero(w ^ (ones * '<')) | has_zero(w ^ (ones * '&')) |
            has_zero(w ^ (ones * '\n')) | has_zero(w ^ (ones * '\r')))
            break;
        bits |= w;
        p += 8;
    }
    if (bits & tops)
        high |= 0x80;
#endif
    while (p != end && !(kByteClass[*p] & ENDS_TEXT))
        high |= *p++;
    return p;
}

// The end of an attribute's value: the first quote, '&', tab, NUL or line end from p on, or the end. A
// byte above 127 passed over sets 0x80 in high.
inline const unsigned char* end_of_value(const unsigned char* p, const unsigned char* end,
                                         unsigned char quote, uint8_t& high) {
#if defined(__SSE2__)
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i s = _mm_or_si128(
            _mm_or_si128(_mm_or_si128(bytes_equal(v, char(quote)), bytes_equal(v, '&')),
                         bytes_equal(v, '\t')),
            _mm_or_si128(_mm_or_si128(bytes_equal(v, 0), bytes_equal(v, '\n')), bytes_equal(v, '\r')));
        if (first_stop(p, v, unsigned(_mm_movemask_epi8(s)), high))
            return p;
    }
#endif
    while (p != end && !(kByteClass[*p] & ENDS_VALUE) && *p != quote)
        high |= *p++;
    return p;
}

// Most runs, names and values the reader copies are a few bytes: a call costs more than the copy, and
// two overlapping words cover any length from 4 to 16.
inline void copy_bytes(char* to, const char* from, size_t n) {
    if (n > 16) {
        std::memcpy(to, from, n);
    } else if (n >= 8) {
        uint64_t a, b;
        std::memcpy(&a, from, 8);
        std::memcpy(&b, from + n - 8, 8);
        std::memcpy(to, &a, 8);
        std::memcpy(to + n - 8, &b, 8);
    } else if (n >= 4) {
        uint32_t a, b;
        std::memcpy(&a, from, 4);
        std::memcpy(&b, from + n - 4, 4);
        std::memcpy(to, &a, 4);
        std::memcpy(to + n - 4, &b, 4);
    } else {
        for (size_t i = 0; i < n; ++i)
            to[i] = from[i];
    }
}

// The reader's scratch text: it appends a run or a byte many times per element, without the checks and
// calls that std::string makes for each.
class Scratch {
public:
    Scratch() : data_(new char[256]), capacity_(256) {}
    void append(const char* text, size_t n) {
        uint8_t high = 0;
        for (size_t i = 0; i < n; ++i)
            high |= static_cast<uint8_t>(text[i]);
        append(text, n, high);
    }
    // Appends bytes whose bits, or-ed together, the caller has already gathered.
    void append(const char* text, size_t n, uint8_t high) {
        high_ |= high;
        if (n > capacity_ - size_)
            grow(n);
        char* to = data_.get() + size_;
        size_ += n;
        copy_bytes(to, text, n);
    }
    Scratch& operator+=(char c) {
        if (size_ == capacity_)
            grow(1);
        data_[size_++] = c;
        high_ |= static_cast<uint8_t>(c);
        return *this;
    }
    Scratch& operator+=(std::string_view text) {
        append(text.data(), text.size());
        return *this;
    }
    void clear() {
        size_ = 0;
        high_ = 0;
    }
    // Whether a byte above 127 came in since the last clear or forget_high.
    bool has_high() const { return high_ & 0x80; }
    void forget_high() { high_ = 0; }
    void shrink(size_t n) { size_ = std::min(size_, n); }
    char* data() { return data_.get(); }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // The first byte, 0 when empty.
    char first() const { return size_ ? data_[0] : 0; }
    std::string_view view() const { return {data_.get(), size_}; }
    operator std::string_view() const { return view(); }

private:
    void grow(size_t n) {
        size_t capacity = std::max(capacity_ * 2, size_ + n);
        std::unique_ptr<char[]> grown(new char[capacity]);
        std::memcpy(grown.get(), data_.get(), size_);
        data_ = std::move(grown);
        capacity_ = capacity;
    }
    std::unique_ptr<char[]> data_;
    size_t size_ = 0;
    size_t capacity_;
    uint8_t high_ = 0; // the bits of the bytes appended since the last clear or forget_high
};

// The parser's pending states, shared by every level; a level cuts back to where it began. The size is
// kept apart from the vector, so that cutting back is one store, not a call that moves the (empty) tail.
class State_stack {
public:
    size_t size() const { return size_; }
    void push_back(State s) {
        if (size_ == states_.size())
            states_.push_back(s);
        else
            states_[size_] = s;
        ++size_;
    }
    State back() const { return states_[size_ - 1]; }
    void pop_back() { --size_; }
    void resize(size_t n) { size_ = std::min(size_, n); }

private:
    std::vector<State> states_;
    size_t size_ = 0;
};

const char* skip_blanks(const char* text) {
    while (*text && is_space(static_cast<unsigned char>(*text)))
        ++text;
    return text;
}

} // namespace

Xml_encoding xml_encoding() {
    return g_encoding;
}

void set_xml_encoding(Xml_encoding kind) {
    g_encoding = kind;
}

const char* xml_encoding_name(Xml_encoding kind) {
    return kEncodingNames[std::clamp(int(kind), 0, 2)];
}

int xml_to_int(const char* text) {
    if (!text)
        return 0;
    text = skip_blanks(text);
    if (*text == '+')
        ++text;
    long long value = 0;
    auto [end, ec] = std::from_chars(text, text + std::strlen(text), value);
    if (ec == std::errc::result_out_of_range)
        return *text == '-' ? INT32_MIN : INT32_MAX;
    if (ec != std::errc())
        return 0;
    return int(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

double xml_to_double(const char* text) {
    if (!text)
        return 0;
    text = skip_blanks(text);
    if (*text == '+')
        ++text;
    double value = 0;
    auto [end, ec] = std::from_chars(text, text + std::strlen(text), value);
    return ec == std::errc() ? value : 0;
}

// ---- nodes

void* Xml_storage::refill(size_t size, size_t align) {
    constexpr size_t kChunk = 64 * 1024;
    if (size + align > kChunk / 8)
        return allocate(size, align);
    next_ = static_cast<char*>(allocate(kChunk, alignof(std::max_align_t)));
    end_ = next_ + kChunk;
    return take(size, align);
}

void* Xml_Tree_Node::operator new(size_t size) {
    void* node = std::malloc(size);
    if (!node)
        zk_out_of_memory();
    return node;
}

void* Xml_Tree_Node::operator new(size_t size, Xml_storage& storage) {
    // Packed at the node's own alignment: a document has a node per element, and its memory is most of
    // what reading costs.
    void* node = storage.take(size, alignof(Xml_Tree_Node));
    ++storage.live_nodes;
    return node;
}

// GCC pairs the free() below with the class's operator new once both are inlined, and warns; the block
// did come from malloc, in operator new above.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void Xml_Tree_Node::operator delete(Xml_Tree_Node* node, std::destroying_delete_t) {
    // Whether the memory is the heap's is known only while the node lives.
    const bool on_heap = node->storage_ == nullptr;
    node->~Xml_Tree_Node();
    if (on_heap)
        std::free(node);
}

void Xml_Tree_Node::operator delete(void* node) {
    std::free(node);
}
#pragma GCC diagnostic pop

void Xml_Tree_Node::operator delete(void* node, Xml_storage& storage) {
    // Only reached when the constructor throws: the node never lived.
    if (node)
        --storage.live_nodes;
}

Xml_storage* Xml_Tree_Node::storage() const {
    return storage_;
}

char* Xml_Tree_Node::copy(std::string_view text) const {
    if (text.empty())
        return nullptr;
    Xml_storage* s = storage();
    char* p = static_cast<char*>(s ? s->take(text.size() + 1, 1) : zk_realloc(nullptr, text.size() + 1));
    copy_bytes(p, text.data(), text.size());
    p[text.size()] = 0;
    return p;
}

void Xml_Tree_Node::release(char* text) const {
    if (!storage())
        std::free(text);
}

Xml_Tree_Node::~Xml_Tree_Node() {
    if (Xml_storage* s = storage()) {
        --s->live_nodes;
        return; // the tree's storage goes as a whole
    }
    clear();
}

const Xml_Tree* Xml_Tree_Node::xml_tree() const {
    return static_cast<const Xml_Tree*>(tree);
}

void Xml_Tree_Node::set_name(std::string_view name) {
    release(own_name_);
    own_name_ = nullptr;
    name_id_ = xml_tree() ? xml_tree()->find_name(name) : -1;
    if (name_id_ < 0)
        own_name_ = copy(name);
}

const char* Xml_Tree_Node::get_name() const {
    if (name_id_ >= 0 && xml_tree() && name_id_ < xml_tree()->name_count())
        return xml_tree()->name_at(name_id_).c_str();
    return own_name_;
}

void Xml_Tree_Node::set_converted_text(std::string_view text) {
    release(text_);
    text_ = copy(text);
}

void Xml_Tree_Node::append_converted_text(std::string_view text) {
    if (!text_)
        return set_converted_text(text);
    std::string joined = std::string(text_) + std::string(text);
    set_converted_text(joined);
}

void Xml_Tree_Node::set_text(std::string_view text) {
    std::string converted(text);
    convert_encoding(converted, g_encoding);
    set_converted_text(converted);
}

void Xml_Tree_Node::add_converted_attribute(int32_t name_id, std::string_view name, std::string_view value) {
    if (attribute_count_ == attribute_capacity_) {
        int32_t room = attribute_capacity_ ? attribute_capacity_ * 2 : 2;
        Xml_storage* s = storage();
        size_t bytes = sizeof(ATTRIB) * size_t(room);
        auto* grown = static_cast<ATTRIB*>(s ? s->take(bytes, alignof(ATTRIB)) : zk_realloc(nullptr, bytes));
        if (attribute_count_)
            std::memcpy(static_cast<void*>(grown), attributes_, sizeof(ATTRIB) * size_t(attribute_count_));
        if (!s)
            std::free(attributes_);
        attributes_ = grown;
        attribute_capacity_ = room;
    }
    ATTRIB& a = attributes_[attribute_count_++];
    a.name_id = name_id;
    a.own_name = name_id < 0 ? copy(name) : nullptr;
    a.value = copy(value);
}

void Xml_Tree_Node::add_attribute(std::string_view name, std::string_view value) {
    std::string converted(value);
    convert_encoding(converted, g_encoding);
    add_converted_attribute(xml_tree() ? xml_tree()->find_name(name) : -1, name, converted);
}

const char* Xml_Tree_Node::attribute_name(int i) const {
    const ATTRIB& a = attributes_[i];
    if (a.name_id >= 0 && xml_tree() && a.name_id < xml_tree()->name_count())
        return xml_tree()->name_at(a.name_id).c_str();
    return a.own_name ? a.own_name : "";
}

const char* Xml_Tree_Node::get_attribute(std::string_view name) const {
    for (int i = 0; i < attribute_count_; ++i)
        if (attribute_name(i) == name)
            return attributes_[i].value ? attributes_[i].value : "";
    return nullptr;
}

int Xml_Tree_Node::get_integer_attribute(std::string_view name, int fallback) const {
    const char* value = get_attribute(name);
    return value ? xml_to_int(value) : fallback;
}

void Xml_Tree_Node::clear() {
    for (int i = 0; i < attribute_count_; ++i) {
        release(attributes_[i].own_name);
        release(attributes_[i].value);
    }
    if (!storage())
        std::free(attributes_);
    attributes_ = nullptr;
    attribute_count_ = attribute_capacity_ = 0;
    release(own_name_);
    release(text_);
    own_name_ = text_ = nullptr;
    name_id_ = -1;
}

// ---- tree

Xml_Tree::Xml_Tree(const std::vector<std::string>& names) : names_(names), sorted_(names.size()) {
    for (size_t i = 0; i < sorted_.size(); ++i)
        sorted_[i] = int32_t(i);
    std::sort(sorted_.begin(), sorted_.end(),
              [&](int32_t a, int32_t b) { return names_[size_t(a)] < names_[size_t(b)]; });
    for (size_t i = 0; i < names_.size(); ++i) {
        if (names_[i].empty())
            continue;
        auto first = static_cast<unsigned char>(names_[i][0]);
        first_bytes_[first] = true;
        if (i < 32)
            first_byte_ids_[first] |= uint32_t(1) << i;
    }
}

Xml_Tree::~Xml_Tree() {
    // Nodes the reader made own nothing outside the tree's storage, which goes as a whole. When the
    // tree holds exactly those nodes, nothing needs deleting one by one.
    if (update_count == 0 && count == storage_.live_nodes) {
        first_root = nullptr;
        return;
    }
    update_count = 1;
    clear();
}

int32_t Xml_Tree::find_name(std::string_view name) const {
    // A document type has a handful of names: a scan by length and first byte beats a search.
    if (name.empty() || !first_bytes_[static_cast<unsigned char>(name[0])])
        return -1;
    if (names_.size() <= 32) {
        for (uint32_t ids = first_byte_ids_[static_cast<unsigned char>(name[0])]; ids; ids &= ids - 1) {
            int i = std::countr_zero(ids);
            if (same_bytes(names_[size_t(i)], name))
                return i;
        }
        return -1;
    }
    auto it = std::lower_bound(sorted_.begin(), sorted_.end(), name,
                               [&](int32_t id, std::string_view n) { return names_[size_t(id)] < n; });
    return it != sorted_.end() && names_[size_t(*it)] == name ? *it : -1;
}

// ---- parser

class Xml_Parser {
public:
    Xml_Parser(Xml_Tree& tree, const char* data, size_t length)
        : tree_(tree), begin_(reinterpret_cast<const unsigned char*>(data)), pos_(begin_),
          end_(pos_ + length) {}

    void parse() { element(nullptr, 0, -1); }

    // Hands the attributes read so far to their element; also after an error, so that what was read
    // stays in the tree.
    void flush_attributes() {
        if (!tag_node_)
            return;
        Xml_Tree_Node& node = *tag_node_;
        size_t total = size_t(node.attribute_count_) + tag_attributes_.size();
        auto* all = static_cast<ATTRIB*>(node.storage()->take(sizeof(ATTRIB) * total, alignof(ATTRIB)));
        if (node.attribute_count_)
            std::memcpy(static_cast<void*>(all), node.attributes_,
                        sizeof(ATTRIB) * size_t(node.attribute_count_));
        // A tag has a few attributes, just stored: copied field by field, as they were stored, so that
        // the loads take the stores' bytes at once.
        ATTRIB* to = all + node.attribute_count_;
        for (const ATTRIB& a : tag_attributes_) {
            to->own_name = a.own_name;
            to->name_id = a.name_id;
            to->value = a.value;
            ++to;
        }
        node.attributes_ = all;
        node.attribute_count_ = node.attribute_capacity_ = int32_t(total);
        tag_node_ = nullptr;
        tag_attributes_.clear();
    }

private:
    enum Result { COMPLETE, SKIPPED };

    // Reads one element; a child starts with the byte after its '<', which its parent has read.
    Result element(Xml_Tree_Node* parent, int level, int first);
    // What fast_element answers when it has read the whole element.
    static constexpr int kComplete = -2;
    int fast_element(Xml_Tree_Node& node, int first, int level, std::string_view& tag_name, State& state,
                     bool& had_child);
    // Reads the rest of an element by its states, from the state the reading stands in and its next byte;
    // base is where its pending states begin.
    Result element_by_state(Xml_Tree_Node* parent, Xml_Tree_Node* node, int level, size_t base, State state,
                            int c, std::string_view tag_name, bool had_child);

    // Where a start tag read straight from the input left off: not begun, open after its '>', closed
    // by its "/>", or handed back to the states in the tag or in a quoted value.
    enum Tag { NOT_TAKEN, OPENED, CLOSED, IN_ATTRIBUTES, IN_VALUE };
    Tag start_tag(Xml_Tree_Node& node, std::string_view& tag_name);
    static std::string_view bytes(const unsigned char* from, const unsigned char* to) {
        return {reinterpret_cast<const char*>(from), size_t(to - from)};
    }
    // A zero-terminated copy in the tree's storage, where the reader's nodes keep theirs; null for an empty
    // text. Inline, as the node's copy is not: a document has several per element.
    char* keep(std::string_view text) {
        if (text.empty())
            return nullptr;
        auto* p = static_cast<char*>(tree_.storage().take(text.size() + 1, 1));
        copy_bytes(p, text.data(), text.size());
        p[text.size()] = 0;
        return p;
    }
    // A text that starts with the byte just read and runs to the next '<' is the element's whole text
    // when none came before: stored at once, and true. Otherwise nothing is taken.
    bool take_whole_text(Xml_Tree_Node& node) {
        if (node.text_ || !buf_.empty())
            return false;
        const unsigned char* const start = pos_ - 1;
        uint8_t high = 0;
        const unsigned char* p = end_of_text(start, end_, high);
        if (p == end_ || *p != '<')
            return false;
        pos_ = p;
        if (high & 0x80) {
            buf_.append(reinterpret_cast<const char*>(start), size_t(p - start), high);
            node.text_ = keep(converted());
            clear_buffer();
        } else {
            node.text_ = keep(bytes(start, p));
        }
        return true;
    }
    // The close tag of the element whose name is given, when it follows at once exactly as written in
    // the start tag: taken, and true. Otherwise nothing is taken.
    bool take_own_close_tag(std::string_view tag_name) {
        size_t n = tag_name.size();
        if (size_t(end_ - pos_) < n + 2 || pos_[0] != '/' || pos_[n + 1] != '>' ||
            !same_bytes(bytes(pos_ + 1, pos_ + 1 + n), tag_name))
            return false;
        pos_ += n + 2;
        return true;
    }

    int read() {
        while (pos_ != end_) {
            unsigned char c = *pos_++;
            if (c != '\r')
                return c;
        }
        return -1;
    }
    // Takes the run of bytes up to the next one of the stops straight into the buffer.
    template <class IsStop> void take_run(IsStop is_stop) {
        // A local cursor: the compiler would store the member back after every byte.
        const unsigned char* const start = pos_;
        const unsigned char* p = start;
        uint8_t high = 0; // gathered here, so that converting need not look at the bytes again
        while (p != end_ && !is_stop(*p))
            high |= *p++;
        pos_ = p;
        buf_.append(reinterpret_cast<const char*>(start), size_t(p - start), high);
    }
    // Passes over bytes the current state ignores.
    template <class Skip> void skip_while(Skip skip) {
        const unsigned char* p = pos_;
        while (p != end_ && skip(*p))
            ++p;
        pos_ = p;
    }
    // Puts the byte just read and the run after it with one append: the byte goes back to the input,
    // unless it is a stop (so never a line end).
    template <class IsStop> void put_run(int c, IsStop is_stop) {
        if (!is_stop(static_cast<unsigned char>(c)))
            --pos_;
        else {
            put(c);
        }
        take_run(is_stop);
    }
    // After a '<': a '/' that follows at once is taken with the close tag's name, as the start-tag state
    // would take them.
    bool take_close_tag() {
        if (pos_ == end_ || *pos_ != '/')
            return false;
        ++pos_;
        take_run(ends_close_tag);
        return true;
    }
    // Takes the value of an attribute up to the byte its quote state treats one by one.
    void take_value_run() {
        const char q = quote_;
        take_run([q](unsigned char b) { return (kByteClass[b] & ENDS_VALUE) || b == q; });
    }
    void put(int c) {
        if (c != 0)
            buf_ += char(c);
    }
    // The line and column of the read position, counted from 0 for messages only, so that reading need
    // not count them: line ends before it, and the bytes after the last one other than carriage returns.
    std::pair<int, int> where() const {
        int line = 0, column = 0;
        for (const unsigned char* p = begin_; p != pos_; ++p) {
            if (*p == '\n') {
                ++line;
                column = 0;
            } else if (*p != '\r') {
                ++column;
            }
        }
        return {line, column};
    }
    [[noreturn]] void fail(const char* format) {
        char message[160];
        auto [line, column] = where();
        std::snprintf(message, sizeof message, format, line, column);
        throw Xml_Exception(message);
    }
    [[noreturn]] void fail_tag(const char* name) {
        auto [line, column] = where();
        std::string message(std::strlen(name) + 80, '\0');
        int n = std::snprintf(message.data(), message.size(),
                              "Expected > for tag <%s/> near line %d, column %d\n", name, line, column);
        message.resize(size_t(std::max(n, 0)));
        throw Xml_Exception(message);
    }
    // The buffer, converted from the document's encoding where not done yet.
    std::string_view converted() {
        // Plain ASCII reads the same in every encoding the reader knows.
        if (buf_.has_high())
            buf_.shrink(converted_ +
                        convert_encoding(buf_.data() + converted_, buf_.size() - converted_, g_encoding));
        mark_converted();
        return buf_;
    }
    void mark_converted() {
        converted_ = buf_.size();
        buf_.forget_high();
    }
    void clear_buffer() {
        buf_.clear();
        converted_ = 0;
    }
    void entity_into_buffer();
    // A tag or attribute name: its index position, or a copy stored once per document, since elements
    // repeat their names. Looked up in the index only when first seen.
    struct Name {
        std::string_view text; // the index's name or the stored copy
        int32_t id = -1;
        char* own = nullptr;
        bool known = false;
    };
    const Name& name_of(Xml_Tree_Node& node, std::string_view name) {
        if (name.empty())
            return no_name_;
        size_t key = static_cast<unsigned char>(name[0]) * 7u + static_cast<unsigned char>(name.back()) * 3u +
                     name.size();
        Name& slot = names_[key % names_.size()];
        if (!slot.known || !same_bytes(slot.text, name)) {
            slot.id = tree_.find_name(name);
            slot.own = slot.id < 0 ? node.copy(name) : nullptr;
            slot.text = slot.own ? std::string_view(slot.own) : std::string_view(tree_.name_at(slot.id));
            slot.known = true;
        }
        return slot;
    }
    // Names the node and answers its name.
    std::string_view set_name(Xml_Tree_Node& node, std::string_view name) {
        const Name& n = name_of(node, name);
        node.name_id_ = n.id;
        node.own_name_ = n.own;
        return n.text;
    }

    Xml_Tree& tree_;
    const unsigned char* const begin_;
    const unsigned char* pos_;
    const unsigned char* end_;
    // The attributes of the tag being read, kept here until it ends so that each element's list is
    // allocated once and at its exact size.
    std::array<Name, 64> names_{};
    const Name no_name_{};
    Xml_Tree_Node* tag_node_ = nullptr;
    std::vector<ATTRIB> tag_attributes_;
    State_stack stack_;
    Scratch buf_;
    size_t converted_ = 0; // bytes of buf_ already in the library's code page
    std::string entity_;
    Name attribute_name_; // of the attribute whose value is being read
    char quote_ = '"';
};

// Most tags are a name, attributes whose quoted values hold no entity, tab or line end, and '>' or "/>".
// Those are read here from the input, without the scratch buffer and a state per byte. At the first
// byte that is anything else the states take over, from where they would stand on reaching it; what
// they then read is what they would have read from the tag's start.
Xml_Parser::Tag Xml_Parser::start_tag(Xml_Tree_Node& node, std::string_view& tag_name) {
    const unsigned char* const name = pos_ - 1; // the byte just read
    if (ends_name(*name) || *name == '!' || !buf_.empty())
        return NOT_TAKEN;
    const unsigned char* p = pos_;
    while (p != end_ && !ends_name(*p))
        ++p;
    // A carriage return would be dropped by the reading, a NUL kept out of the name: the states see to
    // them.
    if (p == end_ || *p == 0 || *p == '\r' || (*p == '/' && (p + 1 == end_ || p[1] != '>')))
        return NOT_TAKEN;
    tag_name = set_name(node, bytes(name, p));
    for (;;) {
        if (*p == '>') {
            flush_attributes();
            pos_ = p + 1;
            return OPENED;
        }
        if (*p == '/') {
            if (p + 1 == end_ || p[1] != '>') {
                pos_ = p;
                return IN_ATTRIBUTES;
            }
            flush_attributes();
            pos_ = p + 2;
            return CLOSED;
        }
        while (p != end_ && is_space(*p))
            ++p;
        pos_ = p;
        if (p == end_ || *p == '?' || ends_attribute_name(*p))
            return IN_ATTRIBUTES;
        if (*p == '>' || *p == '/')
            continue;
        const unsigned char* n = p;
        while (n != end_ && !ends_attribute_name(*n))
            ++n;
        if (n == end_ || *n != '=' || n + 1 == end_ || (n[1] != '"' && n[1] != '\''))
            return IN_ATTRIBUTES;
        const unsigned char quote = n[1];
        const unsigned char* const value = n + 2;
        uint8_t high = 0;
        const unsigned char* e = end_of_value(value, end_, quote, high);
        attribute_name_ = name_of(node, bytes(p, n));
        if (e == end_ || *e != quote) {
            quote_ = char(quote);
            buf_.append(reinterpret_cast<const char*>(value), size_t(e - value), high);
            pos_ = e;
            return IN_VALUE;
        }
        tag_node_ = &node;
        if (high & 0x80) {
            buf_.append(reinterpret_cast<const char*>(value), size_t(e - value), high);
            tag_attributes_.push_back({attribute_name_.own, attribute_name_.id, keep(converted())});
            clear_buffer();
        } else {
            tag_attributes_.push_back({attribute_name_.own, attribute_name_.id, keep(bytes(value, e))});
        }
        p = e + 1;
        while (p != end_ && is_space(*p))
            ++p;
        if (p == end_) {
            pos_ = p;
            return IN_ATTRIBUTES;
        }
    }
}

void Xml_Parser::entity_into_buffer() {
    char c = 0;
    if (equals_ignoring_case(entity_, "lt"))
        c = '<';
    else if (equals_ignoring_case(entity_, "gt"))
        c = '>';
    else if (equals_ignoring_case(entity_, "amp"))
        c = '&';
    else if (equals_ignoring_case(entity_, "quot"))
        c = '"';
    else if (equals_ignoring_case(entity_, "apos"))
        c = '\'';
    else if (!entity_.empty() && entity_[0] == '#') {
        // A character reference names a code point; it becomes the code page's letter, or "?".
        long long cp = 0;
        if (entity_.size() > 1 && (entity_[1] == 'x' || entity_[1] == 'X')) {
            const char* digits = entity_.c_str() + 2;
            auto [end, ec] = std::from_chars(digits, entity_.c_str() + entity_.size(), cp, 16);
            if (ec != std::errc())
                cp = ec == std::errc::result_out_of_range ? -1 : 0;
        } else {
            cp = xml_to_int(entity_.c_str() + 1);
        }
        if (cp == 0)
            return;
        char b = cp > 0 && cp <= 0x10FFFF ? cp1250_from_code_point(char32_t(cp)) : 0;
        c = b ? b : '?';
        converted(); // the byte is already in the code page: convert what is before it first
        buf_ += c;
        mark_converted();
        return;
    } else {
        auto [line, column] = where();
        std::string message(entity_.size() + 80, '\0');
        int n = std::snprintf(message.data(), message.size(), "Unknown entity: %s; near line %d, column %d\n",
                              entity_.c_str(), line, column);
        message.resize(size_t(std::max(n, 0)));
        throw Xml_Exception(message);
    }
    buf_ += c;
}

// Most elements are a start tag that start_tag reads, then blanks or one text with nothing to decode, child
// elements and their own close tag exactly as opened. Those are read here, without a state per byte. At
// anything else the states take over where they would stand: this answers the state and the byte they
// go on with, or kComplete when the element is read. The state machine's stack holds the TEXT that the
// start tag pushed.
int Xml_Parser::fast_element(Xml_Tree_Node& node, int first, int level, std::string_view& tag_name,
                             State& state, bool& had_child) {
    switch (start_tag(node, tag_name)) {
    case NOT_TAKEN:
        return first;
    case CLOSED:
        return kComplete;
    case IN_ATTRIBUTES:
        state = IN_TAG;
        return read();
    case IN_VALUE:
        state = QUOTE;
        return read();
    case OPENED:
        break;
    }
    stack_.pop_back();
    state = TEXT;
    for (;;) {
        // Before the first child the text state passes over blanks; after it, everything up to a '<'
        // is dropped.
        const unsigned char* p = pos_;
        if (had_child) {
            while (p != end_ && *p != '<')
                ++p;
        } else {
            while (p != end_ && is_space(*p))
                ++p;
        }
        pos_ = p;
        if (p == end_)
            return read();
        if (*p != '<') {
            ++pos_;
            if (!take_whole_text(node))
                return *p;
        }
        ++pos_; // the '<'
        if (take_own_close_tag(tag_name))
            return kComplete;
        if (pos_ == end_ || ends_name(*pos_) || *pos_ == '!' || *pos_ == '?') {
            if (had_child)
                state = PRE;
            return '<';
        }
        const int c = *pos_++;
        const Result r = element(&node, level + 1, c);
        clear_buffer();
        if (r == SKIPPED && !had_child)
            continue;
        had_child = true;
    }
}

Xml_Parser::Result Xml_Parser::element(Xml_Tree_Node* parent, int level, int first) {
    if (level >= Xml_Tree::kMaxDepth)
        fail("Elements nest too deep near line %d, column %d\n");
    auto* node = new (tree_.storage()) Xml_Tree_Node;
    node->storage_ = &tree_.storage();
    if (parent) {
        // A new leaf goes last: the tree's general append walks a chain of siblings and subtrees.
        node->parent = parent;
        node->prev = parent->last_child;
        if (parent->last_child)
            parent->last_child->next = node;
        else
            parent->first_child = node;
        parent->last_child = node;
        node->depth = uint16_t(parent->depth + 1);
        node->tree = parent->tree;
        if (node->tree)
            ++node->tree->count;
    } else
        tree_.add_root(node);

    const size_t base = stack_.size();
    State state = PRE;
    std::string_view tag_name; // the node's name, for its close tag
    bool had_child = false;
    clear_buffer();
    int c = first;
    if (first < 0) {
        c = read();
    } else {
        stack_.push_back(TEXT);
        state = START_TAG;
        if (first != '/' && first != '?')
            c = fast_element(*node, first, level, tag_name, state, had_child);
        if (c == kComplete) {
            stack_.resize(base);
            clear_buffer();
            return COMPLETE;
        }
    }
    return element_by_state(parent, node, level, base, state, c, tag_name, had_child);
}

// The state machine, from the state and the byte given on: one pass per byte.
Xml_Parser::Result Xml_Parser::element_by_state(Xml_Tree_Node* parent, Xml_Tree_Node* node, int level,
                                                size_t base, State state, int c, std::string_view tag_name,
                                                bool had_child) {
    auto push = [&](State s) {
        stack_.push_back(s);
    };
    auto pop = [&]() -> State {
        if (stack_.size() == base)
            return PRE;
        State s = stack_.back();
        stack_.pop_back();
        return s;
    };
    auto finish = [&](Result r) {
        stack_.resize(base);
        clear_buffer();
        return r;
    };
    // A comment, declaration or DOCTYPE inside an element is no element: it is dropped.
    auto skip = [&]() {
        delete node;
        return finish(SKIPPED);
    };
    auto has_name = [&] {
        return node->name_id_ >= 0 || node->own_name_ != nullptr;
    };

    // Each pass handles one byte and reads the next at its end.
    for (;; c = read()) {
        if (c < 0)
            fail("Missing end tag near line %d, column %d\n");
        switch (state) {
        case PRE:
            if (c == '<') {
                push(TEXT);
                if (take_own_close_tag(tag_name))
                    return finish(COMPLETE);
                state = take_close_tag() ? CLOSE_TAG : START_TAG;
            } else {
                skip_while([](unsigned char b) { return b != '<'; });
            }
            break;
        case START_TAG:
            if (c == '/') {
                state = CLOSE_TAG;
                take_run(ends_close_tag);
            } else if (c == '?') {
            } else if (has_name()) {
                state = pop();
                Result r = element(node, level + 1, c);
                clear_buffer();
                if (r == SKIPPED && !had_child)
                    break; // back to the text the comment interrupted
                had_child = true;
                state = pop();
            } else {
                switch (start_tag(*node, tag_name)) {
                case OPENED:
                    state = pop();
                    break;
                case CLOSED:
                    return finish(COMPLETE);
                case IN_ATTRIBUTES:
                    state = IN_TAG;
                    break;
                case IN_VALUE:
                    state = QUOTE;
                    break;
                case NOT_TAKEN:
                    if (c == '!')
                        put(c);
                    else
                        put_run(c, ends_name);
                    state = OPEN_TAG;
                    break;
                }
            }
            break;
        case OPEN_TAG:
            if (c == '>') {
                tag_name = set_name(*node, buf_);
                clear_buffer();
                state = pop();
            } else if (c == '/') {
                state = SINGLE_TAG;
            } else if (c == '-' && buf_.view() == "!-") {
                state = COMMENT;
            } else if (c == '[' && buf_.view() == "![CDATA") {
                clear_buffer();
                state = CDATA;
            } else if (c == 'E' && buf_.view() == "!DOCTYP") {
                clear_buffer();
                state = DOCTYPE;
            } else if (is_space(c)) {
                tag_name = set_name(*node, buf_);
                clear_buffer();
                state = IN_TAG;
            } else if (buf_.first() != '!') {
                put_run(c, ends_name);
            } else {
                put(c);
            }
            break;
        case IN_TAG:
            if (c == '>' || c == '/' || c == '?')
                flush_attributes();
            if (c == '>')
                state = pop();
            else if (c == '/')
                state = SINGLE_TAG;
            else if (c == '?')
                state = DOCTYPE;
            else if (!is_space(c)) {
                put_run(c, ends_attribute_name);
                state = ATTRIBUTE_LVALUE;
            } else {
                skip_while(is_space);
            }
            break;
        case ATTRIBUTE_LVALUE:
            if (is_space(c) || c == '=') {
                attribute_name_ = name_of(*node, buf_);
                clear_buffer();
                state = c == '=' ? ATTRIBUTE_RVALUE : ATTRIBUTE_EQUAL;
                if (state == ATTRIBUTE_RVALUE && pos_ != end_ && (*pos_ == '"' || *pos_ == '\'')) {
                    // The value's quote follows at once, as it mostly does: taken here, as that state would.
                    quote_ = char(*pos_++);
                    state = QUOTE;
                    take_value_run();
                }
            } else {
                put_run(c, ends_attribute_name);
            }
            break;
        case ATTRIBUTE_EQUAL:
            if (c == '=')
                state = ATTRIBUTE_RVALUE;
            else if (!is_space(c))
                fail("Error in attribute processing near line %d, column %d\n");
            break;
        case ATTRIBUTE_RVALUE:
            if (c == '"' || c == '\'') {
                quote_ = char(c);
                state = QUOTE;
                take_value_run();
            } else if (!is_space(c)) {
                fail("Error in attribute processing near line %d, column %d\n");
            }
            break;
        case QUOTE:
            if (c == quote_) {
                tag_node_ = node;
                tag_attributes_.push_back({attribute_name_.own, attribute_name_.id, node->copy(converted())});
                clear_buffer();
                state = IN_TAG;
                skip_while(is_space); // what that state does with white space
            } else if (c == '\n') {
                buf_ += "\r\n";
            } else if (c == ' ' || c == '\t') {
                buf_ += ' ';
            } else if (c == '&') {
                push(QUOTE);
                entity_.clear();
                state = ENTITY;
            } else {
                put(c);
                take_value_run();
            }
            break;
        case TEXT:
            if (is_space(c) && buf_.empty()) {
                skip_while(is_space);
            } else if (c == '<') {
                push(TEXT);
                if (!buf_.empty()) {
                    if (node->text_) // text before a comment, then more
                        node->append_converted_text(converted());
                    else
                        node->text_ = node->copy(converted());
                    clear_buffer();
                }
                if (take_own_close_tag(tag_name))
                    return finish(COMPLETE);
                state = take_close_tag() ? CLOSE_TAG : START_TAG;
            } else if (c == '&') {
                push(TEXT);
                entity_.clear();
                state = ENTITY;
            } else if (c == '\n') {
                buf_ += "\r\n";
            } else if (!take_whole_text(*node)) {
                put_run(c, ends_text);
            }
            break;
        case ENTITY:
            if (c == ';') {
                state = pop();
                entity_into_buffer();
            } else if (c != 0) {
                entity_ += char(c);
            }
            break;
        case CLOSE_TAG:
            if (c == '>') {
                state = pop();
                if (equals_ignoring_case(buf_, tag_name))
                    return finish(COMPLETE);
                fail("Mismatched close tag near line %d, column %d\n");
            }
            put_run(c, ends_close_tag);
            break;
        case SINGLE_TAG:
            if (!has_name()) {
                tag_name = set_name(*node, buf_);
                clear_buffer();
            }
            if (c == '>')
                return finish(COMPLETE);
            fail_tag(node->get_name() ? node->get_name() : "");
        case COMMENT:
            if (c == '>' && buf_.size() >= 2 && buf_.view().ends_with("--")) {
                clear_buffer();
                if (parent && !has_name())
                    return skip();
                state = pop();
            } else {
                put(c);
                take_run([](unsigned char b) { return b == '>' || b == '\n' || b == '\r' || b == 0; });
            }
            break;
        case DOCTYPE:
            if (c == '>') {
                if (const char* enc = node->get_attribute("encoding"))
                    for (int k = 0; k < 3; ++k)
                        if (std::strcmp(enc, kEncodingNames[k]) == 0)
                            g_encoding = Xml_encoding(k);
                node->clear();
                tag_name = {};
                if (parent)
                    return skip();
                state = pop();
                if (state == TEXT)
                    state = PRE;
            }
            break;
        case CDATA:
            if (c == '>' && buf_.view().ends_with("]]")) {
                buf_.shrink(buf_.size() - 2);
                node->set_name_id(Xml_Tree_Node::CDATA_ID);
                node->set_converted_text(converted());
                return finish(COMPLETE);
            }
            put(c);
            break;
        default:
            break;
        }
    }
}

bool Xml_Tree::parse_memory(const char* data, size_t length) {
    error_.clear();
    g_encoding = XML_ENC_UTF8;
    // The parser only attaches nodes (and drops leaves it skipped), which keeps count exact as it goes;
    // no recount over the whole tree is needed afterwards.
    Xml_Parser parser(*this, data, length);
    try {
        parser.parse();
        return true;
    } catch (const Xml_Exception& e) {
        parser.flush_attributes();
        error_ = e.what();
        return false;
    }
}

bool Xml_Tree::parse_file(std::u16string_view path, std::string* read) {
    io_failed_ = true;
    int fd = file_open(path, ZKFL_TEXT, ZKSH_DENY_ALL);
    if (fd < 0) {
        error_ = "Cannot open the file\n";
        return false;
    }
    std::string data;
    int64_t size = file_size(fd);
    data.resize(size_t(std::max<int64_t>(size, 0)));
    int64_t got = file_read(fd, data.data(), int64_t(data.size()));
    file_close(fd);
    if (got < 0) {
        error_ = "Cannot read the file\n";
        return false;
    }
    data.resize(size_t(got));
    io_failed_ = false;
    bool parsed = parse_memory(data.data(), data.size());
    if (read)
        *read = std::move(data);
    return parsed;
}

// ---- writer

Xml_Writer::Xml_Writer(ZkBuff& out) : out_(out) {
    out_.set_length(0);
    raw("<?xml version=\"1.0\"  encoding=\"");
    raw(xml_encoding_name(g_encoding));
    raw("\"?>\n");
}

void Xml_Writer::escaped(std::string_view given) {
    // A character XML cannot hold would leave a file that no reader takes, this one included.
    std::string fit;
    std::string_view text = win::xmlText(given, fit) ? std::string_view(fit) : given;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char* entity;
        switch (text[i]) {
        case '"':
            entity = "&quot;";
            break;
        case '&':
            entity = "&amp;";
            break;
        case '\'':
            entity = "&apos;";
            break;
        case '<':
            entity = "&lt;";
            break;
        case '>':
            entity = "&gt;";
            break;
        case '\r':
            entity = "";
            break;
        default:
            continue;
        }
        raw(text.substr(start, i - start));
        raw(entity);
        start = i + 1;
    }
    raw(text.substr(start));
}
