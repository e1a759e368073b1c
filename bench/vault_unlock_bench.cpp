// Opening the locked vault, each timed in turns beside the landed calls it is made of ("ratio" =
// ours / baseline):
// - PasswordUnlock: open_vault_with_password on a 10,000-item vault (device.json under the memory
//   sealer, KDF 64 KiB, 1 pass, 1 lane) beside the same steps written out: open, the Secret Key
//   from device.json, derive_account_keys, unlock_account and the three listings read ahead;
//   "per_item_us" is the unlock's cost per item. Within 1.05x.
// - QuickUnlockAllowed: quick_unlock_allowed over a record written for the protector's enrolment
//   beside read_quick_unlock alone. Within 1.1x.
// The baselines call our own store and key derivation: what is measured is the order and the
// extra work around them. The store against raw SQLite and libsodium is vault_store_list_bench;
// the key derivation against libargon2 is argon2_bench.
#include <benchmark/benchmark.h>

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "account/unlock/vault_unlock.h"
#include "bench_check.h"
#include "bench_item_mix.h"
#include "bench_vault.h"
#include "platform/random_bytes.h"
#include "sync/account/account_service.h"
#include "sync/account/device_secrets.h"
#include "sync/testing/memory_sealer.h"
#include "vault/base/encoding.h"
#include "vault/crypto/account_keys.h"
#include "vault/crypto/keyset.h"
#include "vault/crypto/public_key.h"
#include "vault/store/item_rows.h"
#include "vault/store/items.h"
#include "vault/store/unlock.h"
#include "vault/store/vault_store.h"
#include "vault/web/url.h"

namespace {

using namespace vorlamen;
using bench::check;
using bench::fail;
using bench::must;
using bench::PairedTiming;

// Times two ways into a locked vault against the calls beneath them. Both benchmarks share one
// Account, which builds a complete account folder on first use and keeps the service over it for
// the rest of the process. PasswordUnlock runs the real entry point and then unlock_by_hand on the
// same files, and QuickUnlockAllowed does the same with the record that Account wrote.
// PairedTiming gets both sides in every iteration, so slow drift of the machine falls on both.
constexpr std::size_t item_count = 10000;
constexpr std::string_view password = "correct horse battery";
// A fixed clock value: the quick-unlock record is written 10 seconds before it, at 1699999990, and
// checked at it, so the record's age is the same in every run.
constexpr std::uint64_t now_seconds = 1700000000;

// A protector with a fixed enrolment that hands back what it was given.
class BenchProtector final : public sync::QuickUnlockProtector {
  public:
    // The answer has to stay the same between calls, because the record is saved under one
    // enrolment and later checked against the current one.
    std::optional<vault::Bytes> enrollment() override { return vault::Bytes{'e', 'n', 'r'}; }
    std::expected<vault::Bytes, sync::QuickUnlockRefused> create_key() override {
        return vault::Bytes{1, 2, 3, 4};
    }
    std::expected<vault::Bytes, sync::QuickUnlockRefused> seal(vault::ByteView,
                                                               vault::ByteView plaintext) override {
        // Sealing and opening only copy the bytes, so open gives back what seal was given and the
        // protector adds almost nothing to the times.
        return vault::Bytes(plaintext.begin(), plaintext.end());
    }
    std::expected<vault::SecretBytes, sync::QuickUnlockRefused> open(vault::ByteView,
                                                                     vault::ByteView sealed,
                                                                     std::string_view) override {
        return vault::SecretBytes(sealed);
    }
    void discard(vault::ByteView) noexcept override {}
};

// N comes from the constant at the call, so the array's length matches the field it fills at
// compile time.
template <std::size_t N>
std::array<std::uint8_t, N> random_array() {
    std::array<std::uint8_t, N> out{};
    check(platform::random_bytes(out), "random_bytes");
    return out;
}

// An account folder with vault.sqlite (10,000 items), device.json and quick-unlock.json, and an
// account service over it.
struct Account {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "vorlamen_unlock_bench";
    // One sealer instance serves both the store that writes device.json and the service that reads
    // it later, so what the first seals the second can open.
    std::shared_ptr<sync::testing::MemorySealer> sealer =
        std::make_shared<sync::testing::MemorySealer>();
    std::shared_ptr<BenchProtector> protector = std::make_shared<BenchProtector>();
    sync::Accounts accounts;

    // The order matters: the keys are derived from the row's id and KDF settings, the keyset is
    // sealed under them, the vault is created from the finished row, and the service is built over
    // the folder last.
    Account() {
        // Clears what an earlier run left behind, so the vault and device.json are created in an
        // empty folder.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        vault::SecretBytes secret_key(vault::secret_key_bytes);
        check(platform::random_bytes(secret_key.span()), "random_bytes");
        vault::AccountRow row;
        row.id = random_array<vault::id_bytes>();
        row.email = "bench@example.com";
        row.device_id = random_array<vault::id_bytes>();
        row.kdf = vault::KdfParams{random_array<vault::kdf_salt_bytes>(), 64, 1, 1};
        row.keyset_version = 1;
        // Password, KDF settings, Secret Key and account id all go into the keys. unlock_by_hand
        // must pass the same four values, or it would derive a key that does not open the keyset.
        const auto keys =
            must(vault::derive_account_keys(password, row.kdf,
                                            std::span<const std::uint8_t, vault::secret_key_bytes>(
                                                secret_key.data(), vault::secret_key_bytes),
                                            row.id),
                 "derive_account_keys");
        vault::Keyset keyset = must(vault::new_keyset(), "new_keyset");
        const vault::KeyView key(keys.unlock_key.data(), vault::key_bytes);
        // The version given here is the same 1 that is stored in row.keyset_version.
        row.keyset = must(vault::seal_keyset(keyset, key, row.id, 1), "seal_keyset");
        // Both public keys are read from the keyset here, before it is moved into
        // VaultStore::create below.
        row.encryption_public_key = vault::x25519_public_key(
            vault::KeyView(keyset.encryption_secret.data(), vault::key_bytes));
        row.signing_public_key = keyset.signing_key.public_key();
        const auto path = dir / "vault.sqlite";
        check(vault::create_vault_file(path), "create_vault_file");
        {
            // The store sits in its own block, so this connection is closed before the service is
            // created and before any timing.
            vault::VaultStore store = must(
                vault::finish_create(vault::VaultStore::create(path, row, std::move(keyset)), path),
                "VaultStore::create");
            check(vault::save_new_item_to_space(store, bench::item_mix(item_count), std::nullopt),
                  "save_new_item_to_space");
        }
        const sync::DeviceSecretsStore secrets(dir / "device.json", sealer);
        // Stores the same Secret Key that went into derive_account_keys above; the password unlock
        // reads it back from here.
        check(secrets.save_device_secrets(std::span<const std::uint8_t, sync::account_key_bytes>(
                                              secret_key.data(), sync::account_key_bytes),
                                          random_array<sync::device_seed_bytes>(), std::nullopt),
              "save_device_secrets");
        auto api =
            must(sync::ApiClient::create(*vault::parse_url("http://127.0.0.1:9/"), std::nullopt),
                 "ApiClient::create");
        accounts = must(sync::AccountService::create(
                            sync::AccountServiceParts{std::move(api), dir, sealer, protector}),
                        "AccountService::create");
        const std::span<const std::uint8_t, sync::unlock_key_bytes> unlock_key(
            keys.unlock_key.data(), sync::unlock_key_bytes);
        // The record holds the unlock key derived above. A failed write stops the setup here,
        // since QuickUnlockAllowed would have nothing to read.
        if (!accounts->quick_unlock().save_quick_unlock(unlock_key, now_seconds - 10)) {
            fail("save_quick_unlock", "not written");
        }
    }
};

Account& account() {
    // Built once, on the first call. Google Benchmark may call a benchmark function several times
    // while it settles on an iteration count, and those calls reuse the same 10,000-item vault.
    static Account a;
    return a;
}

// The landed calls of a password unlock, written out.
bool unlock_by_hand(benchmark::State& state, sync::AccountService& service) {
    auto store = vault::VaultStore::open(service.vault_path());
    if (!bench::succeeded(state, store, "VaultStore::open")) {
        return false;
    }
    auto secret_key = service.device_secrets().open_device_secret(sync::DeviceSecret::SecretKey);
    // The size is checked because the fixed-length span below requires exactly secret_key_bytes;
    // building it from a shorter buffer would be undefined behaviour.
    if (!secret_key || secret_key->size() != vault::secret_key_bytes) {
        state.SkipWithError("open_device_secret");
        return false;
    }
    // The KDF settings and the id come from the store while it is still locked, so the file has to
    // be opened before the keys can be derived.
    auto keys = vault::derive_account_keys(password, store->account().kdf,
                                           std::span<const std::uint8_t, vault::secret_key_bytes>(
                                               secret_key->data(), vault::secret_key_bytes),
                                           store->account().id);
    if (!bench::succeeded(state, keys, "derive_account_keys")) {
        return false;
    }
    const std::span<const std::uint8_t, sync::unlock_key_bytes> unlock_key(keys->unlock_key.data(),
                                                                           sync::unlock_key_bytes);
    // The listings come after this step, because they read items that need the unlocked keyset.
    if (!bench::succeeded(state, vault::unlock_account(*store, unlock_key), "unlock_account")) {
        return false;
    }
    // The results are not used, so DoNotOptimize keeps the compiler from treating the work as
    // dead.
    benchmark::DoNotOptimize(vault::list_trashed_items(*store));
    benchmark::DoNotOptimize(vault::list_items(*store, vault::ItemFilter::Live));
    benchmark::DoNotOptimize(vault::list_site_icons(*store));
    return true;
}

void PasswordUnlock(benchmark::State& state) {
    sync::AccountService& service = *account().accounts;
    PairedTiming timing;
    for (auto _ : state) {
        bool ok = true;
        timing.measured([&] {
            // The result is a temporary destroyed inside the lambda, so releasing it is timed. The
            // other side matches this, since unlock_by_hand destroys its local store before it
            // returns.
            ok = open_vault_with_password(service, vault::SecretString(password)).has_value();
        });
        if (!ok) {
            state.SkipWithError("open_vault_with_password failed");
            return;
        }
        // Runs second, on the same files, and reuses ok, so a failure on this side ends the
        // benchmark before the pair is recorded.
        timing.baseline([&] { ok = unlock_by_hand(state, service); });
        if (!ok) {
            return;
        }
        timing.next(state);
    }
    timing.report(state, "unlock", "landed_calls");
    if (state.iterations() > 0) {
        // Total seconds become microseconds per unlock and then per item: 0.5 s over 5 iterations
        // is 100,000 us each, or 10 us per item. The check above avoids dividing by zero
        // iterations.
        state.counters["per_item_us"] = timing.measured_seconds() * 1e6 /
                                        static_cast<double>(state.iterations()) /
                                        static_cast<double>(item_count);
    }
}
// Iterations continue until about two seconds of manual time have been collected.
BENCHMARK(PasswordUnlock)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);

void QuickUnlockAllowed(benchmark::State& state) {
    const sync::QuickUnlockStore& store = account().accounts->quick_unlock();
    // Checked once before the loop, so that the timing covers the path where the record is
    // accepted and not an early refusal.
    if (!quick_unlock_allowed(store, now_seconds)) {
        state.SkipWithError("the record is not allowed");
        return;
    }
    PairedTiming timing;
    for (auto _ : state) {
        timing.measured(
            [&] { benchmark::DoNotOptimize(quick_unlock_allowed(store, now_seconds)); });
        // Reads the same record without judging it, so what the ratio shows above 1 is the cost of
        // the checks made on top of the read.
        timing.baseline([&] { benchmark::DoNotOptimize(store.read_quick_unlock()); });
        timing.next(state);
    }
    timing.report(state, "allowed", "read_quick_unlock");
}
BENCHMARK(QuickUnlockAllowed)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
