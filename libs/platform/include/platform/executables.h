#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace vorlamen::platform {

// The folders a PATH value names, in order: only absolute entries, each once. Empty and relative
// entries are left out, as they would start whatever lies in the current folder. Nothing for no
// value.
[[nodiscard]] std::vector<std::filesystem::path> executable_folders(
    std::optional<std::string_view> path_value);
// `executable_folders` of this process's PATH.
[[nodiscard]] std::vector<std::filesystem::path> executable_folders();

// The first of `folders` holding one of `names` (tried in order within each folder) as a file
// that resolves to a regular file this process may execute. The path keeps the folder's form
// (a link is not resolved). A name holding "/" or empty, or a candidate longer than PATH_MAX,
// is never found.
[[nodiscard]] std::optional<std::filesystem::path> find_executable(
    std::span<const std::string_view> names, std::span<const std::filesystem::path> folders);
// The same for one name.
[[nodiscard]] std::optional<std::filesystem::path> find_executable(
    std::string_view name, std::span<const std::filesystem::path> folders);

}  // namespace vorlamen::platform
