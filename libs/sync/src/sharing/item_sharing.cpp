/*
 * Reads, grants and revokes access to an item and turns the server's access lists into checked
 * views. A list passes through verified_people, remember_all and build_view in that order, since
 * the last one trusts only signer keys found in the store; entries that fail a check are left out
 * instead of failing the view. Grants are made and signed under the vault lock and sent once it is
 * released. Revoking ends in the list the server returned, a local delete, or a new read.
 */
#include "sync/sharing/item_sharing.h"

#include <algorithm>
#include <set>
#include <utility>

#include "sync/keys/circle_entries.h"
#include "sync/keys/key_ring.h"
#include "sync/keys/pushed_items.h"
#include "sync/records/identities.h"
#include "sync/records/people.h"
#include "vault/base/unicode.h"
#include "vault/crypto/hpke.h"
#include "vault/crypto/key_wrap.h"
#include "vault/crypto/statements.h"
#include "vault/store/items.h"
#include "vault/store/server_rows.h"

namespace vorlamen::sync {
namespace {

// A listed person whose identity verified, with what the list said of its membership.
struct ListedPerson {
    VerifiedPerson person;
    // Kept beside the person because verify_identity consumes the record it came from. Empty means
    // the list said nothing, which is not the same as false.
    std::optional<bool> member;
};

// Both make_grant and build_view name grantees through this mapping, so a grant signed by one can
// be verified by the other. A change here would stop existing group and space grants from
// verifying.
vault::OwnerRef::Kind statement_kind(GranteeType type) noexcept {
    switch (type) {
        case GranteeType::Group:
            return vault::OwnerRef::Kind::Team;
        case GranteeType::Space:
            return vault::OwnerRef::Kind::Org;
        case GranteeType::User:
            break;
    }
    return vault::OwnerRef::Kind::User;
}

// The comparison is exact, and build_view skips an entry whose type matches none of the three.
std::optional<GranteeType> grantee_type_of(std::string_view text) noexcept {
    if (text == "user") {
        return GranteeType::User;
    }
    if (text == "group") {
        return GranteeType::Group;
    }
    if (text == "space") {
        return GranteeType::Space;
    }
    return std::nullopt;
}

// The listed people in the order of their ids, the list's order kept among equal ids: every
// entry of a long list looks its grantee up here.
class ListedIndex {
  public:
    // Stores pointers into people, so that vector has to outlive the index and must not grow or be
    // reordered meanwhile.
    explicit ListedIndex(const std::vector<ListedPerson>& people) {
        by_id_.reserve(people.size());
        for (const ListedPerson& listed : people) {
            by_id_.push_back(&listed);
        }
        // Stability decides between duplicates: a list with ids 5 (first), 3, 5 (second) becomes
        // 3, 5 (first), 5 (second), and find(5) gives the first.
        std::ranges::stable_sort(by_id_, {}, id_of);
    }

    // The first listed person of `id`, or none.
    const ListedPerson* find(const vault::IdBytes& id) const {
        // lower_bound stops at the first id that is not smaller, which may be a different one.
        // Looking for 4 among 3 and 5 lands on 5, and the equality test turns that into none.
        const auto found = std::ranges::lower_bound(by_id_, id, {}, id_of);
        return found != by_id_.end() && (*found)->person.id == id ? *found : nullptr;
    }

  private:
    static const vault::IdBytes& id_of(const ListedPerson* listed) noexcept {
        return listed->person.id;
    }

    std::vector<const ListedPerson*> by_id_;
};

// The result points into circles and lasts only as long as that vector. With duplicate ids the
// first one wins.
const CircleKeyJson* find_circle(const std::vector<CircleKeyJson>& circles,
                                 const vault::IdBytes& id) {
    const auto found =
        std::ranges::find_if(circles, [&](const CircleKeyJson& circle) { return circle.id == id; });
    return found == circles.end() ? nullptr : &*found;
}

// Stores the list's item as the server's copy when its signatures verify; the view is built
// either way.
std::expected<void, ClientError> store_listed_item(vault::VaultStore& store, const ItemJson& item,
                                                   const SignerKeys& signers) {
    // An item that does not pass counts as success with nothing written, so the stored copy stays
    // as it was.
    auto row = check_server_item_version(item, signers, store.account().id);
    if (!row) {
        return {};
    }
    auto stored = vault::read_server_item(store, row->id);
    if (!stored) {
        return std::unexpected(ClientError(std::move(stored.error())));
    }
    auto applied = vault::server_item_applied(store, row->id);
    if (!applied) {
        return std::unexpected(ClientError(std::move(applied.error())));
    }
    // The applied mark carries over only for the same version. If version 4 was applied and the
    // list brings 4, it stays set; if the list brings 5, the new copy starts as not applied.
    const bool keep_applied = *applied && *stored && (*stored)->version == row->version;
    auto written = vault::upsert_server_item(store, *row, keep_applied);
    // StaleVersion is no failure here: the store keeps its own copy and the view goes on.
    if (!written && written.error().kind() != vault::VaultErrorKind::StaleVersion) {
        return std::unexpected(ClientError(std::move(written.error())));
    }
    return {};
}

// The person row of a checked user grant, or none when the account cannot name the grantee.
std::expected<std::optional<AccessPerson>, ClientError> person_of(vault::VaultStore& store,
                                                                  const EntryJson& entry,
                                                                  vault::ItemPermission level,
                                                                  const ListedIndex& listed) {
    const vault::AccountRow& account = store.account();
    auto contact = vault::read_contact(store, entry.grantee_id);
    if (!contact) {
        return std::unexpected(ClientError(std::move(contact.error())));
    }
    const ListedPerson* person = listed.find(entry.grantee_id);
    const bool self = entry.grantee_id == account.id;
    // An email can come from the account itself, a stored contact or the list. With none of the
    // three there is nothing to show, and build_view leaves the row out.
    if (!self && !*contact && person == nullptr) {
        return std::nullopt;
    }
    AccessPerson row;
    // The account's own address comes first, then the contact's, then the listed one. The check
    // above guarantees that person is set when the last branch is reached.
    row.email = self ? account.email : *contact ? (*contact)->email : person->person.email;
    // A name made only of blanks is treated like a missing one.
    if (person != nullptr && person->person.name && !vault::trim(*person->person.name).empty()) {
        row.name = person->person.name;
    }
    row.user_id = entry.grantee_id;
    row.owner_grant = entry.owner;
    row.is_self = self;
    // Deletion is known only from the list, while the verified and changed marks come only from
    // the stored contact. When the source is absent the mark is false.
    row.deleted = person != nullptr && person->person.deleted;
    row.verified = *contact && (*contact)->verified;
    row.identity_changed = *contact && (*contact)->changed.has_value();
    row.level = level;
    if (person != nullptr) {
        row.member = person->member;
    }
    return row;
}

// The caller holds the vault lock and has already remembered the listed people. Signer keys are
// loaded once at the start, so a granter who is not stored by then has their entries skipped.
std::expected<ItemAccess, ClientError> build_view(vault::VaultStore& store,
                                                  const AccessListJson& list,
                                                  const std::vector<ListedPerson>& listed) {
    auto signers = load_signer_keys(store);
    if (!signers) {
        return std::unexpected(std::move(signers.error()));
    }
    // Runs before the read transaction opens, so the write is not made inside that snapshot.
    if (auto stored = store_listed_item(store, list.item, *signers); !stored) {
        return std::unexpected(std::move(stored.error()));
    }
    const vault::ItemId item_id(list.item.id);
    const ListedIndex index(listed);
    // One snapshot for the contacts of every entry: a read on its own takes and drops the file's
    // lock every time.
    auto reading = store.read_transaction();
    if (!reading) {
        return std::unexpected(ClientError(std::move(reading.error())));
    }
    ItemAccess view;
    for (const EntryJson& entry : list.entries) {
        const auto level = parse_permission(entry.permission);
        const auto type = grantee_type_of(entry.grantee_type);
        const auto granter = signers->find(entry.granted_by);
        // Cheap checks come first. The wrapped key has to be longer than its HPKE encapsulated
        // part: one of exactly hpke_enc_bytes holds no ciphertext and is skipped, while one byte
        // more goes on to the split.
        if (!level || !type || entry.wrapped_key.size() <= vault::hpke_enc_bytes ||
            entry.signature.size() != vault::signature_bytes || granter == signers->end()) {
            continue;
        }
        auto wrapped = vault::split_wrapped_key(entry.wrapped_key);
        if (!wrapped) {
            continue;
        }
        // Rebuilt from the values the view would show, so an entry signed for view but listed as
        // manage fails the signature check and is skipped.
        const vault::ItemAccessRecord record{
            item_id,
            entry.granted_by,
            entry.item_key_epoch,
            entry.grantee_key_epoch,
            std::move(*wrapped),
            vault::OwnerRef{statement_kind(*type), entry.grantee_id},
            *level};
        if (!vault::verify_item_access(record, granter->second, entry.signature)) {
            continue;
        }
        // A verified grant to a space adds no row, as neither branch below takes it.
        if (*type == GranteeType::User) {
            auto person = person_of(store, entry, *level, index);
            // An error here is a failed store read and ends the whole view; an empty person only
            // leaves out one row.
            if (!person) {
                return std::unexpected(std::move(person.error()));
            }
            if (*person) {
                view.people.push_back(std::move(**person));
            }
        } else if (*type == GranteeType::Group) {
            const CircleKeyJson* group = find_circle(list.groups, entry.grantee_id);
            // The grant's signature is not enough for a group: its public key also has to verify
            // under its own signer, or the entry is left out.
            if (group == nullptr || !verify_circle_public_key(
                                        "group", group->id, group->key_epoch, group->public_key,
                                        group->public_key_signature, group->signed_by, *signers)) {
                continue;
            }
            // A system group is shown as the level of everyone and not as a named group. If
            // several got this far, the last would set the level.
            if (group->system) {
                view.everyone_level = *level;
            } else {
                view.groups.push_back(AccessGroup{group->name, group->id, *level});
            }
        }
    }
    if (list.item.owner.type == "space") {
        view.owner_space = list.item.owner.id;
        // The owning space is recorded even when the list has no entry for it; then only the
        // members field keeps its default.
        if (const CircleKeyJson* space = find_circle(list.spaces, list.item.owner.id)) {
            view.space_members = space->members;
        }
    }
    return view;
}

// The key a grant to `type`/`grantee_id` is wrapped for, and its epoch.
struct GranteeKey {
    vault::PublicKey public_key{};
    std::uint64_t epoch = 0;
};

// Users are looked up through their stored identity, groups and spaces through their stored
// entries. The epoch is returned with the key because the grant has to name the epoch it was
// wrapped for.
std::expected<GranteeKey, ClientError> grantee_key(vault::VaultStore& store, GranteeType type,
                                                   const vault::IdBytes& grantee_id) {
    switch (type) {
        case GranteeType::User: {
            // The account can't grant to itself. The refusal is the same local 400 that
            // share_by_email gives.
            if (grantee_id == store.account().id) {
                return std::unexpected(ClientError::Api{400, "invalid_grantee"});
            }
            // The epoch of the account's own key is not needed: it was refused above.
            auto keys = member_identity_keys(store, 0, grantee_id);
            if (!keys) {
                return std::unexpected(std::move(keys.error()));
            }
            return GranteeKey{keys->encryption_public_key, keys->identity_epoch};
        }
        case GranteeType::Group: {
            auto group = find_group_entry(store, grantee_id);
            if (!group) {
                return std::unexpected(std::move(group.error()));
            }
            return GranteeKey{group->public_key, group->key_epoch};
        }
        case GranteeType::Space: {
            auto space = find_space_entry(store, grantee_id);
            if (!space) {
                return std::unexpected(std::move(space.error()));
            }
            return GranteeKey{space->public_key, space->key_epoch};
        }
    }
    // Reached only by a value outside the three enumerators, since each case above returns.
    return std::unexpected(ClientError::InvalidResponse{});
}

// The grant, made under the vault's lock.
std::expected<ItemGrant, ClientError> make_grant(SharedVault::Guard& guard,
                                                 const vault::ItemId& item_id, GranteeType type,
                                                 const vault::IdBytes& grantee_id,
                                                 vault::ItemPermission level,
                                                 platform::RandomSource& random) {
    vault::VaultStore& store = guard.store();
    auto row = vault::read_server_item(store, item_id);
    if (!row) {
        return std::unexpected(ClientError(std::move(row.error())));
    }
    // An item with no server copy can't be shared yet. The 409 is made here, without a request.
    if (!*row) {
        return std::unexpected(ClientError::Api{409, "not_synced"});
    }
    // Looked up before the ring is unlocked, so an unknown grantee fails without opening the
    // account's keys.
    auto key = grantee_key(store, type, grantee_id);
    if (!key) {
        return std::unexpected(std::move(key.error()));
    }
    auto ring = unlock_circle_keys(guard);
    if (!ring) {
        return std::unexpected(std::move(ring.error()));
    }
    auto item_key = ring->key_for(**row);
    if (!item_key) {
        return std::unexpected(std::move(item_key.error()));
    }
    const vault::OwnerRef grantee{statement_kind(type), grantee_id};
    auto wrapped =
        vault::wrap_item_key(*item_key, item_id, grantee, key->epoch, key->public_key, random);
    // The epoch is copied out and the key cleared before the wrap's result is looked at, so the
    // key is cleared whether or not the wrap succeeded.
    const std::uint64_t item_key_epoch = item_key->epoch;
    item_key->key.clear();
    if (!wrapped) {
        return std::unexpected(ClientError(std::move(wrapped.error())));
    }
    ItemGrant grant;
    grant.grantee_type = type;
    grant.grantee_id = grantee_id;
    grant.permission = level;
    grant.item_key_epoch = item_key_epoch;
    grant.grantee_key_epoch = key->epoch;
    // The blob comes first because the statement below moves the wrapped key away.
    grant.wrapped_key = wrapped->to_blob();
    // The statement has to match the fields set in the grant above: build_view rebuilds it from
    // the listed entry, and a difference in level, epoch or grantee would make the signature fail.
    grant.signature = vault::sign_item_access({item_id, store.account().id, item_key_epoch,
                                               key->epoch, std::move(*wrapped), grantee, level},
                                              ring->keyset().signing_key);
    return grant;
}

// The listed people whose identity verifies, consumed from `people`.
std::vector<ListedPerson> verified_people(std::vector<PersonJson>& people) {
    std::vector<ListedPerson> listed;
    for (PersonJson& record : people) {
        // Read before the record is moved into verify_identity.
        const std::optional<bool> member = record.member;
        // A record that does not verify is dropped without an error, so its person appears in the
        // view only as a stored contact or as the account itself.
        if (auto person = verify_identity(std::move(record))) {
            listed.push_back(ListedPerson{std::move(*person), member});
        }
    }
    return listed;
}

std::expected<void, ClientError> remember_all(vault::VaultStore& store,
                                              const std::vector<ListedPerson>& listed) {
    // One transaction for the run, each person's writes a savepoint inside it: a read on its own
    // takes and drops the file's lock every time, and most people are known and unchanged. What
    // was remembered before a failure stays, as it would one person at a time.
    if (listed.empty()) {
        return {};
    }
    auto transaction = store.transaction();
    if (!transaction) {
        return std::unexpected(ClientError(std::move(transaction.error())));
    }
    // Starts out as success, so a run without failures returns it unchanged.
    std::expected<void, ClientError> remembered;
    for (const ListedPerson& person : listed) {
        if (auto status = remember_person_identity(store, person.person); !status) {
            remembered = std::unexpected(ClientError(std::move(status.error())));
            // Leaves the loop instead of returning, so the commit still runs. If the second of
            // three people fails, the first is kept, the third is not tried and the second's error
            // is returned.
            break;
        }
    }
    // A commit error is reported only when nothing failed earlier; otherwise the first error is
    // the one returned.
    if (auto committed = transaction->commit(); !committed && remembered) {
        return std::unexpected(ClientError(std::move(committed.error())));
    }
    return remembered;
}

// These two statuses are read as the account no longer being allowed to see the item;
// finish_item_revoke turns them into an empty view.
bool refused_read(const ClientError& error) noexcept {
    const auto* api = error.get_if<ClientError::Api>();
    return api != nullptr && (api->status == 403 || api->status == 404);
}

}  // namespace

// Takes the lock twice, with a network fetch in between. The identities from the list are stored
// first, then signers still unknown are fetched, and the view is built from the store afterwards.
std::expected<ItemAccess, ClientError> build_item_access(SharedVault& vault,
                                                         const ApiClient& client,
                                                         std::string_view token,
                                                         AccessListJson list,
                                                         std::stop_token cancel) {
    const std::vector<ListedPerson> listed = verified_people(list.people);
    {
        auto guard = vault.lock();
        if (!guard) {
            return std::unexpected(std::move(guard.error()));
        }
        if (auto remembered = remember_all(guard->store(), listed); !remembered) {
            return std::unexpected(std::move(remembered.error()));
        }
    }
    // Collects the granters and the signers of group keys, the two kinds of signer that build_view
    // looks up.
    std::set<vault::IdBytes> signer_ids;
    for (const EntryJson& entry : list.entries) {
        signer_ids.insert(entry.granted_by);
    }
    for (const CircleKeyJson& group : list.groups) {
        signer_ids.insert(group.signed_by);
    }
    if (auto learned = fetch_unknown_people(vault, client, token, signer_ids, std::move(cancel));
        !learned) {
        return std::unexpected(std::move(learned.error()));
    }
    // A new lock, taken after the fetch. build_view loads the signer keys from the store again and
    // so finds the people just learned.
    auto guard = vault.lock();
    if (!guard) {
        return std::unexpected(std::move(guard.error()));
    }
    return build_view(guard->store(), list, listed);
}

// For a caller that already holds the lock. It makes no request, so an entry whose granter is
// neither listed nor stored is left out, where build_item_access would first try to fetch that
// person.
std::expected<ItemAccess, ClientError> check_item_access(SharedVault::Guard& vault,
                                                         AccessListJson list) {
    const std::vector<ListedPerson> listed = verified_people(list.people);
    if (auto remembered = remember_all(vault.store(), listed); !remembered) {
        return std::unexpected(std::move(remembered.error()));
    }
    return build_view(vault.store(), list, listed);
}

std::expected<ItemAccess, ClientError> read_item_access(SharedVault& vault, const ApiClient& client,
                                                        std::string_view token,
                                                        const vault::ItemId& item_id,
                                                        std::stop_token cancel) {
    auto list = fetch_item_access(client, token, item_id, cancel);
    if (!list) {
        return std::unexpected(std::move(list.error()));
    }
    return build_item_access(vault, client, token, std::move(*list), std::move(cancel));
}

std::expected<AccessListJson, ClientError> put_item_grant(
    SharedVault& vault, const ApiClient& client, std::string_view token,
    const vault::ItemId& item_id, GranteeType type, const vault::IdBytes& grantee_id,
    vault::ItemPermission level, platform::RandomSource& random) {
    // Carries the finished grant out of the locked block, so the request is sent without holding
    // the vault.
    std::optional<ItemGrant> grant;
    {
        auto guard = vault.lock();
        if (!guard) {
            return std::unexpected(std::move(guard.error()));
        }
        auto made = make_grant(*guard, item_id, type, grantee_id, level, random);
        if (!made) {
            return std::unexpected(std::move(made.error()));
        }
        grant.emplace(std::move(*made));
    }
    return share_item_key(client, token, item_id, *grant);
}

std::expected<ItemAccess, ClientError> grant_item_access(
    SharedVault& vault, const ApiClient& client, std::string_view token,
    const vault::ItemId& item_id, GranteeType type, const vault::IdBytes& grantee_id,
    vault::ItemPermission level) {
    auto list = put_item_grant(vault, client, token, item_id, type, grantee_id, level);
    if (!list) {
        return std::unexpected(std::move(list.error()));
    }
    // The list in the server's answer passes the same checks as a fetched one before it is shown.
    return build_item_access(vault, client, token, std::move(*list));
}

std::expected<ItemAccess, ClientError> share_with_person(
    SharedVault& vault, const ApiClient& client, std::string_view token,
    const vault::ItemId& item_id, const vault::IdBytes& person_id, vault::ItemPermission level) {
    return grant_item_access(vault, client, token, item_id, GranteeType::User, person_id, level);
}

// Finds a person by address and stores their identity; no item is shared here. The result is the
// stored contact and whether it is new.
std::expected<FoundContact, ClientError> share_by_email(SharedVault& vault, const ApiClient& client,
                                                        std::string_view token,
                                                        std::string_view address) {
    auto person = lookup_person(client, token, vault::trim(address));
    if (!person) {
        return std::unexpected(std::move(person.error()));
    }
    auto guard = vault.lock();
    if (!guard) {
        return std::unexpected(std::move(guard.error()));
    }
    vault::VaultStore& store = guard->store();
    // Checked before anything is stored, so the account's own identity is not remembered as a
    // contact.
    if (person->id == store.account().id) {
        return std::unexpected(ClientError::Api{400, "invalid_grantee"});
    }
    auto status = remember_person_identity(store, *person);
    if (!status) {
        return std::unexpected(ClientError(std::move(status.error())));
    }
    // Changed keys end the call with the person's id in the error, so the caller does not receive
    // the contact as if nothing had happened.
    if (*status == IdentityStatus::Changed) {
        return std::unexpected(ClientError::KeysChanged{person->id});
    }
    // Read back from the store so that the result also carries what is kept locally, such as the
    // verified mark.
    auto contact = vault::read_contact(store, person->id);
    if (!contact) {
        return std::unexpected(ClientError(std::move(contact.error())));
    }
    if (!*contact) {
        return std::unexpected(ClientError::InvalidResponse{});
    }
    return FoundContact{std::move(**contact), *status == IdentityStatus::New};
}

// Does only the server's half of a revoke. Nothing local changes until finish_item_revoke is given
// the answer.
std::expected<std::optional<AccessListJson>, ClientError> delete_item_grant(
    const ApiClient& client, std::string_view token, const vault::ItemId& item_id, GranteeType type,
    const vault::IdBytes& grantee_id) {
    return revoke_item_access(client, token, item_id, type, grantee_id);
}

std::expected<ItemAccess, ClientError> finish_item_revoke(
    SharedVault& vault, const ApiClient& client, std::string_view token,
    const vault::ItemId& item_id, GranteeType type, const vault::IdBytes& grantee_id,
    std::optional<AccessListJson> answer) {
    // A list in the answer settles the matter, even for the account's own grant: the view is built
    // from it and the local delete below is not reached.
    if (answer) {
        return build_item_access(vault, client, token, std::move(*answer));
    }
    bool own = false;
    {
        auto guard = vault.lock();
        if (!guard) {
            return std::unexpected(std::move(guard.error()));
        }
        // A group or space whose id happened to equal the account's would not count, as the type
        // has to be User too.
        own = type == GranteeType::User && grantee_id == guard->store().account().id;
        if (own) {
            // The account gave up its own grant: nothing of the item may stay here.
            auto transaction = guard->store().transaction();
            if (!transaction) {
                return std::unexpected(ClientError(std::move(transaction.error())));
            }
            // The delete takes hold only with the commit; on an error before it, the transaction
            // is left uncommitted.
            if (auto deleted = vault::delete_item_everywhere(guard->store(), item_id); !deleted) {
                return std::unexpected(ClientError(std::move(deleted.error())));
            }
            if (auto committed = transaction->commit(); !committed) {
                return std::unexpected(ClientError(std::move(committed.error())));
            }
            return ItemAccess{};
        }
    }
    // Someone else's grant went and the server sent no list: that says nothing about the
    // account's own access, so the view is read again instead of deleting the item.
    auto view = read_item_access(vault, client, token, item_id);
    // Losing sight of the item is a normal outcome of a revoke, for instance when the account's
    // access came through the removed group. It gives an empty view and leaves the local item
    // alone, while other errors are returned.
    if (!view && refused_read(view.error())) {
        return ItemAccess{};
    }
    return view;
}

std::expected<ItemAccess, ClientError> revoke_item_share(
    SharedVault& vault, const ApiClient& client, std::string_view token,
    const vault::ItemId& item_id, GranteeType type, const vault::IdBytes& grantee_id) {
    // The server comes first: if it refuses, the call ends here and the local item is untouched.
    auto answer = delete_item_grant(client, token, item_id, type, grantee_id);
    if (!answer) {
        return std::unexpected(std::move(answer.error()));
    }
    return finish_item_revoke(vault, client, token, item_id, type, grantee_id, std::move(*answer));
}

}  // namespace vorlamen::sync
