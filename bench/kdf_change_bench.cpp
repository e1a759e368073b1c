// Deriving a master-password change (derive_new_keyset: the Secret Key opened from device.json,
// a fresh salt, Argon2id and the account keys, the keyset sealed under the new unlock key and the
// login-key statement signed) beside libargon2's own argon2id_hash_raw with the same parameters
// plus one seal_keyset, timed in turns. Target: within 1.05x. The 1 GiB/2/4 cost the service uses
// is measured only when VORLAMEN_LARGE_KDF=1 is set; the 19456 KiB/2/1 pair always.

#include <argon2.h>
#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string_view>

#include "bench_check.h"
#include "bench_vault.h"
#include "sync/account/account_service.h"
#include "sync/account/password_change.h"
#include "sync/client/api_client.h"
#include "sync/records/shared_vault.h"
#include "sync/testing/memory_sealer.h"
#include "sync_bench_items.h"
#include "vault/crypto/keyset.h"

namespace {

using namespace vorlamen;
using bench::must;

constexpr std::string_view password = "a new correct horse battery";

// An account service whose device.json holds a Secret Key, for one cost, and the vault it changes.
struct Fixture {
    std::filesystem::path dir;
    bench::SyncAccount account;
    std::unique_ptr<sync::SharedVault> shared;
    sync::Accounts accounts;

    explicit Fixture(const sync::NewPasswordCost& cost)
        : dir(std::filesystem::temp_directory_path() / "vorlamen_kdf_change_bench") {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        shared = std::make_unique<sync::SharedVault>(account.fresh_vault(dir / "vault.sqlite"));
        auto base = must(vault::parse_url("http://127.0.0.1:9/"), "parse_url");
        auto client = must(sync::ApiClient::create(base, std::nullopt), "ApiClient::create");
        auto sealer = std::make_shared<sync::testing::MemorySealer>();
        const sync::DeviceSecretsStore secrets(dir / "device.json", sealer);
        const std::array<std::uint8_t, 16> account_key{1};
        const std::array<std::uint8_t, 32> seed{2};
        bench::check(secrets.save_device_secrets(account_key, seed, std::nullopt), "save");
        sync::AccountServiceParts parts{client, dir, sealer,
                                        std::make_shared<sync::UnsupportedProtector>()};
        parts.new_password_cost = cost;
        accounts = must(sync::AccountService::create(std::move(parts)), "AccountService::create");
    }
    ~Fixture() {
        accounts.reset();
        shared.reset();
        std::filesystem::remove_all(dir);
    }
};

void DeriveNewKeyset(benchmark::State& state) {
    const sync::NewPasswordCost cost{static_cast<std::uint32_t>(state.range(0)),
                                     static_cast<std::uint32_t>(state.range(1)),
                                     static_cast<std::uint32_t>(state.range(2))};
    Fixture f(cost);
    const vault::SecretString new_password(password);
    const std::array<std::uint8_t, 16> salt{0x5a, 0x17, 0x42};
    std::array<std::uint8_t, 32> hash{};
    bench::PairedTiming timing;
    for (auto _ : state) {
        bool ok = false;
        timing.measured([&] {
            auto keyset = sync::derive_new_keyset(*f.accounts, *f.shared, new_password);
            ok = keyset.has_value();
            if (!ok) {
                state.SkipWithError(keyset.error().debug().c_str());
            }
            benchmark::DoNotOptimize(keyset);
        });
        if (!ok) {
            return;
        }
        bool sealed = false;
        timing.baseline([&] {
            const int rc = argon2id_hash_raw(cost.iterations, cost.memory_kib, cost.parallelism,
                                             password.data(), password.size(), salt.data(),
                                             salt.size(), hash.data(), hash.size());
            auto keyset = vault::seal_keyset(f.account.keyset, hash, f.account.row.id,
                                             f.account.row.keyset_version + 1);
            sealed = rc == ARGON2_OK && keyset.has_value();
            benchmark::DoNotOptimize(keyset);
        });
        if (!sealed) {
            state.SkipWithError("the baseline's hash or seal failed");
            return;
        }
        timing.next(state);
    }
    timing.report(state, "derive", "floor");
}
BENCHMARK(DeriveNewKeyset)
    ->Args({19456, 2, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// The service's own cost takes seconds and a GiB a derivation: only on request.
[[maybe_unused]] const bool large_registered = [] {
    const char* large = std::getenv("VORLAMEN_LARGE_KDF");
    if (large != nullptr && std::string_view(large) == "1") {
        benchmark::RegisterBenchmark("DeriveNewKeyset", DeriveNewKeyset)
            ->Args({1048576, 2, 4})
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    }
    return true;
}();

}  // namespace
