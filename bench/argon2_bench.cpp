// The password hash beside libargon2's own call with the same parameters: normalising the password
// and checking the bounds must cost next to nothing next to 64 MiB of Argon2id (target: within
// 1.05x, timed in turns).
#include <argon2.h>
#include <benchmark/benchmark.h>

#include <array>
#include <string_view>

#include "bench_check.h"
#include "paired_timing.h"
#include "vault/crypto/password_hash.h"

namespace {

using namespace vorlamen::vault;
using vorlamen::bench::PairedTiming;
using vorlamen::bench::succeeded;

constexpr std::string_view password = "correct horse batter";  // 20 characters
constexpr std::array<std::uint8_t, kdf_salt_bytes> salt = {0x5a, 0x17, 0x42};

// Timed in turns beside argon2id_hash_raw with the same parameters.
void DerivePasswordHash(benchmark::State& state) {
    const KdfParams params{salt, 65536, 3, 4};
    std::array<std::uint8_t, 32> bare{};
    PairedTiming timing;
    for (auto _ : state) {
        bool ok = false;
        timing.measured([&] {
            auto hash = derive_password_hash(password, params);
            ok = succeeded(state, hash, "derive_password_hash");
            if (ok) {
                benchmark::DoNotOptimize(hash->data());
            }
        });
        if (!ok) {
            return;
        }
        int rc = ARGON2_OK;
        timing.baseline([&] {
            rc = argon2id_hash_raw(3, 65536, 4, password.data(), password.size(), salt.data(),
                                   salt.size(), bare.data(), bare.size());
            benchmark::DoNotOptimize(bare.data());
        });
        if (rc != ARGON2_OK) {
            state.SkipWithError("argon2id_hash_raw failed");
            return;
        }
        timing.next(state);
    }
    timing.report(state, "derive_password_hash", "argon2id_hash_raw");
}
BENCHMARK(DerivePasswordHash)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
