// Finds the first directory entry that matches a path pattern, and tests whether a path exists.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Entry attributes, with the values the library has always used.
enum : uint32_t {
    ZK_ATTR_READONLY = 0x01,
    ZK_ATTR_HIDDEN = 0x02,
    ZK_ATTR_DIRECTORY = 0x10,
    ZK_ATTR_ARCHIVE = 0x20,
};

class Find_File {
public:
    // The pattern's last path component may hold the wildcards "*" and "?".
    explicit Find_File(std::u16string_view pattern);
    bool found() const { return found_; }
    // Attributes of the match; 0 when nothing matched.
    uint32_t attributes() const { return attributes_; }
    const std::u16string& name() const { return name_; }

private:
    bool found_ = false;
    uint32_t attributes_ = 0;
    std::u16string name_;
};

// True when exactly this path names an entry and the mask is 0 or shares a bit with its attributes.
// Wildcards in the path are ordinary characters here.
bool file_exists(std::u16string_view path, uint32_t mask);
// The attributes of the entry at exactly this path; 0 when there is none.
uint32_t file_attributes(std::u16string_view path);
