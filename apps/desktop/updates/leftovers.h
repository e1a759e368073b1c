#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace vorlamen {

// An update replaces the program's files in their folder while it runs. It stages its work in
// folders named ".vorlamen-update-<anything>" and keeps each replaced file as
// "<name>.vorlamen-old" or "<name>.vorlamen-old-<digits>".
inline constexpr std::string_view update_work_prefix = ".vorlamen-update-";
inline constexpr std::string_view old_copy_marker = ".vorlamen-old";

// The name an old copy belongs to: the text before the last ".vorlamen-old" when that text is
// not empty and what follows is nothing or "-" and one or more ASCII digits; none otherwise.
[[nodiscard]] std::optional<std::string_view> old_copy_base_name(std::string_view name) noexcept;

// Tidies `folder` after an update: removes work folders (an entry that is a folder itself, not a
// link to one) with their contents, deletes old copies whose file is there, and moves an old copy
// back to its name when nothing bears that name. Links are never followed, names that are not
// UTF-8 are skipped, and a listing error part-way ends the walk. Every failure is ignored: what
// stays is tidied on the next run.
void remove_update_leftovers(const std::filesystem::path& folder) noexcept;

}  // namespace vorlamen
