// The bulk changes of the command window over a vault of 10,000 items, each beside the same
// store calls written out in one transaction: moving to the trash (target within 1.1x, per-item
// cost reported; one commit per item reported beside it without a target), the favourite mark
// and the archive (within 1.1x).

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench_check.h"
#include "command/bulk_actions.h"
#include "command/trash_actions.h"
#include "paired_timing.h"
#include "stocked_vault.h"
#include "vault/store/items.h"

namespace vorlamen::bench {
namespace {

constexpr std::size_t item_count = 10'000;

struct Stock {
    std::filesystem::path folder;
    std::unique_ptr<vault::VaultStore> store;
    std::vector<vault::ItemId> ids;
};

Stock& stock() {
    static Stock made = [] {
        Stock s;
        s.folder = std::filesystem::current_path() / "command_bulk_vaults";
        std::filesystem::create_directories(s.folder);
        const SyncAccount account;
        s.store = std::make_unique<vault::VaultStore>(
            stocked_copy(account, s.folder / "vault.sqlite", item_count));
        for (const vault::SharedItem& item :
             must(vault::list_items(*s.store, vault::ItemFilter::Live), "list_items")) {
            s.ids.push_back(item->id);
        }
        if (s.ids.size() != item_count) {
            fail("stock", "the vault does not hold every item");
        }
        return s;
    }();
    return made;
}

// Brings every item back from the trash, untimed.
void restore_all(vault::VaultStore& store, const std::vector<vault::ItemId>& ids) {
    auto transaction = must(store.transaction(), "transaction");
    for (const vault::ItemId& id : ids) {
        check(vault::restore_item(store, id), "restore_item");
    }
    check(transaction.commit(), "commit");
}

void expect_all(std::size_t changed, std::string_view what) {
    if (changed != item_count) {
        fail(what, "not every item changed");
    }
}

void BM_ConfirmTrash(benchmark::State& state) {
    Stock& s = stock();
    PairedTiming timing;
    for (auto _ : state) {
        timing.measured([&] { expect_all(command::trash_items(*s.store, s.ids, 1000), "trash"); });
        restore_all(*s.store, s.ids);
        timing.baseline([&] {
            auto transaction = must(s.store->transaction(), "transaction");
            for (const vault::ItemId& id : s.ids) {
                check(vault::trash_item(*s.store, id, 1000), "trash_item");
            }
            check(transaction.commit(), "commit");
        });
        restore_all(*s.store, s.ids);
        timing.next(state);
    }
    timing.report(state, "confirm", "one_transaction");
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(item_count));
}
BENCHMARK(BM_ConfirmTrash)->UseManualTime()->Iterations(iterations(3));

// One commit per item, for comparison only: what the loop would cost without the shared one.
void BM_TrashCommitPerItem(benchmark::State& state) {
    Stock& s = stock();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (const vault::ItemId& id : s.ids) {
            check(vault::trash_item(*s.store, id, 1000), "trash_item");
        }
        const auto elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
        restore_all(*s.store, s.ids);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(item_count));
}
BENCHMARK(BM_TrashCommitPerItem)->UseManualTime()->Iterations(iterations(1));

// Each side changes every item: the measured side sets the mark, the baseline clears it.
template <class Measured, class Change>
void paired_change(benchmark::State& state, Measured&& measured, Change&& change,
                   std::string_view what) {
    Stock& s = stock();
    PairedTiming timing;
    for (auto _ : state) {
        timing.measured([&] { expect_all(measured(*s.store, s.ids, true), what); });
        timing.baseline([&] {
            auto transaction = must(s.store->transaction(), "transaction");
            for (const vault::ItemId& id : s.ids) {
                vault::Item item = must(vault::read_item(*s.store, id), "read_item");
                change(item, false);
                check(vault::save_item(*s.store, item), "save_item");
            }
            check(transaction.commit(), "commit");
        });
        timing.next(state);
    }
    timing.report(state, "bulk", "one_transaction");
}

void BM_BulkFavorite(benchmark::State& state) {
    paired_change(
        state,
        [](vault::VaultStore& store, const std::vector<vault::ItemId>& ids, bool on) {
            return command::set_favorite_many(store, ids, on);
        },
        [](vault::Item& item, bool on) { item.favorite = on; }, "favorite");
}
BENCHMARK(BM_BulkFavorite)->UseManualTime()->Iterations(iterations(3));

void BM_ArchiveMany(benchmark::State& state) {
    paired_change(
        state,
        [](vault::VaultStore& store, const std::vector<vault::ItemId>& ids, bool on) {
            return command::set_archived_many(store, ids, on, 1000);
        },
        [](vault::Item& item, bool on) {
            item.archived_at = on ? std::optional<std::int64_t>(1000) : std::nullopt;
        },
        "archive");
}
BENCHMARK(BM_ArchiveMany)->UseManualTime()->Iterations(iterations(3));

}  // namespace
}  // namespace vorlamen::bench

BENCHMARK_MAIN();
