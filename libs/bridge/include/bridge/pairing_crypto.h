#pragma once

// The cryptography of pairing an extension and of the sealed frames that follow: the
// application's P-256 key for one pairing, the extension's commitment, the key agreement, the
// pairing key with its six-digit code, the proof of a stored pairing, the two session keys and
// AES-256-GCM frames with per-direction counters. Pure computations on bytes, safe on any thread;
// none logs. Standards: P-256 with SEC1 points (SEC 1 v2, 2.3.3 and 2.3.4), ECDH taking the
// x-coordinate, HKDF-SHA-256 (RFC 5869), AES-256-GCM (NIST SP 800-38D) with 96-bit IVs and
// 128-bit tags, base64 (RFC 4648, section 4).

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/random_bytes.h"
#include "vault/base/bytes.h"
#include "vault/base/secret.h"

typedef struct evp_pkey_st EVP_PKEY;

namespace vorlamen::bridge {

// Labels that keep each derivation apart; the extension uses the same bytes.
inline constexpr std::string_view commitment_label = "vorlamen/bridge/commitment/v1";
inline constexpr std::string_view pairing_label = "vorlamen/bridge/pairing/v1";
inline constexpr std::string_view paired_label = "vorlamen/bridge/paired/v1";
inline constexpr std::string_view session_label = "vorlamen/bridge/session/v1";
inline constexpr std::string_view frame_label = "vorlamen/bridge/frame/v1";

inline constexpr std::size_t scalar_bytes = 32;
inline constexpr std::size_t public_key_bytes = 65;  // 0x04, x, y
inline constexpr std::size_t nonce_bytes = 32;
inline constexpr std::size_t commitment_bytes = 32;
inline constexpr std::size_t shared_secret_bytes = 32;
inline constexpr std::size_t pairing_key_bytes = 32;
inline constexpr std::size_t proof_bytes = 32;
inline constexpr std::size_t session_key_bytes = 32;
inline constexpr std::size_t frame_iv_bytes = 12;
inline constexpr std::size_t frame_tag_bytes = 16;
inline constexpr std::size_t pairing_code_digits = 6;
// A counter at this value seals and opens nothing more.
inline constexpr std::uint64_t last_frame_counter = ~std::uint64_t{0};

using PublicKey = std::array<std::uint8_t, public_key_bytes>;

enum class CryptoError : std::uint8_t {
    Random,            // the system's random source failed
    InvalidPoint,      // not a P-256 point in a SEC1 form we take, off the curve, or infinity
    InvalidScalar,     // not 1 <= d < n
    CounterExhausted,  // the direction's counter reached `last_frame_counter`
    NotBase64,         // sealed data that is not strict base64
    Authentication,    // too short for a tag, or the tag does not match
};

// The application's secret scalar for one pairing attempt, 1 <= d < n, with its public key.
// Move-only; the scalar is wiped when it goes.
class BridgeSecret {
  public:
    BridgeSecret(BridgeSecret&&) noexcept;
    BridgeSecret& operator=(BridgeSecret&&) noexcept;
    ~BridgeSecret();

    // The secret of a given big-endian scalar; InvalidScalar outside 1 <= d < n. For known
    // answers; pairing draws with `generate_bridge_secret`.
    [[nodiscard]] static std::expected<BridgeSecret, CryptoError> from_scalar(
        std::span<const std::uint8_t, scalar_bytes> scalar);

    [[nodiscard]] const PublicKey& public_key() const noexcept { return public_key_; }
    [[nodiscard]] EVP_PKEY* key() const noexcept { return key_.get(); }

  private:
    struct Free {
        void operator()(EVP_PKEY* key) const noexcept;
    };
    BridgeSecret(std::unique_ptr<EVP_PKEY, Free> key, const PublicKey& public_key) noexcept;

    std::unique_ptr<EVP_PKEY, Free> key_;
    PublicKey public_key_{};
};

// A new secret: 32 bytes from `random`, drawn again until the scalar lies in [1, n). Random when
// the source fails.
[[nodiscard]] std::expected<BridgeSecret, CryptoError> generate_bridge_secret(
    platform::RandomSource& random = platform::system_random());

// The 65-byte uncompressed point d·G.
[[nodiscard]] PublicKey bridge_public_key(const BridgeSecret& secret) noexcept;

// SHA-256(commitment label || public key bytes as received || nonce).
[[nodiscard]] std::array<std::uint8_t, commitment_bytes> commitment_of(vault::ByteView public_key,
                                                                       vault::ByteView nonce);
// Whether `commitment` is `commitment_of(public_key, nonce)`, compared in constant time.
[[nodiscard]] bool commitment_matches(vault::ByteView commitment, vault::ByteView public_key,
                                      vault::ByteView nonce);

// The x-coordinate of d·Q for the extension's point Q, 32 bytes. Q is taken uncompressed (65
// bytes, 0x04), compressed (33 bytes, 0x02 or 0x03) or compact (33 bytes, 0x05: x alone, y the
// smaller of its two roots); every other tag or length, a point off the curve and infinity give
// InvalidPoint.
[[nodiscard]] std::expected<vault::SecretBytes, CryptoError> bridge_key_agreement(
    const BridgeSecret& secret, vault::ByteView extension_public_key);

struct PairingSecrets {
    std::string code;        // six decimal digits
    vault::SecretBytes key;  // 32 bytes
};

// okm = HKDF-SHA-256(shared secret, salt = extension nonce || application nonce, info = pairing
// label || extension key bytes as received || application key), 36 bytes: the key is its first
// 32, the code its last 4 (big-endian) modulo 10^6 with leading zeros. Every intermediate is
// wiped.
[[nodiscard]] PairingSecrets derive_pairing(const vault::SecretBytes& shared_secret,
                                            vault::ByteView extension_public_key,
                                            const PublicKey& application_public_key,
                                            vault::ByteView extension_nonce,
                                            vault::ByteView application_nonce);

// `value` mod 10^6 as six digits: 7 is "000007".
[[nodiscard]] std::string pairing_code(std::uint32_t value);

// HKDF-SHA-256(pairing key, salt = the pairing id's characters, info = paired label), 32 bytes.
[[nodiscard]] std::array<std::uint8_t, proof_bytes> pairing_proof(const vault::SecretBytes& key,
                                                                  std::string_view pairing_id);

// One direction of a session: its key and the number of frames sealed or opened so far.
struct DirectionKey {
    vault::SecretBytes key;
    std::uint64_t counter = 0;
};

struct SessionKeys {
    DirectionKey inbound;   // extension to application
    DirectionKey outbound;  // application to extension
};

// HKDF-SHA-256(pairing key, salt = extension nonce || application nonce, info = session label),
// 64 bytes: inbound then outbound, both counters 0.
[[nodiscard]] SessionKeys derive_session_keys(const vault::SecretBytes& pairing_key,
                                              vault::ByteView extension_nonce,
                                              vault::ByteView application_nonce);

// The IV of frame `counter`: four zero bytes, then the counter big-endian.
[[nodiscard]] std::array<std::uint8_t, frame_iv_bytes> frame_iv(std::uint64_t counter) noexcept;

// base64 of AES-256-GCM(key, IV of the counter, associated data = frame label, plaintext) with
// its tag; the counter then grows by one. CounterExhausted at `last_frame_counter`, with the
// counter left as it was.
[[nodiscard]] std::expected<std::string, CryptoError> seal_frame(DirectionKey& direction,
                                                                 vault::ByteView plaintext);

// The plaintext of sealed `data` under the direction's next counter, which then grows by one.
// Every failure (counter exhausted, not base64, shorter than a tag, a tag that does not match)
// leaves the counter as it was and gives no byte of plaintext.
[[nodiscard]] std::expected<vault::SecretBytes, CryptoError> open_frame(DirectionKey& direction,
                                                                        std::string_view data);

// Frees what the crypto library keeps for the calling thread. Each bridge thread calls it as it
// ends, so that nothing of it is left once its last reference to the bridge goes (the process
// may exit right after).
void end_crypto_thread() noexcept;

// The primitives beneath, for known-answer tests. `out` is filled whole.
void hkdf_sha256(vault::ByteView ikm, vault::ByteView salt, vault::ByteView info,
                 std::span<std::uint8_t> out);
// ciphertext || tag.
[[nodiscard]] vault::Bytes aes_256_gcm_seal(vault::ByteView key, vault::ByteView iv,
                                            vault::ByteView associated_data,
                                            vault::ByteView plaintext);
// The plaintext, or Authentication (nothing of it kept) for a tag that does not match.
[[nodiscard]] std::expected<vault::SecretBytes, CryptoError> aes_256_gcm_open(
    vault::ByteView key, vault::ByteView iv, vault::ByteView associated_data,
    vault::ByteView sealed);

}  // namespace vorlamen::bridge
