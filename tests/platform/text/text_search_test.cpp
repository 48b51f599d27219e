#include "platform/text.h"
#include "platform/text_search.h"

#include "plain_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using test_support::lower;
using test_support::plain_find;

// Bytes that tempt a case trick: letters in both cases, bytes one bit away from them ('@' | 0x20
// is '`', 0x10 | 0x20 is '0'), line ends and bytes >= 0x80.
std::string random_text(std::mt19937& gen, std::size_t length) {
    static const std::string alphabet =
        std::string("aAbBkK0@`[{\x10\t\r\n-7") + "\xc3\xa4\xe2\x84\xaa";
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::string s;
    for (std::size_t i = 0; i < length; ++i) {
        s += alphabet[pick(gen)];
    }
    return s;
}

TEST(AsciiSearch, AgreesWithByteByByteSearchEverywhere) {
    std::mt19937 gen(547);
    const std::string keys[] = {"a",   "k0",   "ab",    "0@",
                                "bk-", "aaaa", "k`ab0", "0123456789abcdefgh"};
    for (int round = 0; round < 400; ++round) {
        const std::string text = random_text(gen, static_cast<std::size_t>(round % 97));
        for (const std::string& key : keys) {
            const platform::ascii_search search(key);
            for (std::size_t from = 0; from <= text.size(); from += 7) {
                ASSERT_EQ(search.find(text, from), plain_find(text, key, from))
                    << "key " << key << " from " << from;
            }
        }
    }
}

// Whether a letter whose caseless form holds a byte of `folded_key` may start at text[i]: the code
// point of one to four bytes there in UTF-8, or the byte read as Windows-1252, by the case rule
// itself.
bool may_start_letter_of(std::string_view text, std::size_t i, std::string_view folded_key) {
    const auto shares = [&](const std::string& caseless) {
        return std::any_of(caseless.begin(), caseless.end(), [&](char c) {
            return static_cast<unsigned char>(c) < 0x80 &&
                   folded_key.find(c) != std::string_view::npos;
        });
    };
    if (static_cast<unsigned char>(text[i]) < 0x80) {
        return false;
    }
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (const std::string_view piece = text.substr(i, length); piece.size() == length &&
                                                               platform::is_valid_utf8(piece) &&
                                                               shares(platform::caseless(piece))) {
        return true;
    }
    return shares(platform::caseless(platform::decode_line("\xb0" + std::string(1, text[i]))));
}

std::size_t plain_find_foldable(std::string_view text, std::string_view folded_key,
                                std::size_t from) {
    for (std::size_t i = from; i < text.size(); ++i) {
        if (may_start_letter_of(text, i, folded_key)) {
            return i;
        }
    }
    return std::string_view::npos;
}

// find_or_foldable() against find() and find_foldable() asked apart, and find_foldable() against
// the case rule, on texts long enough
// for several sixty-four-byte steps, of pieces that put matches, near-matches and letters that
// fold to ASCII next to each other and next to bytes >= 0x80 that fold to nothing.
TEST(AsciiSearch, FindOrFoldableTellsTheFirstOfBoth) {
    std::mt19937 gen(9013);
    const std::string pieces[] = {
        "x", "Bk", "bK0", "\r\n", "\t", "\xc2\xb0", "\xb0", "\xc3\x9f", "\xdf", "\xe2\x84\xaa",
        "\xc3\xa4", "\xe2\x84", "\xef\xac\x81", "k",
        // every lead of such a letter, and bytes beside them
        "\xc4\xb1", "\xc5\xbf", "\xc5\x89", "\xc7\xb0", "\xe1\xba\x96", "\xef\xac\x86", "\xc4\xb0",
        "\xc6\x80", "\xe1\xba\x95", "\xc8\x80", "\xe0\xa4\x95", "\xff"};
    // Keys with none of the letters the pieces fold to but "k", and keys with some of them.
    const std::string keys[] = {"k",
                                "bk0",
                                "k0x",
                                "bk0bk0bk0bk0bk0bk0",
                                std::string(64, 'x'),
                                "s",
                                "x0st",
                                "fi",
                                "jan",
                                "h" + std::string(62, 'x'),
                                "t0",
                                std::string(70, 'x')};
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
    for (int round = 0; round < 600; ++round) {
        // Dense with both, ASCII only, or a piece now and then in long stretches of neither, so
        // that the first place found may be in any part of a step.
        std::string text;
        for (int i = round % 150; i > 0; --i) {
            if (round % 3 == 0) {
                text += pieces[pick(gen)];
            } else if (round % 3 == 1) {
                text += pieces[pick(gen) % 5];
            } else {
                text += gen() % 10 == 0 ? pieces[pick(gen)] : std::string(gen() % 24, 'x');
            }
        }
        for (const std::string& key : keys) {
            const platform::ascii_search search(key);
            for (std::size_t from = 0; from <= text.size(); from += 5) {
                const std::size_t hit = plain_find(text, key, from);
                const std::size_t letter = search.find_foldable(text, from);
                ASSERT_EQ(letter, plain_find_foldable(text, key, from))
                    << "key " << key << " from " << from;
                const auto next = search.find_or_foldable(text, from);
                ASSERT_EQ(next.at, std::min(hit, letter)) << "key " << key << " from " << from;
                ASSERT_EQ(next.foldable, letter < hit) << "key " << key << " from " << from;
            }
        }
    }
}

// Keys as long as the byte search takes and longer, at every place of a buffer several steps long.
TEST(AsciiSearch, FindOrFoldableFindsLongKeysAnywhere) {
    for (std::size_t length : {63u, 64u, 65u, 70u}) {
        const std::string key = "a" + std::string(length - 2, 'x') + "b";
        const platform::ascii_search search(key);
        for (std::size_t at = 0; at + key.size() <= 400; at += 3) {
            std::string text(400, 'x');
            text.replace(at, key.size(), key);
            ASSERT_EQ(search.find_or_foldable(text).at, at) << length << " at " << at;
            ASSERT_FALSE(search.find_or_foldable(text).foldable);
        }
    }
}

TEST(AsciiSearch, FindsKeyAtEveryOffsetOfALongBuffer) {
    // Places the key at each position around the sixteen-byte steps and at the very end.
    for (std::size_t at = 0; at + 5 <= 70; ++at) {
        std::string text(70, 'x');
        text.replace(at, 5, "BC547");
        EXPECT_EQ(platform::ascii_search("bc547").find(text), at);
        EXPECT_EQ(platform::ascii_search("bc547").find(text, at + 1), std::string::npos);
    }
    EXPECT_EQ(platform::ascii_search("abc").find("ab"), std::string::npos);
}

TEST(ScanHelpers, AgreeWithByteByByteScans) {
    std::mt19937 gen(3904);
    for (int round = 0; round < 300; ++round) {
        const std::string text = random_text(gen, static_cast<std::size_t>(round % 150));
        for (std::size_t from = 0; from <= text.size(); ++from) {
            std::size_t wide = std::string::npos;
            std::size_t end = text.size();
            for (std::size_t i = text.size(); i-- > from;) {
                if (static_cast<unsigned char>(text[i]) >= 0x80) {
                    wide = i;
                }
                if (text[i] == '\r' || text[i] == '\n') {
                    end = i;
                }
            }
            ASSERT_EQ(platform::find_non_ascii(text, from), wide);
            ASSERT_EQ(platform::find_line_end(text, from), end);
            ASSERT_EQ(platform::find_line_end_or_non_ascii(text, from),
                      std::min(end, std::min(wide, text.size())));
            for (std::size_t floor : {std::size_t{0}, from / 2, from}) {
                std::size_t start = from;
                while (start > floor && text[start - 1] != '\r' && text[start - 1] != '\n') {
                    --start;
                }
                ASSERT_EQ(platform::find_line_start(text, from, floor), start) << from;
            }
        }
    }
}

TEST(ScanHelpers, FindTheStartOfALongLine) {
    // Line ends at every distance from the place asked about, past several sixteen-byte steps.
    for (std::size_t gap = 0; gap < 70; ++gap) {
        const std::string text = "ab\r\n" + std::string(gap, 'x') + "yz";
        const std::size_t start = 4;
        for (std::size_t at = start; at <= text.size(); ++at) {
            ASSERT_EQ(platform::find_line_start(text, at), start) << gap << " " << at;
            if (at > start) { // a floor inside the line stands for its start
                ASSERT_EQ(platform::find_line_start(text, at, start + 1), start + 1) << at;
            }
        }
        EXPECT_EQ(platform::find_line_start(text, 3), 3u); // just after the CR
        EXPECT_EQ(platform::find_line_start(text, 2), 0u);
    }
}

TEST(PlainAsciiLines, AgreesWithALineByLineCheck) {
    std::mt19937 gen(2907);
    const std::string pieces[] = {"a", "\t", "\r\n", "\r", "\n", "\xb0", "bc"};
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        // long enough for several sixty-four-byte steps
        for (int i = round % 120; i > 0; --i) {
            // mostly well-formed, so both answers come up
            text += round % 3 == 0 ? pieces[pick(gen)] : pieces[pick(gen) % 3];
        }
        bool plain = !text.empty();
        for (std::size_t start = 0; plain && start < text.size();) {
            const std::size_t end = text.find_first_of("\r\n", start);
            const std::string line = text.substr(start, end - start);
            plain = !line.empty() && line.find('\xb0') == std::string::npos &&
                    (end == std::string::npos || text.compare(end, 2, "\r\n") == 0);
            start = end == std::string::npos ? text.size() : end + 2;
        }
        ASSERT_EQ(platform::plain_ascii_lines(text), plain) << round;
    }
    // Past 255 steps of sixteen or sixty-four bytes the running count must carry over.
    for (std::size_t n : {0u, 15u, 16u, 63u, 64u, 101u, 4080u, 4096u, 16320u, 16384u, 100000u}) {
        std::string text(n, '\n');
        text += "x\n";
        EXPECT_EQ(platform::count_byte(text, '\n'), n + 1);
        EXPECT_EQ(platform::count_byte(text, 'x'), 1u);
    }
}

// copy_lines_behind_crlf() as a plain loop over the lines would do it, with the same answers.
struct copied {
    std::string text;
    std::size_t last = std::string::npos;
    std::size_t marked = std::string::npos;
};

copied copy_line_by_line(const std::string& bytes, std::size_t mark, bool decode = false) {
    copied c;
    for (std::size_t start = 0; start < bytes.size();) {
        const std::size_t end = std::min(bytes.find_first_of("\r\n", start), bytes.size());
        if (end > start) {
            c.text += "\r\n";
            c.last = c.text.size();
            if (start == mark) {
                c.marked = c.text.size();
            }
            const std::string line = bytes.substr(start, end - start);
            c.text += decode ? platform::decode_line(line) : line;
        }
        start = end + 1;
    }
    return c;
}

// The fast copy into room of just the size it asks for, so that the sanitizers see a store past it.
copied copy_fast(const std::string& bytes, std::size_t mark) {
    const auto room = std::make_unique<char[]>(2 * bytes.size() + 2);
    const auto done = platform::copy_lines_behind_crlf(bytes, room.get(), mark);
    return {std::string(room.get(), done.size), done.last, done.marked};
}

copied copy_decoded(const std::string& bytes, std::size_t mark) {
    const auto room = std::make_unique<char[]>(5 * bytes.size() + 2);
    const auto done = platform::copy_decoded_lines_behind_crlf(bytes, room.get(), mark);
    return {std::string(room.get(), done.size), done.last, done.marked};
}

// Lines that may be Windows-1252 come out as decode_line() reads each: UTF-8 lines as they stand,
// others decoded, every byte from 0x80 up among them, and lines of one high byte (which take the
// most room).
TEST(CopyLinesBehindCrlf, DecodesLinesThatAreNotUtf8AsDecodeLineDoes) {
    std::mt19937 gen(1252);
    std::vector<std::string> pieces = {
        "a", "BC547", "\t", "\r\n", "\n", "\r", "\xc3\xa4", "\xe2\x84\xaa", std::string(70, 'x')};
    for (int b = 0x80; b <= 0xFF; ++b) {
        pieces.push_back(std::string(1, static_cast<char>(b)));
    }
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        for (int i = round % 50; i > 0; --i) {
            text += round % 2 == 0 ? pieces[pick(gen)] : pieces[pick(gen)] + "\r\n";
        }
        std::vector<std::size_t> marks{std::string::npos};
        for (std::size_t mark = 0; round % 10 == 0 && mark <= text.size(); ++mark) {
            marks.push_back(mark);
        }
        for (const std::size_t mark : marks) {
            const copied want = copy_line_by_line(text, mark, true);
            const copied got = copy_decoded(text, mark);
            ASSERT_EQ(got.text, want.text) << "round " << round;
            ASSERT_EQ(got.last, want.last) << "round " << round;
            ASSERT_EQ(got.marked, want.marked) << "round " << round << " mark " << mark;
        }
    }
}

// Lines picked from anywhere come out behind CR LFs, each as decode_line() reads it, in one call:
// a line of one byte of every value from 0x80 up, lines of UTF-8 and not, short and longer than a
// 64-byte step, with a byte that leads UTF-8 where the rest of the line is not.
TEST(CopyDecodedLines, DecodesEachAsDecodeLineDoes) {
    std::vector<std::string> lines = {"a",
                                      "BC547\tNPN",
                                      "Geh\xe4use",
                                      "Geh\xc3\xa4use",
                                      std::string(70, 'x') + "\xe4" + std::string(70, 'y'),
                                      std::string(70, 'x') + "\xc3\xa4\xe4",
                                      "\xc3\xa4\xc3"};
    for (int b = 0x80; b <= 0xFF; ++b) {
        lines.push_back(std::string(1, static_cast<char>(b)));
    }
    const std::vector<std::string_view> picked(lines.begin(), lines.end());
    std::string want;
    std::vector<std::size_t> want_starts;
    std::size_t most = 0;
    for (const std::string& line : lines) {
        want += "\r\n";
        want_starts.push_back(want.size());
        want += platform::decode_line(line);
        most += 3 * line.size() + 2;
    }
    const auto room = std::make_unique<char[]>(most);
    std::vector<std::size_t> starts(lines.size());
    const std::size_t size = platform::copy_decoded_lines(picked, room.get(), starts.data());
    EXPECT_EQ(std::string(room.get(), size), want);
    EXPECT_EQ(starts, want_starts);
}

TEST(CopyLinesBehindCrlf, JoinsLinesBySingleCrLfs) {
    const struct {
        std::string bytes;
        std::string out;
    } cases[] = {
        {"", ""},
        {"\r\n\n\r\r", ""},
        {"a", "\r\na"},
        {"a\nb\n", "\r\na\r\nb"},
        {"a\rb\r\nc\n\rd", "\r\na\r\nb\r\nc\r\nd"},
        {"\n\na\r\r\n\nbc", "\r\na\r\nbc"},
        {std::string(100, 'x') + "\ny", "\r\n" + std::string(100, 'x') + "\r\ny"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(copy_fast(c.bytes, std::string::npos).text, c.out) << c.bytes;
    }
}

// Against the plain loop, on blocks long enough for several sixty-four-byte steps, of lines of one
// byte and of more than a step, with every kind of line end and runs of them, also at the start and
// the end; each place of some of them marked.
TEST(CopyLinesBehindCrlf, AgreesWithALineByLineCopy) {
    std::mt19937 gen(4471);
    const std::string pieces[] = {
        "a",  "bc",   "\t",   std::string(63, 'x'), std::string(70, 'y'), "\n",
        "\r", "\r\n", "\n\r", "\n\n\r\n",           std::string(63, '\n')};
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        for (int i = round % 60; i > 0; --i) {
            // mostly short lines behind an LF, as an LF table holds them
            text += round % 3 == 0 ? pieces[pick(gen)] : pieces[pick(gen) % 3] + "\n";
        }
        std::vector<std::size_t> marks{std::string::npos};
        for (std::size_t mark = 0; round % 10 == 0 && mark <= text.size(); ++mark) {
            marks.push_back(mark);
        }
        for (const std::size_t mark : marks) {
            const copied want = copy_line_by_line(text, mark);
            const copied got = copy_fast(text, mark);
            ASSERT_EQ(got.text, want.text) << "round " << round;
            ASSERT_EQ(got.last, want.last) << "round " << round;
            ASSERT_EQ(got.marked, want.marked) << "round " << round << " mark " << mark;
        }
    }
}

// cover() against find_non_ascii(), plain_ascii_lines() and the same questions asked line by line
// with a plain search, on blocks long enough for several sixty-four-byte steps: mostly of plain
// lines that hold the key so that both answers come up, with long and short lines, lines that begin
// with the key followed by a TAB, a line end or more letters, now and then other line ends and a
// byte >= 0x80.
TEST(AsciiSearch, CoverAgreesWithALineByLineSearch) {
    std::mt19937 gen(1604);
    const std::string keys[] = {"n", "np", "a\tb", "0123456789abcdef", "0123456789abcdefg"};
    const std::string odd_ends[] = {"\r\n\r\n", "\n", "\r", "\n\r"};
    for (const std::string& key : keys) {
        const platform::ascii_search search(key);
        const std::string upper = key == "np" ? "NP" : key;
        // a line longer than a step carries what it holds from one step into the next
        const std::string pieces[] = {upper,  key + "\t", "x", "\t", std::string(70, 'x'),
                                      "\xc5", "\xc2\xb0"};
        for (int round = 0; round < 600; ++round) {
            std::string text;
            for (int line = round % 40; line > 0; --line) {
                for (int i = 1 + static_cast<int>(gen() % 3); i > 0; --i) {
                    text += pieces[gen() % (round % 4 == 0 ? 7 : 5)];
                }
                if (gen() % 40 != 0) {
                    text += key; // most lines hold it
                }
                const bool odd = round % 2 == 0 && gen() % 20 == 0;
                text += odd ? odd_ends[gen() % std::size(odd_ends)] : "\r\n";
            }
            if (round % 5 == 0 && !text.empty()) {
                text.resize(text.size() - 2); // no line end at the end
            }
            bool every = true;
            std::size_t leading = std::string::npos;
            for (std::size_t start = 0; start <= text.size();) {
                const std::size_t found = text.find_first_of("\r\n", start);
                const std::size_t end = found == std::string::npos ? text.size() : found;
                const std::string line = text.substr(start, end - start);
                const std::size_t hit = plain_find(line, key, 0);
                every = every && (line.empty() || hit != std::string::npos);
                if (hit == 0 && (line.size() == key.size() || line[key.size()] == '\t')) {
                    leading = start;
                }
                start = end + 1;
            }
            const auto got = search.cover(text);
            ASSERT_EQ(got.every_line, every) << key << " round " << round;
            if (every) {
                // Bytes >= 0x80 count as any other byte for how the lines are joined.
                std::string as_ascii = text;
                std::replace_if(
                    as_ascii.begin(), as_ascii.end(),
                    [](char c) { return static_cast<unsigned char>(c) >= 0x80; }, 'x');
                ASSERT_EQ(got.ascii, as_ascii == text) << key << " round " << round;
                ASSERT_EQ(got.plain, platform::plain_ascii_lines(as_ascii))
                    << key << " round " << round;
                ASSERT_EQ(got.last_leading, leading) << key << " round " << round;
                // 0xC5 leads "ŉ", whose caseless form holds an "n", and no letter of the others
                const bool has_n = key.find('n') != std::string::npos;
                ASSERT_EQ(got.may_fold, has_n && text.find('\xc5') != std::string::npos)
                    << key << " round " << round;
            }
        }
    }
    // A line end at every place around the first step's top, then a line with the key or without.
    const platform::ascii_search n_key("n");
    for (std::size_t pad = 0; pad < 140; ++pad) {
        const std::string first = "n" + std::string(pad, 'x') + "\r\n";
        EXPECT_TRUE(n_key.cover(first + "xn\r\n").every_line) << pad;
        EXPECT_FALSE(n_key.cover(first + "xx\r\n").every_line) << pad;
        EXPECT_FALSE(n_key.cover(first + "xx").every_line) << pad;
    }
    // A key with a line end is in no line.
    EXPECT_FALSE(platform::ascii_search("a\nb").cover("a\nb").every_line);
}

// match_lines() against a line by line search: every line that holds the key and only those, in
// order, with lines of every length around the 64-byte steps, whatever other bytes >= 0x80 they
// hold; nothing for a block with the lead byte of a letter that folds to a letter of the key
// ("\xc5" of long s for "s"), a key with a line end or one too long for the pass.
TEST(AsciiSearch, MatchLinesAgreesWithALineByLineSearch) {
    std::mt19937 gen(3055);
    const std::string keys[] = {"a", "s", "npn", "bc547", "0123456789abcdef"};
    const std::string pieces[] = {
        "x",    "\t", "A",  "NPN",      "Bc547", "0123456789ABCDEF", std::string(70, 'x'),
        "\r\n", "\n", "\r", "\xc3\xa4", "\xb0"};
    for (const std::string& key : keys) {
        const platform::ascii_search search(key);
        for (int round = 0; round < 300; ++round) {
            std::string text;
            for (int k = static_cast<int>(gen() % 60); k > 0; --k) {
                text += pieces[gen() % std::size(pieces)];
            }
            std::vector<platform::ascii_search::line_span> spans(text.size() / 2 + 1);
            const auto matched = search.match_lines(text, spans.data());
            // "\xc3" leads "ß" as well as "ä": for a key with an "s", only the rule can tell
            if (key == "s" && text.find('\xc3') != std::string::npos) {
                ASSERT_EQ(matched.count, std::string::npos) << round;
                continue;
            }
            const std::size_t count = matched.count;
            EXPECT_EQ(matched.ascii, platform::find_non_ascii(text) == std::string::npos);
            std::vector<std::pair<std::size_t, std::size_t>> want;
            for (std::size_t start = 0; start < text.size();) {
                const std::size_t end = std::min(text.find_first_of("\r\n", start), text.size());
                if (plain_find(text.substr(start, end - start), key, 0) != std::string::npos) {
                    want.emplace_back(start, end);
                }
                start = end + 1;
            }
            ASSERT_EQ(count, want.size()) << key << " round " << round;
            for (std::size_t k = 0; k < count; ++k) {
                ASSERT_EQ(spans[k].start, want[k].first) << key << " round " << round;
                ASSERT_EQ(spans[k].end, want[k].second) << key << " round " << round;
            }
            if (!text.empty()) { // "\xc5" leads long s and "ŉ"
                std::string stopped = text;
                stopped[gen() % stopped.size()] = '\xc5';
                EXPECT_EQ(search.match_lines(stopped, spans.data()).count == std::string::npos,
                          key == "s" || key == "npn")
                    << key << " round " << round;
            }
        }
    }
    platform::ascii_search::line_span room[4];
    EXPECT_EQ(platform::ascii_search("a\nb").match_lines("a\nb", room).count, std::string::npos);
    EXPECT_EQ(platform::ascii_search("0123456789abcdefg").match_lines("x", room).count,
              std::string::npos);
    EXPECT_EQ(platform::ascii_search("a").match_lines("", room).count, 0u);
}

std::string utf8_of(char32_t cp) {
    std::string s;
    platform::append_utf8(s, cp);
    return s;
}

bool holds_ascii(const std::string& s) {
    return std::any_of(s.begin(), s.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Every letter whose caseless form holds ASCII, by the case tables the program is built with, in
// UTF-8 and in Windows-1252, must be flagged: a Find that missed one would miss "STRASSE" in
// "Straße". Around it, other letters and ASCII are passed over.
TEST(AsciiFoldable, FlagsEveryLetterWhoseCaselessFormHoldsAscii) {
    std::size_t flagged = 0;
    for (char32_t cp = 0x80; cp <= 0x10FFFF; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF) {
            continue;
        }
        const std::string letter = utf8_of(cp);
        const std::string folded = platform::caseless(letter);
        if (holds_ascii(folded)) {
            const std::string text = "k\xc2\xb0 " + letter + "x";
            ASSERT_EQ(platform::find_ascii_foldable(text), 4u)
                << "U+" << std::hex << static_cast<unsigned>(cp);
            // A search looks for it where its key holds an ASCII byte of its caseless form, and
            // only there.
            std::string ascii_part, other;
            for (const char c : folded) {
                if (static_cast<unsigned char>(c) < 0x80) {
                    ascii_part += c;
                }
            }
            for (const char c : std::string("abfhijklnstwyz0-")) {
                if (ascii_part.find(c) == std::string::npos) {
                    other += c;
                }
            }
            ASSERT_EQ(platform::ascii_search(ascii_part.substr(ascii_part.size() - 1) + "0")
                          .find_foldable(text),
                      4u)
                << "U+" << std::hex << static_cast<unsigned>(cp);
            ASSERT_EQ(platform::ascii_search(other).find_foldable(text), std::string::npos)
                << "U+" << std::hex << static_cast<unsigned>(cp);
            ++flagged;
        }
    }
    EXPECT_GE(flagged, 3u); // "ß", the long s, the Kelvin sign at least
    for (int b = 0x80; b <= 0xFF; ++b) {
        const std::string byte(1, static_cast<char>(b));
        if (holds_ascii(platform::caseless(platform::decode_line("\xb0" + byte)))) {
            ASSERT_EQ(platform::find_ascii_foldable("k\xb0" + byte), 2u) << std::hex << b;
            ASSERT_EQ(platform::ascii_search("s").find_foldable("k\xb0" + byte), 2u) << b;
            ASSERT_EQ(platform::ascii_search("k0").find_foldable("k\xb0" + byte), std::string::npos)
                << std::hex << b;
        }
    }
    // Nothing to flag: ASCII, a degree sign and a micro sign in either encoding, a letter cut off
    // at the end.
    for (const std::string text : {"", "BC547\tNPN",
                                   "25 \xc2\xb0"
                                   "C \xc2\xb5"
                                   "A",
                                   "25 \xb0"
                                   "C \xb5",
                                   "x\xc3"}) {
        EXPECT_EQ(platform::find_ascii_foldable(text), std::string::npos) << text;
    }
    // Found from `from` on, also far into a long text.
    const std::string text =
        std::string(200, 'x') + "\xc5\xbf" + std::string(100, '\xb0') + "\xe2\x84\xaa";
    EXPECT_EQ(platform::find_ascii_foldable(text), 200u);
    EXPECT_EQ(platform::find_ascii_foldable(text, 201), 302u);
    EXPECT_EQ(platform::find_ascii_foldable(text, 303), std::string::npos);
}

} // namespace
