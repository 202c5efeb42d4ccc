/*
 * Asks the system for a path's attributes, or searches a folder for the first real entry matching
 * a pattern; each constructor call opens and closes its own search, so no handle outlives it.
 */
#include "zk/util/Find_file.h"

#include "platform/win/Win_files.h"

// The library's attribute bits are Windows' own.
static_assert(ZK_ATTR_READONLY == FILE_ATTRIBUTE_READONLY && ZK_ATTR_HIDDEN == FILE_ATTRIBUTE_HIDDEN &&
              ZK_ATTR_DIRECTORY == FILE_ATTRIBUTE_DIRECTORY && ZK_ATTR_ARCHIVE == FILE_ATTRIBUTE_ARCHIVE);

namespace {

bool isDots(const char16_t* name) {
    std::u16string_view leaf(name);
    return leaf == u"." || leaf == u"..";
}

} // namespace

uint32_t file_attributes(std::u16string_view path) {
    if (path.empty())
        return 0;
    DWORD attributes = GetFileAttributesW(std::u16string(path).c_str());
    // INVALID_FILE_ATTRIBUTES has all bits set and would match any mask in file_exists, so failure
    // becomes 0.
    return attributes == INVALID_FILE_ATTRIBUTES ? 0 : attributes;
}

bool file_exists(std::u16string_view path, uint32_t mask) {
    uint32_t attrs = file_attributes(path);
    return attrs != 0 && (mask == 0 || (attrs & mask) != 0);
}

Find_File::Find_File(std::u16string_view pattern) {
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW(std::u16string(pattern).c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        // A pattern such as "dir\*" also yields "." and "..", which would make an empty folder
        // look filled.
        if (!isDots(entry.cFileName)) {
            found_ = true;
            attributes_ = entry.dwFileAttributes;
            name_ = entry.cFileName;
            break;
        }
    } while (FindNextFileW(search, &entry));
    FindClose(search);
}
