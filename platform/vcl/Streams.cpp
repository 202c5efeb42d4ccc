/*
 * Keeps a stream's content in one byte vector and moves a single position through it. The position
 * may stand past the end, where a read gives nothing and a write first extends the content.
 * Loading replaces the content and rewinds, while saving takes all of it wherever the position
 * stands.
 */
#include "platform/vcl/Streams.h"

#include "platform/vcl/Sysutils.h"
#include "platform/win/Atomic_write.h"

#include <algorithm>
#include <cstring>
#include <fstream>

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
    if (count <= 0 || position_ >= Size())
        return 0;
    int64_t n = std::min(count, Size() - position_);
    std::memcpy(buffer, data_.data() + position_, size_t(n));
    position_ += n;
    return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
    if (count <= 0)
        return 0;
    if (position_ + count > Size()) {
        size_t was = data_.size();
        // New bytes come uninitialized, so a gap must be zeroed here. With 4 bytes held, position
        // 10 and count 2, the size becomes 12, bytes 4 to 9 are zeroed and 10 to 11 written.
        data_.resize(size_t(position_ + count));
        if (size_t(position_) > was) // a write past the end: what lies between is zeros
            std::memset(data_.data() + was, 0, size_t(position_) - was);
    }
    std::memcpy(data_.data() + position_, buffer, size_t(count));
    position_ += count;
    return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
    int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? position_ : Size();
    // Clamped at the start only; a position past the end is kept for a later write.
    position_ = std::max<int64_t>(0, base + offset);
    return position_;
}

void TMemoryStream::SetSize(int64_t size) {
    data_.resize(size_t(std::max<int64_t>(0, size)));
    // Shrinking must not leave the position beyond the new end.
    position_ = std::min(position_, Size());
}

void TMemoryStream::Clear() {
    data_.clear();
    position_ = 0;
}

void TMemoryStream::LoadFromFile(const UnicodeString& fileName) {
    std::ifstream in(fileName.toUtf8(), std::ios::binary);
    if (!in)
        throw Exception(u"Cannot open file \"" + fileName + u"\"");
    decltype(data_) data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throw Exception(u"Cannot read file \"" + fileName + u"\"");
    data_ = std::move(data);
    position_ = 0;
}

void TMemoryStream::SaveToFile(const UnicodeString& fileName) const {
    std::string error;
    std::string_view content(reinterpret_cast<const char*>(data_.data()), data_.size());
    if (!win::writeWholeFile(fileName.toUtf8(), content, error))
        throw Exception(u"Cannot write file \"" + fileName + u"\": " + UnicodeString::fromUtf8(error));
}
