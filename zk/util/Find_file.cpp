#include "zk/util/Find_file.h"

#include "platform/vcl/Ustring.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

uint32_t attributes_of(const std::string& path, std::string_view leaf) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return 0;
    uint32_t attrs = S_ISDIR(st.st_mode) ? ZK_ATTR_DIRECTORY : ZK_ATTR_ARCHIVE;
    if (::access(path.c_str(), W_OK) != 0)
        attrs |= ZK_ATTR_READONLY;
    if (leaf.size() > 1 && leaf[0] == '.' && leaf != "..")
        attrs |= ZK_ATTR_HIDDEN;
    return attrs;
}

std::string_view leaf_of(std::string_view path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

} // namespace

uint32_t file_attributes(std::u16string_view path) {
    if (path.empty())
        return 0;
    std::string name = UnicodeString(path).toUtf8();
    return attributes_of(name, leaf_of(name));
}

bool file_exists(std::u16string_view path, uint32_t mask) {
    uint32_t attrs = file_attributes(path);
    return attrs != 0 && (mask == 0 || (attrs & mask) != 0);
}

Find_File::Find_File(std::u16string_view pattern) {
    std::string path = UnicodeString(pattern).toUtf8();
    std::string_view leaf = leaf_of(path);
    std::string folder = path.substr(0, path.size() - leaf.size());
    if (leaf.find_first_of("*?") == std::string_view::npos) {
        attributes_ = attributes_of(path, leaf);
        found_ = attributes_ != 0;
        if (found_)
            name_ = UnicodeString::fromUtf8(leaf);
        return;
    }
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return;
    std::string wanted(leaf);
    while (dirent* entry = ::readdir(dir)) {
        std::string_view entryName = entry->d_name;
        if (entryName == "." || entryName == "..")
            continue;
        if (::fnmatch(wanted.c_str(), entry->d_name, FNM_PERIOD) == 0) {
            attributes_ = attributes_of(folder + entry->d_name, entryName);
            found_ = attributes_ != 0;
            if (found_) {
                name_ = UnicodeString::fromUtf8(entryName);
                break;
            }
        }
    }
    ::closedir(dir);
}
