#pragma once

// usage.json: for each item id (UUID text) a list of signed 64-bit numbers.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "vault/base/transcript.h"

namespace vorlamen::sync {

using UsageCounters = std::map<vault::IdBytes, std::vector<std::int64_t>>;

// The map that is the whole of `text`: one object whose keys are item ids in UUID text (none
// twice) and whose values are arrays of integers in the signed 64-bit range; only white space
// after it. Nothing for anything else.
[[nodiscard]] std::optional<UsageCounters> read_usage_counters(std::string_view text);

// How many uses of one item are kept, the newest.
inline constexpr std::size_t usage_times_kept = 10;

// The compact JSON text of `counters`: one object of lower-case hyphenated ids to integer arrays,
// in the map's order, without white space. Any map is written whole.
[[nodiscard]] std::string usage_file_text(const UsageCounters& counters);

// Writes `usage_file_text` of `counters` to `path` after creating its folder: a temporary name,
// flushed, renamed over the old file (mode 0600). The first failure; the old file is then left
// exactly as it was.
[[nodiscard]] std::expected<void, std::error_code> write_usage_file(
    const std::filesystem::path& path, const UsageCounters& counters);

}  // namespace vorlamen::sync
