// The guards of the icon page fetch on arbitrary bytes, each against a plain reading of its rule
// written here: a URL may be fetched only over https, without user name or password, from a
// domain-name host that (without its trailing dots) holds a dot and does not end in ".localhost",
// ".local" or ".internal"; a socket address is public unless it falls in one of the special
// ranges (for IPv4-mapped and NAT64 addresses, the IPv4 address they carry); a header text is
// visible ASCII or TAB; a body fed chunk by chunk is the bytes sent, cut at the cap, and the chunk
// that crosses the cap is the first to report it.
//
// Input: a byte choosing the family and the length of the socket address, 16 address bytes, a
// two-byte cap, chunk lengths (a byte each) until a zero, then the URL text to the end, which is
// also the header text and the chunks' bytes.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "icons/fetch_guard.h"
#include "icons/page_fetch.h"
#include "vault/web/url.h"

namespace {

using namespace vorlamen;
using fuzz::require;

bool public_v4(const std::uint8_t* a) {
    const unsigned p = a[0];
    const unsigned q = a[1];
    const unsigned r = a[2];
    return !(p == 0 || p == 10 || (p == 100 && q >= 64 && q <= 127) || p == 127 ||
             (p == 169 && q == 254) || (p == 172 && q >= 16 && q <= 31) ||
             (p == 192 && q == 0 && (r == 0 || r == 2)) || (p == 192 && q == 168) ||
             (p == 198 && (q == 18 || q == 19)) || (p == 198 && q == 51 && r == 100) ||
             (p == 203 && q == 0 && r == 113) || p >= 224);
}

bool public_v6(const std::uint8_t* a) {
    const auto zeros = [&](std::size_t from, std::size_t to) {
        return std::all_of(a + from, a + to, [](std::uint8_t b) { return b == 0; });
    };
    if (zeros(0, 15) && a[15] <= 1) {
        return false;
    }
    if (zeros(0, 10) && a[10] == 0xff && a[11] == 0xff) {
        return public_v4(a + 12);
    }
    if (a[0] == 0x00 && a[1] == 0x64 && a[2] == 0xff && a[3] == 0x9b && zeros(4, 12)) {
        return public_v4(a + 12);
    }
    if (a[0] == 0xfc || a[0] == 0xfd || a[0] == 0xff ||
        (a[0] == 0xfe && a[1] >= 0x80 && a[1] <= 0xbf)) {
        return false;
    }
    return !(a[0] == 0x20 && a[1] == 0x01 && a[2] == 0x0d && a[3] == 0xb8);
}

bool fetchable(const vault::Url& url) {
    if (url.scheme != "https" || !url.username.empty() || !url.password.empty() || !url.host ||
        url.host->kind != vault::HostKind::Domain) {
        return false;
    }
    std::string_view host = url.host->name;
    while (!host.empty() && host.back() == '.') {
        host.remove_suffix(1);
    }
    for (const std::string_view local : {".localhost", ".local", ".internal"}) {
        if (host.size() >= local.size() && host.substr(host.size() - local.size()) == local) {
            return false;
        }
    }
    return host.find('.') != std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    const std::uint8_t shape = input.byte();
    std::array<std::uint8_t, 16> address{};
    const vault::ByteView taken = input.bytes(address.size());
    std::copy(taken.begin(), taken.end(), address.begin());
    const std::size_t cap = input.byte() | (std::size_t{input.byte()} << 8);
    std::vector<std::size_t> chunks;
    while (!input.empty() && chunks.size() < 64) {
        const std::uint8_t length = input.byte();
        if (length == 0) {
            break;
        }
        chunks.push_back(length);
    }
    const std::string_view text = input.rest_text();

    // The socket address, of either family or another, whole or short.
    sockaddr_storage storage{};
    socklen_t length = 0;
    bool expected = false;
    if ((shape & 1) == 0) {
        sockaddr_in v4{};
        v4.sin_family = (shape & 4) == 0 ? AF_INET : AF_UNIX;
        std::memcpy(&v4.sin_addr, address.data(), 4);
        std::memcpy(&storage, &v4, sizeof v4);
        length = (shape & 2) == 0 ? sizeof v4 : sizeof v4 - 1;
        expected = v4.sin_family == AF_INET && (shape & 2) == 0 && public_v4(address.data());
    } else {
        sockaddr_in6 v6{};
        v6.sin6_family = (shape & 4) == 0 ? AF_INET6 : AF_INET;
        std::memcpy(&v6.sin6_addr, address.data(), 16);
        std::memcpy(&storage, &v6, sizeof v6);
        length = (shape & 2) == 0 ? sizeof v6 : sizeof(sockaddr_in) - 1;
        expected = v6.sin6_family == AF_INET6 && (shape & 2) == 0 && public_v6(address.data());
    }
    require(icons::is_public_address(reinterpret_cast<const sockaddr*>(&storage), length) ==
            expected);
    require(!icons::is_public_address(nullptr, sizeof storage));

    if (const auto url = vault::parse_url(text)) {
        require(icons::is_fetchable_url(*url) == fetchable(*url));
    }
    require(icons::is_visible_ascii(text) == std::all_of(text.begin(), text.end(), [](char c) {
                return c == '\t' || (static_cast<unsigned char>(c) >= 0x20 &&
                                     static_cast<unsigned char>(c) <= 0x7e);
            }));

    // The body: the bytes sent, in order, up to the cap; the first chunk that does not fit whole
    // reports it, and nothing is read after it.
    std::vector<std::uint8_t> body;
    std::size_t sent = 0;
    for (const std::size_t chunk_length : chunks) {
        const std::size_t from = std::min(sent, text.size());
        const std::size_t end = std::min(from + chunk_length, text.size());
        const std::span chunk(reinterpret_cast<const std::uint8_t*>(text.data()) + from,
                              end - from);
        const bool fits = body.size() + chunk.size() <= cap;
        require(icons::read_body_capped(body, chunk, cap) == fits);
        sent = end;
        require(body.size() == std::min(sent, cap) &&
                std::equal(body.begin(), body.end(),
                           reinterpret_cast<const std::uint8_t*>(text.data())));
        if (!fits) {
            break;
        }
    }
    return 0;
}
