#include "bridge/new_credential.h"

#include <openssl/evp.h>

#include <algorithm>
#include <optional>
#include <span>

#include "bridge/pairing_crypto.h"
#include "platform/log.h"

namespace vorlamen::bridge {

namespace {

[[noreturn]] void library_failed(std::string_view what) noexcept {
    platform::fatal("the browser bridge's cryptography failed", what);
}

// The DER of a P-256 key's structures are fixed but for the scalar and the point, so they are
// written as bytes: OpenSSL's encoders look the format up and copy through several buffers, which
// took longer than making the key.

// SubjectPublicKeyInfo {id-ecPublicKey, prime256v1}, then the BIT STRING's head before the point.
constexpr std::array<std::uint8_t, 26> spki_head{
    0x30, 0x59, 0x30, 0x13, 0x06, 0x07, 0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x02, 0x01,
    0x06, 0x08, 0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x03, 0x01, 0x07, 0x03, 0x42, 0x00};
// PrivateKeyInfo {version 0, the same algorithm, OCTET STRING of ECPrivateKey {version 1,
// OCTET STRING of the 32-byte scalar ...}}, up to the scalar.
constexpr std::array<std::uint8_t, 36> pkcs8_head{
    0x30, 0x81, 0x87, 0x02, 0x01, 0x00, 0x30, 0x13, 0x06, 0x07, 0x2A, 0x86,
    0x48, 0xCE, 0x3D, 0x02, 0x01, 0x06, 0x08, 0x2A, 0x86, 0x48, 0xCE, 0x3D,
    0x03, 0x01, 0x07, 0x04, 0x6D, 0x30, 0x6B, 0x02, 0x01, 0x01, 0x04, 0x20};
// ... then [1] BIT STRING of the point.
constexpr std::array<std::uint8_t, 5> pkcs8_point_head{0xA1, 0x44, 0x03, 0x42, 0x00};

static_assert(spki_head.size() + public_key_bytes == 91);
static_assert(pkcs8_head.size() + scalar_bytes + pkcs8_point_head.size() + public_key_bytes ==
              3 + 0x87);

vault::SecretBytes pkcs8_of(std::span<const std::uint8_t, scalar_bytes> scalar,
                            const PublicKey& point) {
    vault::SecretBytes der(3 + 0x87);
    auto out = std::copy(pkcs8_head.begin(), pkcs8_head.end(), der.data());
    out = std::copy(scalar.begin(), scalar.end(), out);
    out = std::copy(pkcs8_point_head.begin(), pkcs8_point_head.end(), out);
    std::copy(point.begin(), point.end(), out);
    return der;
}

vault::Bytes spki_of(const PublicKey& point) {
    vault::Bytes der(spki_head.begin(), spki_head.end());
    der.insert(der.end(), point.begin(), point.end());
    return der;
}

// {1: 2, 3: -7, -1: 1, -2: x, -3: y}: a fixed structure, written as its bytes.
constexpr std::array<std::uint8_t, 10> cose_head{0xA5, 0x01, 0x02, 0x03, 0x26,
                                                 0x20, 0x01, 0x21, 0x58, 0x20};
constexpr std::array<std::uint8_t, 3> cose_y_head{0x22, 0x58, 0x20};
static_assert(cose_head.size() + cose_y_head.size() + 2 * p256_coordinate_bytes ==
              cose_p256_key_bytes);

}  // namespace

std::expected<NewCredential, vault::PasskeyError> make_p256_credential(
    platform::RandomSource& random) {
    // Drawn here rather than by generate_bridge_secret, so that the scalar is at hand for PKCS#8.
    vault::SecretBytes scalar(scalar_bytes);
    const std::span<const std::uint8_t, scalar_bytes> drawn(scalar.data(), scalar_bytes);
    std::optional<BridgeSecret> secret;
    while (!secret) {
        if (!platform::random_bytes(scalar.span(), random)) {
            return std::unexpected(vault::PasskeyError::Random);
        }
        if (auto made = BridgeSecret::from_scalar(drawn)) {
            secret.emplace(std::move(*made));
        }
    }
    NewCredential credential;
    if (!platform::random_bytes(credential.credential_id, random)) {
        return std::unexpected(vault::PasskeyError::Random);
    }
    const PublicKey& point = secret->public_key();
    std::copy_n(point.begin() + 1, p256_coordinate_bytes, credential.x.begin());
    std::copy_n(point.begin() + 1 + p256_coordinate_bytes, p256_coordinate_bytes,
                credential.y.begin());
    credential.private_key = pkcs8_of(drawn, point);
    credential.public_key = spki_of(point);
    return credential;
}

std::array<std::uint8_t, new_credential_authenticator_data_bytes> new_credential_authenticator_data(
    std::string_view rp_id, const NewCredential& credential, vault::UserVerification verification) {
    std::array<std::uint8_t, new_credential_authenticator_data_bytes> data{};
    unsigned int size = 0;
    if (EVP_Digest(rp_id.data(), rp_id.size(), data.data(), &size, EVP_sha256(), nullptr) != 1 ||
        size != vault::rp_id_hash_bytes) {
        library_failed("SHA-256");
    }
    std::uint8_t flags = vault::flag_user_present | vault::flag_backup_eligible |
                         vault::flag_backed_up | vault::flag_attested_credential_data;
    if (verification == vault::UserVerification::Verified) {
        flags |= vault::flag_user_verified;
    }
    auto out = data.begin() + vault::rp_id_hash_bytes;
    *out++ = flags;
    out += 4 + 16;  // the counter and the AAGUID stay zero
    *out++ = 0x00;
    *out++ = static_cast<std::uint8_t>(new_credential_id_bytes);
    out = std::copy(credential.credential_id.begin(), credential.credential_id.end(), out);
    out = std::copy(cose_head.begin(), cose_head.end(), out);
    out = std::copy(credential.x.begin(), credential.x.end(), out);
    out = std::copy(cose_y_head.begin(), cose_y_head.end(), out);
    std::copy(credential.y.begin(), credential.y.end(), out);
    return data;
}

}  // namespace vorlamen::bridge
