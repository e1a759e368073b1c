/*
 * Sets up the globals that the backup code works on and ties their refreshing to the session and
 * to sync. Each value is put in place empty before its loader is first called, so a loader finds
 * something to fill. The observers and hooks then keep the values up to date.
 */
#include "session/backup/install.h"

#include <utility>

#include "session/backup/account_items.h"
#include "session/backup/backup_state.h"
#include "session/backup/keeper_tasks.h"
#include "session/session.h"
#include "session/sync/sync_state.h"

namespace vorlamen::backup {

void install_backup_state(framework::AppContext& context, KeeperSteps steps) {
    context.globals().set(std::move(steps));
    set_backup_state(context, empty_backup_state());
    // The observer is detached, so it stays registered without a handle and `context` has to
    // outlive it.
    context.globals()
        .observe<Session>([&context](const Session&) { read_account_items(context); })
        .detach();
    read_account_items(context);

    people::set_people(context, std::nullopt);
    context.globals()
        .observe<Session>([&context](const Session&) { people::load_people(context); })
        .detach();
    people::load_people(context);

    context.globals().set(syncing::BackupHooks{
        .refresh =
            [](framework::AppContext& ctx, const std::optional<sync::Backup>& backup) {
                refresh_backup_state(ctx, backup);
            },
        .reset =
            [](framework::AppContext& ctx) {
                // Reset only replaces a `State` that is already installed; it never creates one.
                if (find_backup_state(ctx) != nullptr) {
                    set_backup_state(ctx, empty_backup_state());
                }
            },
    });
}

}  // namespace vorlamen::backup
