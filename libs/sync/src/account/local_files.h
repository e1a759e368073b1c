#pragma once

// The account service's small local files: read whole with a size bound, removed when present.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace vorlamen::sync::detail {

// device.json, quick-unlock.json and usage.json are far below this; a larger file is not ours.
inline constexpr std::size_t max_local_file_bytes = std::size_t{4} << 20;

// The whole file, or nothing when it is missing, unreadable or larger than the bound.
[[nodiscard]] std::optional<std::string> read_small_file(const std::filesystem::path& path);

// Deletes `path`; a missing file is success.
[[nodiscard]] std::expected<void, std::error_code> remove_if_present(
    const std::filesystem::path& path);

}  // namespace vorlamen::sync::detail
