// Where the values of parsed instances live, and the parser that fills it. Not for use outside the
// reader.
#pragma once

#include "platform/pelorin/step/Step_reader.h"

#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace pelorin::step {

// Where the values of parsed instances live: blocks that never move, so that a span handed out stays
// valid while later instances are parsed. The blocks of a file are numbered, so that an instance names its
// parameters by 32 bits: the block's number and the place in it.
// Blocks are handed out unfilled: the parser writes every value before it is read, and filling them first
// would write each twice.
// Blocks are pages of their own: given back whole when the file goes, and what is never written of the last
// block of each store takes no memory.
struct File::Blocks {
    // A block is one large page where the system gives them: its pages are then faulted in, cleared and
    // given back at once instead of 512 times (a fault per small page cost more than clearing it).
    static constexpr uint32_t Shift = 17;
    static constexpr size_t Size = size_t(1) << Shift;
    static constexpr uint32_t RowShift = 9;
    std::mutex mutex; // stores on several threads add blocks
    std::vector<win::Pages<Value>> all;
    // Where each block is, by its number, in rows that never move: one thread finds a block while another
    // adds one.
    std::unique_ptr<Value*[]> rows[size_t(1) << (32 - Shift - RowShift)];
    Value* at(uint32_t block) const { return rows[block >> RowShift][block & ((1u << RowShift) - 1)]; }
};

class File::Store {
public:
    explicit Store(Blocks& blocks) : blocks_(blocks) {}
    Value* allocate(size_t count) {
        if (count > Blocks::Size) {
            large_.push_back(win::takePages<Value>(count));
            return large_.back().get();
        }
        if (count > room_)
            fresh();
        Value* at = next_;
        next_ += count;
        room_ -= count;
        if (next_ > faulted_)
            faultAhead();
        return at;
    }
    // One value and its place, by which the file finds it again.
    uint32_t place(Value*& value) {
        if (room_ == 0)
            fresh();
        uint32_t at = block_ << Blocks::Shift | uint32_t(Blocks::Size - room_);
        if (next_ + 1 > faulted_)
            faultAhead();
        value = new (next_++) Value();
        --room_;
        return at + 1; // 0 names none
    }
    std::vector<Value> scratch; // the items of the lists being read, reused from instance to instance
    // The pages of the block past the last value, given back; they are faulted in again when written.
    void trim() {
        const uintptr_t page = win::pageBytes();
        uintptr_t from = (reinterpret_cast<uintptr_t>(next_) + page - 1) & ~(page - 1);
        uintptr_t to = reinterpret_cast<uintptr_t>(next_ + room_);
        if (!next_ || to <= from)
            return;
        pages::release(reinterpret_cast<void*>(from), to - from);
        faulted_ = std::min(faulted_, reinterpret_cast<Value*>(from));
    }

private:
    void fresh() {
        win::Pages<Value> block = win::takePages<Value>(Blocks::Size);
        std::lock_guard lock(blocks_.mutex);
        if (blocks_.all.size() >= (size_t(1) << (32 - Blocks::Shift)) - 1)
            throw std::length_error("too many parsed values");
        block_ = uint32_t(blocks_.all.size());
        auto& row = blocks_.rows[block_ >> Blocks::RowShift];
        if (!row)
            row = std::make_unique<Value*[]>(size_t(1) << Blocks::RowShift);
        row[block_ & ((1u << Blocks::RowShift) - 1)] = block.get();
        next_ = faulted_ = block.get();
        room_ = Blocks::Size;
        blocks_.all.push_back(std::move(block));
    }
    // The block's fresh pages are faulted in a few at once, ahead of the values written to them: a fault
    // for each page costs more than clearing it.
    void faultAhead() {
        constexpr size_t Step = (size_t(64) << 10) / sizeof(Value);
        Value* to = std::min(next_ + room_, std::max(next_, faulted_ + Step));
        win::faultInPages(faulted_, size_t(to - faulted_) * sizeof(Value));
        faulted_ = to;
    }
    Blocks& blocks_;
    std::vector<win::Pages<Value>> large_; // lists longer than a block
    uint32_t block_ = 0;
    Value* next_ = nullptr;
    Value* faulted_ = nullptr; // up to where the block's pages are faulted in
    size_t room_ = 0;
};

// Parses the parameters of one instance or header entry: a text that ends before its ';'.
class Parser {
public:
    Parser(File::Store& store, const char* begin, const char* end)
        : store_(store), scratch_(store.scratch), p_(begin), end_(end) {}
    // Reads up to the ';' that ends the text, which ends no sooner than end.
    static Parser toSemicolon(File::Store& store, const char* begin, const char* end) {
        Parser parser(store, begin, end);
        parser.toSemicolon_ = true;
        return parser;
    }

    // The list that starts here; for a complex instance, the first part's list and the other parts after it.
    bool parameters(Value& out, bool complex);
    const std::string& error() const { return error_; }

private:
    void skipSpace();
    bool keyword(std::string_view& out);
    bool value(Value& out, int depth);
    bool list(Value& out, int depth);
    enum class Empty { Refused, Allowed };
    // The characters that `inside` takes, after the opening character and up to `close`.
    template <class Inside>
    bool delimited(Value& out, Kind kind, char close, Inside inside, Empty empty, const char* error);
    bool atEnd() const { return p_ >= end_; }
    void failAtEnd(const char* otherwise) { error_ = atEnd() ? "unexpected end of the instance" : otherwise; }

    File::Store& store_;
    std::vector<Value>& scratch_;
    const char* p_;
    const char* end_;
    std::string error_;
    bool toSemicolon_ = false;
};

} // namespace pelorin::step
