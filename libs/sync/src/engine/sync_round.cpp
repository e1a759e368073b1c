/*
 * Runs one sync round: pending local changes are pushed, the server's answer is read, what it
 * brought is applied, and backup invitations are checked last. One SyncReport is handed through
 * the steps and gathers their counts, but the first error returned by a step ends the round and
 * replaces the report. The vault lock is taken for short stretches inside the round, while the
 * round hold taken in engine_sync spans all of it.
 */
#include "sync/engine/sync_round.h"

#include <cstdint>
#include <optional>
#include <utility>

#include "sync/engine/server_apply.h"
#include "sync/engine/sync_pull.h"
#include "sync/engine/sync_push.h"
#include "vault/store/pending.h"
#include "vault/store/people_rows.h"

namespace vorlamen::sync {
namespace {

// The number of pending changes, read in the same snapshot that found nothing to apply; nothing
// when something waits to be applied or the store is locked.
std::expected<std::optional<std::uint64_t>, ClientError> idle_pending(SharedVault& vault) {
    auto guard = vault.lock();
    if (!guard) {
        return std::unexpected(std::move(guard.error()));
    }
    vault::VaultStore& store = guard->store();
    // The idle check and the count below share this read transaction, so the count belongs to the
    // same state of the store that was found idle.
    auto snapshot = store.read_transaction();
    if (!snapshot) {
        return std::unexpected(ClientError(std::move(snapshot.error())));
    }
    auto idle = nothing_to_apply(store);
    if (!idle) {
        return std::unexpected(std::move(idle.error()));
    }
    // An empty optional is not a count of zero: it sends the caller on to the full passes, while a
    // contained 0 ends the round with nothing pending.
    if (!*idle) {
        return std::optional<std::uint64_t>{};
    }
    auto pending = vault::count_pending(store);
    if (!pending) {
        return std::unexpected(ClientError(std::move(pending.error())));
    }
    if (auto ended = snapshot->commit(); !ended) {
        return std::unexpected(ClientError(std::move(ended.error())));
    }
    return std::optional<std::uint64_t>(*pending);
}

std::expected<SyncReport, ClientError> run_round(SharedVault& vault, const ApiClient& client,
                                                 const ServerSession& session,
                                                 std::stop_token cancel,
                                                 const SyncSettings& settings) {
    SyncReport report;
    // This is a view into session.token, so the session must stay alive and unchanged until the
    // round returns.
    const std::string_view token = session.token.view();
    // A locked store makes this step succeed without pushing anything. Changes the server refuses,
    // for example with a 403, are counted in report.failed and the round goes on; a 401 or a
    // network error ends it here.
    if (auto pushed =
            push_changes(vault, PushContext{client, token, cancel, session.identity_epoch}, report);
        !pushed) {
        return std::unexpected(std::move(pushed.error()));
    }
    auto backup = parse_sync_answer(vault, client, token, report, cancel);
    if (!backup) {
        return std::unexpected(std::move(backup.error()));
    }
    // Most rounds bring nothing: one snapshot then says so and counts what waits, where the
    // passes below would each take the store's file lock again.
    if (!*backup) {
        // The shortcut is tried only without a backup, since one that did arrive must still be
        // checked even when there is nothing to apply.
        auto idle = idle_pending(vault);
        if (!idle) {
            return std::unexpected(std::move(idle.error()));
        }
        // `*idle` asks whether a count is present and `**idle` is the count itself, so an idle
        // store with 0 pending changes also returns here.
        if (*idle) {
            report.pending = **idle;
            return report;
        }
    }
    if (auto applied = apply_server_changes(vault, report, settings.apply_batch_rows, cancel);
        !applied) {
        return std::unexpected(std::move(applied.error()));
    }
    auto checked = check_backup_invitations(vault, *backup);
    if (!checked) {
        return std::unexpected(std::move(checked.error()));
    }
    report.backup = std::move(*checked);
    // check_backup_invitations takes the vault lock for itself and has let go of it by now.
    // Counting last makes `pending` reflect the store after both the push and the apply, and
    // reading `locked` under the same guard keeps the two consistent.
    auto guard = vault.lock();
    if (!guard) {
        return std::unexpected(std::move(guard.error()));
    }
    auto pending = vault::count_pending(guard->store());
    if (!pending) {
        return std::unexpected(ClientError(std::move(pending.error())));
    }
    report.pending = *pending;
    report.locked = !guard->store().is_unlocked();
    return report;
}

}  // namespace

std::expected<SyncReport, ClientError> engine_sync(SharedVault& vault, const ApiClient& client,
                                                   const ServerSession& session,
                                                   std::stop_token cancel,
                                                   const SyncSettings& settings) {
    // Interleaved rounds would push one change twice and race the merges; a waiter runs a full
    // round of its own afterwards, so it sees the server after its caller's request.
    const auto round = vault.hold_round();
    return run_round(vault, client, session, std::move(cancel), settings);
}

// An absent backup stays absent, which differs from a present one whose lists end up empty.
// Entries that do not verify are left out instead of failing the call: three invitations of which
// one fails give a result with two. Only a failure to lock the vault or to read the stored rows is
// returned as an error.
std::expected<std::optional<Backup>, ClientError> check_backup_invitations(
    SharedVault& vault, const std::optional<BackupJson>& backup) {
    if (!backup) {
        return std::optional<Backup>{};
    }
    auto guard = vault.lock();
    if (!guard) {
        return std::unexpected(std::move(guard.error()));
    }
    vault::VaultStore& store = guard->store();
    auto rows = vault::list_backup_invitations(store);
    if (!rows) {
        return std::unexpected(ClientError(std::move(rows.error())));
    }
    // A reference, not a copy: it is used only while `guard` is held.
    const vault::AccountRow& own = store.account();
    Backup result;
    for (const BackupInvitationJson& invitation : backup->invitations) {
        if (auto verified =
                verify_backup_invitations(*rows, own.id, own.signing_public_key, invitation)) {
            result.invitations.push_back(std::move(*verified));
        }
    }
    for (const KeepingJson& keeping : backup->keeping) {
        auto person = verify_identity(keeping.from);
        if (!person || person->deleted) {
            continue;
        }
        // Only whether agreed_at is present is kept, not its value.
        result.keeping.push_back(
            KeptBackup{std::move(*person), keeping.agreed_at.has_value(), keeping.id});
    }
    return std::optional<Backup>(std::move(result));
}

}  // namespace vorlamen::sync
