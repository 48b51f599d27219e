#include "ui/background_find.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>

namespace ui {

// What the window and the thread share. The thread holds it to the end, so it may outlive the
// window; `context` is cleared, under `mutex`, once nobody is left to be told.
struct background_find::run_state {
    operation_status status; // a lock wait is watched, so that Cancel gives it up
    std::mutex mutex;
    std::condition_variable ended_changed;
    bool ended = false;
    QObject* context = nullptr;
    std::function<void(std::shared_ptr<result>)> tell;
};

namespace {

// How long a closing window waits for the thread before leaving it to end on its own.
constexpr std::chrono::milliseconds patience{200};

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

// Keeps what the Find has to say until the window's thread can show it.
class held_messages : public transistor_data::message_sink {
  public:
    explicit held_messages(background_find::result& to) : to_(to) {}
    void report(transistor_data::problem what, std::string_view text) override {
        to_.messages.emplace_back(what, std::string(text));
    }

  private:
    background_find::result& to_;
};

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
    : context_(context), done_(std::move(done)) {}

background_find::~background_find() {
    if (!worker_.joinable()) {
        return;
    }
    std::unique_lock<std::mutex> hold(run_->mutex);
    run_->context = nullptr;
    run_->status.stop = true;
    const bool ended = run_->ended_changed.wait_for(hold, patience, [this] { return run_->ended; });
    if (ended) {
        hold.unlock();
        worker_.join();
    } else {
        worker_.detach();
    }
}

void background_find::stop() {
    if (run_ != nullptr) {
        run_->status.stop = true;
    }
}

std::uint64_t background_find::bytes_read() const {
    return run_ == nullptr ? 0 : run_->status.read.load();
}

bool background_find::waiting_for_lock() const {
    return run_ != nullptr && running() && run_->status.waiting;
}

std::uint64_t background_find::file_size() const {
    return run_ == nullptr ? 0 : run_->status.size.load();
}

void background_find::start(std::string type_number, std::filesystem::path file,
                            earlier_matches earlier) {
    run_ = std::make_shared<run_state>();
    run_->context = context_;
    run_->tell = [this](std::shared_ptr<result> found) {
        worker_.join();
        done_(std::move(*found));
    };
    worker_ = std::thread([run = run_, key = std::move(type_number), file = std::move(file),
                           earlier = std::move(earlier)]() mutable {
        auto found = std::make_shared<result>();
        held_messages messages(*found);
        {
            const status_lock_watch watch(run->status);
            found->outcome = transistor_data::find_outcome_of(
                key, messages, file, [&run](std::uint64_t read, std::uint64_t size) {
                    run->status.read = read;
                    run->status.size = size;
                    return !run->status.stop;
                });
        }
        const transistor_data::find_outcome& outcome = found->outcome;
        if (outcome.end == transistor_data::find_end::finished && !outcome.matches.empty()) {
            found->shown = shown_by(outcome);
            grow(std::move(earlier), *found);
        }
        const std::lock_guard<std::mutex> hold(run->mutex);
        if (run->context != nullptr) {
            // Posted while the window cannot go: a window that goes later drops it unread.
            QMetaObject::invokeMethod(
                run->context, [tell = run->tell, found] { tell(found); }, Qt::QueuedConnection);
        }
        run->ended = true;
        run->ended_changed.notify_all();
    });
}

} // namespace ui
