/*
 * Turns the host part of a URL into a typed Host and writes a Host back as text. Bracketed input
 * is read as IPv6 and opaque input is only checked and escaped. Other input is percent-decoded,
 * mapped to an ASCII domain and then, if its last label looks numeric, read as IPv4. That order
 * matters, since each step works on the result of the one before and decoding or mapping can
 * produce digits, dots or forbidden characters. Failures come back as UrlError values. The only
 * shared state is one ICU handle, opened on first use.
 */
#include "url_host.h"

#include <unicode/uidna.h>

#include <array>
#include <climits>
#include <cstdint>
#include <optional>

#include "url_text.h"

namespace vorlamen::vault {
namespace url_detail {
namespace {

// Bit flags, so that one table entry can answer for both kinds of host. Every byte forbidden in a
// host is forbidden in a domain as well.
constexpr std::uint8_t forbidden_host = 1;
constexpr std::uint8_t forbidden_domain = 2;

// Built at compile time. The literal below starts with a NUL, so its length of 17 is passed
// explicitly; measured as a C string it would be empty.
constexpr std::array<std::uint8_t, 256> make_forbidden_table() {
    std::array<std::uint8_t, 256> table{};
    // The forbidden host code points: U+0000, TAB, LF, CR, space and #/:<>?@[\]^|.
    for (unsigned char c : std::string_view("\0\t\n\r #/:<>?@[\\]^|", 17)) {
        table[c] = forbidden_host | forbidden_domain;
    }
    // Domains also refuse the other C0 controls, "%" and DEL.
    for (int c = 0; c <= 0x1F; ++c) {
        // Or-ing keeps the host flag that TAB, LF, CR and NUL already have.
        table[c] |= forbidden_domain;
    }
    table['%'] |= forbidden_domain;
    table[0x7F] |= forbidden_domain;
    return table;
}

constexpr std::array<std::uint8_t, 256> forbidden_table = make_forbidden_table();

bool is_forbidden_host_byte(unsigned char c) noexcept {
    return (forbidden_table[c] & forbidden_host) != 0;
}

// Above every valid part; parts saturate here so long digit runs cannot overflow.
constexpr std::uint64_t ipv4_part_overflow = std::uint64_t{1} << 33;

// The IPv4 number parser. Returns nothing for failure.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) noexcept {
    // Makes an empty part fail, as in "1..2".
    if (input.empty()) {
        return std::nullopt;
    }
    unsigned radix = 10;
    // "0x1F" is 31 and "010" is 8, while "08" fails because 8 is no octal digit. A bare "0x"
    // leaves no digits and counts as 0. A single "0" stays decimal.
    if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
        input.remove_prefix(2);
        radix = 16;
    } else if (input.size() >= 2 && input[0] == '0') {
        input.remove_prefix(1);
        radix = 8;
    }
    std::uint64_t value = 0;
    for (char c : input) {
        unsigned digit = 0;
        if (radix == 16 && is_ascii_hex_digit(c)) {
            digit = static_cast<unsigned>(hex_value(c));
        } else if (radix == 10 && is_ascii_digit(c)) {
            digit = static_cast<unsigned>(c - '0');
        } else if (radix == 8 && c >= '0' && c <= '7') {
            digit = static_cast<unsigned>(c - '0');
        } else {
            return std::nullopt;
        }
        // The old value is at most 2^33, so multiplying by 16 stays far inside 64 bits before the
        // cap is applied.
        value = value * radix + digit;
        if (value > ipv4_part_overflow) {
            value = ipv4_part_overflow;
        }
    }
    return value;
}

std::expected<std::uint32_t, UrlError> parse_ipv4(std::string_view input) noexcept {
    if (!input.empty() && input.back() == '.') {
        input.remove_suffix(1);  // one trailing dot is allowed ("1.2.3.4.")
    }
    std::array<std::uint64_t, 4> numbers{};
    std::size_t count = 0;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = input.find('.', start);
        const std::string_view part = input.substr(
            start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        // Checked before storing, so a fifth part never writes past the array.
        if (count == numbers.size()) {
            return std::unexpected(UrlError::InvalidIpv4);  // more than four parts
        }
        const auto number = parse_ipv4_number(part);
        if (!number) {
            return std::unexpected(UrlError::InvalidIpv4);
        }
        numbers[count++] = *number;
        if (dot == std::string_view::npos) {
            break;
        }
        start = dot + 1;
    }
    // Every part but the last stands for exactly one byte.
    for (std::size_t i = 0; i + 1 < count; ++i) {
        if (numbers[i] > 255) {
            return std::unexpected(UrlError::InvalidIpv4);
        }
    }
    // The last part fills the bytes the others left: 256^(5 - count).
    const std::uint64_t last = numbers[count - 1];
    // With three parts the last may fill two bytes, so 65535 passes and 65536 fails. With one part
    // the limit is 2^32, which a saturated 2^33 still exceeds.
    if (last >= (std::uint64_t{1} << (8 * (5 - count)))) {
        return std::unexpected(UrlError::InvalidIpv4);
    }
    std::uint64_t address = last;
    for (std::size_t i = 0; i + 1 < count; ++i) {
        // The first part lands in the top byte. The range checks above keep the parts from
        // overlapping, so the sum fits in 32 bits.
        address += numbers[i] << (8 * (3 - i));
    }
    return static_cast<std::uint32_t>(address);
}

// Reads the text between the brackets. The index "piece" is the next 16-bit group to fill, and
// "compress" remembers where the groups after "::" begin, so that they can be moved to the end
// once their number is known.
std::expected<std::array<std::uint16_t, 8>, UrlError> parse_ipv6(std::string_view input) noexcept {
    std::array<std::uint16_t, 8> address{};
    std::size_t piece = 0;
    std::optional<std::size_t> compress;
    std::size_t p = 0;
    const std::size_t n = input.size();
    // Reading past the end gives -1, which matches no character, so the look-ahead below needs no
    // bounds checks.
    const auto at = [&](std::size_t i) -> int {
        return i < n ? static_cast<unsigned char>(input[i]) : -1;
    };
    const auto fail = [] { return std::unexpected(UrlError::InvalidIpv6); };

    if (at(p) == ':') {
        if (at(p + 1) != ':') {
            return fail();
        }
        p += 2;
        // A leading "::" stands for at least one zero group, so group 0 is left at zero and
        // filling goes on from 1.
        ++piece;
        compress = piece;
    }
    while (at(p) != -1) {
        // Guards the array: a ninth group is refused before anything is written.
        if (piece == 8) {
            return fail();
        }
        // The colon after a group is consumed at the end of the loop, so one found here is the
        // second of a "::". Only one is allowed, as two would leave the number of zeros in each
        // unknown.
        if (at(p) == ':') {
            if (compress) {
                return fail();
            }
            ++p;
            ++piece;
            compress = piece;
            continue;
        }
        unsigned value = 0;
        std::size_t length = 0;
        // Stops after four digits; in "12345" the fifth is neither a colon nor the end and fails
        // below.
        while (length < 4 && is_ascii_hex_digit(at(p))) {
            value = value * 16 + static_cast<unsigned>(hex_value(at(p)));
            ++p;
            ++length;
        }
        if (at(p) == '.') {
            if (length == 0) {
                return fail();
            }
            // The digits before the dot were read as hex, so step back and read them again as
            // decimal.
            p -= length;
            // The dotted form fills two groups, so it has to start at group 6 or earlier.
            if (piece > 6) {
                return fail();
            }
            int numbers_seen = 0;
            while (at(p) != -1) {
                std::optional<unsigned> ipv4_piece;
                if (numbers_seen > 0) {
                    // A dot is required between numbers, and one after the fourth is refused.
                    if (at(p) == '.' && numbers_seen < 4) {
                        ++p;
                    } else {
                        return fail();
                    }
                }
                if (!is_ascii_digit(at(p))) {
                    return fail();
                }
                while (is_ascii_digit(at(p))) {
                    const unsigned number = static_cast<unsigned>(at(p) - '0');
                    if (!ipv4_piece) {
                        ipv4_piece = number;
                    } else if (*ipv4_piece == 0) {
                        return fail();  // no leading zeros
                    } else {
                        ipv4_piece = *ipv4_piece * 10 + number;
                    }
                    // Checked after each digit, so a long run of digits cannot overflow.
                    if (*ipv4_piece > 255) {
                        return fail();
                    }
                    ++p;
                }
                address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + *ipv4_piece);
                ++numbers_seen;
                if (numbers_seen == 2 || numbers_seen == 4) {
                    ++piece;
                }
            }
            if (numbers_seen != 4) {
                return fail();
            }
            break;
        }
        if (at(p) == ':') {
            ++p;
            // A single colon at the end is an error ("1:"), while "1::" goes on to the compression
            // branch.
            if (at(p) == -1) {
                return fail();
            }
        } else if (at(p) != -1) {
            return fail();
        }
        address[piece] = static_cast<std::uint16_t>(value);
        ++piece;
    }
    if (compress) {
        // Moves the groups after "::" to the end, last one first. For "1::2" compress is 2 and
        // piece is 3, so one swap takes the 2 from index 2 to index 7 and leaves zeros between.
        std::size_t swaps = piece - *compress;
        piece = 7;
        while (piece != 0 && swaps > 0) {
            std::swap(address[piece], address[*compress + swaps - 1]);
            --piece;
            --swaps;
        }
    } else if (piece != 8) {
        return fail();
    }
    return address;
}

// UTS #46 as the URL Standard configures it: nontransitional, CheckBidi and CheckJoiners on;
// CheckHyphens, UseSTD3ASCIIRules and VerifyDnsLength off. ICU always reports the hyphen and
// length findings, so those bits are ignored instead of switched off.
const UIDNA* uts46() noexcept {
    // Opened once, on first use, and never closed. If opening fails, the null is kept for the life
    // of the process and domains that need the mapping are refused.
    static const UIDNA* const instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        UIDNA* idna =
            uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ |
                                UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_NONTRANSITIONAL_TO_UNICODE,
                            &status);
        return U_SUCCESS(status) ? idna : nullptr;
    }();
    return instance;
}

constexpr std::uint32_t ignored_idna_errors =
    UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG |
    UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

// True when a label is not ASCII or begins with "xn--" (in any case).
bool needs_uts46(std::string_view domain) noexcept {
    unsigned high = 0;
    for (char c : domain) {
        high |= static_cast<unsigned char>(c) >> 7;
    }
    if (high != 0) {
        return true;
    }
    for (std::size_t start = 0; start + 4 <= domain.size();) {
        // Setting bit 0x20 folds "X" to "x". Labels are tested only at their start, so "axn--b"
        // does not count.
        if ((domain[start] | 0x20) == 'x' && (domain[start + 1] | 0x20) == 'n' &&
            domain[start + 2] == '-' && domain[start + 3] == '-') {
            return true;
        }
        const std::size_t dot = domain.find('.', start);
        if (dot == std::string_view::npos) {
            break;
        }
        start = dot + 1;
    }
    return false;
}

std::expected<std::string, UrlError> uts46_to_ascii(std::string_view domain) {
    const UIDNA* idna = uts46();
    // ICU's lengths are int32_t; no real host comes near the bound.
    if (idna == nullptr || domain.size() > INT32_MAX / 8) {
        return std::unexpected(UrlError::DomainToAscii);
    }
    // A first guess at the output size. The length bound above also keeps this size within int32_t
    // for the cast below.
    std::string out(domain.size() * 2 + 32, '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Reset for each attempt, because ICU calls do nothing when handed a failing status.
        UErrorCode status = U_ZERO_ERROR;
        UIDNAInfo info = UIDNA_INFO_INITIALIZER;
        const int32_t length =
            uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()),
                                   out.data(), static_cast<int32_t>(out.size()), &info, &status);
        if (status == U_BUFFER_OVERFLOW_ERROR && attempt == 0) {
            // On overflow ICU returns the length it needs, so the second attempt has exactly
            // enough room.
            out.assign(static_cast<std::size_t>(length), '\0');
            continue;
        }
        // The status covers the call itself, while faults in the name are reported only through
        // info.errors.
        if (U_FAILURE(status) || (info.errors & ~ignored_idna_errors) != 0) {
            return std::unexpected(UrlError::DomainToAscii);
        }
        out.resize(static_cast<std::size_t>(length));
        return out;
    }
    return std::unexpected(UrlError::DomainToAscii);
}

std::expected<std::string, UrlError> domain_to_ascii(std::string_view domain) {
    std::string ascii;
    if (needs_uts46(domain)) {
        auto mapped = uts46_to_ascii(domain);
        if (!mapped) {
            return std::unexpected(mapped.error());
        }
        ascii = std::move(*mapped);
    } else {
        // ASCII labels without "xn--" come out of UTS #46 lower-cased and otherwise unchanged.
        ascii.resize(domain.size());
        for (std::size_t i = 0; i < domain.size(); ++i) {
            ascii[i] = ascii_lower(domain[i]);
        }
    }
    // Mapping can remove everything: a lone soft hyphen (U+00AD) comes out empty.
    if (ascii.empty()) {
        return std::unexpected(UrlError::DomainToAscii);
    }
    // The check runs on the mapped text because mapping can create forbidden characters: a
    // fullwidth "／" becomes "/".
    std::uint8_t forbidden = 0;
    for (char c : ascii) {
        forbidden |= forbidden_table[static_cast<unsigned char>(c)];
    }
    if ((forbidden & forbidden_domain) != 0) {
        return std::unexpected(UrlError::InvalidHostCodePoint);
    }
    return ascii;
}

// Opaque hosts are neither decoded nor lower-cased, and "%" is accepted as it stands. An empty one
// succeeds with its own kind.
std::expected<Host, UrlError> parse_opaque_host(std::string_view input) {
    for (char c : input) {
        if (is_forbidden_host_byte(static_cast<unsigned char>(c))) {
            return std::unexpected(UrlError::InvalidHostCodePoint);
        }
    }
    Host host;
    host.kind = input.empty() ? HostKind::Empty : HostKind::Opaque;
    percent_encode_append(host.name, input, EncodeSet::C0Control);
    return host;
}

void append_ipv6(std::string& out, const std::array<std::uint16_t, 8>& address) {
    // The first longest run of two or more zero pieces is written as "::".
    std::optional<std::size_t> compress;
    // Starting at 1 means a lone zero group is never compressed, and the strict comparison below
    // keeps the first of two equally long runs.
    std::size_t best = 1;
    for (std::size_t i = 0; i < 8;) {
        if (address[i] != 0) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < 8 && address[j] == 0) {
            ++j;
        }
        if (j - i > best) {
            best = j - i;
            compress = i;
        }
        i = j;
    }
    constexpr char hex[] = "0123456789abcdef";
    for (std::size_t i = 0; i < 8; ++i) {
        if (compress && i == *compress) {
            // After the first group a ":" has already been written, so one more completes the
            // "::".
            out += i == 0 ? "::" : ":";
            // Skips the rest of the run; the loop's own increment accounts for the last group.
            i += best - 1;
            continue;
        }
        const unsigned piece = address[i];
        bool started = false;
        for (int shift = 12; shift >= 0; shift -= 4) {
            const unsigned digit = (piece >> shift) & 0xF;
            // Drops leading zeros but keeps the final digit: 0x00a0 is written "a0" and 0 is
            // written "0".
            if (digit != 0 || started || shift == 0) {
                out += hex[digit];
                started = true;
            }
        }
        if (i != 7) {
            out += ':';
        }
    }
}

}  // namespace

// Decides whether a domain must be read as IPv4, looking at the last label only and ignoring one
// trailing dot.
bool ends_in_a_number(std::string_view domain) noexcept {
    if (!domain.empty() && domain.back() == '.') {
        domain.remove_suffix(1);
    }
    const std::size_t dot = domain.rfind('.');
    const std::string_view last = dot == std::string_view::npos ? domain : domain.substr(dot + 1);
    if (last.empty()) {
        return false;
    }
    bool all_digits = true;
    for (char c : last) {
        all_digits = all_digits && is_ascii_digit(c);
    }
    // Both tests are needed: "09" is all digits but no valid octal number, and "0x1f" is a number
    // but not all digits.
    return all_digits || parse_ipv4_number(last).has_value();
}

// Brackets are tested first, so IPv6 works for opaque hosts too.
std::expected<Host, UrlError> parse_host(std::string_view input, bool is_opaque) {
    if (!input.empty() && input.front() == '[') {
        if (input.size() < 2 || input.back() != ']') {
            return std::unexpected(UrlError::InvalidIpv6);
        }
        auto address = parse_ipv6(input.substr(1, input.size() - 2));
        if (!address) {
            return std::unexpected(address.error());
        }
        Host host;
        host.kind = HostKind::Ipv6;
        host.ipv6 = *address;
        return host;
    }
    if (is_opaque) {
        return parse_opaque_host(input);
    }
    // Percent-decoded bytes are read as UTF-8 with U+FFFD, which UTS #46 then refuses.
    std::string decoded;
    std::string_view domain = input;
    // Most hosts have no "%", and then the input is used without a copy. Otherwise "%65xample.com"
    // is read as "example.com".
    if (input.find('%') != std::string_view::npos) {
        decoded = percent_decode(input);
        if (!is_valid_utf8(decoded)) {
            decoded = to_valid_utf8(decoded);
        }
        domain = decoded;
    }
    auto ascii = domain_to_ascii(domain);
    if (!ascii) {
        return std::unexpected(ascii.error());
    }
    Host host;
    // Once the last label is numeric there is no way back to a domain: "example.1" fails as IPv4.
    if (ends_in_a_number(*ascii)) {
        auto address = parse_ipv4(*ascii);
        if (!address) {
            return std::unexpected(address.error());
        }
        host.kind = HostKind::Ipv4;
        host.ipv4 = *address;
        return host;
    }
    host.kind = HostKind::Domain;
    host.name = std::move(*ascii);
    return host;
}

}  // namespace url_detail

std::string serialize_host(const Host& host) {
    switch (host.kind) {
        case HostKind::Ipv4: {
            std::string out;
            for (int shift = 24; shift >= 0; shift -= 8) {
                out += std::to_string((host.ipv4 >> shift) & 0xFF);
                if (shift != 0) {
                    out += '.';
                }
            }
            return out;
        }
        case HostKind::Ipv6: {
            std::string out = "[";
            url_detail::append_ipv6(out, host.ipv6);
            out += ']';
            return out;
        }
        case HostKind::Domain:
        case HostKind::Opaque:
        case HostKind::Empty:
            break;
    }
    // Parsing stored these names in their final form, and an empty host has an empty name.
    return host.name;
}

}  // namespace vorlamen::vault
