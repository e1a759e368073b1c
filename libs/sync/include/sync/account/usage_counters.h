#pragma once

// usage.json: for each item id (UUID text) a list of signed 64-bit numbers.

#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "vault/base/transcript.h"

namespace vorlamen::sync {

using UsageCounters = std::map<vault::IdBytes, std::vector<std::int64_t>>;

// The map that is the whole of `text`: one object whose keys are item ids in UUID text (none
// twice) and whose values are arrays of integers in the signed 64-bit range; only white space
// after it. Nothing for anything else.
[[nodiscard]] std::optional<UsageCounters> read_usage_counters(std::string_view text);

}  // namespace vorlamen::sync
