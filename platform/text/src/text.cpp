#include "platform/text.h"
#include "platform/text_search.h"

#include "case_tables.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace platform {
namespace {

constexpr char32_t replacement = 0xFFFD;

// Decodes one code point at `i` and advances past it; a malformed sequence yields U+FFFD and
// consumes one byte. Overlong forms, surrogates and values past U+10FFFF count as malformed.
char32_t next_code_point(std::string_view s, std::size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int extra;
    char32_t cp;
    char32_t min;
    if ((b0 & 0xE0) == 0xC0) {
        extra = 1, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3, cp = b0 & 0x07, min = 0x10000;
    } else {
        ++i;
        return replacement;
    }
    if (i + extra >= s.size()) {
        ++i;
        return replacement;
    }
    for (int k = 1; k <= extra; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return replacement;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return replacement;
    }
    i += extra + 1;
    return cp;
}

// Windows-1252 bytes 0x80..0x9F; the five bytes the code page leaves unassigned map to the C1
// controls of the same value, as Windows itself converts them.
constexpr std::array<char16_t, 32> cp1252_high = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char32_t look_up(const case_tables::fold_entry* table, std::size_t count, char32_t cp) {
    const auto* end = table + count;
    const auto* at = std::lower_bound(
        table, end, cp, [](const case_tables::fold_entry& e, char32_t c) { return e.from < c; });
    return at != end && at->from == cp ? at->to : cp;
}

char32_t fold(char32_t cp) {
    return look_up(case_tables::folds, case_tables::fold_count, cp);
}

const char* upper(char32_t cp) {
    using namespace case_tables;
    const auto* end = uppers + upper_count;
    const auto* at = std::lower_bound(uppers, end, cp,
                                      [](const upper_entry& e, char32_t c) { return e.from < c; });
    return at != end && at->from == cp ? at->utf8 : nullptr;
}

} // namespace

void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string upper_case(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x80) {
            out += ascii_upper(static_cast<char>(b));
            ++i;
        } else if (const char32_t cp = next_code_point(utf8, i); const char* mapped = upper(cp)) {
            out += mapped;
        } else {
            append_utf8(out, cp);
        }
    }
    return out;
}

std::string caseless(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    caseless_walk walk(utf8);
    for (std::string_view piece = walk.next(); !piece.empty(); piece = walk.next()) {
        out += piece;
    }
    return out;
}

std::string_view caseless_walk::next_wide() {
    // "ẞ" is taken as "ß", so that it upper-cases to "SS" as its small letter does.
    const char32_t cp = look_up(case_tables::small_first, case_tables::small_first_count,
                                next_code_point(text_, at_));
    std::string out;
    if (const char* mapped = upper(cp)) {
        const std::string_view capitals(mapped);
        for (std::size_t i = 0; i < capitals.size();) {
            const char32_t capital = next_code_point(capitals, i);
            // A capital may be ASCII ("ß" -> "SS"), which the folding table leaves to the ASCII
            // rule.
            append_utf8(out, capital < 0x80 ? char32_t(ascii_lower(static_cast<char>(capital)))
                                            : fold(capital));
        }
    } else {
        append_utf8(out, fold(cp));
    }
    out.copy(piece_, out.size());
    return {piece_, out.size()};
}

bool is_ascii(std::string_view bytes) {
    unsigned char any = 0;
    for (char c : bytes) {
        any |= static_cast<unsigned char>(c);
    }
    return any < 0x80;
}

std::string decode_line(std::string_view bytes) {
    std::string out;
    append_decoded_line(out, bytes);
    return out;
}

void append_decoded_line(std::string& out, std::string_view bytes) {
    if (is_valid_utf8(bytes)) {
        out.append(bytes);
        return;
    }
    append_windows_1252(out, bytes);
}

namespace {

// The UTF-8 of each Windows-1252 byte from 0x80 up: its length, then up to three bytes.
struct utf8_of_byte {
    unsigned char size;
    char bytes[3];
};
const std::array<utf8_of_byte, 128> windows_1252_utf8 = [] {
    std::array<utf8_of_byte, 128> table{};
    for (int b = 0x80; b <= 0xFF; ++b) {
        std::string one;
        // 0xA0..0xFF are Latin-1 in Windows-1252.
        append_utf8(one, b < 0xA0 ? cp1252_high[std::size_t(b - 0x80)] : char32_t(b));
        auto& entry = table[std::size_t(b - 0x80)];
        entry.size = static_cast<unsigned char>(one.size());
        one.copy(entry.bytes, one.size());
    }
    return table;
}();

// Writes `bytes` read as Windows-1252 at `out` in UTF-8; returns the end of what it wrote. ASCII
// goes over eight bytes at a time where it can, the bytes beyond from the table; the lines of a
// table are short, and a call a run would cost more than the run. `out` needs room for
// 3 * bytes.size() + 2 (a table entry is written whole, and its slack over next).
char* write_windows_1252(std::string_view bytes, char* out) {
    constexpr std::uint64_t high_bits = 0x8080808080808080u;
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while (p != end) {
        std::uint64_t eight = 0;
        if (end - p >= 8 && (std::memcpy(&eight, p, 8), (eight & high_bits) == 0)) {
            std::memcpy(out, p, 8);
            p += 8;
            out += 8;
            continue;
        }
        const auto b = static_cast<unsigned char>(*p++);
        if (b < 0x80) {
            *out++ = static_cast<char>(b);
            continue;
        }
        const auto& utf8 = windows_1252_utf8[b - 0x80u];
        std::memcpy(out, utf8.bytes, 3);
        out += utf8.size;
    }
    return out;
}

} // namespace

lines_behind_crlf copy_decoded_lines_behind_crlf(std::string_view bytes, char* out,
                                                 std::size_t mark) {
    lines_behind_crlf done;
    char* at = out;
    for (std::size_t pos = 0; pos < bytes.size();) {
        // Only from the first byte >= 0x80 on can a line be other than ASCII; one scan finds
        // that byte or the line's end, whichever comes first.
        const std::size_t high = find_line_end_or_non_ascii(bytes, pos);
        const std::size_t end =
            high < bytes.size() && static_cast<unsigned char>(bytes[high]) >= 0x80
                ? find_line_end(bytes, high)
                : high;
        if (end > pos) {
            std::memcpy(at, "\r\n", 2);
            at += 2;
            done.last = static_cast<std::size_t>(at - out);
            if (pos == mark) {
                done.marked = done.last;
            }
            std::memcpy(at, bytes.data() + pos, high - pos);
            at += high - pos;
            const std::string_view rest = bytes.substr(high, end - high);
            if (is_valid_utf8(rest)) {
                std::memcpy(at, rest.data(), rest.size());
                at += rest.size();
            } else {
                at = write_windows_1252(rest, at);
            }
        }
        pos = end + 1;
    }
    done.size = static_cast<std::size_t>(at - out);
    return done;
}

namespace {

// Copies the ASCII start of `line` to `out`, eight bytes at a time where it can, and returns
// where it ends in `line`. `out` needs room for line.size() bytes.
std::size_t copy_ascii_start(std::string_view line, char* out) {
    constexpr std::uint64_t high_bits = 0x8080808080808080u;
    std::size_t i = 0;
    for (std::uint64_t eight = 0; line.size() - i >= 8; i += 8) {
        std::memcpy(&eight, line.data() + i, 8);
        if ((eight & high_bits) != 0) {
            break;
        }
        std::memcpy(out + i, &eight, 8);
    }
    for (; i < line.size() && static_cast<unsigned char>(line[i]) < 0x80; ++i) {
        out[i] = line[i];
    }
    return i;
}

} // namespace

std::size_t copy_decoded_lines(std::span<const std::string_view> lines, char* out,
                               std::size_t* starts) {
    char* at = out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        std::memcpy(at, "\r\n", 2);
        at += 2;
        starts[i] = static_cast<std::size_t>(at - out);
        // The ASCII start reads the same either way; only the rest can tell the two apart.
        const std::size_t high = copy_ascii_start(line, at);
        at += high;
        const std::string_view rest = line.substr(high);
        if (rest.empty()) {
            continue;
        }
        if (may_start_utf8(rest) && is_valid_utf8(rest)) {
            std::memcpy(at, rest.data(), rest.size());
            at += rest.size();
        } else {
            at = write_windows_1252(rest, at);
        }
    }
    return static_cast<std::size_t>(at - out);
}

void append_windows_1252(std::string& out, std::string_view bytes) {
    // Written in place, eight ASCII bytes at a time, when `out` has the room for the most the
    // line can take: a line of a table is short, and a call to append a byte costs more than the
    // byte. Without that room, a resize here would ask for three times the line; the line then
    // goes in run by run, and `out` grows only by what it takes.
    const std::size_t at = out.size();
    const std::size_t most = 3 * bytes.size() + 2;
    if (out.capacity() - at >= most) {
        out.resize(at + most);
        const char* const end = write_windows_1252(bytes, out.data() + at);
        out.resize(static_cast<std::size_t>(end - out.data()));
        return;
    }
    // Runs of ASCII go in whole; only the bytes >= 0x80 are turned into characters one by one.
    const char* const end = bytes.data() + bytes.size();
    for (const char* p = bytes.data(); p != end;) {
        const char* run = p;
        while (p != end && static_cast<unsigned char>(*p) < 0x80) {
            ++p;
        }
        out.append(run, static_cast<std::size_t>(p - run));
        if (p == end) {
            break;
        }
        const auto b = static_cast<unsigned char>(*p++);
        // 0xA0..0xFF are Latin-1 in Windows-1252.
        append_utf8(out, b < 0xA0 ? cp1252_high[b - 0x80] : b);
    }
}

bool encode_windows_1252(std::string_view utf8, std::string& out, std::string& unheld) {
    std::string bytes;
    bytes.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t start = i;
        const char32_t cp = next_code_point(utf8, i);
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            bytes += static_cast<char>(cp);
            continue;
        }
        const auto* at = std::find(cp1252_high.begin(), cp1252_high.end(), cp);
        if (at == cp1252_high.end()) {
            unheld = utf8.substr(start, i - start);
            return false;
        }
        bytes += static_cast<char>(0x80 + (at - cp1252_high.begin()));
    }
    out.append(bytes);
    return true;
}

} // namespace platform
