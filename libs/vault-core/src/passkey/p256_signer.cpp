/*
 * Turns a stored PKCS#8 key into a raw P-256 scalar, signs a SHA-256 digest with it and encodes
 * the result as DER. OpenSSL does the parsing and the encoding, libgcrypt the signing, and fixed
 * 32-byte big-endian arrays carry the numbers between them. The steps run in that order, each
 * taking the previous one's result. Failures come back as an empty optional, except a libgcrypt
 * that is too old, which is fatal. The only shared state is libgcrypt's process-wide setup, done
 * on the first signature.
 */
#include "p256_signer.h"

#include <gcrypt.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <sodium.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>
#include <type_traits>

#include "platform/log.h"

namespace vorlamen::vault::passkey_detail {
namespace {

// The order n of the P-256 group (SEC 2, section 2.4.2).
constexpr std::array<std::uint8_t, p256_scalar_bytes> p256_order{
    0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xBC, 0xE6, 0xFA, 0xAD, 0xA7, 0x17, 0x9E, 0x84, 0xF3, 0xB9, 0xCA, 0xC2, 0xFC, 0x63, 0x25, 0x51};

// libgcrypt is set up once per process: version check, a small pool of locked memory for the
// key S-expressions, then "initialization finished". Another library may have done it first.
void ensure_gcrypt() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Must be asked before gcry_check_version, which itself starts the initialization and
        // would make the answer yes every time.
        const bool started = gcry_control(GCRYCTL_ANY_INITIALIZATION_P) != 0;
        if (gcry_check_version(GCRYPT_VERSION) == nullptr) {
            platform::fatal("passkey signing", "libgcrypt is older than the one built with");
        }
        // If someone else began the setup, the memory pool and the finishing call are left to
        // them.
        if (!started) {
            gcry_control(GCRYCTL_SUSPEND_SECMEM_WARN);
            gcry_control(GCRYCTL_INIT_SECMEM, 16384, 0);
            gcry_control(GCRYCTL_RESUME_SECMEM_WARN);
            gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
        }
    });
}

struct Pkcs8Free {
    void operator()(PKCS8_PRIV_KEY_INFO* info) const noexcept { PKCS8_PRIV_KEY_INFO_free(info); }
};
struct PkeyFree {
    void operator()(EVP_PKEY* key) const noexcept { EVP_PKEY_free(key); }
};
// Zeroes the number before freeing it, which plain BN_free does not promise; it holds the private
// scalar.
struct BnClearFree {
    void operator()(BIGNUM* bn) const noexcept { BN_clear_free(bn); }
};
struct SexpRelease {
    void operator()(gcry_sexp_t sexp) const noexcept { gcry_sexp_release(sexp); }
};
using Sexp = std::unique_ptr<std::remove_pointer_t<gcry_sexp_t>, SexpRelease>;

// One 32-byte big-endian integer of a signature S-expression, e.g. the "r" of
// (sig-val (ecdsa (r …) (s …))).
bool read_integer(gcry_sexp_t signature, const char* name,
                  std::array<std::uint8_t, p256_scalar_bytes>& out) {
    // The data pointer read below points into this token, so the token has to live until the
    // memcpy.
    const Sexp token(gcry_sexp_find_token(signature, name, 0));
    if (!token) {
        return false;
    }
    std::size_t length = 0;
    // Element 0 is the name itself, element 1 the value.
    const char* data = gcry_sexp_nth_data(token.get(), 1, &length);
    if (data == nullptr) {
        return false;
    }
    // libgcrypt may put a zero byte before a value whose top bit is set, making 33 bytes.
    // Stripping zeros first keeps such a value from failing the length test.
    while (length > 0 && *data == 0) {
        ++data;
        --length;
    }
    if (length > out.size()) {
        return false;
    }
    out.fill(0);
    // Right-aligns the value: 31 bytes land at offset 1, behind one zero.
    std::memcpy(out.data() + (out.size() - length), data, length);
    return true;
}

}  // namespace

std::optional<SecretBytes> read_p256_private_key(ByteView pkcs8) {
    if (pkcs8.empty() || pkcs8.size() > std::size_t{1} << 20) {
        return std::nullopt;
    }
    const unsigned char* cursor = pkcs8.data();
    const std::unique_ptr<PKCS8_PRIV_KEY_INFO, Pkcs8Free> info(
        d2i_PKCS8_PRIV_KEY_INFO(nullptr, &cursor, static_cast<long>(pkcs8.size())));
    // d2i moves the cursor past what it parsed, so any other end position means trailing bytes,
    // and the key is refused.
    if (!info || cursor != pkcs8.data() + pkcs8.size()) {
        return std::nullopt;
    }
    const std::unique_ptr<EVP_PKEY, PkeyFree> key(EVP_PKCS82PKEY(info.get()));
    if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_EC) {
        return std::nullopt;
    }
    char group[32] = {};
    std::size_t group_length = 0;
    if (EVP_PKEY_get_group_name(key.get(), group, sizeof group, &group_length) != 1 ||
        std::string_view(group, group_length) != "prime256v1") {
        return std::nullopt;
    }
    // Starting from null makes OpenSSL allocate the number, which then belongs to this function.
    BIGNUM* raw_scalar = nullptr;
    if (EVP_PKEY_get_bn_param(key.get(), OSSL_PKEY_PARAM_PRIV_KEY, &raw_scalar) != 1) {
        return std::nullopt;
    }
    const std::unique_ptr<BIGNUM, BnClearFree> scalar(raw_scalar);
    if (BN_is_negative(scalar.get()) || BN_is_zero(scalar.get()) ||
        BN_num_bytes(scalar.get()) > static_cast<int>(p256_scalar_bytes)) {
        return std::nullopt;
    }
    SecretBytes bytes(p256_scalar_bytes);
    // Pads on the left to the full width, so a scalar of 5 becomes 31 zero bytes and 05. Signing
    // insists on exactly 32 bytes.
    if (BN_bn2binpad(scalar.get(), bytes.data(), static_cast<int>(bytes.size())) !=
        static_cast<int>(p256_scalar_bytes)) {
        return std::nullopt;
    }
    // Big-endian, same length: the first differing byte decides whether the scalar is below n.
    if (std::memcmp(bytes.data(), p256_order.data(), p256_scalar_bytes) >= 0) {
        return std::nullopt;
    }
    return bytes;
}

std::optional<P256Signature> sign_p256_digest(const SecretBytes& scalar,
                                              std::span<const std::uint8_t, sha256_bytes> digest) {
    if (scalar.size() != p256_scalar_bytes) {
        return std::nullopt;
    }
    // Has to come before the first libgcrypt allocation, as the locked pool is created there.
    ensure_gcrypt();

    // Built from locked memory, libgcrypt keeps the key S-expression there and wipes it on
    // release.
    auto* locked = static_cast<unsigned char*>(gcry_malloc_secure(p256_scalar_bytes));
    if (locked == nullptr) {
        return std::nullopt;
    }
    std::memcpy(locked, scalar.data(), p256_scalar_bytes);
    gcry_sexp_t raw_key = nullptr;
    // The %b format takes an int length and then a pointer, hence the cast. The bytes are copied
    // into the expression, so the buffer can be wiped straight after.
    const gcry_error_t key_error =
        gcry_sexp_build(&raw_key, nullptr, "(private-key (ecc (curve \"NIST P-256\") (d %b)))",
                        static_cast<int>(p256_scalar_bytes), locked);
    // Wiped and freed before the error is looked at, so a failed build leaves no copy in this
    // buffer either.
    sodium_memzero(locked, p256_scalar_bytes);
    gcry_free(locked);
    const Sexp key(raw_key);
    if (key_error != 0) {
        return std::nullopt;
    }

    gcry_sexp_t raw_data = nullptr;
    // The digest goes in as it is and is not hashed again. With rfc6979 the nonce is derived from
    // key and digest, so equal inputs give equal signatures.
    if (gcry_sexp_build(&raw_data, nullptr, "(data (flags rfc6979) (hash sha256 %b))",
                        static_cast<int>(digest.size()), digest.data()) != 0) {
        return std::nullopt;
    }
    const Sexp data(raw_data);

    gcry_sexp_t raw_signature = nullptr;
    if (gcry_pk_sign(&raw_signature, data.get(), key.get()) != 0) {
        return std::nullopt;
    }
    const Sexp signature(raw_signature);
    P256Signature out;
    if (!read_integer(signature.get(), "r", out.r) || !read_integer(signature.get(), "s", out.s)) {
        return std::nullopt;
    }
    return out;
}

std::optional<Bytes> der_signature(const P256Signature& signature) {
    ECDSA_SIG* sig = ECDSA_SIG_new();
    if (sig == nullptr) {
        return std::nullopt;
    }
    BIGNUM* r = BN_bin2bn(signature.r.data(), static_cast<int>(signature.r.size()), nullptr);
    BIGNUM* s = BN_bin2bn(signature.s.data(), static_cast<int>(signature.s.size()), nullptr);
    // ECDSA_SIG_set0 takes ownership only when it succeeds. Until then r and s must be freed here,
    // and BN_free accepts null.
    if (r == nullptr || s == nullptr || ECDSA_SIG_set0(sig, r, s) != 1) {
        BN_free(r);
        BN_free(s);
        ECDSA_SIG_free(sig);
        return std::nullopt;
    }
    // `sig` owns r and s from here.
    std::optional<Bytes> out;
    // The first call, with null, only measures. DER integers are signed, so a value with its top
    // bit set gains a zero byte and leading zeros are dropped; the length therefore varies, up to
    // 72 bytes.
    const int length = i2d_ECDSA_SIG(sig, nullptr);
    if (length > 0) {
        Bytes der(static_cast<std::size_t>(length));
        // i2d advances the pointer it is given, so it gets a copy rather than the buffer's own.
        unsigned char* cursor = der.data();
        if (i2d_ECDSA_SIG(sig, &cursor) == length) {
            out = std::move(der);
        }
    }
    ECDSA_SIG_free(sig);
    return out;
}

}  // namespace vorlamen::vault::passkey_detail
