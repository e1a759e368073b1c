/*
 * Takes an exclusive flock on a file without waiting and ties it to a FileLock, which owns the
 * descriptor and so holds the lock for as long as it lives.
 */
#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace vorlamen::platform {

// A descriptor of -1 marks an object that owns nothing, so the lock is released once, by its last
// owner.
FileLock::FileLock(FileLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

FileLock::~FileLock() {
    if (fd_ >= 0) {
        ::close(fd_);  // releases the lock
    }
}

// An empty optional means that someone else holds the lock; an error means that it could not be
// tried. The file is created when absent and stays there after the release.
std::expected<std::optional<FileLock>, std::error_code> try_lock_file(
    const std::filesystem::path& path) noexcept {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        return std::unexpected(std::error_code(errno, std::generic_category()));
    }
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved before close, which may change errno.
        const int error = errno;
        if (error == EINTR) {
            continue;
        }
        ::close(fd);
        if (error == EWOULDBLOCK) {
            return std::optional<FileLock>();
        }
        return std::unexpected(std::error_code(error, std::generic_category()));
    }
    return std::optional<FileLock>(FileLock(fd));
}

}  // namespace vorlamen::platform
