/*
 * Grows the byte buffers through one checked realloc, so a refused size and a failed allocation
 * both surface as ZkOutOfMemory. Appends make room first and then extend the length, and a pointer
 * handed out holds only until the next growth. Lent bytes are neither appended to nor freed.
 */
#include "zk/util/Zkbuff.h"

void zk_out_of_memory() {
    throw ZkOutOfMemory();
}

void* zk_realloc(void* block, size_t size) {
    if (size > size_t(INT_MAX))
        zk_out_of_memory();
    // Zero bytes become one, so null can only mean failure; the old block then stays with its
    // owner.
    void* grown = std::realloc(block, size ? size : 1);
    if (!grown)
        zk_out_of_memory();
    return grown;
}

ZkBuff::~ZkBuff() {
    if (writable_)
        std::free(data_);
}

ZkBuff ZkBuff::lend(const char* data, int length) {
    ZkBuff b;
    b.data_ = const_cast<char*>(data);
    b.length_ = b.capacity_ = std::max(length, 0);
    b.writable_ = false;
    return b;
}

ZkBuff::ZkBuff(ZkBuff&& other) noexcept
    : length_(other.length_), capacity_(other.capacity_), data_(other.data_), writable_(other.writable_) {
    // Left with null and zero sizes, the source frees nothing in its destructor.
    other.data_ = nullptr;
    other.length_ = other.capacity_ = 0;
}

void ZkBuff::reserve(long long capacity) {
    if (capacity > INT_MAX)
        zk_out_of_memory();
    data_ = static_cast<char*>(zk_realloc(data_, size_t(capacity)));
    capacity_ = int(capacity);
}

void ZkBuff::append(const void* data, int n) {
    append_place(n);
    if (data && n > 0)
        std::memcpy(data_ + length_ - n, data, size_t(n));
}

char* ZkBuff::append_place(int n) {
    if (!writable_)
        throw ZkReadException();
    if (n < 1)
        return data_ ? data_ + length_ : nullptr;
    // With length and capacity both 100, adding 10 needs 110 and reserves max(111, 210) = 210
    // bytes.
    long long needed = (long long)length_ + n;
    // Grows by at least n, and geometrically, so that writing a large document stays linear.
    if (needed >= capacity_)
        reserve(std::max(needed + 1, std::min<long long>(2LL * capacity_ + n, INT_MAX)));
    char* place = data_ + length_;
    length_ += n;
    return place;
}

void ZkBuff::append_byte(char b) {
    if (!writable_)
        throw ZkReadException();
    // From empty, the capacity runs 2, 6, 14.
    if (length_ >= capacity_)
        reserve(2LL * capacity_ + 2);
    data_[length_++] = b;
}

char* Zk_Dyn_Buff::ensure(int n) {
    if (n > capacity_) {
        data_ = static_cast<char*>(zk_realloc(data_, size_t(n)));
        capacity_ = n;
    }
    return data_;
}

void Zk_Dyn_Buff::release() {
    std::free(data_);
    data_ = nullptr;
    capacity_ = 0;
}
