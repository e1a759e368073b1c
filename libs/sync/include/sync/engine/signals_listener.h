#pragma once

// The signals listener: one WebSocket (RFC 6455) to the server's signal hub, opened with a
// one-connection ticket, kept alive with the hub's own text "ping"/"pong" and turning each text
// "sync" into `SignalEvent::Sync`. It never reconnects and never succeeds: it gives back why the
// connection could not be opened or why it ended.

#include <chrono>
#include <cstddef>
#include <expected>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "sync/client/api_client.h"
#include "sync/client/client_error.h"
#include "sync/engine/signal_channel.h"
#include "vault/base/read_error.h"
#include "vault/base/secret.h"
#include "vault/web/url.h"

namespace vorlamen::sync {

// The hub's messages, each exactly these four bytes of one text message.
inline constexpr std::string_view hub_ping = "ping";
inline constexpr std::string_view hub_pong = "pong";
inline constexpr std::string_view hub_sync = "sync";
// A message above this ends the connection with `Network`.
inline constexpr std::size_t max_hub_message_bytes = std::size_t{64} << 10;

// What one whole hub message asks of the listener: a text "pong" answers its ping, a text "sync"
// asks for a pull; anything else, binary messages with those bytes too, is ignored.
enum class HubMessage { Pong, Sync, Other };
[[nodiscard]] HubMessage hub_message_kind(bool text, std::string_view message) noexcept;

inline constexpr std::string_view hub_went_quiet = "the server went quiet";
inline constexpr std::string_view hub_closed = "the server closed the connection";

// The answer of POST "v1/signals/ticket": {"url", "ticket"}, both required texts, each once;
// other keys skipped; array form of exactly two values in that order.
struct SignalsTicketJson {
    std::string url;             // where the hub is: an absolute https (or loopback http) URL
    vault::SecretString ticket;  // the Bearer credential of one connection; never logged
    friend bool operator==(const SignalsTicketJson&, const SignalsTicketJson&) = default;
};

[[nodiscard]] std::expected<SignalsTicketJson, vault::ReadError> read_signals_ticket(
    std::string_view text);

// The hub's WebSocket address for a ticket's "url": "listen" resolved against it (a path ending
// in "/" gains the segment, otherwise it replaces the last one; query and fragment dropped), the
// scheme then set to "wss" for "https" and "wss", else to "ws". Cleartext "ws" is allowed only to
// a loopback host (127.0.0.0/8, ::1, "localhost"). `InvalidResponse` when `url` is not an
// absolute URL, "listen" does not resolve, the scheme cannot be set, or cleartext would leave
// the machine.
[[nodiscard]] std::expected<vault::Url, ClientError> hub_address(std::string_view url);

// True when `value` may be sent as an HTTP header value: no control character other than tab,
// and no DEL.
[[nodiscard]] bool is_header_value(std::string_view value) noexcept;

// One connection's settings beside the keep-alive durations.
struct HubSettings {
    // `total_timeout` bounds resolving, TCP, TLS and the upgrade together (then `Network`);
    // `ca_file`, when set, is the only trust anchor of the TLS certificate check.
    TransportSettings transport{};
    // Requesting a stop closes the connection at whatever it waits on; the call then gives
    // `Network`.
    std::stop_token stop{};
    // When given, set to the monotonic instant the WebSocket opened, together with `connected`.
    std::optional<std::chrono::steady_clock::time_point>* opened_at = nullptr;
};

// Opens the hub's WebSocket for `ticket` and listens until it ends; blocks the calling thread,
// running its I/O on a private io_context.
// - Before connecting: `InvalidResponse` for a refused address (`hub_address`) or a ticket that
//   cannot follow "Bearer " in a header value; nothing is sent.
// - The handshake sends the RFC 6455 fields, "authorization: Bearer <ticket>" and "user-agent:
//   Vorlamen/0.0.0", nothing else. A status other than 101 gives `Api` with the body's "error"
//   text (a JSON object's string member), else "unknown". Resolving, TCP, TLS (certificate and
//   host name checked, SNI sent) and the upgrade fail with `Network`, also past `total_timeout`.
// - Once open: `connected` is set (never cleared), `SignalEvent::Connected` is sent, and every
//   text "sync" sends `SignalEvent::Sync` (a closed channel drops them; listening goes on). A
//   text "ping" is written `ping_every` after opening and after each text "pong"; none within
//   `pong_within` of it ends with `Network` "the server went quiet". Other messages are ignored.
// - A close message or the end of the stream gives `Network` "the server closed the
//   connection"; a message above `max_hub_message_bytes`, a protocol violation or a failed write
//   gives `Network` with the WebSocket layer's text. The connection is then dropped.
// The ticket never appears in an address, an error text or a log line.
[[nodiscard]] ClientError listen_for_signals(const SignalsTicketJson& ticket,
                                             std::chrono::milliseconds ping_every,
                                             std::chrono::milliseconds pong_within, bool& connected,
                                             const SignalSender& events,
                                             const HubSettings& settings = {});

}  // namespace vorlamen::sync
