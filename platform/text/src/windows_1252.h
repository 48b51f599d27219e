#pragma once
// Windows-1252 as the text services read it: the character of each byte from 0x80 up, and its
// UTF-8, for text.cpp's decoding and encoding and the block decoders of the text search kernels.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace platform::windows_1252 {

// Bytes 0x80..0x9F; the five bytes the code page leaves unassigned map to the C1 controls of the
// same value, as Windows itself converts them. 0xA0..0xFF are Latin-1.
constexpr std::array<char16_t, 32> high = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

constexpr char32_t character_of(unsigned char b) {
    return b < 0xA0 ? char32_t{high[b - 0x80u]} : char32_t{b};
}

// The UTF-8 of a byte from 0x80 up: its length, two or three, then the bytes.
struct utf8_of_byte {
    unsigned char size;
    char bytes[3];
};
constexpr std::array<utf8_of_byte, 128> utf8 = [] {
    std::array<utf8_of_byte, 128> table{};
    for (unsigned b = 0x80; b <= 0xFF; ++b) {
        const char32_t cp = character_of(static_cast<unsigned char>(b));
        auto& entry = table[b - 0x80];
        if (cp < 0x800) {
            entry = {
                2, {static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F)), 0}};
        } else {
            entry = {3,
                     {static_cast<char>(0xE0 | (cp >> 12)),
                      static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
                      static_cast<char>(0x80 | (cp & 0x3F))}};
        }
    }
    return table;
}();

// Writes the UTF-8 of b, >= 0x80, at `out`, and returns its end; three bytes are written whatever
// its length, so `out` needs room for three.
inline char* write_high(unsigned char b, char* out) {
    const utf8_of_byte& entry = utf8[b - 0x80u];
    std::memcpy(out, entry.bytes, 3);
    return out + entry.size;
}

// Writes `bytes` read as Windows-1252 at `out` in UTF-8; returns the end of what it wrote. ASCII
// goes over eight bytes at a time where it can, the bytes beyond from the table; the lines of a
// table are short, and a call a run would cost more than the run. `out` needs room for
// 3 * bytes.size() + 2 (a table entry is written whole, and its slack over next).
inline char* write(std::string_view bytes, char* out) {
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
        out = write_high(b, out);
    }
    return out;
}

} // namespace platform::windows_1252
