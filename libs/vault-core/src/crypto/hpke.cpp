/*
 * Encrypts a single message to an X25519 public key and opens it again with the matching secret.
 * Sealing draws fresh random input, turns it into an ephemeral key pair and agrees on a shared
 * value with the recipient's key; opening reaches the same value from the recipient's secret and
 * the enc carried with the ciphertext. Both sides then run derive_schedule, which stretches that
 * value and the caller's info into one AEAD key and nonce. A message opens only when sealer and
 * opener pass the same info.
 */
#include "vault/crypto/hpke.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <string_view>

#include "crypto_internal.h"
#include "hkdf.h"

namespace vorlamen::vault {
namespace {

// RFC 9180, section 4.1 and 5.1: suite identifiers of DHKEM(X25519, HKDF-SHA256) and of the whole
// suite with HKDF-SHA256 and ChaCha20-Poly1305.
constexpr std::array<std::uint8_t, 5> kem_suite = {'K', 'E', 'M', 0x00, 0x20};
constexpr std::array<std::uint8_t, 10> hpke_suite = {'H',  'P',  'K',  'E',  0x00,
                                                     0x20, 0x00, 0x01, 0x00, 0x03};
constexpr std::string_view version_label = "HPKE-v1";
constexpr std::uint8_t mode_base = 0x00;
constexpr std::size_t aead_key_bytes = crypto_aead_chacha20poly1305_ietf_KEYBYTES;
constexpr std::size_t aead_nonce_bytes = crypto_aead_chacha20poly1305_ietf_NPUBBYTES;

using Suite = std::span<const std::uint8_t>;

// The version label, the suite and the label go in front of ikm, in this order. Passing kem_suite
// or hpke_suite keeps the KEM steps and the key schedule steps apart even where their other inputs
// agree.
void labeled_extract(crypto::Prk prk, ByteView salt, Suite suite, std::string_view label,
                     ByteView ikm) noexcept {
    crypto::hkdf_extract(prk, salt, {as_bytes(version_label), suite, as_bytes(label), ikm});
}

void labeled_expand(std::span<std::uint8_t> out, const crypto::HkdfExpander& prk, Suite suite,
                    std::string_view label, ByteView info) noexcept {
    // The requested length goes first as two big-endian bytes: 32 becomes 00 20 and 12 becomes 00
    // 0c. It is part of the HKDF info, so asking for another length gives unrelated bytes and not
    // a prefix.
    const std::array<std::uint8_t, 2> length = {static_cast<std::uint8_t>(out.size() >> 8),
                                                static_cast<std::uint8_t>(out.size())};
    prk.expand(out, {length, as_bytes(version_label), suite, as_bytes(label), info});
}

// For a PRK that yields a single output. When several outputs come from one PRK, build the
// expander once and use the overload above, as derive_schedule does for key and base_nonce.
void labeled_expand(std::span<std::uint8_t> out, crypto::PrkView prk, Suite suite,
                    std::string_view label, ByteView info) noexcept {
    labeled_expand(out, crypto::HkdfExpander(prk), suite, label, info);
}

// Mode base has no PSK id, so its hash is the same for every call.
const std::array<std::uint8_t, 32>& empty_psk_id_hash() noexcept {
    // Computed on the first call; C++ makes the initialisation of a local static run once even
    // when several threads arrive together. Salt and input are both empty, so nothing secret stays
    // in it.
    static const std::array<std::uint8_t, 32> hash = [] {
        std::array<std::uint8_t, 32> out{};
        labeled_extract(out, {}, hpke_suite, "psk_id_hash", {});
        return out;
    }();
    return hash;
}

// The secrets of one seal or open, wiped however the call ends.
struct Schedule {
    std::array<std::uint8_t, 32> dh{};
    std::array<std::uint8_t, 32> shared_secret{};
    // Working space reused by successive extract steps: dkp_prk while sealing, then eae_prk, then
    // secret. Each extract overwrites the last, so a PRK must be expanded before the next one is
    // made.
    std::array<std::uint8_t, crypto::hkdf_prk_bytes> prk{};
    std::array<std::uint8_t, aead_key_bytes> key{};
    std::array<std::uint8_t, aead_nonce_bytes> base_nonce{};

    Schedule() = default;
    // Copies are forbidden so that the secrets exist in one object, the one the destructor wipes.
    Schedule(const Schedule&) = delete;
    Schedule& operator=(const Schedule&) = delete;
    // Zeroing the object as raw memory works because each member is a plain byte array. A member
    // that owns memory, such as a vector, would be broken by this and its contents missed.
    ~Schedule() { sodium_memzero(this, sizeof *this); }
};

// RFC 9180 ExtractAndExpand (section 4.1) over `schedule.dh`, then KeySchedule in mode base
// (section 5.1) with `info`; fills shared_secret, key and base_nonce.
void derive_schedule(Schedule& schedule, const PublicKey& enc, PublicKeyView recipient,
                     ByteView info) noexcept {
    // enc fills bytes 0 to 31 and the recipient's public key bytes 32 to 63, which ties the shared
    // secret to both keys. The order is fixed by the RFC and must be the same for sealing and
    // opening.
    std::array<std::uint8_t, 64> kem_context{};
    std::copy(enc.begin(), enc.end(), kem_context.begin());
    std::copy(recipient.begin(), recipient.end(), kem_context.begin() + 32);
    labeled_extract(schedule.prk, {}, kem_suite, "eae_prk", schedule.dh);
    labeled_expand(schedule.shared_secret, schedule.prk, kem_suite, "shared_secret", kem_context);

    // key_schedule_context = mode, psk_id_hash, info_hash (nothing secret).
    std::array<std::uint8_t, 65> context{};
    // Byte 0 holds the mode, bytes 1 to 32 psk_id_hash and bytes 33 to 64 info_hash, which makes 1
    // + 32 + 32 = 65.
    context[0] = mode_base;
    const auto& psk_id_hash = empty_psk_id_hash();
    std::copy(psk_id_hash.begin(), psk_id_hash.end(), context.begin() + 1);
    // The hash is extracted straight into the tail of context, so this has to run before context
    // is expanded below.
    labeled_extract(crypto::Prk(context.data() + 33, 32), {}, hpke_suite, "info_hash", info);
    // The shared secret serves as the salt here, and the input is empty because mode base has no
    // PSK. This overwrites eae_prk, which is no longer needed once shared_secret has been
    // expanded.
    labeled_extract(schedule.prk, schedule.shared_secret, hpke_suite, "secret", {});
    const crypto::HkdfExpander secret(schedule.prk);
    labeled_expand(schedule.key, secret, hpke_suite, "key", context);
    labeled_expand(schedule.base_nonce, secret, hpke_suite, "base_nonce", context);
}

// Deterministic: the same ikm, recipient and info give the same enc, key and nonce. ikm must
// therefore be fresh for each message, or two plaintexts would be encrypted under one key and
// nonce.
std::expected<HpkeCiphertext, VaultError> seal_with_ikm(PublicKeyView recipient, ByteView info,
                                                        ByteView plaintext, ByteView ikm) {
    if (plaintext.size() > crypto_aead_chacha20poly1305_ietf_MESSAGEBYTES_MAX) {
        return std::unexpected(VaultError(VaultErrorKind::Corrupted));
    }
    Schedule schedule;
    // DeriveKeyPair (RFC 9180, section 7.1.3) of the ephemeral key.
    std::array<std::uint8_t, key_bytes> ephemeral_secret{};
    labeled_extract(schedule.prk, {}, kem_suite, "dkp_prk", ikm);
    labeled_expand(ephemeral_secret, schedule.prk, kem_suite, "sk", {});
    HpkeCiphertext sealed;
    sealed.enc = x25519_public_key(ephemeral_secret);
    const bool agreed = crypto::x25519(schedule.dh, ephemeral_secret, recipient);
    // The ephemeral secret lives outside Schedule, so it is wiped by hand, and before the result
    // is checked, so that both the failing and the successful path clear it.
    sodium_memzero(ephemeral_secret.data(), ephemeral_secret.size());
    if (!agreed) {
        return std::unexpected(VaultError(VaultErrorKind::Corrupted));
    }
    derive_schedule(schedule, sealed.enc, recipient, info);

    // libsodium writes the tag right behind the encrypted bytes, so the buffer needs
    // hpke_tag_bytes more than the plaintext. An empty plaintext gives a ciphertext that is just
    // the tag.
    sealed.ciphertext.resize(plaintext.size() + hpke_tag_bytes);
    unsigned long long written = 0;
    // base_nonce is used unchanged because each key encrypts one message, the one with sequence
    // number 0. A second message under this schedule would need another nonce. info is not passed
    // as associated data; it already shaped the key.
    crypto_aead_chacha20poly1305_ietf_encrypt(sealed.ciphertext.data(), &written, plaintext.data(),
                                              plaintext.size(), nullptr, 0, nullptr,
                                              schedule.base_nonce.data(), schedule.key.data());
    return sealed;
}

}  // namespace

Bytes HpkeCiphertext::to_blob() const {
    // enc has a fixed length and comes first, so split_wrapped_key can cut the blob without a
    // length field.
    return concat_bytes(enc, ciphertext);
}

std::expected<HpkeCiphertext, VaultError> hpke_seal(PublicKeyView recipient, ByteView info,
                                                    ByteView plaintext,
                                                    platform::RandomSource& random) {
    ensure_sodium();
    std::array<std::uint8_t, 32> ikm{};
    if (!platform::random_bytes(ikm, random)) {
        return std::unexpected(VaultError(VaultErrorKind::Random));
    }
    // ikm would reproduce the ephemeral secret, so it is wiped as soon as sealing returns, whether
    // or not that succeeded.
    auto sealed = seal_with_ikm(recipient, info, plaintext, ikm);
    sodium_memzero(ikm.data(), ikm.size());
    return sealed;
}

std::expected<SecretBytes, VaultError> hpke_open(KeyView recipient_secret, ByteView info,
                                                 const HpkeCiphertext& sealed) {
    ensure_sodium();
    // Keeps the subtraction that sizes the plaintext below from wrapping around. A ciphertext of
    // exactly hpke_tag_bytes is accepted and can open to an empty plaintext.
    if (sealed.ciphertext.size() < hpke_tag_bytes) {
        return std::unexpected(VaultError(VaultErrorKind::Corrupted));
    }
    Schedule schedule;
    // The key schedule needs the recipient's public key, which is recomputed from the secret so
    // that callers cannot pass one that does not match.
    const PublicKey recipient = x25519_public_key(recipient_secret);
    if (!crypto::x25519(schedule.dh, recipient_secret, sealed.enc)) {
        return std::unexpected(VaultError(VaultErrorKind::Corrupted));
    }
    derive_schedule(schedule, sealed.enc, recipient, info);
    SecretBytes plaintext(sealed.ciphertext.size() - hpke_tag_bytes);
    unsigned long long written = 0;
    // The tag is checked here. A wrong secret, a different info or a changed enc or ciphertext all
    // end in the same Corrupted error, and plaintext is not handed out.
    if (crypto_aead_chacha20poly1305_ietf_decrypt(
            plaintext.data(), &written, nullptr, sealed.ciphertext.data(), sealed.ciphertext.size(),
            nullptr, 0, schedule.base_nonce.data(), schedule.key.data()) != 0) {
        return std::unexpected(VaultError(VaultErrorKind::Corrupted));
    }
    return plaintext;
}

std::expected<HpkeCiphertext, VaultError> split_wrapped_key(ByteView blob) {
    // A blob with nothing after enc is refused too. Whether the rest is long enough to hold a tag
    // is left to hpke_open.
    if (blob.size() <= hpke_enc_bytes) {
        return std::unexpected(VaultError(VaultErrorKind::Corrupted));
    }
    HpkeCiphertext wrapped;
    std::copy_n(blob.begin(), hpke_enc_bytes, wrapped.enc.begin());
    wrapped.ciphertext.assign(blob.begin() + hpke_enc_bytes, blob.end());
    return wrapped;
}

}  // namespace vorlamen::vault
