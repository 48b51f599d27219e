#pragma once
// The inner loops of the text search (platform/text_search.h), one table of them per instruction
// set: text_search_scalar.cpp is the reference, written byte by byte; text_search_sse2.cpp,
// text_search_avx2.cpp and text_search_avx512.cpp take 16, 32 and 64 bytes a step. Every table
// answers exactly as the scalar one does, for any input: a wide kernel takes what it can and hands
// the rest to a narrower table's kernel of the same name. text_search.cpp picks the widest table
// the processor runs, once, and its public functions call through it; the tests call every table
// the processor runs against the scalar one. The short scans for a byte that end every wider
// kernel's steps, and are called once a line, are inline in text_search_scalar.h and
// text_search_sse2.h.
//
// What each kernel may read is stated at the top of its file. None reads a byte outside the view it
// is given; copy_lines() may write up to 64 bytes past the place it writes to, inside the room
// copy_lines_behind_crlf() asks for.

#include "platform/text.h"
#include "platform/text_search.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

namespace platform::text_kernels {

constexpr std::size_t npos = std::string_view::npos;

constexpr bool is_lower_letter(unsigned char c) {
    return c >= 'a' && c <= 'z';
}

// Whether the bytes from p, case folded, are the folded key; p has room for all of it.
inline bool equal_at(const unsigned char* p, std::string_view folded) {
    for (std::size_t k = 0; k < folded.size(); ++k) {
        if (ascii_lower(static_cast<char>(p[k])) != folded[k]) {
            return false;
        }
    }
    return true;
}

// How many matches count_byte() adds up in a byte lane before it must sum the lanes: one more
// would wrap.
constexpr int most_lane_steps = 255;

// The letters whose caseless form holds ASCII, by the case tables the program is built with (a
// test walks every code point against the list), each with a bit of its own: a search for a key
// sets the bits of the letters that can take part in a match of it (see letters_for_key()).
// U+1E9E, the capital sharp s, is listed too: whether its caseless form holds ASCII is the case
// rule's to say, and a letter listed whose caseless form holds none is never looked for.
struct foldable_letter {
    const char* utf8;   // the letter in UTF-8; for 0xDF alone, "ß" as Windows-1252 reads it
    unsigned char lead; // the byte it begins with
};
inline constexpr std::array<foldable_letter, 20> foldable_letters = {{
    {"\xc3\x9f", 0xDF},     // "ß" in Windows-1252: 0xDF alone
    {"\xc3\x9f", 0xC3},     // U+00DF "ß"
    {"\xc4\xb1", 0xC4},     // U+0131 dotless i
    {"\xc5\x89", 0xC5},     // U+0149 "ŉ"
    {"\xc5\xbf", 0xC5},     // U+017F long s
    {"\xc7\xb0", 0xC7},     // U+01F0 j with caron
    {"\xe1\xba\x96", 0xE1}, // U+1E96..U+1E9A, letters with a mark whose capitals are an ASCII
    {"\xe1\xba\x97", 0xE1}, // letter and a mark
    {"\xe1\xba\x98", 0xE1}, {"\xe1\xba\x99", 0xE1}, {"\xe1\xba\x9a", 0xE1},
    {"\xe1\xba\x9e", 0xE1}, // U+1E9E capital sharp s
    {"\xe2\x84\xaa", 0xE2}, // U+212A Kelvin sign
    {"\xef\xac\x80", 0xEF}, // U+FB00..U+FB06, the Latin ligatures
    {"\xef\xac\x81", 0xEF}, {"\xef\xac\x82", 0xEF}, {"\xef\xac\x83", 0xEF},
    {"\xef\xac\x84", 0xEF}, {"\xef\xac\x85", 0xEF}, {"\xef\xac\x86", 0xEF},
}};
using letter_set = std::uint32_t; // bit k: foldable_letters[k]
static_assert(foldable_letters.size() <= 32, "a letter_set has a bit for each letter");
constexpr letter_set every_letter = (letter_set{1} << foldable_letters.size()) - 1;

constexpr letter_set bit(std::size_t k) {
    return letter_set{1} << k;
}

// The bytes that foldable_letter_at() can answer for; the fast scans look only at these.
inline constexpr std::array<unsigned char, 8> ascii_foldable_leads = {0xC3, 0xC4, 0xC5, 0xC7,
                                                                      0xDF, 0xE1, 0xE2, 0xEF};
static_assert(
    [] {
        for (const foldable_letter& letter : foldable_letters) {
            if (std::find(ascii_foldable_leads.begin(), ascii_foldable_leads.end(), letter.lead) ==
                ascii_foldable_leads.end()) {
                return false;
            }
        }
        return true;
    }(),
    "every letter's lead is one the scans look at");

// The bit of the letter of foldable_letters that starts at p[0], or 0. `left` bytes are readable
// there.
inline letter_set foldable_letter_at(const unsigned char* p, std::size_t left) {
    switch (p[0]) {
    case 0xDF: // "ß" in Windows-1252; in UTF-8 it starts letters that have no case
        return bit(0);
    case 0xC3:
        return left >= 2 && p[1] == 0x9F ? bit(1) : 0;
    case 0xC4:
        return left >= 2 && p[1] == 0xB1 ? bit(2) : 0;
    case 0xC5:
        return left < 2 ? 0 : p[1] == 0x89 ? bit(3) : p[1] == 0xBF ? bit(4) : 0;
    case 0xC7:
        return left >= 2 && p[1] == 0xB0 ? bit(5) : 0;
    case 0xE1:
        if (left < 3 || p[1] != 0xBA) {
            return 0;
        }
        return p[2] >= 0x96 && p[2] <= 0x9A ? bit(6 + (p[2] - 0x96)) : p[2] == 0x9E ? bit(11) : 0;
    case 0xE2:
        return left >= 3 && p[1] == 0x84 && p[2] == 0xAA ? bit(12) : 0;
    case 0xEF:
        return left >= 3 && p[1] == 0xAC && p[2] >= 0x80 && p[2] <= 0x86 ? bit(13 + (p[2] - 0x80))
                                                                         : 0;
    default:
        return 0;
    }
}

// The letters a search looks for, and their lead bytes for the 64-byte scans: marked by their low
// six bits (all are from 0xC0 up), with the least of them; 0xFF when there is none, which no lead
// byte reaches. A degree sign (0xB0, or 0xC2 0xB0 in UTF-8) or a micro sign is less than any.
struct search_letters {
    letter_set set;
    const unsigned char* marks; // 64 of them
    unsigned char lowest;
};

constexpr void mark_leads(letter_set letters, std::array<unsigned char, 64>& marks,
                          unsigned char& lowest) {
    marks.fill(0);
    lowest = 0xFF;
    for (std::size_t k = 0; k < foldable_letters.size(); ++k) {
        if ((letters & bit(k)) != 0) {
            marks[foldable_letters[k].lead & 0x3F] = 1;
            lowest = std::min(lowest, foldable_letters[k].lead);
        }
    }
}

using next_place = ascii_search::next_place;

// Tells the first place in `hits` that holds a match, or in `leads` that begins a letter of
// `letters`, counting from i; or npos. Bit k stands for place i + k. Inlined into the wide
// kernels' loops, where a call per step with a place cost a tenth of a search of few matches.
[[gnu::always_inline]] inline next_place first_of(std::uint64_t hits, std::uint64_t leads,
                                                  const unsigned char* p, std::size_t i,
                                                  std::size_t n, std::string_view key,
                                                  letter_set letters) {
    for (std::uint64_t bits = hits | leads; bits != 0; bits &= bits - 1) {
        const auto k = static_cast<unsigned>(__builtin_ctzll(bits));
        const std::size_t at = i + k;
        if (((leads >> k) & 1) != 0) {
            if ((foldable_letter_at(p + at, n - at) & letters) != 0) {
                return {at, true};
            }
        } else if (equal_at(p + at, key)) {
            return {at, false};
        }
    }
    return {};
}

constexpr bool ends_field(const unsigned char* p, std::size_t at, std::size_t n) {
    return at == n || p[at] == '\t' || p[at] == '\r' || p[at] == '\n';
}

// Whether b is the lead byte of one of `letters`: where a walk stops, or tells it has seen one.
inline bool stops_walk(const search_letters& letters, unsigned char b) {
    return b >= 0xC0 && letters.marks[b & 0x3F] != 0;
}

// The bytes of ascii_foldable_leads that lead letters of a set, picked once per walk: a walk
// without 64-byte lookups compares each step with these alone.
struct leads_of {
    std::array<unsigned char, ascii_foldable_leads.size()> bytes{};
    std::size_t count = 0;
    explicit leads_of(const search_letters& letters) {
        for (const unsigned char lead : ascii_foldable_leads) {
            if (stops_walk(letters, lead)) {
                bytes[count++] = lead;
            }
        }
    }
};

// cover()'s walk over the lines of a block, carried from one step to the next: a step is one byte
// place, or sixty-four of them as bit masks of line ends and matches.
struct cover_walk {
    const unsigned char* p;
    std::size_t n;
    std::size_t m;                                // the key's length
    bool in_line = false;                         // a line that is not empty has begun, not ended
    bool line_hit = false;                        // and it holds a match
    std::size_t leading = std::string_view::npos; // the last line that begins with the key field
    bool plain = true;                            // no line end but single CR LFs so far
    bool ascii = true;                            // no byte >= 0x80 so far
    std::uint64_t cr_before = 0;                  // the top bits of the last step's CRs and LFs
    std::uint64_t lf_before = 0;
    search_letters letters{}; // the search's letters; their marks must be set for bytes >= 0xC0
    bool leads = false;       // a lead byte of one of them seen so far

    // False once a line without a match has ended.
    bool byte(std::size_t i, bool is_end, bool hit) {
        const bool lf = p[i] == '\n';
        const bool after_cr = i > 0 && p[i - 1] == '\r';
        if (p[i] >= 0x80) {
            ascii = false;
            leads = leads || stops_walk(letters, p[i]);
        }
        if (lf != after_cr || (p[i] == '\r' && i > 0 && p[i - 1] == '\n')) {
            plain = false; // not a single CR LF
        }
        if (is_end) {
            if (in_line && !line_hit) {
                return false;
            }
            in_line = line_hit = false;
            return true;
        }
        if (hit && !in_line && ends_field(p, i + m, n)) {
            leading = i;
        }
        line_hit = (in_line && line_hit) || hit;
        in_line = true;
        return true;
    }

    // Places i to i + 63, with no branch per line: a carry added at the start of each line runs up
    // through the places that are neither line ends nor matches and comes to rest on the first one
    // of them; a line without a match is one whose carry rests on its end. A carry still running
    // at the top goes on in the next step.
    bool step_of_64(std::size_t i, std::uint64_t crs, std::uint64_t lfs, std::uint64_t hits) {
        // As plain_ascii_lines(): every LF just after a CR, every CR just before an LF, and no CR
        // just after an LF. The bits that leave one step at its top come in at the bottom of the
        // next.
        if (lfs != ((crs << 1) | cr_before) || (((lfs << 1) | lf_before) & crs) != 0) {
            plain = false;
        }
        cr_before = crs >> 63;
        lf_before = lfs >> 63;
        const std::uint64_t ends = crs | lfs;
        const std::uint64_t in_lines = ~ends;
        const std::uint64_t line_starts = in_lines & ~((in_lines << 1) | (in_line ? 1 : 0));
        // Only a match at a line's start needs the byte behind it looked at; they are few.
        for (std::uint64_t lead = hits & line_starts; lead != 0;) {
            const auto top = static_cast<std::size_t>(63 - __builtin_clzll(lead));
            if (ends_field(p, i + top + m, n)) {
                leading = i + top;
                break;
            }
            lead &= ~(std::uint64_t{1} << top);
        }
        const std::uint64_t inside = in_lines & ~hits;
        unsigned long long sum = 0;
        const bool over = __builtin_uaddll_overflow(inside, inside & line_starts, &sum);
        const bool over_again = __builtin_uaddll_overflow(sum, in_line && !line_hit ? 1 : 0, &sum);
        if ((sum & ~inside & ends) != 0) {
            return false;
        }
        in_line = (in_lines >> 63) != 0;
        line_hit = in_line && !(over || over_again);
        return true;
    }

    bool ended() const { return !in_line || line_hit; }
};

// The length of the UTF-8 sequence at p[0], whose lead is >= 0x80, or 0 if it is not one: its
// length from the lead byte, the continuation bytes after it, and the value they make against the
// least that needs that length, the surrogates and U+10FFFF. `left` bytes are readable there.
inline std::size_t utf8_sequence_at(const unsigned char* p, std::size_t left) {
    const unsigned char lead = p[0];
    std::size_t extra = 0;
    char32_t cp = 0;
    char32_t least = 0;
    if (lead >= 0xC0 && lead < 0xE0) {
        extra = 1, cp = lead & 0x1Fu, least = 0x80;
    } else if (lead >= 0xE0 && lead < 0xF0) {
        extra = 2, cp = lead & 0x0Fu, least = 0x800;
    } else if (lead >= 0xF0 && lead < 0xF8) {
        extra = 3, cp = lead & 0x07u, least = 0x10000;
    } else {
        return 0;
    }
    if (left <= extra) {
        return 0;
    }
    for (std::size_t k = 1; k <= extra; ++k) {
        if ((p[k] & 0xC0) != 0x80) {
            return 0;
        }
        cp = (cp << 6) | (p[k] & 0x3Fu);
    }
    const bool fits = cp >= least && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
    return fits ? extra + 1 : 0;
}

// The byte classes of a 64-byte step that the UTF-8 check reads, a bit a place. The four leads
// whose second byte has a range narrower than any continuation byte's are needed only where a step
// has a byte from 0xE0 up, or follows one: `second` says whether they were filled in.
struct utf8_classes {
    std::uint64_t cont = 0;                                                        // 0x80..0xBF
    std::uint64_t from_c0 = 0, from_c2 = 0, from_e0 = 0, from_f0 = 0, from_f5 = 0; // >= each
    bool second = false;
    std::uint64_t e0 = 0, ed = 0, f0 = 0, f4 = 0; // the bytes themselves
    std::uint64_t below_90 = 0, below_a0 = 0;     // bytes < 0x90, < 0xA0
};

// The UTF-8 check over 64-byte steps of class masks. Each lead byte marks the one, two or three
// places after it that must be continuation bytes, and a step is right when its continuation bytes
// are exactly the places marked: a lead where a continuation should be, or a continuation that no
// lead asked for, breaks it. A lead that never begins a shortest form (0xC0, 0xC1, 0xF5 up) breaks
// it alone; overlong three- and four-byte forms, surrogates and code points past U+10FFFF show in
// the byte after E0, ED, F0 and F4. Marks that reach past a step go on into the next one.
struct utf8_walk {
    std::uint64_t marked = 0; // the places of this step that the last step's leads marked
    std::uint64_t after_e0 = 0, after_ed = 0, after_f0 = 0, after_f4 = 0; // bit 0 or none
    bool broken = false;

    // Whether the next step must fill in utf8_classes::second.
    bool needs_second() const { return (after_e0 | after_ed | after_f0 | after_f4) != 0; }

    void step(const utf8_classes& c) {
        const std::uint64_t leads = c.from_c2 & ~c.from_f5;
        const std::uint64_t long_leads = c.from_e0 & ~c.from_f5;
        const std::uint64_t four_leads = c.from_f0 & ~c.from_f5;
        const std::uint64_t wanted = marked | (leads << 1) | (long_leads << 2) | (four_leads << 3);
        std::uint64_t wrong = (wanted ^ c.cont) | (c.from_c0 & ~c.from_c2) | c.from_f5;
        if (c.second) {
            wrong |=
                (((c.e0 << 1) | after_e0) & c.below_a0) | (((c.ed << 1) | after_ed) & ~c.below_a0) |
                (((c.f0 << 1) | after_f0) & c.below_90) | (((c.f4 << 1) | after_f4) & ~c.below_90);
        }
        broken = broken || wrong != 0;
        marked = (leads >> 63) | (long_leads >> 62) | (four_leads >> 61);
        after_e0 = c.e0 >> 63;
        after_ed = c.ed >> 63;
        after_f0 = c.f0 >> 63;
        after_f4 = c.f4 >> 63;
    }

    // After the last step: nothing broken, and no continuation still owed.
    bool ended_well() const { return !broken && marked == 0; }
};

using line_span = ascii_search::line_span;

// match_lines()'s walk over the lines of a block, carried from one step to the next as cover_walk
// is: which line has begun and whether it holds a match so far. Each line end closes a line.
struct span_walk {
    line_span* out;
    search_letters letters; // the walk stops at a lead byte of one of these
    std::size_t count = 0;
    bool ascii = true;     // no byte >= 0x80 so far
    std::size_t start = 0; // where the open line began
    bool in_line = false;
    bool hit = false;

    void close(std::size_t end) {
        if (in_line && hit) {
            out[count++] = {static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end)};
        }
        in_line = false;
    }

    // The run of places [i + from, i + to) of a step, free of line ends.
    void run(std::size_t i, unsigned from, unsigned to, std::uint64_t hits) {
        if (!in_line) {
            in_line = true;
            hit = false;
            start = i + from;
        }
        const std::uint64_t below_to = to == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << to) - 1;
        hit = hit || (hits & below_to & ~((std::uint64_t{1} << from) - 1)) != 0;
    }

    // Places i to i + 63 as bit masks of their line ends and of the places where a match begins.
    void step_of_64(std::size_t i, std::uint64_t ends, std::uint64_t hits) {
        unsigned from = 0;
        for (; ends != 0; ends &= ends - 1) {
            const auto at = static_cast<unsigned>(__builtin_ctzll(ends));
            if (at > from) {
                run(i, from, at, hits);
            }
            close(i + at);
            from = at + 1;
        }
        if (from < 64) {
            run(i, from, 64, hits);
        }
    }
};

// copy_lines_behind_crlf() line by line from `from`, which is a line's start or a line end,
// writing on behind what `done` holds; the rule its faster paths keep to. `line_end` is a
// find_line_end kernel.
template <typename line_end_kernel>
void copy_line_by_line(std::string_view bytes, std::size_t from, char* out, std::size_t mark,
                       lines_behind_crlf& done, line_end_kernel line_end) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    for (std::size_t pos = from; pos < bytes.size();) {
        const std::size_t end = line_end(p, bytes.size(), pos);
        if (end > pos) {
            std::memcpy(out + done.size, "\r\n", 2);
            done.size += 2;
            done.last = done.size;
            if (pos == mark) {
                done.marked = done.size;
            }
            std::memcpy(out + done.size, bytes.data() + pos, end - pos);
            done.size += end - pos;
        }
        pos = end + 1;
    }
}

// copy_decoded_picked() with one instruction set's `decode_line`, which writes one line, free of
// line ends, at `out` and returns where it ends: each line behind a CR LF, its start noted.
template <typename line_decoder>
std::size_t copy_picked_lines(std::span<const std::string_view> lines, char* out,
                              std::size_t* starts, line_decoder decode_line) {
    char* at = out;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        std::memcpy(at, "\r\n", 2);
        at += 2;
        starts[k] = static_cast<std::size_t>(at - out);
        at = decode_line(reinterpret_cast<const unsigned char*>(lines[k].data()), lines[k].size(),
                         at);
    }
    return static_cast<std::size_t>(at - out);
}

// One instruction set's kernels. Each takes the bytes p[0..n) and a place to start from, and
// answers as the public function of the same name in text_search.h does, unless it says
// otherwise. A table as defined leaves out (nullptr) the kernels it has none of its own for;
// chosen() and runnable() fill them in from the next narrower table.
struct table {
    const char* name = nullptr;
    // ascii_search::find for a key of at least one byte, from <= n.
    std::size_t (*find)(const unsigned char* p, std::size_t n, std::size_t from,
                        std::string_view key) = nullptr;
    // ascii_search::find_or_foldable, likewise; a letter only of `letters`, which may be none.
    next_place (*find_or_foldable)(const unsigned char* p, std::size_t n, std::size_t from,
                                   std::string_view key, const search_letters& letters) = nullptr;
    // The first letter of `letters` (not none) at or after `from`, or npos.
    std::size_t (*find_foldable)(const unsigned char* p, std::size_t n, std::size_t from,
                                 const search_letters& letters) = nullptr;
    std::size_t (*find_non_ascii)(const unsigned char* p, std::size_t n,
                                  std::size_t from) = nullptr;
    std::size_t (*find_line_end)(const unsigned char* p, std::size_t n, std::size_t from) = nullptr;
    std::size_t (*find_line_end_or_non_ascii)(const unsigned char* p, std::size_t n,
                                              std::size_t from) = nullptr;
    std::size_t (*find_line_start)(const unsigned char* p, std::size_t before,
                                   std::size_t floor) = nullptr;
    // plain_ascii_lines()'s rules on the places from `from` on, where the ones before it keep
    // them; from 0, for bytes that do not begin with a line end or a byte >= 0x80.
    bool (*plain_lines_from)(const unsigned char* p, std::size_t n, std::size_t from) = nullptr;
    // How many of the bytes from `from` on are c.
    std::size_t (*count_byte)(const unsigned char* p, std::size_t n, std::size_t from,
                              char c) = nullptr;
    // cover()'s walk from place `from` to the end, walk.m <= longest_covered_key or not: false
    // once a line without a match has ended, and whether the last line is done otherwise.
    bool (*cover_from)(cover_walk& walk, std::string_view key, std::size_t from) = nullptr;
    lines_behind_crlf (*copy_lines)(std::string_view bytes, char* out, std::size_t mark) = nullptr;
    // match_lines()'s walk from place `from` to the end: false at a byte stops_walk() tells;
    // walk.close() is left to the caller.
    bool (*match_lines_from)(const unsigned char* p, std::size_t n, std::string_view key,
                             span_walk& walk, std::size_t from) = nullptr;
    // is_valid_utf8() (text.h) on the whole of p[0..n).
    bool (*valid_utf8)(const unsigned char* p, std::size_t n) = nullptr;
    // copy_decoded_lines_behind_crlf() and copy_decoded_lines(); they write up to three bytes past
    // the end of what they wrote, inside the room asked for.
    lines_behind_crlf (*copy_decoded)(std::string_view bytes, char* out,
                                      std::size_t mark) = nullptr;
    std::size_t (*copy_decoded_picked)(std::span<const std::string_view> lines, char* out,
                                       std::size_t* starts) = nullptr;
};

// find_or_foldable from the two searches it joins, in two passes.
template <typename find_kernel, typename foldable_kernel>
next_place nearer_of(const unsigned char* p, std::size_t n, std::size_t from, std::string_view key,
                     const search_letters& letters, find_kernel find, foldable_kernel foldable) {
    const std::size_t hit = find(p, n, from, key);
    const std::size_t letter = letters.set == 0 ? npos : foldable(p, n, from, letters);
    return letter < hit ? next_place{letter, true} : next_place{hit, false};
}

// Each a constant, so a kernel may call a narrower one's at any time: scalar is whole, the others
// have gaps. A wider kernel hands its last bytes to a narrower one of the same name.
extern const table scalar;
#if defined(__x86_64__) && defined(__GNUC__)
#define PLATFORM_TEXT_KERNELS_X86 1
extern const table sse2;
extern const table avx2;   // needs the processor's AVX2
extern const table avx512; // needs its AVX-512 BW and VBMI
#endif

// The widest table this processor runs, its gaps filled; chosen on the first call.
const table& chosen();

// Every table this processor runs, its gaps filled, the scalar one first; then nullptrs.
std::array<const table*, 4> runnable();

} // namespace platform::text_kernels
