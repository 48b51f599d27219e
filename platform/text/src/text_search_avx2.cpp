// The text search's kernels with 32-byte compares (AVX2), for processors that have them; the bytes
// their steps do not cover go to the SSE2 kernels, and the line end searches are those kernels'.
//
// Reads, from place i of a step, only while the bytes are in the view: find p[i] to
// p[i + m + 31] (m the key's length); find_or_foldable to p[i + m + 63]; find_foldable to
// p[i + 31]; find_non_ascii to p[i + 127]; plain_lines_from p[i - 1] to p[i + 63], from i >= 1;
// count_byte to p[i + 63]; cover_from and match_lines_from to p[i + m + 62]; copy_lines to
// p[i + 126], while it writes up to 64 bytes past the place it writes to; valid_utf8 p[i] to
// p[i + 63].

#include "text_search_sse2.h"

#if defined(PLATFORM_TEXT_KERNELS_X86)
#include <immintrin.h>

#include <bit>

namespace platform::text_kernels {
namespace {

__attribute__((target("avx2"))) inline __m256i load_32(const unsigned char* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// The top bits of the bytes of a, then of b, as one mask.
__attribute__((target("avx2"))) inline std::uint64_t bits_64(__m256i a, __m256i b) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(a)) |
           (static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(b))) << 32);
}

// The places among the thirty-two from p where the key's first, second and last byte all agree
// (a key of one or two bytes has its first compared twice). Three bytes turn down far more places
// than two where the key's ends are common letters and digits, as in "sot-89", and each place
// let through costs a compare of the whole key.
struct ends_filter {
    __m256i first, second, last, first_case, second_case, last_case;
    std::size_t second_at, m;

    __attribute__((target("avx2"))) explicit ends_filter(std::string_view key)
        : second_at(key.size() >= 3 ? 1 : 0), m(key.size()) {
        const auto c0 = static_cast<unsigned char>(key[0]);
        const auto c1 = static_cast<unsigned char>(key[second_at]);
        const auto cm = static_cast<unsigned char>(key[m - 1]);
        first = _mm256_set1_epi8(static_cast<char>(c0));
        second = _mm256_set1_epi8(static_cast<char>(c1));
        last = _mm256_set1_epi8(static_cast<char>(cm));
        first_case = _mm256_set1_epi8(static_cast<char>(is_lower_letter(c0) ? 0x20 : 0));
        second_case = _mm256_set1_epi8(static_cast<char>(is_lower_letter(c1) ? 0x20 : 0));
        last_case = _mm256_set1_epi8(static_cast<char>(is_lower_letter(cm) ? 0x20 : 0));
    }

    __attribute__((target("avx2"))) unsigned places(__m256i f, const unsigned char* p) const {
        const __m256i s = load_32(p + second_at);
        const __m256i l = load_32(p + m - 1);
        const __m256i ends =
            _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_or_si256(f, first_case), first),
                             _mm256_cmpeq_epi8(_mm256_or_si256(l, last_case), last));
        return static_cast<unsigned>(_mm256_movemask_epi8(
            _mm256_and_si256(ends, _mm256_cmpeq_epi8(_mm256_or_si256(s, second_case), second))));
    }
};

// Thirty-two places at a time as long as the key fits behind them.
__attribute__((target("avx2"))) std::size_t find(const unsigned char* p, std::size_t n,
                                                 std::size_t from, std::string_view key) {
    const ends_filter filter(key);
    std::size_t i = from;
    for (; i + key.size() + 31 <= n; i += 32) {
        for (unsigned bits = filter.places(load_32(p + i), p + i); bits != 0; bits &= bits - 1) {
            const std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(bits));
            if (equal_at(p + at, key)) {
                return at;
            }
        }
    }
    return sse2.find(p, n, i, key);
}

// 128 bytes to a branch while a step has no byte >= 0x80; the step that has one tells where from
// its own masks, since the byte is most often near (one a line in a table with a "°" in every
// comment), and a scan again from the step's start would cost as much as the step.
__attribute__((target("avx2"))) std::size_t find_non_ascii(const unsigned char* p, std::size_t n,
                                                           std::size_t from) {
    std::size_t i = from;
    for (; i + 128 <= n; i += 128) {
        const auto* v = reinterpret_cast<const __m256i*>(p + i);
        const __m256i a = _mm256_loadu_si256(v);
        const __m256i b = _mm256_loadu_si256(v + 1);
        const __m256i c = _mm256_loadu_si256(v + 2);
        const __m256i d = _mm256_loadu_si256(v + 3);
        if (_mm256_movemask_epi8(_mm256_or_si256(_mm256_or_si256(a, b), _mm256_or_si256(c, d))) !=
            0) {
            const std::uint64_t low = bits_64(a, b);
            return low != 0 ? i + static_cast<std::size_t>(std::countr_zero(low))
                            : i + 64 + static_cast<std::size_t>(std::countr_zero(bits_64(c, d)));
        }
    }
    for (; i + 32 <= n; i += 32) {
        const auto high = static_cast<unsigned>(_mm256_movemask_epi8(load_32(p + i)));
        if (high != 0) {
            return i + static_cast<std::size_t>(std::countr_zero(high));
        }
    }
    return sse2_scans::find_non_ascii(p, n, i);
}

// Bytes of x from low to low + span: x - low <= span, unsigned.
__attribute__((target("avx2"))) inline __m256i in_range(__m256i x, char low, char span) {
    const __m256i t = _mm256_sub_epi8(x, _mm256_set1_epi8(low));
    return _mm256_cmpeq_epi8(_mm256_min_epu8(t, _mm256_set1_epi8(span)), t);
}

// The places among thirty-two bytes that hold one of ascii_foldable_leads, in four compares that
// let 0xC6 through as well (foldable_letter_at() turns it down).
__attribute__((target("avx2"))) inline unsigned lead_places(__m256i v) {
    const __m256i leads =
        _mm256_or_si256(_mm256_or_si256(in_range(v, '\xC3', 4), in_range(v, '\xE1', 1)),
                        _mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('\xDF')),
                                        _mm256_cmpeq_epi8(v, _mm256_set1_epi8('\xEF'))));
    return static_cast<unsigned>(_mm256_movemask_epi8(leads));
}

// Thirty-two bytes at a time: only the places lead_places() gives are looked at one by one.
__attribute__((target("avx2"))) std::size_t find_foldable(const unsigned char* p, std::size_t n,
                                                          std::size_t from,
                                                          const search_letters& letters) {
    std::size_t i = from;
    for (; i + 32 <= n; i += 32) {
        const __m256i v = load_32(p + i);
        if (_mm256_movemask_epi8(v) == 0) {
            continue;
        }
        for (unsigned bits = lead_places(v); bits != 0; bits &= bits - 1) {
            const std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(bits));
            if ((foldable_letter_at(p + at, n - at) & letters.set) != 0) {
                return at;
            }
        }
    }
    return sse2.find_foldable(p, n, i, letters);
}

// find's filter and find_foldable's lead bytes on each load, while the key fits behind the places,
// sixty-four of them a step so that a step without either costs one branch; lead bytes are looked
// for only in steps with a byte >= 0x80. A match begins with an ASCII byte and a letter with one
// >= 0x80, so the two never share a place. Without letters to look for, find alone is this pass.
__attribute__((target("avx2"))) next_place find_or_foldable(const unsigned char* p, std::size_t n,
                                                            std::size_t from, std::string_view key,
                                                            const search_letters& of_key) {
    std::size_t i = from;
    if (of_key.set != 0) {
        const letter_set letters = of_key.set;
        const ends_filter filter(key);
        for (; i + key.size() + 63 <= n; i += 64) {
            const __m256i low = load_32(p + i);
            const __m256i high = load_32(p + i + 32);
            const std::uint64_t hits =
                filter.places(low, p + i) | std::uint64_t{filter.places(high, p + i + 32)} << 32;
            const std::uint64_t leads = _mm256_movemask_epi8(_mm256_or_si256(low, high)) == 0
                                            ? 0
                                            : lead_places(low) | std::uint64_t{lead_places(high)}
                                                                     << 32;
            if ((hits | leads) == 0) {
                continue;
            }
            if (const auto next = first_of(hits, leads, p, i, n, key, letters); next.at != npos) {
                return next;
            }
        }
        for (; i + key.size() + 31 <= n; i += 32) {
            const __m256i f = load_32(p + i);
            const unsigned leads = _mm256_movemask_epi8(f) == 0 ? 0 : lead_places(f);
            if (const auto next = first_of(filter.places(f, p + i), leads, p, i, n, key, letters);
                next.at != npos) {
                return next;
            }
        }
    }
    return nearer_of(p, n, i, key, of_key, find, find_foldable);
}

// plain_ascii_lines()'s rules on the thirty-two bytes from q, each set against the byte before it,
// which a second load one place back brings into the same lane: an LF where the byte before is a CR
// and nowhere else, no CR just after an LF, no byte >= 0x80. A lane whose top bit is set breaks
// one.
__attribute__((target("avx2"))) inline __m256i broken_pairs(const unsigned char* q) {
    const __m256i cr = _mm256_set1_epi8('\r');
    const __m256i lf = _mm256_set1_epi8('\n');
    const __m256i v = load_32(q);
    const __m256i before = load_32(q - 1);
    const __m256i lone_end =
        _mm256_xor_si256(_mm256_cmpeq_epi8(v, lf), _mm256_cmpeq_epi8(before, cr));
    const __m256i cr_after_lf =
        _mm256_and_si256(_mm256_cmpeq_epi8(v, cr), _mm256_cmpeq_epi8(before, lf));
    return _mm256_or_si256(_mm256_or_si256(lone_end, cr_after_lf), v);
}

// Sixty-four places a step, each against the byte before it, so from place 1 on.
__attribute__((target("avx2"))) bool plain_lines_from(const unsigned char* p, std::size_t n,
                                                      std::size_t from) {
    std::size_t i = std::max<std::size_t>(from, 1);
    for (; i + 64 <= n; i += 64) {
        const __m256i broken = _mm256_or_si256(broken_pairs(p + i), broken_pairs(p + i + 32));
        if (_mm256_movemask_epi8(broken) != 0) {
            return false;
        }
    }
    return sse2.plain_lines_from(p, n, i);
}

// Sixty-four bytes a step in two sets of byte lanes, summed before any can overflow.
__attribute__((target("avx2"))) std::size_t count_byte(const unsigned char* p, std::size_t n,
                                                       std::size_t from, char c) {
    const __m256i v = _mm256_set1_epi8(c);
    __m256i sums = _mm256_setzero_si256();
    std::size_t i = from;
    while (i + 64 <= n) {
        __m256i low = _mm256_setzero_si256();
        __m256i high = _mm256_setzero_si256();
        for (int k = 0; k < most_lane_steps && i + 64 <= n; ++k, i += 64) {
            low = _mm256_sub_epi8(low, _mm256_cmpeq_epi8(load_32(p + i), v));
            high = _mm256_sub_epi8(high, _mm256_cmpeq_epi8(load_32(p + i + 32), v));
        }
        sums = _mm256_add_epi64(sums, _mm256_sad_epu8(low, _mm256_setzero_si256()));
        sums = _mm256_add_epi64(sums, _mm256_sad_epu8(high, _mm256_setzero_si256()));
    }
    alignas(32) std::uint64_t parts[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(parts), sums);
    return static_cast<std::size_t>(parts[0] + parts[1] + parts[2] + parts[3]) +
           sse2.count_byte(p, n, i, c);
}

// Which of the 64 places from p begin the key, case folded, as bits; p has room for the key past
// them.
__attribute__((target("avx2"))) inline std::uint64_t key_hits_64(const unsigned char* p,
                                                                 std::string_view key) {
    std::uint64_t hits = ~std::uint64_t{0};
    for (std::size_t k = 0; k < key.size() && hits != 0; ++k) {
        const auto c = static_cast<unsigned char>(key[k]);
        const __m256i fold = _mm256_set1_epi8(is_lower_letter(c) ? 0x20 : 0);
        const __m256i want = _mm256_set1_epi8(static_cast<char>(c));
        hits &= bits_64(_mm256_cmpeq_epi8(_mm256_or_si256(load_32(p + k), fold), want),
                        _mm256_cmpeq_epi8(_mm256_or_si256(load_32(p + k + 32), fold), want));
    }
    return hits;
}

// Sixty-four places a step while a step and the key fit.
__attribute__((target("avx2"))) bool cover_from(cover_walk& walk, std::string_view key,
                                                std::size_t from) {
    const unsigned char* p = walk.p;
    std::size_t i = from;
    if (key.size() <= ascii_search::longest_covered_key) {
        const __m256i cr = _mm256_set1_epi8('\r');
        const __m256i lf = _mm256_set1_epi8('\n');
        const leads_of marked(walk.letters);
        bool leads = walk.leads;
        for (; i + 64 + key.size() <= walk.n; i += 64) {
            const __m256i low = load_32(p + i);
            const __m256i high = load_32(p + i + 32);
            if (_mm256_movemask_epi8(_mm256_or_si256(low, high)) != 0) {
                walk.ascii = false;
                for (std::size_t k = 0; k < marked.count && !leads; ++k) {
                    const __m256i b = _mm256_set1_epi8(static_cast<char>(marked.bytes[k]));
                    leads = bits_64(_mm256_cmpeq_epi8(low, b), _mm256_cmpeq_epi8(high, b)) != 0;
                }
            }
            const std::uint64_t crs =
                bits_64(_mm256_cmpeq_epi8(low, cr), _mm256_cmpeq_epi8(high, cr));
            const std::uint64_t lfs =
                bits_64(_mm256_cmpeq_epi8(low, lf), _mm256_cmpeq_epi8(high, lf));
            const std::uint64_t hits = key_hits_64(p + i, key);
            if (!walk.step_of_64(i, crs, lfs, hits)) {
                return false;
            }
        }
        walk.leads = leads;
    }
    return sse2.cover_from(walk, key, i);
}

// Sixty-four places a step while a step and the key fit.
__attribute__((target("avx2"))) bool match_lines_from(const unsigned char* p, std::size_t n,
                                                      std::string_view key, span_walk& walk,
                                                      std::size_t from) {
    const __m256i cr = _mm256_set1_epi8('\r');
    const __m256i lf = _mm256_set1_epi8('\n');
    std::size_t i = from;
    for (; i + 64 + key.size() <= n; i += 64) {
        const __m256i low = load_32(p + i);
        const __m256i high = load_32(p + i + 32);
        if (_mm256_movemask_epi8(_mm256_or_si256(low, high)) != 0) {
            walk.ascii = false;
            for (const unsigned char lead : ascii_foldable_leads) {
                const __m256i b = _mm256_set1_epi8(static_cast<char>(lead));
                if (stops_walk(walk.letters, lead) &&
                    bits_64(_mm256_cmpeq_epi8(low, b), _mm256_cmpeq_epi8(high, b)) != 0) {
                    return false;
                }
            }
        }
        const std::uint64_t hits = key_hits_64(p + i, key);
        const std::uint64_t ends =
            bits_64(_mm256_or_si256(_mm256_cmpeq_epi8(low, cr), _mm256_cmpeq_epi8(low, lf)),
                    _mm256_or_si256(_mm256_cmpeq_epi8(high, cr), _mm256_cmpeq_epi8(high, lf)));
        walk.step_of_64(i, ends, hits);
    }
    return sse2.match_lines_from(p, n, key, walk, i);
}

// The CRs and LFs among the sixty-four bytes from q, which are left in low and high.
__attribute__((target("avx2"))) inline std::uint64_t line_ends_64(const unsigned char* q,
                                                                  __m256i& low, __m256i& high) {
    const __m256i cr = _mm256_set1_epi8('\r');
    const __m256i lf = _mm256_set1_epi8('\n');
    low = load_32(q);
    high = load_32(q + 32);
    return bits_64(_mm256_or_si256(_mm256_cmpeq_epi8(low, cr), _mm256_cmpeq_epi8(low, lf)),
                   _mm256_or_si256(_mm256_cmpeq_epi8(high, cr), _mm256_cmpeq_epi8(high, lf)));
}

// Stores sixty-four bytes, low then high, at `to`.
__attribute__((target("avx2"))) inline void store_64(char* to, __m256i low, __m256i high) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), low);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 32), high);
}

// Steps of sixty-four places, from masks of the step's line ends. Each piece of a line in the step
// is copied by one 64-byte load and store, and the place written to moves on by the piece's
// length; the steps go at a fixed stride, so no step waits for the one before it to find its line
// ends. The stores reach 64 bytes past the place written to and stay in the room asked for: a line
// at place i goes to at most 1.5 i + 2 (a line of one byte and its line end come out as three),
// and the pieces begin at least 64 bytes before the end. Returns where it stopped, at a line's
// start or a line end.
__attribute__((target("avx2"))) std::size_t copy_steps(std::string_view bytes, char* out,
                                                       std::size_t mark, lines_behind_crlf& done) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    // Kept apart from `done`: as far as the compiler knows, each store through `o` may change it.
    char* o = out;
    char* last = nullptr;
    char* marked = nullptr;
    std::uint64_t in_line = 0; // the last step ended within a line, which goes on here
    std::size_t i = 0;
    for (; i + 128 <= n; i += 64) {
        __m256i low;
        __m256i high;
        const std::uint64_t ends = line_ends_64(p + i, low, high);
        const std::uint64_t in_lines = ~ends;
        if (in_line != 0) {
            store_64(o, low, high);
            o += std::min(std::countr_zero(ends), 64);
        }
        for (std::uint64_t starts = in_lines & ~((in_lines << 1) | in_line); starts != 0;
             starts &= starts - 1) {
            const auto at = static_cast<std::size_t>(std::countr_zero(starts));
            std::memcpy(o, "\r\n", 2);
            o += 2;
            last = o;
            marked = i + at == mark ? o : marked;
            store_64(o, load_32(p + i + at), load_32(p + i + at + 32));
            o += std::min<std::size_t>(std::countr_zero(ends >> at), 64 - at);
        }
        in_line = in_lines >> 63;
    }
    if (in_line != 0) {
        const std::size_t end = sse2_scans::find_line_end(p, n, i);
        std::memcpy(o, p + i, end - i);
        o += end - i;
        i = end;
    }
    done.size = static_cast<std::size_t>(o - out);
    if (last != nullptr) {
        done.last = static_cast<std::size_t>(last - out);
    }
    if (marked != nullptr) {
        done.marked = static_cast<std::size_t>(marked - out);
    }
    return i;
}

lines_behind_crlf copy_lines(std::string_view bytes, char* out, std::size_t mark) {
    lines_behind_crlf done;
    const std::size_t from = copy_steps(bytes, out, mark, done);
    copy_line_by_line(bytes, from, out, mark, done,
                      [](auto... at) { return sse2_scans::find_line_end(at...); });
    return done;
}

// The places of the sixty-four bytes in low and high that are at least c, from 0x81 up: among the
// bytes >= 0x80 (`top_bits`), which are the negative ones, a signed compare tells, one a half.
__attribute__((target("avx2"))) inline std::uint64_t
at_least(__m256i low, __m256i high, std::uint64_t top_bits, unsigned char c) {
    const __m256i below = _mm256_set1_epi8(static_cast<char>(c - 1));
    return top_bits & bits_64(_mm256_cmpgt_epi8(low, below), _mm256_cmpgt_epi8(high, below));
}

__attribute__((target("avx2"))) inline std::uint64_t equal_to(__m256i low, __m256i high,
                                                              unsigned char c) {
    const __m256i v = _mm256_set1_epi8(static_cast<char>(c));
    return bits_64(_mm256_cmpeq_epi8(low, v), _mm256_cmpeq_epi8(high, v));
}

// A step's byte classes, as the AVX-512 kernel's compares give them.
__attribute__((target("avx2"))) utf8_classes utf8_classes_of(__m256i low, __m256i high,
                                                             std::uint64_t top_bits, bool second) {
    utf8_classes c;
    c.from_c0 = at_least(low, high, top_bits, 0xC0);
    c.cont = top_bits & ~c.from_c0;
    c.from_c2 = at_least(low, high, top_bits, 0xC2);
    c.from_e0 = at_least(low, high, top_bits, 0xE0);
    if (c.from_e0 != 0) { // else none is from 0xF0 up either
        c.from_f0 = at_least(low, high, top_bits, 0xF0);
        c.from_f5 = at_least(low, high, top_bits, 0xF5);
    }
    c.second = second || c.from_e0 != 0;
    if (c.second) {
        c.e0 = equal_to(low, high, 0xE0);
        c.ed = equal_to(low, high, 0xED);
        c.f0 = equal_to(low, high, 0xF0);
        c.f4 = equal_to(low, high, 0xF4);
        c.below_90 = ~at_least(low, high, top_bits, 0x90);
        c.below_a0 = ~at_least(low, high, top_bits, 0xA0);
    }
    return c;
}

// Sixty-four bytes a step, and the rest to the SSE2 check, as the AVX-512 kernel does.
__attribute__((target("avx2"))) bool valid_utf8(const unsigned char* p, std::size_t n) {
    utf8_walk walk;
    std::size_t i = 0;
    for (; i + 64 <= n && !walk.broken; i += 64) {
        const __m256i low = load_32(p + i);
        const __m256i high = load_32(p + i + 32);
        const std::uint64_t top_bits = bits_64(low, high);
        if ((top_bits | walk.marked) != 0) {
            walk.step(utf8_classes_of(low, high, top_bits, walk.needs_second()));
        }
    }
    if (walk.broken) {
        return false;
    }
    return sse2_scans::valid_utf8_from(p, n,
                                       walk.marked == 0 ? i : sse2_scans::start_of_owing(p, i));
}

} // namespace

// The line end searches gain nothing from wider steps: a line is about sixty bytes.
constinit const table avx2 = {
    .name = "avx2",
    .find = find,
    .find_or_foldable = find_or_foldable,
    .find_foldable = find_foldable,
    .find_non_ascii = find_non_ascii,
    .plain_lines_from = plain_lines_from,
    .count_byte = count_byte,
    .cover_from = cover_from,
    .copy_lines = copy_lines,
    .match_lines_from = match_lines_from,
    .valid_utf8 = valid_utf8,
};

} // namespace platform::text_kernels
#endif
