// Reads an ISO 10303-21 ("STEP") physical file into instances with typed parameters, in one pass over
// the file's bytes. Texts stay raw views into the buffer; decodeStepString() turns one into UTF-16.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pelorin::step {

enum class Kind : uint8_t { Null, Derived, Integer, Real, String, Enum, Ref, List, Typed, Binary };

// One parameter. Lists and typed values keep their items in the file's value table. 24 bytes: a large
// file holds millions of them.
struct Value {
    struct Items {
        uint32_t first; // index of the first item
        uint32_t size;
    };
    Kind kind = Kind::Null;
    uint32_t length = 0;
    const char* text = nullptr; // String (raw, escapes kept), Enum, Typed (the type name), Binary
    union {
        int64_t integer = 0;
        double real;
        uint64_t ref;
        Items items; // List, Typed
    };
    std::string_view view() const { return {text, length}; }
    bool isNull() const { return kind == Kind::Null || kind == Kind::Derived; }
};
static_assert(sizeof(Value) == 24);

struct Instance {
    uint64_t number = 0;
    std::string_view type; // upper case, as written
    uint32_t first = 0;    // its parameters in the value table
    uint32_t count = 0;
    uint32_t line = 0;
};

struct Problem {
    uint32_t line = 0;
    std::string message;
};

class File {
public:
    // Reads the whole text; answers false when it is not a STEP file at all. Damaged parts are skipped
    // and noted in problems(); everything else is kept.
    bool parse(std::string content);
    // Reads a file from disk; a file that cannot be opened is a problem on line 0.
    bool read(const std::string& path);

    const std::vector<Instance>& instances() const { return instances_; }
    // The position of an instance in instances(), or -1.
    int64_t position(uint64_t number) const;
    const Instance* find(uint64_t number) const {
        int64_t at = position(number);
        return at < 0 ? nullptr : &instances_[size_t(at)];
    }
    std::span<const Value> parameters(const Instance& instance) const {
        return {values_.data() + instance.first, instance.count};
    }
    std::span<const Value> items(const Value& value) const {
        if (value.kind != Kind::List && value.kind != Kind::Typed)
            return {};
        return {values_.data() + value.items.first, value.items.size};
    }

    // From the header: FILE_NAME's name and time stamp (raw) and FILE_SCHEMA's schema names.
    std::string_view headerName() const { return headerName_; }
    std::string_view headerTimeStamp() const { return headerTimeStamp_; }
    const std::vector<std::string_view>& schemas() const { return schemas_; }
    uint32_t schemaLine() const { return schemaLine_; }
    bool complete() const { return complete_; } // the end marker was reached

    const std::vector<Problem>& problems() const { return problems_; }

private:
    friend class Parser;
    void buildIndex();

    std::string content_;
    std::vector<Instance> instances_;
    std::vector<Value> values_;
    std::vector<uint32_t> dense_; // position + 1 by number, when the numbers are compact
    std::unordered_map<uint64_t, uint32_t> sparse_;
    std::string_view headerName_, headerTimeStamp_;
    std::vector<std::string_view> schemas_;
    std::vector<Problem> problems_;
    uint32_t schemaLine_ = 0;
    bool complete_ = false;
};

// "#number", as messages name an instance.
std::string instanceName(uint64_t number);

// Decodes a raw STEP string (the text between its quotes) to UTF-16: '' and \\, the \S\, \X\, \X2\ and
// \X4\ escapes, and bytes outside ASCII as UTF-8.
std::u16string decodeStepString(std::string_view raw);

} // namespace pelorin::step
