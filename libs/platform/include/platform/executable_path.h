#pragma once

#include <filesystem>
#include <optional>

namespace vorlamen::platform {

// The path of the running program (/proc/self/exe), read once per run; none when the system
// does not give it.
[[nodiscard]] const std::optional<std::filesystem::path>& executable_path();

}  // namespace vorlamen::platform
