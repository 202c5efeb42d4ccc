#include "zk/util/Isfile.h"

#include "platform/vcl/Ustring.h"
#include "zk/util/Zkbuff.h"
#include "zk/util/Zkstr.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

class File_table {
public:
    ~File_table() {
        // Files left open stay open; only the table's own memory goes.
        for (ZKFL_DSC& d : records)
            std::free(d.name);
    }
    ZKFL_DSC* find(int fd) {
        if (fd < 0 || fd >= records.count() || !records[fd].name)
            return nullptr;
        return &records[fd];
    }
    Dptr_vct<ZKFL_DSC> records{1};
};

File_table& table() {
    static File_table files;
    return files;
}

int system_flags(int flags) {
    int access;
    switch (flags & 3) {
    case ZKFL_WRITE:
        access = O_WRONLY;
        break;
    case ZKFL_READ_WRITE:
        access = O_RDWR;
        break;
    default:
        access = O_RDONLY;
        break;
    }
    int disposition = 0;
    switch (flags & 0x0700) {
    case ZKFL_CREATE:
        disposition = O_CREAT;
        break;
    case ZKFL_TRUNCATE:
    case ZKFL_TRUNCATE | ZKFL_EXCLUSIVE:
        disposition = O_TRUNC;
        break;
    case ZKFL_CREATE | ZKFL_TRUNCATE:
        disposition = O_CREAT | O_TRUNC;
        break;
    case ZKFL_CREATE | ZKFL_EXCLUSIVE:
    case ZKFL_CREATE | ZKFL_EXCLUSIVE | ZKFL_TRUNCATE:
        disposition = O_CREAT | O_EXCL;
        break;
    default:
        break;
    }
    // Truncating needs write access on this system; a read-only open keeps the file as it is.
    if ((disposition & O_TRUNC) && access == O_RDONLY)
        disposition &= ~O_TRUNC;
    return access | disposition | O_CLOEXEC;
}

// The system has no sharing modes; advisory locks keep two library users of one file apart.
int lock_mode(int share) {
    switch (share) {
    case ZKSH_DENY_ALL:
    case ZKSH_DENY_READ:
        return LOCK_EX;
    case ZKSH_DENY_WRITE:
        return LOCK_SH;
    default:
        return 0;
    }
}

} // namespace

int file_open(std::u16string_view path, int flags, int share) {
    std::string name = UnicodeString(path).toUtf8();
    // Truncation waits for the lock, so that a refused opener never cuts another's file.
    int system = system_flags(flags);
    int handle = ::open(name.c_str(), system & ~O_TRUNC, 0666);
    if (handle < 0)
        return -1;
    int lock = lock_mode(share);
    if ((lock && ::flock(handle, lock | LOCK_NB) != 0) ||
        ((system & O_TRUNC) && ::ftruncate(handle, 0) != 0)) {
        ::close(handle);
        return -1;
    }
    if (flags & ZKFL_TEMPORARY)
        ::unlink(name.c_str()); // deleted when closed
    Dptr_vct<ZKFL_DSC>& records = table().records;
    std::u16string copy(path);
    ZKFL_DSC record{wcs_dup(copy.c_str()), handle};
    for (int i = 0; i < records.count(); ++i) {
        if (!records[i].name) {
            records[i] = record;
            return i;
        }
    }
    return records.add(record) - 1;
}

int file_create(std::u16string_view path, int flags) {
    return file_open(path, flags, ZKSH_DENY_ALL);
}

bool file_close(int fd) {
    ZKFL_DSC* d = table().find(fd);
    if (!d)
        return false;
    ::close(d->handle);
    std::free(d->name);
    *d = ZKFL_DSC{nullptr, -1};
    return true;
}

int64_t file_size(int fd) {
    ZKFL_DSC* d = table().find(fd);
    struct stat st;
    if (!d || ::fstat(d->handle, &st) != 0)
        return 0;
    return int64_t(st.st_size);
}

int64_t file_read(int fd, void* buffer, int64_t count) {
    ZKFL_DSC* d = table().find(fd);
    if (!d)
        return 0;
    int64_t done = 0;
    while (done < count) {
        ssize_t n = ::read(d->handle, static_cast<char*>(buffer) + done, size_t(count - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

int64_t file_write(int fd, const void* buffer, int64_t count) {
    ZKFL_DSC* d = table().find(fd);
    if (!d)
        return 0;
    int64_t done = 0;
    while (done < count) {
        ssize_t n = ::write(d->handle, static_cast<const char*>(buffer) + done, size_t(count - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return -1;
        done += n;
    }
    return done;
}

bool file_flush(int fd) {
    ZKFL_DSC* d = table().find(fd);
    return d && ::fsync(d->handle) == 0;
}

std::u16string_view file_name(int fd) {
    ZKFL_DSC* d = table().find(fd);
    return d ? std::u16string_view(d->name) : std::u16string_view();
}
