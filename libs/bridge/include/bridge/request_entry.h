#pragma once

// The entry of every request of a paired extension: the opened bytes in, the bytes of one app
// message out. The methods themselves sit behind `MethodRunner`; passkey uses are confirmed by
// the person at the computer before their continuation runs.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "bridge/app_message.h"
#include "bridge/bridge_event.h"
#include "bridge/handler_state.h"
#include "bridge/request.h"
#include "platform/user_verifier.h"
#include "vault/base/secret.h"
#include "vault/store/vault_store.h"

namespace vorlamen::bridge {

// A reply longer than this is replaced by an "internal" failure.
inline constexpr std::size_t max_reply_bytes = 716800;

// What a method runs against, made anew for each run and never kept.
struct RequestContext {
    std::vector<std::string> shortcut;
    vault::VaultStore* vault = nullptr;  // the open store, borrowed under the vault's lock
    bool vault_exists = false;           // the vault and the device secrets are on this device
    bool theme_light = true;
    bool submit_after_fill = true;
    // True only in a continuation that the system's verifier confirmed; the owner check's Allow
    // shows that someone is there, not who.
    bool user_verified = false;
};

// What the main thread does after a successful reply.
struct CopyAction {
    vault::SecretString text;  // wiped when it goes
    bool secret = false;
};
struct ShowAppAction {};
struct ShowPageAction {
    std::optional<std::string> url;  // an http or https address
};
struct SyncNowAction {};
using PostAction = std::variant<CopyAction, ShowAppAction, ShowPageAction, SyncNowAction>;

using MethodResult = std::variant<ReplyResult, BridgeError>;

struct Done {
    MethodResult result;
    std::optional<PostAction> post;  // dropped with a failure
};
// A passkey use that the person must confirm first; the continuation runs only then, against a
// fresh context.
struct NeedsConfirmation {
    ConfirmKind kind = ConfirmKind::SignIn;
    std::string site;  // the relying party named in the prompt
    std::move_only_function<Done(RequestContext&)> continuation;
};
using MethodOutcome = std::variant<Done, NeedsConfirmation>;

// The methods. Called on connection threads, several at once, with the vault's lock held while
// `context.vault` is set.
class MethodRunner {
  public:
    virtual ~MethodRunner() = default;
    [[nodiscard]] virtual MethodOutcome run_method(RequestContext& context,
                                                   const BridgeRequest& request) = 0;
};

// How long a confirmation may take: the verifier's availability check, then the answer (the
// in-app dialog's or the verifier's) from the moment the prompt is asked for.
struct ConfirmTimes {
    std::chrono::milliseconds availability{2000};
    std::chrono::milliseconds answer{60000};
};

struct Confirmation {
    bool confirmed = false;
    bool user_verified = false;                       // the system's verifier said so
    TouchIdReason reason = TouchIdReason::Cancelled;  // when not confirmed
};

// The lead text the system's verifier shows: "Vorlamen is trying to sign in to SITE with a
// passkey." and the like, in Brazilian Portuguese with `portuguese`.
[[nodiscard]] std::string prompt_text(ConfirmKind kind, std::string_view site, bool portuguese);

// Asks the person at the computer, at most one confirmation in the whole program at a time: a
// second one while one runs is "cancelled" at once. With a verifier available (checked within
// `times.availability`) it asks the verifier; otherwise it sends a `Confirm` event and waits up to
// `times.answer` for the owner check's yes. A refusal, no answer in time, or the dialog's end
// without an answer is "cancelled"; the verifier's own failure is logged and is "failed".
[[nodiscard]] Confirmation confirm_with_user(HandlerState& state, platform::UserVerifier& verifier,
                                             ConfirmKind kind, std::string_view site,
                                             const ConfirmTimes& times = {});

// Whether a method tells the main thread the user is active before it runs. "suggest" comes with
// every page load and never counts; the two passkey uses count once confirmed; the methods that
// only look (status, show_app, show_page, check_login, check_code, passkey_find, passkey_offer)
// never count.
[[nodiscard]] bool counts_as_activity(std::size_t method) noexcept;

struct RequestEntry {
    HandlerState& state;
    MethodRunner& runner;
    platform::UserVerifier& verifier;
    ConfirmTimes times;
};

// The reply to the opened bytes `request` of connection `connection_id`: a "reply" or a
// "failure", always. Text that is not a call gives {"type":"failure","id":0,"error":{"code":
// "invalid_input","field":"request"}}, with no event and nothing logged. A successful outcome's
// post action is sent as its event (`ShowPage` with `connection_id`) before the reply is written.
// A reply longer than `max_reply_bytes` is wiped and replaced by an "internal" failure. Any
// connection thread, without the connection's lock.
[[nodiscard]] vault::SecretBytes handle(RequestEntry& entry, std::uint32_t connection_id,
                                        std::span<const std::uint8_t> request);

}  // namespace vorlamen::bridge
