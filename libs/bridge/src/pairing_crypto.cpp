/*
 * Provides the P-256, HKDF and AES-256-GCM steps by which an application and a browser extension
 * pair and then exchange encrypted frames, using OpenSSL. A key pair and the extension's point
 * give a shared secret; `derive_pairing` turns that into a pairing key and a short code,
 * `derive_session_keys` turns the pairing key into one key per direction, and `seal_frame` and
 * `open_frame` use those with a counter as IV. Each direction's counter is the state that must
 * stay in step on both ends. Bad input comes back as a `CryptoError`, while a failing library call
 * ends the process.
 */
#include "bridge/pairing_crypto.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/obj_mac.h>
#include <openssl/param_build.h>
#include <openssl/params.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/log.h"
#include "vault/base/encoding.h"

namespace vorlamen::bridge {
namespace {

// The order n of the P-256 group, big-endian (SEC 2 v2, 2.4.2).
constexpr std::array<std::uint8_t, scalar_bytes> group_order = {
    0xff, 0xff, 0xff, 0xff, 0x00, 0x00, 0x00, 0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
    0xbc, 0xe6, 0xfa, 0xad, 0xa7, 0x17, 0x9e, 0x84, 0xf3, 0xb9, 0xca, 0xc2, 0xfc, 0x63, 0x25, 0x51};

// The parameter builders take the curve by name and `p256()` takes it by number; both must denote
// the same curve.
constexpr const char* curve_name = "prime256v1";

// Does not return, so code after a failed check can use the pointer or result without another
// test.
[[noreturn]] void library_failed(std::string_view what) noexcept {
    platform::fatal("the browser bridge's cryptography failed", what);
}

// OpenSSL reports failure as 0 or as a negative number, so anything below 1 counts as failed.
void check(int ok, std::string_view what) noexcept {
    if (ok <= 0) {
        library_failed(what);
    }
}

// Built on the first call and kept for the life of the process. Initialisation of a local static
// is thread-safe, and the group is handed out as const, so threads can share it.
const EC_GROUP& p256() {
    static const EC_GROUP* group = [] {
        EC_GROUP* made = EC_GROUP_new_by_curve_name(NID_X9_62_prime256v1);
        if (made == nullptr) {
            library_failed("P-256");
        }
        return made;
    }();
    return *group;
}

// Looking an algorithm up by name is slow next to using it, so it is fetched once and kept; each
// derivation makes its own context from it.
EVP_KDF* hkdf_method() {
    static EVP_KDF* kdf = [] {
        EVP_KDF* fetched = EVP_KDF_fetch(nullptr, "HKDF", nullptr);
        if (fetched == nullptr) {
            library_failed("HKDF");
        }
        return fetched;
    }();
    return kdf;
}

// Fetched once like the KDF and not freed; sealing and opening share it, with a separate context
// per call.
const EVP_CIPHER* gcm_method() {
    static const EVP_CIPHER* cipher = [] {
        EVP_CIPHER* fetched = EVP_CIPHER_fetch(nullptr, "AES-256-GCM", nullptr);
        if (fetched == nullptr) {
            library_failed("AES-256-GCM");
        }
        return fetched;
    }();
    return cipher;
}

// These deleters let `unique_ptr` own OpenSSL objects, so early returns release them through the
// matching free function.
struct BnCtxFree {
    void operator()(BN_CTX* ctx) const noexcept { BN_CTX_free(ctx); }
};
// Clears the number before releasing it, because a `Bn` can hold the private scalar.
struct BnClearFree {
    void operator()(BIGNUM* bn) const noexcept { BN_clear_free(bn); }
};
struct PointFree {
    void operator()(EC_POINT* point) const noexcept { EC_POINT_clear_free(point); }
};
// Drops one reference; the key itself goes when the last holder, such as a derivation context, has
// let go.
struct PkeyFree {
    void operator()(EVP_PKEY* key) const noexcept { EVP_PKEY_free(key); }
};
struct PkeyCtxFree {
    void operator()(EVP_PKEY_CTX* ctx) const noexcept { EVP_PKEY_CTX_free(ctx); }
};
// The builder and the parameter array made from it are separate allocations, each with its own
// free function.
struct ParamBldFree {
    void operator()(OSSL_PARAM_BLD* bld) const noexcept { OSSL_PARAM_BLD_free(bld); }
};
struct ParamFree {
    void operator()(OSSL_PARAM* params) const noexcept { OSSL_PARAM_free(params); }
};
struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX* ctx) const noexcept { EVP_CIPHER_CTX_free(ctx); }
};

using BnCtx = std::unique_ptr<BN_CTX, BnCtxFree>;
using Bn = std::unique_ptr<BIGNUM, BnClearFree>;
using Point = std::unique_ptr<EC_POINT, PointFree>;
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using PkeyCtx = std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree>;

// A key of the EC type from `params` (a key pair or a public key alone).
Pkey key_from(int selection, const OSSL_PARAM* params) {
    PkeyCtx ctx(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
    if (!ctx) {
        library_failed("an EC key context");
    }
    check(EVP_PKEY_fromdata_init(ctx.get()), "an EC key");
    // Starts as null so that OpenSSL allocates the key. The key takes its own copy of the values,
    // so the caller may free `params` afterwards.
    EVP_PKEY* made = nullptr;
    check(EVP_PKEY_fromdata(ctx.get(), &made, selection, const_cast<OSSL_PARAM*>(params)),
          "an EC key");
    return Pkey(made);
}

// Expects a point that has already been validated: a rejected encoding ends the process here
// instead of returning an error. `bridge_key_agreement` meets this by passing the re-encoded
// result of `read_point`.
Pkey public_key_from(const PublicKey& encoded) {
    std::unique_ptr<OSSL_PARAM_BLD, ParamBldFree> bld(OSSL_PARAM_BLD_new());
    if (!bld) {
        library_failed("parameters");
    }
    // The builder may keep just pointers to what is pushed, so `encoded` has to stay valid until
    // `OSSL_PARAM_BLD_to_param` has run.
    check(OSSL_PARAM_BLD_push_utf8_string(bld.get(), OSSL_PKEY_PARAM_GROUP_NAME, curve_name, 0),
          "parameters");
    check(OSSL_PARAM_BLD_push_octet_string(bld.get(), OSSL_PKEY_PARAM_PUB_KEY, encoded.data(),
                                           encoded.size()),
          "parameters");
    std::unique_ptr<OSSL_PARAM, ParamFree> params(OSSL_PARAM_BLD_to_param(bld.get()));
    if (!params) {
        library_failed("parameters");
    }
    return key_from(EVP_PKEY_PUBLIC_KEY, params.get());
}

// Big-endian `a < b` over equal lengths, without early exit.
bool less_than(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) noexcept {
    // The first differing byte settles the result. For {1, 9} and {2, 0}, byte 0 sets both `less`
    // and `decided`, and byte 1 changes nothing. For {2, 0} and {1, 9}, byte 0 sets `decided`
    // alone, so the smaller byte that follows is masked out. Equal inputs leave `less` at 0.
    unsigned less = 0;
    unsigned decided = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const unsigned lt = static_cast<unsigned>(a[i] < b[i]);
        const unsigned gt = static_cast<unsigned>(a[i] > b[i]);
        less |= lt & ~decided;
        decided |= lt | gt;
    }
    return less != 0;
}

// Reads every byte whatever the values, so the time taken does not tell where the first non-zero
// byte of a secret scalar lies.
bool all_zero(std::span<const std::uint8_t> bytes) noexcept {
    std::uint8_t any = 0;
    for (const std::uint8_t b : bytes) {
        any |= b;
    }
    return any == 0;
}

// The extension's point, after our own check of its tag and length.
std::expected<Point, CryptoError> read_point(vault::ByteView bytes, BN_CTX* ctx) {
    const EC_GROUP& group = p256();
    // Three encodings are accepted: 04 with x and y, 02 or 03 with x and the parity of y, and 05
    // with x alone. The size is tested before `bytes[0]`, so empty input is refused without being
    // indexed.
    const bool uncompressed = bytes.size() == public_key_bytes && bytes[0] == 0x04;
    const bool compressed = bytes.size() == 33 && (bytes[0] == 0x02 || bytes[0] == 0x03);
    const bool compact = bytes.size() == 33 && bytes[0] == 0x05;
    if (!uncompressed && !compressed && !compact) {
        return std::unexpected(CryptoError::InvalidPoint);
    }
    Point point(EC_POINT_new(&group));
    if (!point) {
        library_failed("a point");
    }
    std::array<std::uint8_t, 33> even{};
    vault::ByteView input = bytes;
    if (compact) {
        // x alone: read it with the even root, then take whichever of y and p - y is smaller.
        std::memcpy(even.data(), bytes.data(), even.size());
        // OpenSSL does not read the 05 form, so a copy gets the prefix for an even y; the caller's
        // bytes stay as they are.
        even[0] = 0x02;
        input = even;
    }
    if (EC_POINT_oct2point(&group, point.get(), input.data(), input.size(), ctx) != 1 ||
        EC_POINT_is_on_curve(&group, point.get(), ctx) != 1 ||
        EC_POINT_is_at_infinity(&group, point.get()) == 1) {
        // Reached when, for instance, x lies outside the field or no y on the curve belongs to it.
        // This is the peer's input, so it is an error to return and not a library failure.
        return std::unexpected(CryptoError::InvalidPoint);
    }
    if (compact) {
        Bn y(BN_new());
        Bn p(BN_new());
        Bn other(BN_new());
        if (!y || !p || !other) {
            library_failed("numbers");
        }
        // x is not needed, hence the null.
        check(EC_POINT_get_affine_coordinates(&group, point.get(), nullptr, y.get(), ctx),
              "coordinates");
        check(EC_GROUP_get_curve(&group, p.get(), nullptr, nullptr, ctx), "the curve");
        // The two points with this x have y and p - y. With small numbers, p = 23 and y = 16 give
        // 7, which is smaller, so the point is inverted; y = 8 gives 15 and the point stays. Since
        // p is odd the two cannot be equal.
        check(BN_sub(other.get(), p.get(), y.get()), "numbers");
        if (BN_cmp(other.get(), y.get()) < 0) {
            check(EC_POINT_invert(&group, point.get(), ctx), "a point");
        }
    }
    return point;
}

}  // namespace

void BridgeSecret::Free::operator()(EVP_PKEY* key) const noexcept {
    EVP_PKEY_free(key);
}

// Takes ownership of `key`. `public_key` must be the encoded point of that same key, since
// `public_key()` and `key()` are used side by side; `from_scalar` derives both from one scalar.
BridgeSecret::BridgeSecret(std::unique_ptr<EVP_PKEY, Free> key,
                           const PublicKey& public_key) noexcept
    : key_(std::move(key)), public_key_(public_key) {}
// Moving leaves the source without its key, so it must not be used for a key agreement afterwards.
BridgeSecret::BridgeSecret(BridgeSecret&&) noexcept = default;
BridgeSecret& BridgeSecret::operator=(BridgeSecret&&) noexcept = default;
BridgeSecret::~BridgeSecret() = default;

// Builds a key pair from a big-endian scalar d by computing d·G. Valid values run from 1 to n - 1;
// zero and anything from n upwards are refused, not reduced modulo n, so a caller drawing random
// bytes has to draw again.
std::expected<BridgeSecret, CryptoError> BridgeSecret::from_scalar(
    std::span<const std::uint8_t, scalar_bytes> scalar) {
    if (all_zero(scalar) || !less_than(scalar, group_order)) {
        return std::unexpected(CryptoError::InvalidScalar);
    }
    const EC_GROUP& group = p256();
    // The secure variants take memory from OpenSSL's secure heap where one is set up, for both the
    // scalar and the temporaries computed from it.
    BnCtx ctx(BN_CTX_secure_new());
    Bn d(BN_secure_new());
    Point point(EC_POINT_new(&group));
    if (!ctx || !d || !point) {
        library_failed("a key");
    }
    // Set before the number is used, so that OpenSSL picks its constant-time routines for the
    // secret scalar.
    BN_set_flags(d.get(), BN_FLG_CONSTTIME);
    if (BN_bin2bn(scalar.data(), static_cast<int>(scalar.size()), d.get()) == nullptr) {
        library_failed("a key");
    }
    check(EC_POINT_mul(&group, point.get(), d.get(), nullptr, nullptr, ctx.get()), "d·G");
    PublicKey public_key{};
    // The return value is the number of bytes written, 0 on error, so it is compared with the full
    // size and not tested for 1.
    if (EC_POINT_point2oct(&group, point.get(), POINT_CONVERSION_UNCOMPRESSED, public_key.data(),
                           public_key.size(), ctx.get()) != public_key.size()) {
        library_failed("a public key");
    }

    // `d` and `public_key` are pushed by address and must live until the parameters are built
    // below.
    std::unique_ptr<OSSL_PARAM_BLD, ParamBldFree> bld(OSSL_PARAM_BLD_new());
    if (!bld) {
        library_failed("parameters");
    }
    check(OSSL_PARAM_BLD_push_utf8_string(bld.get(), OSSL_PKEY_PARAM_GROUP_NAME, curve_name, 0),
          "parameters");
    check(OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_PRIV_KEY, d.get()), "parameters");
    check(OSSL_PARAM_BLD_push_octet_string(bld.get(), OSSL_PKEY_PARAM_PUB_KEY, public_key.data(),
                                           public_key.size()),
          "parameters");
    // The scalar is a secure number, so its copy in the parameters is wiped when they go.
    std::unique_ptr<OSSL_PARAM, ParamFree> params(OSSL_PARAM_BLD_to_param(bld.get()));
    if (!params) {
        library_failed("parameters");
    }
    Pkey key = key_from(EVP_PKEY_KEYPAIR, params.get());
    // `release()` hands the key from one deleter type to the other, so it has one owner and is
    // freed once.
    return BridgeSecret(std::unique_ptr<EVP_PKEY, Free>(key.release()), public_key);
}

// Draws 32 random bytes until they form a valid scalar. Out-of-range draws are thrown away because
// reducing them would favour some values; n is so close to 2^256 that this happens about once in
// 2^32 draws. The retry suits `from_scalar`, whose one returned error is an invalid scalar; a
// failing random source ends the loop with an error.
std::expected<BridgeSecret, CryptoError> generate_bridge_secret(platform::RandomSource& random) {
    vault::SecretBytes scalar(scalar_bytes);
    while (true) {
        if (!platform::random_bytes(scalar.span(), random)) {
            return std::unexpected(CryptoError::Random);
        }
        auto secret = BridgeSecret::from_scalar(
            std::span<const std::uint8_t, scalar_bytes>(scalar.data(), scalar_bytes));
        if (secret) {
            return secret;
        }
    }
}

PublicKey bridge_public_key(const BridgeSecret& secret) noexcept {
    return secret.public_key();
}

// Hashes the label, the public key and the nonce, in that order. The order is part of the result,
// so both ends must feed the same bytes in the same sequence, with the key in the same encoding.
std::array<std::uint8_t, commitment_bytes> commitment_of(vault::ByteView public_key,
                                                         vault::ByteView nonce) {
    std::array<std::uint8_t, commitment_bytes> digest{};
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    if (ctx == nullptr) {
        library_failed("SHA-256");
    }
    unsigned int size = 0;
    const bool ok = EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) == 1 &&
                    EVP_DigestUpdate(ctx, commitment_label.data(), commitment_label.size()) == 1 &&
                    EVP_DigestUpdate(ctx, public_key.data(), public_key.size()) == 1 &&
                    EVP_DigestUpdate(ctx, nonce.data(), nonce.size()) == 1 &&
                    EVP_DigestFinal_ex(ctx, digest.data(), &size) == 1;
    // Freed before the result is looked at, so one call serves both success and failure.
    EVP_MD_CTX_free(ctx);
    if (!ok || size != digest.size()) {
        library_failed("SHA-256");
    }
    return digest;
}

bool commitment_matches(vault::ByteView commitment, vault::ByteView public_key,
                        vault::ByteView nonce) {
    // The comparison below reads `commitment_bytes` from both sides, so a value of any other
    // length has to be turned away first. The comparison itself takes the same time wherever the
    // bytes differ.
    if (commitment.size() != commitment_bytes) {
        return false;
    }
    const auto expected = commitment_of(public_key, nonce);
    return CRYPTO_memcmp(expected.data(), commitment.data(), commitment_bytes) == 0;
}

// Computes the ECDH secret from our key and the extension's point. A malformed point returns
// `InvalidPoint`; the result is raw key material, which `derive_pairing` passes through HKDF
// before it serves as a key.
std::expected<vault::SecretBytes, CryptoError> bridge_key_agreement(
    const BridgeSecret& secret, vault::ByteView extension_public_key) {
    BnCtx ctx(BN_CTX_new());
    if (!ctx) {
        library_failed("numbers");
    }
    auto point = read_point(extension_public_key, ctx.get());
    if (!point) {
        return std::unexpected(point.error());
    }
    // Whichever of the three encodings arrived, the peer key is built from the full form with both
    // coordinates.
    PublicKey uncompressed{};
    if (EC_POINT_point2oct(&p256(), point->get(), POINT_CONVERSION_UNCOMPRESSED,
                           uncompressed.data(), uncompressed.size(),
                           ctx.get()) != uncompressed.size()) {
        library_failed("a public key");
    }
    Pkey peer = public_key_from(uncompressed);
    PkeyCtx derive(EVP_PKEY_CTX_new_from_pkey(nullptr, secret.key(), nullptr));
    if (!derive) {
        library_failed("ECDH");
    }
    check(EVP_PKEY_derive_init(derive.get()), "ECDH");
    // The point was checked above: in range, on the curve and not infinity; P-256's cofactor is
    // 1, so that is the whole check, and OpenSSL's own (one more scalar multiplication) is
    // left out.
    if (EVP_PKEY_derive_set_peer_ex(derive.get(), peer.get(), 0) != 1) {
        return std::unexpected(CryptoError::InvalidPoint);
    }
    vault::SecretBytes shared(shared_secret_bytes);
    // Holds the buffer's capacity going in and the bytes written coming out. The secret is the
    // shared point's x coordinate at its full width, leading zeros included, so a different length
    // means a failure.
    std::size_t size = shared.size();
    check(EVP_PKEY_derive(derive.get(), shared.data(), &size), "ECDH");
    if (size != shared_secret_bytes) {
        library_failed("ECDH");
    }
    return shared;
}

// Keeps the last six decimal digits and pads with zeros. With six digits, 1000042 leaves 42; the
// loop writes '2', then '4', then zeros, giving "000042". Testing `i-- > 0` lets the body reach
// index 0 without the unsigned index wrapping.
std::string pairing_code(std::uint32_t value) {
    std::string code(pairing_code_digits, '0');
    std::uint32_t rest = value % 1000000u;
    for (std::size_t i = pairing_code_digits; i-- > 0; rest /= 10) {
        code[i] = static_cast<char>('0' + rest % 10);
    }
    return code;
}

// Both ends must arrive at the same key and code, so the order is fixed: the extension's nonce
// before the application's in the salt, and the label, the extension's key and the application's
// key in the info. The extension's key goes in as the bytes passed, so another encoding of the
// same point gives other results.
PairingSecrets derive_pairing(const vault::SecretBytes& shared_secret,
                              vault::ByteView extension_public_key,
                              const PublicKey& application_public_key,
                              vault::ByteView extension_nonce, vault::ByteView application_nonce) {
    const vault::Bytes salt = vault::concat_bytes(extension_nonce, application_nonce);
    const vault::Bytes info = vault::concat_bytes(vault::as_bytes(pairing_label),
                                                  extension_public_key, application_public_key);
    // One derivation yields the key followed by four bytes for the code. The indexes 32 to 35
    // below rely on `pairing_key_bytes` being 32.
    vault::SecretBytes okm(pairing_key_bytes + 4);
    hkdf_sha256(shared_secret, salt, info, okm.span());
    PairingSecrets secrets;
    secrets.key = vault::SecretBytes(okm.span().first(pairing_key_bytes));
    // Read as big-endian: bytes 00 0F 42 6A make 1000042 and so the code "000042". Each byte is
    // widened before the shift because a byte of 0x80 or more, shifted by 24 as an int, would not
    // fit.
    const std::uint32_t c =
        (static_cast<std::uint32_t>(okm[32]) << 24) | (static_cast<std::uint32_t>(okm[33]) << 16) |
        (static_cast<std::uint32_t>(okm[34]) << 8) | static_cast<std::uint32_t>(okm[35]);
    secrets.code = pairing_code(c);
    return secrets;
}

// Shows possession of the pairing key without revealing it. The id serves as the salt, so the
// proof for one pairing does not fit another.
std::array<std::uint8_t, proof_bytes> pairing_proof(const vault::SecretBytes& key,
                                                    std::string_view pairing_id) {
    std::array<std::uint8_t, proof_bytes> proof{};
    hkdf_sha256(key, vault::as_bytes(pairing_id), vault::as_bytes(paired_label), proof);
    return proof;
}

// The nonces are the salt, so one pairing key yields different keys for each new pair of them.
// Reusing a pair would bring the same keys back, so a session needs new nonces.
SessionKeys derive_session_keys(const vault::SecretBytes& pairing_key,
                                vault::ByteView extension_nonce,
                                vault::ByteView application_nonce) {
    const vault::Bytes salt = vault::concat_bytes(extension_nonce, application_nonce);
    vault::SecretBytes okm(2 * session_key_bytes);
    hkdf_sha256(pairing_key, salt, vault::as_bytes(session_label), okm.span());
    SessionKeys keys;
    // The first half is for frames received and the second for frames sent, so the other end must
    // assign them the other way round. With a key for each direction, both counters can pass
    // through the same values without repeating a key and IV together.
    keys.inbound.key = vault::SecretBytes(okm.span().first(session_key_bytes));
    keys.outbound.key = vault::SecretBytes(okm.span().subspan(session_key_bytes));
    return keys;
}

// Puts the counter big-endian into the last eight bytes and leaves those before it zero. Counter
// 258 is 0x0102: `i` = 0 writes 02 to the last byte and `i` = 1 writes 01 before it.
std::array<std::uint8_t, frame_iv_bytes> frame_iv(std::uint64_t counter) noexcept {
    std::array<std::uint8_t, frame_iv_bytes> iv{};
    for (std::size_t i = 0; i < 8; ++i) {
        iv[frame_iv_bytes - 1 - i] = static_cast<std::uint8_t>(counter >> (8 * i));
    }
    return iv;
}

// Encrypts one frame and returns ciphertext and tag as Base64. The IV is not sent: the receiver
// works it out from its own counter, so frames have to be opened in the order they were sealed.
std::expected<std::string, CryptoError> seal_frame(DirectionKey& direction,
                                                   vault::ByteView plaintext) {
    // The last value is refused, not used, so the counter cannot wrap round and repeat an IV under
    // the same key, which would break GCM.
    if (direction.counter == last_frame_counter) {
        return std::unexpected(CryptoError::CounterExhausted);
    }
    const auto iv = frame_iv(direction.counter);
    const vault::Bytes sealed =
        aes_256_gcm_seal(direction.key, iv, vault::as_bytes(frame_label), plaintext);
    // Must follow every seal, since the next frame needs a new IV.
    ++direction.counter;
    return vault::encode_base64(sealed);
}

// Decrypts the next frame in order. A frame that is repeated, skipped or out of order was sealed
// under a different IV, so its tag does not match and it fails as an authentication error.
std::expected<vault::SecretBytes, CryptoError> open_frame(DirectionKey& direction,
                                                          std::string_view data) {
    if (direction.counter == last_frame_counter) {
        return std::unexpected(CryptoError::CounterExhausted);
    }
    const auto sealed = vault::decode_base64(data);
    if (!sealed) {
        return std::unexpected(CryptoError::NotBase64);
    }
    const auto iv = frame_iv(direction.counter);
    auto plaintext = aes_256_gcm_open(direction.key, iv, vault::as_bytes(frame_label), *sealed);
    if (!plaintext) {
        return std::unexpected(plaintext.error());
    }
    // Reached after the tag has been verified. Text that is not Base64 or does not authenticate
    // leaves the counter alone, so the genuine next frame can still be opened.
    ++direction.counter;
    return plaintext;
}

// Releases the state OpenSSL keeps for the calling thread, so it has to run on the thread that is
// finishing, after its last use of these functions.
void end_crypto_thread() noexcept {
    OPENSSL_thread_stop();
}

// Runs HKDF's extract and expand steps and fills the whole of `out`, whose size sets the output
// length. With SHA-256 that is at most 255 * 32 = 8160 bytes; a longer request fails and ends the
// process.
void hkdf_sha256(vault::ByteView ikm, vault::ByteView salt, vault::ByteView info,
                 std::span<std::uint8_t> out) {
    EVP_KDF_CTX* ctx = EVP_KDF_CTX_new(hkdf_method());
    if (ctx == nullptr) {
        library_failed("HKDF");
    }
    // An empty view may carry a null pointer, so OpenSSL gets a real address with size 0 instead.
    static const std::uint8_t none = 0;
    auto octets = [](const char* name, vault::ByteView bytes) {
        return OSSL_PARAM_construct_octet_string(
            name, const_cast<std::uint8_t*>(bytes.empty() ? &none : bytes.data()), bytes.size());
    };
    // A writable array, because the parameter constructor takes a non-const `char*`.
    char digest[] = "SHA256";
    // The entries point at the arguments' bytes without copying them, so those must stay valid
    // through the derive call.
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
        octets(OSSL_KDF_PARAM_KEY, ikm),
        octets(OSSL_KDF_PARAM_SALT, salt),
        octets(OSSL_KDF_PARAM_INFO, info),
        OSSL_PARAM_construct_end(),
    };
    const int ok = EVP_KDF_derive(ctx, out.data(), out.size(), params);
    // Frees the context's copies of the key and its output state, wiped.
    EVP_KDF_CTX_free(ctx);
    check(ok, "HKDF");
}

// Returns the ciphertext, as long as the plaintext, with the tag after it. The caller must not use
// one IV twice with the same key; `seal_frame` ensures that with its counter.
vault::Bytes aes_256_gcm_seal(vault::ByteView key, vault::ByteView iv,
                              vault::ByteView associated_data, vault::ByteView plaintext) {
    // OpenSSL gets bare pointers and reads the lengths the cipher implies, so a short key or IV
    // would be read past its end. A wrong size is a caller's mistake and ends the process.
    if (key.size() != session_key_bytes || iv.size() != frame_iv_bytes) {
        library_failed("AES-256-GCM sizes");
    }
    std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
    if (!ctx) {
        library_failed("AES-256-GCM");
    }
    vault::Bytes out(plaintext.size() + frame_tag_bytes);
    int length = 0;
    check(EVP_EncryptInit_ex2(ctx.get(), gcm_method(), key.data(), iv.data(), nullptr),
          "AES-256-GCM");
    // A null output marks this as associated data: covered by the tag but not encrypted. It has to
    // go in before the plaintext.
    if (!associated_data.empty()) {
        check(EVP_EncryptUpdate(ctx.get(), nullptr, &length, associated_data.data(),
                                static_cast<int>(associated_data.size())),
              "AES-256-GCM");
    }
    int written = 0;
    // An empty plaintext is skipped, and the output is then the tag alone.
    if (!plaintext.empty()) {
        check(EVP_EncryptUpdate(ctx.get(), out.data(), &written, plaintext.data(),
                                static_cast<int>(plaintext.size())),
              "AES-256-GCM");
    }
    // GCM has no padding, so this adds no bytes; it completes the tag, which can be read only
    // afterwards.
    check(EVP_EncryptFinal_ex(ctx.get(), out.data() + written, &length), "AES-256-GCM");
    check(EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(frame_tag_bytes),
                              out.data() + plaintext.size()),
          "AES-256-GCM");
    // The context's key schedule and GHASH state are wiped as it is freed here.
    return out;
}

std::expected<vault::SecretBytes, CryptoError> aes_256_gcm_open(vault::ByteView key,
                                                                vault::ByteView iv,
                                                                vault::ByteView associated_data,
                                                                vault::ByteView sealed) {
    if (key.size() != session_key_bytes || iv.size() != frame_iv_bytes) {
        library_failed("AES-256-GCM sizes");
    }
    // Too short to hold a tag, so it cannot be authentic; without this test the subtraction below
    // would wrap to a huge size. Input of exactly the tag's length is an empty text. With a
    // 16-byte tag, 21 sealed bytes hold 5 bytes of text.
    if (sealed.size() < frame_tag_bytes) {
        return std::unexpected(CryptoError::Authentication);
    }
    const std::size_t text_size = sealed.size() - frame_tag_bytes;
    std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
    if (!ctx) {
        library_failed("AES-256-GCM");
    }
    // What is decrypted into this buffer is unverified until the final call accepts the tag, so it
    // must not be used before then.
    vault::SecretBytes plaintext(text_size);
    int length = 0;
    check(EVP_DecryptInit_ex2(ctx.get(), gcm_method(), key.data(), iv.data(), nullptr),
          "AES-256-GCM");
    if (!associated_data.empty()) {
        check(EVP_DecryptUpdate(ctx.get(), nullptr, &length, associated_data.data(),
                                static_cast<int>(associated_data.size())),
              "AES-256-GCM");
    }
    int written = 0;
    if (text_size > 0) {
        check(EVP_DecryptUpdate(ctx.get(), plaintext.data(), &written, sealed.data(),
                                static_cast<int>(text_size)),
              "AES-256-GCM");
    }
    // Copied because the control call takes a non-const pointer while `sealed` is read-only. The
    // tag has to be set before the final call, which checks it.
    std::array<std::uint8_t, frame_tag_bytes> tag{};
    std::memcpy(tag.data(), sealed.data() + text_size, tag.size());
    check(EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(tag.size()),
                              tag.data()),
          "AES-256-GCM");
    // OpenSSL compares the tags in constant time; on a mismatch the bytes it decrypted are wiped
    // here and never leave.
    if (EVP_DecryptFinal_ex(ctx.get(), plaintext.data() + written, &length) != 1) {
        plaintext.clear();
        return std::unexpected(CryptoError::Authentication);
    }
    return plaintext;
}

}  // namespace vorlamen::bridge
