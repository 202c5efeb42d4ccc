/*
 * Emulates registry calls on top of one text file. A handle stands for a path, not for loaded
 * data: a call turns its handle into a path, loads the file into a map, looks the folded path up
 * there and, for a change, saves the map whole. Changes hold ChangeLock from before the load until
 * after the save, while queries and plain opens read without it. The handle table is the state
 * shared in memory between calls, and it has its own mutex.
 */
#include "platform/win/Win_registry.h"

#include "platform/win/Atomic_write.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <vector>

namespace {

// The first line must equal this text exactly; a file with another header counts as damaged and is
// set aside.
constexpr const char* kHeader = "PELORIN-REGISTRY 1";

struct Value {
    std::u16string name; // as given first; names compare without case, as on Windows
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

struct Key {
    std::u16string path;
    std::map<std::u16string, Value> values; // by folded name
};

using Store = std::map<std::u16string, Key>; // by folded path

// Folds the letters A to Z and leaves other characters alone, so names that differ in the case of
// an accented letter are different names.
std::u16string fold(std::u16string text) {
    for (char16_t& c : text)
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c - u'A' + u'a');
    return text;
}

// Hex keeps names and data free of spaces and line breaks, which separate the fields and lines of
// the file.
std::string hex(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Reads what hex() writes, so upper-case digits are refused: "4a" gives 4 * 16 + 10 = 74. An empty
// text succeeds with no bytes, which a value without data relies on. After a failure `out` may
// hold a part of the bytes.
bool unhex(std::string_view text, std::string& out) {
    if (text.size() % 2)
        return false;
    out.clear();
    auto digit = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    };
    for (size_t i = 0; i < text.size(); i += 2) {
        int hi = digit(text[i]), lo = digit(text[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out += char(hi * 16 + lo);
    }
    return true;
}

// One pass over the lines; false for anything that is not a line of the format.
bool parse(std::istream& in, Store& store) {
    std::string line;
    if (!std::getline(in, line) || line != kHeader)
        return false;
    Key* key = nullptr;
    while (std::getline(in, line)) {
        if (line.empty())
            continue;
        std::istringstream fields(line);
        std::string word, name, type, data;
        fields >> word >> name;
        std::string decoded;
        if (!unhex(name, decoded) || decoded.empty())
            return false;
        std::u16string wide = win::fromUtf8(decoded);
        if (word == "key" && fields.eof()) {
            // The pointer stays good while later keys are added, because a std::map does not move
            // its elements. The value lines that follow belong to this key until the next key
            // line.
            key = &store[fold(wide)];
            key->path = wide;
        } else if (word == "value" && key && (fields >> type) && !type.empty() &&
                   type.find_first_not_of("0123456789") == std::string::npos && type.size() < 10) {
            // save() ends such a line with a space, so this read is also what reaches the end of
            // the line. Anything after the data field leaves the end unreached, and the line is
            // refused.
            fields >> data; // an empty value has no data field
            std::string bytes;
            if (!fields.eof() || !unhex(data, bytes))
                return false;
            Value& v = key->values[fold(wide)];
            v.name = wide;
            // The check above let through at most nine digits, so the number is at most 999999999:
            // stoul cannot throw and the result fits a DWORD.
            v.type = DWORD(std::stoul(type));
            v.data.assign(bytes.begin(), bytes.end());
        } else {
            return false;
        }
    }
    return true;
}

// The stored keys; a damaged file is renamed aside and the store starts empty.
Store load() {
    Store store;
    std::string path = win::registryPath();
    if (path.empty())
        return store;
    // A file that cannot be opened reads as a registry without keys, just like one not yet
    // written.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return store;
    if (!parse(in, store)) {
        // The keys read before the bad line are dropped too, so callers never work on half a
        // registry.
        store.clear();
        in.close();
        std::rename(path.c_str(), (path + ".bad").c_str());
    }
    return store;
}

// A change reads the whole store, changes it and writes it whole: the registry's folder is locked around
// the three, so that two processes (or threads) changing it at once keep both changes. Readers need no
// lock, since every write replaces the file at once. A lock that cannot be taken fails the change: made
// unlocked, it could lose another process's change made at the same time. Its steps count as steps of the
// write for the counted fault.
class ChangeLock {
public:
    ChangeLock() {
        std::string path = win::registryPath();
        if (path.empty())
            return;
        std::filesystem::path folder = std::filesystem::path(path).parent_path();
        std::error_code ignored;
        // The folder must exist before it can be opened and locked, also for the very first
        // change. An error here needs no handling, since the open below then fails.
        std::filesystem::create_directories(folder, ignored);
        // The folder is locked, not the file: a write replaces the file, and a lock on it would
        // stay with the replaced one. Opening it anew for each lock makes threads of one process
        // exclude each other as well. It also means that a second ChangeLock in a thread that
        // already holds one would wait forever.
        fd_ = win::countedFault(EACCES) ? -1 : ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0)
            return;
        int result;
        // A wait broken by a signal is started again; another error ends the loop with the lock
        // not held.
        while ((result = win::countedFault(ENOLCK) ? -1 : ::flock(fd_, LOCK_EX)) != 0 && errno == EINTR) {
        }
        if (result != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~ChangeLock() {
        // Closing the descriptor releases the lock.
        if (fd_ >= 0)
            ::close(fd_);
    }
    // A copy would close the same descriptor twice.
    ChangeLock(const ChangeLock&) = delete;
    ChangeLock& operator=(const ChangeLock&) = delete;
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Writes the store whole; a failed write leaves the previous file.
bool save(const Store& store) {
    std::string path = win::registryPath();
    if (path.empty())
        return false;
    std::string text = std::string(kHeader) + "\n";
    // A key's line comes before the lines of its values, as parse() needs. A value "A" of type 4
    // with the bytes 01 00 00 00 becomes "value 41 4 01000000".
    for (const auto& [folded, key] : store) {
        text += "key " + hex(win::toUtf8(key.path)) + "\n";
        for (const auto& [n, v] : key.values)
            text += "value " + hex(win::toUtf8(v.name)) + " " + std::to_string(v.type) + " " +
                    hex(std::string_view(reinterpret_cast<const char*>(v.data.data()), v.data.size())) + "\n";
    }
    std::string error;
    return win::writeWholeFile(path, text, error);
}

// `lock` guards both the table and the counter. Numbers are handed out upwards and not used again,
// so a closed handle stays unknown.
struct Handles {
    std::mutex lock;
    std::map<uintptr_t, std::u16string> paths;
    uintptr_t next = 0x1000;
};

Handles& handles() {
    static Handles* instance = new Handles; // never destroyed: keys may be closed late at exit
    return *instance;
}

// Roots are fixed constants outside the handle table, usable without being opened.
bool rootName(HKEY key, std::u16string& name) {
    if (key == HKEY_CURRENT_USER)
        name = u"HKEY_CURRENT_USER";
    else if (key == HKEY_LOCAL_MACHINE)
        name = u"HKEY_LOCAL_MACHINE";
    else if (key == HKEY_CLASSES_ROOT)
        name = u"HKEY_CLASSES_ROOT";
    else
        return false;
    return true;
}

// The path of an open key or a root; false for an unknown handle.
bool pathOf(HKEY key, std::u16string& path) {
    if (rootName(key, path))
        return true;
    Handles& h = handles();
    std::lock_guard guard(h.lock);
    auto it = h.paths.find(uintptr_t(key));
    if (it == h.paths.end())
        return false;
    // Copied while the lock is held, since another thread may close the handle right after.
    path = it->second;
    return true;
}

// The sub key's parts after the parent's path, without empty parts.
std::u16string join(std::u16string path, const WCHAR* subKey) {
    // The sub key "\Software\\App\" under HKEY_CURRENT_USER gives
    // "HKEY_CURRENT_USER\Software\App"; a null or empty one gives the parent's path unchanged.
    std::u16string part;
    for (const WCHAR* p = subKey; p && *p; ++p) {
        if (*p != u'\\') {
            part += *p;
            continue;
        }
        if (!part.empty())
            path += u"\\" + part;
        part.clear();
    }
    if (!part.empty())
        path += u"\\" + part;
    return path;
}

// Opening one key twice gives two handles, to be closed separately.
HKEY newHandle(const std::u16string& path) {
    Handles& h = handles();
    std::lock_guard guard(h.lock);
    uintptr_t id = h.next++;
    h.paths[id] = path;
    return reinterpret_cast<HKEY>(id);
}

LONG openKey(HKEY parent, const WCHAR* subKey, bool create, HKEY* result, DWORD* disposition) {
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::u16string path;
    if (!pathOf(parent, path))
        return ERROR_INVALID_HANDLE;
    path = join(path, subKey);
    // Only a key that may be created is a change.
    std::optional<ChangeLock> changing;
    if (create) {
        // The lock must come before load(): a store read earlier could miss another process's
        // change and then overwrite it.
        changing.emplace();
        if (!changing->held())
            return ERROR_WRITE_FAULT;
    }
    Store store = load();
    std::u16string folded = fold(path);
    bool exists = store.count(folded) > 0;
    if (!exists) {
        if (!create)
            return ERROR_FILE_NOT_FOUND;
        // The entry made is for the full path; its parents get none of their own. A key that
        // exists already is opened without writing the file.
        store[folded].path = path;
        if (!save(store))
            return ERROR_WRITE_FAULT;
    }
    if (disposition)
        *disposition = exists ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
    *result = newHandle(path);
    return ERROR_SUCCESS;
}

std::u16string nameOf(const WCHAR* name) {
    return name ? std::u16string(name) : std::u16string();
}

} // namespace

LONG RegCreateKeyExW(HKEY key, const WCHAR* subKey, DWORD, WCHAR*, DWORD, DWORD, void*, HKEY* result,
                     DWORD* disposition) {
    return openKey(key, subKey, true, result, disposition);
}

LONG RegOpenKeyExW(HKEY key, const WCHAR* subKey, DWORD, DWORD, HKEY* result) {
    return openKey(key, subKey, false, result, nullptr);
}

// Forgets the handle and leaves the stored key as it is. Closing a root succeeds and does nothing.
LONG RegCloseKey(HKEY key) {
    std::u16string ignored;
    if (rootName(key, ignored))
        return ERROR_SUCCESS;
    Handles& h = handles();
    std::lock_guard guard(h.lock);
    return h.paths.erase(uintptr_t(key)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG RegSetValueExW(HKEY key, const WCHAR* name, DWORD, DWORD type, const BYTE* data, DWORD size) {
    std::u16string path;
    if (!pathOf(key, path))
        return ERROR_INVALID_HANDLE;
    if (size && !data)
        return ERROR_INVALID_PARAMETER;
    ChangeLock changing;
    if (!changing.held())
        return ERROR_WRITE_FAULT;
    Store store = load();
    // Makes the key again if it has gone from the file since the handle was opened.
    Key& k = store[fold(path)];
    k.path = path;
    Value& v = k.values[fold(nameOf(name))];
    // The stored spelling follows the latest call, while the folded name still finds the same
    // value.
    v.name = nameOf(name);
    v.type = type;
    v.data.assign(data, data + size);
    return save(store) ? ERROR_SUCCESS : ERROR_WRITE_FAULT;
}

LONG RegQueryValueExW(HKEY key, const WCHAR* name, DWORD*, DWORD* type, BYTE* data, DWORD* size) {
    std::u16string path;
    if (!pathOf(key, path))
        return ERROR_INVALID_HANDLE;
    if (data && !size)
        return ERROR_INVALID_PARAMETER;
    Store store = load();
    auto k = store.find(fold(path));
    if (k == store.end())
        return ERROR_FILE_NOT_FOUND;
    auto v = k->second.values.find(fold(nameOf(name)));
    if (v == k->second.values.end())
        return ERROR_FILE_NOT_FOUND;
    if (type)
        *type = v->second.type;
    DWORD needed = DWORD(v->second.data.size());
    if (!size)
        return ERROR_SUCCESS;
    // The caller's variable carries the buffer's size in and the value's size out, so it is read
    // before being overwritten. With room for 4 bytes and a value of 10, it becomes 10, the buffer
    // stays untouched and the answer is ERROR_MORE_DATA.
    DWORD room = *size;
    *size = needed;
    if (!data)
        return ERROR_SUCCESS;
    if (room < needed)
        return ERROR_MORE_DATA;
    // An empty vector may have a null data pointer, which memcpy must not be given even for no
    // bytes.
    if (needed)
        std::memcpy(data, v->second.data.data(), needed);
    return ERROR_SUCCESS;
}

LONG RegDeleteValueW(HKEY key, const WCHAR* name) {
    std::u16string path;
    if (!pathOf(key, path))
        return ERROR_INVALID_HANDLE;
    ChangeLock changing;
    if (!changing.held())
        return ERROR_WRITE_FAULT;
    Store store = load();
    auto k = store.find(fold(path));
    // A missing key or value returns before the save, so the file is not rewritten. A key that
    // loses its last value stays.
    if (k == store.end() || !k->second.values.erase(fold(nameOf(name))))
        return ERROR_FILE_NOT_FOUND;
    return save(store) ? ERROR_SUCCESS : ERROR_WRITE_FAULT;
}

namespace win {

std::string registryPath() {
    // A variable set to an empty text counts as unset. With neither variable usable the path is
    // empty: queries then find nothing and changes fail with ERROR_WRITE_FAULT.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        return std::string(xdg) + "/pelorin/registry";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.config/pelorin/registry";
    return {};
}

} // namespace win
