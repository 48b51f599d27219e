#include "platform/file_error.h"

#include <system_error>
#include <utility>

namespace platform {

std::string system_reason(int err) {
    return std::generic_category().message(err);
}

file_error::file_error(std::string action, std::filesystem::path path, std::string reason)
    : std::runtime_error("Could not " + action + " " + path.string() + ": " + reason + "."),
      path_(std::move(path)), reason_(std::move(reason)) {}

file_error::file_error(std::filesystem::path path, std::string reason, const std::string& message)
    : std::runtime_error(message), path_(std::move(path)), reason_(std::move(reason)) {}

file_error file_error::told(std::filesystem::path path, std::string reason, std::string message) {
    return file_error(std::move(path), std::move(reason), message);
}

std::filesystem::path full_path(const std::filesystem::path& path) {
    std::error_code ec;
    auto absolute = std::filesystem::absolute(path, ec);
    return ec ? path : absolute;
}

} // namespace platform
