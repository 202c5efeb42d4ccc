// A text of the data table shared by its copies: every object linked to one data row holds the row's
// texts, and a model of many objects linked to a few rows would otherwise hold as many copies of them.
#pragma once

#include "platform/vcl/Ustring.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

class SharedText {
public:
    SharedText() = default;
    // Each makes a copy of its own (explicit, so that none is made unseen); TextSharer::share hands out a
    // copy already made.
    explicit SharedText(std::u16string_view text) : body_(Body::make(text)) {}
    explicit SharedText(const std::u16string& text) : SharedText(std::u16string_view(text)) {}
    // A null pointer is an empty text, as for a UnicodeString.
    explicit SharedText(const char16_t* text) : SharedText(std::u16string_view(text ? text : u"")) {}
    SharedText(const SharedText& other) : body_(other.body_) {
        if (body_)
            body_->references.fetch_add(1, std::memory_order_relaxed);
    }
    SharedText(SharedText&& other) noexcept : body_(std::exchange(other.body_, nullptr)) {}
    SharedText& operator=(SharedText other) noexcept {
        std::swap(body_, other.body_);
        return *this;
    }
    ~SharedText() { Body::release(body_); }

    void clear() { *this = SharedText(); }
    bool empty() const { return !body_; }
    size_t size() const { return body_ ? body_->length : 0; }
    // Ended by a zero.
    const char16_t* c_str() const { return body_ ? body_->chars() : u""; }
    std::u16string_view view() const { return {c_str(), size()}; }
    operator std::u16string_view() const { return view(); }
    // A copy of the text as a string of its own; read as one wherever a UnicodeString is taken.
    UnicodeString str() const { return UnicodeString(view()); }
    operator UnicodeString() const { return str(); }
    // Whether the two hold one copy of the text.
    bool sharesWith(const SharedText& other) const { return body_ == other.body_; }

    friend bool operator==(const SharedText& a, const SharedText& b) {
        return a.body_ == b.body_ || a.view() == b.view();
    }
    friend bool operator==(const SharedText& a, std::u16string_view b) { return a.view() == b; }
    friend bool operator==(const SharedText& a, const std::u16string& b) { return a.view() == b; }
    friend bool operator==(const SharedText& a, const char16_t* b) {
        return a.view() == std::u16string_view(b ? b : u"");
    }

private:
    // The count and the length, then the units and a zero, in one block; an empty text has none.
    struct Body {
        std::atomic<uint32_t> references;
        uint32_t length;
        char16_t* chars() { return reinterpret_cast<char16_t*>(this + 1); }
        static Body* make(std::u16string_view text);
        static void release(Body* body);
    };
    Body* body_ = nullptr;
};

// Hands out one shared copy of each distinct text it is given: a table read from a file shares the
// texts its rows repeat, as the rows linked by the user do.
class TextSharer {
public:
    SharedText share(std::u16string_view text);
    // The same for a text in UTF-8, as a document read holds it: a text met before costs no conversion. A
    // sharer takes its texts in one of the two forms: the same text given in both is held twice.
    SharedText shareUtf8(std::string_view text);

private:
    std::unordered_map<std::u16string_view, SharedText> texts_; // keys view the values' texts
    // Looked up by view, so that a text met before costs no allocation.
    struct Utf8Hash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
    };
    std::unordered_map<std::string, SharedText, Utf8Hash, std::equal_to<>> utf8_;
};
