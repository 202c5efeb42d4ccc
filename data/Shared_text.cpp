/*
 * Allocates and frees the counted text blocks, and answers a repeated text with one more reference
 * to its block. A sharer's maps hold references too, so its texts live at least as long as it
 * does.
 */
#include "data/Shared_text.h"

#include <cstdlib>
#include <cstring>
#include <new>

SharedText::Body* SharedText::Body::make(std::u16string_view text) {
    if (text.empty())
        return nullptr;
    void* block = std::malloc(sizeof(Body) + (text.size() + 1) * sizeof(char16_t));
    if (!block)
        throw std::bad_alloc();
    Body* body = new (block) Body{{1}, uint32_t(text.size())};
    std::memcpy(body->chars(), text.data(), text.size() * sizeof(char16_t));
    body->chars()[text.size()] = u'\0';
    return body;
}

void SharedText::Body::release(Body* body) {
    // Acquire-release ordering makes the other holders' use of the block come before the last one
    // frees it.
    if (body && body->references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        body->~Body();
        std::free(body);
    }
}

SharedText TextSharer::share(std::u16string_view text) {
    if (text.empty())
        return {};
    auto found = texts_.find(text);
    if (found != texts_.end())
        return found->second;
    SharedText shared(text);
    // Views the heap block, which the move below leaves in place; a key viewing the caller's text
    // could dangle.
    std::u16string_view key = shared.view();
    return texts_.emplace(key, std::move(shared)).first->second;
}

SharedText TextSharer::shareUtf8(std::string_view text) {
    if (text.empty())
        return {};
    auto found = utf8_.find(text);
    if (found != utf8_.end())
        return found->second;
    return utf8_.emplace(std::string(text), SharedText(UnicodeString::fromUtf8(text))).first->second;
}
