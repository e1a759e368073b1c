// The bulk changes of the command window over a vault of 10,000 items, each beside the same
// store calls written out in one transaction: moving to the trash (target within 1.1x, per-item
// cost reported; one commit per item reported beside it without a target), the favourite mark
// and the archive (within 1.1x); and the summary of a selection of 10,000 entries with the flags
// cache warm beside as many hash-map lookups and action lists (within 1.5x).

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <unordered_map>

#include "bench_check.h"
#include "bench_offscreen.h"
#include "command/details/item_actions.h"
#include "command/list/list_selection.h"
#include "command/row_actions/bulk_actions.h"
#include "command/trash_move/trash_actions.h"
#include "command_entries_mix.h"
#include "paired_timing.h"
#include "stocked_vault.h"
#include "vault/store/items.h"

namespace vorlamen::bench {
namespace {

framework::AppContext* context = nullptr;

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
    const auto measured = [&] {
        timing.measured([&] { expect_all(command::trash_items(*s.store, s.ids, 1000), "trash"); });
        restore_all(*s.store, s.ids);
    };
    const auto baseline = [&] {
        timing.baseline([&] {
            auto transaction = must(s.store->transaction(), "transaction");
            for (const vault::ItemId& id : s.ids) {
                check(vault::trash_item(*s.store, id, 1000), "trash_item");
            }
            check(transaction.commit(), "commit");
        });
        restore_all(*s.store, s.ids);
    };
    // Both sides make the same store calls: each goes first in every other iteration, so neither
    // always meets the pages the restore just wrote.
    bool measured_first = true;
    for (auto _ : state) {
        if (measured_first) {
            measured();
            baseline();
        } else {
            baseline();
            measured();
        }
        measured_first = !measured_first;
        timing.next(state);
    }
    timing.report(state, "confirm", "one_transaction");
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(item_count));
}
// The two sides run the same store calls, so the ratio is all noise around 1: enough turns that
// a slow checkpoint or page flush on one side averages out.
BENCHMARK(BM_ConfirmTrash)->UseManualTime()->Iterations(iterations(24));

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

// The flags an entry of the mix would read: a managed item of its kind, with its marks.
command::details::ItemFacts facts_of_entry(const command::ListEntry& entry) {
    command::details::ItemFacts facts;
    facts.kind = static_cast<vault::ContentKind>(entry.kind);
    facts.archived = entry.archived;
    facts.favorite = entry.favorite;
    facts.move_rule = 0;
    return facts;
}

void BM_SelectionSummary(benchmark::State& state) {
    command::CommandWindow window;
    window.entries = entries_mix_list(item_count);
    window.scope = command::ListScope::All;
    window.refresh_entries(*context);
    for (std::size_t i = 0; i < window.entries->size(); ++i) {
        window.multi_selection.insert((*window.entries)[i].id);
    }
    const command::EntryList& entries = *window.entries;
    const auto read = [&entries](const vault::ItemId& id)
        -> std::expected<command::details::ItemFacts, vault::VaultError> {
        return facts_of_entry(entries[*entries.index_of(id)]);
    };
    // The cache as the window holds it after the menu first opened.
    const int vault_tag = 0;
    command::details::ActionFlagsCache cache;
    const command::ActionFlagsOf flags_of = [&](const vault::ItemId& id) {
        return cache.flags(&vault_tag, 1, id, read);
    };
    const std::optional<command::SelectionSummary> warm =
        command::summarize_selection(window, flags_of);
    if (!warm || warm->entry_indexes.size() < item_count * 9 / 10) {
        fail("summary", "the selection is not summarised");
    }
    std::unordered_map<vault::ItemId, command::details::ItemActionFlags, vault::RandomlyKeyedHash>
        plain;
    std::vector<vault::ItemId> ids;
    for (const std::size_t index : warm->entry_indexes) {
        const vault::ItemId& id = entries[index].id;
        plain.emplace(id, command::details::action_flags_of(facts_of_entry(entries[index])));
        ids.push_back(id);
    }
    PairedTiming timing;
    for (auto _ : state) {
        timing.measured([&] {
            const std::optional<command::SelectionSummary> summary =
                command::summarize_selection(window, flags_of);
            if (!summary || summary->entry_indexes.size() != ids.size()) {
                fail("summary", "entries went missing");
            }
            benchmark::DoNotOptimize(summary->favorite_ids.data());
        });
        timing.baseline([&] {
            std::size_t offered = 0;
            for (const vault::ItemId& id : ids) {
                offered += command::details::item_action_codes(plain.at(id)).size();
            }
            if (offered == 0) {
                fail("lookups", "no action offered");
            }
            benchmark::DoNotOptimize(offered);
        });
        timing.next(state);
    }
    timing.report(state, "summary", "lookups");
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(ids.size()));
}
// A summary takes a few milliseconds: enough turns that one preemption on a shared machine does
// not decide a repetition.
BENCHMARK(BM_SelectionSummary)->UseManualTime()->Iterations(iterations(100));

}  // namespace
}  // namespace vorlamen::bench

// Its own main: the list's rebuild reads the application's globals.
int main(int argc, char** argv) {
    return vorlamen::bench::run_offscreen_benchmarks(argc, argv, vorlamen::bench::context);
}
