// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/shell/AsciiCase.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

void LowerAsciiInPlace(std::string& s) {
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i beforeA = _mm_set1_epi8('A' - 1);
    const __m128i afterZ = _mm_set1_epi8('Z' + 1);
    const __m128i caseBit = _mm_set1_epi8(0x20);
    for (; i + 16 <= s.size(); i += 16) {
        __m128i* at = reinterpret_cast<__m128i*>(s.data() + i);
        const __m128i bytes = _mm_loadu_si128(at);
        // Signed compares: bytes from 0x80 up read as negative and are no letters either way.
        const __m128i upper = _mm_and_si128(_mm_cmpgt_epi8(bytes, beforeA), _mm_cmplt_epi8(bytes, afterZ));
        _mm_storeu_si128(at, _mm_or_si128(bytes, _mm_and_si128(upper, caseBit)));
    }
#endif
    for (; i < s.size(); ++i)
        s[i] = LowerAscii(s[i]);
}
