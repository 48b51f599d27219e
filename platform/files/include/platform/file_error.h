#pragma once
// A failure of the file layer as the user should read it: what could not be done, the full path,
// and the system's reason. Thrown by the file layer and told by whoever shows the program.

#include <filesystem>
#include <stdexcept>
#include <string>

namespace platform {

class file_error : public std::runtime_error {
  public:
    // `action` reads like "open ... for reading"; what() is "Could not <action> <path>: <reason>."
    file_error(std::string action, std::filesystem::path path, std::string reason);

    // A failure that the whole of `message` tells, naming `path` itself.
    static file_error told(std::filesystem::path path, std::string reason, std::string message);

    const std::filesystem::path& path() const { return path_; }
    const std::string& reason() const { return reason_; }

  private:
    file_error(std::filesystem::path path, std::string reason, const std::string& message);

    std::filesystem::path path_;
    std::string reason_;
};

// The system's reason for the error number `err`, as a failure tells it.
std::string system_reason(int err);

// The path as the user should see it: absolute, against the working directory of this moment.
std::filesystem::path full_path(const std::filesystem::path& path);

} // namespace platform
