#pragma once
// The fast half of the case-blind search: finds an ASCII key in raw bytes by ASCII case rules
// alone. It is exact for ASCII text; a line holding a byte >= 0x80 needs the full caseless
// comparison instead, since it may hold letters whose caseless form is ASCII (the Kelvin sign
// becomes "k", "ß" becomes "ss").

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace platform {

// Searches many buffers for one key; built once per search.
class ascii_search {
  public:
    static constexpr std::size_t npos = std::string_view::npos;

    // `folded_key` must be ASCII and already case-folded (lower case).
    explicit ascii_search(std::string_view folded_key);

    // Position of the first match at or after `from`, or npos.
    std::size_t find(std::string_view bytes, std::size_t from = 0) const;

    // Position of the first letter at or after `from` whose caseless form holds ASCII that is in
    // the key, or npos: find_ascii_foldable() for the letters that can take part in a match of
    // this key. "ß" ("ss") can in a match of "sot-89" but not of "2n3904", the Kelvin sign only
    // where the key holds a "k". A line free of them holds the key exactly where find() finds it,
    // whatever else the line holds.
    std::size_t find_foldable(std::string_view bytes, std::size_t from = 0) const;

    // The first place at or after `from` where find() finds a match or find_foldable() a letter,
    // whichever comes first, in one pass over the bytes where the two would take two.
    struct next_place {
        std::size_t at = npos;
        bool foldable = false; // a letter of find_foldable()'s, not a match
    };
    next_place find_or_foldable(std::string_view bytes, std::size_t from = 0) const;

    // Whether every line of `bytes` (runs between CRs and LFs) that is not empty holds a match of
    // a key free of line ends, by the same byte compare as find(); whether the lines are joined
    // by single CR LFs as plain_ascii_lines() asks, and whether every byte is ASCII; and, when
    // they hold the key, where the last line starts that begins with a match followed by a TAB
    // or the line's end. Looks at each byte once and stops at the first line without a match, so
    // a block whose every line matches can be taken whole at the cost of one pass, and any other
    // costs little. A match found so is a match by the caseless rule too, whatever else the line
    // holds; bytes >= 0x80 only hide matches the byte compare cannot see. Whether a lead byte of
    // a letter of find_foldable()'s is among them is told too: without one, find_foldable() finds
    // none, and need not be asked.
    struct line_cover {
        bool every_line = false;
        bool plain = false; // joined by single CR LFs; plain_ascii_lines() if `ascii` too
        bool ascii = false;
        std::size_t last_leading = npos;
        bool may_fold = false; // a lead byte of such a letter
    };
    line_cover cover(std::string_view bytes) const;

    // Past this length cover() compares byte by byte, and is slower than a search line by line.
    static constexpr std::size_t longest_covered_key = 16;

    // Where a line of a block starts and ends (at its line end, or the block's end).
    struct line_span {
        std::uint32_t start;
        std::uint32_t end;
    };

    // The lines of `bytes` (runs between CRs and LFs) that hold a match by find()'s byte compare,
    // in one pass over 64-byte steps instead of a search, and a look for each line's ends, a line.
    // For a key of at most longest_covered_key bytes, free of line ends, and a block of less than
    // 4 GiB; `out` needs room for bytes.size() / 2 + 1 lines. Tells how many it wrote, and whether
    // every byte is ASCII; npos for another key, or for a block with a lead byte of a letter of
    // find_foldable()'s, where the byte search would not have the last word. A key that most
    // lines hold is found faster so than by find() line by line; a rare one slower, as every one
    // of its bytes is compared at every place.
    struct matched_lines {
        std::size_t count = npos;
        bool ascii = false;
    };
    matched_lines match_lines(std::string_view bytes, line_span* out) const;

  private:
    std::string key_;
    std::uint32_t letters_; // the letters find_foldable() looks for, one bit each
    std::array<unsigned char, 64> lead_marks_; // and their lead bytes, for the 64-byte scans
    unsigned char lowest_lead_;
};

// Position of the first byte >= 0x80 at or after `from`, or npos.
std::size_t find_non_ascii(std::string_view bytes, std::size_t from = 0);

// Position of the first byte at or after `from` that may begin a letter whose caseless form holds
// ASCII ("ß" -> "ss", the Kelvin sign -> "k", "ﬁ" -> "fi", ...), whether the bytes are read as
// UTF-8 or as Windows-1252; or npos. A line without one holds an ASCII key exactly where a byte
// search by ASCII case rules finds it, whatever else it holds: the caseless form of every other
// letter is free of ASCII.
std::size_t find_ascii_foldable(std::string_view bytes, std::size_t from = 0);

// Position of the first CR or LF at or after `from`, or bytes.size().
std::size_t find_line_end(std::string_view bytes, std::size_t from = 0);

// Position of the first CR, LF or byte >= 0x80 at or after `from`, or bytes.size(): where a line's
// ASCII start ends, in one scan where find_line_end() and find_non_ascii() would take two.
std::size_t find_line_end_or_non_ascii(std::string_view bytes, std::size_t from = 0);

// Position just past the last CR or LF before `before`, or `floor` if there is none from `floor`
// on: where the line holding place `before` starts.
std::size_t find_line_start(std::string_view bytes, std::size_t before, std::size_t floor = 0);

// True when `bytes` is ASCII lines joined by single CR LF pairs, none of them empty, with one CR LF
// at the end or none: such text can be copied in one piece where others are taken apart line by
// line.
bool plain_ascii_lines(std::string_view bytes);

// What copy_lines_behind_crlf() wrote: how much, and where in it lines start.
struct lines_behind_crlf {
    std::size_t size = 0;
    std::size_t last = std::string_view::npos;   // the last line, or npos when there was none
    std::size_t marked = std::string_view::npos; // the line that began at the place marked
};

// Writes each line of `bytes` that is not empty (a run between CRs and LFs) to `out` behind a
// CR LF: however the lines end, they come out joined by single CR LFs, and empty lines are left
// out. `out` needs room for 2 * bytes.size() + 2 bytes (a CR LF for each line of one byte), all of
// which it may write over. When a line begins at `mark` in `bytes`, tells where it went.
lines_behind_crlf copy_lines_behind_crlf(std::string_view bytes, char* out,
                                         std::size_t mark = std::string_view::npos);

// copy_lines_behind_crlf() for lines that may be Windows-1252: each line goes to `out` as
// decode_line() (text.h) reads it, a block at a time rather than a call a line. `out` needs room
// for 5 * bytes.size() + 2 bytes (a byte may take three in UTF-8, and a line of one byte two more
// for its CR LF).
lines_behind_crlf copy_decoded_lines_behind_crlf(std::string_view bytes, char* out,
                                                 std::size_t mark = std::string_view::npos);

// Writes each of `lines` (raw lines, none empty, picked from anywhere) to `out` behind a CR LF,
// decoded as decode_line() (text.h) reads it, in one call for them all; `starts[i]` is told where
// the i-th went. Returns how much it wrote. `out` needs room for 3 * a line's size + 2 for each.
std::size_t copy_decoded_lines(std::span<const std::string_view> lines, char* out,
                               std::size_t* starts);

// How many times `c` occurs in `bytes`.
std::size_t count_byte(std::string_view bytes, char c);

} // namespace platform
