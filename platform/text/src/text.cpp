#include "platform/text.h"
#include "platform/text_search.h"

#include "case_tables.h"
#include "windows_1252.h"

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

void append_windows_1252(std::string& out, std::string_view bytes) {
    // Written in place, eight ASCII bytes at a time, when `out` has the room for the most the
    // line can take: a line of a table is short, and a call to append a byte costs more than the
    // byte. Without that room, a resize here would ask for three times the line; the line then
    // goes in run by run, and `out` grows only by what it takes.
    const std::size_t at = out.size();
    const std::size_t most = 3 * bytes.size() + 2;
    if (out.capacity() - at >= most) {
        out.resize(at + most);
        const char* const end = windows_1252::write(bytes, out.data() + at);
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
        append_utf8(out, windows_1252::character_of(b));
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
        const auto& high = windows_1252::high;
        const auto* at = std::find(high.begin(), high.end(), cp);
        if (at == high.end()) {
            unheld = utf8.substr(start, i - start);
            return false;
        }
        bytes += static_cast<char>(0x80 + (at - high.begin()));
    }
    out.append(bytes);
    return true;
}

} // namespace platform
