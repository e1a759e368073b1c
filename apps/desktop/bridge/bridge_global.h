#pragma once

// The `Bridge` global: what the main thread last told the connected extensions, beside the
// bridge's shared state and the handler state the connection threads read; and the observers
// that keep both current. The handler state is always written first.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bridge/handler_state.h"
#include "bridge/listener.h"
#include "bridge/vault_state.h"
#include "framework/app_context.h"

namespace vorlamen::desktop_bridge {

class BroadcastWorker;

// The page an extension last asked the application to show, and the pairing that asked.
struct PageSource {
    std::string pairing_id;
    std::string url;
};

struct Bridge {
    std::vector<std::string> shortcut;
    std::shared_ptr<bridge::BridgeShared> shared;
    std::shared_ptr<bridge::HandlerState> handler_state;
    bool theme_light = true;
    bool submit_after_fill = true;
    bridge::VaultState status = bridge::VaultState::Missing;
    // The "bridge-notify" thread every broadcast goes through.
    std::shared_ptr<BroadcastWorker> notify;
    std::optional<PageSource> page_source;
};

// The global shortcut's key labels for the extensions: the held modifiers in the order "Ctrl",
// "Alt", "Shift", "Super", then the key's cap; the default combination's labels without a
// `Shortcuts` global; none when the shortcut is off or `supported` is false (so an extension
// never offers a shortcut that cannot fire).
[[nodiscard]] std::vector<std::string> shortcut_key_labels(const framework::AppGlobals& globals,
                                                           bool supported);
// With this desktop's `global_shortcuts_supported`.
[[nodiscard]] std::vector<std::string> shortcut_key_labels(const framework::AppGlobals& globals);

// Unlocked while `Session` holds a vault; else locked when the account service finds the vault
// and the device secrets on this device; else missing.
[[nodiscard]] bridge::VaultState vault_state_now(const framework::AppGlobals& globals);

// Whether the UI theme is light (the kit's active theme is not dark).
[[nodiscard]] bool theme_is_light(const framework::AppGlobals& globals);

// Installs `Bridge` with the status of `vault_state_now`, the labels, the theme and
// `submit_after_fill` and its "bridge-notify" thread (start-up stops when it cannot be made),
// observes `Session`, `Shortcuts` and the kit's theme for the rest of the run, and fills the
// popup hand-off and the settings window's bridge slots. Sends nothing.
void install_bridge_global(framework::AppContext& context,
                           std::shared_ptr<bridge::BridgeShared> shared,
                           std::shared_ptr<bridge::HandlerState> handler_state,
                           bool submit_after_fill);

// The observers' steps, each a no-op without `Bridge`. The vault slot and the Portuguese flag
// follow `Session` every time; the status, labels and theme are stored and told to the ready
// extensions when they changed; a `Session` change that keeps the vault open tells those that
// asked for notices that items changed.
void on_vault_state_changed(framework::AppContext& context);
void on_shortcut_changed(framework::AppContext& context);
void on_theme_changed(framework::AppContext& context);
// After the settings window saved `submitAfterFill`.
void set_submit_after_fill(framework::AppContext& context, bool value);

}  // namespace vorlamen::desktop_bridge
