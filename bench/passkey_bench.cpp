// passkey_assertion beside libgcrypt's gcry_pk_sign alone for the same key and digest, timed in
// turns inside each iteration; the whole assertion (reading the PKCS#8 key with OpenSSL included)
// should stay within about twice the signature ("ratio").

#include <benchmark/benchmark.h>
#include <gcrypt.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <openssl/x509.h>

#include <array>
#include <cstdlib>

#include "paired_timing.h"
#include "vault/passkey/passkey_response.h"

namespace {

using namespace vorlamen::vault;

// One P-256 key in the two forms the sides need: `passkey_assertion` reads the PKCS#8 DER,
// libgcrypt takes the bare scalar. Both must come from the same key for the ratio to compare equal
// work.
struct Key {
    Bytes pkcs8;
    std::array<std::uint8_t, 32> scalar{};
};

// A fresh P-256 key as PKCS#8 DER and its scalar.
Key make_key() {
    EVP_PKEY* pkey = EVP_EC_gen("P-256");
    PKCS8_PRIV_KEY_INFO* info = pkey ? EVP_PKEY2PKCS8(pkey) : nullptr;
    BIGNUM* d = nullptr;
    // A failed generation leaves `info` null, so this one test covers all three steps and the code
    // below can rely on `pkey`, `info` and `d`.
    if (info == nullptr || EVP_PKEY_get_bn_param(pkey, OSSL_PKEY_PARAM_PRIV_KEY, &d) != 1) {
        std::abort();
    }
    Key key;
    unsigned char* der = nullptr;
    // With `der` null on entry, OpenSSL allocates the buffer itself and hands over ownership,
    // hence the `OPENSSL_free` once the bytes are copied.
    const int length = i2d_PKCS8_PRIV_KEY_INFO(info, &der);
    key.pkcs8.assign(der, der + length);
    // Pads on the left to exactly 32 bytes. A scalar whose top byte is zero would otherwise come
    // out as 31 bytes and sit shifted in the array, giving libgcrypt another key.
    BN_bn2binpad(d, key.scalar.data(), 32);
    OPENSSL_free(der);
    BN_clear_free(d);
    PKCS8_PRIV_KEY_INFO_free(info);
    EVP_PKEY_free(pkey);
    return key;
}

const Key& bench_key() {
    static const Key key = make_key();
    return key;
}

const std::array<std::uint8_t, 32> challenge{1, 2, 3, 4, 5, 6, 7, 8};

void BM_passkey_assertion(benchmark::State& state) {
    Passkey passkey;
    passkey.rp_id = SecretString("example.com");
    passkey.private_key = SecretBytes(ByteView(bench_key().pkcs8));
    passkey.sign_count = 1;

    // The baseline signs the same digest as an assertion: authenticator data and client data
    // hash.
    const auto first = passkey_assertion({"example.com", "https://example.com"}, passkey, challenge,
                                         UserVerification::Verified);
    if (!first) {
        state.SkipWithError("assertion refused");
        return;
    }
    // 69 = 37 + 32: authenticator data without extensions (32 hash, 1 flags, 4 counter), then the
    // SHA-256 of the client data JSON written at offset 37. Another authenticator data length
    // would break this layout.
    std::array<std::uint8_t, 69> signed_bytes{};
    std::copy(first->authenticator_data.begin(), first->authenticator_data.end(),
              signed_bytes.begin());
    SHA256(first->client_data_json.data(), first->client_data_json.size(),
           signed_bytes.data() + 37);
    std::array<std::uint8_t, 32> digest{};
    SHA256(signed_bytes.data(), signed_bytes.size(), digest.data());

    // passkey_assertion has set libgcrypt up.
    gcry_sexp_t key = nullptr;
    gcry_sexp_t data = nullptr;
    // Each `%b` consumes a length and a pointer. If the key is refused, `data` is never built and
    // stays null, which `gcry_sexp_release` accepts.
    if (gcry_sexp_build(&key, nullptr, "(private-key (ecc (curve \"NIST P-256\") (d %b)))", 32,
                        bench_key().scalar.data()) != 0 ||
        gcry_sexp_build(&data, nullptr, "(data (flags rfc6979) (hash sha256 %b))", 32,
                        digest.data()) != 0) {
        state.SkipWithError("libgcrypt refused the key");
        gcry_sexp_release(data);
        gcry_sexp_release(key);
        return;
    }

    vorlamen::bench::PairedTiming timing;
    // A `return` inside the timed lambdas leaves only the lambda, so this flag carries a failure
    // out to the loop.
    bool going = true;
    for (auto _ : state) {
        timing.measured([&] {
            auto answer = passkey_assertion({"example.com", "https://example.com"}, passkey,
                                            challenge, UserVerification::Verified);
            if (!answer) {
                state.SkipWithError("assertion refused");
                going = false;
                return;
            }
            benchmark::DoNotOptimize(answer->signature.data());
        });
        if (going) {
            timing.baseline([&] {
                gcry_sexp_t signature = nullptr;
                if (gcry_pk_sign(&signature, data, key) != 0) {
                    state.SkipWithError("gcry_pk_sign failed");
                    going = false;
                    return;
                }
                benchmark::DoNotOptimize(signature);
                // The signature is allocated anew by each call; its release is inside the timed
                // work and counts towards the baseline.
                gcry_sexp_release(signature);
            });
        }
        timing.next(state);
        // Leaves by `break` rather than `return`, so that both S-expressions are still released
        // below.
        if (!going) {
            break;
        }
    }
    gcry_sexp_release(data);
    gcry_sexp_release(key);
    timing.report(state, "passkey_assertion", "gcry_pk_sign");
}

BENCHMARK(BM_passkey_assertion)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
