#include "vault_file.h"

#include <fcntl.h>
#include <stdio.h>  // renameat2, RENAME_NOREPLACE
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <system_error>

#include "vault/store/schema.h"

namespace vorlamen::vault::store {
namespace {

constexpr char sqlite_magic[] = "SQLite format 3";  // 15 letters and the NUL: 16 bytes

VaultError os_error() {
    return VaultError(std::error_code(errno, std::generic_category()));
}

// Closes on scope exit.
class Fd {
  public:
    explicit Fd(int fd) noexcept : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    [[nodiscard]] int get() const noexcept { return fd_; }

  private:
    int fd_;
};

std::expected<void, VaultError> sync(const char* path, int flags) {
    const Fd file(::open(path, flags | O_CLOEXEC));
    if (file.get() < 0 || ::fsync(file.get()) != 0) {
        return std::unexpected(os_error());
    }
    return {};
}

std::expected<void, VaultError> remove_if_present(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::remove(path, error);
    if (error) {
        return std::unexpected(VaultError(error));
    }
    return {};
}

}  // namespace

std::expected<void, VaultError> check_vault_header(const std::filesystem::path& path) {
    // Non-blocking, so a FIFO put at the path reads as empty instead of waiting for a writer.
    const Fd file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0) {
        return std::unexpected(os_error());
    }
    std::array<std::uint8_t, header_bytes> header{};
    std::size_t got = 0;
    while (got < header.size()) {
        const ssize_t n = ::read(file.get(), header.data() + got, header.size() - got);
        if (n == 0 || (n < 0 && errno == EAGAIN)) {
            break;
        }
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::unexpected(os_error());
        }
        got += static_cast<std::size_t>(n);
    }
    if (got < header.size() || std::memcmp(header.data(), sqlite_magic, sizeof sqlite_magic) != 0) {
        return std::unexpected(VaultError(VaultErrorKind::NotAVault));
    }
    const std::uint8_t* id = header.data() + application_id_offset;
    const std::uint32_t application_id = (std::uint32_t{id[0]} << 24) |
                                         (std::uint32_t{id[1]} << 16) |
                                         (std::uint32_t{id[2]} << 8) | std::uint32_t{id[3]};
    if (application_id != static_cast<std::uint32_t>(vault_application_id)) {
        return std::unexpected(VaultError(VaultErrorKind::NotAVault));
    }
    return {};
}

std::array<std::filesystem::path, 3> side_files(const std::filesystem::path& database) {
    const std::string name = database.string();
    return {name + "-journal", name + "-wal", name + "-shm"};
}

std::expected<void, VaultError> remove_side_files(const std::filesystem::path& database) {
    for (const std::filesystem::path& side : side_files(database)) {
        if (auto removed = remove_if_present(side); !removed) {
            return removed;
        }
    }
    return {};
}

std::expected<void, VaultError> remove_with_side_files(const std::filesystem::path& database) {
    if (auto removed = remove_if_present(database); !removed) {
        return removed;
    }
    return remove_side_files(database);
}

std::expected<void, VaultError> move_into_place(const std::filesystem::path& from,
                                                const std::filesystem::path& to) {
    if (auto synced = sync(from.c_str(), O_RDONLY); !synced) {
        return synced;
    }
    // RENAME_NOREPLACE: a vault (or anything else) that appeared at `to` meanwhile is never
    // replaced; the check and the rename are one step.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
        if (errno == EEXIST) {
            return std::unexpected(VaultError(VaultErrorKind::AlreadyExists));
        }
        return std::unexpected(os_error());
    }
    const std::filesystem::path folder = to.parent_path();
    return sync(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
}

}  // namespace vorlamen::vault::store
