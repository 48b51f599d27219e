#pragma once
// The transistor-data core. Whoever shows the program (the window, td-probe, a test) owns a
// window_state and calls find() or add(). Each call opens the data file, reads it through or
// appends one record, closes it, and leaves its results in the state; anything the user must be
// told goes out through the message_sink the caller hands in. Nothing is kept between calls.

#include <array>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace transistor_data {

inline constexpr std::size_t field_count = 9;

// Looked up in the working directory of the moment an operation runs.
inline constexpr const char* data_file_name = "bipolar.txt";

// What Find and Add read and write of the main window; a window mirrors it into its controls.
struct window_state {
    std::array<std::string, field_count> text1; // the field boxes, UTF-8
    std::string text2;                          // every matched line so far, each behind a CR LF
    bool label3_visible = false;                // "Not Found"
};

enum class message_buttons { ok, ok_cancel };

// The seam for the modal message box: the window shows a real one, tests record the calls.
class message_sink {
  public:
    virtual ~message_sink() = default;
    virtual void message_box(std::string_view title, std::string_view prompt,
                             message_buttons buttons) = 0;
};

inline constexpr std::size_t default_read_block = 256 * 1024;

// Upper-cases the type-number box, then shows every line of the file that contains it (without
// regard to case) in text2 and the fields of the best match in the boxes: the last line whose
// type number is the key itself, or failing that the last line that contains it. When nothing
// matches the boxes keep their texts and label3 shows. A file that cannot be read is reported
// through `sink`, and the state stays as it was apart from the upper-cased key.
void find(window_state& state, message_sink& sink,
          const std::filesystem::path& file = data_file_name,
          std::size_t read_block = default_read_block);

// Appends the nine boxes to the file as one record, upper-casing boxes 0 to 3. Refuses, through
// `sink` and without touching the file, a record with any of boxes 0 to 6 empty or with a text the
// file cannot hold. A failed write leaves the file as it was and is reported through `sink`.
void add(window_state& state, message_sink& sink,
         const std::filesystem::path& file = data_file_name);

} // namespace transistor_data
