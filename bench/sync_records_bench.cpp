// Reading a 10,000-entry "favorites" record (`read_record_items`) beside its floor: the
// XChaCha20-Poly1305 open of the same bytes (`open_record`) plus nlohmann::json::parse of the
// plaintext. Target: within 2x.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "bench_check.h"
#include "bench_vault.h"
#include "sync/record_items.h"
#include "vault/base/item_id.h"
#include "vault/crypto/item_crypto.h"

namespace {

using namespace vorlamen;
using bench::must;
using bench::PairedTiming;

constexpr std::size_t entry_count = 10000;
constexpr std::uint64_t record_version = 7;

const std::filesystem::path bench_dir = std::filesystem::current_path() / "records_vaults";

struct FavoritesRecord {
    vault::VaultStore store;
    vault::Bytes ciphertext;

    FavoritesRecord()
        : store(bench::fresh_vault(
              bench_dir / "records.sqlite",
              vault::KeyView(vault::SecretBytes(vault::key_bytes).data(), vault::key_bytes))) {
        sync::RecordItems items;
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
    static FavoritesRecord made;
    const vault::Keyset& keyset = *must(made.store.keyset(), "keyset");
    const vault::IdBytes account_id = made.store.account().id;
    const sync::SealedRecord record{"favorites", record_version, made.ciphertext};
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
            auto opened = vault::open_record(keyset, account_id, "favorites", record_version,
                                             made.ciphertext);
            if (opened) {
                const auto value = nlohmann::json::parse(
                    opened->data(), opened->data() + opened->size(), nullptr, false);
                parsed = value.is_object() ? value["items"].size() : 0;
            }
        });
        if (parsed != entry_count) {
            state.SkipWithError("the floor did not read every entry");
            return;
        }
        timing.next(state);
    }
    timing.report(state, "read_record_items", "OpenAndParse");
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(entry_count));
}
BENCHMARK(ReadRecordItems)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
