// The item history's changed fields of a 14-row login, beside what marking them cannot avoid:
// the summary rows of both items and one byte comparison per row (target: within 1.3x; the cost
// per row is reported). And the re-read of a previous password in a 10,000-item vault whose
// cache a listing warmed, beside the trash check and the read it is made of (within 1.1x).

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench_check.h"
#include "bench_vault.h"
#include "command/details/history/item_history.h"
#include "vault/store/items.h"

#include "command/details/fields/summary_rows.h"
#include "command/details/history/model/history_model.h"
#include "paired_timing.h"
#include "tests/command/details/fields/fixture_items.h"

namespace {

using namespace vorlamen;
using namespace vorlamen::command::details;

// Builds the same login for every caller except for the password, so two results can stand for two
// versions of one item. The URL, the sign-in and the five labelled fields are added to the fixture
// to reach the 14 summary rows that VersionChangedRows insists on; adding or dropping one here
// makes that benchmark skip.
vault::Item full_login(std::string_view password) {
    vault::Item item = testing::sample_login();
    vault::Login& login = *item.content.login();
    login.username = vault::SecretString("ana@example.com");
    login.password = vault::SecretString(password);
    login.urls.push_back(vault::SecretString("https://c.example/sign-in"));
    vault::SignIn sign_in;
    sign_in.provider = vault::SecretString("GitHub");
    sign_in.account = vault::SecretString("octo@example.com");
    login.sign_ins.push_back(std::move(sign_in));
    // All five fields share the value 0042, so only their labels tell them apart.
    for (const char* label : {"PIN", "Branch", "Account", "Customer", "Region"}) {
        item.fields.push_back(
            {vault::SecretString(label), vault::SecretString("0042"), vault::FieldKind::Text});
    }
    return item;
}

void VersionChangedRows(benchmark::State& state) {
    const vault::Item version = full_login("old-password");
    const vault::Item current = full_login("new-password");
    // Counted once outside the timing. The count is also the divisor of the per-row cost, so a
    // fixture that drifts from 14 rows stops the benchmark instead of changing what the figure
    // means.
    const std::size_t rows = item_summary_rows(version, "").size();
    if (rows != 14) {
        state.SkipWithError(("the login gives " + std::to_string(rows) + " rows, not 14").c_str());
        return;
    }
    bench::PairedTiming timing;
    for (auto _ : state) {
        timing.measured(
            [&] { benchmark::DoNotOptimize(version_changed_rows(version, current, "")); });
        timing.baseline([&] {
            // Both summaries are rebuilt in every turn, because the measured call is also handed
            // the bare items and not ready-made rows.
            const std::vector<FieldRow> a = item_summary_rows(version, "");
            const std::vector<FieldRow> b = item_summary_rows(current, "");
            std::size_t same = 0;
            // Rows are paired by position and the loop ends with the shorter list, so neither
            // index can run past its end.
            for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
                same += a[i].text == b[i].text ? 1 : 0;
            }
            benchmark::DoNotOptimize(same);
        });
        timing.next(state);
    }
    timing.report(state, "changed_rows", "two_summaries");
    // The guard avoids dividing by zero iterations. The total is turned into microseconds, then
    // divided by iterations and rows: 0.028 s over 1,000 iterations is 28 us each, or 2 us for
    // each of 14 rows.
    if (state.iterations() > 0) {
        state.counters["us_per_row"] = timing.measured_seconds() * 1e6 /
                                       static_cast<double>(state.iterations()) /
                                       static_cast<double>(rows);
    }
}
BENCHMARK(VersionChangedRows)->UseManualTime();

vault::KeyView unlock_key() {
    // Static, so that the pointer given to the view stays valid after the function returns.
    static const vault::SecretBytes bytes(std::vector<std::uint8_t>(vault::key_bytes, 7));
    return vault::KeyView(bytes.data(), vault::key_bytes);
}

void PreviousPassword10k(benchmark::State& state) {
    using bench::check;
    using bench::must;
    // The process id in the directory name keeps two runs at the same time from sharing a vault
    // file.
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("vorlamen-history-bench-" + std::to_string(::getpid())) /
                                       "vault.sqlite";
    vault::VaultStore store = bench::fresh_vault(path, unlock_key());
    vault::Item shown;
    {
        // One transaction spans all 10,000 saves, and it is committed and closed before the
        // listing below warms the cache.
        auto transaction = must(store.transaction(), "transaction");
        for (int i = 0; i < 10'000; ++i) {
            vault::Item item = full_login("password-" + std::to_string(i));
            item.id = vault::new_item_id();
            // Two entries, because the benchmark reads index 1 and stops with an error if that
            // read gives nothing.
            item.content.login()->previous_passwords = {
                {vault::SecretString("older-" + std::to_string(i)), 1'000},
                {vault::SecretString("old-" + std::to_string(i)), 2'000}};
            check(vault::save_item(store, item), "save_item");
            // Copied after the save, so shown carries the id under which the store holds this
            // item.
            if (i == 5'000) {
                shown = item;
            }
        }
        check(transaction.commit(), "commit");
    }
    (void)must(vault::list_items(store, vault::ItemFilter::Live), "list_items");
    // The store is captured by reference and must outlive the history that receives this callback;
    // the id is copied.
    const auto read = [&store, id = shown.id]() -> std::optional<vault::Item> {
        const auto trashed = vault::item_trashed_at(store, id);
        // Two layers are tested here: the outer one is empty when the lookup failed, the inner one
        // holds a value when the item is in the trash. Only a successful lookup with an empty
        // inner value goes on to the read.
        if (!trashed || trashed->has_value()) {
            return std::nullopt;
        }
        auto item = vault::read_item(store, id);
        return item ? std::optional<vault::Item>(std::move(*item)) : std::nullopt;
    };
    HistoryServices services;
    services.read_current = read;
    const ItemHistory history(shown, false, false, std::move(services));
    // Tried once before timing, since a read that gives up early would otherwise be timed as a
    // fast one.
    if (!history.read_previous_password(1)) {
        state.SkipWithError("the previous password does not read");
        return;
    }
    bench::PairedTiming timing;
    for (auto _ : state) {
        timing.measured([&] { benchmark::DoNotOptimize(history.read_previous_password(1)); });
        // The same two store calls as in the callback, on the same id, without the early exits and
        // the move into an optional.
        timing.baseline([&] {
            benchmark::DoNotOptimize(vault::item_trashed_at(store, shown.id));
            benchmark::DoNotOptimize(vault::read_item(store, shown.id));
        });
        timing.next(state);
    }
    timing.report(state, "previous_password", "trash_check_and_read");
    std::error_code ignored;
    // Removes the whole per-process directory, not just the database file. The error_code overload
    // reports a failure there without throwing, and the result is dropped.
    std::filesystem::remove_all(path.parent_path(), ignored);
}
BENCHMARK(PreviousPassword10k)->UseManualTime();

}  // namespace
