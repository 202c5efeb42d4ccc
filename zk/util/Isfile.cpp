/*
 * Keeps one table for the process that turns small integers into system file handles and their
 * paths. Opening translates the C-style flags, asks the system for a handle and then puts it in
 * the first free record. The other calls look the descriptor up first and do nothing when it is
 * not open. Closing frees the record, so a later open can give out the same number again.
 */
#include "zk/util/Isfile.h"

#include "platform/vcl/Ustring.h"
#include "platform/win/Win_files.h"
#include "zk/util/Zkbuff.h"
#include "zk/util/Zkstr.h"

namespace {

class File_table {
public:
    ~File_table() {
        // Files left open stay open; only the table's own memory goes.
        for (ZKFL_DSC& d : records)
            std::free(d.name);
    }
    // Answers a pointer into the table itself, which lets file_close clear the record through it.
    // A number out of range and a freed record both give null.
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

// The low two bits choose the access: 0x0102 gives 2, reading and writing, while 0 and 3 both end
// in the default, reading only.
DWORD access_of(int flags) {
    switch (flags & 3) {
    case ZKFL_WRITE:
        return GENERIC_WRITE;
    case ZKFL_READ_WRITE:
        return GENERIC_READ | GENERIC_WRITE;
    default:
        return GENERIC_READ;
    }
}

DWORD disposition_of(int flags) {
    DWORD disposition;
    // Only the create, truncate and exclusive bits count here: 0x0301 leaves 0x0300, which is
    // CREATE_ALWAYS. Exclusive without create changes nothing.
    switch (flags & 0x0700) {
    case ZKFL_CREATE:
        disposition = OPEN_ALWAYS;
        break;
    case ZKFL_TRUNCATE:
    case ZKFL_TRUNCATE | ZKFL_EXCLUSIVE:
        disposition = TRUNCATE_EXISTING;
        break;
    case ZKFL_CREATE | ZKFL_TRUNCATE:
        disposition = CREATE_ALWAYS;
        break;
    case ZKFL_CREATE | ZKFL_EXCLUSIVE:
    case ZKFL_CREATE | ZKFL_EXCLUSIVE | ZKFL_TRUNCATE:
        // Returns at once, as a file that must be new has no contents for the read-only rule below
        // to protect.
        return CREATE_NEW;
    default:
        return OPEN_EXISTING;
    }
    // A read-only open keeps the file as it is: truncating needs write access.
    if ((flags & 3) == ZKFL_READ || (flags & 3) == ZKFL_READ_DATA)
        return disposition == CREATE_ALWAYS       ? OPEN_ALWAYS
               : disposition == TRUNCATE_EXISTING ? OPEN_EXISTING
                                                  : disposition;
    return disposition;
}

// What other openers may still do.
DWORD share_of(int share) {
    switch (share) {
    case ZKSH_DENY_ALL:
        return 0;
    case ZKSH_DENY_WRITE:
        return FILE_SHARE_READ;
    case ZKSH_DENY_READ:
        return FILE_SHARE_WRITE;
    default:
        return FILE_SHARE_READ | FILE_SHARE_WRITE;
    }
}

// ReadFile and WriteFile move at most a DWORD at a time.
constexpr int64_t chunk = int64_t(1) << 30;

} // namespace

int file_open(std::u16string_view path, int flags, int share) {
    std::u16string name(path);
    HANDLE handle =
        CreateFileW(name.c_str(), access_of(flags), share_of(share), nullptr, disposition_of(flags),
                    (flags & ZKFL_TEMPORARY) ? FILE_FLAG_DELETE_ON_CLOSE : FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return -1;
    Dptr_vct<ZKFL_DSC>& records = table().records;
    ZKFL_DSC record{wcs_dup(name.c_str()), handle};
    // The lowest free number is reused before the table grows, so a descriptor kept after its file
    // was closed may later mean another file.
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
    CloseHandle(d->handle);
    // The null name written next is what marks the record free; a second close of the same number
    // then answers false.
    std::free(d->name);
    *d = ZKFL_DSC{nullptr, nullptr};
    return true;
}

int64_t file_size(int fd) {
    ZKFL_DSC* d = table().find(fd);
    LARGE_INTEGER size;
    if (!d || !GetFileSizeEx(d->handle, &size))
        return 0;
    return size.QuadPart;
}

int64_t file_read(int fd, void* buffer, int64_t count) {
    ZKFL_DSC* d = table().find(fd);
    if (!d)
        return 0;
    int64_t done = 0;
    while (done < count) {
        DWORD read = 0;
        if (!ReadFile(d->handle, static_cast<char*>(buffer) + done, DWORD(std::min(count - done, chunk)),
                      &read, nullptr))
            return -1;
        // A successful read of no bytes is the end of the file: asking 16 bytes of a 10-byte file
        // answers 10.
        if (read == 0)
            break;
        done += read;
    }
    return done;
}

int64_t file_write(int fd, const void* buffer, int64_t count) {
    ZKFL_DSC* d = table().find(fd);
    if (!d)
        return 0;
    int64_t done = 0;
    // A count of 2.5 GiB goes out as 1, 1 and 0.5 GiB. Success with nothing written counts as
    // failure, since the loop would otherwise make no progress.
    while (done < count) {
        DWORD written = 0;
        if (!WriteFile(d->handle, static_cast<const char*>(buffer) + done,
                       DWORD(std::min(count - done, chunk)), &written, nullptr) ||
            written == 0)
            return -1;
        done += written;
    }
    return done;
}

bool file_flush(int fd) {
    ZKFL_DSC* d = table().find(fd);
    return d && FlushFileBuffers(d->handle);
}

// The view points at the record's own copy of the path, so it is valid only until the descriptor
// is closed.
std::u16string_view file_name(int fd) {
    ZKFL_DSC* d = table().find(fd);
    return d ? std::u16string_view(d->name) : std::u16string_view();
}
