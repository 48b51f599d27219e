#include "platform/text_search.h"

#include "platform/text.h"
#include "text_search_kernels.h"

#include <array>
#include <atomic>
#include <string>

// The public face of the text search: checks the bounds, then calls the kernels of the widest
// instruction set the processor runs (text_search_kernels.h), chosen once.

namespace platform {
namespace text_kernels {
namespace {

// Whether the processor runs a table's kernels. A build for the tests can leave the 64-byte
// compares out, so that the paths of a processor without them are taken on one with them.
bool runs(const table& kernels) {
#if defined(PLATFORM_TEXT_KERNELS_X86)
    if (&kernels == &avx2) {
        return __builtin_cpu_supports("avx2");
    }
    if (&kernels == &avx512) {
#if defined(PLATFORM_TEXT_WITHOUT_AVX512)
        return false;
#else
        return __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi");
#endif
    }
#else
    (void)kernels;
#endif
    return true; // the scalar table, and SSE2, which every x86-64 processor has
}

// `wide`, its gaps filled from `narrow`, which has none.
table filled(table wide, const table& narrow) {
    auto fill = [](auto& kernel, auto other) {
        if (kernel == nullptr) {
            kernel = other;
        }
    };
    fill(wide.find, narrow.find);
    fill(wide.find_or_foldable, narrow.find_or_foldable);
    fill(wide.find_foldable, narrow.find_foldable);
    fill(wide.find_non_ascii, narrow.find_non_ascii);
    fill(wide.find_line_end, narrow.find_line_end);
    fill(wide.find_line_end_or_non_ascii, narrow.find_line_end_or_non_ascii);
    fill(wide.find_line_start, narrow.find_line_start);
    fill(wide.plain_lines_from, narrow.plain_lines_from);
    fill(wide.count_byte, narrow.count_byte);
    fill(wide.cover_from, narrow.cover_from);
    fill(wide.copy_lines, narrow.copy_lines);
    fill(wide.match_lines_from, narrow.match_lines_from);
    fill(wide.valid_utf8, narrow.valid_utf8);
    fill(wide.copy_decoded, narrow.copy_decoded);
    fill(wide.copy_decoded_picked, narrow.copy_decoded_picked);
    return wide;
}

// Every table the processor runs, narrowest first, each filled from the one before it.
struct runnable_tables {
    std::array<table, 4> tables{};
    std::size_t count = 0;

    runnable_tables() {
        tables[count++] = scalar;
#if defined(PLATFORM_TEXT_KERNELS_X86)
        for (const table* wider : {&sse2, &avx2, &avx512}) {
            if (!runs(*wider)) {
                break;
            }
            tables[count] = filled(*wider, tables[count - 1]);
            ++count;
        }
#endif
    }
};

const runnable_tables& all_runnable() {
    static const runnable_tables tables;
    return tables;
}

} // namespace

const table& chosen() {
    static const table& widest = all_runnable().tables[all_runnable().count - 1];
    return widest;
}

std::array<const table*, 4> runnable() {
    std::array<const table*, 4> tables{};
    for (std::size_t k = 0; k < all_runnable().count; ++k) {
        tables[k] = &all_runnable().tables[k];
    }
    return tables;
}

} // namespace text_kernels

namespace {

using text_kernels::letter_set;

// The chosen table, read as a plain load: the public functions below are called once a line, where
// a guarded static or a call to chosen() would cost as much as the scan. Until the first call it
// is a table whose every kernel makes the choice and then calls the chosen one; two threads that
// both make it store the same table.
const text_kernels::table& first_kernels();

constexpr text_kernels::table choosing = {
    .name = "choosing",
    .find = [](auto... a) { return first_kernels().find(a...); },
    .find_or_foldable = [](auto... a) { return first_kernels().find_or_foldable(a...); },
    .find_foldable = [](auto... a) { return first_kernels().find_foldable(a...); },
    .find_non_ascii = [](auto... a) { return first_kernels().find_non_ascii(a...); },
    .find_line_end = [](auto... a) { return first_kernels().find_line_end(a...); },
    .find_line_end_or_non_ascii =
        [](auto... a) { return first_kernels().find_line_end_or_non_ascii(a...); },
    .find_line_start = [](auto... a) { return first_kernels().find_line_start(a...); },
    .plain_lines_from = [](auto... a) { return first_kernels().plain_lines_from(a...); },
    .count_byte = [](auto... a) { return first_kernels().count_byte(a...); },
    .cover_from = [](auto... a) { return first_kernels().cover_from(a...); },
    .copy_lines = [](auto... a) { return first_kernels().copy_lines(a...); },
    .match_lines_from =
        [](const unsigned char* p, std::size_t n, std::string_view key,
           text_kernels::span_walk& walk,
           std::size_t from) { return first_kernels().match_lines_from(p, n, key, walk, from); },
    .valid_utf8 = [](auto... a) { return first_kernels().valid_utf8(a...); },
    .copy_decoded = [](auto... a) { return first_kernels().copy_decoded(a...); },
    .copy_decoded_picked = [](auto... a) { return first_kernels().copy_decoded_picked(a...); },
};

constinit std::atomic<const text_kernels::table*> widest{&choosing};

const text_kernels::table& first_kernels() {
    const text_kernels::table* chosen = &text_kernels::chosen();
    widest.store(chosen, std::memory_order_relaxed);
    return *chosen;
}

inline const text_kernels::table& kernels() {
    return *widest.load(std::memory_order_relaxed);
}

const unsigned char* bytes_of(std::string_view bytes) {
    return reinterpret_cast<const unsigned char*>(bytes.data());
}

// The ASCII bytes of each letter's caseless form, as the case tables give them: read once.
const std::array<std::string, text_kernels::foldable_letters.size()>& ascii_of_letters() {
    static const auto table = [] {
        std::array<std::string, text_kernels::foldable_letters.size()> ascii;
        for (std::size_t k = 0; k < text_kernels::foldable_letters.size(); ++k) {
            for (const char c : caseless(text_kernels::foldable_letters[k].utf8)) {
                if (static_cast<unsigned char>(c) < 0x80) {
                    ascii[k] += c;
                }
            }
        }
        return ascii;
    }();
    return table;
}

// The letters that can take part in a match of an ASCII key: a match that takes in some of a
// letter's caseless form takes in ASCII bytes of it, and those are the key's. In a line free of
// them, a byte search by ASCII case rules finds the key exactly where the rule does.
letter_set letters_for_key(std::string_view folded_key) {
    letter_set letters = 0;
    for (std::size_t k = 0; k < text_kernels::foldable_letters.size(); ++k) {
        if (ascii_of_letters()[k].find_first_of(folded_key) != std::string::npos) {
            letters |= text_kernels::bit(k);
        }
    }
    return letters;
}

// Every letter, for find_ascii_foldable().
struct every_letter_marks {
    std::array<unsigned char, 64> marks{};
    unsigned char lowest = 0xFF;
    constexpr every_letter_marks() {
        text_kernels::mark_leads(text_kernels::every_letter, marks, lowest);
    }
};
constexpr every_letter_marks all_leads;

} // namespace

ascii_search::ascii_search(std::string_view folded_key)
    : key_(folded_key), letters_(letters_for_key(folded_key)) {
    text_kernels::mark_leads(letters_, lead_marks_, lowest_lead_);
}

std::size_t ascii_search::find_foldable(std::string_view bytes, std::size_t from) const {
    if (letters_ == 0 || from > bytes.size()) {
        return npos;
    }
    return kernels().find_foldable(bytes_of(bytes), bytes.size(), from,
                                   {letters_, lead_marks_.data(), lowest_lead_});
}

std::size_t ascii_search::find(std::string_view bytes, std::size_t from) const {
    const std::size_t n = bytes.size();
    if (key_.empty()) {
        return from <= n ? from : npos;
    }
    if (from > n || n - from < key_.size()) {
        return npos;
    }
    return kernels().find(bytes_of(bytes), n, from, key_);
}

ascii_search::next_place ascii_search::find_or_foldable(std::string_view bytes,
                                                        std::size_t from) const {
    if (from > bytes.size()) {
        return {};
    }
    if (key_.empty()) {
        return {from, false};
    }
    return kernels().find_or_foldable(bytes_of(bytes), bytes.size(), from, key_,
                                      {letters_, lead_marks_.data(), lowest_lead_});
}

ascii_search::line_cover ascii_search::cover(std::string_view bytes) const {
    const auto* p = bytes_of(bytes);
    const std::size_t n = bytes.size();
    if (key_.empty() || key_.find_first_of("\r\n") != std::string::npos) {
        return {};
    }
    text_kernels::cover_walk walk{p, n, key_.size()};
    walk.plain = n > 0 && p[0] != '\r' && p[0] != '\n' && p[n - 1] != '\r';
    walk.letters = {letters_, lead_marks_.data(), lowest_lead_};
    if (!kernels().cover_from(walk, key_, 0)) {
        return {};
    }
    return {true, walk.plain, walk.ascii, walk.leading, walk.leads};
}

ascii_search::matched_lines ascii_search::match_lines(std::string_view bytes,
                                                      line_span* out) const {
    if (key_.empty() || key_.size() > longest_covered_key ||
        key_.find_first_of("\r\n") != std::string::npos || bytes.size() >= std::uint64_t{1} << 32) {
        return {};
    }
    text_kernels::span_walk walk{out, {letters_, lead_marks_.data(), lowest_lead_}};
    if (!kernels().match_lines_from(bytes_of(bytes), bytes.size(), key_, walk, 0)) {
        return {};
    }
    walk.close(bytes.size());
    return {walk.count, walk.ascii};
}

std::size_t find_non_ascii(std::string_view bytes, std::size_t from) {
    return from >= bytes.size() ? std::string_view::npos
                                : kernels().find_non_ascii(bytes_of(bytes), bytes.size(), from);
}

std::size_t find_ascii_foldable(std::string_view bytes, std::size_t from) {
    if (from > bytes.size()) {
        return std::string_view::npos;
    }
    return kernels().find_foldable(
        bytes_of(bytes), bytes.size(), from,
        {text_kernels::every_letter, all_leads.marks.data(), all_leads.lowest});
}

std::size_t find_line_end(std::string_view bytes, std::size_t from) {
    return from >= bytes.size() ? bytes.size()
                                : kernels().find_line_end(bytes_of(bytes), bytes.size(), from);
}

std::size_t find_line_end_or_non_ascii(std::string_view bytes, std::size_t from) {
    return from >= bytes.size()
               ? bytes.size()
               : kernels().find_line_end_or_non_ascii(bytes_of(bytes), bytes.size(), from);
}

std::size_t find_line_start(std::string_view bytes, std::size_t before, std::size_t floor) {
    return kernels().find_line_start(bytes_of(bytes), before, floor);
}

bool plain_ascii_lines(std::string_view bytes) {
    const auto* p = bytes_of(bytes);
    if (bytes.empty() || p[0] == '\r' || p[0] == '\n' || p[0] >= 0x80) {
        return false;
    }
    return kernels().plain_lines_from(p, bytes.size(), 0);
}

lines_behind_crlf copy_lines_behind_crlf(std::string_view bytes, char* out, std::size_t mark) {
    return kernels().copy_lines(bytes, out, mark);
}

lines_behind_crlf copy_decoded_lines_behind_crlf(std::string_view bytes, char* out,
                                                 std::size_t mark) {
    return kernels().copy_decoded(bytes, out, mark);
}

std::size_t copy_decoded_lines(std::span<const std::string_view> lines, char* out,
                               std::size_t* starts) {
    return kernels().copy_decoded_picked(lines, out, starts);
}

bool is_valid_utf8(std::string_view bytes) {
    return kernels().valid_utf8(bytes_of(bytes), bytes.size());
}

std::size_t count_byte(std::string_view bytes, char c) {
    return kernels().count_byte(bytes_of(bytes), bytes.size(), 0, c);
}

} // namespace platform
