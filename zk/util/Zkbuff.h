// The library's low-level containers: a growable array of plain items, an output byte buffer and a
// scratch block. Running out of memory raises ZkOutOfMemory, which the command's top reports.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string_view>
#include <type_traits>

// Memory for one of the library's containers could not be had, or a size passed its 32-bit bounds.
class ZkOutOfMemory : public std::bad_alloc {
public:
    const char* what() const noexcept override { return "out of memory in the component library"; }
};

[[noreturn]] void zk_out_of_memory();
// realloc that raises ZkOutOfMemory instead of answering null; a size past INT_MAX is refused too.
void* zk_realloc(void* block, size_t size);

// Bytes appended to a buffer that only lends its data.
class ZkReadException : public std::runtime_error {
public:
    ZkReadException() : std::runtime_error("append to a read-only buffer") {}
};

// A growable array of plain items: grows by twice its count (by the grow step when empty), new room zeroed.
template <class T> class Dptr_vct {
    static_assert(std::is_trivially_copyable_v<T>, "Dptr_vct holds plain items");

public:
    explicit Dptr_vct(int grow_step = 1) : grow_step_(std::max(grow_step, 1)) {}
    ~Dptr_vct() { clear(); }
    Dptr_vct(const Dptr_vct&) = delete;
    Dptr_vct& operator=(const Dptr_vct&) = delete;

    void init(int grow_step) {
        clear();
        grow_step_ = std::max(grow_step, 1);
    }
    // Returns the new count.
    int add(const T& item) {
        if (count_ == capacity_)
            grow();
        items_[count_] = item;
        return ++count_;
    }
    void clear() {
        std::free(items_);
        items_ = nullptr;
        count_ = capacity_ = 0;
    }
    void truncate(int count) { count_ = std::clamp(count, 0, count_); }
    // compare answers negative, zero or positive; equal items may change their order.
    template <class Compare> void sort(Compare compare) {
        std::sort(items_, items_ + count_, [&](const T& a, const T& b) { return compare(a, b) < 0; });
    }

    int count() const { return count_; }
    int capacity() const { return capacity_; }
    T& operator[](int i) { return items_[i]; }
    const T& operator[](int i) const { return items_[i]; }
    T* begin() { return items_; }
    T* end() { return items_ + count_; }

private:
    void grow() {
        long long room = count_ == 0 ? grow_step_ : (long long)capacity_ + 2LL * count_;
        if (room > INT_MAX / (long long)sizeof(T))
            zk_out_of_memory();
        items_ = static_cast<T*>(zk_realloc(items_, size_t(room) * sizeof(T)));
        std::memset(static_cast<void*>(items_ + capacity_), 0, size_t(room - capacity_) * sizeof(T));
        capacity_ = int(room);
    }

    T* items_ = nullptr;
    int count_ = 0;
    int capacity_ = 0;
    int grow_step_;
};

// A growable output byte buffer. A buffer made over someone else's bytes is read-only.
class ZkBuff {
public:
    ZkBuff() = default;
    ~ZkBuff();
    ZkBuff(const ZkBuff&) = delete;
    ZkBuff& operator=(const ZkBuff&) = delete;
    // Lends the bytes without copying them; appending raises ZkReadException.
    static ZkBuff lend(const char* data, int length);
    ZkBuff(ZkBuff&& other) noexcept;

    // Appends n bytes (only reserves the room when data is null); nothing for n < 1.
    void append(const void* data, int n);
    void append(std::string_view text) { append(text.data(), int(text.size())); }
    // Appends n bytes of room and answers where they start.
    char* append_place(int n);
    void append_byte(char b);

    int length() const { return length_; }
    void set_length(int length) { length_ = std::clamp(length, 0, capacity_); }
    int capacity() const { return capacity_; }
    bool writable() const { return writable_; }
    const char* data() const { return data_; }
    char* data() { return data_; }
    std::string_view view() const { return {data_ ? data_ : "", size_t(length_)}; }

private:
    void reserve(long long capacity);

    int length_ = 0;
    int capacity_ = 0;
    char* data_ = nullptr;
    bool writable_ = true;
};

// A scratch block that only grows.
class Zk_Dyn_Buff {
public:
    Zk_Dyn_Buff() = default;
    ~Zk_Dyn_Buff() { release(); }
    Zk_Dyn_Buff(const Zk_Dyn_Buff&) = delete;
    Zk_Dyn_Buff& operator=(const Zk_Dyn_Buff&) = delete;
    char* ensure(int n);
    void release();
    int capacity() const { return capacity_; }

private:
    int capacity_ = 0;
    char* data_ = nullptr;
};
