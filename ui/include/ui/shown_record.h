#pragma once
// Which matched line the boxes show after a Find, told from what the Find left in the window
// state: the lines it added to the matches and the fields it put in the boxes. Find itself decides
// what matches and which line wins; this only recognises the winner among the new lines.

#include "transistor_data/transistor_data.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace ui {

struct shown_record {
    std::string line;        // the record as it stands in the matches, without a line end
    std::size_t matched = 0; // lines the Find added to the matches
};

// Whether the boxes 1 to 8 hold the ratings of `line`.
bool boxes_show(std::string_view line, const transistor_data::window_state& state);

// The nine boxes as one line of the table, without its line end.
std::string boxes_as_line(const transistor_data::window_state& state);

// `added` is the part of the matches the Find added: each line behind a CR LF, `lines` of them
// as the Find counted. Returns a record with an empty line when none of them holds the boxes'
// fields.
shown_record recognise_shown_record(std::string_view added, std::size_t lines,
                                    const transistor_data::window_state& state);

} // namespace ui
