#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string_view>

namespace vorlamen::shell {

// The native host, which must sit beside a program that updates itself.
inline constexpr std::string_view native_host_file_name = "vorlamen-native-host";

// Whether the folder of `program` (the program's own path; none when unknown) can take updates:
// the path has a folder and a file name, the name's stem (before its last "."; the whole name
// with no "." or only a leading one) is "vorlamen" in any letter case, the name is UTF-8, the
// native host is a file (not a folder or a link) beside it, and a probe folder
// ".vorlamen-update-<pid>" can be made there. A leftover of the probe's name is removed first
// (a link as the link itself, never followed); the probe is removed again. The folder when every
// condition holds; none otherwise. Never fails otherwise.
[[nodiscard]] std::optional<std::filesystem::path> update_folder(
    const std::optional<std::filesystem::path>& program, pid_t pid);

// Whether `name` has the program's stem by the rule above.
[[nodiscard]] bool has_program_stem(std::string_view name) noexcept;

}  // namespace vorlamen::shell
