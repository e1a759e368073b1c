#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace vorlamen::settings {

// One pairing as the browser bridge lists it, copied field for field so that the settings
// window links no bridge library. `client` is the name the extension chose; `created_at_ms`
// comes from the pairings file and is saturated by the bridge.
struct PairingRow {
    std::string id;
    std::string client;
    std::int64_t created_at_ms = 0;
};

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

// The bridge's side of the settings window: slots the bridge fills when it starts, each empty
// until then (an empty slot lists nothing, tells nothing and removes nothing). A global.
struct SettingsBridgeHooks {
    // The stored pairings, in their order.
    std::function<std::vector<PairingRow>()> pairings;
    // The new submit-after-fill value, after it was saved; the bridge tells the extensions when
    // it differs from the value it holds.
    std::function<void(bool)> set_submit_after_fill;
    // Removes the pairing `id` and saves the pairings: the save's error, none on success.
    std::function<std::error_code(std::string_view id)> revoke_pairing;
};

}  // namespace vorlamen::settings
