// Listing 10,000 items: right after unlock (every row opened and read) beside a raw select with
// libsodium's decryption of each row, and with a warm cache beside the raw select alone.
#include <benchmark/benchmark.h>
#include <sodium.h>
#include <sqlite3.h>

#include <filesystem>
#include <vector>

#include "bench_check.h"
#include "bench_vault.h"
#include "vault/crypto/keyset.h"
#include "vault/crypto/public_key.h"
#include "vault/store/item_rows.h"
#include "vault/store/items.h"
#include "vault/store/unlock.h"
#include "vault/store/vault_store.h"

namespace {

using namespace vorlamen::vault;
using vorlamen::bench::check;
using vorlamen::bench::must;
using vorlamen::bench::succeeded;

constexpr std::size_t item_count = 10000;

struct Vault {
    std::filesystem::path path =
        std::filesystem::current_path() / "vault_store_bench" / "list.sqlite";
    SecretBytes unlock_key{key_bytes};
    std::optional<VaultStore> store;

    Vault() {
        store.emplace(vorlamen::bench::fresh_vault(path, key()));
        std::vector<Item> items;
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
            items.push_back(std::move(item));
        }
        check(save_new_item_to_space(*store, items, std::nullopt), "save_new_item_to_space");
    }
    KeyView key() const { return KeyView(unlock_key.data(), key_bytes); }
};

Vault& vault() {
    static Vault v;
    return v;
}

void ListItemsAfterUnlock(benchmark::State& state) {
    VaultStore& store = *vault().store;
    for (auto _ : state) {
        state.PauseTiming();
        // Empties the caches.
        if (!succeeded(state, unlock_account(store, vault().key()), "unlock_account")) {
            break;
        }
        state.ResumeTiming();
        auto items = list_items(store, ItemFilter::Live);
        benchmark::DoNotOptimize(items);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(item_count));
}
BENCHMARK(ListItemsAfterUnlock)->Unit(benchmark::kMillisecond);

void ListItemsWarm(benchmark::State& state) {
    VaultStore& store = *vault().store;
    // Warms the cache.
    if (!succeeded(state, list_items(store, ItemFilter::Live), "list_items")) {
        return;
    }
    for (auto _ : state) {
        auto items = list_items(store, ItemFilter::Live);
        benchmark::DoNotOptimize(items);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(item_count));
}
BENCHMARK(ListItemsWarm)->Unit(benchmark::kMillisecond);

void RawSelect(benchmark::State& state, bool decrypt) {
    VaultStore& store = *vault().store;
    const KeyView key = must(store.cache_key(), "cache_key");
    sqlite3* db = nullptr;
    sqlite3_open_v2(vault().path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                    nullptr);
    sqlite3_exec(db, "PRAGMA secure_delete = 1", nullptr, nullptr, nullptr);
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db, "SELECT id, nonce, ciphertext FROM items", -1, &select, nullptr);
    std::vector<std::uint8_t> plaintext;
    Bytes ad = concat_bytes(as_bytes(item_row_label), store.account().id, Bytes(16));
    for (auto _ : state) {
        while (sqlite3_step(select) == SQLITE_ROW) {
            const auto* id = static_cast<const std::uint8_t*>(sqlite3_column_blob(select, 0));
            const auto* nonce = static_cast<const std::uint8_t*>(sqlite3_column_blob(select, 1));
            const auto* ciphertext =
                static_cast<const std::uint8_t*>(sqlite3_column_blob(select, 2));
            const auto size = static_cast<std::size_t>(sqlite3_column_bytes(select, 2));
            if (decrypt) {
                std::copy(id, id + 16, ad.end() - 16);
                plaintext.resize(size);
                unsigned long long length = 0;
                const int opened = crypto_aead_xchacha20poly1305_ietf_decrypt(
                    plaintext.data(), &length, nullptr, ciphertext, size, ad.data(), ad.size(),
                    nonce, key.data());
                benchmark::DoNotOptimize(opened);
            }
            benchmark::DoNotOptimize(ciphertext);
        }
        sqlite3_reset(select);
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(item_count));
}
BENCHMARK_CAPTURE(RawSelect, decrypt, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RawSelect, select_only, false)->Unit(benchmark::kMillisecond);

}  // namespace
