// The text search's kernels with 16-byte compares (SSE2, which every x86-64 processor has); the
// bytes their steps do not cover go to the scalar kernels.
//
// Reads: a step at place i loads p[i] to p[i + 15], and a key's compare up to p[i + m + 14], only
// while those are in the view; find_line_start loads p[i - 16] to p[i - 1] while i - 16 >= floor;
// cover_from, match_lines_from and plain_lines_from take 64 bytes a step, up to p[i + m + 62] and
// p[i + 63], again inside the view. Nothing before `from` but the byte plain_lines_from carries in
// from p[from - 1].

#include "text_search_sse2.h"
#include "windows_1252.h"

#if defined(PLATFORM_TEXT_KERNELS_X86)

namespace platform::text_kernels {
namespace {

using namespace sse2_scans;

// Bit k set where byte k of a, b, c, d (sixteen each, in that order) equals the byte of `m`.
inline std::uint64_t mask64(__m128i a, __m128i b, __m128i c, __m128i d, __m128i m) {
    const auto low = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, m))) |
                     (static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(b, m))) << 16);
    const auto high = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(c, m))) |
                      (static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(d, m))) << 16);
    return low | (static_cast<std::uint64_t>(high) << 32);
}

// Compares the key's first and last byte at sixteen places at once; only places where both agree
// are compared in full. The byte OR-ed in before comparing is 0x20 where the key has a letter, so a
// digit or a sign still compares exactly.
std::size_t find(const unsigned char* p, std::size_t n, std::size_t from, std::string_view key) {
    const std::size_t m = key.size();
    const auto first = static_cast<unsigned char>(key.front());
    const auto last = static_cast<unsigned char>(key.back());
    const __m128i vfirst = _mm_set1_epi8(static_cast<char>(first));
    const __m128i vlast = _mm_set1_epi8(static_cast<char>(last));
    const __m128i vfirst_case = _mm_set1_epi8(static_cast<char>(is_lower_letter(first) ? 0x20 : 0));
    const __m128i vlast_case = _mm_set1_epi8(static_cast<char>(is_lower_letter(last) ? 0x20 : 0));
    std::size_t i = from;
    for (; i + m + 15 <= n; i += 16) {
        const __m128i f = load_16(p + i);
        const __m128i l = load_16(p + i + m - 1);
        const __m128i hit = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(f, vfirst_case), vfirst),
                                          _mm_cmpeq_epi8(_mm_or_si128(l, vlast_case), vlast));
        for (auto bits = static_cast<unsigned>(_mm_movemask_epi8(hit)); bits != 0;
             bits &= bits - 1) {
            const std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(bits));
            if (equal_at(p + at, key)) {
                return at;
            }
        }
    }
    return scalar.find(p, n, i, key);
}

// Sixteen bytes at a time from each byte >= 0x80; only the bytes that can start such a letter are
// looked at one by one: a degree sign or a micro sign on every line costs no more than a compare.
std::size_t find_foldable(const unsigned char* p, std::size_t n, std::size_t from,
                          const search_letters& letters) {
    std::size_t i = find_non_ascii(p, n, from);
    for (; i != npos && i + 16 <= n; i = find_non_ascii(p, n, i)) {
        const __m128i v = load_16(p + i);
        __m128i any = _mm_setzero_si128();
        for (const unsigned char lead : ascii_foldable_leads) {
            any = _mm_or_si128(any, _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(lead))));
        }
        for (auto bits = static_cast<unsigned>(_mm_movemask_epi8(any)); bits != 0;
             bits &= bits - 1) {
            const std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(bits));
            if ((foldable_letter_at(p + at, n - at) & letters.set) != 0) {
                return at;
            }
        }
        i += 16;
    }
    return i == npos ? npos : scalar.find_foldable(p, n, i, letters);
}

next_place find_or_foldable(const unsigned char* p, std::size_t n, std::size_t from,
                            std::string_view key, const search_letters& letters) {
    return nearer_of(p, n, from, key, letters, find, find_foldable);
}

// Sixty-four bytes at a time, as bit masks of their CRs and LFs: every LF must have a CR just
// before it and every CR an LF just after it, and no CR may follow an LF. The bits that leave one
// step at its top come in at the bottom of the next.
bool plain_lines_from(const unsigned char* p, std::size_t n, std::size_t from) {
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    std::size_t i = from;
    std::uint64_t cr_before = i > 0 && p[i - 1] == '\r' ? 1 : 0;
    std::uint64_t lf_before = i > 0 && p[i - 1] == '\n' ? 1 : 0;
    for (; i + 64 <= n; i += 64) {
        const __m128i a = load_16(p + i);
        const __m128i b = load_16(p + i + 16);
        const __m128i c = load_16(p + i + 32);
        const __m128i d = load_16(p + i + 48);
        if (any_high(a, b, c, d)) {
            return false;
        }
        const std::uint64_t crs = mask64(a, b, c, d, cr);
        const std::uint64_t lfs = mask64(a, b, c, d, lf);
        if (lfs != ((crs << 1) | cr_before) || (((lfs << 1) | lf_before) & crs) != 0) {
            return false;
        }
        cr_before = crs >> 63;
        lf_before = lfs >> 63;
    }
    return scalar.plain_lines_from(p, n, i);
}

// Each match subtracts -1 from a byte lane; the lanes are summed before any can overflow.
std::size_t count_byte(const unsigned char* p, std::size_t n, std::size_t from, char c) {
    const __m128i v = _mm_set1_epi8(c);
    std::size_t count = 0;
    std::size_t i = from;
    while (i + 16 <= n) {
        __m128i lanes = _mm_setzero_si128();
        for (int k = 0; k < most_lane_steps && i + 16 <= n; ++k, i += 16) {
            lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(load_16(p + i), v));
        }
        const __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
        count += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
                 static_cast<std::size_t>(_mm_extract_epi16(sums, 4));
    }
    return count + scalar.count_byte(p, n, i, c);
}

// Which of the 64 places from p begin the key, case folded, as bits; p has room for the key past
// them.
inline std::uint64_t key_hits_64(const unsigned char* p, std::string_view key) {
    std::uint64_t hits = ~std::uint64_t{0};
    for (std::size_t k = 0; k < key.size() && hits != 0; ++k) {
        const auto key_byte = static_cast<unsigned char>(key[k]);
        const __m128i fold = _mm_set1_epi8(is_lower_letter(key_byte) ? 0x20 : 0);
        auto folded = [&](std::size_t at) { return _mm_or_si128(load_16(p + at), fold); };
        hits &= mask64(folded(k), folded(k + 16), folded(k + 32), folded(k + 48),
                       _mm_set1_epi8(static_cast<char>(key_byte)));
    }
    return hits;
}

// Sixty-four places a step as bit masks, from four loads at each of the key's places.
bool cover_from(cover_walk& walk, std::string_view key, std::size_t from) {
    const std::size_t m = key.size();
    const unsigned char* p = walk.p;
    std::size_t i = from;
    if (m <= ascii_search::longest_covered_key) {
        const __m128i cr = _mm_set1_epi8('\r');
        const __m128i lf = _mm_set1_epi8('\n');
        const leads_of marked(walk.letters);
        bool leads = walk.leads;
        for (; i + 64 + m <= walk.n; i += 64) {
            const __m128i a = load_16(p + i), b = load_16(p + i + 16), c = load_16(p + i + 32),
                          d = load_16(p + i + 48);
            if (any_high(a, b, c, d)) {
                walk.ascii = false;
                for (std::size_t k = 0; k < marked.count && !leads; ++k) {
                    leads =
                        mask64(a, b, c, d, _mm_set1_epi8(static_cast<char>(marked.bytes[k]))) != 0;
                }
            }
            const std::uint64_t crs = mask64(a, b, c, d, cr);
            const std::uint64_t lfs = mask64(a, b, c, d, lf);
            const std::uint64_t hits = key_hits_64(p + i, key);
            if (!walk.step_of_64(i, crs, lfs, hits)) {
                return false;
            }
        }
        walk.leads = leads;
    }
    return scalar.cover_from(walk, key, i);
}

// Sixty-four places a step as bit masks, from four loads at each of the key's places.
bool match_lines_from(const unsigned char* p, std::size_t n, std::string_view key, span_walk& walk,
                      std::size_t from) {
    const std::size_t m = key.size();
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    std::size_t i = from;
    for (; i + 64 + m <= n; i += 64) {
        const __m128i a = load_16(p + i), b = load_16(p + i + 16), c = load_16(p + i + 32),
                      d = load_16(p + i + 48);
        if (any_high(a, b, c, d)) {
            walk.ascii = false;
            for (const unsigned char lead : ascii_foldable_leads) {
                if (stops_walk(walk.letters, lead) &&
                    mask64(a, b, c, d, _mm_set1_epi8(static_cast<char>(lead))) != 0) {
                    return false;
                }
            }
        }
        const std::uint64_t hits = key_hits_64(p + i, key);
        walk.step_of_64(i, mask64(a, b, c, d, cr) | mask64(a, b, c, d, lf), hits);
    }
    return scalar.match_lines_from(p, n, key, walk, i);
}

lines_behind_crlf copy_lines(std::string_view bytes, char* out, std::size_t mark) {
    lines_behind_crlf done;
    copy_line_by_line(bytes, 0, out, mark, done,
                      [](auto... at) { return sse2_scans::find_line_end(at...); });
    return done;
}

// The rest of a line from its first byte >= 0x80, `rest` bytes, as decode_line() reads it: as it
// stands if it is UTF-8, else from the code page; a first byte that cannot start UTF-8 tells the
// line is not, without a check of the rest.
inline char* decode_rest(const unsigned char* p, std::size_t rest, char* out) {
    const std::string_view bytes(reinterpret_cast<const char*>(p), rest);
    if (may_start_utf8(bytes) && valid_utf8_from(p, rest, 0)) {
        std::memcpy(out, p, rest);
        return out + rest;
    }
    return windows_1252::write(bytes, out);
}

// Only from the first byte >= 0x80 on can a line be other than ASCII; one scan finds that byte or
// the line's end, whichever comes first, and the ASCII start goes over as it stands.
lines_behind_crlf copy_decoded(std::string_view bytes, char* out, std::size_t mark) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    lines_behind_crlf done;
    char* at = out;
    for (std::size_t pos = 0; pos < n;) {
        const std::size_t high = find_line_end_or_non_ascii(p, n, pos);
        const std::size_t end = high < n && p[high] >= 0x80 ? find_line_end(p, n, high) : high;
        if (end > pos) {
            std::memcpy(at, "\r\n", 2);
            at += 2;
            done.last = static_cast<std::size_t>(at - out);
            done.marked = pos == mark ? done.last : done.marked;
            std::memcpy(at, p + pos, high - pos);
            at += high - pos;
            at = high < end ? decode_rest(p + high, end - high, at) : at;
        }
        pos = end + 1;
    }
    done.size = static_cast<std::size_t>(at - out);
    return done;
}

// Copies the ASCII start of the n bytes from p to `out`, eight bytes at a time where it can, and
// returns where it ends. `out` needs room for n bytes.
inline std::size_t copy_ascii_start(const unsigned char* p, std::size_t n, char* out) {
    constexpr std::uint64_t high_bits = 0x8080808080808080u;
    std::size_t i = 0;
    for (std::uint64_t eight = 0; n - i >= 8; i += 8) {
        std::memcpy(&eight, p + i, 8);
        if ((eight & high_bits) != 0) {
            break;
        }
        std::memcpy(out + i, &eight, 8);
    }
    for (; i < n && p[i] < 0x80; ++i) {
        out[i] = static_cast<char>(p[i]);
    }
    return i;
}

// One line, free of line ends, as decode_line() reads it: the ASCII start eight bytes at a time,
// the rest from its first byte >= 0x80.
char* decode_line(const unsigned char* p, std::size_t n, char* out) {
    const std::size_t high = copy_ascii_start(p, n, out);
    return high < n ? decode_rest(p + high, n - high, out + high) : out + high;
}

std::size_t copy_decoded_picked(std::span<const std::string_view> lines, char* out,
                                std::size_t* starts) {
    return copy_picked_lines(lines, out, starts, decode_line);
}

} // namespace

const table sse2 = {
    .name = "sse2",
    .find = find,
    .find_or_foldable = find_or_foldable,
    .find_foldable = find_foldable,
    .find_non_ascii = find_non_ascii,
    .find_line_end = find_line_end,
    .find_line_end_or_non_ascii = find_line_end_or_non_ascii,
    .find_line_start = find_line_start,
    .plain_lines_from = plain_lines_from,
    .count_byte = count_byte,
    .cover_from = cover_from,
    .copy_lines = copy_lines,
    .match_lines_from = match_lines_from,
    .copy_decoded = copy_decoded,
    .copy_decoded_picked = copy_decoded_picked,
};

} // namespace platform::text_kernels
#endif
