#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shared/requests/settings_bridge_hooks.h"

namespace vorlamen::settings {

// The browser of a paired extension. Fixed numbers: never renumber.
enum class ExtensionBrowser : std::uint8_t { Other = 0, Brave = 1, Edge = 2, Arc = 3 };

// A Unix time as seconds and nanoseconds.
struct PairedAt {
    std::int64_t seconds = 0;
    std::uint32_t nanos = 0;
    bool operator==(const PairedAt&) const = default;
};

// One connected extension as the AutoFill page lists it. The client name is never kept.
struct ExtensionRow {
    std::string pairing_id;
    PairedAt paired_at;
    ExtensionBrowser browser = ExtensionBrowser::Other;
    bool operator==(const ExtensionRow&) const = default;
};

// The last instant a pairing may carry: 9999-12-30 22:00:00 UTC, in milliseconds.
inline constexpr std::int64_t latest_pairing_ms = 253402207200000;

// The browser named inside `client` once lower-cased (full Unicode case mapping): "brave",
// else "edge", else "arc", else any other.
[[nodiscard]] ExtensionBrowser extension_browser(std::string_view client);

// The rows of `pairings`, in their order; a pairing later than `latest_pairing_ms` gets none.
[[nodiscard]] std::vector<ExtensionRow> extension_rows(std::span<const PairingRow> pairings);

}  // namespace vorlamen::settings
