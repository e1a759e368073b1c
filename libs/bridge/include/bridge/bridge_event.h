#pragma once

// What the bridge's threads ask of the main thread, and the one-slot channel that brings a
// yes/no answer back. The library has no UI: the program implements `BridgeEventSink`.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include "vault/base/secret.h"
#include "vault/item/item_content.h"

namespace vorlamen::bridge {

// A pairing request as the main thread shows it: the client name as the extension sent it, the
// six digits and the request's number for the answer.
struct PairingPrompt {
    std::string client;
    std::string code;
    std::uint32_t request_id = 0;
    friend bool operator==(const PairingPrompt&, const PairingPrompt&) = default;
};

// Which passkey request waits for the user's confirmation. Never renumber.
enum class ConfirmKind : std::uint8_t {
    SignIn = 0,
    Create = 1,
};

namespace detail {
struct ConfirmSlot {
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<bool> answer;
    bool closed = false;  // the sender went without answering
};
}  // namespace detail

// The answering end: the first `send` counts; going without one tells the waiter "no answer".
class ConfirmAnswerSender {
  public:
    explicit ConfirmAnswerSender(std::shared_ptr<detail::ConfirmSlot> slot)
        : slot_(std::move(slot)) {}
    ConfirmAnswerSender(ConfirmAnswerSender&&) noexcept = default;
    ConfirmAnswerSender& operator=(ConfirmAnswerSender&& other) noexcept;
    ConfirmAnswerSender(const ConfirmAnswerSender&) = delete;
    ConfirmAnswerSender& operator=(const ConfirmAnswerSender&) = delete;
    ~ConfirmAnswerSender();

    // Answers; false when an answer was already given.
    bool send(bool yes);

  private:
    void close() noexcept;
    std::shared_ptr<detail::ConfirmSlot> slot_;
};

class ConfirmAnswerReceiver {
  public:
    explicit ConfirmAnswerReceiver(std::shared_ptr<detail::ConfirmSlot> slot)
        : slot_(std::move(slot)) {}

    // The answer once given, or none when the sender went without one or `timeout` passed.
    [[nodiscard]] std::optional<bool> wait_for(std::chrono::milliseconds timeout);

  private:
    std::shared_ptr<detail::ConfirmSlot> slot_;
};

struct ConfirmAnswerChannel {
    ConfirmAnswerSender sender;
    ConfirmAnswerReceiver receiver;
};
[[nodiscard]] ConfirmAnswerChannel make_confirm_answer_channel();

// The messages, in this order.
struct ActivityEvent {};
struct CopyEvent {
    vault::SecretString text;  // wiped when the event goes
    bool secret = false;
};
struct ShowAppEvent {};
struct ShowPageEvent {
    std::optional<std::string> url;   // an http or https address
    std::uint32_t connection_id = 0;  // the connection that asked
};
struct SyncNowEvent {};
struct PairingEvent {
    std::optional<PairingPrompt> prompt;  // none withdraws the shown prompt
};
struct ConfirmEvent {
    ConfirmKind kind = ConfirmKind::SignIn;
    std::string site;
    ConfirmAnswerSender answer;
};
// A fill was answered: the program counts it with the filled item's kind (login, credit card or
// identity), on the main thread where usage is counted.
struct UsageEvent {
    vault::ContentKind kind = vault::ContentKind::Login;
};
using BridgeEvent = std::variant<ActivityEvent, CopyEvent, ShowAppEvent, ShowPageEvent,
                                 SyncNowEvent, PairingEvent, ConfirmEvent, UsageEvent>;

// Where the bridge's threads send events; the program's implementation hands them to the main
// thread without waiting. Any thread.
class BridgeEventSink {
  public:
    virtual ~BridgeEventSink() = default;
    virtual void send_bridge_event(BridgeEvent event) = 0;
};

}  // namespace vorlamen::bridge
