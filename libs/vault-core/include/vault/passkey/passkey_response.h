#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string_view>

#include "vault/base/bytes.h"
#include "vault/item/login.h"

namespace vorlamen::vault {

// The answers a WebAuthn platform authenticator gives, built for the passkeys stored in logins:
// client data JSON, the authenticator data and ES256 signature of an assertion, and the "none"
// attestation object of a new credential. The caller checks the page, picks the passkey, makes
// new credentials and saves the item; nothing here keeps state.

// Why a passkey request was refused. Codes 0 to 3, sent to and logged for the extension: never
// renumber.
enum class PasskeyError : std::uint8_t {
    NotHttpsNamedSite = 0,
    ForeignRelyingParty = 1,
    NotP256Key = 2,
    Random = 3,
};
// "passkeys only work on https pages of a named site", …; never contains a request value.
[[nodiscard]] std::string_view describe(PasskeyError error) noexcept;

inline constexpr std::size_t assertion_authenticator_data_bytes = 37;
inline constexpr std::size_t rp_id_hash_bytes = 32;

// Authenticator data flags: user present (0x01), user verified (0x04), backup eligible (0x08),
// backed up (0x10), attested credential data (0x40).
inline constexpr std::uint8_t flag_user_present = 0x01;
inline constexpr std::uint8_t flag_user_verified = 0x04;
inline constexpr std::uint8_t flag_backup_eligible = 0x08;
inline constexpr std::uint8_t flag_backed_up = 0x10;
inline constexpr std::uint8_t flag_attested_credential_data = 0x40;

// Whether the user proved who they are (not only that someone is present) before this answer.
// Only a real verification may claim it: relying parties trust the flag.
enum class UserVerification : bool { NotVerified = false, Verified = true };

// The client data JSON, exactly {"type":T,"challenge":C,"origin":O,"crossOrigin":false}: C is
// the challenge in unpadded base64url; inside T and O a quotation mark and a backslash are
// escaped with a backslash and U+0000 to U+001F are written as \u00XX (lower-case hex);
// everything else, non-ASCII included, is copied as it is. Cannot fail.
[[nodiscard]] Bytes passkey_client_data(std::string_view type, ByteView challenge,
                                        std::string_view origin);

// The page's side of an assertion, as the caller checked it.
struct PasskeyRequest {
    std::string_view rp_id;
    std::string_view origin;
};

struct PasskeyAssertion {
    Bytes client_data_json;
    // SHA-256 of rp_id, the flags, the signature counter (big-endian).
    std::array<std::uint8_t, assertion_authenticator_data_bytes> authenticator_data{};
    // ASN.1 DER SEQUENCE { r INTEGER, s INTEGER } over authenticator data and the SHA-256 of
    // the client data, ECDSA P-256 with SHA-256 and RFC 6979 nonces.
    Bytes signature;
};

// Answers a "webauthn.get" request with `passkey`. Refuses with ForeignRelyingParty when
// `request.rp_id` is not byte for byte the passkey's rp_id, and with NotP256Key when
// `private_key` is not an unencrypted PKCS#8 P-256 key with a scalar in 1 to n-1 and nothing
// after it. The flags are 0x1D when `verification` is Verified and 0x19 when not.
// The counter: a stored sign_count of 0 stays 0; any other advances by one, stopping at
// 4294967295, and is stored back into `passkey` only once the signature exists. On a refusal
// `passkey` is unchanged and nothing was signed; the caller saves the item when the count moved.
[[nodiscard]] std::expected<PasskeyAssertion, PasskeyError> passkey_assertion(
    const PasskeyRequest& request, Passkey& passkey, ByteView challenge,
    UserVerification verification);

// The CBOR attestation object {"fmt":"none","attStmt":{},"authData":`authenticator_data`} with
// the shortest heads, so it starts A3 63 "fmt" 64 "none" 67 "attStmt" A0 68 "authData" and the
// byte string's head. Cannot fail.
[[nodiscard]] Bytes passkey_attestation(ByteView authenticator_data);

}  // namespace vorlamen::vault
