/*
 * Holds one WebSocket connection to a signals hub open on the calling thread and turns its
 * messages into events for a SignalSender. The ticket's URL becomes a ws or wss address and its
 * secret a bearer header; resolving, connecting and both handshakes then share one deadline, after
 * which a loop reads messages and sends pings. The asynchronous handlers only record results in
 * members, and the calling thread runs a private io_context until the flag it waits for is set. A
 * stop request stops that io_context. The call returns a ClientError that says why the connection
 * ended, a stop included.
 */
#include "sync/engine/signals_listener.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/asio/ssl/host_name_verification.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <openssl/ssl.h>

#include <cstdint>
#include <string>
#include <type_traits>

#include "hub_clock.h"
#include "sync/client/record_reader.h"

namespace vorlamen::sync {
namespace detail {
namespace {

constexpr FieldSpec signals_ticket_fields[] = {
    field<&SignalsTicketJson::url>("url", required),
    field<&SignalsTicketJson::ticket>("ticket", required),
};
constexpr RecordSpec signals_ticket_spec{"struct SignalsTicketJson", signals_ticket_fields,
                                         ArrayForm::Exact};

}  // namespace
}  // namespace detail

std::expected<SignalsTicketJson, vault::ReadError> read_signals_ticket(std::string_view text) {
    return detail::read_record<SignalsTicketJson>(text, detail::signals_ticket_spec);
}

namespace {

bool is_loopback(const std::optional<vault::Host>& host) {
    if (!host) {
        return false;
    }
    switch (host->kind) {
        case vault::HostKind::Ipv4:
            return (host->ipv4 >> 24) == 127;
        case vault::HostKind::Ipv6:
            return host->ipv6 == std::array<std::uint16_t, 8>{0, 0, 0, 0, 0, 0, 0, 1};
        case vault::HostKind::Domain:
            return host->name == "localhost";
        default:
            return false;
    }
}

}  // namespace

// A binary message is Other whatever its bytes, and a text must match in full. The listen loop
// skips Other, so an unknown message does not end the connection.
HubMessage hub_message_kind(bool text, std::string_view message) noexcept {
    if (!text) {
        return HubMessage::Other;
    }
    if (message == hub_pong) {
        return HubMessage::Pong;
    }
    return message == hub_sync ? HubMessage::Sync : HubMessage::Other;
}

std::expected<vault::Url, ClientError> hub_address(std::string_view url) {
    const auto base = vault::parse_url(url);
    if (!base) {
        return std::unexpected(ClientError::InvalidResponse{});
    }
    // Resolved as a relative reference, so the last path segment is replaced: a base path of
    // /v1/signals gives /v1/listen, while /v1/signals/ gives /v1/signals/listen.
    auto address = vault::parse_url("listen", *base);
    if (!address) {
        return std::unexpected(ClientError::InvalidResponse{});
    }
    const bool secure = address->scheme == "https" || address->scheme == "wss";
    // Schemes other than https and wss all fall to ws here, and then get through only for a
    // loopback host.
    if (!address->set_protocol(secure ? "wss" : "ws")) {
        return std::unexpected(ClientError::InvalidResponse{});
    }
    // The ticket is a credential: it crosses the network only inside TLS.
    if (!secure && !is_loopback(address->host)) {
        return std::unexpected(ClientError::InvalidResponse{});
    }
    return std::move(*address);
}

// Refuses control bytes apart from tab, so that a CR or LF in the value cannot start another
// header line. Bytes from 0x80 up pass, and the cast matters for them: where char is signed they
// would be negative and compare as less than 0x20.
bool is_header_value(std::string_view value) noexcept {
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && byte != '\t') || byte == 0x7f) {
            return false;
        }
    }
    return true;
}

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

ClientError network(std::string text) {
    return ClientError::Network{std::move(text)};
}

ClientError stopped() {
    return network("the signals connection was stopped");
}

// Where one connection goes and what its handshake carries.
struct Target {
    bool tls = false;
    std::string host;         // for resolving, SNI and the certificate check (IPv6 unbracketed)
    std::string port;         // decimal
    std::string host_header;  // host[:port] as the address writes it
    std::string path;
    // Borrowed from a local of listen_with, which outlives the connection that reads it.
    const vault::SecretString* authorization = nullptr;
};

// The I/O of one call: a private io_context run on the calling thread, kept from running out of
// work so that it stops only when asked to.
struct Loop {
    // Declared before the guard, which is built from it and has to be destroyed first.
    net::io_context io{1};
    net::executor_work_guard<net::io_context::executor_type> guard = net::make_work_guard(io);
    std::stop_token stop;

    // Runs handlers until `done` or `deadline`; false when the deadline passed or a stop came.
    bool run_until(const bool& done, Clock::time_point deadline) {
        // A finished step counts as success even if a stop arrived meanwhile. The stopped() test
        // is needed because run_one returns at once on a stopped io_context, and the loop would
        // otherwise spin.
        while (!done) {
            if (stop.stop_requested() || io.stopped()) {
                return false;
            }
            // A zero count alone does not prove a timeout, as a stopped io_context gives zero too.
            // The clock decides here, and the next turn catches the stop.
            if (io.run_one_until(deadline) == 0 && !done && Clock::now() >= deadline) {
                return false;
            }
        }
        return true;
    }
    bool run_until(const bool& done) {
        while (!done) {
            if (stop.stop_requested() || io.stopped()) {
                return false;
            }
            // Blocks without a deadline. The work guard keeps it from returning for lack of work,
            // and the stop callback ends the wait by stopping the io_context.
            io.run_one();
        }
        return true;
    }
};

// The hub closed the connection: a close message (answered by the WebSocket layer, whose
// teardown can then find the socket already shut), or the end of the stream.
bool is_closed_stream(const beast::error_code& ec) {
    return ec == websocket::error::closed || ec == net::error::eof ||
           ec == http::error::end_of_stream || ec == net::ssl::error::stream_truncated ||
           ec == net::error::connection_reset || ec == net::error::not_connected ||
           ec == net::error::broken_pipe;
}

// One connection over a plain or a TLS stream; listen may be called only after open has returned
// nullopt. It keeps references, so the loop, stream, resolver and clock must all outlive it, and
// its destructor still runs handlers that use them.
template <class Ws>
class Connection {
  public:
    Connection(Loop& loop, Ws& ws, tcp::resolver& resolver, detail::HubClock& clock)
        : loop_(loop), ws_(ws), resolver_(resolver), clock_(clock) {}

    ~Connection() {
        // Drop the connection without a closing handshake, and let the aborted handlers run
        // while what they refer to still lives.
        beast::error_code ignored;
        resolver_.cancel();
        clock_.cancel();
        beast::get_lowest_layer(ws_).socket().close(ignored);
        // A stop request leaves the io_context stopped, and poll would then run nothing.
        // Restarting lets the handlers of the cancelled operations be delivered.
        loop_.io.restart();
        // poll does not block, so this ends once no handler is ready, even though the work guard
        // is still held.
        while (loop_.io.poll() > 0) {
        }
    }

    // Resolving, TCP, TLS and the upgrade under one deadline.
    std::optional<ClientError> open(const Target& target, const HubSettings& settings) {
        // Fixed once for all the steps: with a total of 30 s, a lookup that takes 12 s leaves 18 s
        // for the rest.
        const auto deadline = Clock::now() + settings.transport.total_timeout;
        // Cleared before each operation starts, or the wait would see the previous step's true and
        // return at once.
        done_ = false;
        resolver_.async_resolve(target.host, target.port,
                                [this](beast::error_code e, tcp::resolver::results_type r) {
                                    step_error_ = e;
                                    endpoints_ = std::move(r);
                                    done_ = true;
                                });
        if (auto failed = step(deadline)) {
            return failed;
        }
        done_ = false;
        // Tries the resolved endpoints in turn until one connects. All the tries together count
        // against the same deadline, so slow early endpoints leave less time for later ones.
        net::async_connect(beast::get_lowest_layer(ws_).socket(), endpoints_,
                           [this](beast::error_code e, const tcp::endpoint&) {
                               step_error_ = e;
                               done_ = true;
                           });
        if (auto failed = step(deadline)) {
            return failed;
        }
        // Compiled only for the TLS stream type, whose next layer is the ssl_stream; the plain
        // stream has no handshake at this point.
        if constexpr (!std::is_same_v<Ws, websocket::stream<beast::tcp_stream>>) {
            auto& tls = ws_.next_layer();
            // SNI names a host; an address literal is not sent.
            boost::system::error_code not_address;
            (void)net::ip::make_address(target.host, not_address);
            // The parse error is the ordinary case: it means that the host is a name, so it can be
            // sent as SNI.
            if (not_address &&
                !SSL_set_tlsext_host_name(tls.native_handle(), target.host.c_str())) {
                return network("could not set the TLS server name");
            }
            // Both settings must be in place before the handshake. verify_peer makes a chain
            // without a trusted root fail, and the callback compares the certificate with the host
            // that was asked for, which a valid chain alone does not prove.
            tls.set_verify_mode(net::ssl::verify_peer);
            tls.set_verify_callback(net::ssl::host_name_verification(target.host));
            done_ = false;
            tls.async_handshake(net::ssl::stream_base::client, [this](beast::error_code e) {
                step_error_ = e;
                done_ = true;
            });
            if (auto failed = step(deadline)) {
                return failed;
            }
        }
        const vault::SecretString& authorization = *target.authorization;
        // The stream keeps this decorator, which holds the header text by reference, so the text
        // must outlive the stream. listen_with declares it earlier for that reason to hold.
        ws_.set_option(
            websocket::stream_base::decorator([&authorization](websocket::request_type& req) {
                req.erase(http::field::user_agent);
                req.set(beast::string_view("authorization"),
                        beast::string_view(authorization.data(), authorization.size()));
                req.set(beast::string_view("user-agent"),
                        beast::string_view(user_agent.data(), user_agent.size()));
            }));
        // A longer message makes the read fail, which ends the connection and bounds what buffer_
        // can grow to.
        ws_.read_message_max(max_hub_message_bytes);
        done_ = false;
        ws_.async_handshake(answer_, target.host_header, target.path, [this](beast::error_code e) {
            step_error_ = e;
            done_ = true;
        });
        // step() is not used here, because a declined upgrade needs its own answer before the
        // general error text is built.
        if (!loop_.run_until(done_, deadline)) {
            return late();
        }
        // The hub did answer, so this is an Api error with the HTTP status and not a network
        // failure. A 401 whose body gives no code becomes status 401 with the code "unknown".
        if (step_error_ == websocket::error::upgrade_declined) {
            auto code = read_error_body(answer_.body());
            return ClientError::Api{static_cast<std::uint16_t>(answer_.result_int()),
                                    code ? std::move(*code) : std::string("unknown")};
        }
        if (step_error_) {
            return network(step_error_.message());
        }
        answer_ = {};
        return std::nullopt;
    }

    // The message loop of an open connection; gives why it ended.
    ClientError listen(std::chrono::milliseconds ping_every, std::chrono::milliseconds pong_within,
                       const SignalSender& events) {
        // At most one ping is unanswered at a time, and ping_sent_at is set exactly while one is.
        // With ping_every at 30 s and pong_within at 10 s, a ping written at 30 s must be answered
        // by 40 s; a pong at 31 s sets the next ping for 61 s.
        auto next_ping = clock_.now() + ping_every;
        std::optional<Clock::time_point> ping_sent_at;
        start_read();
        for (;;) {
            // The read stays pending while a ping is written, and the loop run for the write also
            // runs the read's handler. A message may therefore be here already, and waiting would
            // only delay it.
            if (!read_done_) {
                const auto deadline = ping_sent_at ? *ping_sent_at + pong_within : next_ping;
                if (!wait_for_read(deadline)) {
                    return stopped();
                }
            }
            if (read_done_) {
                if (read_error_) {
                    return is_closed_stream(read_error_) ? network(std::string(hub_closed))
                                                         : network(read_error_.message());
                }
                // The view points into buffer_, so it must not be used after start_read has
                // cleared the buffer.
                const std::string_view message(static_cast<const char*>(buffer_.cdata().data()),
                                               buffer_.size());
                switch (hub_message_kind(ws_.got_text(), message)) {
                    // Only a pong ends the wait for an answer. Sync and other messages leave the
                    // running deadline alone, however many arrive.
                    case HubMessage::Pong:
                        ping_sent_at.reset();
                        next_ping = clock_.now() + ping_every;
                        break;
                    // The result is dropped: a closed receiver does not end this loop, which runs
                    // on until a stop or a connection failure.
                    case HubMessage::Sync:
                        (void)events.send(SignalEvent::Sync{});
                        break;
                    case HubMessage::Other:
                        break;
                }
                // A stream allows one read at a time, so the next one starts only when this
                // message has been dealt with.
                start_read();
                continue;
            }
            // Reached when the deadline passed without a message. With a ping unanswered the hub
            // took too long; otherwise it is time to send one.
            if (ping_sent_at) {
                return network(std::string(hub_went_quiet));
            }
            done_ = false;
            ws_.text(true);
            ws_.async_write(net::buffer(hub_ping.data(), hub_ping.size()),
                            [this](beast::error_code e, std::size_t) {
                                step_error_ = e;
                                done_ = true;
                            });
            if (!loop_.run_until(done_)) {
                return stopped();
            }
            if (step_error_) {
                return network(step_error_.message());
            }
            // Taken after the write has finished, so the time spent sending does not shorten the
            // time allowed for the pong.
            ping_sent_at = clock_.now();
        }
    }

  private:
    // Waits for the step under way; why it failed, if it did.
    std::optional<ClientError> step(Clock::time_point deadline) {
        if (!loop_.run_until(done_, deadline)) {
            return late();
        }
        if (step_error_) {
            return network(step_error_.message());
        }
        return std::nullopt;
    }
    ClientError late() const {
        return loop_.stop.stop_requested() ? stopped() : network("the connection timed out");
    }

    // Must not be called while a read is pending. The buffer is cleared first because async_read
    // appends, and the old message would otherwise stand in front of the new one.
    void start_read() {
        buffer_.clear();
        read_done_ = false;
        ws_.async_read(buffer_, [this](beast::error_code e, std::size_t) {
            read_error_ = e;
            read_done_ = true;
        });
    }

    // Until a message (or a read failure) is there or the deadline passes; a message that is
    // already there is taken even when the deadline has passed. False on a stop.
    bool wait_for_read(Clock::time_point deadline) {
        // Each wait has its own number, so a timer handler left from an earlier wait is ignored:
        // one that captured 4 does nothing once the count is 5. Without this it could end the new
        // wait early and bring on a false timeout or an early ping.
        const std::uint64_t generation = ++timer_generation_;
        timer_fired_ = false;
        clock_.wait_until(loop_.io, deadline, [this, generation] {
            if (generation == timer_generation_) {
                timer_fired_ = true;
            }
        });
        while (!read_done_ && !timer_fired_) {
            if (loop_.stop.stop_requested() || loop_.io.stopped()) {
                return false;
            }
            loop_.io.run_one();
        }
        // The timer's handler may have run just ahead of a read that was ready too, so ready
        // handlers get one more turn before the deadline is acted on.
        if (!read_done_) {
            loop_.io.poll();
        }
        clock_.cancel();
        return !loop_.stop.stop_requested();
    }

    Loop& loop_;
    Ws& ws_;
    tcp::resolver& resolver_;
    // What the handlers write: members, so that a handler run after its step was abandoned
    // (time-out, stop) still writes into live memory.
    bool done_ = false;
    beast::error_code step_error_;
    tcp::resolver::results_type endpoints_;
    websocket::response_type answer_;
    detail::HubClock& clock_;
    std::uint64_t timer_generation_ = 0;
    bool timer_fired_ = false;
    beast::flat_buffer buffer_;
    bool read_done_ = false;
    beast::error_code read_error_;
};

template <class Ws>
ClientError connect_and_listen(Loop& loop, Ws& ws, const Target& target,
                               std::chrono::milliseconds ping_every,
                               std::chrono::milliseconds pong_within, bool& connected,
                               const SignalSender& events, const HubSettings& settings,
                               detail::HubClock& clock) {
    // Declared before the connection and so destroyed after it, since the connection's destructor
    // still cancels this resolver.
    tcp::resolver resolver(loop.io);
    Connection<Ws> connection(loop, ws, resolver, clock);
    if (auto failed = connection.open(target, settings)) {
        return std::move(*failed);
    }
    // Set only once the upgrade has succeeded, so the caller can tell a connection that was lost
    // from one that never opened. The opening time follows the same rule and stays untouched on a
    // failed open.
    connected = true;
    if (settings.opened_at != nullptr) {
        *settings.opened_at = Clock::now();
    }
    (void)events.send(SignalEvent::Connected{});
    return connection.listen(ping_every, pong_within, events);
}

// `given` null: the monotonic clock, made here so that its timer goes before the io_context.
ClientError listen_with(const SignalsTicketJson& ticket, std::chrono::milliseconds ping_every,
                        std::chrono::milliseconds pong_within, bool& connected,
                        const SignalSender& events, const HubSettings& settings,
                        detail::HubClock* given) {
    auto address = hub_address(ticket.url);
    if (!address) {
        return std::move(address.error());
    }
    vault::SecretString authorization("Bearer ");
    authorization.append(ticket.ticket.view());
    // Checked before any connection is made, so an unusable ticket fails without network traffic.
    if (!is_header_value(authorization.view())) {
        return ClientError::InvalidResponse{};
    }
    Target target;
    target.tls = address->scheme == "wss";
    target.host = address->hostname();
    // Turns [::1] into ::1 for the resolver, while the Host header keeps the brackets. The size
    // test leaves an empty pair as it is.
    if (target.host.size() > 2 && target.host.front() == '[' && target.host.back() == ']') {
        target.host = target.host.substr(1, target.host.size() - 2);
    }
    if (target.host.empty()) {
        return network("the hub's address has no host");
    }
    // A port written in the address wins; without one, wss gets 443 and ws gets 80.
    target.port = std::to_string(address->port.value_or(target.tls ? 443 : 80));
    target.host_header = address->host_and_port();
    target.path = address->path.empty() ? std::string("/") : address->path;
    target.authorization = &authorization;

    Loop loop;
    loop.stop = settings.stop;
    detail::SteadyHubClock steady;
    detail::HubClock& clock = given != nullptr ? *given : steady;
    // Runs on the thread that requests the stop, or right here if the stop has already come, and
    // breaks a blocked run_one. It is declared after the loop, so it is destroyed first, and that
    // destruction waits for a callback in progress; the loop is therefore alive whenever the
    // callback runs.
    const std::stop_callback stopping(settings.stop, [&loop] { loop.io.stop(); });
    if (!target.tls) {
        websocket::stream<beast::tcp_stream> ws(loop.io);
        return connect_and_listen(loop, ws, target, ping_every, pong_within, connected, events,
                                  settings, clock);
    }
    net::ssl::context tls(net::ssl::context::tls_client);
    beast::error_code ec;
    // A configured file replaces the system's default roots and is not added to them.
    if (settings.transport.ca_file) {
        tls.load_verify_file(settings.transport.ca_file->string(), ec);
    } else {
        tls.set_default_verify_paths(ec);
    }
    if (ec) {
        return network("could not load the trusted certificates: " + ec.message());
    }
    websocket::stream<beast::ssl_stream<beast::tcp_stream>> ws(loop.io, tls);
    return connect_and_listen(loop, ws, target, ping_every, pong_within, connected, events,
                              settings, clock);
}

}  // namespace

ClientError listen_for_signals(const SignalsTicketJson& ticket,
                               std::chrono::milliseconds ping_every,
                               std::chrono::milliseconds pong_within, bool& connected,
                               const SignalSender& events, const HubSettings& settings) {
    return listen_with(ticket, ping_every, pong_within, connected, events, settings, nullptr);
}

// The given clock drives the ping and pong times only; the deadline for opening still comes from
// the steady clock.
ClientError detail::listen_for_signals(const SignalsTicketJson& ticket,
                                       std::chrono::milliseconds ping_every,
                                       std::chrono::milliseconds pong_within, bool& connected,
                                       const SignalSender& events, const HubSettings& settings,
                                       HubClock& clock) {
    return listen_with(ticket, ping_every, pong_within, connected, events, settings, &clock);
}

}  // namespace vorlamen::sync
