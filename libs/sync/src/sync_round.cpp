/*
 * Both functions leave their arguments unused and answer with ClientError::Closed, so callers
 * always take their error path and never receive a report or a backup.
 */
#include "sync/sync_round.h"

namespace vorlamen::sync {

std::expected<SyncReport, ClientError> engine_sync(SharedVault& vault, const ApiClient& client,
                                                   const ServerSession& session,
                                                   std::stop_token cancel,
                                                   const SyncSettings& settings) {
    (void)vault;
    (void)client;
    (void)session;
    (void)cancel;
    (void)settings;
    // A caller that stops on this error, as sync_task does, never reaches its key upkeep.
    return std::unexpected(ClientError::Closed{});
}

std::expected<std::optional<Backup>, ClientError> check_backup_invitations(
    SharedVault& vault, const std::optional<BackupJson>& backup) {
    (void)vault;
    (void)backup;
    return std::unexpected(ClientError::Closed{});
}

}  // namespace vorlamen::sync
