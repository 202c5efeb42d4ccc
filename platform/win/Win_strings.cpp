// Texts ended by a zero.
#include "platform/win/Windows.h"

#include <cstdint>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Reads aligned blocks of 16 bytes, which never reach into a page that the text does not, but may read
// bytes on either side of the text in its own block: the sanitizers are told not to mind.
#if defined(__SSE2__)
__attribute__((no_sanitize("address", "thread"))) int lstrlenW(const WCHAR* text) {
    if (!text)
        return 0;
    auto address = reinterpret_cast<uintptr_t>(text);
    if (address % sizeof(WCHAR) != 0)
        return int(std::char_traits<WCHAR>::length(text));
    const auto* block = reinterpret_cast<const __m128i*>(address & ~uintptr_t(15));
    const __m128i zero = _mm_setzero_si128();
    // The bytes of the first block that lie before the text are masked off.
    unsigned mask =
        unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_load_si128(block), zero))) >> (address & 15);
    if (mask)
        return int(unsigned(__builtin_ctz(mask)) / sizeof(WCHAR));
    for (;;) {
        ++block;
        mask = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_load_si128(block), zero)));
        if (mask)
            return int((reinterpret_cast<uintptr_t>(block) - address + __builtin_ctz(mask)) / sizeof(WCHAR));
    }
}
#else
int lstrlenW(const WCHAR* text) {
    return text ? int(std::char_traits<WCHAR>::length(text)) : 0;
}
#endif
