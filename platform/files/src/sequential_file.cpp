#include "platform/sequential_file.h"
#include "platform/lock_wait.h"
#include "platform/memory.h"

#include "add_journal.h"
#include "system_calls.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <stop_token>
#include <string>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

std::string system_reason(int err) {
    return std::generic_category().message(err);
}

constexpr const char* not_regular = "it is not a regular file (a directory, a device or a pipe)";

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

// Bytes that st_blocks counts in, whatever the file system's block size.
constexpr std::uint64_t stat_block_bytes = 512;

// How often an append opens the file anew because it was replaced while the lock was awaited,
// before it gives up rather than chase a file that never stays put.
constexpr int replaced_file_retries = 100;

// How often a reader takes its lock anew to settle an unfinished Add, before it reads around it.
constexpr int settle_attempts = 3;

// A file of fewer blocks than this is read without a thread of its own: starting one costs more
// than it saves.
constexpr std::uint64_t blocks_worth_reading_ahead = 4;

// How many blocks the thread reads ahead of the caller at most: it is woken each time half of
// them are free again, and waking a thread costs about as much as a read.
constexpr std::size_t blocks_read_ahead = 8;

// Closes a descriptor on every way out of a scope.
struct descriptor {
    int fd;
    ~descriptor() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

// Opens `path` and makes sure it is a regular file: reading a device or a pipe may never end, and
// writing to one is never what the user meant. O_NONBLOCK keeps open() from waiting on a FIFO.
// Returns the descriptor and fills `st`; throws file_error naming `shown`.
int open_regular(const std::filesystem::path& path, int flags, const std::filesystem::path& shown,
                 struct stat& st) {
    // Looked at before opening too, so that no device is ever opened, let alone created over.
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        throw file_error("open", shown, not_regular);
    }
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) {
        throw file_error("open", shown, system_reason(errno));
    }
    // And after, in case the name was swapped in between.
    const bool stated = ::fstat(fd, &st) == 0;
    const int err = errno;
    if (!stated || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw file_error("open", shown, stated ? not_regular : system_reason(err));
    }
    return fd;
}

} // namespace

// Reads the blocks of a large file ahead of the caller on a thread of its own, as read_block()
// hands them out, each copied into a slot of its own so that the reading goes on while the caller
// works; a block longer than a slot (a line longer than a block) is lent instead, and the reading
// waits until the caller is done with it. A failure is handed to the caller in place of the block
// it cut short. The thread wakes the caller only when the caller waits for a block.
struct block_reader::read_ahead {
    struct slot {
        std::unique_ptr<char[]> bytes; // not zero-filled: only what a block copies in is read
        std::string_view block;
        std::exception_ptr error;
    };
    block_reader& reader;
    const std::size_t slot_size;
    std::array<slot, blocks_read_ahead> slots;
    bool finished = false; // the caller had the last block or a failure; the caller's alone

    std::mutex mutex; // over the rest
    std::condition_variable_any changed;
    std::uint64_t made = 0;       // blocks put into slots
    std::uint64_t taken = 0;      // blocks handed to the caller
    std::uint64_t given_back = 0; // blocks the caller is done with: all taken but the last
    bool lent = false;            // the last block made points into the reader's buffer
    bool reader_waits = false;
    bool caller_waits = false;
    std::jthread thread; // last: started once the rest is ready, stopped and joined first

    read_ahead(block_reader& of, std::size_t block)
        : reader(of), slot_size(block), thread([this](std::stop_token stop) { run(stop); }) {}

    std::string_view next() {
        if (finished) {
            return {};
        }
        std::unique_lock lock(mutex);
        if (given_back < taken) {
            given_back = taken;
            if (reader_waits && may_go_on()) {
                changed.notify_all();
            }
        }
        caller_waits = true;
        changed.wait(lock, [this] { return made > taken; });
        caller_waits = false;
        const slot& s = slots[taken++ % slots.size()];
        lock.unlock();
        if (s.error) {
            finished = true;
            std::rethrow_exception(s.error);
        }
        finished = s.block.empty();
        return s.block;
    }

    // Whether the thread may read on: a lent block is given back, or, once every slot was full,
    // half of them are free again.
    bool may_go_on() const {
        return lent ? given_back == made : made - given_back <= slots.size() / 2;
    }

    void run(std::stop_token stop) {
        for (bool end = false; !end && !stop.stop_requested();) {
            {
                std::unique_lock lock(mutex);
                if (lent || made - given_back == slots.size()) {
                    reader_waits = true;
                    if (!changed.wait(lock, stop, [this] { return may_go_on(); })) {
                        return;
                    }
                    reader_waits = false;
                }
            }
            // No slot the caller holds or has yet to take is written here.
            slot& s = slots[made % slots.size()];
            const bool lends = fill(s);
            end = s.error || s.block.empty();
            const std::lock_guard lock(mutex);
            ++made;
            lent = lends;
            if (caller_waits) {
                changed.notify_all();
            }
        }
    }

    // Puts the next block into `s`; true when it is lent rather than copied.
    bool fill(slot& s) {
        s.error = nullptr;
        try {
            const std::string_view block = reader.read_block();
            if (block.size() > slot_size) {
                s.block = block;
                return true;
            }
            if (!s.bytes) {
                s.bytes.reset(new char[slot_size]);
                ready_for_writing(s.bytes.get(), slot_size);
            }
            std::memcpy(s.bytes.get(), block.data(), block.size());
            s.block = {s.bytes.get(), block.size()};
        } catch (...) {
            s.error = std::current_exception();
            s.block = {};
        }
        return false;
    }
};

block_reader::block_reader(const std::filesystem::path& path, std::size_t block_size)
    : path_(full_path(path)), capacity_(block_size < 2 ? 2 : block_size) {
    buffer_.reset(new char[capacity_]);
    struct stat st {};
    fd_ = open_regular(path, O_RDONLY, path_, st);
    try {
        lock_file(fd_, LOCK_SH, path_);
        settle_unfinished_add(path);
        if (::fstat(fd_, &st) != 0) {
            throw file_error("read", path_, system_reason(errno));
        }
    } catch (...) {
        ::close(fd_);
        throw;
    }
    size_at_open_ = std::min(static_cast<std::uint64_t>(st.st_size), read_limit_);
    size_on_disk_ = static_cast<std::uint64_t>(st.st_blocks) * stat_block_bytes;
    // As much of the buffer as the file will fill.
    ready_for_writing(buffer_.get(),
                      static_cast<std::size_t>(std::min<std::uint64_t>(capacity_, size_on_disk_)));
    if (std::min(size_at_open_, size_on_disk_) >= blocks_worth_reading_ahead * capacity_) {
        try {
            ahead_ = std::make_unique<read_ahead>(*this, capacity_);
        } catch (const std::system_error&) {
            // no thread to be had: each block is read when it is asked for
        } catch (const std::bad_alloc&) {
        }
    }
}

// Settles an unfinished Add with the exclusive lock held on `locked`, a read-only descriptor, by
// way of one that may write to the same file. Whatever stops it leaves the Add for a writer.
static std::string settle_through(int locked, const std::filesystem::path& path,
                                  const std::filesystem::path& shown) {
    descriptor writable{::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK)};
    struct stat st {};
    struct stat mine {};
    if (writable.fd < 0 || ::fstat(writable.fd, &st) != 0 || ::fstat(locked, &mine) != 0 ||
        st.st_dev != mine.st_dev || st.st_ino != mine.st_ino) {
        return {};
    }
    try {
        return add_journal::settle(writable.fd, path, shown);
    } catch (const file_error&) {
        return {};
    }
}

// A journal seen under the shared lock is that of an Add that was cut short: a running one would
// hold the exclusive lock. Settling it needs that lock, which the shared one is turned into when no
// other reader holds one too (turning it gives it up first, so it is taken again either way). A
// reader that cannot settle it reads only what the file held before that Add.
void block_reader::settle_unfinished_add(const std::filesystem::path& path) {
    for (int attempt = 0; attempt < settle_attempts; ++attempt) {
        struct stat journal {};
        if (::lstat(add_journal::path_for(path).c_str(), &journal) != 0) {
            return;
        }
        if (system_calls::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
            notice_ = settle_through(fd_, path, path_);
        } else if (errno != EWOULDBLOCK && errno != EINTR) {
            throw file_error("lock", path_, system_reason(errno));
        }
        lock_file(fd_, LOCK_SH, path_);
    }
    if (const auto size = add_journal::size_before_unfinished(path)) {
        read_limit_ = *size;
    }
}

block_reader::~block_reader() {
    ahead_.reset(); // a read under way ends before the buffer and the descriptor go
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

std::string_view block_reader::next() {
    return ahead_ ? ahead_->next() : read_block();
}

std::string_view block_reader::read_block() {
    // Keep the unfinished line that followed the last block.
    if (handed_ > 0) {
        std::memmove(buffer_.get(), buffer_.get() + handed_, filled_ - handed_);
        filled_ -= handed_;
        handed_ = 0;
    }
    std::size_t scanned = 0; // bytes already known to hold no line end
    for (;;) {
        for (std::size_t i = filled_; i > scanned; --i) {
            const char c = buffer_[i - 1];
            if (c == '\r' || c == '\n') {
                handed_ = i;
                return {buffer_.get(), i};
            }
        }
        scanned = filled_;
        if (at_end_) {
            handed_ = filled_;
            return {buffer_.get(), filled_};
        }
        if (filled_ == capacity_) {
            grow(); // a line longer than a block
        }
        const std::size_t room = static_cast<std::size_t>(
            std::min<std::uint64_t>(capacity_ - filled_, read_limit_ - read_));
        const ssize_t got = room == 0 ? 0 : system_calls::read(fd_, buffer_.get() + filled_, room);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw file_error("read", path_, system_reason(errno));
        }
        if (got == 0) {
            at_end_ = true;
        }
        filled_ += static_cast<std::size_t>(got);
        read_ += static_cast<std::uint64_t>(got);
        if (at_start_) {
            drop_byte_order_mark();
            scanned = 0;
        }
    }
}

// Doubles the buffer, but never past what the file still holds beyond the line: a line of
// gigabytes must not take twice its size.
void block_reader::grow() {
    const std::uint64_t left = size_at_open_ > read_ ? size_at_open_ - read_ : 0;
    // One byte more than is left, so the read that finds the end has room to run.
    const std::uint64_t step = std::max<std::uint64_t>(left + 1, default_block_size);
    const std::size_t bigger =
        capacity_ + static_cast<std::size_t>(std::min<std::uint64_t>(capacity_, step));
    std::unique_ptr<char[]> grown(new char[bigger]);
    std::memcpy(grown.get(), buffer_.get(), filled_);
    buffer_ = std::move(grown);
    capacity_ = bigger;
}

void block_reader::drop_byte_order_mark() {
    const std::string_view held(buffer_.get(), filled_);
    if (held.size() < byte_order_mark.size() && !at_end_ && byte_order_mark.starts_with(held)) {
        return; // too few bytes yet to tell
    }
    at_start_ = false;
    if (held.starts_with(byte_order_mark)) {
        std::memmove(buffer_.get(), buffer_.get() + byte_order_mark.size(),
                     filled_ - byte_order_mark.size());
        filled_ -= byte_order_mark.size();
    }
}

// Opens the file for appending and locks it. An editor may have written a copy and renamed it over
// the path while the lock was awaited; the lock then holds a file nobody will read again, so the
// file at the path is opened anew until the locked one is the one there.
static int locked_for_append(const std::filesystem::path& path,
                             const std::filesystem::path& shown) {
    for (int attempt = 0; attempt < replaced_file_retries; ++attempt) {
        struct stat st {};
        descriptor file{open_regular(path, O_RDWR | O_APPEND | O_CREAT, shown, st)};
        lock_file(file.fd, LOCK_EX, shown);
        struct stat now {};
        if (::fstat(file.fd, &st) != 0) {
            throw file_error("append to", shown, system_reason(errno));
        }
        if (::stat(path.c_str(), &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino) {
            const int fd = file.fd;
            file.fd = -1;
            return fd;
        }
    }
    throw file_error("append to", shown, "it is replaced by another file again and again");
}

// Whether `path` still names the file open as `fd`: a program that renames its copy of the table
// over the path while a record goes in would otherwise lose the record without a word.
static bool still_at_path(int fd, const std::filesystem::path& path) {
    struct stat open_file {};
    struct stat at_path {};
    return ::fstat(fd, &open_file) == 0 && ::stat(path.c_str(), &at_path) == 0 &&
           open_file.st_dev == at_path.st_dev && open_file.st_ino == at_path.st_ino;
}

namespace {

// Whether the file's last line has no line end, so that a record must not continue it: a file
// that holds nothing, or only a UTF-8 byte-order mark, has no line to close.
bool ends_in_open_line(int fd, off_t size, const std::filesystem::path& shown) {
    constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
    char tail[byte_order_mark.size()] = {};
    const off_t look = std::min<off_t>(size, off_t(byte_order_mark.size()));
    if (look == 0) {
        return false;
    }
    if (::pread(fd, tail, std::size_t(look), size - look) != look) {
        throw file_error("read", shown, system_reason(errno));
    }
    if (size == off_t(byte_order_mark.size()) && std::string_view(tail, 3) == byte_order_mark) {
        return false;
    }
    const char last = tail[look - 1];
    return last != '\r' && last != '\n';
}

} // namespace

appended append_record(const std::filesystem::path& path, std::string_view record) {
    const std::filesystem::path shown = full_path(path);
    if (record.size() > whole_append_limit) {
        throw file_error("append to", shown,
                         "the record is longer than " + std::to_string(whole_append_limit) +
                             " bytes");
    }
    // A file-size limit must fail the write, not kill the program half way through it.
    std::signal(SIGXFSZ, SIG_IGN);

    descriptor file{locked_for_append(path, shown)};
    std::string notice = add_journal::settle(file.fd, path, shown);
    struct stat st {};
    if (::fstat(file.fd, &st) != 0) {
        throw file_error("append to", shown, system_reason(errno));
    }
    const off_t old_size = st.st_size;

    std::string bytes;
    if (ends_in_open_line(file.fd, old_size, shown)) {
        bytes = "\r\n"; // someone else's last line is closed first
    }
    bytes += record;
    add_journal::begin(path, static_cast<std::uint64_t>(old_size), bytes);

    auto fail = [&](int err, const char* action) {
        // Cut the file back so it is exactly what it was before; the journal stays for the next
        // one to take the lock if even that fails.
        if (::ftruncate(file.fd, old_size) == 0 && system_calls::fsync(file.fd) == 0) {
            add_journal::finish(path);
        }
        throw file_error(action, shown, system_reason(err));
    };
    // One write normally takes the whole record. When the disk fills or the file-size limit is
    // reached part way, the next write reports the system's reason for it.
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t wrote =
            system_calls::write(file.fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail(errno, "append to");
        }
        if (wrote == 0) {
            fail(ENOSPC, "append to");
        }
        done += static_cast<std::size_t>(wrote);
    }
    if (system_calls::fsync(file.fd) != 0) {
        fail(errno, "save");
    }
    // The record is whole in the file that was locked; the journal, beside the path, is done with
    // whichever file the path names now.
    add_journal::finish(path);
    if (!still_at_path(file.fd, path)) {
        throw file_error::told(shown, "replaced",
                               shown.string() +
                                   " was replaced by another program while the record was being "
                                   "added; the record went into the old file. Add it again.");
    }
    return {std::move(bytes), std::move(notice)};
}

bool cut_tail(const std::filesystem::path& path, std::string_view tail) {
    const std::filesystem::path shown = full_path(path);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) { // a table that is gone is not made again
        throw file_error("open", shown, system_reason(errno));
    }
    descriptor file{locked_for_append(path, shown)};
    // An Add cut short is settled first, as every writer does; what that did shows in whether the
    // tail is still the one asked for.
    (void)add_journal::settle(file.fd, path, shown);
    if (::fstat(file.fd, &st) != 0) {
        throw file_error("read", shown, system_reason(errno));
    }
    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (size < tail.size()) {
        return false;
    }
    const auto start = static_cast<off_t>(size - tail.size());
    std::string held(tail.size(), '\0');
    for (std::size_t done = 0; done < held.size();) {
        const ssize_t got = ::pread(file.fd, held.data() + done, held.size() - done,
                                    start + static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            throw file_error("read", shown, got < 0 ? system_reason(errno) : "it became shorter");
        }
        done += static_cast<std::size_t>(got);
    }
    if (held != tail) {
        return false;
    }
    if (::ftruncate(file.fd, start) != 0 || system_calls::fsync(file.fd) != 0) {
        throw file_error("cut back", shown, system_reason(errno));
    }
    return true;
}

} // namespace platform
