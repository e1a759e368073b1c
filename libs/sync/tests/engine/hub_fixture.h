#pragma once

// Listening to the dev server's signal hub from a test: the hub's controls, and one
// `listen_for_signals` call on a thread of its own with the channel it reports to.

#include <httplib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>

#include <nlohmann/json.hpp>

#include "hub_clock.h"
#include "sync/engine/signal_channel.h"
#include "sync/engine/signals_listener.h"
#include "sync/testing/dev_server.h"

namespace vorlamen::sync {

// Readable failures of the tests that compare these.
inline void PrintTo(const ClientError& error, std::ostream* out) {
    *out << error.debug();
}
inline void PrintTo(const SignalEvent& event, std::ostream* out) {
    if (event.is<SignalEvent::Connected>()) {
        *out << "Connected";
    } else if (event.is<SignalEvent::Sync>()) {
        *out << "Sync";
    } else {
        const auto& failed = *event.get_if<SignalEvent::Failed>();
        *out << "Failed(\"" << failed.text << "\", " << failed.failures << ")";
    }
}

}  // namespace vorlamen::sync

namespace vorlamen::sync::testing {

// A control of the hub (see the dev server's README); the answer's JSON, null for none.
inline nlohmann::json hub_control(DevServer& server, const std::string& path,
                                  const nlohmann::json& body = nullptr) {
    httplib::Client client("127.0.0.1", server.port());
    auto result = body.is_null() ? client.Get(path.c_str())
                                 : client.Post(path.c_str(), body.dump(), "application/json");
    EXPECT_TRUE(result && result->status < 300) << path;
    if (!result || result->body.empty()) {
        return nullptr;
    }
    return nlohmann::json::parse(result->body);
}

inline nlohmann::json hub_log(DevServer& server) {
    return hub_control(server, "/_test/hub");
}

// The messages the hub sent to (direction "out") or got from ("in") one device.
inline std::vector<std::string> hub_messages(DevServer& server, const std::string& device,
                                             const std::string& direction) {
    std::vector<std::string> texts;
    const nlohmann::json log = hub_log(server);
    for (const auto& message : log["messages"]) {
        if (message["device"] == device && message["direction"] == direction) {
            texts.push_back(message["text"].get<std::string>());
        }
    }
    return texts;
}

class Listening {
  public:
    // `clock`, when given, keeps the message loop's deadlines and must outlive this.
    Listening(SignalsTicketJson ticket, std::chrono::milliseconds ping_every,
              std::chrono::milliseconds pong_within, HubSettings settings = {},
              detail::HubClock* clock = nullptr)
        : ends_(SignalChannel::open()),
          thread_([this, ticket = std::move(ticket), ping_every, pong_within,
                   settings = std::move(settings), clock](std::stop_token stop) mutable {
              settings.stop = stop;
              result_.emplace(clock != nullptr
                                  ? detail::listen_for_signals(ticket, ping_every, pong_within,
                                                               connected_, ends_.sender, settings,
                                                               *clock)
                                  : listen_for_signals(ticket, ping_every, pong_within, connected_,
                                                       ends_.sender, settings));
              ended_ = true;
          }) {}

    // The next event, waiting up to a minute for it.
    std::optional<SignalEvent> next() { return ends_.receiver.receive(std::chrono::minutes(1)); }
    // Waits for the call to end; its error, whether it had connected, and the events left.
    ClientError finish() {
        thread_.join();
        return *result_;
    }
    void stop() { thread_.request_stop(); }
    bool connected() const { return connected_; }
    bool ended() const { return ended_; }
    std::vector<SignalEvent> rest() {
        std::vector<SignalEvent> events;
        while (auto event = ends_.receiver.try_receive()) {
            events.push_back(std::move(*event));
        }
        return events;
    }
    SignalReceiver& receiver() { return ends_.receiver; }

  private:
    SignalChannel::Ends ends_;
    bool connected_ = false;
    std::optional<ClientError> result_;
    std::atomic<bool> ended_ = false;
    std::jthread thread_;
};

// Polls `done` until it holds or the listening call has ended; false when it ended first.
template <class Done>
bool poll_until(const Listening& listening, Done done) {
    while (!done()) {
        if (listening.ended()) {
            return done();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace vorlamen::sync::testing
