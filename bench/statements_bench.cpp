// Statements, safety codes and fingerprints beside the libsodium calls they are made of, on the
// same bytes, each pair timed in turns ("ratio" = ours / libsodium): our framing, hashing order
// and hex text must add next to nothing.
// - SignStatement and VerifyStatement over a 128-byte identity transcript beside
//   crypto_sign_detached and crypto_sign_verify_detached (targets: within 1.05x);
// - SafetyCode beside 10,400 crypto_hash_sha512 calls on 183-byte inputs (within 1.05x);
// - PasswordFingerprint10000: 10,000 fingerprints beside 10,000 HMAC-SHA-256 over the same
//   messages (within 1.1x).
#include <benchmark/benchmark.h>
#include <sodium.h>

#include <array>
#include <string>
#include <vector>

#include "paired_timing.h"
#include "vault/crypto/safety_code.h"
#include "vault/crypto/statements.h"

namespace {

using namespace vorlamen::vault;
using vorlamen::bench::time_in_turns;

// The 28 bytes not given are zero. Both the `SigningKey` and the libsodium key pair come from this
// seed, so the two sides sign with the same key.
const std::array<std::uint8_t, 32> seed = {1, 2, 3, 4};
const IdBytes account_id = {0xa1, 0xa2};
const PublicKey encryption_key = {0x85, 0x20};
const PublicKey signing_key = {0xd7, 0x5a};

// Signatures per turn, so the clock reads stay small next to the work.
constexpr int batch = 20;

// Called before the timing starts, so building the transcript is not part of either side's time.
Transcript identity() {
    return identity_transcript(account_id, 1, encryption_key, signing_key);
}

void SignStatement(benchmark::State& state) {
    // `sodium_init` returns 1 when the library is already initialised, so only a negative result
    // is a failure.
    if (sodium_init() < 0) {
        state.SkipWithError("sodium_init failed");
        return;
    }
    const SigningKey key = SigningKey::from_seed(seed);
    std::array<std::uint8_t, 32> public_key{};
    std::array<std::uint8_t, 64> secret_key{};
    // libsodium's 64-byte secret key holds the seed followed by the public key, which is why it is
    // twice the size of `seed`.
    crypto_sign_seed_keypair(public_key.data(), secret_key.data(), seed.data());
    const Transcript statement = identity();
    time_in_turns(
        state, "sign_statement",
        [&] {
            // Both sides run the same `batch` of 20, so the ratio compares single signatures
            // although each turn times 20 of them.
            for (int i = 0; i < batch; ++i) {
                Signature signature = sign_statement(key, statement);
                benchmark::DoNotOptimize(signature.data());
            }
        },
        "crypto_sign_detached",
        [&] {
            for (int i = 0; i < batch; ++i) {
                std::array<std::uint8_t, 64> signature{};
                crypto_sign_detached(signature.data(), nullptr, statement.bytes().data(),
                                     statement.bytes().size(), secret_key.data());
                benchmark::DoNotOptimize(signature.data());
            }
        });
}
// With manual time the library takes the time it is given. Its own clock would cover both sides of
// each turn together.
BENCHMARK(SignStatement)->UseManualTime();

void VerifyStatement(benchmark::State& state) {
    const SigningKey key = SigningKey::from_seed(seed);
    const PublicKey public_key = key.public_key();
    const Transcript statement = identity();
    // Signed once, before the timing, with the key that `public_key` belongs to, so both sides
    // work on a matching signature.
    const Signature signature = sign_statement(key, statement);
    time_in_turns(
        state, "verify_statement",
        [&] {
            for (int i = 0; i < batch; ++i) {
                auto verified = verify_statement(public_key, statement, signature);
                benchmark::DoNotOptimize(verified);
            }
        },
        "crypto_sign_verify_detached",
        [&] {
            for (int i = 0; i < batch; ++i) {
                int rc = crypto_sign_verify_detached(signature.data(), statement.bytes().data(),
                                                     statement.bytes().size(), public_key.data());
                benchmark::DoNotOptimize(rc);
            }
        });
}
BENCHMARK(VerifyStatement)->UseManualTime();

void SafetyCode(benchmark::State& state) {
    const SafetyCodeParty a{account_id, encryption_key, signing_key};
    // Uses the same two keys in swapped places and another id, so the two parties differ without
    // needing more constants.
    const SafetyCodeParty b{IdBytes{0xb1}, signing_key, encryption_key};
    std::array<std::uint8_t, 183> input{};
    time_in_turns(
        state, "safety_code",
        [&] {
            std::string code = safety_code(a, b);
            benchmark::DoNotOptimize(code.data());
        },
        "sha512_times_10400",
        [&] {
            for (int i = 0; i < 10400; ++i) {
                // Each digest overwrites the first 64 of the 183 bytes, so every call depends on
                // the one before and none can be dropped. The contents carry over between turns,
                // but the cost depends on the length: 183 bytes plus padding fill two 128-byte
                // blocks.
                crypto_hash_sha512(input.data(), input.data(), input.size());
            }
            benchmark::DoNotOptimize(input.data());
        });
}
BENCHMARK(SafetyCode)->Unit(benchmark::kMillisecond)->UseManualTime();

std::vector<std::string> logins() {
    std::vector<std::string> passwords;
    for (int i = 0; i < 10000; ++i) {
        // The multiplier spreads the numbers while keeping them distinct. The largest is 9999 *
        // 7919 = 79,182,081, which fits in an `int`; a much larger count would overflow it.
        passwords.push_back("login-password-" + std::to_string(i * 7919));
    }
    return passwords;
}

// These six characters are used as raw bytes, and the same bytes go to both sides.
const Bytes salt = {'c', '2', 'F', 's', 'd', 'A'};

void PasswordFingerprint10000(benchmark::State& state) {
    const std::vector<std::string> passwords = logins();
    std::vector<std::string> messages;
    for (const std::string& password : passwords) {
        // The prefix is joined on beforehand, so the baseline's time holds the HMAC alone and no
        // string building.
        messages.push_back("vorlamen/password-fingerprint/v1" + password);
    }
    time_in_turns(
        state, "password_fingerprint",
        [&] {
            for (const std::string& password : passwords) {
                std::string fingerprint = password_fingerprint(salt, password);
                benchmark::DoNotOptimize(fingerprint.data());
            }
        },
        "hmac_sha256",
        [&] {
            for (const std::string& message : messages) {
                std::array<std::uint8_t, 32> mac{};
                crypto_auth_hmacsha256_state hmac;
                // The multi-part calls are used because they accept a key of any length, while the
                // one-shot `crypto_auth_hmacsha256` expects 32 bytes. Starting afresh for each
                // message repeats the key setup 10,000 times.
                crypto_auth_hmacsha256_init(&hmac, salt.data(), salt.size());
                crypto_auth_hmacsha256_update(
                    &hmac, reinterpret_cast<const std::uint8_t*>(message.data()), message.size());
                crypto_auth_hmacsha256_final(&hmac, mac.data());
                benchmark::DoNotOptimize(mac.data());
            }
        });
}
// One turn already covers 10,000 fingerprints, so no `batch` loop is needed to outweigh the clock
// reads.
BENCHMARK(PasswordFingerprint10000)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
