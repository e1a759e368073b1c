#pragma once

// One connection of a test process to a running bridge, which trusts the test as its native
// host, and the steps that take it to a session.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/connection.h"
#include "bridge/frame.h"
#include "bridge/listener.h"
#include "bridge/testing/echo_handler.h"
#include "bridge/testing/test_extension.h"

namespace vorlamen::bridge::testing {

class Peer {
  public:
    explicit Peer(const std::filesystem::path& socket)
        : socket_(platform::connect_local(socket).value()) {
        (void)socket_.set_receive_timeout(std::chrono::seconds(20));
    }
    // False when the bridge already shut the connection down.
    bool try_send(std::string_view body) {
        return write_frame(socket_, vault::as_bytes(body)).has_value();
    }
    // The next frame's body; "" at the end of the stream; "error" for a time-out.
    std::string receive() {
        auto frame = read_frame(socket_);
        if (!frame) {
            return "error";
        }
        if (!*frame) {
            return "";
        }
        return {(*frame)->begin(), (*frame)->end()};
    }
    platform::LocalConnection& socket() { return socket_; }

  private:
    platform::LocalConnection socket_;
};

// Pairs `peer`'s connection (the prompt accepted at once) and says hello, with `notices` as
// asked; none when a step did not answer as it should.
[[nodiscard]] inline std::optional<TestExtension> pair_and_hello(Peer& peer, EchoHandler& handler,
                                                                 BridgeShared& shared,
                                                                 bool notices) {
    TestExtension extension;
    if (!peer.try_send(extension.pair_start()) || !extension.take_pair_reply(peer.receive())) {
        return std::nullopt;
    }
    const std::size_t before = handler.prompts().size();
    if (!peer.try_send(extension.pair_reveal()) ||
        !handler.wait_for_prompts(before + 1, std::chrono::seconds(20))) {
        return std::nullopt;
    }
    const auto prompt = handler.prompts().back();
    if (!prompt || prompt->code != extension.code() ||
        decide_pairing(shared, prompt->request_id, true, {1700000000, 0}) !=
            PairingDecision::Paired ||
        !extension.take_pair_done(peer.receive()) || !peer.try_send(extension.hello(notices)) ||
        !extension.take_hello_reply(peer.receive())) {
        return std::nullopt;
    }
    return extension;
}

}  // namespace vorlamen::bridge::testing
