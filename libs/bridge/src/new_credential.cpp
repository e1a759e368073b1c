#include "bridge/new_credential.h"

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <algorithm>
#include <memory>

#include "bridge/pairing_crypto.h"
#include "platform/log.h"

namespace vorlamen::bridge {

namespace {

[[noreturn]] void library_failed(std::string_view what) noexcept {
    platform::fatal("the browser bridge's cryptography failed", what);
}

struct Pkcs8Free {
    void operator()(PKCS8_PRIV_KEY_INFO* info) const noexcept { PKCS8_PRIV_KEY_INFO_free(info); }
};

// The DER of PKCS#8 written straight into a wiping buffer.
vault::SecretBytes pkcs8_of(EVP_PKEY* key) {
    const std::unique_ptr<PKCS8_PRIV_KEY_INFO, Pkcs8Free> info(EVP_PKEY2PKCS8(key));
    if (!info) {
        library_failed("PKCS#8");
    }
    const int length = i2d_PKCS8_PRIV_KEY_INFO(info.get(), nullptr);
    if (length <= 0) {
        library_failed("PKCS#8");
    }
    vault::SecretBytes der(static_cast<std::size_t>(length));
    unsigned char* cursor = der.data();
    if (i2d_PKCS8_PRIV_KEY_INFO(info.get(), &cursor) != length) {
        library_failed("PKCS#8");
    }
    return der;
}

vault::Bytes spki_of(EVP_PKEY* key) {
    const int length = i2d_PUBKEY(key, nullptr);
    if (length <= 0) {
        library_failed("a public key");
    }
    vault::Bytes der(static_cast<std::size_t>(length));
    unsigned char* cursor = der.data();
    if (i2d_PUBKEY(key, &cursor) != length) {
        library_failed("a public key");
    }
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
    auto secret = generate_bridge_secret(random);
    if (!secret) {
        return std::unexpected(vault::PasskeyError::Random);
    }
    NewCredential credential;
    if (!platform::random_bytes(credential.credential_id, random)) {
        return std::unexpected(vault::PasskeyError::Random);
    }
    const PublicKey& point = secret->public_key();
    std::copy_n(point.begin() + 1, p256_coordinate_bytes, credential.x.begin());
    std::copy_n(point.begin() + 1 + p256_coordinate_bytes, p256_coordinate_bytes,
                credential.y.begin());
    credential.private_key = pkcs8_of(secret->key());
    credential.public_key = spki_of(secret->key());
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
