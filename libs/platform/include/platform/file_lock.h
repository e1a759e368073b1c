#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <system_error>

namespace vorlamen::platform {

// An exclusive advisory lock (flock) on a file, held while this object lives. The descriptor is
// close-on-exec, so a program started from here does not inherit the lock.
class FileLock {
  public:
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock();

  private:
    friend std::expected<std::optional<FileLock>, std::error_code> try_lock_file(
        const std::filesystem::path&) noexcept;
    explicit FileLock(int fd) noexcept : fd_(fd) {}
    int fd_ = -1;
};

// Opens `path` (created with mode 0600 when missing, never truncated or written) and tries the
// lock without waiting. Gives the lock, none when another open file holds it (the file is closed
// again), or the error of opening or locking.
[[nodiscard]] std::expected<std::optional<FileLock>, std::error_code> try_lock_file(
    const std::filesystem::path& path) noexcept;

}  // namespace vorlamen::platform
