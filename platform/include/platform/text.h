#pragma once
// Text services of the run time. Texts are UTF-8 in memory; bytes read from the data file are
// turned into UTF-8 here (decode_line), and every case rule the program applies (upper-casing the
// boxes, the case-blind search) comes from these functions, so the data core never touches a
// locale.

#include <string>
#include <string_view>

namespace platform {

// Upper-cases by Unicode's rules, including the ones that change a text's length ("ß" -> "SS").
std::string upper_case(std::string_view utf8);

// Unicode simple case folding, one code point for one; two texts that fold to the same string are
// equal without regard to case.
std::string case_fold(std::string_view utf8);

bool is_ascii(std::string_view bytes);
bool is_valid_utf8(std::string_view bytes);

// A line of the data file as UTF-8: valid UTF-8 stays as it is, anything else is read as
// Windows-1252, the code page tables from the earlier platform were written in.
std::string decode_line(std::string_view bytes);

// Case-blind substring test on UTF-8 texts: does `text` contain `key`? An empty text contains
// nothing, not even the empty key.
bool contains_ignoring_case(std::string_view text, std::string_view key);

bool equal_ignoring_case(std::string_view a, std::string_view b);

} // namespace platform
