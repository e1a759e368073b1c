// - ReadRecordItems: reading a 10,000-entry "favorites" record (`read_record_items`) beside its
//   floor: libsodium's crypto_aead_xchacha20poly1305_ietf_decrypt of the same bytes (under the
//   same associated data, framed once before the timing) plus nlohmann::json::parse of the
//   plaintext. Target: within 2x.
// - ApplyFavorites: `apply_record("favorites")` over a vault of 10,000 items of the store
//   benchmarks' mix where 100 flags change, beside the store's `list_items(ItemFilter::All)` with
//   a warm cache. Target: within 1.3x. It stops when other than those 100 rows are written.

#include <benchmark/benchmark.h>
#include <sodium.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench_check.h"
#include "bench_item_mix.h"
#include "bench_vault.h"
#include "sync/engine/named_records.h"
#include "sync/records/record_items.h"
#include "vault/base/item_id.h"
#include "vault/crypto/item_crypto.h"
#include "vault/store/items.h"

namespace {

using namespace vorlamen;
using bench::must;
using bench::PairedTiming;

constexpr std::size_t entry_count = 10000;
// Part of the associated data, so `seal_record`, `record_transcript` and the `SealedRecord` have
// to name the same version, or the record does not open.
constexpr std::uint64_t record_version = 7;

const std::filesystem::path bench_dir = std::filesystem::current_path() / "records_vaults";

// A sealed record of 10,000 entries and the vault whose keyset sealed it. The vault stays a member
// because the benchmark takes the account id and the keys for opening the record from it.
struct FavoritesRecord {
    vault::VaultStore store;
    vault::Bytes ciphertext;

    // The unlock key is a temporary that lives until `fresh_vault` has returned, long enough for
    // the `KeyView` into it.
    FavoritesRecord()
        : store(bench::fresh_vault(
              bench_dir / "records.sqlite",
              vault::KeyView(vault::SecretBytes(vault::key_bytes).data(), vault::key_bytes))) {
        sync::RecordItems items;
        // `emplace` drops a repeated id, so the 10,000 entries both sides are checked for rest on
        // the ids being distinct.
        for (std::size_t i = 0; i < entry_count; ++i) {
            items.emplace(vault::new_item_id().bytes(), true);
        }
        const vault::SecretString plaintext = sync::write_record_items(items);
        const vault::Keyset& keyset = *must(store.keyset(), "keyset");
        ciphertext =
            must(vault::seal_record(
                     keyset, store.account().id, "favorites", record_version,
                     vault::ByteView(reinterpret_cast<const std::uint8_t*>(plaintext.view().data()),
                                     plaintext.view().size())),
                 "seal_record");
    }
};

void ReadRecordItems(benchmark::State& state) {
    // Static, because the library may call this function several times to settle the number of
    // iterations; the record is then sealed once.
    static FavoritesRecord made;
    const vault::Keyset& keyset = *must(made.store.keyset(), "keyset");
    const vault::IdBytes account_id = made.store.account().id;
    const sync::SealedRecord record{"favorites", record_version, made.ciphertext};
    const vault::Transcript associated =
        vault::record_transcript(account_id, "favorites", record_version);
    // The nonce (24 bytes) stands in front of the ciphertext, and the 16-byte tag comes at the
    // end. `sealed_size` still includes the tag, so `plaintext` is 16 bytes longer than what is
    // opened.
    constexpr std::size_t nonce_bytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
    const std::uint8_t* const nonce = made.ciphertext.data();
    const std::uint8_t* const sealed = made.ciphertext.data() + nonce_bytes;
    const std::size_t sealed_size = made.ciphertext.size() - nonce_bytes;
    std::vector<std::uint8_t> plaintext(sealed_size);
    PairedTiming timing;
    for (auto _ : state) {
        std::size_t read = 0;
        timing.measured([&] {
            auto items = sync::read_record_items(keyset, account_id, record);
            read = items ? items->size() : 0;
            benchmark::DoNotOptimize(items);
        });
        if (read != entry_count) {
            state.SkipWithError("read_record_items failed");
            return;
        }
        std::size_t parsed = 0;
        timing.baseline([&] {
            unsigned long long opened = 0;
            if (crypto_aead_xchacha20poly1305_ietf_decrypt(
                    plaintext.data(), &opened, nullptr, sealed, sealed_size,
                    associated.bytes().data(), associated.bytes().size(), nonce,
                    keyset.record_key.data()) == 0) {
                // The text ends at `opened`, not at the end of the buffer, so the 16 spare bytes
                // are not parsed. With exceptions off, a parse error gives a value that is no
                // object; `parsed` is then 0 and the check below stops the run.
                const auto value = nlohmann::json::parse(plaintext.data(),
                                                         plaintext.data() + opened, nullptr, false);
                parsed = value.is_object() ? value["items"].size() : 0;
            }
        });
        if (parsed != entry_count) {
            state.SkipWithError("the floor did not read every entry");
            return;
        }
        timing.next(state);
    }
    timing.report(state, "read_record_items", "DecryptAndParse");
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(entry_count));
}
BENCHMARK(ReadRecordItems)->Unit(benchmark::kMillisecond)->UseManualTime();

constexpr std::size_t changed_count = 100;

// A vault of the mix with every other item a favourite, and two maps of its favourites that
// differ in `changed_count` items.
struct FavoritesVault {
    vault::VaultStore store;
    // maps[0] equals the flags the vault is saved with: the even items, 5,000 entries. maps[1]
    // differs in items 0 to 99: the 50 even ones are erased and the 50 odd ones added. It has
    // 5,000 entries too, and going from one map to the other changes 100 flags in either
    // direction.
    sync::RecordItems maps[2];

    FavoritesVault()
        : store(bench::fresh_vault(
              bench_dir / "favorites.sqlite",
              vault::KeyView(vault::SecretBytes(vault::key_bytes).data(), vault::key_bytes))) {
        std::vector<vault::Item> items = bench::item_mix(entry_count);
        for (std::size_t i = 0; i < items.size(); ++i) {
            items[i].favorite = i % 2 == 0;
            if (items[i].favorite) {
                maps[0].emplace(items[i].id.bytes(), true);
            }
        }
        bench::check(vault::save_new_item_to_space(store, items, std::nullopt),
                     "save_new_item_to_space");
        maps[1] = maps[0];
        for (std::size_t i = 0; i < changed_count; ++i) {
            const vault::IdBytes id = items[i].id.bytes();
            if (i % 2 == 0) {
                maps[1].erase(id);
            } else {
                maps[1].emplace(id, true);
            }
        }
    }
};

void ApplyFavorites(benchmark::State& state) {
    // The vault keeps the flags of the last run and `next` keeps pace with it, so both have to be
    // static. With `next` back at 1 over a vault that holds maps[1], no flag would change and the
    // check for 100 written rows would fail.
    static FavoritesVault made;
    vault::VaultStore& store = made.store;
    // Fills the cache before the timing, so that the first `list_items` of the baseline is warm
    // like the later ones.
    if (!bench::succeeded(state, vault::list_items(store, vault::ItemFilter::All), "list_items")) {
        return;
    }
    PairedTiming timing;
    // The map the store does not hold yet, kept across the runs of this function.
    static std::size_t next = 1;
    for (auto _ : state) {
        const std::uint64_t before = store.change_count();
        bool applied = false;
        timing.measured(
            [&] { applied = sync::apply_record(store, "favorites", made.maps[next]).has_value(); });
        if (!applied || store.change_count() - before != changed_count) {
            state.SkipWithError("apply_record did not write exactly the changed rows");
            return;
        }
        // The iterations apply maps[1], maps[0], maps[1] and so on. Applying the same map twice in
        // a row would leave no flag to change.
        next = 1 - next;
        std::size_t listed = 0;
        timing.baseline([&] {
            auto items = vault::list_items(store, vault::ItemFilter::All);
            listed = items ? items->size() : 0;
            benchmark::DoNotOptimize(items);
        });
        if (listed != entry_count) {
            state.SkipWithError("list_items failed");
            return;
        }
        timing.next(state);
    }
    timing.report(state, "apply_record", "ListAllItemsWarm");
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(entry_count));
}
BENCHMARK(ApplyFavorites)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
