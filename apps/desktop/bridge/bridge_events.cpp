#include "bridge/bridge_events.h"

#include <chrono>
#include <utility>

#include "account/usage_events.h"
#include "base/globals/globals.h"
#include "bridge/broadcasts.h"
#include "bridge/owner_check.h"
#include "session/clipboard.h"
#include "session/sync/sync_triggers.h"
#include "shared/forward/forward.h"
#include "shared/forward/hide_app.h"
#include "shared/requests/page_request.h"
#include "shared/requests/pairing_prompt.h"
#include "vault/web/url.h"

namespace vorlamen::desktop_bridge {

namespace {

template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

// The page goes to the command window twice: as the page in front, which its fill actions read,
// and as the page the list suggests entries for. No request names a relying party or a code.
void show_page(framework::AppContext& context, const std::optional<std::string>& address) {
    if (address) {
        auto url = vault::parse_url(*address);
        // Only a web page can be the page in front.
        if (url && (url->scheme == "https" || url->scheme == "http")) {
            command::details::set_foreground_context(context, *url);
            context.globals().set(
                command::PageRequest{command::PageContext{std::move(*url), std::nullopt, false}});
        }
    }
    shell::show_app(context);
}

void show_pairing(framework::AppContext& context, std::optional<bridge::PairingPrompt> prompt) {
    if (prompt) {
        command::set_shown_pairing_prompt(
            context, command::PairingPrompt{std::move(prompt->client), std::move(prompt->code),
                                            prompt->request_id});
        shell::show_app(context);
        return;
    }
    const auto* shown = context.globals().find<command::ShownPairingPrompt>();
    if (shown != nullptr && shown->prompt) {
        command::set_shown_pairing_prompt(context, std::nullopt);
    }
}

}  // namespace

void handle_bridge_event(framework::AppContext& context, bridge::BridgeEvent event) {
    std::visit(
        Overloaded{
            [&](bridge::ActivityEvent&) {
                set_last_activity(context, std::chrono::steady_clock::now());
            },
            [&](bridge::CopyEvent& copy) {
                // A clipboard that cannot be written leaves the extension's reply as it
                // was; the reply has gone already.
                static_cast<void>(copy_to_clipboard(context, std::move(copy.text), copy.secret));
            },
            [&](bridge::ShowAppEvent&) { shell::show_app(context); },
            [&](bridge::ShowPageEvent& page) {
                if (page.url) {
                    record_page_source(context, page.connection_id, *page.url);
                }
                show_page(context, page.url);
            },
            [&](bridge::SyncNowEvent&) { syncing::sync_now(context); },
            [&](bridge::PairingEvent& pairing) {
                show_pairing(context, std::move(pairing.prompt));
            },
            [&](bridge::ConfirmEvent& confirm) {
                show_owner_check(context, confirm.kind, confirm.site, std::move(confirm.answer));
            },
            [&](bridge::UsageEvent& usage) {
                record_usage(
                    UsageEvent{UsageEventKind::ExtensionFilled, std::to_underlying(usage.kind), 0});
            },
        },
        event);
}

framework::ForegroundTask bridge_event_loop(framework::AppContext& context,
                                            framework::Receiver<bridge::BridgeEvent> events) {
    return framework::receive(
        std::move(events), context.root(),
        [&context](bridge::BridgeEvent event) { handle_bridge_event(context, std::move(event)); });
}

}  // namespace vorlamen::desktop_bridge
