#pragma once
// Text services of the run time. Texts are UTF-8 in memory; bytes read from the data file are
// turned into UTF-8 here (decode_line), and every case rule the program applies (upper-casing the
// boxes, the case-blind search) comes from these functions, so the data core never touches a
// locale.

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// ASCII's letters in small or capital form, every other byte as it is: the one rule for the case
// of ASCII text, which the caseless form, upper_case() and the readers of fixed words rest on.
constexpr char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
constexpr char ascii_upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Whether two texts are the same but for the case of their ASCII letters.
constexpr bool ascii_caseless_equal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ascii_lower(a[i]) != ascii_lower(b[i])) {
            return false;
        }
    }
    return true;
}

// `text` without the `blanks` at its two ends.
constexpr std::string_view trimmed(std::string_view text, std::string_view blanks = " ") {
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Upper-cases by Unicode's rules, including the ones that change a text's length ("ß" -> "SS").
std::string upper_case(std::string_view utf8);

// The caseless form of a text: upper-cased by the full rules, then simply folded, code point by
// code point. Upper-casing first is what lets every text find itself whichever way it is written:
// "Maß", "MASS" and "maße" all hold "mass", "ﬁ" and "FI" both become "fi". A capital whose small
// letter upper-cases to something else is taken as that small letter first: "MAẞE" holds "masse"
// too. This is Unicode's full case folding but for two letters of Turkish: "ı" is "i" here, since
// its capital is "I" and a key is upper-cased before it is sought; "İ" stays itself rather than
// "i" and a combining dot, which would let every key with an "i" match half of it. ASCII stays
// ASCII.
std::string caseless(std::string_view utf8);

// Hands out the caseless form of a text one code point at a time, so that a long text can be
// compared without a copy of it; a malformed byte counts as U+FFFD.
class caseless_walk {
  public:
    explicit caseless_walk(std::string_view utf8) : text_(utf8) {}

    // The caseless bytes of the next code point; empty once the text is used up.
    std::string_view next() {
        if (at_ < text_.size() && static_cast<unsigned char>(text_[at_]) < 0x80) {
            piece_[0] = ascii_lower(text_[at_++]);
            return {piece_, 1};
        }
        return at_ < text_.size() ? next_wide() : std::string_view();
    }

  private:
    std::string_view next_wide();

    std::string_view text_;
    std::size_t at_ = 0;
    char piece_[32]; // one code point upper-cases to at most three, each at most four bytes
};

// Appends the code point `cp` to `out` in UTF-8.
void append_utf8(std::string& out, char32_t cp);

bool is_ascii(std::string_view bytes);
bool is_valid_utf8(std::string_view bytes);

// False when `rest`, which starts with a byte >= 0x80, cannot be UTF-8 from its first two bytes:
// a byte that never leads, or no continuation after it. Most Windows-1252 text shows it there, and
// then needs no full check.
inline bool may_start_utf8(std::string_view rest) {
    const auto lead = static_cast<unsigned char>(rest[0]);
    return lead >= 0xC2 && lead <= 0xF4 && rest.size() >= 2 &&
           (static_cast<unsigned char>(rest[1]) & 0xC0) == 0x80;
}

// A line of the data file as UTF-8: valid UTF-8 stays as it is, anything else is read as
// Windows-1252, the code page tables from the earlier platform were written in.
std::string decode_line(std::string_view bytes);

// decode_line appended to `out`, so a long line is not held twice on its way there.
void append_decoded_line(std::string& out, std::string_view bytes);

// The same for a line already known not to be UTF-8: read as Windows-1252 without asking again.
void append_windows_1252(std::string& out, std::string_view bytes);

// A UTF-8 text in Windows-1252, for a table written in that code page: the way back from
// append_windows_1252. When a character has no byte there, returns false with `unheld` holding
// that character (the first such one) and `out` unchanged.
bool encode_windows_1252(std::string_view utf8, std::string& out, std::string& unheld);

} // namespace platform
