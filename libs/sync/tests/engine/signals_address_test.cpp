// The ticket answer, the hub's address and the header check, without a network.

#include <gtest/gtest.h>

#include <string>

#include "sync/engine/signals_listener.h"

namespace vorlamen::sync {
namespace {

// A ticket can come as an object with `url` and `ticket` or as an array of exactly those two in
// that order. Unknown keys are skipped, but a known key given twice is refused, so it never
// depends on which of the two would win.
TEST(SignalsTicketJson, ReadsBothFormsAndRefusesTheRest) {
    struct Row {
        const char* name;
        std::string_view text;
        bool read;
    };
    const Row rows[] = {
        {"object", R"({"url":"https://h/v1/signals/","ticket":"t"})", true},
        {"extra keys are skipped", R"({"x":[1,{}],"url":"https://h/","ticket":"t","y":null})",
         true},
        {"array of two", R"(["https://h/v1/signals/","t"])", true},
        {"white space after", " {\"url\":\"https://h/\",\"ticket\":\"t\"}\n\t", true},
        {"url missing", R"({"ticket":"t"})", false},
        {"ticket missing", R"({"url":"https://h/"})", false},
        {"url twice", R"({"url":"https://h/","url":"https://i/","ticket":"t"})", false},
        {"ticket twice", R"({"url":"https://h/","ticket":"t","ticket":"u"})", false},
        {"url not a string", R"({"url":1,"ticket":"t"})", false},
        {"ticket null", R"({"url":"https://h/","ticket":null})", false},
        {"trailing text", R"({"url":"https://h/","ticket":"t"}x)", false},
        {"array of one", R"(["https://h/"])", false},
        {"array of three", R"(["https://h/","t","u"])", false},
        {"empty", "", false},
        {"null", "null", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto ticket = read_signals_ticket(row.text);
        EXPECT_EQ(ticket.has_value(), row.read);
        // The accepted rows all carry the ticket "t", so one check covers both forms.
        if (ticket) {
            EXPECT_EQ(ticket->ticket.view(), "t");
        }
    }
}

// The address is "listen" resolved against the ticket's URL, so the slash at the end decides: from
// `/v1/signals/` it becomes `/v1/signals/listen`, from `/v1/signals` it becomes `/v1/listen`.
TEST(HubAddress, ResolvesListenAndSecuresTheScheme) {
    struct Row {
        const char* name;
        const char* url;
        const char* address;  // nullptr: refused
    };
    const Row rows[] = {
        {"a path ending in a slash gains the segment", "https://hub.example/v1/signals/",
         "wss://hub.example/v1/signals/listen"},
        {"a last segment without a slash is replaced", "https://hub.example/v1/signals",
         "wss://hub.example/v1/listen"},
        {"a one-segment path becomes listen", "https://hub.example/signals",
         "wss://hub.example/listen"},
        {"query and fragment are dropped", "https://hub.example/v1/signals/?t=1#f",
         "wss://hub.example/v1/signals/listen"},
        {"a port is kept", "https://hub.example:8443/v1/signals/",
         "wss://hub.example:8443/v1/signals/listen"},
        {"the default port is not written", "https://hub.example:443/s/",
         "wss://hub.example/s/listen"},
        {"wss stays wss", "wss://hub.example/s/", "wss://hub.example/s/listen"},
        {"http to 127.0.0.1", "http://127.0.0.1:8123/v1/signals/",
         "ws://127.0.0.1:8123/v1/signals/listen"},
        {"http to another loopback address", "http://127.9.8.7/s/", "ws://127.9.8.7/s/listen"},
        {"http to ::1", "http://[::1]:9/s/", "ws://[::1]:9/s/listen"},
        {"http to localhost", "http://LOCALHOST/s/", "ws://localhost/s/listen"},
        {"ws to localhost stays ws", "ws://localhost/s/", "ws://localhost/s/listen"},
        {"http to another host", "http://hub.example/v1/signals/", nullptr},
        {"http to a private address", "http://10.0.0.1/s/", nullptr},
        {"http to a name ending in localhost", "http://localhost.example/s/", nullptr},
        {"ftp to another host", "ftp://hub.example/s/", nullptr},
        {"ftp to loopback", "ftp://127.0.0.1/s/", "ws://127.0.0.1/s/listen"},
        {"not special", "x-hub://hub.example/s/", nullptr},
        {"file without host", "file:///tmp/s/", nullptr},
        {"not a URL", "not a url", nullptr},
        {"relative", "/v1/signals/", nullptr},
        {"empty", "", nullptr},
        {"opaque path", "mailto:hub@example", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto address = hub_address(row.url);
        if (row.address == nullptr) {
            // The streamed `href()` is evaluated only when the assertion fails, and then there is
            // an address to show.
            ASSERT_FALSE(address.has_value()) << address->href();
            EXPECT_EQ(address.error(), ClientError(ClientError::InvalidResponse{}));
        } else {
            ASSERT_TRUE(address.has_value());
            EXPECT_EQ(address->href(), row.address);
        }
    }
}

// Bytes below 0x20 other than tab, and 0x7f, are refused. A line break in the value would
// otherwise end the header and begin another. Bytes from 0x80 up pass, even when they are not
// valid UTF-8, and so does the empty value.
TEST(HubAddress, HeaderValuesRefuseControlCharactersButTab) {
    struct Row {
        const char* name;
        // A `std::string` and not a C string, because one value has a nul inside. Its length is
        // given by hand: 7 for "Bearer " and 3 for what follows make 10.
        std::string value;
        bool valid;
    };
    const Row rows[] = {
        {"plain", "Bearer abc-_", true},
        {"tab", "Bearer a\tb", true},
        {"bytes above ASCII", "Bearer \xc3\xa9\xff", true},
        {"empty", "", true},
        {"line feed", "Bearer a\nb", false},
        {"carriage return", "Bearer a\rb", false},
        {"nul", std::string("Bearer a\0b", 10), false},
        {"unit separator", "Bearer \x1f", false},
        {"delete", "Bearer \x7f", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(is_header_value(row.value), row.valid);
    }
}

// Two rows fail on the address and two on the ticket as a header value. Both checks have to come
// before the connection, and the kind of error shows it: `InvalidResponse` here, not `Network`.
TEST(ListenForSignals, RefusesBeforeConnecting) {
    struct Row {
        const char* name;
        const char* url;
        std::string ticket;
    };
    // Port 9 on loopback: nothing would answer, so any attempt would end with `Network`.
    const Row rows[] = {
        {"cleartext to another host", "http://hub.example:9/s/", "t"},
        {"not a URL", "::", "t"},
        {"a line feed in the ticket", "http://127.0.0.1:9/s/", "a\nb"},
        {"delete in the ticket", "http://127.0.0.1:9/s/", "a\x7f"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new channel for every row, so an event from one cannot be taken for another's.
        auto [sender, receiver] = SignalChannel::open();
        bool connected = false;
        const SignalsTicketJson ticket{row.url, vault::SecretString(row.ticket)};
        const ClientError error = listen_for_signals(ticket, std::chrono::seconds(30),
                                                     std::chrono::seconds(10), connected, sender);
        EXPECT_EQ(error, ClientError(ClientError::InvalidResponse{}));
        EXPECT_FALSE(connected);
        // A refusal comes back only as the return value; nothing is sent to the receiver.
        EXPECT_EQ(receiver.try_receive(), std::nullopt);
    }
}

}  // namespace
}  // namespace vorlamen::sync
