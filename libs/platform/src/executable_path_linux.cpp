/*
 * Finds the running program's own path through /proc/self/exe on first use and keeps the result, a
 * failure included, for later calls.
 */
#include "platform/executable_path.h"

#include <unistd.h>

#include <string>

namespace vorlamen::platform {
namespace {

std::optional<std::filesystem::path> read_executable_path() {
    std::string buffer(256, '\0');
    while (true) {
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) {
            return std::nullopt;
        }
        // readlink cuts a long path without an error, so a full buffer may hold only part of it.
        // The size doubles from 256 up to 65536 before giving up.
        if (static_cast<std::size_t>(n) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(n));
            return std::filesystem::path(std::move(buffer));
        }
        if (buffer.size() >= 65536) {
            return std::nullopt;
        }
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace

const std::optional<std::filesystem::path>& executable_path() {
    static const std::optional<std::filesystem::path> path = read_executable_path();
    return path;
}

}  // namespace vorlamen::platform
