// The reader of an extension's call on any bytes: a call or a failure, never a crash. A call
// read is written again by the test writer and reads back equal; so does its positional form.
// The reply to the same bytes through the request entry is always one of the two app messages.

#include <cstdint>
#include <string>
#include <string_view>

#include "bridge/request.h"
#include "bridge/request_entry.h"
#include "bridge/testing/request_writer.h"
#include "fuzz_check.h"

namespace {

using vorlamen::fuzz::require;
namespace bridge = vorlamen::bridge;

class NoEvents final : public bridge::BridgeEventSink {
  public:
    void send_bridge_event(bridge::BridgeEvent) override {}
};

class DoneRunner final : public bridge::MethodRunner {
  public:
    bridge::MethodOutcome run_method(bridge::RequestContext&,
                                     const bridge::BridgeRequest&) override {
        return bridge::Done{bridge::DoneResult{}, std::nullopt};
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto call = bridge::read_bridge_call(text);
    if (call) {
        for (const bool positional : {false, true}) {
            const std::string again = bridge::testing::write_bridge_call(*call, positional);
            const auto reread = bridge::read_bridge_call(again);
            require(reread.has_value());
            require(*reread == *call);
        }
    }

    static bridge::HandlerState state(
        bridge::HandlerStateInit{{}, std::make_shared<NoEvents>(), nullptr, {}, false, true, true});
    static DoneRunner runner;
    bridge::RequestEntry entry{state, runner, vorlamen::platform::no_user_verifier(), {}};
    const vorlamen::vault::SecretBytes reply = bridge::handle(entry, 1, {data, size});
    const std::string_view replied(reinterpret_cast<const char*>(reply.data()), reply.size());
    if (call) {
        require(replied == "{\"type\":\"reply\",\"id\":" + std::to_string(call->id) +
                               ",\"result\":{\"kind\":\"done\"}}");
    } else {
        require(replied ==
                R"({"type":"failure","id":0,"error":{"code":"invalid_input","field":"request"}})");
    }
    return 0;
}
