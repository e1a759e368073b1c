#include "vault_file.h"

#include <fcntl.h>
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
        return std::unexpected(VaultErrorKind::NotAVault);
    }
    const std::uint8_t* id = header.data() + application_id_offset;
    const std::uint32_t application_id = (std::uint32_t{id[0]} << 24) |
                                         (std::uint32_t{id[1]} << 16) |
                                         (std::uint32_t{id[2]} << 8) | std::uint32_t{id[3]};
    if (application_id != static_cast<std::uint32_t>(vault_application_id)) {
        return std::unexpected(VaultErrorKind::NotAVault);
    }
    return {};
}

}  // namespace vorlamen::vault::store
