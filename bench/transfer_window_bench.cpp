// The import window's path for 10,000 CSV logins beside the bare import of the same bytes, on the
// same kind of store, timed in turns inside each iteration ("ratio"). The window's path: its
// reading decision
// (`read_import_bytes`), the duplicate check against a vault of 1,000 live items
// (`remove_duplicates`: the live items decrypted and every stored id read), then the batches of
// 25 as the run hands them to the store (`split_into_batches`, `save_import_batch` under the
// shared vault's lock). The bare import: `import_generic_csv` and `save_new_item_to_space` in
// batches of 25. Each side gets its own vault of 1,000 items, made before it untimed. Both run on
// the calling thread; the hops between the pool and the main thread are not in the figure.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_check.h"
#include "bench_vault.h"
#include "paired_timing.h"
#include "sync/records/shared_vault.h"
#include "transfer/core/import_checks.h"
#include "transfer/core/import_reading.h"
#include "transfer/core/import_run.h"
#include "vault/store/items.h"
#include "vault/transfer/csv_import.h"

namespace {

using namespace vorlamen;

constexpr int live_items = 1000;

std::string logins_csv(int rows) {
    std::string csv = "name,url,username,password\n";
    for (int i = 0; i < rows; ++i) {
        const std::string n = std::to_string(i);
        csv += "Site " + n + ",https://site" + n + ".example/login,user" + n + "@example.com,pw-" +
               n + "-Kq8z\n";
    }
    return csv;
}

// A fresh store holding `live_items` notes, in the benchmark's own folder.
std::shared_ptr<sync::SharedVault> vault_with_live_items(const std::string& name) {
    const vault::SecretBytes unlock_key(vault::key_bytes);
    vault::VaultStore store =
        bench::fresh_vault(std::filesystem::current_path() / name,
                           vault::KeyView(unlock_key.data(), vault::key_bytes));
    std::vector<vault::Item> notes;
    for (int i = 0; i < live_items; ++i) {
        vault::Item note;
        note.id = vault::new_item_id();
        note.title = vault::SecretString("note " + std::to_string(i));
        note.created_at = note.updated_at = 1700000000000;
        notes.push_back(std::move(note));
    }
    bench::check(vault::save_new_item_to_space(store, notes, std::nullopt), "fill the vault");
    return std::make_shared<sync::SharedVault>(std::move(store));
}

vault::SecretBytes bytes_of(const std::string& text) {
    return vault::SecretBytes(
        std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void ImportThroughWindow(benchmark::State& state) {
    const std::string csv = logins_csv(static_cast<int>(state.range(0)));
    bench::PairedTiming timing;
    for (auto _ : state) {
        auto vault = vault_with_live_items("through-window.sqlite");
        timing.measured([&] {
            auto read = transfer::read_import_bytes(bytes_of(csv));
            auto* parsed = std::get_if<transfer::ReadOutcome::Parsed>(&read.value);
            if (parsed == nullptr) {
                bench::fail("read_import_bytes", "no items");
            }
            auto preview =
                transfer::remove_duplicates(*vault, "logins.csv", std::move(parsed->result));
            if (!preview) {
                bench::fail("remove_duplicates", preview.error().message());
            }
            for (const auto& batch : transfer::split_into_batches(std::move(preview->items))) {
                if (auto saved = transfer::save_import_batch(*vault, batch, std::nullopt); !saved) {
                    bench::fail("save_import_batch", saved.error().message());
                }
            }
        });
        vault.reset();

        auto bare = vault_with_live_items("bare.sqlite");
        timing.baseline([&] {
            auto result = bench::must(vault::import_generic_csv(csv), "import_generic_csv");
            auto guard = bench::must(bare->lock(), "lock");
            std::vector<vault::Item> batch;
            for (std::size_t i = 0; i < result.items.size(); ++i) {
                batch.push_back(std::move(result.items[i]));
                if (batch.size() == transfer::import_batch_size || i + 1 == result.items.size()) {
                    bench::check(vault::save_new_item_to_space(guard.store(), batch, std::nullopt),
                                 "save_new_item_to_space");
                    batch.clear();
                }
            }
        });
        bare.reset();
        timing.next(state);
    }
    timing.report(state, "through_window", "bare_import");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(ImportThroughWindow)
    ->Arg(10000)
    ->UseManualTime()
    ->Iterations(bench::iterations(3))
    ->Unit(benchmark::kMillisecond);

}  // namespace
