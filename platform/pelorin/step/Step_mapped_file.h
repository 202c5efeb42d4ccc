// A STEP file's text as the reader holds it: given whole, mapped from the file, or read into large pages
// of its own; and the file held open, so that it can be read again as it was.
#pragma once

#include "platform/pelorin/step/Step_pages.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace pelorin::step {

// A file opened for reading and kept open, so that it can be read again as it was: another program that
// replaces or deletes it by its name meanwhile changes nothing of what it reads.
class OpenedFile {
public:
    explicit OpenedFile(std::string path); // valid() tells whether it could be opened
    ~OpenedFile();
    OpenedFile(const OpenedFile&) = delete;
    OpenedFile& operator=(const OpenedFile&) = delete;

    bool valid() const { return fd_ >= 0; }
    int descriptor() const { return fd_; }
    const std::string& path() const { return path_; }
    // False once it has been written to since it was opened: its size, its time of modification or the
    // system's time of its last change differ. A writer may set the first time back, never the second; the
    // second changes too when the file is deleted or replaced by its name, which changes nothing of what
    // is read here and shows in its count of names, and when its rights or owner change, which show in
    // them.
    bool unchanged() const;

private:
    std::string path_;
    int fd_ = -1;
    int64_t size_ = 0, modified_ = 0, changed_ = 0; // bytes; nanoseconds
    uint64_t names_ = 0;
    uint32_t mode_ = 0, owner_ = 0, group_ = 0;
};

// The text, and whatever holds it. A mapped file that another program shortens meanwhile cannot take the
// host down: the lost pages read as zeros, and changed() tells.
class FileText {
public:
    // Takes a text given whole.
    void take(std::string content) {
        content_ = std::move(content);
        text_ = content_;
    }
    // How a file came: held as it is (mapped, or read into large pages of its own), copied from the
    // file held open or read as a stream (a file that can be neither), or not at all.
    enum class Came { Held, Copied, Failed };
    // Reads the file held open (which stays open); with Failed, problem says why.
    Came read(const OpenedFile& opened, std::string& problem);

    std::string_view view() const { return text_; }
    bool mapped() const { return mapped_ != nullptr; }
    // The file was shortened by another program while it was held (mapped: the lost part reads as zeros)
    // or read (what came is taken): what was read from it is not the file.
    bool changed() const;

private:
    // Reads a regular file's size bytes into large pages, on several threads; false when nothing came. A
    // file that came shorter than its size is taken as far as it came, and changed() tells.
    bool readWhole(int fd, size_t size);

    struct Unmap {
        size_t size;
        size_t slot; // where the mapping is known to the handler of bus errors
        void operator()(char* at) const;
    };
    std::string content_;                                       // the text given
    std::unique_ptr<char, Unmap> mapped_{nullptr, Unmap{0, 0}}; // or the file mapped
    win::Pages<char> copied_;                                   // or the file read into large pages
    bool shortened_ = false;                                    // the file read came shorter than its size
    std::string_view text_;                                     // whichever holds it
};

// Called, when set, with a file's path once its size is known and before it is read: a test shortens the
// file there, as another program may at any time. Null in use.
using BeforeRead = void (*)(const std::string& path);
void setBeforeRead(BeforeRead hook);

} // namespace pelorin::step
