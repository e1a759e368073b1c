#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "vault/base/bytes.h"
#include "vault/base/secret.h"
#include "vault/item/totp_record.h"

namespace vorlamen::vault {

// One-time codes of a `TotpRecord`: reading a typed secret or an "otpauth://totp/…" link into a
// record, writing a record back as such a link, computing its code, and reading the links that
// users paste, scan or open, among them the "otpauth-migration://…?data=…" links that
// authenticator apps export.

// The text of a one-time-code input or import column, trimmed of white space: a text that starts
// with "otpauth:" (any letter case) is read by `read_otpauth_uri`; anything else is a bare base32
// secret (white space, "-" and "=" dropped, either case) with SHA1, 6 digits and 30 seconds.
// BadSecret when it does not decode to at least one byte.
[[nodiscard]] std::expected<TotpRecord, TotpError> read_totp_text(std::string_view text);

// An "otpauth://totp/LABEL?pairs" link. NotOtpauth when it is not a URL, its scheme is not
// otpauth or its host is not "totp" (any case). The query pairs are read in order, keys in any
// case: "secret" (base32 as in `read_totp_text`, a later one replaces an earlier; else
// BadSecret), "algorithm" (SHA1, SHA256 or SHA512 in any case; else BadAlgorithm), "digits" (0 to
// 255; else BadDigits), "period" (0 to 4294967295; else BadPeriod); other keys and the label are
// not read. The first bad pair decides; then a missing secret is BadSecret, and the bounds of
// `TotpRecord::make` apply. Every secret byte read is wiped on failure.
[[nodiscard]] std::expected<TotpRecord, TotpError> read_otpauth_uri(std::string_view text);

// "otpauth://totp/" + `label` as one path segment + "?secret=…&algorithm=…&digits=…&period=…"
// (the secret in unpadded RFC 4648 base32). No issuer pair: the label carries it.
// `read_otpauth_uri` reads the result back to a record equal to `record`. Secret, since it holds
// the secret.
[[nodiscard]] SecretString otpauth_uri(const TotpRecord& record, std::string_view label);

// One computed code: exactly `digits` decimal characters, valid for `seconds_left` more seconds
// (1 to the period).
struct TotpCode {
    SecretString code;
    std::uint32_t seconds_left = 0;
};

// The RFC 6238 code of `record` for the time `clock` reads (whole seconds since 1970; a clock
// before 1970 counts as 0). Cannot fail: the bounds hold for every record.
[[nodiscard]] TotpCode current_code(const TotpRecord& record,
                                    const platform::Clock& clock = platform::system_clock());

// --- the links users paste, scan or open --------------------------------------------------------

// One setting read from a link. Issuer and account may be empty.
struct OtpauthEntry {
    SecretString issuer;
    SecretString account;
    TotpRecord totp;
};

// True when the text's scheme (the part before the first ":", or the whole text without one) is
// "otpauth" or "otpauth-migration" in any ASCII letter case. Nothing else is looked at, so
// leading white space fails and "otpauth" alone passes.
[[nodiscard]] bool is_one_time_code_link(std::string_view text) noexcept;

// The settings a link holds, in link order. Never fails: a text that is not a usable link, a bad
// payload or an entry with unknown values gives fewer entries or none.
// - "otpauth:" links give one entry (`read_otpauth_uri`). The label (the path without its
//   leading "/", percent-decoded) splits at its first ":" into issuer and account, both trimmed;
//   without ":" it is the account. The first "issuer" pair (key in any case) with a non-blank
//   value replaces the label's issuer.
// - "otpauth-migration:" links: the first "data" pair, padded standard base64, holds the
//   payload: a series of parameter messages (field 1), each read with `next_field`. Counter-based
//   entries, entries without a secret and entries with an algorithm or digits value outside the
//   format's set are left out; the period is always 30. Reading ends at the first malformed
//   field, keeping the entries completed before it.
// Decoded payload bytes and secrets of left-out entries are wiped.
[[nodiscard]] std::vector<OtpauthEntry> import_otpauth_links(std::string_view text);

// --- the protocol-buffers field reader of migration payloads ------------------------------------

// Wire types 0 (varint) and 2 (length-delimited) are the ones a field can carry; 1 and 5 are
// skipped by the reader, and 3, 4, 6 and 7 end the message.
enum class WireType : std::uint8_t { Varint = 0, LengthDelimited = 2 };

// The longest varint: ten 7-bit groups hold 64 bits.
inline constexpr std::size_t max_varint_bytes = 10;

struct ProtoField {
    std::uint64_t number = 0;  // key >> 3
    WireType wire_type = WireType::Varint;
    std::uint64_t value = 0;  // the varint of a Varint field
    ByteView bytes;           // the contents of a LengthDelimited field, inside the input
};

// The next field at the front of `cursor`, which moves past it; fields of wire types 1 and 5
// are stepped over. Nothing when the message ends: at its end, at wire type 3, 4, 6 or 7, at a
// varint longer than `max_varint_bytes`, or where the data ends inside a field; `cursor` is then
// empty. A length is compared with the bytes left, so no length can move the cursor outside.
[[nodiscard]] std::optional<ProtoField> next_field(ByteView& cursor) noexcept;

}  // namespace vorlamen::vault
