#pragma once

#include <cstdint>
#include <optional>
#include <utility>

namespace vorlamen::icons {

// The app-wide global of the icon fetcher's progress: (done, total) while it scans, fetches or
// copies, absent while it is idle. Set only when the value changes.
struct IconProgress {
    std::optional<std::pair<std::uint64_t, std::uint64_t>> value;
    friend bool operator==(const IconProgress&, const IconProgress&) = default;
};

}  // namespace vorlamen::icons
