#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "vault/base/bytes.h"
#include "vault/base/transcript.h"
#include "vault/crypto/public_key.h"

namespace vorlamen::vault {

inline constexpr std::size_t safety_code_part_digits = 30;
inline constexpr std::size_t safety_code_digits = 60;
inline constexpr std::size_t password_fingerprint_length = 32;

// One side of a safety code: an account id and its two identity public keys.
struct SafetyCodeParty {
    IdBytes account_id{};
    PublicKey encryption_public_key{};
    PublicKey signing_public_key{};
};

// 30 decimal digits from 5200 chained SHA-512 rounds over the party's transcript.
[[nodiscard]] std::string safety_code_part(const IdBytes& account_id,
                                           PublicKeyView encryption_public_key,
                                           PublicKeyView signing_public_key);

// 60 digits: the half of the party with the smaller id first; the same for (a, b) and (b, a).
[[nodiscard]] std::string safety_code(const SafetyCodeParty& a, const SafetyCodeParty& b);

// 32 lower-case hex characters: HMAC-SHA-256 under `salt` (any length) of the label and the
// password, cut to 16 bytes. Equal passwords under one salt give equal fingerprints.
[[nodiscard]] std::string password_fingerprint(ByteView salt, std::string_view password);

}  // namespace vorlamen::vault
