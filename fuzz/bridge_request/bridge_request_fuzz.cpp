// The reader of an extension's call on any bytes: a call or a failure, never a crash. A call
// read is written again by the test writer and reads back equal; so does its positional form.
// The reply to the same bytes through the request entry is always one of the two app messages.
// The same bytes also build a call of every key of one method (texts of any characters, lists,
// absent and present optional keys, fields and options), which written by the test writer in
// either form must read back to exactly that call.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "bridge/request.h"
#include "bridge/request_entry.h"
#include "bridge/testing/request_writer.h"
#include "fuzz_check.h"
#include "fuzz_input.h"

namespace {

using vorlamen::fuzz::FuzzInput;
using vorlamen::fuzz::require;
namespace bridge = vorlamen::bridge;

// A text of any characters: bytes below 0x80 as they are, the others as U+0080 to U+00FF.
std::string text_of(FuzzInput& input) {
    std::string text;
    for (const std::uint8_t b : input.sized_bytes()) {
        if (b < 0x80) {
            text += static_cast<char>(b);
        } else {
            text += static_cast<char>(0xC0 | (b >> 6));
            text += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return text;
}

void fill(FuzzInput& input, std::string& value) {
    value = text_of(input);
}
void fill(FuzzInput& input, vorlamen::vault::SecretString& value) {
    value = vorlamen::vault::SecretString(text_of(input));
}
void fill(FuzzInput& input, bool& value) {
    value = (input.byte() & 1) != 0;
}
void fill(FuzzInput& input, std::optional<std::string>& value) {
    if ((input.byte() & 1) != 0) {
        value = text_of(input);
    }
}
void fill(FuzzInput& input, std::vector<std::string>& value) {
    for (std::uint8_t count = input.byte() % 5; count > 0; --count) {
        value.push_back(text_of(input));
    }
}
void fill(FuzzInput& input, bridge::BridgeField& value) {
    value.kind = static_cast<bridge::BridgeFieldKind>(input.byte() % bridge::bridge_field_count);
    const auto index = static_cast<std::uint32_t>(input.u64());
    value.index = bridge::is_indexed_field(value.kind) ? index : 0;
}
void fill(FuzzInput& input, bridge::GeneratorOptions& value) {
    value.length = static_cast<std::uint32_t>(input.u64());
    const std::uint8_t flags = input.byte();
    value.lowercase = (flags & 1) != 0;
    value.uppercase = (flags & 2) != 0;
    value.digits = (flags & 4) != 0;
    value.symbols = (flags & 8) != 0;
    value.avoid_ambiguous = (flags & 16) != 0;
}

template <std::size_t Method>
bridge::BridgeRequest built_method(FuzzInput& input) {
    using Request = std::variant_alternative_t<Method, bridge::BridgeRequest>;
    Request request;
    std::apply([&](const auto&... key) { (fill(input, request.*(key.member)), ...); },
               bridge::request_keys<Request>);
    return request;
}

template <std::size_t... Methods>
bridge::BridgeRequest built_request(FuzzInput& input, std::size_t method,
                                    std::index_sequence<Methods...>) {
    bridge::BridgeRequest request;
    ((Methods == method ? (void)(request = built_method<Methods>(input)) : (void)0), ...);
    return request;
}

// A call of every key of one method, from `data`.
bridge::BridgeCall built_call(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    const auto id = static_cast<std::uint32_t>(input.u64());
    const std::size_t method = input.byte() % bridge::bridge_method_count;
    return {id,
            built_request(input, method, std::make_index_sequence<bridge::bridge_method_count>{})};
}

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
    const bridge::BridgeCall built = built_call(data, size);
    for (const bool positional : {false, true}) {
        const auto reread =
            bridge::read_bridge_call(bridge::testing::write_bridge_call(built, positional));
        require(reread.has_value());
        require(reread->id == built.id && reread->request == built.request);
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
