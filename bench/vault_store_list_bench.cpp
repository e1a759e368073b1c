// Reading 10,000 items, each timed in turns with the raw SQLite (and libsodium) work it must keep
// up with, so that one run gives every ratio ("ratio" = ours / baseline, per repetition):
// - WarmListing: list_items(Live) with a warm cache beside a raw select of the same rows; also
//   the resident memory the listing adds against the plaintext JSON of its items;
// - FirstListing/threads:N: list_items(Live) right after unlock, opening rows on up to N threads,
//   beside a single-threaded select plus decryption of each row; also the resident memory the
//   cache and listing add;
// - WarmReadItem: 1000 read_item calls with a warm cache beside 1000 raw selects of a row by id;
// - WholeUnlock: unlock_account of a locked store plus the first listing beside Argon2id at the
//   account's parameters ("listing_per_argon2id": the listing's share).
#include <benchmark/benchmark.h>
#include <sodium.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_check.h"
#include "bench_vault.h"
#include "shared_fixture.h"
#include "vault/crypto/keyset.h"
#include "vault/crypto/password_hash.h"
#include "vault/crypto/public_key.h"
#include "vault/store/item_rows.h"
#include "vault/store/items.h"
#include "vault/store/unlock.h"
#include "vault/store/vault_store.h"

namespace {

using namespace vorlamen::vault;
using vorlamen::bench::check;
using vorlamen::bench::fail;
using vorlamen::bench::must;
using vorlamen::bench::PairedTiming;
using vorlamen::bench::resident_bytes;
using vorlamen::bench::succeeded;

constexpr std::size_t item_count = 10000;
constexpr std::size_t reads_per_iteration = 1000;

// A copy of the shared vault of `item_count` items (shared_fixture.h), half logins and half notes,
// with their ids in storage order and the size of their JSON.
struct Vault {
    std::filesystem::path path =
        std::filesystem::current_path() / "vault_store_bench" / "list.sqlite";
    SecretBytes unlock_key{key_bytes};
    std::optional<VaultStore> store;
    std::vector<ItemId> ids;
    double json_bytes = 0;  // the full JSON form of every item

    Vault() {
        const std::filesystem::path fixture = vorlamen::bench::shared_fixture(
            "logins-and-notes", item_count, 1, [&](const std::filesystem::path& filling) {
                VaultStore filled = vorlamen::bench::fresh_vault(filling, key());
                check(save_new_item_to_space(filled, items(), std::nullopt),
                      "save_new_item_to_space");
            });
        store.emplace(vorlamen::bench::copied_vault(fixture, path, key()));
        for (const auto& item : must(list_items(*store, ItemFilter::Live), "list_items")) {
            json_bytes += static_cast<double>(must(item->to_json(), "to_json").size());
            ids.push_back(item->id);
        }
        if (ids.size() != item_count) {
            fail("the fixture", "does not hold every item");
        }
        // Unlocked again so the benchmarks start, as before, with no item opened.
        check(unlock_account(*store, key()), "unlock_account");
    }
    KeyView key() const { return KeyView(unlock_key.data(), key_bytes); }

    static std::vector<Item> items() {
        std::vector<Item> made;
        for (std::size_t i = 0; i < item_count; ++i) {
            Item item;
            item.id = new_item_id();
            item.title = SecretString("item " + std::to_string(i));
            if (i % 2 == 0) {
                Login login;
                login.username = SecretString("user@example.com");
                login.password = SecretString("a password of some length");
                login.urls.emplace_back("https://example.com/");
                item.content = std::move(login);
            } else {
                item.content = SecureNote{};
                item.notes = SecretString(std::string(300, 'n'));
            }
            made.push_back(std::move(item));
        }
        return made;
    }
};

Vault& vault() {
    static Vault v;
    return v;
}

// A second connection to the vault file, as a program using SQLite directly would hold.
class RawVault {
  public:
    RawVault() {
        if (sqlite3_open_v2(vault().path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            fail("sqlite3_open_v2", sqlite3_errmsg(db_));
        }
        sqlite3_exec(db_, "PRAGMA secure_delete = 1", nullptr, nullptr, nullptr);
        all_ = prepare("SELECT id, nonce, ciphertext FROM items");
        by_id_ = prepare("SELECT nonce, ciphertext FROM items WHERE id = ?1");
        const KeyView key = must(vault().store->cache_key(), "cache_key");
        key_.assign(key.begin(), key.end());
        ad_ = concat_bytes(as_bytes(item_row_label), vault().store->account().id, Bytes(16));
    }
    RawVault(const RawVault&) = delete;
    ~RawVault() {
        sqlite3_finalize(all_);
        sqlite3_finalize(by_id_);
        sqlite3_close(db_);
    }

    // Every row, each one's ciphertext decrypted when `decrypt`.
    void select_all(bool decrypt) {
        while (sqlite3_step(all_) == SQLITE_ROW) {
            const auto* id = static_cast<const std::uint8_t*>(sqlite3_column_blob(all_, 0));
            const auto* nonce = static_cast<const std::uint8_t*>(sqlite3_column_blob(all_, 1));
            const auto* ciphertext = static_cast<const std::uint8_t*>(sqlite3_column_blob(all_, 2));
            const auto size = static_cast<std::size_t>(sqlite3_column_bytes(all_, 2));
            if (decrypt) {
                std::copy(id, id + 16, ad_.end() - 16);
                plaintext_.resize(size);
                unsigned long long length = 0;
                const int opened = crypto_aead_xchacha20poly1305_ietf_decrypt(
                    plaintext_.data(), &length, nullptr, ciphertext, size, ad_.data(), ad_.size(),
                    nonce, key_.data());
                benchmark::DoNotOptimize(opened);
            }
            benchmark::DoNotOptimize(ciphertext);
        }
        sqlite3_reset(all_);
    }

    // The nonce and ciphertext of the row with this id.
    void select_by_id(const ItemId& id) {
        sqlite3_bind_blob(by_id_, 1, id.span().data(), static_cast<int>(id.span().size()),
                          SQLITE_STATIC);
        if (sqlite3_step(by_id_) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_blob(by_id_, 0));
            benchmark::DoNotOptimize(sqlite3_column_blob(by_id_, 1));
        }
        sqlite3_reset(by_id_);
    }

  private:
    sqlite3_stmt* prepare(const char* sql) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) != SQLITE_OK) {
            fail("sqlite3_prepare_v2", sqlite3_errmsg(db_));
        }
        return statement;
    }

    sqlite3* db_ = nullptr;
    sqlite3_stmt* all_ = nullptr;
    sqlite3_stmt* by_id_ = nullptr;
    Bytes key_;
    Bytes ad_;
    std::vector<std::uint8_t> plaintext_;
};

void WarmListing(benchmark::State& state) {
    VaultStore& store = *vault().store;
    if (!succeeded(state, list_items(store, ItemFilter::Live), "list_items")) {
        return;
    }
    {
        const double before = resident_bytes();
        auto items = list_items(store, ItemFilter::Live);
        state.counters["rss_per_json"] = (resident_bytes() - before) / vault().json_bytes;
    }
    RawVault raw;
    PairedTiming timing;
    for (auto _ : state) {
        bool listed = false;
        timing.measured([&] {
            auto items = list_items(store, ItemFilter::Live);
            listed = items.has_value();
            benchmark::DoNotOptimize(items);
        });
        if (!listed) {
            state.SkipWithError("list_items failed");
            return;
        }
        timing.baseline([&] { raw.select_all(false); });
        timing.next(state);
    }
    timing.report(state, "list", "select");
    state.counters["json_mib"] = vault().json_bytes / (1024 * 1024);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(item_count));
}
BENCHMARK(WarmListing)->Unit(benchmark::kMillisecond)->UseManualTime();

void FirstListing(benchmark::State& state) {
    VaultStore& store = *vault().store;
    const auto threads = static_cast<unsigned>(state.range(0));
    {
        // Empties the caches; the growth counts the cache and the listing.
        check(unlock_account(store, vault().key()), "unlock_account");
        const double before = resident_bytes();
        auto items = list_items(store, ItemFilter::Live, threads);
        state.counters["rss_per_json"] = (resident_bytes() - before) / vault().json_bytes;
    }
    RawVault raw;
    PairedTiming timing;
    for (auto _ : state) {
        if (!succeeded(state, unlock_account(store, vault().key()), "unlock_account")) {
            return;
        }
        bool listed = false;
        timing.measured([&] {
            auto items = list_items(store, ItemFilter::Live, threads);
            listed = items.has_value();
            benchmark::DoNotOptimize(items);
        });
        if (!listed) {
            state.SkipWithError("list_items failed");
            return;
        }
        timing.baseline([&] { raw.select_all(true); });
        timing.next(state);
    }
    timing.report(state, "list", "select_decrypt");
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(item_count));
}
BENCHMARK(FirstListing)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(max_listing_threads)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

void WarmReadItem(benchmark::State& state) {
    VaultStore& store = *vault().store;
    if (!succeeded(state, list_items(store, ItemFilter::Live), "list_items")) {
        return;
    }
    const std::vector<ItemId>& ids = vault().ids;
    RawVault raw;
    PairedTiming timing;
    std::size_t next = 0;
    for (auto _ : state) {
        const std::size_t first = next;
        bool read = true;
        timing.measured([&] {
            for (std::size_t i = 0; i < reads_per_iteration; ++i) {
                auto item = read_item(store, ids[(first + i) % ids.size()]);
                read = read && item.has_value();
                benchmark::DoNotOptimize(item);
            }
        });
        if (!read) {
            state.SkipWithError("read_item failed");
            return;
        }
        timing.baseline([&] {
            for (std::size_t i = 0; i < reads_per_iteration; ++i) {
                raw.select_by_id(ids[(first + i) % ids.size()]);
            }
        });
        next = (first + reads_per_iteration) % ids.size();
        timing.next(state);
    }
    timing.report(state, "read_item", "select");
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(reads_per_iteration));
}
BENCHMARK(WarmReadItem)->Unit(benchmark::kMillisecond)->UseManualTime();

void WholeUnlock(benchmark::State& state) {
    VaultStore& store = *vault().store;
    const KdfParams kdf = store.account().kdf;
    PairedTiming timing;
    double keyset_seconds = 0;
    for (auto _ : state) {
        // Unlocking follows a lock, which has already dropped the previous state and its cache.
        store.lock();
        bool unlocked = false;
        bool listed = false;
        timing.measured([&] {
            const auto start = std::chrono::steady_clock::now();
            unlocked = unlock_account(store, vault().key()).has_value();
            keyset_seconds +=
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            auto items = list_items(store, ItemFilter::Live);
            listed = items.has_value();
            benchmark::DoNotOptimize(items);
        });
        if (!unlocked || !listed) {
            state.SkipWithError("unlock_account or list_items failed");
            return;
        }
        bool hashed = false;
        timing.baseline([&] {
            auto hash = derive_password_hash("correct horse battery staple", kdf);
            hashed = hash.has_value();
            benchmark::DoNotOptimize(hash);
        });
        if (!hashed) {
            state.SkipWithError("derive_password_hash failed");
            return;
        }
        timing.next(state);
    }
    timing.report(state, "unlock", "argon2id");
    const double iterations = static_cast<double>(state.iterations());
    if (iterations > 0 && timing.baseline_seconds() > 0) {
        // The goal: the first listing adds less than a third of the KDF's time.
        state.counters["keyset_ms"] = keyset_seconds * 1e3 / iterations;
        state.counters["listing_per_argon2id"] =
            (timing.measured_seconds() - keyset_seconds) / timing.baseline_seconds();
    }
}
BENCHMARK(WholeUnlock)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
