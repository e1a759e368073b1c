/*
 * Turns one encoded request from a connection into one encoded reply. `handle` decodes the request
 * and runs it through the runner under the vault's lock. If the outcome asks for the user's
 * consent, that lock is already released while the user is prompted, and the request then resumes
 * through its continuation on a new context. The last outcome decides which events go to the event
 * sink and whether a reply or a failure is serialized.
 */
#include "bridge/request_entry.h"

#include <mutex>
#include <utility>

#include "platform/log.h"

namespace vorlamen::bridge {

namespace {

// Positions in the request variant: `counts_as_activity` compares them with `request.index()`, so
// they have to follow the variant's order.
constexpr std::size_t passkey_sign_in = 19;
constexpr std::size_t passkey_create = 21;

// The id is 0 because a request that could not be read has no id to echo.
vault::SecretBytes invalid_request_reply() {
    return serialize_app_message(Failure{0, BridgeError::invalid_input("request")});
}

// Runs `work(context)` against a fresh context, with the vault's lock held while it runs.
template <class Work>
decltype(auto) with_context(HandlerState& state, bool user_verified, Work&& work) {
    RequestContext context;
    context.vault_exists = state.has_local_account();
    context.shortcut = state.shortcut();
    context.theme_light = state.theme_light();
    context.submit_after_fill = state.submit_after_fill();
    context.user_verified = user_verified;
    // This copy of the shared pointer keeps the vault object alive until `work` returns, even if
    // the state drops its own meanwhile.
    const std::shared_ptr<sync::SharedVault> slot = state.vault();
    if (slot) {
        auto held = slot->lock();
        if (held) {
            context.vault = &held->store();
            // Returning from inside this scope keeps `held` locked until `work` is done. The store
            // pointer is borrowed under that lock, so `work` must not let it escape in its result.
            return work(context);
        }
    }
    // Without a vault, or when the lock yields nothing, the work still runs; `context.vault` is
    // simply not set, and it is up to the method to report that.
    return work(context);
}

vault::ContentKind filled_kind(const FillData& data) noexcept {
    if (std::holds_alternative<CardFill>(data)) {
        return vault::ContentKind::CreditCard;
    }
    if (std::holds_alternative<IdentityFill>(data)) {
        return vault::ContentKind::Identity;
    }
    return vault::ContentKind::Login;
}

void send_post_action(BridgeEventSink& events, PostAction post, std::uint32_t connection_id) {
    std::visit(
        [&](auto&& action) {
            using Action = std::remove_cvref_t<decltype(action)>;
            if constexpr (std::is_same_v<Action, CopyAction>) {
                events.send_bridge_event(CopyEvent{std::move(action.text), action.secret});
            } else if constexpr (std::is_same_v<Action, ShowAppAction>) {
                events.send_bridge_event(ShowAppEvent{});
            } else if constexpr (std::is_same_v<Action, ShowPageAction>) {
                events.send_bridge_event(ShowPageEvent{std::move(action.url), connection_id});
            } else {
                // Every alternative not named above ends up here, so a new kind of post action
                // needs its own branch or it is sent as a sync.
                events.send_bridge_event(SyncNowEvent{});
            }
        },
        std::move(post));
}

}  // namespace

std::string prompt_text(ConfirmKind kind, std::string_view site, bool portuguese) {
    std::string action;
    if (portuguese) {
        action = kind == ConfirmKind::SignIn ? "entrar em " + std::string(site) + " com uma passkey"
                                             : "salvar uma passkey para " + std::string(site);
        return "O Vorlamen está tentando " + action + ".";
    }
    action = kind == ConfirmKind::SignIn ? "sign in to " + std::string(site) + " with a passkey"
                                         : "save a passkey for " + std::string(site);
    return "Vorlamen is trying to " + action + ".";
}

Confirmation confirm_with_user(HandlerState& state, platform::UserVerifier& verifier,
                               ConfirmKind kind, std::string_view site, const ConfirmTimes& times) {
    // Only one confirmation runs at a time. A second request arriving meanwhile is refused at once
    // as cancelled instead of waiting its turn.
    std::unique_lock held(state.confirmation_lock(), std::try_to_lock);
    if (!held.owns_lock()) {
        return {false, false, TouchIdReason::Cancelled};
    }
    const auto available =
        verifier.availability(std::chrono::steady_clock::now() + times.availability);
    if (available != platform::UserVerifierAvailability::Available) {
        auto [sender, receiver] = make_confirm_answer_channel();
        state.events().send_bridge_event(ConfirmEvent{kind, std::string(site), std::move(sender)});
        // Silence until `times.answer` runs out counts as a no. A yes confirms the request but
        // leaves `user_verified` false, because a click in the app does not prove who clicked.
        const std::optional<bool> answer = receiver.wait_for(times.answer);
        if (answer.value_or(false)) {
            return {true, false, TouchIdReason::Cancelled};
        }
        return {false, false, TouchIdReason::Cancelled};
    }
    const std::string prompt = prompt_text(kind, site, state.portuguese());
    // The deadline is computed anew here, so time spent on the availability check does not shorten
    // the time to answer.
    const auto verified = verifier.verify(prompt, std::chrono::steady_clock::now() + times.answer);
    if (!verified) {
        platform::log_failure("the user verifier failed", verified.error().message());
        return {false, false, TouchIdReason::Failed};
    }
    switch (*verified) {
        case platform::UserVerification::Verified:
            // The reason is only a filler here: `handle` reads it only when `confirmed` is false.
            return {true, true, TouchIdReason::Cancelled};
        case platform::UserVerification::Cancelled:
            return {false, false, TouchIdReason::Cancelled};
        case platform::UserVerification::LockedOut:
            return {false, false, TouchIdReason::LockedOut};
        case platform::UserVerification::Failed:
            break;
    }
    return {false, false, TouchIdReason::Failed};
}

// Methods not listed count as activity, so a new one that runs without the user acting has to be
// added. The two passkey requests are listed because `handle` reports their activity once the user
// has confirmed.
bool counts_as_activity(std::size_t method) noexcept {
    switch (method) {
        case 0:   // status
        case 5:   // show_app
        case 6:   // show_page
        case 7:   // suggest
        case 11:  // check_login
        case 15:  // check_code
        case 18:  // passkey_find
        case 20:  // passkey_offer
        case passkey_sign_in:
        case passkey_create:
            return false;
        default:
            return true;
    }
}

vault::SecretBytes handle(RequestEntry& entry, std::uint32_t connection_id,
                          std::span<const std::uint8_t> request) {
    auto call = read_bridge_call(
        std::string_view(reinterpret_cast<const char*>(request.data()), request.size()));
    if (!call) {
        return invalid_request_reply();
    }
    HandlerState& state = entry.state;
    BridgeEventSink& events = state.events();
    const std::size_t method = call->request.index();
    if (counts_as_activity(method)) {
        events.send_bridge_event(ActivityEvent{});
    }

    // The first run always has `user_verified` false; only a continuation can see it true.
    MethodOutcome outcome = with_context(state, false, [&](RequestContext& context) {
        return entry.runner.run_method(context, call->request);
    });
    if (auto* confirm = std::get_if<NeedsConfirmation>(&outcome)) {
        const Confirmation answer =
            confirm_with_user(state, entry.verifier, confirm->kind, confirm->site, entry.times);
        if (answer.confirmed) {
            events.send_bridge_event(ActivityEvent{});
            // `confirm` points into `outcome`, which the next statement overwrites, so the
            // continuation is moved to a local first. It gets a new context because the vault may
            // have been locked or changed while the prompt was open.
            auto continuation = std::move(confirm->continuation);
            outcome = with_context(state, answer.user_verified,
                                   [&](RequestContext& context) { return continuation(context); });
        } else {
            outcome = Done{BridgeError::touch_id_failed(answer.reason), std::nullopt};
        }
    }
    // `std::get` throws on anything but `Done`, so a continuation has to finish the request and
    // cannot ask for a second confirmation.
    Done& done = std::get<Done>(outcome);
    // A post action goes out only with a successful result; a failure drops it.
    if (done.post && std::holds_alternative<ReplyResult>(done.result)) {
        send_post_action(events, std::move(*done.post), connection_id);
    }
    if (auto* reply = std::get_if<ReplyResult>(&done.result)) {
        if (const auto* filled = std::get_if<FillResult>(reply)) {
            events.send_bridge_event(UsageEvent{filled_kind(filled->data)});
        }
    }
    done.post.reset();

    vault::SecretBytes reply =
        std::holds_alternative<ReplyResult>(done.result)
            ? serialize_app_message(Reply{call->id, std::move(std::get<ReplyResult>(done.result))})
            : serialize_app_message(
                  Failure{call->id, std::move(std::get<BridgeError>(done.result))});
    // A reply of exactly `max_reply_bytes` still passes. A larger one is replaced by a failure
    // with the same id, so the caller can still match it to its request.
    if (reply.size() > max_reply_bytes) {
        reply.clear();
        return serialize_app_message(Failure{call->id, BridgeError::of(BridgeErrorCode::Internal)});
    }
    return reply;
}

}  // namespace vorlamen::bridge
