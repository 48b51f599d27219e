// The text search's kernels with 64-byte compares into bit masks and the 64-byte table lookup
// (AVX-512 BW and VBMI), for processors that have both; what they leave goes to the AVX2 and SSE2
// kernels, and the searches they have none of their own for are the AVX2 table's.
//
// Reads, only while the bytes are in the view: find_or_foldable from place i to p[i + m + 62]
// (m the key's length) at its first and last steps, and aligned 64-byte blocks up to p[i + 191]
// between them, none before `from`'s own block; find_foldable p[i] to p[i + 63]; cover_from and
// match_lines_from p[i] to p[i + m + 62]; valid_utf8 p[i] to p[i + 63]; the decoders
// p[i] to p[i + 63] under a mask that ends at the view's end.

#include "text_search_sse2.h"
#include "windows_1252.h"

#if defined(PLATFORM_TEXT_KERNELS_X86)
#include <immintrin.h>

#define TEXT_SEARCH_AVX512 "avx512bw,avx512vbmi"

namespace platform::text_kernels {
namespace {

__attribute__((target(TEXT_SEARCH_AVX512))) inline __m512i load_64(const unsigned char* p) {
    return _mm512_loadu_si512(static_cast<const void*>(p));
}

__attribute__((target(TEXT_SEARCH_AVX512))) inline __m512i spread_64(unsigned char c) {
    return _mm512_set1_epi8(static_cast<char>(c));
}

// What to OR into sixty-four bytes before comparing them with c: 0x20 maps 'A'..'Z' onto 'a'..'z',
// and is used only where the key holds a letter, so a digit or a sign still compares exactly.
__attribute__((target(TEXT_SEARCH_AVX512))) inline __m512i case_of_64(unsigned char c) {
    return spread_64(is_lower_letter(c) ? 0x20 : 0);
}

static_assert(*std::min_element(ascii_foldable_leads.begin(), ascii_foldable_leads.end()) >= 0xC0,
              "lead_places_64 looks only at bytes from 0xC0 up");

// The places of such bytes among sixty-four: a byte from 0xC0 up whose low six bits are marked.
// Three instructions and no branch, so a table with a degree sign on every line costs as little as
// one without.
__attribute__((target(TEXT_SEARCH_AVX512))) inline __mmask64 lead_places_64(__m512i f,
                                                                            __m512i marks) {
    const __m512i marked =
        _mm512_maskz_permutexvar_epi8(_mm512_cmpge_epu8_mask(f, spread_64(0xC0)), f, marks);
    return _mm512_test_epi8_mask(marked, marked);
}

// find_or_foldable picks the bytes a key's length - 1 further on from two steps, so from no
// further than the 64th place of the second.
constexpr std::size_t longest_key_64 = 64;

constexpr std::array<unsigned char, 64> places_64 = [] {
    std::array<unsigned char, 64> places{};
    for (std::size_t k = 0; k < places.size(); ++k) {
        places[k] = static_cast<unsigned char>(k);
    }
    return places;
}();

// What find_or_foldable compares sixty-four places with, built once per search.
struct filter_64 {
    __m512i first, first_case, last, last_case;
    __m512i to_last; // picks from two steps the bytes a key's length - 1 further on
    __m512i marks;   // the leads of the search's letters, as search_letters has them
    __m512i lowest;  // the least of them, spread
    letter_set letters;
    std::size_t m;

    __attribute__((target(TEXT_SEARCH_AVX512)))
    filter_64(std::string_view key, const search_letters& of_key)
        : letters(of_key.set), m(key.size()) {
        const auto c0 = static_cast<unsigned char>(key[0]);
        const auto cm = static_cast<unsigned char>(key[m - 1]);
        first = spread_64(c0);
        first_case = case_of_64(c0);
        last = spread_64(cm);
        last_case = case_of_64(cm);
        // Place k picks byte k + m - 1 of the two steps; m <= 64, so below 128.
        to_last = _mm512_add_epi8(_mm512_loadu_si512(static_cast<const void*>(places_64.data())),
                                  spread_64(static_cast<unsigned char>(m - 1)));
        marks = _mm512_loadu_si512(static_cast<const void*>(of_key.marks));
        lowest = spread_64(of_key.lowest);
    }

    // Where the key's first and last byte agree among the sixty-four places of f, the bytes a
    // key's length - 1 further on being `ends`.
    __attribute__((target(TEXT_SEARCH_AVX512))) __mmask64 hits(__m512i f, __m512i ends) const {
        const __mmask64 firsts = _mm512_cmpeq_epi8_mask(_mm512_or_si512(f, first_case), first);
        return _mm512_mask_cmpeq_epi8_mask(firsts, _mm512_or_si512(ends, last_case), last);
    }

    // The same for the step f followed by the step after it.
    __attribute__((target(TEXT_SEARCH_AVX512))) __mmask64 hits_before(__m512i f,
                                                                      __m512i after) const {
        return hits(f, _mm512_permutex2var_epi8(f, to_last, after));
    }
};

// One step of sixty-four places from p, loaded one by one: for the start and the end of a search.
__attribute__((target(TEXT_SEARCH_AVX512))) next_place one_step_64(const filter_64& filter,
                                                                   const unsigned char* p,
                                                                   std::size_t i, std::size_t n,
                                                                   std::string_view key) {
    const __m512i f = load_64(p + i);
    return first_of(filter.hits(f, load_64(p + i + key.size() - 1)),
                    lead_places_64(f, filter.marks), p, i, n, key, filter.letters);
}

// Sixty-four bytes at a time: only the leads of the search's letters are looked at one by one, so
// an "ä" on every line costs a search for a key without an "s" nothing.
__attribute__((target(TEXT_SEARCH_AVX512))) std::size_t
find_foldable(const unsigned char* p, std::size_t n, std::size_t from,
              const search_letters& of_key) {
    const __m512i marks = _mm512_loadu_si512(static_cast<const void*>(of_key.marks));
    const __m512i lowest = spread_64(of_key.lowest);
    std::size_t i = from;
    for (; i + 64 <= n; i += 64) {
        const __m512i v = load_64(p + i);
        if (_mm512_cmpge_epu8_mask(v, lowest) == 0) {
            continue;
        }
        for (std::uint64_t bits = lead_places_64(v, marks); bits != 0; bits &= bits - 1) {
            const std::size_t at = i + static_cast<std::size_t>(__builtin_ctzll(bits));
            if ((foldable_letter_at(p + at, n - at) & of_key.set) != 0) {
                return at;
            }
        }
    }
    return sse2.find_foldable(p, n, i, of_key);
}

// The AVX2 pass with 64-byte compares that give bit masks at once. After a first step, the loads
// are aligned and each is loaded once: the bytes a key's length further on come from the next step
// by a lookup across two registers, not by a load that straddles cache lines. Two steps go to a
// branch, and lead bytes are looked for only where the 128 bytes hold one as high as the least of
// them: in a table of one kind the branch goes the same way nearly every time. Returns a place, or
// npos with i left where it stopped.
__attribute__((target(TEXT_SEARCH_AVX512))) next_place steps_64(const unsigned char* p,
                                                                std::size_t n, std::size_t& i,
                                                                std::string_view key,
                                                                const search_letters& of_key) {
    const filter_64 filter(key, of_key);
    const letter_set letters = of_key.set;
    const std::size_t m = key.size();
    if (i + m + 63 > n) {
        return {};
    }
    if (const auto next = one_step_64(filter, p, i, n, key); next.at != npos) {
        return next;
    }
    // Onwards from the first aligned place after i; the few places looked at twice hold nothing.
    i = static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(p + i) | 63) + 1 -
                                 reinterpret_cast<std::uintptr_t>(p));
    if (i + 192 <= n) {
        __m512i low = _mm512_load_si512(static_cast<const void*>(p + i));
        for (; i + 192 <= n; i += 128) {
            const __m512i high = _mm512_load_si512(static_cast<const void*>(p + i + 64));
            const __m512i after = _mm512_load_si512(static_cast<const void*>(p + i + 128));
            const __mmask64 low_hits = filter.hits_before(low, high);
            const __mmask64 high_hits = filter.hits_before(high, after);
            __mmask64 low_leads = 0;
            __mmask64 high_leads = 0;
            if (_mm512_cmpge_epu8_mask(_mm512_max_epu8(low, high), filter.lowest) != 0) {
                low_leads = lead_places_64(low, filter.marks);
                high_leads = lead_places_64(high, filter.marks);
            }
            if ((low_hits | high_hits | low_leads | high_leads) != 0) {
                if (const auto next = first_of(low_hits, low_leads, p, i, n, key, letters);
                    next.at != npos) {
                    return next;
                }
                if (const auto next = first_of(high_hits, high_leads, p, i + 64, n, key, letters);
                    next.at != npos) {
                    return next;
                }
            }
            low = after;
        }
    }
    for (; i + m + 63 <= n; i += 64) {
        if (const auto next = one_step_64(filter, p, i, n, key); next.at != npos) {
            return next;
        }
    }
    return {};
}

__attribute__((target(TEXT_SEARCH_AVX512))) next_place
find_or_foldable(const unsigned char* p, std::size_t n, std::size_t from, std::string_view key,
                 const search_letters& of_key) {
    std::size_t i = from;
    if (key.size() <= longest_key_64) {
        if (const auto next = steps_64(p, n, i, key, of_key); next.at != npos) {
            return next;
        }
    }
    return avx2.find_or_foldable(p, n, i, key, of_key);
}

// A key the walks cover, its bytes and what to OR into the text before comparing with each spread
// once; hits() tells which of the 64 places from p, whose first 64 bytes are v, begin the key.
struct covered_key_64 {
    __m512i want[ascii_search::longest_covered_key];
    __m512i fold[ascii_search::longest_covered_key];
    std::size_t size;

    __attribute__((target(TEXT_SEARCH_AVX512))) explicit covered_key_64(std::string_view key)
        : size(key.size()) {
        for (std::size_t k = 0; k < size; ++k) {
            want[k] = spread_64(static_cast<unsigned char>(key[k]));
            fold[k] = case_of_64(static_cast<unsigned char>(key[k]));
        }
    }

    __attribute__((target(TEXT_SEARCH_AVX512))) __mmask64 hits(const unsigned char* p,
                                                               __m512i v) const {
        __mmask64 found = _mm512_cmpeq_epi8_mask(_mm512_or_si512(v, fold[0]), want[0]);
        for (std::size_t k = 1; k < size && found != 0; ++k) {
            found = _mm512_mask_cmpeq_epi8_mask(found, _mm512_or_si512(load_64(p + k), fold[k]),
                                                want[k]);
        }
        return found;
    }
};

// The AVX2 walk with 64-byte compares, which give the masks at once. The walk is carried in a copy
// of its own, which the compiler can hold in registers: stores into `walk` might be stores into
// the bytes, as far as it can tell, and would go through memory at every step.
__attribute__((target(TEXT_SEARCH_AVX512))) bool cover_from(cover_walk& walk, std::string_view key,
                                                            std::size_t from) {
    std::size_t i = from;
    if (key.size() <= ascii_search::longest_covered_key) {
        cover_walk w = walk;
        const unsigned char* p = w.p;
        const __m512i cr = spread_64('\r');
        const __m512i lf = spread_64('\n');
        const covered_key_64 spread(key);
        const __m512i marks = _mm512_loadu_si512(static_cast<const void*>(w.letters.marks));
        bool ascii = true;
        bool leads = false;
        for (; i + 64 + key.size() <= w.n; i += 64) {
            const __m512i v = load_64(p + i);
            if (_mm512_movepi8_mask(v) != 0) {
                ascii = false;
                leads = leads || lead_places_64(v, marks) != 0;
            }
            const __mmask64 hits = spread.hits(p + i, v);
            if (!w.step_of_64(i, _mm512_cmpeq_epi8_mask(v, cr), _mm512_cmpeq_epi8_mask(v, lf),
                              hits)) {
                return false;
            }
        }
        w.ascii = w.ascii && ascii;
        w.leads = w.leads || leads;
        walk = w;
    }
    return sse2.cover_from(walk, key, i);
}

// The AVX2 walk with 64-byte compares, which give the masks at once; the walk is carried in a copy
// of its own, as cover_from's is.
__attribute__((target(TEXT_SEARCH_AVX512))) bool
match_lines_from(const unsigned char* p, std::size_t n, std::string_view key, span_walk& walk,
                 std::size_t from) {
    std::size_t i = from;
    if (key.size() <= ascii_search::longest_covered_key) {
        span_walk w = walk;
        const __m512i cr = spread_64('\r');
        const __m512i lf = spread_64('\n');
        const covered_key_64 spread(key);
        const __m512i marks = _mm512_loadu_si512(static_cast<const void*>(w.letters.marks));
        bool ascii = true;
        for (; i + 64 + key.size() <= n; i += 64) {
            const __m512i v = load_64(p + i);
            if (_mm512_movepi8_mask(v) != 0) {
                ascii = false;
                if (lead_places_64(v, marks) != 0) {
                    walk = w;
                    walk.ascii = false;
                    return false;
                }
            }
            const __mmask64 hits = spread.hits(p + i, v);
            w.step_of_64(i, _mm512_cmpeq_epi8_mask(v, cr) | _mm512_cmpeq_epi8_mask(v, lf), hits);
        }
        w.ascii = w.ascii && ascii;
        walk = w;
    }
    return sse2.match_lines_from(p, n, key, walk, i);
}

// A step's byte classes from the compares' masks; the leads' second bytes only where needed.
__attribute__((target(TEXT_SEARCH_AVX512))) inline utf8_classes
utf8_classes_of(__m512i v, __mmask64 high, bool second) {
    utf8_classes c;
    // Compares each under a mask of the one before would chain them: each stands alone here.
    c.from_c0 = _mm512_cmpge_epu8_mask(v, spread_64(0xC0));
    c.cont = high & ~c.from_c0;
    c.from_c2 = _mm512_cmpge_epu8_mask(v, spread_64(0xC2));
    c.from_e0 = _mm512_cmpge_epu8_mask(v, spread_64(0xE0));
    c.from_f0 = _mm512_cmpge_epu8_mask(v, spread_64(0xF0));
    c.from_f5 = _mm512_cmpge_epu8_mask(v, spread_64(0xF5));
    c.second = second || c.from_e0 != 0;
    if (c.second) {
        c.e0 = _mm512_cmpeq_epi8_mask(v, spread_64(0xE0));
        c.ed = _mm512_cmpeq_epi8_mask(v, spread_64(0xED));
        c.f0 = _mm512_cmpeq_epi8_mask(v, spread_64(0xF0));
        c.f4 = _mm512_cmpeq_epi8_mask(v, spread_64(0xF4));
        c.below_90 = _mm512_cmplt_epu8_mask(v, spread_64(0x90));
        c.below_a0 = _mm512_cmplt_epu8_mask(v, spread_64(0xA0));
    }
    return c;
}

// Sixty-four bytes a step; a step of ASCII that owes nothing costs a compare. The bytes the steps
// leave, from the start of a code point they end within, and a text shorter than a step, go to
// the SSE2 check.
__attribute__((target(TEXT_SEARCH_AVX512))) bool valid_utf8(const unsigned char* p, std::size_t n) {
    utf8_walk walk;
    std::size_t i = 0;
    for (; i + 64 <= n && !walk.broken; i += 64) {
        const __m512i v = load_64(p + i);
        const __mmask64 high = _mm512_movepi8_mask(v);
        if ((high | walk.marked) != 0) {
            walk.step(utf8_classes_of(v, high, walk.needs_second()));
        }
    }
    if (walk.broken) {
        return false;
    }
    return sse2_scans::valid_utf8_from(p, n,
                                       walk.marked == 0 ? i : sse2_scans::start_of_owing(p, i));
}

// Places below `count` of a step, as a mask.
constexpr __mmask64 first_places(std::size_t count) {
    return count >= 64 ? ~__mmask64{0} : (__mmask64{1} << count) - 1;
}

// Writes the `count` bytes from q, fewer than a step's, at `out` under masks that keep to them.
__attribute__((target(TEXT_SEARCH_AVX512))) inline char* put_run(const unsigned char* q,
                                                                 std::size_t count, char* out) {
    const __mmask64 run = first_places(count);
    _mm512_mask_storeu_epi8(out, run, _mm512_maskz_loadu_epi8(run, q));
    return out + count;
}

// The line p[0..n), free of line ends, written at `out` as decode_line() reads it. Sixty-four bytes
// a step from the line's start, loaded and stored under masks that keep to the line: the steps'
// places do not wait on what the steps before them found, so one line's steps, and the next
// line's, overlap in the processor. In a Windows-1252 line each byte >= 0x80 comes from the table
// and the runs between them go over as they stand; the first such byte that may start UTF-8 has
// the rest of its line checked.
__attribute__((target(TEXT_SEARCH_AVX512))) char* decode_line(const unsigned char* p, std::size_t n,
                                                              char* out) {
    bool code_page = false;
    for (std::size_t j = 0; j < n; j += 64) {
        const std::size_t left = n - j;
        const __mmask64 in_line = first_places(left);
        const __m512i v = left >= 64 ? load_64(p + j) : _mm512_maskz_loadu_epi8(in_line, p + j);
        std::uint64_t high = _mm512_movepi8_mask(v);
        const std::size_t step = std::min<std::size_t>(left, 64);
        if (high == 0) {
            _mm512_mask_storeu_epi8(out, in_line, v);
            out += step;
            continue;
        }
        std::size_t from = 0;
        if (!code_page) {
            const auto first = static_cast<std::size_t>(__builtin_ctzll(high));
            const std::string_view rest(reinterpret_cast<const char*>(p + j + first), left - first);
            if (may_start_utf8(rest) &&
                sse2_scans::valid_utf8_from(p + j + first, rest.size(), 0)) {
                std::memcpy(out, p + j, left);
                return out + left;
            }
            code_page = true;
        }
        for (; high != 0; high &= high - 1) {
            const auto at = static_cast<std::size_t>(__builtin_ctzll(high));
            out = put_run(p + j + from, at - from, out);
            out = windows_1252::write_high(p[j + at], out);
            from = at + 1;
        }
        out = put_run(p + j + from, step - from, out);
    }
    return out;
}

// The lines are found from masks of each step's line ends, at a fixed stride, and each is decoded
// as it ends; the lines of the bytes the steps leave are found by a scan.
__attribute__((target(TEXT_SEARCH_AVX512))) lines_behind_crlf
copy_decoded(std::string_view bytes, char* out, std::size_t mark) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    lines_behind_crlf done;
    char* at = out;
    std::size_t start = 0; // where the line that has not ended yet began
    auto line = [&](std::size_t end) {
        if (end > start) {
            std::memcpy(at, "\r\n", 2);
            at += 2;
            done.last = static_cast<std::size_t>(at - out);
            done.marked = start == mark ? done.last : done.marked;
            at = decode_line(p + start, end - start, at);
        }
        start = end + 1;
    };
    const __m512i cr = spread_64('\r');
    const __m512i lf = spread_64('\n');
    std::size_t i = 0;
    for (; i + 64 <= n; i += 64) {
        const __m512i v = load_64(p + i);
        for (std::uint64_t ends = _mm512_cmpeq_epi8_mask(v, cr) | _mm512_cmpeq_epi8_mask(v, lf);
             ends != 0; ends &= ends - 1) {
            line(i + static_cast<std::size_t>(__builtin_ctzll(ends)));
        }
    }
    while (start < n) {
        line(sse2_scans::find_line_end(p, n, std::max(start, i)));
    }
    done.size = static_cast<std::size_t>(at - out);
    return done;
}

__attribute__((target(TEXT_SEARCH_AVX512))) std::size_t
copy_decoded_picked(std::span<const std::string_view> lines, char* out, std::size_t* starts) {
    return copy_picked_lines(lines, out, starts, decode_line);
}

} // namespace

constinit const table avx512 = {
    .name = "avx512",
    .find_or_foldable = find_or_foldable,
    .find_foldable = find_foldable,
    .cover_from = cover_from,
    .match_lines_from = match_lines_from,
    .valid_utf8 = valid_utf8,
    .copy_decoded = copy_decoded,
    .copy_decoded_picked = copy_decoded_picked,
};

} // namespace platform::text_kernels
#endif
