/*
 * Pushes pending item changes to the server and records what comes back. push_item_content sends a
 * prepared request and sorts the reply into accepted or conflict, leaving the vault untouched.
 * push_trash_or_restore works from a pending entry instead: it looks up the server row, sends the
 * request, then hands the answer to keep_answer, which verifies it and stores it. The vault is
 * locked for the lookup and locked again for the result, with the network call between the two
 * guards.
 */
#include "sync/engine/item_push.h"

#include <string>
#include <utility>

#include "push_conflict.h"
#include "sync/client/answer.h"
#include "sync/keys/pushed_items.h"
#include "sync/records/identities.h"
#include "sync/records/item_json.h"
#include "sync/records/sync_records.h"
#include "vault/store/server_rows.h"

namespace vorlamen::sync {
namespace {

ClientError vault_failure(vault::VaultError error) {
    return ClientError(std::move(error));
}

// Stores the server's answer to a pushed change and drops the pending entry. The checks on
// signers, version and item id come before the transaction opens, so a bad answer writes nothing
// here.
std::expected<void, ClientError> keep_answer(vault::VaultStore& store,
                                             const vault::PendingEntry& change,
                                             const ItemJson& answer) {
    auto signers = load_signer_keys(store, {answer.author_id, answer.access.granted_by});
    if (!signers) {
        return std::unexpected(std::move(signers.error()));
    }
    auto row = check_server_item_version(answer, *signers, store.account().id);
    if (!row) {
        return std::unexpected(std::move(row.error()));
    }
    // A validly signed answer about a different item would otherwise overwrite that item's row and
    // still clear this change.
    if (row->id != change.change.item) {
        return std::unexpected(ClientError::InvalidResponse{});
    }
    // The new row and the cleared pending entry belong in one commit. With the row alone, the
    // change would stay queued although the server has already taken it.
    auto transaction = store.transaction();
    if (!transaction) {
        return std::unexpected(vault_failure(std::move(transaction.error())));
    }
    auto old = vault::read_server_item(store, row->id);
    auto was_applied = vault::server_item_applied(store, row->id);
    if (!old || !was_applied) {
        return std::unexpected(vault_failure(std::move(!old ? old.error() : was_applied.error())));
    }
    // The applied mark survives only when the stored row was applied and has the same version. If
    // version 4 was applied and the answer carries 5, the new row is stored as not applied.
    const bool applied = old->has_value() && *was_applied && (*old)->version == row->version;
    if (auto stored = vault::upsert_server_item(store, *row, applied); !stored) {
        return std::unexpected(vault_failure(std::move(stored.error())));
    }
    // Passes the generation that came with the pushed entry, unlike the 404 path below, which
    // clears without one.
    if (auto cleared = vault::clear_pending_at_generation(store, change.change, change.generation);
        !cleared) {
        return std::unexpected(vault_failure(std::move(cleared.error())));
    }
    if (auto committed = transaction->commit(); !committed) {
        return std::unexpected(vault_failure(std::move(committed.error())));
    }
    return {};
}

}  // namespace

std::expected<PushAnswer, ClientError> push_item_content(const ApiClient& client,
                                                         const Request& request,
                                                         std::stop_token cancel) {
    auto answer = client.transport().perform(request, cancel);
    if (!answer) {
        return std::unexpected(std::move(answer.error()));
    }
    if (detail::is_success(answer->status)) {
        // A 204 has no body to read an item from, and an over-cap body is refused before parsing.
        if (answer->status == 204 || answer->over_cap) {
            return std::unexpected(ClientError::InvalidResponse{});
        }
        auto accepted = read_item_response(detail::body_text(*answer));
        if (!accepted) {
            return std::unexpected(ClientError::InvalidResponse{});
        }
        return PushAnswer{PushAnswer::Accepted{std::move(accepted->item)}};
    }
    // Every non-success status lands here; anything but a recognised 409 comes back as an error
    // rather than a Conflict.
    auto conflict = detail::read_push_conflict(*answer);
    if (!conflict) {
        return std::unexpected(std::move(conflict.error()));
    }
    return PushAnswer{PushAnswer::Conflict{std::move(conflict->item)}};
}

// Returns true when the server's answer was stored, and false when there was nothing to change on
// the server: no server row locally, or a 404.
std::expected<bool, ClientError> push_trash_or_restore(SharedVault& vault,
                                                       const PushContext& context,
                                                       const vault::PendingEntry& change) {
    const vault::ItemId& id = change.change.item;
    {
        // The inner block ends this guard before the request goes out, so the vault isn't held
        // during network traffic.
        auto guard = vault.lock();
        if (!guard) {
            return std::unexpected(std::move(guard.error()));
        }
        auto server = vault::read_server_item(guard->store(), id);
        if (!server) {
            return std::unexpected(vault_failure(std::move(server.error())));
        }
        if (!server->has_value()) {
            return false;
        }
    }
    const bool trash = change.change.kind == vault::PendingChange::Kind::Trash;
    // Trash becomes DELETE v1/items/<id>; any other kind is sent as POST v1/items/<id>/restore, so
    // callers must pass no other kinds of change.
    const std::string path = "v1/items/" + id.to_string() + (trash ? "" : "/restore");
    auto request = context.client.authorized_request(trash ? Method::Delete : Method::Post, path,
                                                     context.token);
    if (!request) {
        return std::unexpected(std::move(request.error()));
    }
    if (!trash) {
        request->json_body(nlohmann::ordered_json::object());
    }
    auto answer = send_for_item(context.client, *request, context.cancel);
    if (!answer) {
        // get_if yields null for errors that aren't API answers, so transport failures and
        // statuses other than 404 go to the caller with the change still pending.
        const auto* api = answer.error().get_if<ClientError::Api>();
        if (api == nullptr || api->status != 404) {
            return std::unexpected(std::move(answer.error()));
        }
        auto guard = vault.lock();
        if (!guard) {
            return std::unexpected(std::move(guard.error()));
        }
        // The server no longer knows the item, so the change can't succeed later and is dropped
        // instead of being retried.
        if (auto cleared = vault::clear_pending(guard->store(), change.change); !cleared) {
            return std::unexpected(vault_failure(std::move(cleared.error())));
        }
        return false;
    }
    auto guard = vault.lock();
    if (!guard) {
        return std::unexpected(std::move(guard.error()));
    }
    if (auto kept = keep_answer(guard->store(), change, *answer); !kept) {
        return std::unexpected(std::move(kept.error()));
    }
    return true;
}

namespace detail {

// Accepts a 409 whose error is "item_exists" or "version_conflict". Other statuses go to
// failed_answer, and a body that is over the cap or isn't JSON gives InvalidResponse.
std::expected<ConflictJson, ClientError> read_push_conflict(const RawAnswer& answer) {
    if (answer.status != 409) {
        return std::unexpected(failed_answer(answer));
    }
    if (answer.over_cap) {
        return std::unexpected(ClientError::InvalidResponse{});
    }
    auto value = parse_api_json(body_text(answer));
    if (!value) {
        return std::unexpected(ClientError::InvalidResponse{});
    }
    auto conflict = read_conflict_json_value(*value);
    // Valid JSON without the conflict shape still keeps its 409 status, under the generic code
    // "conflict".
    if (!conflict) {
        return std::unexpected(ClientError::Api{409, "conflict"});
    }
    // Other 409 codes don't describe a competing item, so they are passed on as API errors with
    // the server's own code.
    if (conflict->error != "item_exists" && conflict->error != "version_conflict") {
        return std::unexpected(ClientError::Api{409, conflict->error});
    }
    return std::move(*conflict);
}

}  // namespace detail

}  // namespace vorlamen::sync
