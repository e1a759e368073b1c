// The password hash beside libargon2's own call with the same parameters: normalising the password
// and checking the bounds must cost next to nothing next to 64 MiB of Argon2id.
#include <argon2.h>
#include <benchmark/benchmark.h>

#include <array>
#include <string_view>

#include "bench_check.h"
#include "vault/crypto/password_hash.h"

namespace {

using namespace vorlamen::vault;
using vorlamen::bench::succeeded;

constexpr std::string_view password = "correct horse batter";  // 20 characters
constexpr std::array<std::uint8_t, kdf_salt_bytes> salt = {0x5a, 0x17, 0x42};

void DerivePasswordHash(benchmark::State& state) {
    const KdfParams params{salt, 65536, 3, 4};
    for (auto _ : state) {
        auto hash = derive_password_hash(password, params);
        if (!succeeded(state, hash, "derive_password_hash")) {
            break;
        }
        benchmark::DoNotOptimize(hash->data());
    }
}
BENCHMARK(DerivePasswordHash)->Unit(benchmark::kMillisecond)->UseRealTime();

void Libargon2HashRaw(benchmark::State& state) {
    std::array<std::uint8_t, 32> hash{};
    for (auto _ : state) {
        int rc = argon2id_hash_raw(3, 65536, 4, password.data(), password.size(), salt.data(),
                                   salt.size(), hash.data(), hash.size());
        benchmark::DoNotOptimize(rc);
        benchmark::DoNotOptimize(hash.data());
    }
}
BENCHMARK(Libargon2HashRaw)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
