#include "platform/win/Atomic_write.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>
#include <vector>

namespace win {

namespace {

std::mutex faultsGuard;
std::vector<std::string> faultPatterns;

std::string systemError(int code) {
    return std::strerror(code);
}

constexpr size_t SuffixLength = 16;

// The name of a temporary file of a write to the target: ".NAME.<16 hex digits>.tmp".
std::string temporaryName(const std::filesystem::path& target, const char* suffix) {
    return "." + target.filename().string() + "." + suffix + ".tmp";
}

bool isTemporaryOf(const std::string& name, const std::filesystem::path& target) {
    std::string head = "." + target.filename().string() + ".";
    if (name.size() != head.size() + SuffixLength + 4 || !name.starts_with(head) || !name.ends_with(".tmp"))
        return false;
    for (size_t i = head.size(); i < head.size() + SuffixLength; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

// A new, empty file of a name of its own beside the target. Created with 0666 so that the umask (or the
// folder's default access list) gives it the mode of any newly created file.
int createTemporary(const std::filesystem::path& target, std::filesystem::path& temporary,
                    std::string& error) {
    std::filesystem::path folder = target.parent_path();
    if (folder.empty())
        folder = ".";
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[SuffixLength + 1];
        std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(random()));
        temporary = folder / temporaryName(target, suffix);
        int fd = ::open(temporary.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST) {
            error = systemError(errno);
            return -1;
        }
    }
    error = "no free name for a temporary file";
    return -1;
}

bool syncFile(const std::filesystem::path& path, std::string& error) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        error = systemError(errno);
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    ::close(fd);
    return true;
}

// The replaced file's mode, and its group where the user may keep it; a group that cannot be kept takes
// the group's rights away, so the content never becomes readable by a group it was not shared with.
void keepPermissions(const std::filesystem::path& temporary, const struct stat& replaced) {
    mode_t mode = replaced.st_mode & 07777;
    struct stat now;
    if (::stat(temporary.c_str(), &now) == 0 && now.st_gid != replaced.st_gid &&
        ::chown(temporary.c_str(), uid_t(-1), replaced.st_gid) != 0)
        mode &= ~mode_t(S_IRWXG);
    ::chmod(temporary.c_str(), mode);
}

} // namespace

bool replaceFile(const std::filesystem::path& target, const FileProducer& produce, std::string& error) {
    // A write killed midway leaves its temporary file; each later write to the target takes those away,
    // so that no number of killed writes leaves more than the last one's.
    removeLeftoverTemporaries(target);
    std::filesystem::path temporary;
    int fd = createTemporary(target, temporary, error);
    if (fd < 0) {
        error = "cannot create a file in its folder: " + error;
        return false;
    }
    // The mode a newly created file gets here; kept for producers that recreate the file by name.
    struct stat created;
    ::fstat(fd, &created);
    ::close(fd);
    auto fail = [&](const std::string& why) {
        ::unlink(temporary.c_str());
        error = why;
        return false;
    };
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
    if (::stat(target.c_str(), &replaced) == 0 && S_ISREG(replaced.st_mode))
        keepPermissions(temporary, replaced);
    else
        ::chmod(temporary.c_str(), created.st_mode & 07777);
    if (::rename(temporary.c_str(), target.c_str()) != 0)
        return fail(systemError(errno));
    return true;
}

void removeLeftoverTemporaries(const std::filesystem::path& target) {
    std::filesystem::path folder = target.parent_path();
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder.empty() ? "." : folder, ec))
        if (isTemporaryOf(entry.path().filename().string(), target))
            ::unlink(entry.path().c_str());
}

bool writeWholeFile(const std::filesystem::path& target, std::string_view content, std::string& error) {
    return replaceFile(
        target,
        [content](const std::filesystem::path& temporary, std::string& why) {
            int fd = ::open(temporary.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
            if (fd < 0) {
                why = systemError(errno);
                return false;
            }
            const char* data = content.data();
            size_t left = content.size();
            while (left > 0) {
                ssize_t n = ::write(fd, data, left);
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
            if (::close(fd) != 0) {
                why = systemError(errno);
                return false;
            }
            return true;
        },
        error);
}

void failWrites(const std::string& fileNamePattern) {
    std::lock_guard lock(faultsGuard);
    faultPatterns.push_back(fileNamePattern);
}

void clearWriteFaults() {
    std::lock_guard lock(faultsGuard);
    faultPatterns.clear();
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
