// The memory a STEP file's tables live in: pages taken from the system and given back whole, an
// allocator for the long lists a load fills, and tables of records in pages of their own.
#pragma once

#include "platform/win/Win_pages.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

namespace pelorin::step {

// Memory taken from the system in whole pages and given back whole (win::freePages): a large file's tables
// must not stay behind in the allocator's free lists once the file goes (a next load would find them
// taken). Fresh pages read as zeros. Throws std::bad_alloc when there is none.
namespace pages {
void* take(size_t bytes);
// As take, with every page faulted in at once: for memory that is written whole soon after.
void* takeFaultedIn(size_t bytes);
void* grow(void* at, size_t from, size_t to); // moves what it holds
void readIn(const void* at, size_t bytes); // the pages of a mapped file that hold these bytes, mapped at once
void release(void* at, size_t bytes); // at and bytes in whole pages: their memory given back, zeros again
} // namespace pages

// The long lists a load fills (what it lists while indexing, the mapping's work lists): from the
// allocator's threshold on, their pages are faulted in whole when taken.
template <class T> using Vector = std::vector<T, win::PageAllocator<T, win::Faulting::AtOnce>>;

// A table of records that are copied as bytes and whose default is all zeros, in pages of its own. Room
// reserved ahead costs no memory until it is written: threads may write records there through data(), each
// into its own range, and the table then takes them with resize().
template <class T> class Table {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    Table() = default;
    Table(Table&& other) noexcept
        : at_(std::exchange(other.at_, nullptr)), size_(std::exchange(other.size_, 0)),
          capacity_(std::exchange(other.capacity_, 0)) {}
    Table& operator=(Table&& other) noexcept {
        if (this != &other) {
            release();
            at_ = std::exchange(other.at_, nullptr);
            size_ = std::exchange(other.size_, 0);
            capacity_ = std::exchange(other.capacity_, 0);
        }
        return *this;
    }
    ~Table() { release(); }

    size_t size() const { return size_; }
    size_t capacity() const { return capacity_; }
    bool empty() const { return size_ == 0; }
    T* data() { return at_; }
    const T* data() const { return at_; }
    T& operator[](size_t i) { return at_[i]; }
    const T& operator[](size_t i) const { return at_[i]; }
    T& back() { return at_[size_ - 1]; }
    std::span<const T> all() const { return {at_, size_}; }

    void reserve(size_t count) {
        if (count <= capacity_)
            return;
        at_ = static_cast<T*>(at_ ? pages::grow(at_, bytes(capacity_), bytes(count))
                                  : pages::take(bytes(count)));
        capacity_ = bytes(count) / sizeof(T);
    }
    T& emplace_back() {
        if (size_ == capacity_)
            reserve(std::max<size_t>(capacity_ * 2, 1024));
        return *new (at_ + size_++) T();
    }
    // Shrinks the table, or takes the records written past its end (zeros where nothing was ever written).
    void resize(size_t count) {
        reserve(count);
        size_ = count;
    }
    void clear() { size_ = 0; }

private:
    static size_t bytes(size_t count) { return win::wholePages(count * sizeof(T)); }
    void release() {
        if (at_)
            win::freePages(at_, bytes(capacity_));
        at_ = nullptr;
        size_ = capacity_ = 0;
    }
    T* at_ = nullptr;
    size_t size_ = 0, capacity_ = 0;
};

// Whether the system gives large pages (transparent huge pages not switched off).
bool largePagesOffered();

} // namespace pelorin::step
