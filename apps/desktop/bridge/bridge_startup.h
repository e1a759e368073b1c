#pragma once

// Starting the browser bridge at start-up: the bridge-event channel and its task, the handler
// state, `start_bridge` with the program's handler, and the `Bridge` global with its observers.

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "bridge/handler_state.h"
#include "bridge/listener.h"
#include "bridge/pairing_store.h"
#include "bridge/request_entry.h"
#include "framework/app_context.h"
#include "framework/channel.h"

namespace vorlamen::desktop_bridge {

// The program's handler: requests go through the request entry with `runner` (the vault's
// methods over the state's summary cache, with Qt's avatar thumbnails, without one) and this
// system's user verifier (none on Linux); a pairing prompt becomes a `Pairing` event with the
// client's name cleaned as the settings list shows it; the peer check is the library's.
class DesktopBridgeHandler final : public bridge::BridgeHandler {
  public:
    DesktopBridgeHandler(std::optional<std::filesystem::path> host,
                         std::shared_ptr<bridge::HandlerState> state,
                         std::shared_ptr<bridge::MethodRunner> runner = nullptr,
                         bridge::ConfirmTimes times = {});

    vault::SecretBytes handle(std::uint32_t connection_id,
                              const vault::SecretBytes& request) override;
    void on_pairing_request(std::optional<bridge::PairingPrompt> prompt) override;
    bool is_trusted(const platform::LocalConnection& socket) override;

  private:
    const std::optional<std::filesystem::path> host_;
    const std::shared_ptr<bridge::HandlerState> state_;
    const std::shared_ptr<bridge::MethodRunner> runner_;
    const bridge::ConfirmTimes times_;
};

// Hands bridge events to the main thread over a framework channel; any thread, never waits.
class ChannelEventSink final : public bridge::BridgeEventSink {
  public:
    explicit ChannelEventSink(framework::Sender<bridge::BridgeEvent> sender)
        : sender_(std::move(sender)) {}
    void send_bridge_event(bridge::BridgeEvent event) override { sender_.send(std::move(event)); }

  private:
    framework::Sender<bridge::BridgeEvent> sender_;
};

// Why the bridge did not start, for start-up: it logs `text` and runs on, or stops when the
// listener thread could not be made.
struct StartFailure {
    bool no_thread = false;
    std::string text;
};

// The text start-up logs for a start failure: "address in use" and "entity not found" for the
// two the bridge makes itself, the system's text for the others.
[[nodiscard]] std::string start_error_text(const std::error_code& error);

// What `start_desktop_bridge` needs besides the context; the defaults are the program's.
struct DesktopBridgeStart {
    std::filesystem::path app_data_folder;
    std::filesystem::path executable_folder;
    std::optional<std::filesystem::path> local_folder;  // none: `platform::local_folder()`
    std::shared_ptr<sync::DeviceSealer> sealer;         // none: the desktop's Secret Service
    bridge::BridgeOptions options;
    std::shared_ptr<bridge::MethodRunner> runner;  // none: `bridge::VaultMethods`
    bridge::ConfirmTimes confirm_times;
    // Where the browsers keep their folders, for registering the native host once the bridge
    // runs; none: no registration.
    std::optional<std::filesystem::path> browser_config_folder;
    // The extensions the registration allows to start the host.
    std::vector<std::string> extension_ids;
};
// The program's: `app_data_dir()`, the folder of `executable_path()`, `xdg_config_folder()` and
// the build's extension ids.
[[nodiscard]] DesktopBridgeStart program_bridge_start();

// Start-up's bridge slot: creates the event channel and starts `bridge_event_loop` on it, builds
// the handler state from the account service, `Session`, the shortcut labels, the locale, the
// theme and `submitAfterFill`, starts the bridge, registers the native host with the browsers
// (a failure is logged and start-up goes on), installs `Bridge` and the command window's
// pairing answerer. The start's error for start-up to log or stop on.
[[nodiscard]] std::expected<void, StartFailure> start_desktop_bridge(framework::AppContext& context,
                                                                     DesktopBridgeStart start);
// The program's start, which first retires, on the pool, the device keys of the data folder
// that none of its files names any more (`retire_unused_device_keys_later`).
[[nodiscard]] std::expected<void, StartFailure> start_desktop_bridge(
    framework::AppContext& context);

// Retires on the context's pool the Secret Service keys of `folder` that neither device.json,
// recovery-completion.json nor extensions.json names; nothing when one of them does not read.
void retire_unused_device_keys_later(framework::AppContext& context, std::filesystem::path folder);

// For the settings window, once the bridge runs: the stored pairings (none without `Bridge`),
// and revoking one (its sessions end; a failed save gives its error and keeps the pairing).
[[nodiscard]] std::vector<bridge::PairingSummary> bridge_pairings(framework::AppContext& context);
[[nodiscard]] std::error_code revoke_bridge_pairing(framework::AppContext& context,
                                                    std::string_view id);

}  // namespace vorlamen::desktop_bridge
