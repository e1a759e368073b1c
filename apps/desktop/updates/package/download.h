#pragma once

// Turning a chosen release into bytes the program trusts: the download, bounded in size and
// kept in memory, the minisign check against the built-in key, and the check that the signature
// was made for a package of exactly this version. Only then are the bytes installed.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "updates/package/install_update.h"
#include "updates/package/release_feed.h"

namespace vorlamen::updates {

inline constexpr std::uint64_t max_package_bytes = 314572800;

struct DownloadLimits {
    std::uint64_t max_package_bytes = updates::max_package_bytes;
};

// The name after the first tab-separated field of `trusted_comment` that begins "file:"; none
// when no field does.
[[nodiscard]] std::optional<std::string_view> signed_file_name(
    std::string_view trusted_comment) noexcept;

// Whether `bytes` are the package of `version`: `public_key` and `signature` are minisign files
// in standard base64 (surrounding white space allowed). Errors, in the order checked:
// "unreadable signature" (not base64 of UTF-8), the verifier's message for a malformed key or
// signature, "the update's signature doesn't match: " + the verifier's message, "the update's
// signature names no file", "the update is signed as <name>, not as version <version>".
[[nodiscard]] std::expected<void, std::string> check_package(std::string_view public_key,
                                                             std::string_view signature,
                                                             std::string_view version,
                                                             std::span<const std::uint8_t> bytes);

// Downloads `release.url` into memory (900 s, at most `limits.max_package_bytes`: "the update is
// too big to be one" when announced or read past it; the client's text on other failures) and
// checks it with `check_package` against `source.public_key`. The verified bytes; nothing is
// written anywhere. Blocks.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> fetch_verified_package(
    const Release& release, const UpdateSource& source, DownloadLimits limits = {});

// `fetch_verified_package`, then `install_update` of the bytes into `app_folder`; the first
// error text. The folder is untouched unless the package verified. Blocks.
[[nodiscard]] std::expected<void, std::string> download_and_verify(
    const Release& release, const std::filesystem::path& app_folder, const UpdateSource& source,
    DownloadLimits limits = {});

}  // namespace vorlamen::updates
