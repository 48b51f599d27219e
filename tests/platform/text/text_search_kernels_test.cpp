// Every table of text search kernels that this processor runs, called directly and held against
// the scalar one: the public functions take only the widest table, so without this the SSE2 and
// AVX2 kernels would never run on a processor with AVX-512.
#include "text_search_kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <vector>

namespace {

namespace tk = platform::text_kernels;

std::vector<const tk::table*> wide_tables() {
    std::vector<const tk::table*> tables;
    for (const tk::table* t : tk::runnable()) {
        if (t != nullptr && t != tk::runnable()[0]) {
            tables.push_back(t);
        }
    }
    return tables;
}

// Bytes copied to the very end of a block of their own, `offset` bytes past a 64-byte boundary, so
// that a read past the end meets the sanitizers and each step's alignment comes up.
class placed {
  public:
    placed(const std::string& bytes, std::size_t offset)
        : block_(static_cast<unsigned char*>(::operator new (
              std::max<std::size_t>(offset + bytes.size(), 1), std::align_val_t{64}))),
          offset_(offset), size_(bytes.size()) {
        std::memcpy(block_.get() + offset_, bytes.data(), bytes.size());
    }
    const unsigned char* data() const { return block_.get() + offset_; }
    std::size_t size() const { return size_; }

  private:
    struct aligned_delete {
        void operator()(unsigned char* p) const { ::operator delete (p, std::align_val_t{64}); }
    };
    std::unique_ptr<unsigned char, aligned_delete> block_;
    std::size_t offset_;
    std::size_t size_;
};

// Pieces that tempt every kernel: the key in both cases and cut short, line ends of all kinds,
// each letter that folds to ASCII (UTF-8 "ß", Windows-1252 "ß", long s, the Kelvin sign, a
// ligature), bytes >= 0x80 that fold to none ("ä", "°") and near misses of the letters' bytes.
std::string random_text(std::mt19937& gen, const std::string& key, std::size_t pieces) {
    std::string upper = key;
    for (char& c : upper) {
        c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 0x20) : c;
    }
    const std::string choices[] = {key,
                                   upper,
                                   key.substr(0, key.size() / 2),
                                   std::string(1 + gen() % 90, 'x'),
                                   "\r\n",
                                   "\n",
                                   "\r",
                                   "\t",
                                   "\xc3\x9f",
                                   "\xdf",
                                   "\xc5\xbf",
                                   "\xe2\x84\xaa",
                                   "\xef\xac\x81",
                                   "\xc3\xa4",
                                   "\xc2\xb0",
                                   "\xe1\xba\x9b",
                                   "\xef\xac\x87",
                                   "\xc5",
                                   "sK@`0"};
    // Now and then the key and the letters are rare, so that the steps run long without a stop.
    const bool sparse = gen() % 3 == 0;
    std::string text;
    for (std::size_t k = 0; k < pieces; ++k) {
        const std::size_t pick = gen() % std::size(choices);
        text += sparse && pick != 3 && gen() % 8 != 0 ? choices[3] : choices[pick];
    }
    return text;
}

struct letters_of {
    std::array<unsigned char, 64> marks{};
    unsigned char lowest = 0xFF;
    tk::letter_set set;
    explicit letters_of(tk::letter_set s) : set(s) { tk::mark_leads(set, marks, lowest); }
    tk::search_letters view() const { return {set, marks.data(), lowest}; }
};

const std::string keys[] = {
    "s", "k", "sot-89", "bc547", "0@", "fi1234567", std::string(64, 'k'), std::string(70, 's')};

TEST(TextKernels, TheProcessorRunsTheWidestTableItHas) {
    const auto tables = tk::runnable();
    ASSERT_NE(tables[0], nullptr);
    EXPECT_STREQ(tables[0]->name, "scalar");
    std::size_t count = 0;
    while (count < tables.size() && tables[count] != nullptr) {
        ++count;
    }
    EXPECT_EQ(&tk::chosen(), tables[count - 1]);
#if defined(PLATFORM_TEXT_KERNELS_X86)
    ASSERT_GE(count, 2u);
    EXPECT_STREQ(tables[1]->name, "sse2");
#endif
    for (std::size_t k = 0; k < count; ++k) { // no gaps left
        const tk::table& t = *tables[k];
        EXPECT_TRUE(t.find && t.find_or_foldable && t.find_foldable && t.find_non_ascii &&
                    t.find_line_end && t.find_line_end_or_non_ascii && t.find_line_start &&
                    t.plain_lines_from && t.count_byte && t.cover_from && t.copy_lines &&
                    t.match_lines_from && t.valid_utf8 && t.copy_decoded && t.copy_decoded_picked)
            << t.name;
    }
}

TEST(TextKernels, SearchesAgreeWithTheScalarOnes) {
    const tk::table& ref = tk::scalar;
    std::mt19937 gen(20);
    const tk::letter_set sets[] = {0, tk::every_letter, tk::bit(1) | tk::bit(4), tk::bit(12),
                                   tk::bit(0) | tk::bit(14)};
    for (const tk::table* t : wide_tables()) {
        for (int round = 0; round < 1500; ++round) {
            const std::string& key = keys[round % std::size(keys)];
            const placed text(random_text(gen, key, gen() % 40), gen() % 64);
            const unsigned char* p = text.data();
            const std::size_t n = text.size();
            const letters_of letters(sets[round % std::size(sets)]);
            for (const std::size_t from : {std::size_t{0}, gen() % (n + 1), n - n / 8, n}) {
                const auto where = [&] {
                    return std::string(t->name) + " key " + key + " round " +
                           std::to_string(round) + " from " + std::to_string(from);
                };
                if (n - from >= key.size()) {
                    ASSERT_EQ(t->find(p, n, from, key), ref.find(p, n, from, key)) << where();
                }
                const auto got = t->find_or_foldable(p, n, from, key, letters.view());
                const auto want = ref.find_or_foldable(p, n, from, key, letters.view());
                ASSERT_EQ(got.at, want.at) << where();
                ASSERT_EQ(got.foldable, want.foldable) << where();
                if (letters.set != 0) {
                    ASSERT_EQ(t->find_foldable(p, n, from, letters.view()),
                              ref.find_foldable(p, n, from, letters.view()))
                        << where();
                }
                ASSERT_EQ(t->find_non_ascii(p, n, from), ref.find_non_ascii(p, n, from)) << where();
                ASSERT_EQ(t->find_line_end(p, n, from), ref.find_line_end(p, n, from)) << where();
                ASSERT_EQ(t->find_line_end_or_non_ascii(p, n, from),
                          ref.find_line_end_or_non_ascii(p, n, from))
                    << where();
                for (const std::size_t floor : {std::size_t{0}, from / 2, from}) {
                    ASSERT_EQ(t->find_line_start(p, from, floor),
                              ref.find_line_start(p, from, floor))
                        << where() << " floor " << floor;
                }
                ASSERT_EQ(t->count_byte(p, n, from, '\n'), ref.count_byte(p, n, from, '\n'))
                    << where();
            }
        }
    }
}

// Lines joined mostly by single CR LFs, most of them holding the key: both answers of the line
// checks come up, on blocks of several 64-byte steps.
std::string lines_text(std::mt19937& gen, const std::string& key, int lines) {
    const std::string pieces[] = {"x",        "\t",      "NP", key + "\t", std::string(70, 'x'),
                                  "\xc3\xa4", "\xc2\xb0"};
    const std::string odd_ends[] = {"\r\n\r\n", "\n", "\r", "\n\r"};
    const bool odd_block = gen() % 2 == 0;
    std::string text;
    for (int line = 0; line < lines; ++line) {
        if (gen() % 5 == 0) {
            text += key; // a line that begins with the key
        }
        for (int k = 1 + static_cast<int>(gen() % 3); k > 0; --k) {
            text += pieces[gen() % (gen() % 4 == 0 ? 7 : 5)];
        }
        if (gen() % 40 != 0) {
            text += key;
        }
        text += odd_block && gen() % 20 == 0 ? odd_ends[gen() % std::size(odd_ends)] : "\r\n";
    }
    if (gen() % 5 == 0 && !text.empty()) {
        text.resize(text.size() - 1 - gen() % 2);
    }
    return text;
}

// A lone byte >= 0x80 at every place of the steps a scan takes (the halves of a 128-byte step, a
// 32-byte one, the 16-byte and single bytes of the tail), from starts before it and at it.
TEST(TextKernels, FindsALoneHighByteWhereverItStands) {
    const tk::table& ref = tk::scalar;
    for (const tk::table* t : wide_tables()) {
        for (std::size_t n : {std::size_t{200}, std::size_t{300}}) {
            for (std::size_t at = 0; at < n; ++at) {
                std::string bytes(n, 'a');
                bytes[at] = '\xe4';
                const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
                for (const std::size_t from : {std::size_t{0}, at / 3, at}) {
                    ASSERT_EQ(t->find_non_ascii(p, n, from), ref.find_non_ascii(p, n, from))
                        << t->name << " at " << at << " from " << from;
                }
                ASSERT_EQ(t->find_non_ascii(p, n, at + 1), ref.find_non_ascii(p, n, at + 1))
                    << t->name << " past " << at;
            }
        }
    }
}

TEST(TextKernels, LineChecksAndCopiesAgreeWithTheScalarOnes) {
    const tk::table& ref = tk::scalar;
    std::mt19937 gen(1604);
    const std::string cover_keys[] = {"n", "np", "bc547", "0123456789abcdef", "0123456789abcdefg"};
    for (const tk::table* t : wide_tables()) {
        for (int round = 0; round < 2000; ++round) {
            const std::string& key = cover_keys[round % std::size(cover_keys)];
            const std::string bytes = lines_text(gen, key, static_cast<int>(gen() % 24));
            const placed text(bytes, gen() % 64);
            const unsigned char* p = text.data();
            const std::size_t n = text.size();
            const std::string where = std::string(t->name) + " round " + std::to_string(round);

            // As plain_ascii_lines() calls it: from 0, on bytes that begin with a line's byte.
            if (n > 0 && p[0] != '\r' && p[0] != '\n' && p[0] < 0x80) {
                ASSERT_EQ(t->plain_lines_from(p, n, 0), ref.plain_lines_from(p, n, 0)) << where;
            }

            // the leads of no letter, of "ß" and "ä"'s 0xC3, or of every letter: the cover tells
            // whether it saw one, the walk over the lines stops at one
            const letters_of stops(round % 3 == 0   ? 0
                                   : round % 3 == 1 ? tk::bit(1)
                                                    : tk::every_letter);
            tk::cover_walk got{p, n, key.size()};
            tk::cover_walk want{p, n, key.size()};
            got.plain = want.plain = n > 0 && p[0] != '\r' && p[0] != '\n' && p[n - 1] != '\r';
            got.letters = want.letters = stops.view();
            const bool every = ref.cover_from(want, key, 0);
            ASSERT_EQ(t->cover_from(got, key, 0), every) << where;
            if (every) {
                ASSERT_EQ(got.plain, want.plain) << where;
                ASSERT_EQ(got.ascii, want.ascii) << where;
                ASSERT_EQ(got.leading, want.leading) << where;
                ASSERT_EQ(got.leads, want.leads) << where;
            }

            std::vector<tk::line_span> got_spans(n / 2 + 1);
            std::vector<tk::line_span> want_spans(n / 2 + 1);
            tk::span_walk got_walk{got_spans.data(), stops.view()};
            tk::span_walk want_walk{want_spans.data(), stops.view()};
            const bool walked = ref.match_lines_from(p, n, key, want_walk, 0);
            ASSERT_EQ(t->match_lines_from(p, n, key, got_walk, 0), walked) << where;
            ASSERT_EQ(got_walk.ascii, want_walk.ascii) << where;
            if (walked && key.size() <= platform::ascii_search::longest_covered_key) {
                got_walk.close(n);
                want_walk.close(n);
                ASSERT_EQ(got_walk.count, want_walk.count) << where;
                for (std::size_t k = 0; k < want_walk.count; ++k) {
                    ASSERT_EQ(got_spans[k].start, want_spans[k].start) << where << " line " << k;
                    ASSERT_EQ(got_spans[k].end, want_spans[k].end) << where << " line " << k;
                }
            }

            // Into room of just the size copy_lines_behind_crlf() asks for.
            const std::string_view view(reinterpret_cast<const char*>(p), n);
            const std::size_t room = 2 * n + 2;
            const auto got_out = std::make_unique<char[]>(room);
            const auto want_out = std::make_unique<char[]>(room);
            // a line's start, or a place no line starts at
            std::size_t mark = gen() % (n + 1);
            if (mark > 0 && gen() % 4 != 0) {
                const std::size_t end = bytes.find_last_of("\r\n", mark - 1);
                mark = end == std::string::npos ? 0 : end + 1;
            }
            const auto got_copy = t->copy_lines(view, got_out.get(), mark);
            const auto want_copy = ref.copy_lines(view, want_out.get(), mark);
            ASSERT_EQ(got_copy.size, want_copy.size) << where;
            ASSERT_EQ(got_copy.last, want_copy.last) << where;
            ASSERT_EQ(got_copy.marked, want_copy.marked) << where;
            ASSERT_EQ(std::string_view(got_out.get(), got_copy.size),
                      std::string_view(want_out.get(), want_copy.size))
                << where;
        }
    }
}

// Each form of a code point at its limits, and each way to break one, said valid or not by the
// scalar check; then set at every place of a run of ASCII around the 64-byte steps, also cut short
// by the view's end, and in random mixes, where every table must agree with the scalar one.
struct utf8_case {
    const char* bytes;
    bool valid;
};
const utf8_case utf8_cases[] = {
    {"\xc2\x80", true},
    {"\xdf\xbf", true},
    {"\xc3\xa4", true},
    {"\xe0\xa0\x80", true},
    {"\xed\x9f\xbf", true},
    {"\xee\x80\x80", true},
    {"\xef\xbf\xbd", true},
    {"\xf0\x90\x80\x80", true},
    {"\xf4\x8f\xbf\xbf", true},
    {"\xe2\x84\xaa", true},
    {"\xc0\x80", false},
    {"\xc1\xbf", false},
    {"\xe0\x9f\xbf", false},
    {"\xed\xa0\x80", false},
    {"\xed\xbf\xbf", false},
    {"\xf0\x8f\xbf\xbf", false},
    {"\xf4\x90\x80\x80", false},
    {"\xf5\x80\x80\x80", false},
    {"\xff", false},
    {"\x80", false},
    {"\xbf", false},
    {"\xc3", false},
    {"\xe2\x84", false},
    {"\xf0\x90\x80", false},
    {"\xc3\xa4\xa4", false},
    {"\xe4", false},
    {"\xe4use", false},
    {"\xc3\xc3\xa4", false},
    {"\xe2\xc3\xa4", false},
    {"\xf0\x90\xc3\xa4", false},
};

bool valid_by(const tk::table& t, const std::string& bytes, std::size_t offset) {
    const placed text(bytes, offset);
    return t.valid_utf8(text.data(), text.size());
}

TEST(TextKernels, Utf8CheckAgreesWithTheScalarOne) {
    for (const utf8_case& c : utf8_cases) {
        EXPECT_EQ(valid_by(tk::scalar, c.bytes, 0), c.valid) << c.bytes;
    }
    for (const tk::table* t : wide_tables()) {
        for (const utf8_case& c : utf8_cases) {
            const std::string piece = c.bytes;
            for (std::size_t at = 0; at < 140; ++at) {
                const std::string padded = std::string(at, 'a') + piece;
                for (const std::string& bytes : {padded + std::string(140 - at, 'b'), padded}) {
                    ASSERT_EQ(valid_by(*t, bytes, at % 64), valid_by(tk::scalar, bytes, 0))
                        << t->name << " " << piece << " at " << at << " of " << bytes.size();
                }
            }
        }
        std::mt19937 gen(8);
        for (int round = 0; round < 3000; ++round) {
            std::string bytes;
            // mostly valid letters, so that a fault anywhere decides the answer
            for (std::size_t k = gen() % 60; k > 0; --k) {
                const utf8_case& c = utf8_cases[gen() % std::size(utf8_cases)];
                bytes += c.valid || gen() % 8 == 0 ? c.bytes : std::string(gen() % 20, 'x');
            }
            ASSERT_EQ(valid_by(*t, bytes, gen() % 64), valid_by(tk::scalar, bytes, 0))
                << t->name << " round " << round;
        }
    }
}

// Lines in Windows-1252 and in UTF-8 side by side, short and past a step of sixty-four, with their
// bytes >= 0x80 at the start, the middle and the end and across the steps: what each table's block
// decoders write, into room of just the size asked for, against the scalar ones.
std::string mixed_lines(std::mt19937& gen, int lines) {
    const std::string pieces[] = {"a",    "BC547\t",  std::string(1 + gen() % 70, 'x'),
                                  "\xe4", "\xc3\xa4", "\xe2\x84\xaa",
                                  "\x80", "\xff",     "\xdf",
                                  "\xc3", "\xe2\x84", "\xf0\x9f\x94\x8c"};
    const std::string ends[] = {"\r\n", "\n", "\r", "\r\n\r\n"};
    std::string text;
    for (int line = 0; line < lines; ++line) {
        for (int k = static_cast<int>(gen() % 6); k > 0; --k) {
            text += pieces[gen() % std::size(pieces)];
        }
        text += ends[gen() % 8 == 0 ? gen() % std::size(ends) : 0];
    }
    if (gen() % 3 == 0 && !text.empty()) {
        text.pop_back();
    }
    return text;
}

TEST(TextKernels, BlockDecodersAgreeWithTheScalarOnes) {
    const tk::table& ref = tk::scalar;
    std::mt19937 gen(1252);
    for (const tk::table* t : wide_tables()) {
        for (int round = 0; round < 1500; ++round) {
            const std::string bytes = mixed_lines(gen, static_cast<int>(gen() % 20));
            const std::string where = std::string(t->name) + " round " + std::to_string(round);
            const placed text(bytes, gen() % 64);
            const std::string_view view(reinterpret_cast<const char*>(text.data()), text.size());
            const std::size_t room = 5 * view.size() + 2;
            const auto got_out = std::make_unique<char[]>(room);
            const auto want_out = std::make_unique<char[]>(room);
            const std::size_t mark = bytes.find('\n') + 1; // the second line, or 0
            const auto got = t->copy_decoded(view, got_out.get(), mark);
            const auto want = ref.copy_decoded(view, want_out.get(), mark);
            ASSERT_EQ(std::string_view(got_out.get(), got.size),
                      std::string_view(want_out.get(), want.size))
                << where;
            ASSERT_EQ(got.last, want.last) << where;
            ASSERT_EQ(got.marked, want.marked) << where;

            // The lines that are not empty, each in a block of its own, picked in file order.
            std::vector<placed> lines;
            std::vector<std::string_view> picked;
            std::size_t most = 0;
            for (std::size_t pos = 0; pos < bytes.size();) {
                const std::size_t end = std::min(bytes.find_first_of("\r\n", pos), bytes.size());
                if (end > pos) {
                    lines.emplace_back(bytes.substr(pos, end - pos), gen() % 64);
                    most += 3 * (end - pos) + 2;
                }
                pos = end + 1;
            }
            for (const placed& line : lines) {
                picked.emplace_back(reinterpret_cast<const char*>(line.data()), line.size());
            }
            const auto got_picked = std::make_unique<char[]>(most + 1);
            const auto want_picked = std::make_unique<char[]>(most + 1);
            std::vector<std::size_t> got_starts(picked.size());
            std::vector<std::size_t> want_starts(picked.size());
            const std::size_t got_size =
                t->copy_decoded_picked(picked, got_picked.get(), got_starts.data());
            const std::size_t want_size =
                ref.copy_decoded_picked(picked, want_picked.get(), want_starts.data());
            ASSERT_EQ(std::string_view(got_picked.get(), got_size),
                      std::string_view(want_picked.get(), want_size))
                << where;
            ASSERT_EQ(got_starts, want_starts) << where;
        }
    }
}

TEST(TextKernels, CountsPastTheLanesLimit) {
    // Past 255 steps of sixteen or sixty-four bytes a lane's count must be summed before it wraps.
    for (const tk::table* t : wide_tables()) {
        for (const std::size_t n : {4079u, 4080u, 4096u, 16320u, 16384u, 100001u}) {
            const placed text(std::string(n, '\n') + "x", n % 7);
            EXPECT_EQ(t->count_byte(text.data(), text.size(), 0, '\n'), n) << t->name;
            EXPECT_EQ(t->count_byte(text.data(), text.size(), 3, 'x'), 1u) << t->name;
        }
    }
}

} // namespace
