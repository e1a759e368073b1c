// The ticket answer and the hub's address on any bytes: a ticket is read or refused; the address
// of a ticket's url is refused or a ws/wss URL that serialises and parses back to itself, and
// cleartext only to loopback; the header check agrees with its definition byte by byte.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "sync/engine/signals_listener.h"

using vorlamen::fuzz::require;
namespace vs = vorlamen::sync;
namespace vault = vorlamen::vault;

namespace {

void check_address(std::string_view url) {
    const auto address = vs::hub_address(url);
    if (!address) {
        require(address.error().is<vs::ClientError::InvalidResponse>());
        return;
    }
    require(address->scheme == "wss" || address->scheme == "ws");
    require(address->host.has_value() && !address->query && !address->fragment);
    require(address->path.ends_with("/listen"));
    if (address->scheme == "ws") {
        const vault::Host& host = *address->host;
        require((host.kind == vault::HostKind::Ipv4 && (host.ipv4 >> 24) == 127) ||
                (host.kind == vault::HostKind::Ipv6 &&
                 host.ipv6 == std::array<std::uint16_t, 8>{0, 0, 0, 0, 0, 0, 0, 1}) ||
                (host.kind == vault::HostKind::Domain && host.name == "localhost"));
    }
    const std::string href = address->href();
    const auto again = vault::parse_url(href);
    require(again && again->href() == href);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto ticket = vs::read_signals_ticket(text)) {
        check_address(ticket->url);
        std::string header = "Bearer ";
        header += ticket->ticket.view();
        bool plain = true;
        for (const char c : header) {
            const auto byte = static_cast<unsigned char>(c);
            plain = plain && !((byte < 0x20 && byte != '\t') || byte == 0x7f);
        }
        require(vs::is_header_value(header) == plain);
    }
    // The raw bytes as a url too, so the address derivation is reached without JSON framing.
    check_address(text);
    return 0;
}
