#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "framework/app_context.h"
#include "framework/future.h"
#include "framework/subscription.h"
#include "icons/icon_cache.h"
#include "icons/icon_client.h"
#include "vault/item/site_icon.h"

namespace vorlamen::sync {
class ApiRuntime;
class SharedVault;
}  // namespace vorlamen::sync

namespace vorlamen::icons {

inline constexpr std::size_t max_batch_workers = 16;
inline constexpr std::size_t flush_icon_count = 48;
inline constexpr std::chrono::seconds flush_interval{3};

// One site's lookup: a future of its icon (or nothing), delivered to the main thread.
using FetchIcon =
    std::function<framework::Future<std::optional<vault::SiteIcon>>(const std::string& site)>;

// The app-wide global of the site-icon fetcher. Main thread only; its bookkeeping is changed in
// place (nothing observes it), the counts never go below 0.
struct Fetcher {
    std::optional<std::uint64_t> vault_marker;  // the change count the last scan started at
    std::shared_ptr<const IconClient> client;
    FetchIcon fetch_icon;
    std::set<std::string> tried_sites;  // handed to a fetch in this run
    std::uint64_t store_tasks = 0;
    std::uint64_t fetch_batches = 0;
    std::uint64_t copy_tasks = 0;
    std::uint64_t done = 0;
    std::uint64_t total = 0;
    bool rescan_after_store = false;
    bool scanning = false;
    bool rescan_after_scan = false;
    // The name shown for a site's icon; without one, titles are never renamed.
    SiteNamer namer;
    framework::Subscription session_observer;
};

// Installs the fetcher with `client` and `fetch_icon` and watches the `Session` global for the
// rest of the run; also fills the item form's `SiteIconRequests`.
void install_fetcher(framework::AppContext& context, std::shared_ptr<const IconClient> client,
                     FetchIcon fetch_icon, SiteNamer namer = {});

// Lookups on the run time `runtime_of` gives (none once it gives null), through `client`.
[[nodiscard]] FetchIcon fetch_on_runtime(std::function<sync::ApiRuntime*()> runtime_of,
                                         std::shared_ptr<const IconClient> client);

// Start-up's step: builds the icon client (public addresses only) and installs the fetcher on
// the account service's run time. Without an `Accounts` global, or when the client cannot be
// built, nothing is installed and no icon is fetched in this run.
void install_icon_fetcher(framework::AppContext& context);

// The reactions of the fetcher, each doing nothing without one.
void icons_session_changed(framework::AppContext& context);
void start_icon_scan(framework::AppContext& context);
void publish_icon_progress(framework::AppContext& context);
void icon_store_finished(framework::AppContext& context, const sync::SharedVault* vault,
                         std::optional<StoreCounters> change);

// The ids waiting for each icon of a flush, in the icons' order.
[[nodiscard]] std::vector<vault::ItemId> waiting_item_ids(
    const std::vector<vault::SiteIcon>& icons,
    const std::map<std::string, std::vector<vault::ItemId>>& waiting);

}  // namespace vorlamen::icons
