/*
 * Checks the server's copy of an item after a push and writes it to the local store.
 * check_server_item_version turns the JSON into a row only after the item signature, the access
 * grant's signature and the field rules hold. check_pushed_item loads the signers' keys for it and
 * ties the result to the pending entry that was pushed. store_pushed_items then saves a batch in
 * one transaction, clearing conflicts and pending entries along with it. record_pushed_item runs
 * both steps for a single item. Checking comes first, so a refused item never reaches the store's
 * tables.
 */
#include "sync/keys/pushed_items.h"

#include <algorithm>
#include <utility>

#include "vault/crypto/hpke.h"
#include "vault/crypto/statements.h"
#include "vault/draft/draft_dates.h"
#include "vault/store/sql.h"

namespace vorlamen::sync {
namespace {

// The same error value serves each refused field, so a caller can't tell from it which check
// failed.
std::expected<vault::ServerItemRow, ClientError> invalid() {
    return std::unexpected(ClientError::InvalidResponse{});
}

// The size test must come before the copy: the target is a fixed array, and a longer input would
// be written past its end. A shorter one would leave zero bytes in the tail.
std::optional<vault::Signature> signature_of(const vault::Bytes& bytes) {
    if (bytes.size() != vault::signature_bytes) {
        return std::nullopt;
    }
    vault::Signature signature{};
    std::ranges::copy(bytes, signature.begin());
    return signature;
}

// Looks for a statement with the same signer, signature and transcript. All three must match: a
// known signature over other bytes says nothing about the fields just received. The transcript is
// therefore rebuilt from the response by the callers, not taken from the statement.
bool signed_here(std::span<const OwnStatement> own, vault::ByteView transcript,
                 const vault::PublicKey& signer, const vault::Signature& signature) {
    return std::ranges::any_of(own, [&](const OwnStatement& statement) {
        return statement.signer == signer && statement.signature == signature &&
               std::ranges::equal(statement.transcript, transcript);
    });
}

}  // namespace

std::optional<vault::ItemPermission> parse_permission(std::string_view text) noexcept {
    return vault::parse_item_permission(text);
}

// Builds the row in two passes: first it proves the item version and the grant, then it copies the
// remaining fields. The id, owner and grantee are filled in early, because the signed records are
// made from them or checked beside them. With an empty `own`, both signatures are verified in
// full.
std::expected<vault::ServerItemRow, ClientError> check_server_item_version(
    const ItemJson& item, const SignerKeys& signers, const vault::IdBytes& account_id,
    std::span<const OwnStatement> own) {
    vault::ServerItemRow row;
    if (item.owner.type == "user") {
        row.owner = {vault::ItemOwner::Kind::User, item.owner.id};
    } else if (item.owner.type == "space") {
        row.owner = {vault::ItemOwner::Kind::Space, item.owner.id};
    } else {
        return invalid();
    }
    const auto signature = signature_of(item.signature);
    const auto author = signers.find(item.author_id);
    if (!signature || author == signers.end()) {
        return invalid();
    }
    row.id = vault::ItemId(item.id);
    // The signed records use other kind names than the row: a space is an Org here and a group,
    // further down, is a Team. The mapping has to stay as it is, since the owner is part of what
    // the signature is checked against.
    const vault::OwnerRef owner{row.owner.kind == vault::ItemOwner::Kind::Space
                                    ? vault::OwnerRef::Kind::Org
                                    : vault::OwnerRef::Kind::User,
                                item.owner.id};
    const vault::ItemVersionRecord version{item.ciphertext, row.id,         item.version,
                                           item.key_epoch,  item.author_id, owner};
    // With own statements at hand, the transcript is built once and used for both the comparison
    // and, if nothing matches, the verification. A signature made elsewhere thus still passes when
    // it verifies.
    if (own.empty()) {
        if (!vault::verify_item_version(version, author->second, *signature)) {
            return invalid();
        }
    } else if (const vault::Transcript transcript = vault::item_version_transcript(version);
               !signed_here(own, transcript, author->second, *signature) &&
               !vault::verify_statement(author->second, transcript, *signature)) {
        return invalid();
    }

    const AccessJson& access = item.access;
    // An absent grantee id stands for this account, and the grant's signature is then checked over
    // that filled-in id.
    const vault::IdBytes grantee_id = access.grantee_id.value_or(account_id);
    vault::OwnerRef grantee{vault::OwnerRef::Kind::User, grantee_id};
    if (access.grantee_type == "user") {
        // A grant to a single user must name this account; one for another user is refused even if
        // its signature would hold.
        if (grantee_id != account_id) {
            return invalid();
        }
        row.grantee = {vault::ItemGrantee::Kind::User, grantee_id};
    } else if (access.grantee_type == "group" || access.grantee_type == "space") {
        // Personal items reach groups and spaces too: the grant's signature below, made over
        // this grantee, is what makes it believable, whoever owns the item.
        const bool group = access.grantee_type == "group";
        grantee.kind = group ? vault::OwnerRef::Kind::Team : vault::OwnerRef::Kind::Org;
        row.grantee = {group ? vault::ItemGrantee::Kind::Group : vault::ItemGrantee::Kind::Space,
                       grantee_id};
    } else {
        return invalid();
    }
    const auto permission = parse_permission(access.permission);
    auto wrapped = vault::split_wrapped_key(access.wrapped_key);
    const auto access_signature = signature_of(access.signature);
    // The wrapped key must belong to the key epoch of the ciphertext. An item at epoch 4 that
    // comes with a key for epoch 3 is refused here, before any signature work on the grant.
    if (!permission || !wrapped || !access_signature || access.item_key_epoch != item.key_epoch) {
        return invalid();
    }
    const auto granter = signers.find(access.granted_by);
    if (granter == signers.end()) {
        return invalid();
    }
    const vault::ItemAccessRecord grant{
        row.id,  access.granted_by, access.item_key_epoch, access.grantee_key_epoch, *wrapped,
        grantee, *permission};
    // The transcript comparison runs only when `own` has entries; a match there skips
    // verify_item_access. In the other cases the grant has to verify under the granter's key.
    if ((own.empty() || !signed_here(own, vault::item_access_transcript(grant), granter->second,
                                     *access_signature)) &&
        !vault::verify_item_access(grant, granter->second, *access_signature)) {
        return invalid();
    }
    // An account holds its own personal items with Manage. A lower permission on such an item
    // contradicts its ownership, so the response is refused even though the grant verified.
    if (row.owner.kind == vault::ItemOwner::Kind::User && item.owner.id == account_id &&
        *permission != vault::ItemPermission::Manage) {
        return invalid();
    }
    // The level stays empty when the response has none or its text doesn't parse; the row then
    // takes the grant's permission as its level.
    std::optional<vault::ItemPermission> level;
    if (item.level) {
        level = parse_permission(*item.level);
    }
    const auto updated_at = vault::parse_timestamp(item.updated_at);
    std::optional<std::int64_t> trashed_at;
    if (item.deleted_at) {
        trashed_at = vault::parse_timestamp(*item.deleted_at);
        // An unreadable deletion time must fail: left empty, it would look the same as an item
        // that isn't in the trash.
        if (!trashed_at) {
            return invalid();
        }
    }
    if (!updated_at) {
        return invalid();
    }

    row.version = item.version;
    row.key_epoch = item.key_epoch;
    row.ciphertext = item.ciphertext;
    row.author = item.author_id;
    row.signature = *signature;
    row.permission = *permission;
    row.level = level.value_or(*permission);
    row.item_key_epoch = access.item_key_epoch;
    row.grantee_key_epoch = access.grantee_key_epoch;
    // This move has to stay below the grant check, because the grant record is built from the same
    // wrapped key.
    row.wrapped_key = std::move(*wrapped);
    row.granted_by = access.granted_by;
    row.access_signature = *access_signature;
    row.trashed_at = trashed_at;
    row.updated_at = *updated_at;
    row.owner_deleted = item.owner.deleted;
    row.rekey_pending = item.rekey_pending;
    row.access_count = item.access_count;
    return row;
}

// Only the author's and the granter's keys are requested, the two that check_server_item_version
// looks up. Nothing is written to the item, conflict or pending tables here, so a caller can check
// a whole batch before storing it.
std::expected<PushedItem, ClientError> check_pushed_item(vault::VaultStore& store,
                                                         const vault::PendingEntry& pushed,
                                                         bool had_conflict, const ItemJson& item,
                                                         std::span<const OwnStatement> own) {
    auto signers = load_signer_keys(store, {item.author_id, item.access.granted_by});
    if (!signers) {
        return std::unexpected(std::move(signers.error()));
    }
    auto row = check_server_item_version(item, *signers, store.account().id, own);
    if (!row) {
        return std::unexpected(std::move(row.error()));
    }
    // A valid row for some other item is still a wrong answer to this push. If item B's row were
    // accepted for item A's entry, storing it would clear A's pending change without A's row being
    // saved.
    if (row->id != pushed.change.item) {
        return std::unexpected(ClientError::InvalidResponse{});
    }
    return PushedItem{pushed, had_conflict, std::move(*row)};
}

// Saves the batch as a unit: commit is reached only after the steps for each item have succeeded,
// and the first error returns before it. The rows must already have been through
// check_pushed_item, since no signature is looked at here. An empty batch succeeds without opening
// a transaction.
std::expected<void, ClientError> store_pushed_items(vault::VaultStore& store,
                                                    std::span<const PushedItem> pushed) {
    if (pushed.empty()) {
        return {};
    }
    auto transaction = store.transaction();
    if (!transaction) {
        return std::unexpected(ClientError(std::move(transaction.error())));
    }
    for (const PushedItem& one : pushed) {
        if (auto stored = vault::upsert_server_item(store, one.row, true); !stored) {
            return std::unexpected(ClientError(std::move(stored.error())));
        }
        // The conflict goes in the same transaction as the new row, so the two can't be committed
        // apart.
        if (one.had_conflict) {
            auto statement = store.conn().prepare("DELETE FROM conflicts WHERE id = ?1");
            if (!statement) {
                return std::unexpected(ClientError(std::move(statement.error())));
            }
            statement->bind(1, vault::ByteView(one.row.id.span()));
            if (auto deleted = statement->run(); !deleted) {
                return std::unexpected(ClientError(std::move(deleted.error())));
            }
        }
        // The generation passed is the one captured with the entry at push time, not one read
        // again from the store now.
        if (auto cleared = vault::clear_pending_at_generation(store, one.pending.change,
                                                              one.pending.generation);
            !cleared) {
            return std::unexpected(ClientError(std::move(cleared.error())));
        }
    }
    if (auto committed = transaction->commit(); !committed) {
        return std::unexpected(ClientError(std::move(committed.error())));
    }
    return {};
}

std::expected<void, ClientError> record_pushed_item(vault::VaultStore& store,
                                                    const vault::PendingEntry& pushed,
                                                    bool had_conflict, const ItemJson& item) {
    auto checked = check_pushed_item(store, pushed, had_conflict, item);
    if (!checked) {
        return std::unexpected(std::move(checked.error()));
    }
    // The one-element span points into `checked`, which lives until this call has returned.
    return store_pushed_items(store, std::span<const PushedItem>(&*checked, 1));
}

}  // namespace vorlamen::sync
