#include "transistor_data/record_format.h"
#include "transistor_data/transistor_data.h"

#include "platform/sequential_file.h"
#include "platform/text.h"
#include "platform/text_search.h"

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
          key_is_ascii_(platform::is_ascii(folded_key_)) {
        if (key_is_ascii_) {
            ascii_.emplace(folded_key_);
        }
    }

    void block(std::string_view bytes) {
        const bool all_ascii = platform::find_non_ascii(bytes) == none;
        if (folded_key_.empty()) {
            every_line(bytes, all_ascii);
        } else if (!key_is_ascii_) {
            non_ascii_lines(bytes); // an ASCII line folds to ASCII and cannot hold this key
        } else if (all_ascii) {
            ascii_matches(bytes);
        } else {
            mixed_lines(bytes);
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

    void every_line(std::string_view bytes, bool all_ascii) {
        for (std::size_t pos = 0; pos < bytes.size();) {
            const std::size_t end = platform::find_line_end(bytes, pos);
            if (end > pos) {
                match(bytes.substr(pos, end - pos), all_ascii);
            }
            pos = end + 1;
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

    void ascii_matches(std::string_view bytes) {
        for (std::size_t pos = 0; pos < bytes.size();) {
            const std::size_t at = ascii_->find(bytes, pos);
            if (at == none) {
                return;
            }
            const std::size_t start = line_start(bytes, at, pos);
            const std::size_t end = platform::find_line_end(bytes, at);
            match(bytes.substr(start, end - start), true);
            pos = end + 1;
        }
    }

    // An ASCII match is a match whatever else the line holds; a line with a byte >= 0x80 and no
    // ASCII match may still match through a letter that folds to ASCII, so it is tested in full.
    void mixed_lines(std::string_view bytes) {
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
                match(line, false);
            } else {
                test_in_full(line);
            }
            pos = end + 1;
        }
    }

    void test_in_full(std::string_view raw) {
        const std::string text = platform::decode_line(raw);
        if (platform::case_fold(text).find(folded_key_) != std::string::npos) {
            add_match(text);
        }
    }

    void match(std::string_view raw, bool ascii) {
        if (ascii || platform::is_ascii(raw)) {
            add_match(raw);
        } else {
            add_match(platform::decode_line(raw));
        }
    }

    void add_match(std::string_view text) {
        std::string& text2 = state_.text2;
        text2.append("\r\n", 2);
        const place here{text2.size(), text.size()};
        text2.append(text);
        last_ = here;
        if (is_exact(text.substr(0, text.find('\t')))) {
            exact_ = here;
        }
    }

    bool is_exact(std::string_view type_number) const {
        if (key_is_ascii_ && platform::is_ascii(type_number)) {
            return platform::ascii_equal_folded(type_number, folded_key_);
        }
        return platform::case_fold(type_number) == folded_key_;
    }

    window_state& state_;
    std::string folded_key_;
    bool key_is_ascii_;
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
