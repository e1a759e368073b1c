/*
 * Opens the versions of one item that the server returned and yields the ones that pass every
 * check, in the order they came. Under one hold of the vault lock it gathers the signer keys, the
 * stored server copy and the item key, then runs each version through open_version. Failing to get
 * one of those shared inputs fails the call, while a version that fails a check is only left out.
 * Signer keys come from the local store, so the signers' identities have to be stored there
 * beforehand.
 */
#include "sync/sharing/fetched_versions.h"

#include <optional>
#include <string_view>
#include <utility>

#include "sync/keys/key_ring.h"
#include "sync/records/identities.h"
#include "vault/crypto/item_crypto.h"
#include "vault/crypto/statements.h"
#include "vault/draft/draft_dates.h"
#include "vault/item_reader/item_reader.h"
#include "vault/store/server_rows.h"

namespace vorlamen::sync {
namespace {

// The owner a version was signed under: its own, else the server copy's.
std::optional<vault::OwnerRef> owner_of(const VersionJson& version,
                                        const vault::ServerItemRow& copy) {
    // Space becomes Org here because signed statements name their owners by OwnerRef kinds, not by
    // ItemOwner kinds.
    if (!version.owner) {
        return vault::OwnerRef{copy.owner.kind == vault::ItemOwner::Kind::Space
                                   ? vault::OwnerRef::Kind::Org
                                   : vault::OwnerRef::Kind::User,
                               copy.owner.id};
    }
    if (version.owner->type == "user") {
        return vault::OwnerRef{vault::OwnerRef::Kind::User, version.owner->id};
    }
    if (version.owner->type == "space") {
        return vault::OwnerRef{vault::OwnerRef::Kind::Org, version.owner->id};
    }
    // An unknown owner type gives no owner to put in the signed record, so open_version drops the
    // version.
    return std::nullopt;
}

// The version opened, or nothing when any check fails.
std::optional<ItemVersion> open_version(const VersionJson& version, const vault::ItemId& item_id,
                                        const vault::EpochKey& item_key, const SignerKeys& signers,
                                        const vault::ServerItemRow& copy) {
    // The caller holds the key of one epoch only: with an item key of epoch 3, a version of epoch
    // 2 is left out before any signature work.
    if (version.key_epoch != item_key.epoch || version.signature.size() != 64) {
        return std::nullopt;
    }
    // The record below still names author_id, so a version signed by somebody else is checked with
    // the signer's key while the statement keeps its author.
    const auto signer = signers.find(version.signed_by.value_or(version.author_id));
    if (signer == signers.end()) {
        return std::nullopt;
    }
    const std::optional<vault::OwnerRef> owner = owner_of(version, copy);
    const bool conflict = version.kind == "conflict";
    // The kind picks both the verify call and the open call, so a kind that is neither "conflict"
    // nor "version" has no way to be checked.
    if (!owner || (!conflict && version.kind != "version")) {
        return std::nullopt;
    }
    // The id is the one the caller asked for, so a signature made over another item's id does not
    // verify.
    const vault::ItemVersionRecord record{version.ciphertext, item_id,           version.version,
                                          version.key_epoch,  version.author_id, *owner};
    const auto verified =
        conflict ? vault::verify_item_conflict_version(record, signer->second, version.signature)
                 : vault::verify_item_version(record, signer->second, version.signature);
    if (!verified) {
        return std::nullopt;
    }
    // Decryption waits for the signature, and it uses the same version number that the signature
    // covered.
    auto body =
        conflict ? vault::open_item_conflict(item_key, item_id, version.version, version.ciphertext)
                 : vault::open_item(item_key, item_id, version.version, version.ciphertext);
    if (!body) {
        return std::nullopt;
    }
    auto item = vault::read_item_json(
        std::string_view(reinterpret_cast<const char*>(body->data()), body->size()));
    // The decrypted JSON carries its own id, which has to agree with the requested one as well.
    if (!item || item->id != item_id) {
        return std::nullopt;
    }
    // An unreadable timestamp does not cost the version; the item's own update time stands in.
    const std::int64_t created_at =
        vault::parse_timestamp(version.created_at).value_or(item->updated_at);
    return ItemVersion{std::move(*item), version.version, created_at, conflict};
}

}  // namespace

std::expected<std::vector<ItemVersion>, ClientError> open_fetched_versions(
    SharedVault& vault, const vault::ItemId& item_id, std::span<const VersionJson> versions) {
    auto guard = vault.lock();
    if (!guard) {
        return std::unexpected(std::move(guard.error()));
    }
    auto signers = load_signer_keys(guard->store());
    if (!signers) {
        return std::unexpected(std::move(signers.error()));
    }
    auto copy = vault::read_server_item(guard->store(), item_id);
    if (!copy) {
        return std::unexpected(ClientError(std::move(copy.error())));
    }
    // Without a stored copy there is neither a fallback owner nor a row to find the item key for.
    if (!*copy) {
        return std::unexpected(ClientError::InvalidResponse{});
    }
    // Only the item key leaves the block. The ring is destroyed at its end, before the first
    // version is opened.
    std::optional<vault::EpochKey> item_key;
    {
        auto ring = unlock_circle_keys(*guard);
        if (!ring) {
            return std::unexpected(std::move(ring.error()));
        }
        auto key = ring->key_for(**copy);
        if (!key) {
            return std::unexpected(std::move(key.error()));
        }
        item_key.emplace(std::move(*key));
    }
    // The result may be shorter than the input, and an empty one is still a success.
    std::vector<ItemVersion> opened;
    for (const VersionJson& version : versions) {
        if (auto one = open_version(version, item_id, *item_key, *signers, **copy)) {
            opened.push_back(std::move(*one));
        }
    }
    item_key->key.clear();
    return opened;
}

}  // namespace vorlamen::sync
