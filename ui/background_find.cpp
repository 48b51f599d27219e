#include "ui/background_find.h"

#include <algorithm>
#include <chrono>
#include <new>

namespace ui {

namespace {

// The window's thread appends this much to the matches itself, when their text has the room;
// more, or a text that must move, is written here.
constexpr std::size_t largest_append_in_window = std::size_t(16) << 20;

bool window_can_append(const std::string& matches, std::size_t added) {
    return added <= largest_append_in_window && matches.capacity() - matches.size() >= added;
}

// The view's index gone on over `added`, which holds `lines` lines; the view's own is only read.
platform::forms::line_index grown_index(const platform::forms::line_index& earlier,
                                        std::string_view added, std::size_t lines) {
    platform::forms::line_index more = earlier.continuation();
    more.read(added, lines); // each added line brings one LF, its CR LF's
    platform::forms::line_index whole = earlier;
    whole.join(std::move(more));
    return whole;
}

// Earlier matches and new ones in one text, with room to grow by half of the earlier ones again,
// so that Finds that add a little after one that added much do not each move it all.
std::string joined(const std::string& earlier, const std::string& added) {
    std::string whole;
    whole.reserve(earlier.size() + std::max(added.size(), earlier.size() / 2));
    whole.append(earlier);
    whole.append(added);
    return whole;
}

} // namespace

// The index grown by the new matches, and the whole new text when the window could not just
// append, built from the thread's own share of the earlier matches. The share goes with the
// thread, which the window joins before it is told, so the window has the matches to itself again
// by then.
void background_find::grow(earlier_matches earlier, result& found) {
    try {
        found.lines =
            grown_index(*earlier.lines, found.outcome.matches, found.outcome.matched_lines);
        // Matches that were empty are taken over whole, with no copy.
        const std::string& text = *earlier.text;
        if (!text.empty() && !window_can_append(text, found.outcome.matches.size())) {
            found.whole = joined(text, found.outcome.matches);
            std::string().swap(found.outcome.matches);
            found.joined = true;
        }
    } catch (const std::bad_alloc&) {
        // The window appends and indexes the matches itself, and says if that fails.
        found.lines = platform::forms::line_index();
        found.whole.clear();
    }
}

background_find::background_find(QObject* context, std::function<void(result&&)> done)
    : done_(std::move(done)), operation_(context) {}

void background_find::start(std::string type_number, std::filesystem::path file,
                            earlier_matches earlier) {
    auto found = std::make_shared<result>();
    operation_.start(
        [found, key = std::move(type_number), file = std::move(file),
         earlier = std::move(earlier)](transistor_data::message_sink& messages,
                                       const transistor_data::find_progress& progress) mutable {
            found->outcome = transistor_data::find_outcome_of(key, messages, file, progress);
            const transistor_data::find_outcome& outcome = found->outcome;
            if (outcome.end == transistor_data::find_end::finished && !outcome.matches.empty()) {
                found->shown = shown_by(outcome);
                grow(std::move(earlier), *found);
            }
        },
        [this, found](background_operation::outcome&& told) {
            found->messages = std::move(told.messages);
            done_(std::move(*found));
        },
        std::chrono::milliseconds::zero());
}

} // namespace ui
