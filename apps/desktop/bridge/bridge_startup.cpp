/*
 * Brings the browser bridge up at start-up and afterwards lists and revokes pairings.
 * `start_desktop_bridge` opens the event channel, builds one handler state from the current
 * globals and preferences, starts the listener, and only once that succeeds registers the native
 * host and installs `Bridge`. Requests reach `DesktopBridgeHandler`, which passes them to the
 * bridge library with the shared state; pairing prompts go through the state's event sink to
 * `bridge_event_loop` on the main thread. The pairing functions at the end reach the store through
 * `Bridge`, so they have nothing to work on before it is installed.
 */
#include "bridge/bridge_startup.h"

#include <string_view>
#include <utility>

#include "account/accounts.h"
#include "base/entry/data_folder.h"
#include "base/i18n/locale.h"
#include "base/prefs/prefs.h"
#include "bridge/bridge_events.h"
#include "bridge/bridge_global.h"
#include "bridge/connection.h"
#include "bridge/methods.h"
#include "bridge/native_host_registration.h"
#include "bridge/pairing_answers.h"
#include "bridge/pairing_store.h"
#include "bridge/peer_check.h"
#include "bridge/qt_thumbnailer.h"
#include "platform/executable_path.h"
#include "platform/folders.h"
#include "platform/log.h"
#include "platform/secret_service.h"
#include "platform/user_verifier.h"
#include "session/session.h"
#include "sync/account/device_sealer.h"
#include "sync/account/recovery.h"

namespace vorlamen::desktop_bridge {

// When no runner is given, one is built from `state_`, not from the `state` argument, which has
// been moved from by then. This relies on `state_` being declared before `runner_`, since members
// are initialised in declaration order, and on a non-null state.
DesktopBridgeHandler::DesktopBridgeHandler(std::optional<std::filesystem::path> host,
                                           std::shared_ptr<bridge::HandlerState> state,
                                           std::shared_ptr<bridge::MethodRunner> runner,
                                           bridge::ConfirmTimes times)
    : host_(std::move(host)),
      state_(std::move(state)),
      runner_(runner ? std::move(runner)
                     : std::make_shared<bridge::VaultMethods>(
                           state_->summaries(), std::make_shared<QtAvatarThumbnailer>())),
      times_(times) {}

vault::SecretBytes DesktopBridgeHandler::handle(std::uint32_t connection_id,
                                                const vault::SecretBytes& request) {
    bridge::RequestEntry entry{*state_, *runner_, platform::no_user_verifier(), times_};
    return bridge::handle(entry, connection_id, request.span());
}

// An empty prompt is sent as well: on the main thread `show_pairing` takes it as the withdrawal of
// the prompt on show.
void DesktopBridgeHandler::on_pairing_request(std::optional<bridge::PairingPrompt> prompt) {
    // The prompt shows the name as the settings list will: no controls, no direction marks, not
    // a page of text.
    if (prompt) {
        prompt->client = bridge::clean_client_name(prompt->client);
    }
    state_->events().send_bridge_event(bridge::PairingEvent{std::move(prompt)});
}

bool DesktopBridgeHandler::is_trusted(const platform::LocalConnection& socket) {
    return bridge::is_trusted(socket, host_);
}

std::string start_error_text(const std::error_code& error) {
    // Matching against `std::errc` goes by meaning, so the system's own code for the same
    // condition, EADDRINUSE for instance, gets the fixed text too.
    if (error == std::errc::address_in_use) {
        return "address in use";
    }
    if (error == std::errc::no_such_file_or_directory) {
        return "entity not found";
    }
    return error.message();
}

DesktopBridgeStart program_bridge_start() {
    DesktopBridgeStart start;
    start.app_data_folder = app_data_dir();
    const auto& program = platform::executable_path();
    // An unknown program path leaves the folder empty, which `start_desktop_bridge` later turns
    // into a registration without a host path.
    start.executable_folder = program ? program->parent_path() : std::filesystem::path();
    start.browser_config_folder = platform::xdg_config_folder();
    start.extension_ids = {VORLAMEN_EXTENSION_ID, VORLAMEN_SECOND_EXTENSION_ID};
    return start;
}

std::expected<void, StartFailure> start_desktop_bridge(framework::AppContext& context,
                                                       DesktopBridgeStart start) {
    // Unbounded, so a bridge thread that sends an event does not wait for the main thread. The
    // receiver goes to the loop and the sender into the handler state's event sink.
    auto [sender, receiver] =
        framework::make_channel<bridge::BridgeEvent>(framework::ChannelCapacity::Unbounded);
    bridge_event_loop(context, std::move(receiver)).detach();

    const Prefs prefs = load_prefs(settings_path(start.app_data_folder));
    const std::shared_ptr<sync::AccountService> service = account_service(context.globals());
    const Session* session = context.globals().find<Session>();
    // The account callback holds its own reference to the service, so it stays usable after this
    // function returns. Without a session the vault slot starts null, and `on_vault_state_changed`
    // fills it later.
    auto handler_state = std::make_shared<bridge::HandlerState>(bridge::HandlerStateInit{
        .has_local_account =
            [service] { return service != nullptr && service->has_local_account(); },
        .events = std::make_shared<ChannelEventSink>(std::move(sender)),
        .vault = session != nullptr ? session->vault : nullptr,
        .shortcut = shortcut_key_labels(context.globals()),
        .portuguese = i18n::current_locale_is_portuguese(),
        .theme_light = theme_is_light(context.globals()),
        .submit_after_fill = prefs.submit_after_fill,
    });

    bridge::BridgeStart bridge_start;
    bridge_start.app_data_folder = start.app_data_folder;
    bridge_start.executable_folder = start.executable_folder;
    bridge_start.local_folder = start.local_folder;
    bridge_start.options = start.options;
    bridge_start.sealer = start.sealer ? start.sealer
                                       : std::make_shared<sync::SecretServiceSealer>(
                                             platform::desktop_secret_service(),
                                             sync::device_key_scope(start.app_data_folder));
    // The state is captured by copy because it is needed again below. The handlers made here share
    // it; with a null runner each builds its own `VaultMethods` over the state's summary cache.
    bridge_start.make_handler = [handler_state, runner = start.runner, times = start.confirm_times](
                                    std::optional<std::filesystem::path> host) {
        return std::make_unique<DesktopBridgeHandler>(std::move(host), handler_state, runner,
                                                      times);
    };
    auto started = bridge::start_bridge(std::move(bridge_start));
    if (!started) {
        return std::unexpected(
            StartFailure{started.error().kind == bridge::StartError::Kind::NoThread,
                         start_error_text(started.error().error)});
    }
    if (start.browser_config_folder) {
        // An empty folder has to become no host at all: joined with the file name it would give a
        // bare relative path.
        const auto registered = register_native_host({
            .host = start.executable_folder.empty()
                        ? std::nullopt
                        : std::optional(start.executable_folder / bridge::native_host_file_name),
            .config_folder = *start.browser_config_folder,
            .extension_ids = start.extension_ids,
        });
        if (!registered) {
            platform::log_failure("could not register with the browsers", registered.error().text);
        }
    }
    // Has to come before the next call, which moves the shared state out of `started`.
    install_pairing_answers(context, *started);
    install_bridge_global(context, std::move(*started), std::move(handler_state),
                          prefs.submit_after_fill);
    return {};
}

void retire_unused_device_keys_later(framework::AppContext& context, std::filesystem::path folder) {
    (void)context.pool().run([folder = std::move(folder)] {
        (void)sync::retire_unused_device_keys(
            platform::desktop_secret_service(), sync::device_key_scope(folder),
            [&folder]() -> std::optional<std::vector<vault::Bytes>> {
                auto texts = sync::account_key_texts(folder);
                auto paired = bridge::pairing_key_texts(folder);
                // A file that does not read must not pass for one that names no keys, or keys
                // still in use would count as unused. When both read, two account keys and three
                // pairing keys give a list of five.
                if (!texts || !paired) {
                    return std::nullopt;
                }
                texts->insert(texts->end(), paired->begin(), paired->end());
                return texts;
            });
    });
}

std::expected<void, StartFailure> start_desktop_bridge(framework::AppContext& context) {
    DesktopBridgeStart start = program_bridge_start();
    retire_unused_device_keys_later(context, start.app_data_folder);
    return start_desktop_bridge(context, std::move(start));
}

std::vector<bridge::PairingSummary> bridge_pairings(framework::AppContext& context) {
    const Bridge* current = context.globals().find<Bridge>();
    if (current == nullptr) {
        return {};
    }
    return bridge::list_pairings(*current->shared->pairings);
}

std::error_code revoke_bridge_pairing(framework::AppContext& context, std::string_view id) {
    const Bridge* current = context.globals().find<Bridge>();
    if (current == nullptr) {
        // An empty code also stands for success, so a call without `Bridge` reports no error.
        return {};
    }
    auto revoked = bridge::revoke_pairing(*current->shared->pairings, *current->shared, id);
    return revoked ? std::error_code() : revoked.error();
}

}  // namespace vorlamen::desktop_bridge
