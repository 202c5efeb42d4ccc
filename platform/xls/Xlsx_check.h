// Reading back a workbook just written, before it replaces anything: libxlsxwriter keeps a workbook's
// parts in temporary files and does not notice when writing them fails, so a full disk or a file size
// limit leaves a cut part that still packs into a sound zip archive.
//
// The check walks the archive's parts in the order they lie in the file, unpacking each whole (its
// checksum and sizes agree with the archive's table of parts) and parsing each XML part as one whole
// document. It can follow the file while the library is still packing it, on a thread of its own, so
// that the check costs the writer hardly any time beyond the packing.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace xlsx {

// Empty when the workbook at the path holds the parts every workbook holds and one for each of its
// sheets, each part unpacks whole (its checksum agrees) and each XML part is one whole document; else which
// part is damaged and how.
std::string damageOfWritten(const std::string& path, size_t sheets);

// Per sheet, the bytes of rows that the library holds whole in its temporary file and copies into the
// sheet's part, where the writer knows them: those rows need no parsing, only their count of bytes
// between the opening and the closing of the sheet's data.
using SheetRows = std::vector<std::optional<uint64_t>>;

// The same check, begun before the workbook at the path is written: beside the writer, it reads each part
// as its bytes reach the file; else (or when the system gives no thread) it reads the file once complete.
class WrittenCheck {
public:
    WrittenCheck(const std::string& path, const SheetRows& sheetRows, bool beside);
    WrittenCheck(const WrittenCheck&) = delete;
    WrittenCheck& operator=(const WrittenCheck&) = delete;
    // A write that failed: the check stops where it is.
    ~WrittenCheck();

    // The file is closed and complete: what damageOfWritten tells of it, once the check has read it all.
    std::string finish();

    // Where the file ends for now, the check waits for more.
    struct Progress {
        std::mutex mutex;
        std::condition_variable changed;
        bool complete = false, stopped = false;
    };

private:
    void end(bool complete);

    const std::string path;
    const SheetRows sheetRows;
    Progress progress;
    std::string damage;
    std::thread thread;
};

} // namespace xlsx
