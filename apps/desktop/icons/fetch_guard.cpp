/*
 * Judges icon requests at two points: the form of the URL before any name is resolved, and the
 * socket address a connection would use. The address check copies the raw bytes out, picks the
 * rules by family and compares prefixes with the refused ranges. IPv6 forms that carry an IPv4
 * address go through the IPv4 table, so both families share one list.
 */
#include "icons/fetch_guard.h"

#include <netinet/in.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace vorlamen::icons {
namespace {

// `base` has the first octet in its top byte and zeros below the prefix; a stray low bit would
// keep the range from ever matching.
struct Ipv4Range {
    std::uint32_t base;
    int prefix;
};

// Every IPv4 range that is not a public unicast destination (IANA special-purpose registry).
constexpr std::array<Ipv4Range, 14> refused_ipv4 = {{
    {0x00000000, 8},   // 0.0.0.0/8 "this network"
    {0x0A000000, 8},   // 10/8 private
    {0x64400000, 10},  // 100.64/10 shared address space
    {0x7F000000, 8},   // 127/8 loopback
    {0xA9FE0000, 16},  // 169.254/16 link-local
    {0xAC100000, 12},  // 172.16/12 private
    {0xC0000000, 24},  // 192.0.0/24 protocol assignments
    {0xC0000200, 24},  // 192.0.2/24 documentation
    {0xC0A80000, 16},  // 192.168/16 private
    {0xC6120000, 15},  // 198.18/15 benchmarking
    {0xC6336400, 24},  // 198.51.100/24 documentation
    {0xCB007100, 24},  // 203.0.113/24 documentation
    {0xE0000000, 4},   // 224/4 multicast
    {0xF0000000, 4},   // 240/4 reserved, broadcast included
}};

bool is_public_ipv4(std::uint32_t address) {
    for (const Ipv4Range& range : refused_ipv4) {
        const std::uint32_t mask = ~std::uint32_t{0} << (32 - range.prefix);
        if ((address & mask) == range.base) {
            return false;
        }
    }
    return true;
}

// Built by shifts from network-order bytes, so the result does not depend on the machine's byte
// order.
std::uint32_t ipv4_at(const std::uint8_t* bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
           (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
}

bool starts_with(const std::uint8_t* bytes, std::initializer_list<std::uint8_t> prefix) {
    return std::memcmp(bytes, prefix.begin(), prefix.size()) == 0;
}

bool is_public_ipv6(const std::uint8_t* b) {
    static constexpr std::uint8_t zero[16] = {};
    if (std::memcmp(b, zero, 15) == 0 && (b[15] == 0 || b[15] == 1)) {
        return false;  // :: and ::1
    }
    // ::ffff:0:0/96 (mapped) and 64:ff9b::/96 (NAT64) reach the IPv4 address they carry.
    if (starts_with(b, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff}) ||
        starts_with(b, {0x00, 0x64, 0xff, 0x9b, 0, 0, 0, 0, 0, 0, 0, 0})) {
        return is_public_ipv4(ipv4_at(b + 12));
    }
    // The mask drops the lowest bit, so both 0xfc and 0xfd match.
    if ((b[0] & 0xfe) == 0xfc) {
        return false;  // fc00::/7 unique local
    }
    // Ten bits count: the second byte may be 0x80 to 0xbf.
    if (b[0] == 0xfe && (b[1] & 0xc0) == 0x80) {
        return false;  // fe80::/10 link-local
    }
    if (b[0] == 0xff) {
        return false;  // ff00::/8 multicast
    }
    if (starts_with(b, {0x20, 0x01, 0x0d, 0xb8})) {
        return false;  // 2001:db8::/32 documentation
    }
    return true;
}

bool ends_with(std::string_view text, std::string_view suffix) {
    // The size is tested first, since the subtraction would wrap for a shorter text and `substr`
    // would throw.
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

bool is_fetchable_url(const vault::Url& url) noexcept {
    if (url.scheme != "https" || !url.username.empty() || !url.password.empty()) {
        return false;
    }
    if (!url.host || url.host->kind != vault::HostKind::Domain) {
        return false;
    }
    std::string_view host = url.host->name;
    // Otherwise "printer.local." would slip past the suffix test and "localhost." would count as
    // holding a dot.
    while (!host.empty() && host.back() == '.') {
        host.remove_suffix(1);
    }
    if (host.find('.') == std::string_view::npos) {
        return false;
    }
    return !ends_with(host, ".localhost") && !ends_with(host, ".local") &&
           !ends_with(host, ".internal");
}

bool is_public_address(const sockaddr* address, socklen_t length) noexcept {
    if (address == nullptr) {
        return false;
    }
    // The length is checked before the copy, which reads a whole `sockaddr_in`.
    if (address->sa_family == AF_INET && length >= static_cast<socklen_t>(sizeof(sockaddr_in))) {
        sockaddr_in v4;
        std::memcpy(&v4, address, sizeof v4);
        std::uint8_t bytes[4];
        std::memcpy(bytes, &v4.sin_addr, sizeof bytes);
        return is_public_ipv4(ipv4_at(bytes));
    }
    if (address->sa_family == AF_INET6 && length >= static_cast<socklen_t>(sizeof(sockaddr_in6))) {
        sockaddr_in6 v6;
        std::memcpy(&v6, address, sizeof v6);
        std::uint8_t bytes[16];
        std::memcpy(bytes, &v6.sin6_addr, sizeof bytes);
        return is_public_ipv6(bytes);
    }
    return false;
}

}  // namespace vorlamen::icons
