// Joining an account, each case timed in turns with the landed calls it builds on, so that one
// run gives every ratio ("ratio" = ours / baseline):
// - ListAccountItems: the account's own live items of a vault of 10,000, half with a server copy
//   and a tenth of those owned by a space, beside list_items(Live) plus one list_server_items;
//   "per_item_us" is the listing's cost per live item;
// - InstallJoinedAccount with the in-memory sealer into a fresh folder, beside the landed steps
//   written out: create_vault_file, save_device_secrets, open_keyset and VaultStore::create;
// - MakeNewAccountKeys at 19456 KiB, 2 iterations, 1 lane, beside derive_account_keys, new_keyset
//   and three 16-byte draws.
// The baselines call our own store, device file and key derivation: what is measured is the work
// the joining adds around them. Those calls against outside libraries are vault_store_save_bench,
// device_secrets_bench (its HPKE through hpke_bench) and argon2_bench.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "account/joining/account_items.h"
#include "account/joining/install.h"
#include "bench_check.h"
#include "bench_vault.h"
#include "platform/random_bytes.h"
#include "shared_fixture.h"
#include "sync/account/account_creation.h"
#include "sync/account/device_secrets.h"
#include "sync/account/quick_unlock.h"
#include "sync/testing/memory_sealer.h"
#include "vault/crypto/account_keys.h"
#include "vault/crypto/keyset.h"
#include "vault/store/items.h"
#include "vault/store/server_rows.h"
#include "vault/web/url.h"

namespace {

using namespace vorlamen;
using bench::check;
using bench::must;
using bench::PairedTiming;
using bench::succeeded;

// Times three parts of joining an account against the plain calls each is made of. Listing works
// on one static vault copied from a filled fixture; installing reuses one prepared account but
// gives each side a new folder in every iteration, because both write a vault and device secrets;
// key making needs no stored state. The listed vault, the folders and the service are prepared
// outside the timed lambdas, and next closes a pair after both sides have run.
constexpr std::size_t item_count = 10000;
// Memory in KiB, iterations and lanes, handed to both sides of MakeNewAccountKeys, so the Argon2id
// work is the same in each.
constexpr sync::NewPasswordCost test_cost{19456, 2, 1};

// A vault of 10,000 notes, half with a server copy and a tenth of those owned by a space. Filled
// in one transaction, once for every run (shared_fixture.h).
struct Vault {
    std::filesystem::path path =
        std::filesystem::current_path() / "joining_bench_data" / "list.sqlite";
    // Fixed rather than drawn: the fixture is filled under this key and its copy is opened with
    // it, so a fixture kept from an earlier run still opens.
    vault::SecretBytes unlock_key{std::vector<std::uint8_t>(vault::key_bytes, 5)};
    std::optional<vault::VaultStore> store;

    Vault() {
        const std::filesystem::path fixture =
            bench::shared_fixture("joining-notes", item_count, 1, [&](const auto& filling) {
                vault::VaultStore filled = bench::fresh_vault(filling, key());
                fill(filled);
            });
        // The benchmark opens a copy at path, so the shared fixture file is not the one it holds
        // open.
        store.emplace(bench::copied_vault(fixture, path, key()));
    }
    // Borrows unlock_key's memory, so the view must not outlive this object.
    vault::KeyView key() const { return vault::KeyView(unlock_key.data(), vault::key_bytes); }

    static void fill(vault::VaultStore& filled) {
        // Covers the 10,000 items and the 5,000 server rows; nothing is kept unless the commit at
        // the end is reached.
        auto transaction = must(filled.transaction(), "transaction");
        std::vector<vault::Item> items;
        for (std::size_t i = 0; i < item_count; ++i) {
            vault::Item item;
            item.id = vault::new_item_id();
            item.title = vault::SecretString("item " + std::to_string(i));
            item.content = vault::SecureNote{};
            item.notes = vault::SecretString(std::string(200, 'n'));
            items.push_back(std::move(item));
        }
        check(vault::save_new_item_to_space(filled, items, std::nullopt), "save_new_item_to_space");
        // Steps by two, so i = 0, 2 and on to 9998 get a row and the odd items stay local.
        for (std::size_t i = 0; i < item_count; i += 2) {
            vault::ServerItemRow row;
            row.id = items[i].id;
            row.version = 1;
            row.key_epoch = 1;
            // Filler bytes, like the wrapped key below; neither was made by sealing or wrapping
            // anything.
            row.ciphertext = vault::Bytes(64, 0x11);
            row.item_key_epoch = 1;
            row.grantee_key_epoch = 1;
            row.wrapped_key.ciphertext = vault::Bytes(48, 0x22);
            // i / 2 numbers the rows, and every tenth goes to the space: i = 0, 20, 40 and so on,
            // 500 of the 5,000. That leaves 9,500 live items not owned by a space.
            row.owner = (i / 2) % 10 == 0
                            ? vault::ItemOwner{vault::ItemOwner::Kind::Space, vault::IdBytes{9}}
                            : vault::ItemOwner{vault::ItemOwner::Kind::User, filled.account().id};
            check(vault::upsert_server_item(filled, row, true), "upsert_server_item");
        }
        check(transaction.commit(), "commit");
    }
};

// The first call builds the vault; the benchmark makes it before its loop, so that cost is not
// timed.
Vault& vault_of_items() {
    static Vault v;
    return v;
}

void ListAccountItems(benchmark::State& state) {
    vault::VaultStore& store = *vault_of_items().store;
    PairedTiming timing;
    std::size_t listed = 0;
    for (auto _ : state) {
        timing.measured([&] {
            auto own = account::joining::list_account_items(store);
            if (succeeded(state, own, "list_account_items")) {
                listed = own->size();
                benchmark::DoNotOptimize(own->data());
            }
        });
        timing.baseline([&] {
            auto live = vault::list_items(store, vault::ItemFilter::Live);
            auto server = vault::list_server_items(store);
            if (succeeded(state, live, "list_items") &&
                succeeded(state, server, "list_server_items")) {
                benchmark::DoNotOptimize(live->data());
                benchmark::DoNotOptimize(server->data());
            }
        });
        timing.next(state);
    }
    timing.report(state, "list_account_items", "list_items_and_server_items");
    state.counters["own_items"] = static_cast<double>(listed);
    // Without a finished iteration there is nothing to divide by.
    if (state.iterations() > 0) {
        // Total measured time in microseconds, per iteration, divided by all 10,000 items rather
        // than by own_items: 0.5 s over 10 iterations is 50,000 us each, or 5 us an item.
        state.counters["per_item_us"] = timing.measured_seconds() * 1e6 /
                                        static_cast<double>(state.iterations()) /
                                        static_cast<double>(item_count);
    }
}
BENCHMARK(ListAccountItems)->UseManualTime()->Unit(benchmark::kMillisecond);

// A fresh folder under the working directory, removed with what it holds.
class Folder {
  public:
    Folder() {
        // Numbers the folders install-1, install-2 and on within one process; a new process starts
        // again at 1, which is why the path is cleared before it is created.
        static int made = 0;
        path_ = std::filesystem::current_path() / "joining_bench_data" /
                ("install-" + std::to_string(++made));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~Folder() {
        // The overload with an error code does not throw on a file-system error, and an exception
        // leaving a destructor would end the process.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy would delete the same path a second time. Declaring this also leaves the class
    // without a move.
    Folder(const Folder&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

// An account as the server hands it to a joining device: its row, unlock key and Secret Key.
struct Joinable {
    vault::SecretBytes unlock_key{vault::key_bytes};
    vault::SecretBytes secret_key{vault::secret_key_bytes};
    vault::AccountRow row;
    std::optional<account::joining::DeviceIdentity> device;

    Joinable() {
        check(platform::random_bytes(unlock_key.span()), "random_bytes");
        check(platform::random_bytes(secret_key.span()), "random_bytes");
        vault::Keyset keyset = must(vault::new_keyset(), "new_keyset");
        row.id = vault::IdBytes{1};
        row.email = "bench@example.com";
        // Recorded in the row alone: unlock_key is drawn at random, not derived with these
        // parameters, so setting up runs no Argon2id.
        row.kdf = vault::KdfParams{{}, 19456, 2, 1};
        row.keyset_version = 1;
        // Sealed under unlock_key with the row's id and version 1, so row.id has to be set first;
        // the landed side opens it with the same three values.
        row.keyset = must(vault::seal_keyset(keyset, key(), row.id, 1), "seal_keyset");
        // Both public keys come from the keyset just sealed, so the row agrees with what opening
        // it yields.
        row.encryption_public_key = vault::x25519_public_key(
            vault::KeyView(keyset.encryption_secret.data(), vault::key_bytes));
        row.signing_public_key = keyset.signing_key.public_key();
        device.emplace(must(account::joining::new_device_identity(), "new_device_identity"));
        row.device_id = device->id;
    }
    vault::KeyView key() const { return vault::KeyView(unlock_key.data(), vault::key_bytes); }
    // Makes a new value on each call, so one const Joinable serves all iterations. It is called
    // inside the measured side.
    sync::JoinedAccount joined() const {
        return sync::JoinedAccount{sync::ServerSession{vault::SecretString("token"), "", {}, 1},
                                   row, vault::SecretBytes(unlock_key.span()),
                                   vault::SecretBytes(secret_key.span()), std::nullopt};
    }
};

void InstallJoinedAccount(benchmark::State& state) {
    const Joinable joinable;
    auto sealer = std::make_shared<sync::testing::MemorySealer>();
    PairedTiming timing;
    bool ours_first = true;
    for (auto _ : state) {
        // Both folders are declared before the service, so they are removed after it is gone, and
        // outside the timed lambdas.
        Folder ours;
        Folder landed;
        sync::AccountServiceParts parts{
            must(sync::ApiClient::create(must(vault::parse_url("http://127.0.0.1:9/"), "parse_url"),
                                         std::nullopt),
                 "ApiClient::create"),
            ours.path(), sealer, std::make_shared<sync::UnsupportedProtector>()};
        auto service =
            must(sync::AccountService::create(std::move(parts)), "AccountService::create");
        const auto ours_side = [&] {
            auto store = account::joining::install_joined_account(*service, joinable.joined(),
                                                                  *joinable.device);
            if (succeeded(state, store, "install_joined_account")) {
                benchmark::DoNotOptimize(store->account());
            }
        };
        // The steps in the order they depend on each other: the vault file exists before
        // VaultStore::create is given its path, and the keyset is opened before it is moved in.
        // The device secrets go to this folder's own device.json, through the sealer our side uses
        // too.
        const auto landed_side = [&] {
            const std::filesystem::path path = landed / "vault.sqlite";
            check(vault::create_vault_file(path), "create_vault_file");
            const sync::DeviceSecretsStore secrets(landed / "device.json", sealer);
            check(secrets.save_device_secrets(
                      std::span<const std::uint8_t, sync::account_key_bytes>(
                          joinable.secret_key.data(), sync::account_key_bytes),
                      joinable.device->signing_key.seed(), std::nullopt),
                  "save_device_secrets");
            auto keyset = must(vault::open_keyset(joinable.row.keyset, joinable.key(),
                                                  joinable.row.id, joinable.row.keyset_version),
                               "open_keyset");
            auto store = vault::finish_create(
                vault::VaultStore::create(path, joinable.row, std::move(keyset)), path);
            if (succeeded(state, store, "VaultStore::create")) {
                benchmark::DoNotOptimize(store->account());
            }
        };
        // Whichever side runs first meets colder file-system caches; taking turns at going first
        // keeps that out of the ratio.
        if (ours_first) {
            timing.measured(ours_side);
            timing.baseline(landed_side);
        } else {
            timing.baseline(landed_side);
            timing.measured(ours_side);
        }
        // Flips after both sides have run, so over an even number of iterations each side goes
        // first equally often.
        ours_first = !ours_first;
        timing.next(state);
    }
    timing.report(state, "install_joined_account", "landed_steps");
}
BENCHMARK(InstallJoinedAccount)->UseManualTime()->Unit(benchmark::kMillisecond);

void MakeNewAccountKeys(benchmark::State& state) {
    const std::string password = "amber-glacier-teapot-58";
    PairedTiming timing;
    for (auto _ : state) {
        timing.measured([&] {
            auto keys = sync::make_new_account_keys(vault::SecretString(password), test_cost);
            if (succeeded(state, keys, "make_new_account_keys")) {
                benchmark::DoNotOptimize(keys->account_id);
            }
        });
        timing.baseline([&] {
            // The draws come before the derivation because the id, the Secret Key and the salt are
            // all inputs to it.
            vault::IdBytes id{};
            vault::SecretBytes secret_key(vault::secret_key_bytes);
            // The salt is left empty here until the third draw fills it.
            vault::KdfParams kdf{
                {}, test_cost.memory_kib, test_cost.iterations, test_cost.parallelism};
            check(platform::random_bytes(id), "random_bytes");
            check(platform::random_bytes(secret_key.span()), "random_bytes");
            check(platform::random_bytes(kdf.salt), "random_bytes");
            auto keys =
                vault::derive_account_keys(password, kdf,
                                           std::span<const std::uint8_t, vault::secret_key_bytes>(
                                               secret_key.data(), vault::secret_key_bytes),
                                           id);
            auto keyset = vault::new_keyset();
            if (succeeded(state, keys, "derive_account_keys") &&
                succeeded(state, keyset, "new_keyset")) {
                benchmark::DoNotOptimize(keys->unlock_key.data());
            }
        });
        timing.next(state);
    }
    timing.report(state, "make_new_account_keys", "derive_and_draw");
}
BENCHMARK(MakeNewAccountKeys)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
