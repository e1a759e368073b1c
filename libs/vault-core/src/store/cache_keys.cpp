/*
 * Derives the local cache's key through OpenSSL's EVP_KDF interface; a failure at any step ends in
 * one fatal call, not in an error for the caller.
 */
#include "cache_keys.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>

#include "platform/log.h"
#include "vault/base/bytes.h"

namespace vorlamen::vault::store {

SecretBytes derive_cache_key(KeyView record_key, const IdBytes& account_id) {
    // The label's length is constant, so different account ids give different info and, under the
    // same record key, separate cache keys.
    Bytes info = concat_bytes(as_bytes(local_cache_label), account_id);
    SecretBytes out(key_bytes);
    bool ok = false;
    if (EVP_KDF* kdf = EVP_KDF_fetch(nullptr, "HKDF", nullptr); kdf != nullptr) {
        if (EVP_KDF_CTX* context = EVP_KDF_CTX_new(kdf); context != nullptr) {
            // Expand-only skips the extract step and takes no salt, so `record_key` must already
            // be a strong random key.
            int mode = EVP_KDF_HKDF_MODE_EXPAND_ONLY;
            char digest[] = "SHA256";
            // These entries point at `mode`, `digest`, `info` and the key without copying them, so
            // all must outlive the derive call.
            OSSL_PARAM params[] = {
                OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
                OSSL_PARAM_construct_int(OSSL_KDF_PARAM_MODE, &mode),
                OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY,
                                                  const_cast<std::uint8_t*>(record_key.data()),
                                                  record_key.size()),
                OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, info.data(), info.size()),
                OSSL_PARAM_construct_end(),
            };
            ok = EVP_KDF_derive(context, out.data(), out.size(), params) == 1;
            EVP_KDF_CTX_free(context);
        }
        EVP_KDF_free(kdf);
    }
    // `ok` is also still false when the fetch or the context allocation returned null.
    if (!ok) {
        // HKDF over SHA-256 with a 32-byte output cannot fail in a working OpenSSL.
        platform::fatal("could not derive the cache key", "HKDF-SHA-256 is not available");
    }
    return out;
}

}  // namespace vorlamen::vault::store
