/*
 * Fetches an item's versions, makes sure their signers are known locally, then hands them to
 * open_fetched_versions. The order matters, as a version whose signer is not in the store is
 * dropped without an error.
 */
#include "sync/sharing/item_history.h"

#include <set>
#include <utility>

#include "sync/records/item_versions.h"
#include "sync/records/people.h"
#include "sync/sharing/fetched_versions.h"

namespace vorlamen::sync {

std::expected<std::vector<ItemVersion>, ClientError> open_item_versions(
    const ApiClient& client, std::string_view token, SharedVault& vault,
    const vault::ItemId& item_id, std::stop_token cancel) {
    auto versions = fetch_item_versions(client, token, item_id, cancel);
    if (!versions) {
        return std::unexpected(std::move(versions.error()));
    }
    // Picks signers by the same rule as open_version, and the set holds each id once however many
    // versions that person signed.
    std::set<vault::IdBytes> signer_ids;
    for (const VersionJson& version : *versions) {
        signer_ids.insert(version.signed_by.value_or(version.author_id));
    }
    if (auto learned = fetch_unknown_people(vault, client, token, signer_ids, std::move(cancel));
        !learned) {
        return std::unexpected(std::move(learned.error()));
    }
    return open_fetched_versions(vault, item_id, *versions);
}

std::expected<std::vector<ItemVersion>, AccountErrorKind> item_versions(
    AccountService& service, std::shared_ptr<SharedVault> vault, const vault::ItemId& item_id) {
    // The by-value shared_ptr keeps the vault alive while authorized runs the lambda.
    return authorized(service, [&](ApiClient client, const ServerSession& session) {
        return open_item_versions(client, session.token.view(), *vault, item_id);
    });
}

}  // namespace vorlamen::sync
