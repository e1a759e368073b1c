#pragma once

// What the settings window asks of the browser bridge, in plain values so that the settings
// window links no bridge library: the bridge fills the `SettingsBridgeHooks` global.

#include <cstdint>
#include <functional>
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
