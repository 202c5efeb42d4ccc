// The text of a report cell: immutable and shared. A report holds millions of cells but few distinct
// texts, so a cell keeps one pointer, copies share the text, and a run hands each distinct text out once
// from its pool.
#pragma once

#include "platform/vcl/Ustring.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace xls {

class CellText {
public:
    CellText() = default;
    CellText(std::u16string_view text);
    CellText(const char16_t* text) : CellText(std::u16string_view(text ? text : u"")) {}
    CellText(const std::u16string& text) : CellText(std::u16string_view(text)) {}
    CellText(const CellText& other) noexcept : body(other.body) {
        if (body)
            ++body->references;
    }
    CellText(CellText&& other) noexcept : body(std::exchange(other.body, nullptr)) {}
    CellText& operator=(const CellText& other) noexcept {
        CellText(other).swap(*this);
        return *this;
    }
    CellText& operator=(CellText&& other) noexcept {
        CellText(std::move(other)).swap(*this);
        return *this;
    }
    ~CellText() { release(); }

    void swap(CellText& other) noexcept { std::swap(body, other.body); }
    void clear() { CellText().swap(*this); }

    bool empty() const { return !body; }
    size_t size() const { return body ? body->length : 0; }
    // Ended by a zero.
    const char16_t* data() const { return body ? body->chars() : u""; }
    std::u16string_view view() const { return {data(), size()}; }
    operator std::u16string_view() const { return view(); }
    UnicodeString str() const { return UnicodeString(view()); }
    // Of the code units; kept with the text, so that group keys and pools hash a text once.
    size_t hash() const { return body ? body->hash : emptyHash(); }

    friend bool operator==(const CellText& a, const CellText& b) {
        return a.body == b.body || (a.hash() == b.hash() && a.view() == b.view());
    }
    friend bool operator==(const CellText& a, std::u16string_view b) { return a.view() == b; }
    friend bool operator==(const CellText& a, const char16_t* b) {
        return a.view() == std::u16string_view(b);
    }
    friend bool operator==(const CellText& a, const std::u16string& b) {
        return a.view() == std::u16string_view(b);
    }

private:
    friend class TextPool;
    CellText(std::u16string_view text, size_t hash);

    struct Body {
        uint32_t references;
        uint32_t length;
        size_t hash;
        char16_t* chars() { return reinterpret_cast<char16_t*>(this + 1); }
    };
    static size_t emptyHash();
    void release() noexcept;

    Body* body = nullptr;
};

// The distinct texts of one report run: a text met again is the same shared text, without a copy.
class TextPool {
public:
    CellText intern(std::u16string_view text);
    void clear();

private:
    std::vector<CellText> slots; // open addressing; a power of two in size
    size_t count = 0;
};

} // namespace xls
