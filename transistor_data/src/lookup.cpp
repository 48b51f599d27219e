#include "transistor_data/record_format.h"
#include "transistor_data/transistor_data.h"

#include "platform/memory.h"
#include "platform/sequential_file.h"
#include "platform/text.h"
#include "platform/text_search.h"

#include <algorithm>
#include <optional>

namespace transistor_data {
namespace {

constexpr std::size_t none = std::string_view::npos;

// One pass of Find over the file. Lines are the runs of bytes between line ends (CR, LF or both);
// an empty line can never match, so the runs alone are enough and a CR LF needs no pairing.
class scan {
  public:
    scan(window_state& state, std::string key)
        : state_(state), folded_key_(platform::case_fold(key)),
          key_is_ascii_(platform::is_ascii(folded_key_)),
          key_has_tab_(folded_key_.find('\t') != std::string::npos) {
        if (key_is_ascii_) {
            ascii_.emplace(folded_key_);
        }
    }

    void block(std::string_view bytes) {
        if (folded_key_.empty()) {
            every_line(bytes);
        } else if (key_is_ascii_) {
            ascii_key_lines(bytes);
        } else {
            non_ascii_lines(bytes); // an ASCII line folds to ASCII and cannot hold this key
        }
    }

    bool found() const { return last_.offset != none; }

    // The line whose fields the boxes show, as it stands in text2.
    std::string_view chosen() const {
        const auto& pick = exact_.offset != none ? exact_ : last_;
        return std::string_view(state_.text2).substr(pick.offset, pick.length);
    }

  private:
    struct place {
        std::size_t offset = none;
        std::size_t length = 0;
    };

    static std::size_t line_start(std::string_view bytes, std::size_t at, std::size_t floor) {
        while (at > floor && bytes[at - 1] != '\r' && bytes[at - 1] != '\n') {
            --at;
        }
        return at;
    }

    void every_line(std::string_view bytes) {
        std::size_t tab_line = none;
        if (platform::plain_ascii_lines(bytes, tab_line)) {
            every_plain_line(bytes, tab_line);
            return;
        }
        const bool all_ascii = platform::find_non_ascii(bytes) == none;
        for (std::size_t pos = 0; pos < bytes.size();) {
            const std::size_t end = platform::find_line_end(bytes, pos);
            if (end > pos) {
                match(bytes.substr(pos, end - pos), all_ascii);
            }
            pos = end + 1;
        }
    }

    // ASCII lines joined by single CR LFs go into text2 as they stand, behind one more CR LF.
    void every_plain_line(std::string_view bytes, std::size_t tab_line) {
        if (bytes.size() >= 2 && bytes.substr(bytes.size() - 2) == "\r\n") {
            bytes.remove_suffix(2);
        }
        std::string& text2 = state_.text2;
        text2.append("\r\n", 2);
        const std::size_t offset = text2.size();
        text2.append(bytes);
        const std::size_t last_start = bytes.rfind('\n') + 1; // npos + 1 is 0
        last_ = {offset + last_start, bytes.size() - last_start};
        // The empty key is the type number of a line that starts with a TAB.
        if (tab_line != none) {
            const std::size_t end = std::min(bytes.find('\r', tab_line), bytes.size());
            exact_ = {offset + tab_line, end - tab_line};
        }
    }

    void non_ascii_lines(std::string_view bytes) {
        for (std::size_t pos = 0; pos < bytes.size();) {
            const std::size_t at = platform::find_non_ascii(bytes, pos);
            if (at == none) {
                return;
            }
            const std::size_t start = line_start(bytes, at, pos);
            const std::size_t end = platform::find_line_end(bytes, at);
            test_in_full(bytes.substr(start, end - start));
            pos = end + 1;
        }
    }

    // An ASCII match is a match whatever else the line holds; a line with a byte >= 0x80 and no
    // ASCII match may still match through a letter that folds to ASCII, so it is tested in full.
    void ascii_key_lines(std::string_view bytes) {
        // Each search resumes only once the scan has passed its last answer; `none` never does.
        std::size_t hit = ascii_->find(bytes);
        std::size_t wide = platform::find_non_ascii(bytes);
        for (std::size_t pos = 0; pos < bytes.size();) {
            if (hit < pos) {
                hit = ascii_->find(bytes, pos);
            }
            if (wide < pos) {
                wide = platform::find_non_ascii(bytes, pos);
            }
            const std::size_t at = std::min(hit, wide);
            if (at == none) {
                return;
            }
            const std::size_t start = line_start(bytes, at, pos);
            const std::size_t end = platform::find_line_end(bytes, at);
            const std::string_view line = bytes.substr(start, end - start);
            if (hit < end) {
                match(line, wide >= end);
            } else {
                test_in_full(line);
            }
            pos = end + 1;
        }
    }

    void test_in_full(std::string_view raw) {
        const std::string text = platform::decode_line(raw);
        if (platform::case_fold(text).find(folded_key_) != std::string::npos) {
            add_match(text, false);
        }
    }

    void match(std::string_view raw, bool ascii) {
        if (ascii || platform::is_ascii(raw)) {
            add_match(raw, true);
        } else {
            add_match(platform::decode_line(raw), false);
        }
    }

    void add_match(std::string_view text, bool ascii) {
        std::string& text2 = state_.text2;
        text2.append("\r\n", 2);
        const place here{text2.size(), text.size()};
        text2.append(text);
        last_ = here;
        if (is_exact(text, ascii)) {
            exact_ = here;
        }
    }

    // Is the line's type number (its text up to the first TAB) the key itself?
    bool is_exact(std::string_view line, bool ascii) const {
        if (key_has_tab_) {
            return false; // a type number never holds a TAB
        }
        if (key_is_ascii_ && ascii) {
            const std::size_t m = folded_key_.size();
            return line.size() >= m && (line.size() == m || line[m] == '\t') &&
                   platform::ascii_equal_folded(line.substr(0, m), folded_key_);
        }
        return platform::case_fold(line.substr(0, line.find('\t'))) == folded_key_;
    }

    window_state& state_;
    std::string folded_key_;
    bool key_is_ascii_;
    bool key_has_tab_;
    std::optional<platform::ascii_search> ascii_;
    place last_;
    place exact_;
};

} // namespace

void find(window_state& state, message_sink& sink, const std::filesystem::path& file,
          std::size_t read_block) {
    state.text1[0] = platform::upper_case(state.text1[0]);
    const std::size_t text2_before = state.text2.size();
    scan pass(state, state.text1[0]);
    try {
        platform::block_reader reader(file, read_block);
        if (state.text1[0].empty()) {
            // Every line matches: text2 grows by about the file's size.
            state.text2.reserve(text2_before + reader.size_at_open() + 2);
            platform::prefer_large_pages(state.text2.data() + text2_before,
                                         state.text2.capacity() - text2_before);
        }
        for (std::string_view bytes = reader.next(); !bytes.empty(); bytes = reader.next()) {
            pass.block(bytes);
        }
    } catch (const platform::file_error& error) {
        state.text2.resize(text2_before);
        sink.message_box("Error", error.what(), message_buttons::ok);
        return;
    }
    state.label3_visible = !pass.found();
    if (pass.found()) {
        const auto fields = split_record(pass.chosen());
        for (std::size_t i = 1; i < field_count; ++i) {
            state.text1[i] = fields[i];
        }
    }
}

} // namespace transistor_data
