#include "platform/sequential_file.h"
#include "platform/system_calls.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace system_calls {
ssize_t (*read)(int, void*, size_t) = ::read;
ssize_t (*write)(int, const void*, size_t) = ::write;
int (*fsync)(int) = ::fsync;

void restore() {
    read = ::read;
    write = ::write;
    fsync = ::fsync;
}
} // namespace system_calls

namespace {

std::string system_reason(int err) {
    return std::generic_category().message(err);
}

constexpr const char* not_regular = "it is not a regular file (a directory, a device or a pipe)";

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

file_error::file_error(std::string action, std::filesystem::path path, std::string reason)
    : std::runtime_error("Could not " + action + " " + path.string() + ": " + reason + "."),
      path_(std::move(path)), reason_(std::move(reason)) {}

std::filesystem::path full_path(const std::filesystem::path& path) {
    std::error_code ec;
    auto absolute = std::filesystem::absolute(path, ec);
    return ec ? path : absolute;
}

block_reader::block_reader(const std::filesystem::path& path, std::size_t block_size)
    : path_(full_path(path)), buffer_(block_size < 2 ? 2 : block_size) {
    struct stat st {};
    fd_ = open_regular(path, O_RDONLY, path_, st);
    size_at_open_ = static_cast<std::uint64_t>(st.st_size);
}

block_reader::~block_reader() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

std::string_view block_reader::next() {
    // Keep the unfinished line that followed the last block.
    if (handed_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + handed_, filled_ - handed_);
        filled_ -= handed_;
        handed_ = 0;
    }
    std::size_t scanned = 0; // bytes already known to hold no line end
    for (;;) {
        for (std::size_t i = filled_; i > scanned; --i) {
            const char c = buffer_[i - 1];
            if (c == '\r' || c == '\n') {
                handed_ = i;
                return {buffer_.data(), i};
            }
        }
        scanned = filled_;
        if (at_end_) {
            handed_ = filled_;
            return {buffer_.data(), filled_};
        }
        if (filled_ == buffer_.size()) {
            buffer_.resize(buffer_.size() * 2); // a line longer than a block
        }
        const ssize_t got =
            system_calls::read(fd_, buffer_.data() + filled_, buffer_.size() - filled_);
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
    }
}

void append_record(const std::filesystem::path& path, std::string_view record) {
    const std::filesystem::path shown = full_path(path);
    // A file-size limit must fail the write, not kill the program half way through it.
    std::signal(SIGXFSZ, SIG_IGN);

    struct stat st {};
    descriptor file{open_regular(path, O_RDWR | O_APPEND | O_CREAT, shown, st)};
    // The lock makes the look at the last byte, the write and any cut-back one step against
    // another copy of the program appending at the same time.
    while (::flock(file.fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            throw file_error("lock", shown, system_reason(errno));
        }
    }
    if (::fstat(file.fd, &st) != 0) {
        throw file_error("append to", shown, system_reason(errno));
    }
    const off_t old_size = st.st_size;

    std::string bytes;
    bytes.reserve(record.size() + 2);
    if (old_size > 0) {
        char last = 0;
        if (::pread(file.fd, &last, 1, old_size - 1) != 1) {
            throw file_error("read", shown, system_reason(errno));
        }
        if (last != '\r' && last != '\n') {
            bytes += "\r\n";
        }
    }
    bytes += record;

    auto fail = [&](int err, const char* action) {
        // Cut the file back so it is exactly what it was before.
        if (::ftruncate(file.fd, old_size) == 0) {
            (void)system_calls::fsync(file.fd);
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
}

} // namespace platform
