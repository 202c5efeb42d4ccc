#include "platform/xls/Xlsx_check.h"

#include <expat.h>
#include <fcntl.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <system_error>
#include <vector>

namespace xlsx {

namespace {

struct ZipCloser {
    void operator()(zip_t* zip) const { zip_discard(zip); }
};
struct ParserFree {
    void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};

bool isXml(const std::string& name) {
    return name.ends_with(".xml") || name.ends_with(".rels");
}

uint16_t le16(const unsigned char* p) {
    return uint16_t(p[0] | p[1] << 8);
}
uint32_t le32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// A part as the walk met it in the file.
struct Part {
    std::string name;
    uint32_t crc = 0;
    uint64_t size = 0, packed = 0;
};

// The file's bytes in order, from its start, while it may still grow: at its end for now, the reader
// waits for more until the writer has closed it.
class GrowingFile {
public:
    GrowingFile(const std::string& path, WrittenCheck::Progress& progress)
        : fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)), progress(progress) {
        if (fd < 0)
            error = std::strerror(errno);
    }
    GrowingFile(const GrowingFile&) = delete;
    GrowingFile& operator=(const GrowingFile&) = delete;
    ~GrowingFile() {
        if (fd >= 0)
            ::close(fd);
    }

    // At least `count` bytes at the front; false when the file ends before them, the check is stopped or
    // the file cannot be read (`error` says why).
    bool need(size_t count) {
        if (fd < 0)
            return false;
        while (end - begin < count) {
            if (buffer.size() - begin < count || begin == end) {
                std::memmove(buffer.data(), buffer.data() + begin, end - begin);
                end -= begin;
                begin = 0;
                if (buffer.size() < count)
                    buffer.resize(count);
            }
            ssize_t got = ::read(fd, buffer.data() + end, buffer.size() - end);
            if (got > 0) {
                end += size_t(got);
            } else if (got < 0 && errno != EINTR) {
                error = std::strerror(errno);
                return false;
            } else if (got == 0 && !waitForMore()) {
                return false;
            }
        }
        return true;
    }
    // The bytes at the front: as many as the last need() asked for, or more.
    const unsigned char* data() const { return buffer.data() + begin; }
    size_t size() const { return end - begin; }
    void consume(size_t count) { begin += count; }
    // Waits until the writer has closed the file; false when the check is stopped.
    bool complete() {
        std::unique_lock lock(progress.mutex);
        progress.changed.wait(lock, [&] { return progress.complete || progress.stopped; });
        return !progress.stopped;
    }

    std::string error;

private:
    // Waits a moment at the end of what is written so far; false once the file is complete and read to
    // its end, or the check is stopped.
    bool waitForMore() {
        if (lastRead)
            return false;
        std::unique_lock lock(progress.mutex);
        // The library writes in large blocks: a short wait finds the next.
        progress.changed.wait_for(lock, std::chrono::milliseconds(2),
                                  [&] { return progress.complete || progress.stopped; });
        if (progress.stopped)
            return false;
        // What the writer wrote before closing the file is read once more, whole.
        lastRead = progress.complete;
        return true;
    }

    int fd;
    WrittenCheck::Progress& progress;
    std::vector<unsigned char> buffer = std::vector<unsigned char>(size_t(1) << 18);
    size_t begin = 0, end = 0;
    bool lastRead = false;
};

// The unpacked bytes of one part, in pieces: an XML part goes through the parser, but for a sheet's rows
// that are known whole, which must fill the sheet's data to the byte.
class Content {
public:
    Content(const std::string& name, std::optional<uint64_t> rows) : name(name), rows(rows) {
        if (isXml(name))
            parser.reset(XML_ParserCreate(nullptr));
        if (!rows)
            phase = Phase::Tail;
    }

    // Empty while the part is whole so far.
    std::string take(std::string_view piece, bool last) {
        if (phase == Phase::Head) {
            size_t end = afterOpening(piece);
            if (end == std::string_view::npos)
                return parse(piece, last);
            if (std::string damage = parse(piece.substr(0, end), false); !damage.empty())
                return damage;
            piece.remove_prefix(end);
            phase = Phase::Rows;
        }
        if (phase == Phase::Rows) {
            size_t skipped = size_t(std::min<uint64_t>(*rows, piece.size()));
            *rows -= skipped;
            piece.remove_prefix(skipped);
            if (*rows == 0)
                phase = Phase::Closing;
        }
        if (phase == Phase::Closing) {
            size_t taken = std::min(closing.size() - closingSeen, piece.size());
            if (piece.substr(0, taken) != closing.substr(closingSeen, taken))
                return "its part " + name + " is cut short: its rows are not all there";
            closingSeen += taken;
            if (closingSeen == closing.size())
                phase = Phase::Tail;
            if (std::string damage = parse(piece.substr(0, taken), false); !damage.empty())
                return damage;
            piece.remove_prefix(taken);
        }
        if (phase != Phase::Tail && last)
            return "its part " + name + " is cut short: its rows are not all there";
        return parse(piece, last);
    }

private:
    static constexpr std::string_view opening = "<sheetData>", closing = "</sheetData>";
    // Where the sheet's data opens in the stream, as the offset just past it in the piece; npos while it
    // has not. The library escapes every '<' of a cell, so only the sheet's own tag matches.
    size_t afterOpening(std::string_view piece) {
        std::string joined = carried;
        joined.append(piece.substr(0, std::min(piece.size(), opening.size() - 1)));
        size_t end = joined.find(opening);
        if (end != std::string::npos)
            end = end + opening.size() - carried.size();
        else if ((end = piece.find(opening)) != std::string_view::npos)
            end += opening.size();
        carried.append(piece.substr(piece.size() - std::min(piece.size(), opening.size() - 1)));
        if (carried.size() >= opening.size())
            carried.erase(0, carried.size() - (opening.size() - 1));
        return end;
    }
    std::string parse(std::string_view bytes, bool last) {
        if (parser && XML_Parse(parser.get(), bytes.data(), int(bytes.size()), last) == XML_STATUS_ERROR)
            return "its part " + name + " is incomplete: " + XML_ErrorString(XML_GetErrorCode(parser.get()));
        return {};
    }

    enum class Phase { Head, Rows, Closing, Tail };
    const std::string& name;
    std::optional<uint64_t> rows;
    Phase phase = Phase::Head;
    std::unique_ptr<std::remove_pointer_t<XML_Parser>, ParserFree> parser;
    std::string carried; // the last bytes before the piece, where the opening may begin
    size_t closingSeen = 0;
};

// Unpacks the deflated part at the front, through its content check; empty when whole.
std::string unpack(GrowingFile& in, Part& part, std::optional<uint64_t> rows) {
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return "its part " + part.name + " cannot be unpacked: no memory";
    std::unique_ptr<z_stream, int (*)(z_stream*)> ender(&stream, inflateEnd);
    Content content(part.name, rows);
    std::vector<char> out(size_t(1) << 18);
    uLong crc = crc32(0, nullptr, 0);
    auto cut = [&] {
        return "its part " + part.name + " is cut short" + (in.error.empty() ? "" : ": " + in.error);
    };
    for (;;) {
        if (in.size() == 0 && !in.need(1))
            return cut();
        stream.next_in = const_cast<Bytef*>(in.data());
        stream.avail_in = uInt(std::min<size_t>(in.size(), UINT32_MAX));
        stream.next_out = reinterpret_cast<Bytef*>(out.data());
        stream.avail_out = uInt(out.size());
        int result = inflate(&stream, Z_NO_FLUSH);
        size_t used = size_t(stream.next_in - in.data()), made = out.size() - stream.avail_out;
        in.consume(used);
        part.packed += used;
        part.size += made;
        crc = crc32_z(crc, reinterpret_cast<const Bytef*>(out.data()), made);
        bool last = result == Z_STREAM_END;
        if (std::string damage = content.take(std::string_view(out.data(), made), last); !damage.empty())
            return damage;
        if (last)
            break;
        if (result != Z_OK && result != Z_BUF_ERROR)
            return "its part " + part.name +
                   " is damaged: " + (stream.msg ? stream.msg : "cannot be unpacked");
        // The unpacker holds all it was given: the rest of the part is yet to come.
        if (used == 0 && made == 0 && !in.need(in.size() + 1))
            return cut();
    }
    part.crc = uint32_t(crc);
    return {};
}

// The name of a sheet's part, counted from 1.
std::string sheetPart(size_t sheet) {
    return "xl/worksheets/sheet" + std::to_string(sheet) + ".xml";
}

// Walks the parts from the file's start to its table of parts; empty when each is whole.
std::string walk(GrowingFile& in, const SheetRows& sheetRows, std::vector<Part>& parts) {
    constexpr uint32_t localSignature = 0x04034b50, tableSignature = 0x02014b50;
    constexpr size_t headerBytes = 30;
    for (;;) {
        if (!in.need(4))
            return "it ends before its table of parts" + (in.error.empty() ? "" : ": " + in.error);
        uint32_t signature = le32(in.data());
        if (signature == tableSignature)
            return {};
        if (signature != localSignature)
            return "it holds no part where part " + std::to_string(parts.size() + 1) + " should begin";
        if (!in.need(headerBytes))
            return "it ends within the head of part " + std::to_string(parts.size() + 1);
        uint16_t flags = le16(in.data() + 6), method = le16(in.data() + 8);
        size_t nameBytes = le16(in.data() + 26), extraBytes = le16(in.data() + 28);
        if (!in.need(headerBytes + nameBytes + extraBytes))
            return "it ends within the head of part " + std::to_string(parts.size() + 1);
        Part& part = parts.emplace_back();
        part.name.assign(reinterpret_cast<const char*>(in.data()) + headerBytes, nameBytes);
        in.consume(headerBytes + nameBytes + extraBytes);
        // The library deflates every part into a file it can seek in: the sizes go into the part's head
        // once it is packed, never after its data, and no part is encrypted.
        if (method != Z_DEFLATED || (flags & 0x9) != 0)
            return "its part " + part.name + " is not packed as a workbook's parts are";
        std::optional<uint64_t> rows;
        for (size_t sheet = 0; sheet < sheetRows.size() && !rows; ++sheet)
            if (sheetRows[sheet] && part.name == sheetPart(sheet + 1))
                rows = sheetRows[sheet];
        if (std::string damage = unpack(in, part, rows); !damage.empty())
            return damage;
    }
}

// The walk over the file at the path, then the table of parts against what it met, once the writer has
// closed the file.
std::string check(const std::string& path, const SheetRows& sheetRows, WrittenCheck::Progress& progress) {
    std::vector<Part> parts;
    {
        GrowingFile in(path, progress);
        if (std::string damage = walk(in, sheetRows, parts); !damage.empty())
            return damage;
        if (!in.complete())
            return "its check was stopped";
    }
    int code = 0;
    std::unique_ptr<zip_t, ZipCloser> zip(zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code));
    if (!zip) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        std::string why = "it is no whole zip archive: " + std::string(zip_error_strerror(&error));
        zip_error_fini(&error);
        return why;
    }
    zip_int64_t entries = zip_get_num_entries(zip.get(), 0);
    if (entries != zip_int64_t(parts.size()))
        return "its table lists " + std::to_string(entries) + " parts where it holds " +
               std::to_string(parts.size());
    std::set<std::string> missing = {"[Content_Types].xml", "_rels/.rels", "xl/workbook.xml",
                                     "xl/_rels/workbook.xml.rels"};
    for (size_t sheet = 1; sheet <= sheetRows.size(); ++sheet)
        missing.insert(sheetPart(sheet));
    for (size_t i = 0; i < parts.size(); ++i) {
        zip_stat_t stat;
        const Part& part = parts[i];
        if (zip_stat_index(zip.get(), i, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME) ||
            stat.name != part.name || stat.crc != part.crc || stat.size != part.size ||
            stat.comp_size != part.packed)
            return "its part " + part.name + " is not the one its table lists";
        missing.erase(part.name);
    }
    if (!missing.empty())
        return "its part " + *missing.begin() + " is missing";
    return {};
}

} // namespace

std::string damageOfWritten(const std::string& path, size_t sheets) {
    WrittenCheck::Progress progress;
    progress.complete = true;
    return check(path, SheetRows(sheets), progress);
}

WrittenCheck::WrittenCheck(const std::string& path, const SheetRows& sheetRows, bool beside)
    : path(path), sheetRows(sheetRows) {
    if (!beside)
        return;
    try {
        thread = std::thread([this] { damage = check(this->path, this->sheetRows, progress); });
    } catch (const std::system_error&) {
        // Without a thread of its own, the check reads the file once it is complete.
    }
}

WrittenCheck::~WrittenCheck() {
    end(false);
}

std::string WrittenCheck::finish() {
    bool followed = thread.joinable();
    end(true);
    return followed ? damage : check(path, sheetRows, progress);
}

void WrittenCheck::end(bool complete) {
    {
        std::lock_guard lock(progress.mutex);
        (complete ? progress.complete : progress.stopped) = true;
    }
    progress.changed.notify_all();
    if (thread.joinable())
        thread.join();
}

} // namespace xlsx
