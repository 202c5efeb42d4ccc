// The library's own small XML reader and writer for 8-bit text: a document becomes an Xml_Tree of
// elements with a tag name, attributes and one text, converted into the library's code page.
#pragma once

#include "zk/util/Smp_tree.h"
#include "zk/util/W1250_2_iso2.h"
#include "zk/util/Zkbuff.h"

#include <array>
#include <cstdint>
#include <exception>
#include <memory_resource>
#include <new>
#include <string>
#include <string_view>
#include <vector>

// A parse error; the message names the line and the column.
class Xml_Exception : public std::exception {
public:
    explicit Xml_Exception(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// The encoding the reader converts from; set by each parse (and its declaration) and by the writer's user.
Xml_encoding xml_encoding();
void set_xml_encoding(Xml_encoding kind);
const char* xml_encoding_name(Xml_encoding kind);

struct ATTRIB {
    char* own_name;  // null when the name is in the tree's index
    int32_t name_id; // -1 when it is not
    char* value;
};

class Xml_Tree;

// A tree's storage for the nodes its reader makes, counting those still alive.
struct Xml_storage : std::pmr::monotonic_buffer_resource {
    int64_t live_nodes = 0;

    // A small block cut from the current chunk, with no virtual call: the reader asks for several per
    // element.
    void* take(size_t size, size_t align) {
        size_t skip = (align - reinterpret_cast<uintptr_t>(next_) % align) % align;
        if (size + skip > size_t(end_ - next_))
            return refill(size, align);
        char* p = next_ + skip;
        next_ = p + size;
        return p;
    }

private:
    void* refill(size_t size, size_t align);
    char* next_ = nullptr;
    char* end_ = nullptr;
};

// An element: tag name, attributes and one text, all in the library's code page. The nodes the reader
// makes live in their tree's storage: they go when the tree goes, also when unlinked from it.
class Xml_Tree_Node : public Smp_Node {
public:
    static constexpr int32_t CDATA_ID = -2;

    Xml_Tree_Node() = default;
    ~Xml_Tree_Node() override;
    static void* operator new(size_t size);
    static void* operator new(size_t size, Xml_storage& storage);
    // Destroys the node, then frees its memory unless that is its tree's storage.
    static void operator delete(Xml_Tree_Node* node, std::destroying_delete_t);
    // For a constructor that throws, which it does not.
    static void operator delete(void* node);
    static void operator delete(void* node, Xml_storage& storage);

    int dump() const override { return depth * 3 + 3; }

    void set_name(std::string_view name);
    // The tag name; null when unset.
    const char* get_name() const;
    int32_t get_name_id() const { return name_id_; }
    void set_name_id(int32_t id) { name_id_ = id; }
    // Stores a copy converted from the current encoding.
    void set_text(std::string_view text);
    // The text before the first child element; null when empty.
    const char* get_text() const { return text_; }
    void add_attribute(std::string_view name, std::string_view value);
    // The value of the first attribute of exactly that name; null when there is none.
    const char* get_attribute(std::string_view name) const;
    int get_integer_attribute(std::string_view name, int fallback) const;
    void clear();

    int attribute_count() const { return attribute_count_; }
    const char* attribute_name(int i) const;
    const char* attribute_value(int i) const { return attributes_[i].value ? attributes_[i].value : ""; }
    Xml_Tree_Node* first() const { return static_cast<Xml_Tree_Node*>(first_child); }
    Xml_Tree_Node* following() const { return static_cast<Xml_Tree_Node*>(next); }
    bool is_cdata() const { return name_id_ == CDATA_ID; }

private:
    friend class Xml_Parser;
    friend class Xml_Tree;
    const Xml_Tree* xml_tree() const;
    // The tree's storage the node came from, null for the heap.
    Xml_storage* storage() const;
    // A zero-terminated copy in the node's storage; null for an empty text.
    char* copy(std::string_view text) const;
    void release(char* text) const;
    void set_converted_text(std::string_view text);
    void append_converted_text(std::string_view text);
    void add_converted_attribute(int32_t name_id, std::string_view name, std::string_view value);

    int32_t name_id_ = -1;
    Xml_storage* storage_ = nullptr; // the tree's storage, null for the heap (and for nodes on the stack)
    char* own_name_ = nullptr;
    char* text_ = nullptr;
    ATTRIB* attributes_ = nullptr;
    int32_t attribute_count_ = 0;
    int32_t attribute_capacity_ = 0;
};

class Xml_Tree : public Smp_Tree {
public:
    // The names the document is expected to use; they are stored as small numbers.
    explicit Xml_Tree(const std::vector<std::string>& names = {});
    ~Xml_Tree() override;

    // Reads a file without sharing it; false when it cannot be opened or does not parse. The bytes read
    // are handed back through `read` when given, so a caller that needs them reads the file once.
    bool parse_file(std::u16string_view path, std::string* read = nullptr);
    // Parses one root element; false on a parse error, whose message error() then holds. What was
    // built before the error stays in the tree.
    bool parse_memory(const char* data, size_t length);
    const std::string& error() const { return error_; }
    // True when the last parse_file could not open or read its file (as opposed to a parse error).
    bool io_failed() const { return io_failed_; }

    Xml_Tree_Node* root() const { return static_cast<Xml_Tree_Node*>(first_root); }
    // The index position of a name, or -1.
    int32_t find_name(std::string_view name) const;
    const std::string& name_at(int32_t id) const { return names_[size_t(id)]; }
    int32_t name_count() const { return int32_t(names_.size()); }

    // Elements nest at most this deep; deeper input is a parse error, not a stack overflow.
    static constexpr int kMaxDepth = 1000;

    // Where the reader puts the nodes, texts and attributes of this tree.
    Xml_storage& storage() { return storage_; }

private:
    std::vector<std::string> names_;
    std::vector<int32_t> sorted_;                // indexes of names_ in byte order of the names
    std::array<bool, 256> first_bytes_{};        // bytes that start a name of the index
    std::array<uint32_t, 256> first_byte_ids_{}; // per first byte, the ids below 32 of names it starts
    std::string error_;
    bool io_failed_ = false;
    Xml_storage storage_;
};

// Text to numbers as the library reads them ("%d", "%lf"): leading blanks, then the longest number;
// 0 when there is none.
int xml_to_int(const char* text);
double xml_to_double(const char* text);

// Writes one document into a byte buffer: the declaration of the current encoding first.
class Xml_Writer {
public:
    explicit Xml_Writer(ZkBuff& out);
    void raw(std::string_view text) { out_.append(text); }
    // The UTF-8 text with the five markup characters as entities, carriage returns left out and each
    // character XML cannot hold replaced by U+FFFD.
    void escaped(std::string_view text);
    void byte(char b) { out_.append_byte(b); }

private:
    ZkBuff& out_;
};
