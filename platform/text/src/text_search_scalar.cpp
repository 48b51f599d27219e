// The reference kernels of the text search, a byte at a time: every other table answers as these
// do. They also take the last bytes that a wider kernel's steps do not cover.
//
// Reads: p[from] up to p[n - 1] only; find_line_start from p[before - 1] down to p[floor]; never a
// byte outside the view, nor before `from` but for plain_lines_from, which looks two bytes back.

#include "text_search_scalar.h"
#include "windows_1252.h"

namespace platform::text_kernels {
namespace {

using namespace reference;

std::size_t find(const unsigned char* p, std::size_t n, std::size_t from, std::string_view key) {
    const std::size_t m = key.size();
    const auto first = static_cast<unsigned char>(key.front());
    const auto last = static_cast<unsigned char>(key.back());
    const unsigned char first_case = is_lower_letter(first) ? 0x20 : 0;
    const unsigned char last_case = is_lower_letter(last) ? 0x20 : 0;
    for (std::size_t i = from; i + m <= n; ++i) {
        if ((p[i] | first_case) == first && (p[i + m - 1] | last_case) == last &&
            equal_at(p + i, key)) {
            return i;
        }
    }
    return npos;
}

std::size_t find_foldable(const unsigned char* p, std::size_t n, std::size_t from,
                          const search_letters& letters) {
    // Only the bytes >= 0x80 are looked at one by one.
    for (std::size_t i = find_non_ascii(p, n, from); i < n; i = find_non_ascii(p, n, i + 1)) {
        if ((foldable_letter_at(p + i, n - i) & letters.set) != 0) {
            return i;
        }
    }
    return npos;
}

next_place find_or_foldable(const unsigned char* p, std::size_t n, std::size_t from,
                            std::string_view key, const search_letters& letters) {
    return nearer_of(p, n, from, key, letters, find, find_foldable);
}

bool plain_lines_from(const unsigned char* p, std::size_t n, std::size_t from) {
    auto is_end = [](unsigned char c) { return c == '\r' || c == '\n'; };
    // The rules below look at most two bytes back, so they start a little early. At each place i:
    // a CR must have an LF at i + 1 and no line end at i + 2; an LF at i + 1 must have a CR at i.
    for (std::size_t i = from >= 2 ? from - 2 : 0; i < n; ++i) {
        if (p[i] >= 0x80) {
            return false;
        }
        if (i + 1 < n) {
            if ((p[i] == '\r') != (p[i + 1] == '\n')) {
                return false;
            }
            if (p[i] == '\r' && i + 2 < n && is_end(p[i + 2])) {
                return false;
            }
        }
    }
    return n == 0 || p[n - 1] != '\r';
}

std::size_t count_byte(const unsigned char* p, std::size_t n, std::size_t from, char c) {
    std::size_t count = 0;
    for (std::size_t i = from; i < n; ++i) {
        count += p[i] == static_cast<unsigned char>(c);
    }
    return count;
}

bool cover_from(cover_walk& walk, std::string_view key, std::size_t from) {
    const unsigned char* p = walk.p;
    const std::size_t n = walk.n;
    for (std::size_t i = from; i < n; ++i) {
        const bool is_end = p[i] == '\r' || p[i] == '\n';
        const bool hit = !is_end && i + key.size() <= n && equal_at(p + i, key);
        if (!walk.byte(i, is_end, hit)) {
            return false;
        }
    }
    return walk.ended();
}

bool match_lines_from(const unsigned char* p, std::size_t n, std::string_view key, span_walk& walk,
                      std::size_t from) {
    for (std::size_t i = from; i < n; ++i) {
        if (p[i] >= 0x80) {
            walk.ascii = false;
            if (stops_walk(walk.letters, p[i])) {
                return false;
            }
        }
        if (p[i] == '\r' || p[i] == '\n') {
            walk.close(i);
            continue;
        }
        if (!walk.in_line) {
            walk.in_line = true;
            walk.hit = false;
            walk.start = i;
        }
        walk.hit = walk.hit || (i + key.size() <= n && equal_at(p + i, key));
    }
    return true;
}

// A code point at a time.
bool valid_utf8(const unsigned char* p, std::size_t n) {
    for (std::size_t i = 0; i < n;) {
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        const std::size_t length = utf8_sequence_at(p + i, n - i);
        if (length == 0) {
            return false;
        }
        i += length;
    }
    return true;
}

// One line, free of line ends, as decode_line() reads it: as it stands if it is UTF-8, else a
// byte at a time from the code page.
char* decode_line(const unsigned char* p, std::size_t n, char* out) {
    if (valid_utf8(p, n)) {
        std::memcpy(out, p, n);
        return out + n;
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (p[i] < 0x80) {
            *out++ = static_cast<char>(p[i]);
        } else {
            out = windows_1252::write_high(p[i], out);
        }
    }
    return out;
}

lines_behind_crlf copy_decoded(std::string_view bytes, char* out, std::size_t mark) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    lines_behind_crlf done;
    char* at = out;
    for (std::size_t pos = 0; pos < bytes.size();) {
        const std::size_t end = find_line_end(p, bytes.size(), pos);
        if (end > pos) {
            std::memcpy(at, "\r\n", 2);
            at += 2;
            done.last = static_cast<std::size_t>(at - out);
            done.marked = pos == mark ? done.last : done.marked;
            at = decode_line(p + pos, end - pos, at);
        }
        pos = end + 1;
    }
    done.size = static_cast<std::size_t>(at - out);
    return done;
}

std::size_t copy_decoded_picked(std::span<const std::string_view> lines, char* out,
                                std::size_t* starts) {
    return copy_picked_lines(lines, out, starts, decode_line);
}

lines_behind_crlf copy_lines(std::string_view bytes, char* out, std::size_t mark) {
    lines_behind_crlf done;
    copy_line_by_line(bytes, 0, out, mark, done,
                      [](auto... at) { return reference::find_line_end(at...); });
    return done;
}

} // namespace

const table scalar = {
    .name = "scalar",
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
    .valid_utf8 = valid_utf8,
    .copy_decoded = copy_decoded,
    .copy_decoded_picked = copy_decoded_picked,
};

} // namespace platform::text_kernels
