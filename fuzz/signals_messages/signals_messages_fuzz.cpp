// The hub's messages as the listener reads them: the input describes what the hub sends (whole
// messages, text or binary, split into fragments with control frames between them, some at the
// 64 KiB cap, then a close or the end of the stream). The target writes those frames, reads them
// back through a client WebSocket set up as the listener's, and checks that every message comes
// back whole with its kind, that one above the cap ends reading, that the end is told apart from
// a close, and that only a text "pong" or "sync" is taken for one.

#include <boost/asio/io_context.hpp>
#include <boost/beast/_experimental/test/stream.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket/error.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "sync/engine/signals_listener.h"

using vorlamen::fuzz::require;
namespace vs = vorlamen::sync;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace net = boost::asio;

namespace {

// The cap as the hub's protocol states it, apart from the listener's constant.
constexpr std::size_t cap = 64 * 1024;

struct Message {
    bool text = false;
    std::string payload;
};

// One unmasked frame as a server writes it.
void put_frame(std::string& out, bool fin, std::uint8_t opcode, std::string_view payload) {
    out += static_cast<char>((fin ? 0x80 : 0x00) | opcode);
    const std::size_t n = payload.size();
    if (n < 126) {
        out += static_cast<char>(n);
    } else if (n <= 0xffff) {
        out += static_cast<char>(126);
        out += static_cast<char>(n >> 8);
        out += static_cast<char>(n & 0xff);
    } else {
        out += static_cast<char>(127);
        for (int shift = 56; shift >= 0; shift -= 8) {
            out += static_cast<char>((n >> shift) & 0xff);
        }
    }
    out += payload;
}

constexpr std::array<std::string_view, 8> hub_words = {"ping",  "pong", "sync", "Sync",
                                                       "sync ", "pon",  "",     "syncsync"};

// The payload one message's description asks for. Text stays ASCII so that every text message
// is valid UTF-8 and must come back.
std::string payload_of(vorlamen::fuzz::FuzzInput& in, bool text) {
    const std::uint8_t mode = in.byte();
    std::string payload;
    std::size_t size = 0;
    switch (mode % 4) {
        case 0:
            return std::string(hub_words[in.byte() % hub_words.size()]);
        case 1:
            size = in.byte();
            break;
        case 2:
            size = (std::size_t{in.byte()} << 8) | in.byte();
            break;
        default:
            // Around the cap: from two below to two above.
            size = cap - 2 + in.byte() % 5;
            break;
    }
    const std::uint8_t fill = in.byte();
    payload.resize(size);
    for (std::size_t i = 0; i < size; ++i) {
        const auto b = static_cast<std::uint8_t>(fill + i * 31);
        payload[i] = static_cast<char>(text ? (b & 0x7f) : b);
    }
    return payload;
}

// The client side of the hub's connection, opened over an in-memory stream.
struct Connection {
    net::io_context io;
    websocket::stream<beast::test::stream> client{io};
    websocket::stream<beast::test::stream> server{io};

    Connection() {
        client.next_layer().connect(server.next_layer());
        client.read_message_max(vs::max_hub_message_bytes);
        beast::error_code client_error;
        beast::error_code server_error;
        server.async_accept([&](beast::error_code e) { server_error = e; });
        client.async_handshake("hub.test", "/listen",
                               [&](beast::error_code e) { client_error = e; });
        io.run();
        require(!client_error && !server_error);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vorlamen::fuzz::FuzzInput in(data, size);
    std::vector<Message> sent;
    std::string wire;
    const std::size_t count = in.byte() % 6;
    for (std::size_t m = 0; m < count; ++m) {
        const std::uint8_t shape = in.byte();
        Message message;
        message.text = (shape & 1) != 0;
        message.payload = payload_of(in, message.text);
        // Up to three fragments, cut at points the input picks; a ping or pong of the hub's may
        // come between two of them.
        const std::size_t fragments = 1 + (shape >> 1) % 3;
        std::vector<std::size_t> cuts{0};
        for (std::size_t f = 1; f < fragments; ++f) {
            const std::size_t room = message.payload.size() - cuts.back();
            cuts.push_back(cuts.back() + (room == 0 ? 0 : in.byte() % (room + 1)));
        }
        cuts.push_back(message.payload.size());
        for (std::size_t f = 0; f < fragments; ++f) {
            const std::uint8_t opcode =
                f == 0 ? (message.text ? 0x1 : 0x2) : static_cast<std::uint8_t>(0x0);
            put_frame(wire, f + 1 == fragments, opcode,
                      std::string_view(message.payload).substr(cuts[f], cuts[f + 1] - cuts[f]));
            if ((shape & 0x40) != 0 && f + 1 < fragments) {
                put_frame(wire, true, (shape & 0x80) != 0 ? 0x9 : 0xa, "hub");
            }
        }
        sent.push_back(std::move(message));
    }
    const bool close = (in.byte() & 1) != 0;
    if (close) {
        put_frame(wire, true, 0x8, std::string("\x03\xe8", 2));
    }

    Connection connection;
    beast::test::stream& remote = connection.server.next_layer();
    net::write(remote, net::buffer(wire));
    remote.close();

    beast::flat_buffer buffer;
    beast::error_code error;
    for (const Message& message : sent) {
        buffer.clear();
        connection.client.read(buffer, error);
        if (message.payload.size() > cap) {
            require(error == websocket::error::message_too_big);
            return 0;
        }
        require(!error);
        const std::string_view got(static_cast<const char*>(buffer.cdata().data()), buffer.size());
        require(got == message.payload);
        require(connection.client.got_text() == message.text);
        const vs::HubMessage kind = vs::hub_message_kind(connection.client.got_text(), got);
        const vs::HubMessage expected = !message.text               ? vs::HubMessage::Other
                                        : message.payload == "pong" ? vs::HubMessage::Pong
                                        : message.payload == "sync" ? vs::HubMessage::Sync
                                                                    : vs::HubMessage::Other;
        require(kind == expected);
    }
    buffer.clear();
    connection.client.read(buffer, error);
    require(static_cast<bool>(error));
    require((error == websocket::error::closed) == close);
    require(error != websocket::error::message_too_big);
    return 0;
}
