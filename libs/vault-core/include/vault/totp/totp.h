#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "vault/base/bytes.h"
#include "vault/base/secret.h"
#include "vault/item/totp_record.h"

namespace vorlamen::vault {

// Reading the one-time-code links that users paste, scan or open: "otpauth://totp/…" links and
// the "otpauth-migration://…?data=…" links that authenticator apps export. The record itself
// (reading a typed secret, writing a link, computing the code) is `TotpRecord`.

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
// - "otpauth:" links give one entry (TotpRecord::from_uri). The label (the path without its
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
