#include "platform/pelorin/step/Step_mapped_file.h"

#include "platform/pelorin/step/Step_common.h"
#include "platform/win/Win_tasks.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fstream>
#include <iterator>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelorin::step {

namespace {

// A file of at least this size is read into large pages of its own rather than mapped, when the system
// gives large pages (FileText::read() says why); in parts of this size at once.
constexpr size_t CopiedBytes = size_t(2) << 20;
constexpr size_t CopyPartBytes = size_t(4) << 20;

// The files mapped now, for the bus-error handler: the pages of a mapped file that another program
// shortens fault when read. The handler maps zeros from the lost page to the mapping's end and notes it;
// any other bus error goes to the handler that was there before.
constexpr size_t GuardSlots = 64;
struct Guarded {
    std::atomic<bool> taken{false};
    std::atomic<uintptr_t> begin{0}; // 0 while the slot holds no mapping
    std::atomic<size_t> size{0};
    std::atomic<bool> lost{false};
};
Guarded guarded[GuardSlots];
struct sigaction previousBusAction;
// The page size for the handler, which may call nothing unsafe in a signal: set from win::pageBytes()
// before the handler is installed.
uintptr_t pageSize = 0;

void onBusError(int signal, siginfo_t* info, void* context) {
    auto at = reinterpret_cast<uintptr_t>(info->si_addr);
    for (Guarded& g : guarded) {
        uintptr_t begin = g.begin.load(std::memory_order_acquire);
        size_t size = g.size.load(std::memory_order_relaxed);
        if (begin == 0 || at < begin || at >= begin + size)
            continue;
        uintptr_t page = at & ~(pageSize - 1);
        uintptr_t end = (begin + size + pageSize - 1) & ~(pageSize - 1);
        if (::mmap(reinterpret_cast<void*>(page), end - page, PROT_READ,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
            g.lost.store(true, std::memory_order_release);
            return; // the read is made again and finds zeros
        }
    }
    if ((previousBusAction.sa_flags & SA_SIGINFO) && previousBusAction.sa_sigaction) {
        previousBusAction.sa_sigaction(signal, info, context);
    } else if (previousBusAction.sa_handler != SIG_DFL && previousBusAction.sa_handler != SIG_IGN) {
        previousBusAction.sa_handler(signal);
    } else {
        ::signal(SIGBUS, SIG_DFL); // the access is made again and ends the process, as without us
    }
}

// A free slot, the handler installed once; GuardSlots when none is free.
size_t guardSlot() {
    static const bool installed = [] {
        pageSize = uintptr_t(win::pageBytes());
        struct sigaction action {};
        action.sa_sigaction = onBusError;
        action.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        return ::sigaction(SIGBUS, &action, &previousBusAction) == 0;
    }();
    if (!installed)
        return GuardSlots;
    for (size_t slot = 0; slot < GuardSlots; ++slot) {
        bool free = false;
        if (guarded[slot].taken.compare_exchange_strong(free, true))
            return slot;
    }
    return GuardSlots;
}

void guard(size_t slot, void* at, size_t size) {
    guarded[slot].lost.store(false, std::memory_order_relaxed);
    guarded[slot].size.store(size, std::memory_order_relaxed);
    guarded[slot].begin.store(reinterpret_cast<uintptr_t>(at), std::memory_order_release);
}

void releaseSlot(size_t slot) {
    guarded[slot].taken.store(false, std::memory_order_release);
}

std::atomic<BeforeRead> beforeRead{nullptr};

int64_t nanoseconds(const struct timespec& t) {
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

} // namespace

void setBeforeRead(BeforeRead hook) {
    beforeRead.store(hook, std::memory_order_relaxed);
}

OpenedFile::OpenedFile(std::string path) : path_(std::move(path)) {
    fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat status {};
    if (fd_ >= 0 && ::fstat(fd_, &status) == 0) {
        size_ = int64_t(status.st_size);
        modified_ = nanoseconds(status.st_mtim);
        changed_ = nanoseconds(status.st_ctim);
        names_ = uint64_t(status.st_nlink);
        mode_ = uint32_t(status.st_mode);
        owner_ = uint32_t(status.st_uid);
        group_ = uint32_t(status.st_gid);
    }
}

OpenedFile::~OpenedFile() {
    if (fd_ >= 0)
        ::close(fd_);
}

bool OpenedFile::unchanged() const {
    struct stat now {};
    if (fd_ < 0 || ::fstat(fd_, &now) != 0 || int64_t(now.st_size) != size_ ||
        nanoseconds(now.st_mtim) != modified_)
        return false;
    // A change of rights, owner or names moves the change time without touching a byte.
    bool otherwiseChanged = uint64_t(now.st_nlink) != names_ || uint32_t(now.st_mode) != mode_ ||
                            uint32_t(now.st_uid) != owner_ || uint32_t(now.st_gid) != group_;
    return nanoseconds(now.st_ctim) == changed_ || otherwiseChanged;
}

void FileText::Unmap::operator()(char* at) const {
    guarded[slot].begin.store(0, std::memory_order_release);
    ::munmap(at, size);
    releaseSlot(slot);
}

FileText::Came FileText::read(const OpenedFile& opened, std::string& problem) {
    const std::string& path = opened.path();
    int fd = opened.descriptor();
    struct stat status {};
    if (fd >= 0 && ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
        if (BeforeRead hook = beforeRead.load(std::memory_order_relaxed))
            hook(path);
        // Read into large pages where the system gives them: the first touch of each page of a mapped
        // file costs a fault, and large pages filled by the reads cost a few. Else mapped, not copied: a
        // copy into small pages costs clearing as many fresh pages as the file has, on top of the copying.
        // A mapped file that another program shortens meanwhile cannot take the host down: the lost pages
        // read as zeros and changed() tells.
        size_t size = size_t(status.st_size);
        if (size >= CopiedBytes && largePagesOffered()) {
            if (readWhole(fd, size))
                return Came::Held;
            problem = "cannot read the file";
            return Came::Failed;
        }
        size_t slot = guardSlot();
        void* at = slot < GuardSlots ? ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0) : MAP_FAILED;
        if (at != MAP_FAILED) {
            guard(slot, at, size);
            mapped_ = std::unique_ptr<char, Unmap>(static_cast<char*>(at), Unmap{size, slot});
            text_ = std::string_view(mapped_.get(), size);
            return Came::Held;
        }
        if (slot < GuardSlots)
            releaseSlot(slot);
    }
    // No mapping to be had: the file held open is read.
    if (fd >= 0 && S_ISREG(status.st_mode)) {
        std::string content;
        char buffer[1 << 16];
        for (off_t at = 0;;) {
            ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            content.append(buffer, size_t(n));
            at += n;
        }
        take(std::move(content));
        return Came::Copied;
    }
    // Not a plain file: read it as a stream.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        problem = "cannot open the file";
        return Came::Failed;
    }
    take(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    return Came::Copied;
}

bool FileText::readWhole(int fd, size_t size) {
    copied_ = win::takePages<char>(size);
    char* at = copied_.get();
    size_t count = (size + CopyPartBytes - 1) / CopyPartBytes;
    std::atomic<size_t> whole{size}; // what was read of the file before the first short read
    win::forEachTask(count, workers(), [&](size_t i, size_t) {
        size_t begin = i * CopyPartBytes, end = std::min(size, begin + CopyPartBytes);
        win::faultInPages(at + begin, end - begin);
        for (size_t p = begin; p < end;) {
            ssize_t n = ::pread(fd, at + p, end - p, off_t(p));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                size_t seen = whole.load(std::memory_order_relaxed);
                while (p < seen && !whole.compare_exchange_weak(seen, p, std::memory_order_relaxed)) {
                }
                break;
            }
            p += size_t(n);
        }
    });
    size_t read = whole.load();
    shortened_ = read < size;
    text_ = std::string_view(at, read);
    return read > 0;
}

bool FileText::changed() const {
    if (shortened_)
        return true;
    return mapped_ && guarded[mapped_.get_deleter().slot].lost.load(std::memory_order_acquire);
}

} // namespace pelorin::step
