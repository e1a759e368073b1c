// Saving through the item form over a vault of 10,000 logins (3 websites, 5 custom fields and 3
// tags each), each case timed in turns beside its baseline on the same store:
// - SaveEdited: `ItemForm::save` of an edited login (checks, read, build, write, the change
//   noticed, the event sent), beside `save_item` of the same item (target: at most 2x);
// - SaveEditedParts: the same save beside `read_item` + `Draft::build_item` + `save_item`
//   (target: at most 1.3x);
// - BulkTitle1000: a bulk title change over 1,000 logins (reads, per-item merge and compare,
//   builds, one-transaction write), beside `build_bulk_items` + `save_new_item_to_space` of the
//   same items (target: at most 1.25x);
// - IconLookup10k: the site-icon lookup after its pause (`list_items(Live)` + `choose_vault_icon`),
//   beside the listing alone (target: at most 1.1x). A warm listing hands out the store's kept
//   items without reading one, where the lookup must look at each item's icon: "flags_ratio"
//   sets it beside the listing plus a bare read of every item's icon flag, timed in the same turn.
// Each iteration's new value is set up untimed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_offscreen.h"
#include "bench_vault.h"
#include "command/form/item_form.h"
#include "command/form/openers.h"
#include "icons/icon_choice.h"
#include "paired_timing.h"
#include "session/session.h"
#include "vault/store/items.h"

namespace {

using namespace vorlamen;
using bench::check;
using bench::must;

// Null until the call in `main` sets it, so it is dereferenced only in benchmark bodies and the
// helpers they call, not in a static initialiser.
framework::AppContext* context = nullptr;

// `bulk_count` must not exceed `item_count`: the bulk case takes that many ids from the front of
// the stock without checking.
constexpr std::size_t item_count = 10000;
constexpr std::size_t bulk_count = 1000;

// The bytes live in a function-local static because a `KeyView` made from `data()` and a length is
// handed out over them. They are filled once, the same on each run.
vault::SecretBytes& unlock_key() {
    static vault::SecretBytes key = [] {
        vault::SecretBytes bytes(vault::key_bytes);
        for (std::size_t i = 0; i < vault::key_bytes; ++i) {
            bytes.data()[i] = static_cast<std::uint8_t>(i * 5 + 3);
        }
        return bytes;
    }();
    return key;
}

// Apart from the id, each value follows from `i`. Login 4321, for one, gets the sites `0.`, `1.`
// and `2.site321.example` (4321 % 500 = 321) and the tags 163 to 165 (4321 * 3 = 12963, % 200 =
// 163).
vault::Item make_login(std::size_t i) {
    vault::Item item;
    item.id = vault::new_item_id();
    item.title = vault::SecretString("Login " + std::to_string(i));
    // One step apart for each login, so no two of them start with the same timestamps.
    item.created_at = 1700000000000 + static_cast<std::int64_t>(i);
    item.updated_at = item.created_at;
    vault::Login login;
    login.username = vault::SecretString("user" + std::to_string(i) + "@example.com");
    login.password = vault::SecretString("pw-" + std::to_string(i));
    // 500 sites over 10,000 logins: each site is shared by 20 of them.
    const std::string site = "site" + std::to_string(i % 500) + ".example";
    for (int u = 0; u < 3; ++u) {
        login.urls.emplace_back("https://" + std::to_string(u) + "." + site);
    }
    item.content = std::move(login);
    for (int f = 0; f < 5; ++f) {
        vault::CustomField field;
        field.label = vault::SecretString("label " + std::to_string(f));
        field.value = vault::SecretString("value " + std::to_string(i) + "-" + std::to_string(f));
        item.fields.push_back(std::move(field));
    }
    for (int t = 0; t < 3; ++t) {
        // Consecutive numbers, so the three tags of a login differ even where they wrap: login 66
        // gets 198, 199 and 0.
        item.tags.emplace_back("tag" + std::to_string((i * 3 + static_cast<std::size_t>(t)) % 200));
    }
    // Every tenth login carries an icon of its first site, a tile fetched lately.
    if (i % 10 == 0) {
        vault::SiteIcon icon;
        // The same host as the first website above. As `i` is a multiple of 10 here, only 50 of
        // the 500 sites have icons, and each of those has 20.
        icon.site = "0." + site;
        icon.media_type = "image/png";
        icon.data.assign(600, 7);
        icon.fetched_at = 1700000000000;
        icon.tile = 2;
        item.site_icon = std::move(icon);
    }
    return item;
}

// `ids[i]` is the login made from `i`; the benchmarks pick their items by that position.
struct Stock {
    std::vector<vault::ItemId> ids;
};

// The first call builds the vault and opens the session; later calls return the same stock. A
// benchmark has to call it before `vault_of` or `read`. The vault is shared, so what one benchmark
// writes is still there for the next.
Stock& stock() {
    static Stock made = [] {
        Stock stock;
        const auto path = std::filesystem::current_path() / "form_save_bench_data" / "vault.sqlite";
        vault::VaultStore store =
            bench::fresh_vault(path, vault::KeyView(unlock_key().data(), vault::key_bytes));
        {
            // One transaction spans all the inserts, and the block ends it before the store is
            // moved into the session below.
            auto transaction = must(store.transaction(), "transaction");
            for (std::size_t i = 0; i < item_count; ++i) {
                const vault::Item item = make_login(i);
                stock.ids.push_back(item.id);
                check(vault::save_item(store, item), "save_item");
            }
            check(transaction.commit(), "commit");
        }
        install_session(*context);
        // `store` is moved from here; from now on the vault is reached through the session and its
        // lock.
        open_session(*context, std::move(store));
        // The store's cache is warmed by one listing.
        auto guard = must(context->globals().find<Session>()->vault->lock(), "lock");
        benchmark::DoNotOptimize(
            must(vault::list_items(guard.store(), vault::ItemFilter::Live), "list_items"));
        return stock;
    }();
    return made;
}

// Needs the session that `stock` opens. In `vault_of()->lock()` the returned pointer is a
// temporary, and the session's own pointer keeps the vault alive while the guard is held.
std::shared_ptr<sync::SharedVault> vault_of() {
    return context->globals().find<Session>()->vault;
}

// Takes the lock for this one read and gives it back on return. Code that already holds a guard
// calls `vault::read_item` directly instead.
vault::Item read(const vault::ItemId& id) {
    auto guard = must(vault_of()->lock(), "lock");
    return must(vault::read_item(guard.store(), id), "read_item");
}

// A form editing `id`, its events counted.
command::form::ItemForm edit_form(const vault::ItemId& id, std::uint64_t& saved) {
    // `saved` is captured by reference below, so the caller must declare it before the form for it
    // to outlive the form.
    auto form = command::form::open_item_form_for_item(*context, id, false);
    if (!form) {
        std::abort();
    }
    form->send = [&saved](const command::form::ItemFormEvent& event) {
        saved += event.tag == command::form::ItemFormEvent::Saved ? 1 : 0;
    };
    return *std::move(form);
}

template <class Baseline>
void time_edits(benchmark::State& state, const std::string& baseline_name, Baseline baseline) {
    Stock& s = stock();
    // Outside the first 1,000 logins, which the bulk case rewrites, and without an icon (4321 % 10
    // = 1).
    const vault::ItemId id = s.ids[4321];
    std::uint64_t saved = 0;
    command::form::ItemForm form = edit_form(id, saved);
    bench::PairedTiming timing;
    std::uint64_t turn = 0;
    for (auto _ : state) {
        ++turn;
        // Untimed: the form is in step with the store and holds a new user name.
        form.loaded_updated_at = read(id).updated_at;
        form.inputs.at(vault::FieldId::Username).text =
            vault::SecretString("form" + std::to_string(turn) + "@example.com");
        timing.measured([&] {
            // Any other outcome ends the run, so a refused save is not timed as a quick one.
            if (form.save(*context) != command::form::SaveOutcome::Sent) {
                std::abort();
            }
        });
        // Read again after the form's save, so the baseline's item differs from the stored one by
        // its user name alone.
        vault::Item item = read(id);
        item.content.login()->username =
            vault::SecretString("base" + std::to_string(turn) + "@example.com");
        timing.baseline([&] { baseline(id, item); });
        timing.next(state);
    }
    // Each turn must have sent exactly one `Saved` event by now; an outcome of `Sent` alone does
    // not pass.
    if (saved != turn) {
        state.SkipWithError("a save did not go through");
    }
    timing.report(state, "save", baseline_name);
}

void BM_SaveEdited(benchmark::State& state) {
    time_edits(state, "save_item", [](const vault::ItemId&, const vault::Item& item) {
        auto guard = must(vault_of()->lock(), "lock");
        check(vault::save_item(guard.store(), item), "save_item");
    });
}
// With manual time the library counts the time handed to `state`, not the reads between the timed
// parts.
BENCHMARK(BM_SaveEdited)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_SaveEditedParts(benchmark::State& state) {
    const vault::DraftLocale locale = command::form::draft_locale();
    // `item` carries the new user name while the store still holds the form's, so `build_item` has
    // a real change to apply. Making the draft from `item` is part of the baseline's time.
    time_edits(state, "read_build_save", [&](const vault::ItemId& id, const vault::Item& item) {
        const vault::Draft draft = vault::Draft::from_item(item, locale);
        auto guard = must(vault_of()->lock(), "lock");
        vault::Item stored = must(vault::read_item(guard.store(), id), "read_item");
        auto built = draft.build_item(std::move(stored));
        if (!built) {
            std::abort();
        }
        check(vault::save_item(guard.store(), *built), "save_item");
    });
}
BENCHMARK(BM_SaveEditedParts)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_BulkTitle1000(benchmark::State& state) {
    Stock& s = stock();
    const std::vector<vault::ItemId> ids(s.ids.begin(), s.ids.begin() + bulk_count);
    const vault::DraftLocale locale = command::form::draft_locale();
    std::vector<vault::Draft> drafts;
    for (const vault::ItemId& id : ids) {
        drafts.push_back(vault::Draft::from_item(read(id), locale));
    }
    // Used twice: the form is filled from it, and the baseline passes it beside `edited`, which
    // differs from it only in the title.
    const vault::Draft merged = *vault::Draft::merge_for_bulk_edit(drafts);
    drafts.clear();
    std::uint64_t written = 0;
    command::form::ItemForm form =
        command::form::ItemForm::make(vault::ContentKind::Login, false, nullptr);
    // Adds the count of each event, so a save that reports fewer items than it was given shows in
    // the check after the loop.
    form.send = [&written](const command::form::ItemFormEvent& event) { written += event.count; };
    // The item list starts empty and is filled at the top of each turn.
    form.bulk = command::form::BulkEdit{{}, merged, false, true};
    form.build_fields(merged);
    bench::PairedTiming timing;
    std::uint64_t turn = 0;
    for (auto _ : state) {
        ++turn;
        // Both sides rewrote these logins in the last turn, so the ids are paired afresh with the
        // stored `updated_at`. The 1,000 reads stay outside the timing.
        form.bulk->items.clear();
        for (const vault::ItemId& id : ids) {
            form.bulk->items.push_back({id, read(id).updated_at});
        }
        form.title_input.text = vault::SecretString("Form title " + std::to_string(turn));
        timing.measured([&] {
            if (form.save(*context) != command::form::SaveOutcome::Sent) {
                std::abort();
            }
        });
        vault::Draft edited = merged;
        edited.title = vault::SecretString("Base title " + std::to_string(turn));
        // A single guard covers the reads, the build and the write.
        timing.baseline([&] {
            auto guard = must(vault_of()->lock(), "lock");
            std::vector<vault::Item> items;
            items.reserve(ids.size());
            for (const vault::ItemId& id : ids) {
                items.push_back(must(vault::read_item(guard.store(), id), "read_item"));
            }
            auto built = vault::build_bulk_items(std::move(items), edited, merged, locale);
            if (!built) {
                std::abort();
            }
            check(vault::save_new_item_to_space(guard.store(), *built, std::nullopt), "save");
        });
        timing.next(state);
    }
    // Three turns, for example, must report 3,000 items.
    if (written != turn * bulk_count) {
        state.SkipWithError("a bulk save missed items");
    }
    timing.report(state, "bulk_save", "build_and_save");
}
BENCHMARK(BM_BulkTitle1000)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_IconLookup10k(benchmark::State& state) {
    stock();
    // A site that has icons: logins 250, 750 and so on up to 9750 carry one, 20 in all. With a
    // site such as `site251` the lookup would find none and the check below would abort.
    const std::string site = "0.site250.example";
    bench::PairedTiming timing;
    double floor_seconds = 0;
    for (auto _ : state) {
        timing.measured([&] {
            auto guard = must(vault_of()->lock(), "lock");
            auto items = must(vault::list_items(guard.store(), vault::ItemFilter::Live), "list");
            if (!command::form::choose_vault_icon(items, site, 1700000000000)) {
                std::abort();
            }
        });
        timing.baseline([&] {
            auto guard = must(vault_of()->lock(), "lock");
            benchmark::DoNotOptimize(
                must(vault::list_items(guard.store(), vault::ItemFilter::Live), "list"));
        });
        // Timed by hand, as `PairedTiming` is given two sides only. The inner block ends before
        // the clock is read again, so releasing the list and the lock counts here as it does in
        // the two lambdas.
        const auto floor_start = std::chrono::steady_clock::now();
        {
            auto guard = must(vault_of()->lock(), "lock");
            auto items = must(vault::list_items(guard.store(), vault::ItemFilter::Live), "list");
            std::size_t with_icon = 0;
            for (const vault::SharedItem& item : items) {
                with_icon += item->site_icon.has_value() ? 1 : 0;
            }
            benchmark::DoNotOptimize(with_icon);
        }
        floor_seconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - floor_start).count();
        timing.next(state);
    }
    timing.report(state, "lookup", "list_items");
    // Avoids dividing by zero. `floor_seconds` is the sum over all turns: 0.5 s over 100 turns is
    // reported as 5 ms.
    if (state.iterations() > 0 && floor_seconds > 0) {
        state.counters["icon_flags_ms"] =
            floor_seconds * 1e3 / static_cast<double>(state.iterations());
        state.counters["flags_ratio"] = timing.measured_seconds() / floor_seconds;
    }
}
BENCHMARK(BM_IconLookup10k)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::run_offscreen_benchmarks(argc, argv, context);
}
