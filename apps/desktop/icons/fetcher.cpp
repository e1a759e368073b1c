/*
 * Finds sites in the open vault that lack an icon, fetches their icons and stores them. A session
 * change starts a scan on the pool; its result leads to a copy task and to a batch whose workers
 * fetch sites one after another. Fetched icons collect in the batch and are kept in groups, and
 * the end of a batch starts another scan. The `Fetcher` global holds the counters and flags that
 * tie these steps together; pool jobs get their own captures and do not touch it. Continuations
 * look the global and the open vault up again, since either may have changed meanwhile.
 */
#include "icons/fetcher.h"

#include <deque>
#include <map>
#include <vector>

#include "account/accounts.h"
#include "icons/icon_progress.h"
#include "icons/site_display_name.h"
#include "icons/site_icon_requests.h"
#include "icons/site_icon_task.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "session/session.h"
#include "sync/records/shared_vault.h"

namespace vorlamen::icons {
namespace {

using framework::AppContext;
using framework::TaskResult;

constexpr std::string_view scan_failure = "could not look for missing icons";
constexpr std::string_view copy_failure = "could not copy the sites' icons";
constexpr std::string_view keep_failure = "could not keep the sites' icons";
// The text of a task that ended without its result (it threw or its pool went away).
constexpr std::string_view task_stopped = "the task stopped before it ended";

// The fetcher changes its own bookkeeping in place: the global was made non-const and nothing
// observes it, so no replacement (and no notification) is needed.
Fetcher* fetcher_of(AppContext& context) {
    // Null while no fetcher is installed.
    return const_cast<Fetcher*>(context.globals().find<Fetcher>());
}

// Null both without a session and with a session that has no vault. Comparing the result with a
// captured pointer tells whether work still belongs to the open vault.
std::shared_ptr<sync::SharedVault> open_vault(AppContext& context) {
    const Session* session = context.globals().find<Session>();
    return session != nullptr ? session->vault : nullptr;
}

void decrement(std::uint64_t& count) {
    // The counts are unsigned: going below zero would wrap to a huge number and leave the progress
    // showing for good.
    if (count > 0) {
        --count;
    }
}

// A fetch batch: its vault, the sites its workers take in order and what its collector holds.
struct Batch {
    std::shared_ptr<sync::SharedVault> vault;
    std::deque<std::string> queue;
    // Sites not settled yet. A site leaves when its fetch gives no icon or when its icon is
    // stored, so one whose keep failed stays.
    std::set<std::string> pending;
    // Sites no worker has reported on. It stays above zero when workers stop early because the
    // vault changed.
    std::uint64_t remaining = 0;
    // Icons fetched but not yet handed to a keep.
    std::vector<vault::SiteIcon> results;
    // The items that wait for each site's icon, as found by the scan.
    std::map<std::string, std::vector<vault::ItemId>> waiting;
    framework::Scheduler::Clock::time_point last_flush;
    std::size_t workers = 0;
    bool flushing = false;  // a keep runs: messages wait for it as on a channel
    bool closed = false;    // every worker has ended
};

using KeptSites = std::move_only_function<void(std::vector<std::string>)>;

// Calls `then` on every outcome, with an empty list when nothing was kept, and possibly before
// this function returns. `flush` depends on that to clear `flushing`.
void start_keep_icons(AppContext& context, std::shared_ptr<sync::SharedVault> vault,
                      std::vector<vault::SiteIcon> icons, std::vector<vault::ItemId> ids,
                      KeptSites then) {
    Fetcher* fetcher = fetcher_of(context);
    if (fetcher == nullptr || icons.empty() || open_vault(context) != vault) {
        then({});
        return;
    }
    // Raised before the task starts and taken back by `icon_store_finished` on success and failure
    // alike. While it is above zero, session changes put off their scan.
    ++fetcher->store_tasks;
    context.pool()
        .run([vault, icons = std::move(icons), ids = std::move(ids), namer = fetcher->namer] {
            return keep_site_icons(*vault, icons, ids, namer);
        })
        .then(context.root(),
              [&context, vault, then = std::move(then)](
                  TaskResult<std::expected<KeptIcons, vault::VaultError>> kept) mutable {
                  if (kept && *kept) {
                      // This comes before `then`, which may start another keep: the count would
                      // then still be 2 here, and a postponed rescan would have to wait for that
                      // keep too.
                      icon_store_finished(context, vault.get(), (*kept)->counters);
                      then(std::move((*kept)->sites));
                      return;
                  }
                  platform::log_failure(keep_failure,
                                        kept ? kept->error().message() : std::string(task_stopped));
                  icon_store_finished(context, vault.get(), std::nullopt);
                  then({});
              })
        .detach();
}

// Declared ahead, as `flush` and `final_flush` call each other.
void final_flush(AppContext& context, const std::shared_ptr<Batch>& batch);

void flush(AppContext& context, const std::shared_ptr<Batch>& batch) {
    // Set before the keep starts, since its callback may run at once; set afterwards, the flag
    // would stay true and the batch would not end.
    batch->flushing = true;
    // Leaves an empty list behind for icons that arrive while this keep runs.
    std::vector<vault::SiteIcon> icons = std::exchange(batch->results, {});
    // Has to read the icons before they are moved into the call below.
    std::vector<vault::ItemId> ids = waiting_item_ids(icons, batch->waiting);
    start_keep_icons(context, batch->vault, std::move(icons), std::move(ids),
                     [&context, batch](std::vector<std::string> stored) {
                         for (const std::string& site : stored) {
                             batch->pending.erase(site);
                         }
                         // The interval counts from the end of a keep, so a slow one does not make
                         // the next due at once.
                         batch->last_flush = context.scheduler().now();
                         batch->flushing = false;
                         // The last worker ended during the keep and left the finishing to this
                         // callback.
                         if (batch->closed) {
                             final_flush(context, batch);
                         }
                     });
}

void end_batch(AppContext& context, const std::shared_ptr<Batch>& batch) {
    Fetcher* fetcher = fetcher_of(context);
    if (fetcher == nullptr) {
        return;
    }
    // With the same vault still open, the leftover sites stay tried, so the scan started below
    // does not fetch them again.
    if (open_vault(context) != batch->vault) {
        // The next vault that opens may look these sites up again.
        for (const std::string& site : batch->pending) {
            fetcher->tried_sites.erase(site);
        }
    }
    // Started before the progress is published, so `scanning` is already set when the batch count
    // falls. Published first, the progress would vanish and its counts drop to zero in between.
    start_icon_scan(context);
    decrement(fetcher->fetch_batches);
    // Takes out the sites that were never reported: with a total of 10 and 4 remaining, 6 are
    // left, which matches what was done.
    fetcher->total = fetcher->total > batch->remaining ? fetcher->total - batch->remaining : 0;
    publish_icon_progress(context);
}

// Runs once all workers have ended. If icons are left it keeps them, and the keep's callback comes
// back here with an empty list, which ends the batch.
void final_flush(AppContext& context, const std::shared_ptr<Batch>& batch) {
    if (!batch->results.empty()) {
        flush(context, batch);
        return;
    }
    end_batch(context, batch);
}

// The collector's handling of one worker's message.
void collect_icon_batch(AppContext& context, const std::shared_ptr<Batch>& batch,
                        const std::string& site, std::optional<vault::SiteIcon> icon) {
    Fetcher* fetcher = fetcher_of(context);
    if (fetcher == nullptr) {
        return;
    }
    // Counted with or without an icon, so the progress reaches its total even when sites have
    // none.
    decrement(batch->remaining);
    ++fetcher->done;
    publish_icon_progress(context);
    if (!icon) {
        // Settled without an icon: the site stays tried even if another vault opens.
        batch->pending.erase(site);
    } else {
        batch->results.push_back(std::move(*icon));
    }
    // During a keep, icons only pile up. They go out with a later message that finds the batch
    // full or due, or with the final flush.
    if (batch->flushing || batch->results.empty()) {
        return;
    }
    const bool full = batch->results.size() >= flush_icon_count;
    const bool due = context.scheduler().now() - batch->last_flush >= flush_interval;
    if (full || due) {
        flush(context, batch);
    }
}

// Each worker comes here once, when it finds no more work. Only the last one closes the batch, and
// a running keep then does the final flush in its place.
void worker_ended(AppContext& context, const std::shared_ptr<Batch>& batch) {
    if (--batch->workers > 0) {
        return;
    }
    batch->closed = true;
    if (!batch->flushing) {
        final_flush(context, batch);
    }
}

// One round of a worker: it takes a site, fetches it and calls itself again from the continuation.
// A worker thus has one request under way at a time. The vault is checked on each round, so after
// a change the rest of the queue is left alone.
void fetch_icon_worker(AppContext& context, std::shared_ptr<Batch> batch) {
    Fetcher* fetcher = fetcher_of(context);
    if (fetcher == nullptr || open_vault(context) != batch->vault || batch->queue.empty()) {
        worker_ended(context, batch);
        return;
    }
    std::string site = std::move(batch->queue.front());
    batch->queue.pop_front();
    fetcher->fetch_icon(site)
        .then(context.root(),
              [&context, batch, site](TaskResult<std::optional<vault::SiteIcon>> fetched) {
                  // A fetch that threw or was dropped counts as one without an icon, so the
                  // batch's numbers still add up.
                  std::optional<vault::SiteIcon> icon;
                  if (fetched) {
                      icon = std::move(*fetched);
                  }
                  // Collected before the next round: that round may close the batch, and the final
                  // flush would then miss this icon.
                  collect_icon_batch(context, batch, site, std::move(icon));
                  fetch_icon_worker(context, batch);
              })
        .detach();
}

// `sites` must not be empty: without a worker nothing would end the batch, and `fetch_batches`
// would stay raised.
void start_batch(AppContext& context, std::shared_ptr<sync::SharedVault> vault,
                 std::vector<std::string> sites,
                 std::map<std::string, std::vector<vault::ItemId>> waiting) {
    auto batch = std::make_shared<Batch>();
    batch->vault = std::move(vault);
    batch->queue.assign(sites.begin(), sites.end());
    batch->pending.insert(sites.begin(), sites.end());
    batch->remaining = sites.size();
    batch->waiting = std::move(waiting);
    batch->last_flush = context.scheduler().now();
    // The full count is set before any worker starts, so one that ends at once does not close the
    // batch while others are still to come.
    batch->workers = std::min(sites.size(), max_batch_workers);
    // A copy for the loop, as a worker that ends at once lowers `batch->workers`.
    const std::size_t workers = batch->workers;
    for (std::size_t i = 0; i < workers; ++i) {
        fetch_icon_worker(context, batch);
    }
}

void after_scan(AppContext& context, const std::shared_ptr<sync::SharedVault>& vault,
                TaskResult<std::expected<IconScan, vault::VaultError>> scanned) {
    Fetcher* fetcher = fetcher_of(context);
    if (fetcher == nullptr) {
        return;
    }
    const bool again = fetcher->rescan_after_scan;
    // Cleared before `start_icon_scan` is called below, which would otherwise only set the rescan
    // flag and start nothing.
    fetcher->scanning = false;
    fetcher->rescan_after_scan = false;
    // A result for a vault that is no longer open is dropped.
    if (open_vault(context) == vault) {
        if (!scanned || !*scanned) {
            platform::log_failure(scan_failure,
                                  scanned ? scanned->error().message() : std::string(task_stopped));
        } else {
            IconScan& scan = **scanned;
            if (!scan.updates.empty()) {
                // Two counts for one task: `copy_tasks` keeps the progress showing, and
                // `store_tasks` puts off rescans until the writes are done.
                ++fetcher->copy_tasks;
                ++fetcher->store_tasks;
                context.pool()
                    .run([vault, updates = std::move(scan.updates)] {
                        return copy_site_icons(*vault, updates);
                    })
                    .then(context.root(),
                          [&context, vault](
                              TaskResult<std::expected<StoreCounters, vault::VaultError>> copied) {
                              if (copied && *copied) {
                                  icon_store_finished(context, vault.get(), **copied);
                              } else {
                                  platform::log_failure(copy_failure,
                                                        copied ? copied->error().message()
                                                               : std::string(task_stopped));
                                  icon_store_finished(context, vault.get(), std::nullopt);
                              }
                              if (Fetcher* still = fetcher_of(context)) {
                                  decrement(still->copy_tasks);
                                  publish_icon_progress(context);
                              }
                          })
                    .detach();
            }
            std::vector<std::string> new_sites;
            for (std::string& site : scan.sites) {
                // Only sites new to `tried_sites` are fetched. The scan after each batch may
                // report the same sites again, and without this filter a site with no icon would
                // be fetched in an endless circle.
                if (fetcher->tried_sites.insert(site).second) {
                    new_sites.push_back(std::move(site));
                }
            }
            if (!new_sites.empty()) {
                // Raised before the batch starts, since a batch that ends at once lowers these
                // counts again.
                ++fetcher->fetch_batches;
                fetcher->total += new_sites.size();
                publish_icon_progress(context);
                start_batch(context, vault, std::move(new_sites), std::move(scan.waiting));
            }
        }
    }
    // Honoured even when the result was dropped, as the request may come from a vault opened
    // during the scan.
    if (again) {
        start_icon_scan(context);
    }
    publish_icon_progress(context);
}

}  // namespace

// Gathers the items in the order of the icons. A site nobody waits for adds nothing, and an item
// listed under two of the sites appears twice.
std::vector<vault::ItemId> waiting_item_ids(
    const std::vector<vault::SiteIcon>& icons,
    const std::map<std::string, std::vector<vault::ItemId>>& waiting) {
    std::vector<vault::ItemId> ids;
    for (const vault::SiteIcon& icon : icons) {
        if (const auto found = waiting.find(icon.site); found != waiting.end()) {
            ids.insert(ids.end(), found->second.begin(), found->second.end());
        }
    }
    return ids;
}

void icons_session_changed(AppContext& context) {
    Fetcher* fetcher = fetcher_of(context);
    if (fetcher == nullptr) {
        return;
    }
    const Session* session = context.globals().find<Session>();
    if (session != nullptr && session->vault) {
        const std::uint64_t changes = session->seen_changes;
        // The running task's own writes may have caused this change, and the marker covers them
        // only once it has finished. The decision waits until then.
        if (fetcher->store_tasks > 0) {
            fetcher->rescan_after_store = true;
            return;
        }
        // The marker is the change count already dealt with; an equal count means nothing new to
        // scan for.
        if (fetcher->vault_marker == changes) {
            return;
        }
        fetcher->vault_marker = changes;
    } else {
        if (fetcher->store_tasks > 0) {
            fetcher->rescan_after_store = true;
            return;
        }
        // Forgotten with the vault, so the next one is scanned even if its count happens to be the
        // same.
        fetcher->vault_marker.reset();
    }
    start_icon_scan(context);
}

// Keeps to one scan at a time. Calls made during a scan set a flag, so however many there are,
// they lead to one more scan.
void start_icon_scan(AppContext& context) {
    Fetcher* fetcher = fetcher_of(context);
    std::shared_ptr<sync::SharedVault> vault = open_vault(context);
    if (fetcher == nullptr || !vault) {
        return;
    }
    if (fetcher->scanning) {
        fetcher->rescan_after_scan = true;
        return;
    }
    fetcher->scanning = true;
    publish_icon_progress(context);
    const std::int64_t now = platform::now_millis();
    context.pool()
        .run([vault, now, namer = fetcher->namer] {
            return scan_for_missing_icons(*vault, now, namer);
        })
        .then(context.root(),
              [&context, vault](TaskResult<std::expected<IconScan, vault::VaultError>> scanned) {
                  after_scan(context, vault, std::move(scanned));
              })
        .detach();
}

void publish_icon_progress(AppContext& context) {
    Fetcher* fetcher = fetcher_of(context);
    if (fetcher == nullptr) {
        return;
    }
    IconProgress progress;
    // Batches, scans and copies count as activity; a keep outside a batch does not.
    if (fetcher->scanning || fetcher->fetch_batches > 0 || fetcher->copy_tasks > 0) {
        progress.value = std::pair(fetcher->done, fetcher->total);
    } else {
        // Reset only when idle, so overlapping batches add up in one progress and the next run
        // starts from zero.
        fetcher->done = 0;
        fetcher->total = 0;
    }
    const IconProgress* current = context.globals().find<IconProgress>();
    // Setting an equal value again is skipped, so observers hear only of real changes.
    if (current != nullptr && *current == progress) {
        return;
    }
    context.globals().set(progress);
}

// Ends one store task. `change` holds the vault's change counts around its writes, or nothing when
// it failed.
void icon_store_finished(AppContext& context, const sync::SharedVault* vault,
                         std::optional<StoreCounters> change) {
    Fetcher* fetcher = fetcher_of(context);
    if (fetcher == nullptr) {
        return;
    }
    const bool same = open_vault(context).get() == vault;
    // Read before the count goes down: 2 or more means another store task still runs, and the last
    // one handles the postponed rescan.
    const std::uint64_t running = fetcher->store_tasks;
    decrement(fetcher->store_tasks);
    // The task's own writes start no scan; a change made meanwhile by anything else still does.
    if (change && same && (!fetcher->vault_marker || *fetcher->vault_marker == change->before)) {
        fetcher->vault_marker = change->after;
    }
    if (running >= 2) {
        return;
    }
    if (fetcher->rescan_after_store) {
        fetcher->rescan_after_store = false;
        // Goes through the session check and not straight to a scan, so the marker can still rule
        // the scan out.
        icons_session_changed(context);
    }
}

void install_fetcher(AppContext& context, std::shared_ptr<const IconClient> client,
                     FetchIcon fetch_icon, SiteNamer namer) {
    Fetcher fetcher;
    fetcher.client = std::move(client);
    fetcher.fetch_icon = std::move(fetch_icon);
    fetcher.namer = std::move(namer);
    context.globals().set(std::move(fetcher));
    // The observer is stored in the installed global, so the global has to be set first. The
    // callbacks keep a reference to `context`, which must outlive them.
    fetcher_of(context)->session_observer = context.globals().observe<Session>(
        context.root(), [&context](const Session&) { icons_session_changed(context); });
    // The item form's own lookups: the site counts as tried, its icon goes to the cache.
    context.globals().set(command::form::SiteIconRequests{
        [&context](const std::string& site) {
            Fetcher* fetcher = fetcher_of(context);
            std::shared_ptr<sync::SharedVault> vault = open_vault(context);
            // A site is looked up once in a run: a batch may hold it, or it had no icon.
            if (fetcher == nullptr || !vault || !fetcher->tried_sites.insert(site).second) {
                return;
            }
            fetcher->fetch_icon(site)
                .then(context.root(),
                      [&context, vault](TaskResult<std::optional<vault::SiteIcon>> fetched) {
                          // The site stays in `tried_sites`, so a failed lookup is not repeated by
                          // itself.
                          if (!fetched || !*fetched) {
                              return;
                          }
                          std::vector<vault::SiteIcon> icons{std::move(**fetched)};
                          start_keep_icons(context, vault, std::move(icons), {},
                                           [](std::vector<std::string>) {});
                      })
                .detach();
        },
        [&context](const std::string& site) {
            if (Fetcher* fetcher = fetcher_of(context)) {
                // Forgetting the site lets a later request or scan fetch it again.
                fetcher->tried_sites.erase(site);
            }
        }});
}

FetchIcon fetch_on_runtime(std::function<sync::ApiRuntime*()> runtime_of,
                           std::shared_ptr<const IconClient> client) {
    return [runtime_of = std::move(runtime_of), client](const std::string& site) {
        auto [promise, future] = framework::make_promise<std::optional<vault::SiteIcon>>();
        // Shared, as the callback may run after this function has returned and the refusal below
        // needs the promise too.
        auto result = std::make_shared<decltype(promise)>(std::move(promise));
        sync::ApiRuntime* runtime = runtime_of();
        // A refused job (the run time is stopping) yields no icon.
        if (runtime == nullptr ||
            !fetch_site_icon(*runtime, site, client, [result](std::optional<vault::SiteIcon> icon) {
                result->set_value(std::move(icon));
            })) {
            result->set_value(std::nullopt);
        }
        return std::move(future);
    };
}

// Without an account service or a client nothing is installed; `fetcher_of` then gives null and
// the other entry points do nothing.
void install_icon_fetcher(AppContext& context) {
    std::shared_ptr<sync::AccountService> service = account_service(context.globals());
    if (!service) {
        return;
    }
    auto client = IconClient::create(public_addresses_only());
    if (!client) {
        return;
    }
    std::shared_ptr<const IconClient> shared = std::move(*client);
    FetchIcon fetch_icon = fetch_on_runtime(
        [weak = std::weak_ptr(service)]() -> sync::ApiRuntime* {
            // The service outlives every task of the program; a gone one yields no icon.
            const std::shared_ptr<sync::AccountService> running = weak.lock();
            return running ? &running->runtime() : nullptr;
        },
        shared);
    install_fetcher(
        context, std::move(shared), std::move(fetch_icon),
        [](const vault::SiteIcon& icon) { return command::form::site_display_name(icon); });
}

}  // namespace vorlamen::icons
