/*
 * Pushes one named record to the server and settles the answer, in at most
 * max_record_push_attempts rounds. A round prepares an Attempt under the vault lock, lets go of
 * the lock for the request, and takes it again to store what came back. An accepted record becomes
 * the stored server copy and its pending mark is cleared. A refused one is merged with the local
 * state, and the next round sends the result on top of the newer version. The Attempt carries the
 * base version, base items and generation across the unlocked stretch.
 */
#include "sync/engine/record_push.h"

#include <string>
#include <utility>

#include "push_conflict.h"
#include "sync/client/answer.h"
#include "sync/client/api_records.h"
#include "sync/client/record_reader.h"
#include "sync/engine/named_records.h"
#include "sync/records/record_items.h"
#include "vault/crypto/item_crypto.h"
#include "vault/store/items.h"
#include "vault/store/pending.h"
#include "vault/store/server_rows.h"

namespace vorlamen::sync {
namespace detail {
namespace {

const FieldSpec record_response_fields[] = {
    record_field<&RecordResponse::record>("record", record_json_spec, required),
};
const RecordSpec record_response_spec{"struct RecordResponse", record_response_fields};

}  // namespace
}  // namespace detail

namespace {

using Json = nlohmann::ordered_json;

// What one attempt sends, prepared under the vault lock.
struct Attempt {
    std::int64_t generation = 0;
    // Stays 0 when no server copy is stored, so a first push sends baseVersion 0 and version 1.
    std::uint64_t base_version = 0;
    // Items of the stored server copy, the common ancestor for the merge if the server refuses.
    // Empty without a stored copy or when that copy can't be read.
    RecordItems base;
    vault::Bytes sealed;
};

ClientError vault_error(vault::VaultError error) {
    return ClientError(std::move(error));
}

// The map this device pushes for `name`: what its local state implies, plus, for the item flags,
// the entries of `stored` (its copy of the server's record) for ids it holds no item of. Those
// are marks another device set on items not pulled here yet; dropping them would remove them
// for every device.
std::expected<RecordItems, vault::VaultError> local_record(vault::VaultStore& store,
                                                           std::string_view name,
                                                           const RecordItems& stored) {
    auto local = build_named_record(store, name);
    if (!local || (name != "favorites" && name != "archived")) {
        return local;
    }
    // Example for favorites: stored holds a, b and c, and the local map holds a. If b's item is
    // here without the mark and c's item isn't here, b stays out and c is carried over, giving a
    // and c.
    for (const auto& [id, value] : stored) {
        if (local->contains(id)) {
            continue;
        }
        auto item = vault::read_item(store, vault::ItemId(id));
        if (item) {
            continue;  // this device's own change: the mark was cleared here
        }
        // Another read error says nothing about whether the item is here, so it ends the build
        // instead of dropping the mark or bringing back one cleared here.
        if (item.error().kind() != vault::VaultErrorKind::ItemNotFound) {
            return std::unexpected(std::move(item.error()));
        }
        local->emplace(id, value);
    }
    return local;
}

// None when there is nothing to send any more.
std::expected<std::optional<Attempt>, ClientError> prepare_attempt(vault::VaultStore& store,
                                                                   std::string_view name) {
    auto pending = vault::find_pending(store, vault::PendingChange::for_record(std::string(name)));
    if (!pending) {
        return std::unexpected(vault_error(std::move(pending.error())));
    }
    if (!*pending) {
        return std::nullopt;
    }
    Attempt attempt;
    attempt.generation = (*pending)->generation;
    auto keyset = store.keyset();
    if (!keyset) {
        return std::unexpected(vault_error(std::move(keyset.error())));
    }
    auto stored = vault::read_server_record(store, name);
    if (!stored) {
        return std::unexpected(vault_error(std::move(stored.error())));
    }
    if (*stored) {
        attempt.base_version = (*stored)->version;
        attempt.base =
            read_record_items_or_empty(**keyset, store.account().id, sealed_record(**stored));
    }
    auto local = local_record(store, name, attempt.base);
    if (!local) {
        return std::unexpected(vault_error(std::move(local.error())));
    }
    // Without a stored copy the base is empty too, and an empty local map would look as if it had
    // already been sent. This check lets it go out as version 1 instead.
    if (*stored) {
        // The local state already matches the server copy, for example after a mark was set and
        // unset again, so the pending mark goes and nothing is sent.
        if (same_record_items(*local, attempt.base)) {
            auto cleared = vault::clear_pending_at_generation(
                store, vault::PendingChange::for_record(std::string(name)), attempt.generation);
            if (!cleared) {
                return std::unexpected(vault_error(std::move(cleared.error())));
            }
            return std::nullopt;
        }
    }
    const vault::SecretString text = write_record_items(*local);
    // The version goes into the seal and must equal the one in the request body. With a stored
    // version 7, the map is sealed and sent as version 8.
    auto sealed = vault::seal_record(**keyset, store.account().id, name, attempt.base_version + 1,
                                     text.bytes());
    if (!sealed) {
        return std::unexpected(vault_error(std::move(sealed.error())));
    }
    attempt.sealed = std::move(*sealed);
    return attempt;
}

std::expected<void, ClientError> keep_accepted(vault::VaultStore& store, std::string_view name,
                                               const RecordJson& record, std::int64_t generation) {
    auto transaction = store.transaction();
    if (!transaction) {
        return std::unexpected(vault_error(std::move(transaction.error())));
    }
    if (auto stored = vault::upsert_server_record(
            store, {record.name, record.version, record.ciphertext}, true);
        !stored) {
        return std::unexpected(vault_error(std::move(stored.error())));
    }
    // The vault was unlocked during the request, so another change may have been queued that the
    // sent map lacks. Clearing by the attempt's generation is meant for the change that was sent.
    if (auto cleared = vault::clear_pending_at_generation(
            store, vault::PendingChange::for_record(std::string(name)), generation);
        !cleared) {
        return std::unexpected(vault_error(std::move(cleared.error())));
    }
    if (auto committed = transaction->commit(); !committed) {
        return std::unexpected(vault_error(std::move(committed.error())));
    }
    return {};
}

// The server holds a newer version: merge it with this device's, apply and keep it.
std::expected<void, ClientError> merge_refused(vault::VaultStore& store, std::string_view name,
                                               const Attempt& attempt, const RecordJson& record,
                                               SyncReport& report) {
    ++report.conflicts;
    // A refusal has to carry this record at a version above the base: with base 7, version 8 is
    // merged and version 7 is rejected. The base therefore rises with each merge.
    if (record.name != name || record.version <= attempt.base_version) {
        return std::unexpected(ClientError::InvalidResponse{});
    }
    auto keyset = store.keyset();
    if (!keyset) {
        return std::unexpected(vault_error(std::move(keyset.error())));
    }
    RecordItems server;
    // For this name an unreadable server copy ends the push before anything is written. For the
    // others it counts as an empty map and the merge goes on.
    if (name == "backup-invitations") {
        auto strict = read_record_items(**keyset, store.account().id, sealed_record(record));
        if (!strict) {
            return std::unexpected(ClientError::InvalidResponse{});
        }
        server = std::move(*strict);
    } else {
        server = read_record_items_or_empty(**keyset, store.account().id, sealed_record(record));
    }
    // Built again, since the vault was unlocked during the request and the local state may have
    // changed since the attempt was prepared.
    auto local = local_record(store, name, attempt.base);
    if (!local) {
        return std::unexpected(vault_error(std::move(local.error())));
    }
    const RecordItems merged = merge_record_versions(attempt.base, *local, server);

    auto transaction = store.transaction();
    if (!transaction) {
        return std::unexpected(vault_error(std::move(transaction.error())));
    }
    const vault::PendingChange change = vault::PendingChange::for_record(std::string(name));
    // A step runs only if the one before it succeeded, and the first error travels on into
    // settled, where it is checked once. Returning there skips the commit, so the three changes
    // take effect together.
    auto applied = apply_record(store, name, merged);
    auto stored = applied ? vault::upsert_server_record(
                                store, {record.name, record.version, record.ciphertext}, true)
                          : std::move(applied);
    // If the merge equals the server's map, this device has nothing to add, and the next round
    // finds no mark and returns false. Otherwise the change is queued for the next round: with
    // server version 9 just stored, that one sends baseVersion 9 and version 10.
    auto settled = !stored ? std::move(stored)
                   : same_record_items(merged, server)
                       ? vault::clear_pending(store, change)
                       : vault::queue_pending_change(store.conn(), change);
    if (!settled) {
        return std::unexpected(vault_error(std::move(settled.error())));
    }
    if (auto committed = transaction->commit(); !committed) {
        return std::unexpected(vault_error(std::move(committed.error())));
    }
    return {};
}

std::expected<SharedVault::Guard, ClientError> lock(SharedVault& vault) {
    return vault.lock();
}

}  // namespace

std::expected<RecordResponse, vault::ReadError> read_record_response(std::string_view text) {
    return detail::read_record<RecordResponse>(text, detail::record_response_spec);
}

// True only when the server accepted a push and its answer was stored. False covers a name that
// can't be merged, nothing left to send, and a refusal in every round; after the last refusal the
// merge is kept locally.
std::expected<bool, ClientError> push_record_change(SharedVault& vault, const PushContext& context,
                                                    SyncReport& report, std::string_view name) {
    if (!is_mergeable_record(name)) {
        auto guard = lock(vault);
        if (!guard) {
            return std::unexpected(std::move(guard.error()));
        }
        if (auto cleared = vault::clear_pending(
                guard->store(), vault::PendingChange::for_record(std::string(name)));
            !cleared) {
            return std::unexpected(vault_error(std::move(cleared.error())));
        }
        return false;
    }
    for (int attempt_number = 0; attempt_number < max_record_push_attempts; ++attempt_number) {
        std::optional<Attempt> attempt;
        {
            // The guard ends with this inner block, so the vault is free during the network call.
            // The attempt is moved out because it is needed afterwards.
            auto guard = lock(vault);
            if (!guard) {
                return std::unexpected(std::move(guard.error()));
            }
            auto prepared = prepare_attempt(guard->store(), name);
            if (!prepared) {
                return std::unexpected(std::move(prepared.error()));
            }
            if (!*prepared) {
                return false;
            }
            attempt = std::move(**prepared);
        }

        auto request = context.client.authorized_request(
            Method::Put, "v1/records/" + std::string(name), context.token);
        if (!request) {
            return std::unexpected(std::move(request.error()));
        }
        Json body = Json::object();
        body["baseVersion"] = attempt->base_version;
        body["version"] = attempt->base_version + 1;
        body["ciphertext"] = base64_json_value(attempt->sealed);
        request->json_body(body).allow_large_conflict();
        auto answer = context.client.transport().perform(*request, context.cancel);
        if (!answer) {
            return std::unexpected(std::move(answer.error()));
        }

        if (detail::is_success(answer->status)) {
            // A 204 has no body, and an answer over the cap isn't parsed, so there is no record to
            // store and the pending mark stays.
            if (answer->status == 204 || answer->over_cap) {
                return std::unexpected(ClientError::InvalidResponse{});
            }
            auto accepted = read_record_response(detail::body_text(*answer));
            if (!accepted) {
                return std::unexpected(ClientError::InvalidResponse{});
            }
            auto guard = lock(vault);
            if (!guard) {
                return std::unexpected(std::move(guard.error()));
            }
            if (auto kept =
                    keep_accepted(guard->store(), name, accepted->record, attempt->generation);
                !kept) {
                return std::unexpected(std::move(kept.error()));
            }
            return true;
        }
        // Every status outside success comes through here. A conflict without the server's record
        // leaves nothing to merge with, so it ends the push.
        auto conflict = detail::read_push_conflict(*answer);
        if (!conflict) {
            return std::unexpected(std::move(conflict.error()));
        }
        if (!conflict->record) {
            return std::unexpected(ClientError::InvalidResponse{});
        }
        auto guard = lock(vault);
        if (!guard) {
            return std::unexpected(std::move(guard.error()));
        }
        if (auto merged = merge_refused(guard->store(), name, *attempt, *conflict->record, report);
            !merged) {
            return std::unexpected(std::move(merged.error()));
        }
    }
    return false;
}

}  // namespace vorlamen::sync
