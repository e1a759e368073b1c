#pragma once

// The signals channel: events of the server's signal hub on their way from the signals task to
// whoever turns them into sync rounds. An unbounded queue with any number of senders and one
// receiver; sending never waits, and once the receiver is gone every send is dropped quietly.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <variant>

namespace vorlamen::sync {

struct SignalEvent {
    // The hub's WebSocket has just opened.
    struct Connected {
        friend bool operator==(const Connected&, const Connected&) = default;
    };
    // The hub said that something changed on the server.
    struct Sync {
        friend bool operator==(const Sync&, const Sync&) = default;
    };
    // An attempt to reach the hub ended: `text` says why ("ticket: …", "hub: …" or an account
    // error's debug form), `failures` counts the attempts in a row that did not keep the hub.
    struct Failed {
        std::string text;
        std::uint32_t failures = 0;
        friend bool operator==(const Failed&, const Failed&) = default;
    };

    using Variant = std::variant<Connected, Sync, Failed>;

    // Implicit, so that `sender.send(SignalEvent::Sync{})` reads naturally.
    SignalEvent(Connected event) : value(event) {}
    SignalEvent(Sync event) : value(event) {}
    SignalEvent(Failed event) : value(std::move(event)) {}

    template <class T>
    bool is() const noexcept {
        return std::holds_alternative<T>(value);
    }
    template <class T>
    const T* get_if() const noexcept {
        return std::get_if<T>(&value);
    }

    Variant value;
    friend bool operator==(const SignalEvent&, const SignalEvent&) = default;
};

namespace detail {
struct SignalQueue;
}

// A sending end. Copies share the queue; any thread may send.
class SignalSender {
  public:
    // Appends `event` without waiting. False, with the event dropped, once the receiver is gone.
    bool send(SignalEvent event) const;
    // True once the receiver is gone.
    [[nodiscard]] bool closed() const noexcept;

  private:
    friend class SignalChannel;
    explicit SignalSender(std::shared_ptr<detail::SignalQueue> queue) : queue_(std::move(queue)) {}
    std::shared_ptr<detail::SignalQueue> queue_;
};

// The one receiving end; destroying it closes the channel for every sender.
class SignalReceiver {
  public:
    SignalReceiver(SignalReceiver&&) noexcept = default;
    SignalReceiver& operator=(SignalReceiver&& other) noexcept;
    ~SignalReceiver();

    // The oldest event, or nothing when the queue is empty. Never waits.
    [[nodiscard]] std::optional<SignalEvent> try_receive();
    // The oldest event, waiting for one up to `within`; nothing at the end of the wait or once
    // `stop` is requested.
    [[nodiscard]] std::optional<SignalEvent> receive(std::chrono::milliseconds within,
                                                     std::stop_token stop = {});
    // `wake` runs on the sender's thread after every accepted send (for a thread that does not
    // wait in `receive`, such as a UI loop posting itself a call); it must not send on this
    // channel. Replaces the previous one; an empty function removes it.
    void set_wake(std::function<void()> wake);

  private:
    friend class SignalChannel;
    explicit SignalReceiver(std::shared_ptr<detail::SignalQueue> queue)
        : queue_(std::move(queue)) {}
    void close() noexcept;
    std::shared_ptr<detail::SignalQueue> queue_;
};

class SignalChannel {
  public:
    struct Ends {
        SignalSender sender;
        SignalReceiver receiver;
    };
    // A new empty channel with its first sender and its receiver.
    [[nodiscard]] static Ends open();
};

}  // namespace vorlamen::sync
