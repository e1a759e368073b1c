// The command window's reload of a vault of the list mix (command_entries_mix.h): server rows for
// 60 % of the items, 20 of them received from another person, and a completed sync.
//
// - Warm: with one item saved outside the timing, the reload (three passes, entries, sort, count,
//   notices, one rebuild) against a warm `list_items` of every row in the same iteration.
// - AfterUnlock: the first reload on a freshly unlocked store against `list_items` right after
//   an unlock.
// Both report the list's bytes per entry beside its texts' UTF-8 bytes per entry.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "bench_check.h"
#include "bench_vault.h"
#include "command/entries/reload.h"
#include "command/entries/sections.h"
#include "command_entries_mix.h"
#include "sync/records/shared_vault.h"
#include "vault/store/items.h"
#include "vault/store/pending.h"
#include "vault/store/server_rows.h"
#include "vault/store/unlock.h"

namespace vorlamen::bench {
namespace {

// Static because key() returns a view of these bytes, which has to stay valid after the call
// returns.
const vault::SecretBytes& unlock_key() {
    static const vault::SecretBytes key(std::vector<std::uint8_t>(vault::key_bytes, 7));
    return key;
}
vault::KeyView key() {
    return vault::KeyView(unlock_key().data(), vault::key_bytes);
}

// Signatures, ciphertext and wrapped key are filler bytes, so the row serves only to be stored and
// read back. The owner is also author and granter, while the grantee is `account`: equal ids make
// an own item, different ids a received one.
vault::ServerItemRow server_row(const vault::ItemId& id, const vault::IdBytes& owner,
                                const vault::IdBytes& account) {
    vault::ServerItemRow row;
    row.id = id;
    row.version = 1;
    row.key_epoch = 1;
    row.ciphertext = vault::Bytes{1};
    row.author = owner;
    row.signature.fill(0x55);
    row.permission = row.level = vault::ItemPermission::Manage;
    row.item_key_epoch = row.grantee_key_epoch = 1;
    row.wrapped_key.enc.fill(0x11);
    row.wrapped_key.ciphertext = vault::Bytes(48, 0x22);
    row.granted_by = owner;
    row.access_signature.fill(0x66);
    row.updated_at = 1700000000000;
    row.owner = {vault::ItemOwner::Kind::User, owner};
    row.grantee = {vault::ItemGrantee::Kind::User, account};
    return row;
}

struct StockedVault {
    std::filesystem::path path;
    std::shared_ptr<sync::SharedVault> vault;
    std::vector<vault::Item> items;

    StockedVault() = default;
    // The destructor deletes the folder, so a copy would remove it while the other object still
    // uses it. Declaring this also rules out moves, so the map has to build its values in place.
    StockedVault(const StockedVault&) = delete;
    // The vault's folder goes with the program.
    ~StockedVault() {
        // Lets go of the vault before its files are removed. The error code keeps remove_all from
        // throwing inside a destructor, and an empty path means nothing was created.
        vault.reset();
        if (!path.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(path.parent_path(), ignored);
        }
    }
};

StockedVault& stocked(std::size_t count) {
    // Both benchmarks share one vault per size, built on first use. References into a std::map
    // stay valid when another size is added, so returning one is sound.
    static std::map<std::size_t, StockedVault> made;
    StockedVault& stock = made[count];
    if (stock.vault != nullptr) {
        return stock;
    }
    // The process id and the count keep parallel runs and the two sizes in separate folders. The
    // destructor removes that whole folder, not just the database file.
    stock.path =
        std::filesystem::temp_directory_path() /
        ("vorlamen-reload-bench-" + std::to_string(::getpid()) + "-" + std::to_string(count)) /
        "vault.sqlite";
    vault::VaultStore store = fresh_vault(stock.path, key());
    const vault::IdBytes account = store.account().id;
    const vault::IdBytes other{9};
    {
        // One transaction spans all the writes, which spares a commit per item. The enclosing
        // block destroys it before the store is moved away below.
        auto transaction = must(store.transaction(), "transaction");
        std::size_t received = 0;
        for (MixItem& mixed : entries_mix(count)) {
            check(vault::save_item(store, mixed.item), "save_item");
            if (mixed.trashed) {
                check(vault::trash_item(store, mixed.item.id, mixed.trashed_at), "trash_item");
            }
            // The index this item will have in stock.items, since it is appended only at the end
            // of the pass.
            const std::size_t i = stock.items.size();
            // Three of every five items get a server row, which is the 60 %.
            if (i % 5 < 3) {
                // The index must pass both tests, which 0, 7 and 21 do but 14 does not, as 14 % 5
                // = 4. That is three in every 35, so the 20th received item is number 217.
                const bool from_other = received < 20 && i % 7 == 0;
                received += from_other ? 1 : 0;
                check(vault::upsert_server_item(
                          store, server_row(mixed.item.id, from_other ? other : account, account),
                          true),
                      "upsert_server_item");
            }
            stock.items.push_back(std::move(mixed.item));
        }
        check(vault::write_sync_cursor(store, 5), "write_sync_cursor");
        check(transaction.commit(), "commit");
    }
    // Set last, because a non-null vault is what marks this stock as complete for later calls.
    stock.vault = std::make_shared<sync::SharedVault>(std::move(store));
    return stock;
}

// The guard gives exclusive access to the shared vault, while guard->lock() locks the account's
// store. Both steps run under one guard, released on return so that the timed code can take it.
void relock(sync::SharedVault& vault) {
    auto guard = must(vault.lock(), "lock");
    guard->lock();
    check(vault::unlock_account(guard.store(), key()), "unlock_account");
}

void report_bytes(benchmark::State& state, const command::VaultView& view) {
    // Also keeps the divisions below from dividing by zero.
    if (view.entries == nullptr || view.entries->empty()) {
        return;
    }
    const double count = static_cast<double>(view.entries->size());
    // Sums the texts, the index and the fixed-size entries. Subtracting the second counter from
    // this one gives the overhead per entry beyond its text.
    state.counters["list_bytes_per_entry"] =
        static_cast<double>(view.entries->text_bytes() + view.entries->index_bytes() +
                            view.entries->size() * sizeof(command::ListEntry)) /
        count;
    state.counters["text_bytes_per_entry"] =
        static_cast<double>(view.entries->text_bytes()) / count;
}

// Runs inside the measured calls, so making the labels counts as part of the reload. The input
// only points at the labels, which live until this function returns.
void rebuild_once(const command::VaultView& view, command::RebuildResult& result) {
    const command::ListLabels labels = command::ListLabels::for_current_locale();
    command::RebuildInput input;
    input.list = view.entries;
    input.labels = &labels;
    input.review_items = view.review_items;
    command::rebuild_list(input, result);
}

void Warm(benchmark::State& state) {
    StockedVault& stock = stocked(static_cast<std::size_t>(state.range(0)));
    command::VaultView view;
    // Kept across iterations, so each timed reload can build on the previous one; AfterUnlock
    // makes a new memo each time instead.
    command::ReloadMemo memo;
    command::RebuildResult result;
    (void)command::reload_vault(view, memo, stock.vault.get());
    {
        auto guard = must(stock.vault->lock(), "lock");
        // One untimed read, so the baseline starts as warm as the reload above it.
        check(vault::list_items(guard.store(), vault::ItemFilter::All), "list_items");
    }
    PairedTiming timing;
    std::size_t edit = 0;
    for (auto _ : state) {
        {
            auto guard = must(stock.vault->lock(), "lock");
            // Takes the items in turn and wraps at the end, so ten iterations over 10,000 items
            // touch items 0 to 9. The block releases the guard before the reload needs the vault.
            vault::Item& item = stock.items[edit++ % stock.items.size()];
            item.updated_at += 1;
            check(vault::save_item(guard.store(), item), "save_item");
        }
        timing.measured([&] {
            const command::ReloadOutcome outcome =
                command::reload_vault(view, memo, stock.vault.get());
            // A failed or locked reload would return early and pass for a fast one, so it stops
            // the benchmark.
            if (outcome.failed || outcome.locked) {
                fail("reload", "did not read the vault");
            }
            rebuild_once(view, result);
        });
        timing.baseline([&] {
            auto guard = must(stock.vault->lock(), "lock");
            auto items = vault::list_items(guard.store(), vault::ItemFilter::All);
            check(items, "list_items");
            benchmark::DoNotOptimize(items->data());
        });
        timing.next(state);
    }
    timing.report(state, "reload", "list_items");
    report_bytes(state, view);
}

void AfterUnlock(benchmark::State& state) {
    StockedVault& stock = stocked(static_cast<std::size_t>(state.range(0)));
    command::VaultView view;
    command::RebuildResult result;
    PairedTiming timing;
    for (auto _ : state) {
        relock(*stock.vault);
        timing.measured([&] {
            // A new memo inside the timing, so nothing remembered from an earlier iteration
            // shortens this reload.
            command::ReloadMemo memo;
            const command::ReloadOutcome outcome =
                command::reload_vault(view, memo, stock.vault.get());
            if (outcome.failed || outcome.locked) {
                fail("reload", "did not read the vault");
            }
            rebuild_once(view, result);
        });
        // A second lock and unlock gives the baseline the same start; without it, list_items would
        // read a store the reload had already used.
        relock(*stock.vault);
        timing.baseline([&] {
            auto guard = must(stock.vault->lock(), "lock");
            auto items = vault::list_items(guard.store(), vault::ItemFilter::All);
            check(items, "list_items");
            benchmark::DoNotOptimize(items->data());
        });
        timing.next(state);
    }
    timing.report(state, "reload", "list_items");
    report_bytes(state, view);
}

// The 100,000-item vault takes a minute to build: a smoke run keeps to the small one.
void sizes(benchmark::internal::Benchmark* bench) {
    // The argument reaches the benchmarks as state.range(0) and picks the stocked vault.
    bench->Arg(10'000);
    if (!smoke_run()) {
        bench->Arg(100'000);
    }
}

BENCHMARK(Warm)
    ->Apply(sizes)
    ->Iterations(iterations(10))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
// Each iteration unlocks twice, and manual timing leaves both unlocks out of the reported time.
BENCHMARK(AfterUnlock)
    ->Apply(sizes)
    ->Iterations(iterations(5))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vorlamen::bench
