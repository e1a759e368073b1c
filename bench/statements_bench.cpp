// Statements, safety codes and fingerprints beside the libsodium calls they are made of, on the
// same bytes: our framing, hashing order and hex text must add next to nothing.
#include <benchmark/benchmark.h>
#include <sodium.h>

#include <array>
#include <string>
#include <vector>

#include "vault/crypto/safety_code.h"
#include "vault/crypto/statements.h"

namespace {

using namespace vorlamen::vault;

const std::array<std::uint8_t, 32> seed = {1, 2, 3, 4};
const IdBytes account_id = {0xa1, 0xa2};
const PublicKey encryption_key = {0x85, 0x20};
const PublicKey signing_key = {0xd7, 0x5a};

Transcript identity() {
    return identity_transcript(account_id, 1, encryption_key, signing_key);
}

void SignStatement(benchmark::State& state) {
    const SigningKey key = SigningKey::from_seed(seed);
    const Transcript statement = identity();
    for (auto _ : state) {
        Signature signature = sign_statement(key, statement);
        benchmark::DoNotOptimize(signature.data());
    }
}
BENCHMARK(SignStatement);

void LibsodiumSignDetached(benchmark::State& state) {
    if (sodium_init() < 0) {
        state.SkipWithError("sodium_init failed");
        return;
    }
    std::array<std::uint8_t, 32> public_key{};
    std::array<std::uint8_t, 64> secret_key{};
    crypto_sign_seed_keypair(public_key.data(), secret_key.data(), seed.data());
    const Transcript statement = identity();
    for (auto _ : state) {
        std::array<std::uint8_t, 64> signature{};
        crypto_sign_detached(signature.data(), nullptr, statement.bytes().data(),
                             statement.bytes().size(), secret_key.data());
        benchmark::DoNotOptimize(signature.data());
    }
}
BENCHMARK(LibsodiumSignDetached);

void VerifyStatement(benchmark::State& state) {
    const SigningKey key = SigningKey::from_seed(seed);
    const PublicKey public_key = key.public_key();
    const Transcript statement = identity();
    const Signature signature = sign_statement(key, statement);
    for (auto _ : state) {
        auto verified = verify_statement(public_key, statement, signature);
        benchmark::DoNotOptimize(verified);
    }
}
BENCHMARK(VerifyStatement);

void LibsodiumVerifyDetached(benchmark::State& state) {
    const SigningKey key = SigningKey::from_seed(seed);
    const PublicKey public_key = key.public_key();
    const Transcript statement = identity();
    const Signature signature = sign_statement(key, statement);
    for (auto _ : state) {
        int rc = crypto_sign_verify_detached(signature.data(), statement.bytes().data(),
                                             statement.bytes().size(), public_key.data());
        benchmark::DoNotOptimize(rc);
    }
}
BENCHMARK(LibsodiumVerifyDetached);

void SafetyCode(benchmark::State& state) {
    const SafetyCodeParty a{account_id, encryption_key, signing_key};
    const SafetyCodeParty b{IdBytes{0xb1}, signing_key, encryption_key};
    for (auto _ : state) {
        std::string code = safety_code(a, b);
        benchmark::DoNotOptimize(code.data());
    }
}
BENCHMARK(SafetyCode)->Unit(benchmark::kMillisecond);

void LibsodiumSha512Times10400(benchmark::State& state) {
    if (sodium_init() < 0) {
        state.SkipWithError("sodium_init failed");
        return;
    }
    std::array<std::uint8_t, 183> input{};
    for (auto _ : state) {
        for (int i = 0; i < 10400; ++i) {
            crypto_hash_sha512(input.data(), input.data(), input.size());
        }
        benchmark::DoNotOptimize(input.data());
    }
}
BENCHMARK(LibsodiumSha512Times10400)->Unit(benchmark::kMillisecond);

std::vector<std::string> logins() {
    std::vector<std::string> passwords;
    for (int i = 0; i < 10000; ++i) {
        passwords.push_back("login-password-" + std::to_string(i * 7919));
    }
    return passwords;
}

const Bytes salt = {'c', '2', 'F', 's', 'd', 'A'};

void PasswordFingerprint10000(benchmark::State& state) {
    const std::vector<std::string> passwords = logins();
    for (auto _ : state) {
        for (const std::string& password : passwords) {
            std::string fingerprint = password_fingerprint(salt, password);
            benchmark::DoNotOptimize(fingerprint.data());
        }
    }
}
BENCHMARK(PasswordFingerprint10000)->Unit(benchmark::kMillisecond);

void LibsodiumHmacSha256Times10000(benchmark::State& state) {
    if (sodium_init() < 0) {
        state.SkipWithError("sodium_init failed");
        return;
    }
    std::vector<std::string> messages;
    for (const std::string& password : logins()) {
        messages.push_back("vorlamen/password-fingerprint/v1" + password);
    }
    for (auto _ : state) {
        for (const std::string& message : messages) {
            std::array<std::uint8_t, 32> mac{};
            crypto_auth_hmacsha256_state hmac;
            crypto_auth_hmacsha256_init(&hmac, salt.data(), salt.size());
            crypto_auth_hmacsha256_update(
                &hmac, reinterpret_cast<const std::uint8_t*>(message.data()), message.size());
            crypto_auth_hmacsha256_final(&hmac, mac.data());
            benchmark::DoNotOptimize(mac.data());
        }
    }
}
BENCHMARK(LibsodiumHmacSha256Times10000)->Unit(benchmark::kMillisecond);

}  // namespace
