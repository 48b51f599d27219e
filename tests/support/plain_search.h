#pragma once
// The case-blind search of ASCII text as plain loops, for the tests and the fuzz targets to set the
// fast search against.

#include <cstddef>
#include <string_view>

namespace test_support {

inline char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The first place at or after `from` where `folded_key` (lower case) stands in `text` by ASCII
// case rules, or npos.
inline std::size_t plain_find(std::string_view text, std::string_view folded_key,
                              std::size_t from) {
    for (std::size_t i = from; i + folded_key.size() <= text.size(); ++i) {
        bool same = true;
        for (std::size_t k = 0; k < folded_key.size() && same; ++k) {
            same = lower(text[i + k]) == folded_key[k];
        }
        if (same) {
            return i;
        }
    }
    return std::string_view::npos;
}

} // namespace test_support
