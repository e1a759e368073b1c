// The icon cache on a vault of 10,000 logins over 2,000 sites: 1,500 sites whose logins carry a
// current icon and 500 whose icons live only in the `icons` table.
//
// ListIconLookup: the command list's lookup for every listed item (its own current icon, else the
// table's icon by its site key through `list_site_icons`), per item with the store's icon cache
// warm (target: at most 1 us per item); FirstListing reports beside it the cold first listing
// and lookup after an unlock. ScanForMissingIcons: `scan_for_missing_icons` timed in turns with the
// bare `list_items` of the same vault (target: within 1.3x, "ratio" = scan / listing). A warm
// listing hands out the store's kept items without reading one, where the scan must read each
// item's first address and icon: "reads_ratio" sets the scan beside the listing plus a bare read
// of those (the host cut from the address by hand, compared with the icon's site, tile and age),
// timed in the same turn.

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench_vault.h"
#include "icons/icon_cache.h"
#include "paired_timing.h"
#include "platform/clock.h"
#include "vault/store/item_rows.h"
#include "vault/store/items.h"
#include "vault/store/unlock.h"

namespace {

using namespace vorlamen;
using namespace vorlamen::vault;
using vorlamen::bench::check;
using vorlamen::bench::must;

constexpr std::size_t item_count = 10000;
constexpr std::size_t site_count = 2000;
constexpr std::size_t table_only_sites = 500;

std::string site_of(std::size_t index) {
    return "site" + std::to_string(index % site_count) + ".example";
}

struct Vault {
    std::filesystem::path path =
        std::filesystem::current_path() / "icon_cache_bench" / "icons.sqlite";
    SecretBytes unlock_key{key_bytes};
    std::optional<VaultStore> store;
    std::int64_t now = platform::now_millis();

    Vault() {
        store.emplace(vorlamen::bench::fresh_vault(path, key()));
        std::vector<Item> items;
        for (std::size_t i = 0; i < item_count; ++i) {
            Item item;
            item.id = new_item_id();
            item.title = SecretString("login " + std::to_string(i));
            Login login;
            login.username = SecretString("someone@example.com");
            login.urls.emplace_back("https://" + site_of(i) + "/login");
            item.content = std::move(login);
            if (i % site_count >= table_only_sites) {
                item.site_icon = icon(site_of(i));
            }
            items.push_back(std::move(item));
        }
        check(save_new_item_to_space(*store, items, std::nullopt), "save_new_item_to_space");
        auto transaction = must(store->transaction(), "transaction");
        for (std::size_t s = 0; s < table_only_sites; ++s) {
            check(write_site_icon(*store, store->conn(), icon(site_of(s))), "write_site_icon");
        }
        check(transaction.commit(), "commit");
    }
    KeyView key() const { return KeyView(unlock_key.data(), key_bytes); }
    SiteIcon icon(const std::string& site) const {
        return SiteIcon{site, "image/png", Bytes(600, 0x5a), std::nullopt, now, 2};
    }
};

Vault& vault() {
    static Vault made;
    return made;
}

// The list's lookup over the listed items: how many end with an icon.
std::size_t look_up_icons(VaultStore& store, const std::vector<SharedItem>& items,
                          std::int64_t now) {
    std::optional<std::map<std::string, SiteIcon>> table;
    std::size_t found = 0;
    for (const SharedItem& item : items) {
        const auto key = icons::item_site_key(*item);
        if (icons::is_current_icon(*item, key, now)) {
            ++found;
            continue;
        }
        if (!key) {
            continue;
        }
        if (!table) {
            table = must(list_site_icons(store), "list_site_icons");
        }
        found += table->contains(*key) ? 1 : 0;
    }
    return found;
}

void ListIconLookup(benchmark::State& state) {
    VaultStore& store = *vault().store;
    const auto items = must(list_items(store, ItemFilter::Live), "list_items");
    if (look_up_icons(store, items, vault().now) != item_count) {
        vorlamen::bench::fail("the lookup", "an item found no icon");
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(look_up_icons(store, items, vault().now));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(item_count));
}
BENCHMARK(ListIconLookup)->Arg(item_count)->Unit(benchmark::kMillisecond);

void FirstListing(benchmark::State& state) {
    VaultStore& store = *vault().store;
    vorlamen::bench::PairedTiming timing;
    for (auto _ : state) {
        check(unlock_account(store, vault().key()), "unlock_account");  // empties the caches
        timing.measured([&] {
            const auto items = must(list_items(store, ItemFilter::Live), "list_items");
            benchmark::DoNotOptimize(look_up_icons(store, items, vault().now));
        });
        timing.next(state);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(item_count));
}
BENCHMARK(FirstListing)->Arg(item_count)->UseManualTime()->Unit(benchmark::kMillisecond);

// What any scan must read: each login's first address and its icon. How many icons are current.
std::size_t read_addresses_and_icons(const std::vector<SharedItem>& items, std::int64_t now) {
    std::size_t current = 0;
    for (const SharedItem& item : items) {
        const Login* login = item->content.login();
        if (login == nullptr || login->urls.empty()) {
            continue;
        }
        std::string_view address = login->urls.front().view();
        const std::size_t scheme_end = address.find("://");
        if (scheme_end == std::string_view::npos) {
            continue;
        }
        address.remove_prefix(scheme_end + 3);
        const std::string_view host = address.substr(0, address.find('/'));
        const std::optional<SiteIcon>& icon = item->site_icon;
        if (icon && icon->site == host && icon->tile == 2 && icon->fetched_at &&
            now - *icon->fetched_at <= icons::current_icon_age_ms) {
            ++current;
        }
    }
    return current;
}

void ScanForMissingIcons(benchmark::State& state) {
    VaultStore& store = *vault().store;
    // Warm, as the fetcher finds the store after the list's reload.
    (void)look_up_icons(store, must(list_items(store, ItemFilter::Live), "list_items"),
                        vault().now);
    vorlamen::bench::PairedTiming timing;
    double reads_seconds = 0;
    for (auto _ : state) {
        timing.measured([&] {
            benchmark::DoNotOptimize(
                must(icons::scan_for_missing_icons(store, vault().now, {}), "scan"));
        });
        timing.baseline([&] {
            benchmark::DoNotOptimize(must(list_items(store, ItemFilter::Live), "list_items"));
        });
        const auto reads_start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(read_addresses_and_icons(
            must(list_items(store, ItemFilter::Live), "list_items"), vault().now));
        reads_seconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - reads_start).count();
        timing.next(state);
    }
    timing.report(state, "scan", "list_items");
    if (state.iterations() > 0 && reads_seconds > 0) {
        state.counters["reads_ms"] = reads_seconds * 1e3 / static_cast<double>(state.iterations());
        state.counters["reads_ratio"] = timing.measured_seconds() / reads_seconds;
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(item_count));
}
BENCHMARK(ScanForMissingIcons)->Arg(item_count)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
