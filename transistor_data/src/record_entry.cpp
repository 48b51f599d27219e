#include "transistor_data/record_format.h"
#include "transistor_data/transistor_data.h"

#include "platform/sequential_file.h"
#include "platform/text.h"

namespace transistor_data {

void add(window_state& state, message_sink& sink, const std::filesystem::path& file) {
    for (std::size_t i = 0; i < required_fields; ++i) {
        if (state.text1[i].empty()) {
            sink.message_box("Error", "Not enough data", message_buttons::ok_cancel);
            return;
        }
    }
    // A TAB would split the field in two when read back, a line end the record.
    for (std::size_t i = 0; i < field_count; ++i) {
        if (state.text1[i].find_first_of("\t\r\n") != std::string::npos) {
            sink.message_box("Error",
                             "The \"" + std::string(field_captions[i]) +
                                 "\" field holds a tab or a line break, which the data file "
                                 "cannot store. Remove it and add the record again.",
                             message_buttons::ok);
            return;
        }
    }
    auto fields = state.text1;
    for (std::size_t i = 0; i < upper_cased_fields; ++i) {
        fields[i] = platform::upper_case(fields[i]);
    }
    try {
        platform::append_record(file, join_record(fields));
    } catch (const platform::file_error& error) {
        sink.message_box("Error", error.what(), message_buttons::ok);
        return;
    }
    for (std::size_t i = 0; i < upper_cased_fields; ++i) {
        state.text1[i] = fields[i];
    }
}

} // namespace transistor_data
