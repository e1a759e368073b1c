// The application of a round's outcome, the pending count it shows and the invitations refresh.

#include <string>
#include <utility>

#include "delivered_task.h"
#include "platform/log.h"
#include "sync/spaces/sync_task.h"
#include "vault/store/pending.h"

namespace vorlamen::sync {
namespace {

// Offline is tested first and a revoked device next, so neither reaches the log. Every other error
// is logged and becomes Failed, including one that carries no server code, for which the pointer
// is null.
SyncOutcome failure_outcome(const AccountErrorKind& error) {
    if (error.is<AccountErrorKind::Offline>()) {
        return SyncOutcome::Offline;
    }
    if (const std::string* code = error.server_code();
        code != nullptr && *code == "device_revoked") {
        return SyncOutcome::DeviceRevoked;
    }
    platform::log_failure("sync failed", error.debug());
    return SyncOutcome::Failed;
}

void show_figures(SyncHooks& hooks, SyncFigures figures) {
    // Equal figures end here, so the setter runs only for a real difference.
    if (hooks.figures() != figures) {
        hooks.set_figures(std::move(figures));
    }
}

// A round that applied changes no signal announced, though the channel was live: reported once.
void report_unsignalled_round(const SyncReport& report, const SyncRoundStart& start,
                              SyncHooks& hooks) {
    if (report.applied == 0 || start.asked_by_signal || !start.signals_live_since) {
        return;
    }
    // The cast drops the fraction: a channel live for 9.9 seconds counts as 9. A count equal to
    // the grace passes the test below.
    const auto live =
        std::chrono::duration_cast<std::chrono::seconds>(start.started - *start.signals_live_since);
    if (live < unsignalled_changes_grace || hooks.unsignalled_round_reported()) {
        return;
    }
    hooks.mark_unsignalled_round_reported();
    hooks.report_message(unsignalled_changes_message, std::to_string(report.applied) + " changes");
}

void apply_failure(const AccountErrorKind& error, const std::shared_ptr<SharedVault>& vault,
                   SyncHooks& hooks) {
    // Counted before anything is changed: with no vault, or one that cannot be locked, the failure
    // is neither classified nor logged and the hooks keep their state.
    const std::optional<std::uint64_t> pending = pending_change_count(vault);
    if (!pending) {
        return;
    }
    const SyncOutcome outcome = failure_outcome(error);
    hooks.mark_backup_state_filled();
    if (hooks.update_sync_state(outcome)) {
        // Starts from the figures already shown and replaces only the pending count, so the time
        // and recovery values of the last successful round stay visible.
        SyncFigures figures = hooks.figures();
        figures.pending = *pending;
        show_figures(hooks, std::move(figures));
    }
}

void apply_success(const SyncReport& report, const std::shared_ptr<SharedVault>& vault,
                   const SyncRoundStart& start, SyncHooks& hooks, const SyncClocks& clocks) {
    // Comes before the vault check, so the report goes out even when the pending count cannot be
    // read and the rest is skipped.
    report_unsignalled_round(report, start, hooks);
    const std::optional<std::uint64_t> pending = pending_change_count(vault);
    if (!pending) {
        return;
    }
    const Invites* invites = hooks.invites();
    if (invites == nullptr || !invites->loaded || report.circles_changed ||
        report.invitations_changed) {
        hooks.refresh_invites();
    }
    // Failed entries are only logged; the round still counts as Synced.
    if (report.failed != 0) {
        platform::log_failure("sync", to_text(report));
    }
    // A false answer leaves the figures alone, but the backup and settings refreshes below run
    // either way.
    if (hooks.update_sync_state(SyncOutcome::Synced)) {
        show_figures(hooks,
                     SyncFigures{*pending, platform::now_millis(*clocks.clock), report.recovery});
    }
    hooks.refresh_backup_state(report.backup);
    hooks.refresh_settings_stores(SettingsRefresh{report.applied != 0, report.devices_changed,
                                                  report.account_changed, report.circles_changed,
                                                  report.people_changed});
}

}  // namespace

// Nothing means the vault is absent or could not be locked, and callers then stop. A count that
// fails under the lock gives 0 instead, so the round is still applied.
std::optional<std::uint64_t> pending_change_count(const std::shared_ptr<SharedVault>& vault) {
    if (!vault) {
        return std::nullopt;
    }
    auto guard = vault->lock();
    if (!guard) {
        return std::nullopt;
    }
    auto count = vault::count_pending(guard->store());
    return count ? *count : 0;
}

void apply_sync_result(const std::expected<SyncReport, AccountErrorKind>& result,
                       const std::shared_ptr<SharedVault>& vault, const SyncRoundStart& start,
                       SyncHooks& hooks, const SyncClocks& clocks) {
    if (result) {
        apply_success(*result, vault, start, hooks, clocks);
    } else {
        apply_failure(result.error(), vault, hooks);
    }
    // Reached after success and failure alike, even when the apply step returned early, so each
    // delivered round is closed. A true answer starts another one at once.
    if (hooks.end_round(clocks.monotonic->now())) {
        hooks.sync_now();
    }
}

void refresh_invites(const Accounts& accounts, const std::shared_ptr<SyncHooks>& hooks) {
    Invites* invites = hooks ? hooks->invites() : nullptr;
    if (invites == nullptr || !accounts) {
        return;
    }
    std::shared_ptr<SharedVault> vault = hooks->open_vault();
    // The order matters: the read is marked as started only once there is a vault to read with.
    if (!vault || !start_invites_read(*invites)) {
        return;
    }
    // The closures hold their own copy, since the reference parameter may be gone when they run.
    const Accounts service = accounts;
    detail::start_delivered(
        service,
        [service, vault] {
            return authorized(*service, [&](ApiClient client, const ServerSession& session) {
                return list_invitations(client, session, *vault);
            });
        },
        [service, hooks](std::expected<std::vector<SpaceInvitation>, AccountErrorKind> result) {
            // Looked up again because the record may have gone or been replaced during the
            // request.
            Invites* now = hooks->invites();
            if (now == nullptr) {
                return;
            }
            // Worked out before finish_invites_read receives the record and the moved result. A
            // failed read announces no change.
            const bool changed = now->refreshing && result.has_value();
            const bool again = finish_invites_read(*now, std::move(result));
            if (changed) {
                hooks->invites_changed();
            }
            if (again) {
                // Goes through every check again, so a vault closed meanwhile ends the chain.
                refresh_invites(service, hooks);
            }
        });
}

}  // namespace vorlamen::sync
