#pragma once
// The SSE2 kernels' scans for a byte, 16 bytes a step: inline, since the AVX2 kernels end their
// steps with them, and they are called once a line, where a call would cost more than the scan.
//
// Reads: a step at place i loads p[i] to p[i + 15] (find_non_ascii 64 bytes, to p[i + 63]) while
// those are in the view; find_line_start loads p[i - 16] to p[i - 1] while i - 16 >= floor.

#include "text_search_scalar.h"

#if defined(PLATFORM_TEXT_KERNELS_X86)
#include <emmintrin.h>

namespace platform::text_kernels::sse2_scans {

inline __m128i load_16(const unsigned char* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

inline bool any_high(__m128i a, __m128i b, __m128i c, __m128i d) {
    return _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))) != 0;
}

inline std::size_t find_non_ascii(const unsigned char* p, std::size_t n, std::size_t from) {
    std::size_t i = from;
    for (; i + 64 <= n; i += 64) {
        if (any_high(load_16(p + i), load_16(p + i + 16), load_16(p + i + 32),
                     load_16(p + i + 48))) {
            break;
        }
    }
    for (; i + 16 <= n; i += 16) {
        if (const int high = _mm_movemask_epi8(load_16(p + i)); high != 0) {
            return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(high)));
        }
    }
    return reference::find_non_ascii(p, n, i);
}

inline unsigned line_ends_16(__m128i v) {
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(
        _mm_cmpeq_epi8(v, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\n')))));
}

// Sixteen bytes at a time going back: a match is two thirds of a line from its start on average,
// too far for a byte at a time.
inline std::size_t find_line_start(const unsigned char* p, std::size_t before, std::size_t floor) {
    std::size_t i = before;
    for (; i >= floor + 16; i -= 16) {
        if (const unsigned ends = line_ends_16(load_16(p + i - 16)); ends != 0) {
            return i - 16 + static_cast<std::size_t>(31 - __builtin_clz(ends)) + 1;
        }
    }
    return reference::find_line_start(p, i, floor);
}

inline std::size_t find_line_end(const unsigned char* p, std::size_t n, std::size_t from) {
    std::size_t i = from;
    for (; i + 16 <= n; i += 16) {
        if (const unsigned bits = line_ends_16(load_16(p + i)); bits != 0) {
            return i + static_cast<std::size_t>(__builtin_ctz(bits));
        }
    }
    return reference::find_line_end(p, n, i);
}

inline std::size_t find_line_end_or_non_ascii(const unsigned char* p, std::size_t n,
                                              std::size_t from) {
    std::size_t i = from;
    for (; i + 16 <= n; i += 16) {
        const __m128i v = load_16(p + i);
        const unsigned stops = line_ends_16(v) | static_cast<unsigned>(_mm_movemask_epi8(v));
        if (stops != 0) {
            return i + static_cast<std::size_t>(__builtin_ctz(stops));
        }
    }
    return reference::find_line_end_or_non_ascii(p, n, i);
}

// The UTF-8 check from place `from`, which begins a code point, to the end: the ASCII runs passed
// over sixteen bytes at a time, the code points beyond them checked one by one. For the short
// texts of a line, and the last bytes of the wide checks' steps, this costs less than a step.
inline bool valid_utf8_from(const unsigned char* p, std::size_t n, std::size_t from) {
    for (std::size_t i = find_non_ascii(p, n, from); i != npos; i = find_non_ascii(p, n, i)) {
        const std::size_t length = utf8_sequence_at(p + i, n - i);
        if (length == 0) {
            return false;
        }
        i += length;
    }
    return true;
}

// Where the code point that p[0..i) ends in begins, when the wide check's steps end within one:
// its lead is the last byte before i that is not a continuation byte, at most three back.
inline std::size_t start_of_owing(const unsigned char* p, std::size_t i) {
    std::size_t at = i - 1;
    while (at + 3 > i && (p[at] & 0xC0) == 0x80) {
        --at;
    }
    return at;
}

} // namespace platform::text_kernels::sse2_scans
#endif
