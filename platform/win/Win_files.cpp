/*
 * Maps Windows file calls onto POSIX descriptors, flock and directory streams. Opening a file
 * returns a heap object as the handle, and the other file calls cast it back to reach the
 * descriptor until closing deletes it. Searches work the same way with an object of their own
 * type. The casts check no type, so a file handle belongs to CloseHandle and a search handle to
 * FindClose. Attribute queries and search results share one stat-based routine, so they agree on
 * what a path is.
 */
#include "platform/win/Win_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>
#include <string_view>

namespace {

// A file handle holds the descriptor; a search handle its folder stream and pattern.
struct File {
    int descriptor;
};

struct Search {
    DIR* folder;
    std::string path; // the folder, ending in a separator, or empty for the working folder
    std::u16string spec;
};

std::string nameOf(const WCHAR* name) {
    return name ? win::toUtf8(name) : std::string();
}

// Null and INVALID_HANDLE_VALUE both become null here, so callers need one test for a bad handle.
File* fileOf(HANDLE handle) {
    return handle && handle != INVALID_HANDLE_VALUE ? static_cast<File*>(handle) : nullptr;
}

int openFlags(DWORD access, DWORD disposition) {
    // Programs started by exec do not inherit the descriptor, which would otherwise keep its flock
    // alive after CloseHandle.
    int flags = O_CLOEXEC;
    if ((access & GENERIC_READ) && (access & GENERIC_WRITE))
        flags |= O_RDWR;
    else if (access & GENERIC_WRITE)
        flags |= O_WRONLY;
    else
        flags |= O_RDONLY;
    switch (disposition) {
    case CREATE_NEW:
        return flags | O_CREAT | O_EXCL;
    case CREATE_ALWAYS:
    case OPEN_ALWAYS:
        return flags | O_CREAT;
    // TRUNCATE_EXISTING lands here with OPEN_EXISTING: O_TRUNC is left out because the cut must
    // wait for the lock in CreateFileW.
    default:
        return flags;
    }
}

// Others may not read: exclusive; others may read but not write: shared; others may do both: none.
int lockOf(DWORD shareMode) {
    if (!(shareMode & FILE_SHARE_READ))
        return LOCK_EX;
    if (!(shareMode & FILE_SHARE_WRITE))
        return LOCK_SH;
    return 0;
}

// Folds ASCII letters only, so "É" and "é" stay different in a match.
WCHAR folded(WCHAR c) {
    return c >= u'A' && c <= u'Z' ? WCHAR(c - u'A' + u'a') : c;
}

bool matches(std::u16string_view name, std::u16string_view spec) {
    // Greedy with one point of return: the last "*" met.
    size_t n = 0, s = 0, starName = std::u16string_view::npos, starSpec = 0;
    while (n < name.size()) {
        if (s < spec.size() && (spec[s] == u'?' || folded(spec[s]) == folded(name[n]))) {
            ++n;
            ++s;
        } else if (s < spec.size() && spec[s] == u'*') {
            starSpec = ++s;
            starName = n;
        } else if (starName != std::u16string_view::npos) {
            // A mismatch lets the last star swallow one more character and tries again. For "aab"
            // against "*ab" the first "a" matches, the second fails on "b", so n returns to 1 and
            // "ab" then matches.
            s = starSpec;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (s < spec.size() && spec[s] == u'*')
        ++s;
    return s == spec.size();
}

DWORD attributesOf(const std::string& path, std::string_view leaf) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return INVALID_FILE_ATTRIBUTES;
    DWORD attributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    if (::access(path.c_str(), W_OK) != 0)
        attributes |= FILE_ATTRIBUTE_READONLY;
    // "." fails the length test and ".." the last one, so neither counts as hidden.
    if (leaf.size() > 1 && leaf[0] == '.' && leaf != "..")
        attributes |= FILE_ATTRIBUTE_HIDDEN;
    return attributes;
}

// The result is a view into the caller's string, which must outlive it. "src/a.c" gives "a.c", and
// "src/" gives an empty leaf.
std::string_view leafOf(std::string_view path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool fill(WIN32_FIND_DATAW* found, const std::string& path, std::string_view leaf) {
    DWORD attributes = attributesOf(path, leaf);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    std::u16string name = win::fromUtf8(leaf);
    // cFileName holds MAX_PATH units including the terminator, so a name of exactly MAX_PATH is
    // refused too. Nothing has been written to found before this point.
    if (name.size() >= MAX_PATH)
        return false;
    struct stat st;
    uint64_t size = ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) ? uint64_t(st.st_size) : 0;
    found->dwFileAttributes = attributes;
    found->nFileSizeHigh = DWORD(size >> 32);
    found->nFileSizeLow = DWORD(size);
    std::copy(name.begin(), name.end(), found->cFileName);
    found->cFileName[name.size()] = 0;
    return true;
}

bool nextMatch(Search& search, WIN32_FIND_DATAW* found) {
    while (dirent* entry = ::readdir(search.folder)) {
        std::string_view leaf = entry->d_name;
        // A matching entry that cannot be filled, such as one removed since readdir or a dangling
        // link, is passed over and the search goes on. Results come in readdir's order, unsorted.
        if (matches(win::fromUtf8(leaf), search.spec) && fill(found, search.path + entry->d_name, leaf))
            return true;
    }
    return false;
}

} // namespace

HANDLE CreateFileW(const WCHAR* name, DWORD access, DWORD shareMode, void*, DWORD disposition,
                   DWORD flagsAndAttributes, HANDLE) {
    std::string path = nameOf(name);
    if (path.empty())
        return INVALID_HANDLE_VALUE;
    int descriptor = ::open(path.c_str(), openFlags(access, disposition), 0666);
    if (descriptor < 0)
        return INVALID_HANDLE_VALUE;
    // An opener that lets others do everything holds no lock, but still yields to one that denies reading.
    int lock = lockOf(shareMode);
    // flock ties the lock to this one open, so two opens within a process conflict as well.
    // LOCK_NB makes a conflict fail at once instead of waiting.
    bool refused = ::flock(descriptor, (lock ? lock : LOCK_SH) | LOCK_NB) != 0;
    if (!refused && !lock)
        ::flock(descriptor, LOCK_UN);
    bool truncate = disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
    if (refused || (truncate && ::ftruncate(descriptor, 0) != 0)) {
        ::close(descriptor);
        return INVALID_HANDLE_VALUE;
    }
    if (flagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE)
        ::unlink(path.c_str()); // the name goes now, the file with its last handle
    return new File{descriptor};
}

// Closing the descriptor also drops its flock, which lets refused openers in. The handle dangles
// afterwards and must not be used again.
BOOL CloseHandle(HANDLE handle) {
    File* file = fileOf(handle);
    if (!file)
        return FALSE;
    ::close(file->descriptor);
    delete file;
    return TRUE;
}

BOOL ReadFile(HANDLE handle, void* buffer, DWORD toRead, DWORD* read, void*) {
    File* file = fileOf(handle);
    DWORD done = 0;
    bool failed = !file;
    while (!failed && done < toRead) {
        ssize_t n = ::read(file->descriptor, static_cast<char*>(buffer) + done, toRead - done);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero is the end of the file and leaves failed false, so a short read succeeds with a
        // smaller count. Bytes read before an error are still reported.
        if (n <= 0) {
            failed = n < 0;
            break;
        }
        done += DWORD(n);
    }
    if (read)
        *read = done;
    return failed ? FALSE : TRUE;
}

BOOL WriteFile(HANDLE handle, const void* buffer, DWORD toWrite, DWORD* written, void*) {
    File* file = fileOf(handle);
    DWORD done = 0;
    bool failed = !file;
    while (!failed && done < toWrite) {
        ssize_t n = ::write(file->descriptor, static_cast<const char*>(buffer) + done, toWrite - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A write that takes nothing counts as a failure, since repeating it might not end. A
        // partial write goes round again from done.
        if (n <= 0)
            failed = true;
        else
            done += DWORD(n);
    }
    if (written)
        *written = done;
    return failed ? FALSE : TRUE;
}

BOOL FlushFileBuffers(HANDLE handle) {
    File* file = fileOf(handle);
    return file && ::fsync(file->descriptor) == 0 ? TRUE : FALSE;
}

BOOL GetFileSizeEx(HANDLE handle, LARGE_INTEGER* size) {
    File* file = fileOf(handle);
    struct stat st;
    if (!file || !size || ::fstat(file->descriptor, &st) != 0)
        return FALSE;
    size->QuadPart = int64_t(st.st_size);
    return TRUE;
}

DWORD GetFileAttributesW(const WCHAR* name) {
    std::string path = nameOf(name);
    return path.empty() ? INVALID_FILE_ATTRIBUTES : attributesOf(path, leafOf(path));
}

HANDLE FindFirstFileW(const WCHAR* pattern, WIN32_FIND_DATAW* found) {
    std::string path = nameOf(pattern);
    std::string_view leaf = leafOf(path);
    if (path.empty() || leaf.empty() || !found)
        return INVALID_HANDLE_VALUE;
    auto search = std::make_unique<Search>();
    search->path = path.substr(0, path.size() - leaf.size());
    search->spec = win::fromUtf8(leaf);
    if (leaf.find_first_of("*?") == std::string_view::npos) {
        // Without wildcards only the path itself: a search with nothing more to find.
        if (!fill(found, path, leaf))
            return INVALID_HANDLE_VALUE;
        // The null folder tells FindNextFileW that nothing more follows and FindClose that there
        // is no stream to close.
        search->folder = nullptr;
        return search.release();
    }
    search->folder = ::opendir(search->path.empty() ? "." : search->path.c_str());
    if (!search->folder)
        return INVALID_HANDLE_VALUE;
    // Search has no destructor, so on failure the stream is closed by hand while the unique_ptr
    // frees the object. On success the caller owns both until FindClose.
    if (!nextMatch(*search, found)) {
        ::closedir(search->folder);
        return INVALID_HANDLE_VALUE;
    }
    return search.release();
}

BOOL FindNextFileW(HANDLE handle, WIN32_FIND_DATAW* found) {
    if (!handle || handle == INVALID_HANDLE_VALUE || !found)
        return FALSE;
    auto* search = static_cast<Search*>(handle);
    return search->folder && nextMatch(*search, found) ? TRUE : FALSE;
}

BOOL FindClose(HANDLE handle) {
    if (!handle || handle == INVALID_HANDLE_VALUE)
        return FALSE;
    auto* search = static_cast<Search*>(handle);
    if (search->folder)
        ::closedir(search->folder);
    delete search;
    return TRUE;
}

BOOL PathMatchSpecW(const WCHAR* file, const WCHAR* spec) {
    return file && spec && matches(file, spec) ? TRUE : FALSE;
}

bool win::standardErrorIsTerminal() {
    return isatty(STDERR_FILENO) == 1;
}
