/*
 * Replaces files by writing and syncing a temporary one, renaming it over the target and syncing
 * the folder, so a reader sees the old contents or the new ones whole. It also creates a file,
 * reads the start of one, and moves one without overwriting. Failures are returned as errno
 * values.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <stdio.h>  // renameat2, RENAME_NOREPLACE
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace vorlamen::platform {
namespace {

// Must be called right after the failed call, before another one changes errno.
std::error_code last_error() {
    return {errno, std::generic_category()};
}

// Closes on scope exit; the first close failure of a written file is reported by `close_now`.
class Fd {
  public:
    // Accepts the -1 of a failed open; the caller checks get() before using it.
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int get() const { return fd_; }
    bool close_now() {
        int fd = fd_;
        // Cleared before the close, so the destructor does not close the same number again, which
        // may by then belong to another file.
        fd_ = -1;
        return ::close(fd) == 0;
    }

  private:
    int fd_;
};

// One write may take fewer bytes than asked, so the loop goes on from where it stopped.
std::expected<void, std::error_code> write_all(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::unexpected(last_error());
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return {};
}

// Makes a rename in the folder last through a power loss. An empty folder comes from a bare file
// name and means the current one.
std::expected<void, std::error_code> sync_folder(const std::filesystem::path& folder) {
    Fd dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) {
        return std::unexpected(last_error());
    }
    if (::fsync(dir.get()) != 0) {
        return std::unexpected(last_error());
    }
    return {};
}

}  // namespace

// Replaces the extension: settings.json gives settings.tmp in the same folder, which keeps the
// rename on one file system. Targets that differ only in extension share this name, so they must
// not be written at the same time.
std::filesystem::path temporary_path_for(const std::filesystem::path& target) {
    std::filesystem::path temporary = target;
    temporary.replace_extension("tmp");
    return temporary;
}

std::expected<void, std::error_code> write_file_replacing(
    const std::filesystem::path& target, std::span<const std::uint8_t> contents) noexcept {
    try {
        const std::filesystem::path temporary = temporary_path_for(target);
        Fd file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        if (file.get() < 0) {
            return std::unexpected(last_error());
        }
        // An existing temporary file keeps its old mode through O_CREAT; the data must stay
        // private.
        if (::fchmod(file.get(), 0600) != 0) {
            return std::unexpected(last_error());
        }
        if (auto written = write_all(file.get(), contents.data(), contents.size()); !written) {
            return written;
        }
        // The data must reach the disk before the rename, or a power loss could leave the target's
        // name on an incomplete file.
        if (::fsync(file.get()) != 0) {
            return std::unexpected(last_error());
        }
        // Closed before the rename, because a close can still report a failed write, and the old
        // target is untouched until then.
        if (!file.close_now()) {
            return std::unexpected(last_error());
        }
        if (::rename(temporary.c_str(), target.c_str()) != 0) {
            return std::unexpected(last_error());
        }
        // An error from here comes after the rename, so the target already has the new contents.
        return sync_folder(target.parent_path());
    } catch (const std::bad_alloc&) {
        return std::unexpected(std::make_error_code(std::errc::not_enough_memory));
    }
}

std::expected<void, std::error_code> write_file_replacing(const std::filesystem::path& target,
                                                          std::string_view contents) noexcept {
    return write_file_replacing(
        target, std::span(reinterpret_cast<const std::uint8_t*>(contents.data()), contents.size()));
}

// Each call has its own temporary file, so concurrent writers of one target do not mix their data;
// the last rename wins.
std::expected<void, std::error_code> write_file_via_unique_temporary(
    const std::filesystem::path& target, std::span<const std::uint8_t> contents) noexcept {
    try {
        const std::filesystem::path folder = target.parent_path();
        // Target a.json gives .a.json.XXXXXX. mkostemp replaces the X's in place, so name then
        // holds the real path for the rename and the unlink.
        std::string name = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
        // mkostemp opens with O_CREAT | O_EXCL and mode 0600.
        Fd file(::mkostemp(name.data(), O_CLOEXEC));
        if (file.get() < 0) {
            return std::unexpected(last_error());
        }
        // The name is not used again, so a leftover would stay for good; each failure up to the
        // rename removes it. The error is taken as an argument, before unlink can change errno.
        const auto fail = [&](std::error_code error) -> std::expected<void, std::error_code> {
            ::unlink(name.c_str());
            return std::unexpected(error);
        };
        if (auto written = write_all(file.get(), contents.data(), contents.size()); !written) {
            return fail(written.error());
        }
        if (::fsync(file.get()) != 0) {
            return fail(last_error());
        }
        if (!file.close_now()) {
            return fail(last_error());
        }
        if (::rename(name.c_str(), target.c_str()) != 0) {
            return fail(last_error());
        }
        return sync_folder(folder);
    } catch (const std::bad_alloc&) {
        return std::unexpected(std::make_error_code(std::errc::not_enough_memory));
    }
}

// O_EXCL makes an existing path an error, so success means that this call created the file.
std::expected<void, std::error_code> create_new_file(const std::filesystem::path& path) noexcept {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        return std::unexpected(last_error());
    }
    ::close(fd);
    return {};
}

// Returns how many bytes were read, less than the size of out when the file is shorter. O_NONBLOCK
// keeps a FIFO from blocking the open.
std::expected<std::size_t, std::error_code> read_file_start(const std::filesystem::path& path,
                                                            std::span<std::uint8_t> out) noexcept {
    const Fd file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0) {
        return std::unexpected(last_error());
    }
    std::size_t got = 0;
    while (got < out.size()) {
        const ssize_t n = ::read(file.get(), out.data() + got, out.size() - got);
        // EAGAIN means that nothing is available now, which ends the read like the end of the file
        // instead of failing.
        if (n == 0 || (n < 0 && errno == EAGAIN)) {
            break;
        }
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::unexpected(last_error());
        }
        got += static_cast<std::size_t>(n);
    }
    return got;
}

std::expected<void, std::error_code> move_file_without_replacing(
    const std::filesystem::path& from, const std::filesystem::path& to) noexcept {
    {
        // The contents are synced before the new name appears. The block closes the descriptor
        // ahead of the rename.
        const Fd file(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
        if (file.get() < 0 || ::fsync(file.get()) != 0) {
            return std::unexpected(last_error());
        }
    }
    // The kernel checks and renames in one step, so a file that appears at the new path meanwhile
    // is not overwritten; the call fails with EEXIST instead.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
        return std::unexpected(last_error());
    }
    return sync_folder(to.parent_path());
}

}  // namespace vorlamen::platform
