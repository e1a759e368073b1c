#pragma once

// When updates are looked for and applied: the loop that checks every six hours and restarts
// into a ready update once nobody is using the program, and the check that walks one update
// from the feeds through the download to the phase Ready.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

#include "framework/app_context.h"
#include "sync/account/account_service.h"
#include "updates/package/download.h"
#include "updates/package/release_feed.h"

namespace vorlamen {

inline constexpr std::chrono::seconds update_tick{60};
inline constexpr std::chrono::seconds first_check_after{89};
inline constexpr std::chrono::seconds check_interval{21599};

// What the checks read and how a ready update is started; installed by `update_loop`.
struct UpdateSettings {
    updates::UpdateSource source;
    updates::DownloadLimits limits;
    std::function<void(framework::AppContext&, bool start_hidden)> restart;
};

// Installs `settings` and, every `update_tick` on the context's scheduler for the whole run:
// in Idle, UpToDate or Failed, checks (`check_for_updates`) when automatic updates are on and
// more than `first_check_after` has passed since the loop started (before the first check) or
// more than `check_interval` since the last; in Ready, restarts hidden once the vault is locked
// and no window of the program shows. Main thread.
void update_loop(framework::AppContext& context, UpdateSettings settings);

// Starts one check when the phase is Idle, UpToDate or Failed, the program's folder is known and
// the account service and `UpdateSettings` are there; returns at once. Main thread.
void check_for_updates(framework::AppContext& context);

// One check, from the phase Checking: the feeds (with the beta channel when `beta`), then the
// download, its verification and the installation into `app_folder`, each on the account
// service's blocking pool, with the phase moved on the main thread as each ends. Failures log
// "vorlamen: update check failed: " or "vorlamen: update failed: " + the text and end in Failed;
// work the run time dropped ends in Failed without a line. Main thread.
void update_check_task(framework::AppContext& context,
                       std::shared_ptr<sync::AccountService> service,
                       std::filesystem::path app_folder, bool beta);

// Applies `fail` to the phase and notifies when it moved. Main thread.
void fail_update(framework::AppContext& context);

// What the application takes from the updates: the loop to start (with the build's feed and
// key) and the check and restart entries its menus and the settings window call.
struct UpdateHooks {
    std::function<void(framework::AppContext&)> update_loop;
    std::function<void(framework::AppContext&)> check_for_updates;
    std::function<void(framework::AppContext&, bool start_hidden)> restart_into_update;
};

// The hooks of this build's updates.
[[nodiscard]] UpdateHooks update_hooks();

}  // namespace vorlamen
