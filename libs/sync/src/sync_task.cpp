// The account service's round: the sync round, then the key upkeep its circle records ask for.

#include "sync/sync_task.h"

#include <utility>

#include "delivered_task.h"
#include "platform/log.h"
#include "sync/key_ring.h"
#include "sync/sync_round.h"

namespace vorlamen::sync {
namespace {

// The circle entries the upkeep walks, read under the vault's lock.
std::expected<CircleEntries, ClientError> upkeep_entries(SharedVault& vault) {
    auto guard = vault.lock();
    if (!guard) {
        return std::unexpected(std::move(guard.error()));
    }
    if (!guard->store().is_unlocked()) {
        return std::unexpected(ClientError::Closed{});
    }
    return load_circle_entries(guard->store());
}

// Failures here never change the round's outcome: the first that stops the upkeep is logged.
void key_upkeep(SharedVault& vault) {
    auto entries = upkeep_entries(vault);
    if (!entries) {
        platform::log_failure("rotating keys", entries.error().message());
    }
}

}  // namespace

std::expected<SyncReport, ClientError> sync_task(const ApiClient& client,
                                                 const ServerSession& session, SharedVault& vault,
                                                 AccountService& /*service*/) {
    auto report = engine_sync(vault, client, session);
    if (!report) {
        return std::unexpected(std::move(report.error()));
    }
    key_upkeep(vault);
    return report;
}

void handle_sync_result(const Accounts& accounts, std::shared_ptr<SharedVault> vault,
                        SyncRoundStart start, std::shared_ptr<SyncHooks> hooks, SyncClocks clocks) {
    const Accounts service = accounts;
    detail::start_delivered(
        service,
        [service, vault]() -> std::expected<SyncReport, AccountErrorKind> {
            if (!vault) {
                return std::unexpected(AccountErrorKind::Internal{});
            }
            return authorized(*service, [&](ApiClient client, const ServerSession& session) {
                return sync_task(client, session, *vault, *service);
            });
        },
        [vault, start, hooks, clocks](std::expected<SyncReport, AccountErrorKind> result) {
            apply_sync_result(result, vault, start, *hooks, clocks);
        });
}

}  // namespace vorlamen::sync
