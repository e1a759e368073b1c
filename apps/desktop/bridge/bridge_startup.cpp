#include "bridge/bridge_startup.h"

#include <string_view>
#include <utility>

#include "account/accounts.h"
#include "bridge/bridge_global.h"
#include "bridge/connection.h"
#include "bridge/peer_check.h"
#include "locked/session/session.h"
#include "platform/executable_path.h"
#include "platform/secret_service.h"
#include "settings/prefs/prefs.h"
#include "shell/entry/data_folder.h"
#include "shell/i18n/locale.h"

namespace vorlamen::desktop_bridge {
namespace {

constexpr std::string_view internal_failure =
    R"({"type":"failure","id":0,"error":{"code":"internal"}})";

}  // namespace

vault::SecretBytes DesktopBridgeHandler::handle(std::uint32_t, const vault::SecretBytes&) {
    return vault::SecretBytes(vault::as_bytes(internal_failure));
}

void DesktopBridgeHandler::on_pairing_request(std::optional<bridge::PairingPrompt> prompt) {
    state_->events().send_bridge_event(bridge::PairingEvent{std::move(prompt)});
}

bool DesktopBridgeHandler::is_trusted(const platform::LocalConnection& socket) {
    return bridge::is_trusted(socket, host_);
}

std::string start_error_text(const std::error_code& error) {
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
    start.executable_folder = program ? program->parent_path() : std::filesystem::path();
    return start;
}

std::expected<void, StartFailure> start_desktop_bridge(framework::AppContext& context,
                                                       DesktopBridgeStart start) {
    auto [sender, receiver] =
        framework::make_channel<bridge::BridgeEvent>(framework::ChannelCapacity::Unbounded);
    // Until the request entry handles them, each event is dropped here; a copied text is wiped
    // as it goes.
    framework::receive(std::move(receiver), context.root(), [](bridge::BridgeEvent) {}).detach();

    const Prefs prefs = load_prefs(settings_path(start.app_data_folder));
    const std::shared_ptr<sync::AccountService> service = account_service(context.globals());
    const Session* session = context.globals().find<Session>();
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
    bridge_start.sealer =
        start.sealer
            ? start.sealer
            : std::make_shared<sync::SecretServiceSealer>(platform::desktop_secret_service());
    bridge_start.make_handler = [handler_state](std::optional<std::filesystem::path> host) {
        return std::make_unique<DesktopBridgeHandler>(std::move(host), handler_state);
    };
    auto started = bridge::start_bridge(std::move(bridge_start));
    if (!started) {
        return std::unexpected(
            StartFailure{started.error().kind == bridge::StartError::Kind::NoThread,
                         start_error_text(started.error().error)});
    }
    install_bridge_global(context, std::move(*started), std::move(handler_state),
                          prefs.submit_after_fill);
    return {};
}

std::expected<void, StartFailure> start_desktop_bridge(framework::AppContext& context) {
    return start_desktop_bridge(context, program_bridge_start());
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
        return {};
    }
    auto revoked = bridge::revoke_pairing(*current->shared->pairings, *current->shared, id);
    return revoked ? std::error_code() : revoked.error();
}

}  // namespace vorlamen::desktop_bridge
