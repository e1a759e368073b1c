#pragma once

// The distribution the program runs on, from os-release(5).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vorlamen::platform {

inline constexpr std::size_t max_os_release_bytes = 64 * 1024;

struct OsRelease {
    std::optional<std::string> id;          // "debian"
    std::optional<std::string> version_id;  // "12"
    bool operator==(const OsRelease&) const = default;
};

// `ID` and `VERSION_ID` of an os-release text, one pair of quotes removed, each kept only when
// it is 1 to 32 bytes of [A-Za-z0-9._-]. The last assignment of a key counts.
[[nodiscard]] OsRelease read_os_release(std::string_view text);

// /etc/os-release, else /usr/lib/os-release, read up to `max_os_release_bytes`; empty when
// neither reads.
[[nodiscard]] OsRelease system_os_release();

// The operating system as one text: "debian 12" from os-release (the id alone without a
// version), else the first run of digits and dots holding two dots in `kernel_release`
// ("6.1.0-18-amd64" gives "6.1.0"), unless that run has an empty part ("6..1", ".6.1", "6.1.");
// none without either.
[[nodiscard]] std::optional<std::string> os_text(const OsRelease& release,
                                                 std::string_view kernel_release);

}  // namespace vorlamen::platform
