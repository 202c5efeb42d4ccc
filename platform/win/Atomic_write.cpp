#include "platform/win/Atomic_write.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>
#include <vector>

namespace win {

namespace {

std::mutex faultsGuard;
std::vector<std::string> faultPatterns;
// The counted fault: the number of the file operation that fails (0: none armed), how many ran since, and
// whether every operation after it fails too.
unsigned failingOperation = 0;
unsigned operationsRun = 0;
bool failingPersists = false;

std::string systemError(int code) {
    return std::strerror(code);
}

// The file operations of a write, each counted for the counted fault.
int openFile(const char* path, int flags, mode_t mode = 0) {
    return countedFault(ENOSPC) ? -1 : ::open(path, flags, mode);
}

ssize_t writeFile(int fd, const void* data, size_t size) {
    return countedFault(ENOSPC) ? -1 : ::write(fd, data, size);
}

int syncDescriptor(int fd) {
    return countedFault(EIO) ? -1 : ::fsync(fd);
}

// Closes the descriptor in any case: a failure says only that data written before may be lost.
int closeFile(int fd) {
    if (countedFault(EIO)) {
        ::close(fd);
        errno = EIO;
        return -1;
    }
    return ::close(fd);
}

int renameFile(const char* from, const char* to) {
    return countedFault(EIO) ? -1 : ::rename(from, to);
}

int statDescriptor(int fd, struct stat& status) {
    return countedFault(EIO) ? -1 : ::fstat(fd, &status);
}

int changeMode(const char* path, mode_t mode) {
    return countedFault(EPERM) ? -1 : ::chmod(path, mode);
}

int changeGroup(const char* path, gid_t group) {
    return countedFault(EPERM) ? -1 : ::chown(path, uid_t(-1), group);
}

int statPath(const char* path, struct stat& status) {
    return countedFault(EIO) ? -1 : ::stat(path, &status);
}

int statLink(const char* path, struct stat& status) {
    return countedFault(EIO) ? -1 : ::lstat(path, &status);
}

ssize_t readLink(const char* path, char* buffer, size_t size) {
    return countedFault(EIO) ? -1 : ::readlink(path, buffer, size);
}

int mayWrite(const char* path) {
    return countedFault(EROFS) ? -1 : ::faccessat(AT_FDCWD, path, W_OK, AT_EACCESS);
}

int lockFile(int fd) {
    return countedFault(ENOLCK) ? -1 : ::flock(fd, LOCK_EX | LOCK_NB);
}

constexpr size_t SuffixLength = 16;
// What a temporary name adds to its head: the suffix, '-', the longest process id and ".tmp".
constexpr size_t TailLength = SuffixLength + 1 + 10 + 4;
// What a shortened head adds to the part of the target's name it keeps: the dot before it, '~' and the
// hash of the whole name, and the dot after it.
constexpr size_t ShortHeadExtra = 1 + 1 + 8 + 1;

// The longest file name the folder holds.
size_t nameLimit(const std::filesystem::path& folder) {
    long limit = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    return limit > 0 ? size_t(limit) : 255;
}

// The start of the names of the target's temporary files: ".NAME.", or where that leaves no room for the
// rest in the folder's name limit, the name cut short (at a character's start) and told apart from other
// names cut the same by a hash of the whole: ".NA~<8 hex digits>.". The same for every writer of the
// target, so that each finds the others' leftovers.
std::string temporaryHead(const std::string& name, size_t limit) {
    if (name.size() + 2 + TailLength <= limit)
        return "." + name + ".";
    size_t keep = limit > ShortHeadExtra + TailLength ? limit - ShortHeadExtra - TailLength : 0;
    keep = std::min(keep, name.size());
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
        --keep;
    uint32_t hash = 2166136261u; // FNV-1a
    for (unsigned char c : name)
        hash = (hash ^ c) * 16777619u;
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", hash);
    return "." + name.substr(0, keep) + "~" + hex + ".";
}

// The name of a temporary file of a write to the target: HEAD<16 hex digits>-<writer's process id>.tmp.
// Writes of earlier versions left ".NAME.<16 hex digits>.tmp", with no process id.
std::string temporaryName(const std::string& head, const char* suffix) {
    return head + suffix + "-" + std::to_string(::getpid()) + ".tmp";
}

// Whether the name is that of a temporary file of a write to the target whose temporary names start with
// the head; writer is its process id, or 0 when the name holds none.
bool isTemporaryOf(const std::string& name, const std::string& head, pid_t& writer) {
    if (name.size() < head.size() + SuffixLength + 4 || !name.starts_with(head) || !name.ends_with(".tmp"))
        return false;
    for (size_t i = head.size(); i < head.size() + SuffixLength; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(name[i])))
            return false;
    std::string_view rest(name.data() + head.size() + SuffixLength,
                          name.size() - head.size() - SuffixLength - 4);
    writer = 0;
    if (rest.empty())
        return true;
    if (rest.size() < 2 || rest.size() > 11 || rest[0] != '-')
        return false;
    long long id = 0;
    for (char c : rest.substr(1)) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
        id = id * 10 + (c - '0');
    }
    writer = pid_t(id);
    return id > 0;
}

// Whether a temporary file was left by a write that no longer runs: its writer's process is gone (also
// when it cannot be seen from here), and no process holds the lock that a running write keeps on it.
bool isLeftover(const std::filesystem::path& temporary, pid_t writer) {
    if (writer != 0 && (writer == ::getpid() || ::kill(writer, 0) == 0 || errno != ESRCH))
        return false;
    int fd = ::open(temporary.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

// A new, empty file of a name of its own beside the target, locked for as long as the write runs. Created
// with 0666 so that the umask (or the folder's default access list) gives it the mode of any newly created
// file.
int createTemporary(const std::filesystem::path& target, std::filesystem::path& temporary,
                    std::string& error) {
    std::filesystem::path folder = target.parent_path();
    if (folder.empty())
        folder = ".";
    std::string head = temporaryHead(target.filename().string(), nameLimit(folder));
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[SuffixLength + 1];
        std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(random()));
        temporary = folder / temporaryName(head, suffix);
        int fd = openFile(temporary.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
        if (fd >= 0) {
            // Without its lock, a write whose process cannot be seen from another (another process
            // namespace) would look killed to that one's writes, which would take its file away.
            if (lockFile(fd) == 0)
                return fd;
            error = "cannot lock it: " + systemError(errno);
            ::close(fd);
            ::unlink(temporary.c_str());
            return -1;
        }
        if (errno != EEXIST) {
            error = systemError(errno);
            return -1;
        }
    }
    error = "no free name for a temporary file";
    return -1;
}

std::string kindRefused(const struct stat& status) {
    return S_ISDIR(status.st_mode) ? "it is a folder" : "it is no regular file";
}

// A pipe, a device or a folder is never replaced by a file.
bool refuseKind(const struct stat& status, std::string& error) {
    error = kindRefused(status);
    return false;
}

// The file that a write to the path replaces: where the path is a symbolic link, the file it names (a
// link's target written in its own folder, so the link stays), which need not exist yet. Refused, with the
// reason, when that is no regular file (a pipe, a device, a folder) or one the user may not write.
bool resolveTarget(const std::filesystem::path& path, std::filesystem::path& target, std::string& error) {
    target = path;
    for (int hops = 0;; ++hops) {
        struct stat status;
        if (statLink(target.c_str(), status) != 0) {
            if (errno == ENOENT)
                return true;
            error = systemError(errno);
            return false;
        }
        if (S_ISLNK(status.st_mode)) {
            // What the link leads to, where it leads anywhere: a link of the system's (a process's open
            // descriptor) names no path to follow.
            struct stat led;
            if (statPath(target.c_str(), led) == 0) {
                if (!S_ISREG(led.st_mode))
                    return refuseKind(led, error);
            } else if (errno != ENOENT) {
                error = systemError(errno);
                return false;
            }
            if (hops == 40) {
                error = systemError(ELOOP);
                return false;
            }
            std::string named(size_t(status.st_size > 0 ? status.st_size : 255), '\0');
            for (;;) {
                ssize_t length = readLink(target.c_str(), named.data(), named.size());
                if (length < 0) {
                    error = systemError(errno);
                    return false;
                }
                // A link changed since it was looked at may have grown: read it again with more room.
                if (size_t(length) < named.size()) {
                    named.resize(size_t(length));
                    break;
                }
                named.resize(named.size() * 2);
            }
            // Not normalised: ".." after a linked folder is the parent of where that link leads.
            std::filesystem::path leadsTo(named);
            target = leadsTo.is_absolute() ? leadsTo : target.parent_path() / leadsTo;
            continue;
        }
        if (!S_ISREG(status.st_mode))
            return refuseKind(status, error);
        // As a plain write would: the effective user's right to write it, also on a read-only mount.
        if (mayWrite(target.c_str()) != 0) {
            error = systemError(errno);
            return false;
        }
        return true;
    }
}

bool syncFile(const std::filesystem::path& path, std::string& error) {
    int fd = openFile(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = systemError(errno);
        return false;
    }
    if (syncDescriptor(fd) != 0) {
        error = systemError(errno);
        ::close(fd);
        return false;
    }
    if (closeFile(fd) != 0) {
        error = systemError(errno);
        return false;
    }
    return true;
}

// Makes the rename itself last through a power failure. The target already holds the new content when
// this runs, so a failure here is no failed write: saying so would make the user write it again for
// nothing, and file systems that cannot sync a folder (some network mounts) refuse it every time.
void syncFolder(const std::filesystem::path& folder) {
    int fd = openFile(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    syncDescriptor(fd);
    closeFile(fd);
}

// The replaced file's mode, and its group where the user may keep it; a group that cannot be kept takes
// the group's rights away, so the content never becomes readable by a group it was not shared with. A
// mode that cannot be set fails the write: the content would be open to whom the replaced file was not.
bool keepPermissions(const std::filesystem::path& temporary, const struct stat& replaced,
                     std::string& error) {
    mode_t mode = replaced.st_mode & 07777;
    struct stat now;
    if (statPath(temporary.c_str(), now) != 0) {
        error = "cannot set its permissions: " + systemError(errno);
        return false;
    }
    if (now.st_gid != replaced.st_gid && changeGroup(temporary.c_str(), replaced.st_gid) != 0)
        mode &= ~mode_t(S_IRWXG);
    if (changeMode(temporary.c_str(), mode) != 0) {
        error = "cannot set its permissions: " + systemError(errno);
        return false;
    }
    return true;
}

} // namespace

bool replaceFile(const std::filesystem::path& path, const FileProducer& produce, std::string& error) {
    std::filesystem::path target;
    if (!resolveTarget(path, target, error))
        return false;
    // A write killed midway leaves its temporary file; each later write to the target takes those away,
    // so that no number of killed writes leaves more than the last one's.
    removeLeftoverTemporaries(target);
    std::filesystem::path temporary;
    int lock = createTemporary(target, temporary, error);
    if (lock < 0) {
        error = "cannot create a file in its folder: " + error;
        return false;
    }
    // The temporary file's descriptor stays open, holding its lock, until the write ends.
    struct Unlock {
        int fd;
        ~Unlock() { ::close(fd); }
    } unlock{lock};
    auto fail = [&](const std::string& why) {
        // Another program took the temporary file away: that, not the step that missed it, is the reason.
        if (::access(temporary.c_str(), F_OK) != 0 && errno == ENOENT) {
            error = "its temporary file was removed by another program while it was written";
            return false;
        }
        error = why;
        // Left behind, it would stay until this process ends (its writer still runs): the user hears of it.
        if (::unlink(temporary.c_str()) != 0 && errno != ENOENT)
            error += "; its temporary file " + temporary.filename().string() +
                     " could not be removed: " + systemError(errno);
        return false;
    };
    // The mode a newly created file gets here; kept for producers that recreate the file by name.
    struct stat created;
    if (statDescriptor(lock, created) != 0)
        return fail(systemError(errno));
    try {
        std::string why;
        if (!produce(temporary, why))
            return fail(why);
        if (!syncFile(temporary, why))
            return fail(why);
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
    if (writeFaultArmed(target))
        return fail(systemError(ENOSPC));
    struct stat replaced;
    std::string why;
    bool replacing = statPath(target.c_str(), replaced) == 0;
    // Not knowing the replaced file's mode, the write cannot keep it.
    if (!replacing && errno != ENOENT)
        return fail(systemError(errno));
    if (replacing && S_ISREG(replaced.st_mode)) {
        if (!keepPermissions(temporary, replaced, why))
            return fail(why);
    } else if (changeMode(temporary.c_str(), created.st_mode & 07777) != 0) {
        return fail("cannot set its permissions: " + systemError(errno));
    }
    if (renameFile(temporary.c_str(), target.c_str()) != 0)
        return fail(systemError(errno));
    syncFolder(target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path());
    return true;
}

void removeLeftoverTemporaries(const std::filesystem::path& target) {
    std::filesystem::path folder = target.parent_path();
    if (folder.empty())
        folder = ".";
    std::string name = target.filename().string();
    // Earlier versions named every temporary file by the whole name.
    std::string head = temporaryHead(name, nameLimit(folder)), whole = "." + name + ".";
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        pid_t writer = 0;
        std::string found = entry.path().filename().string();
        if ((isTemporaryOf(found, head, writer) || (head != whole && isTemporaryOf(found, whole, writer))) &&
            isLeftover(entry.path(), writer))
            ::unlink(entry.path().c_str());
    }
}

std::string notRegularFile(const std::filesystem::path& path) {
    struct stat status;
    if (::stat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode))
        return {};
    return kindRefused(status);
}

bool writeWholeFile(const std::filesystem::path& target, std::string_view content, std::string& error) {
    return replaceFile(
        target,
        [content](const std::filesystem::path& temporary, std::string& why) {
            int fd = openFile(temporary.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
            if (fd < 0) {
                why = systemError(errno);
                return false;
            }
            const char* data = content.data();
            size_t left = content.size();
            while (left > 0) {
                ssize_t n = writeFile(fd, data, left);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0) {
                    why = systemError(n < 0 ? errno : ENOSPC);
                    ::close(fd);
                    return false;
                }
                data += n;
                left -= size_t(n);
            }
            if (closeFile(fd) != 0) {
                why = systemError(errno);
                return false;
            }
            return true;
        },
        error);
}

bool countedFault(int code) {
    std::lock_guard lock(faultsGuard);
    if (failingOperation == 0 || ++operationsRun < failingOperation)
        return false;
    if (!failingPersists)
        failingOperation = 0;
    errno = code;
    return true;
}

void failWrites(const std::string& fileNamePattern) {
    std::lock_guard lock(faultsGuard);
    faultPatterns.push_back(fileNamePattern);
}

void failNthOperation(unsigned n, bool persistent) {
    std::lock_guard lock(faultsGuard);
    failingOperation = n;
    operationsRun = 0;
    failingPersists = persistent;
}

void clearWriteFaults() {
    std::lock_guard lock(faultsGuard);
    faultPatterns.clear();
    failingOperation = 0;
    operationsRun = 0;
    failingPersists = false;
}

bool writeFaultArmed(const std::filesystem::path& target) {
    std::lock_guard lock(faultsGuard);
    std::string name = target.filename().string();
    for (const std::string& pattern : faultPatterns)
        if (::fnmatch(pattern.c_str(), name.c_str(), 0) == 0)
            return true;
    return false;
}

} // namespace win
