/*
 * Keeps the public keys of other people as contacts and hands them out for later use. The first
 * keys seen for a person are stored, and different keys offered later are only parked in the
 * contact's `changed` field beside them. remember_person_identity is the writer of that state.
 * member_identity_keys refuses a contact while `changed` is set, whereas load_signer_keys goes on
 * giving the stored signing key.
 */
#include "sync/records/identities.h"

#include <utility>

#include "vault/store/pending.h"
#include "vault/store/people_rows.h"

namespace vorlamen::sync {
namespace {

using vault::ContactRow;
using vault::VaultError;

// Writes `contact` and queues a push of the contacts record, both or neither.
std::expected<void, VaultError> write_and_queue(vault::VaultStore& store,
                                                const ContactRow& contact) {
    // Opened before the first write so that both steps fall inside it. The early returns below
    // leave without a commit, and that is what keeps a contact from being stored with no push
    // queued.
    auto transaction = store.transaction();
    if (!transaction) {
        return std::unexpected(std::move(transaction.error()));
    }
    if (auto written = vault::upsert_contact(store, contact); !written) {
        return written;
    }
    if (auto queued =
            vault::queue_pending_change(store.conn(), vault::PendingChange::for_record("contacts"));
        !queued) {
        return queued;
    }
    return transaction->commit();
}

}  // namespace

// Example with stored keys A: an offer of B is parked and gives Changed, and the same offer again
// gives Changed with no write. If A is then seen again, the parked offer is cleared and the answer
// is Unchanged. In no case does this function replace A by B.
std::expected<IdentityStatus, VaultError> remember_person_identity(vault::VaultStore& store,
                                                                   const VerifiedPerson& person) {
    // The user's own account gets no contact row here; its keys are read from store.account() in
    // the functions below.
    if (person.id == store.account().id) {
        return IdentityStatus::Unchanged;
    }
    auto stored = vault::read_contact(store, person.id);
    if (!stored) {
        return std::unexpected(std::move(stored.error()));
    }
    if (!*stored) {
        ContactRow contact;
        contact.id = person.id;
        contact.email = person.email;
        contact.identity_epoch = person.identity_epoch;
        contact.encryption_public_key = person.encryption_public_key;
        contact.signing_public_key = person.signing_public_key;
        if (auto written = write_and_queue(store, contact); !written) {
            return std::unexpected(std::move(written.error()));
        }
        return IdentityStatus::New;
    }

    ContactRow contact = std::move(**stored);
    // The address of a deleted account is never taken over.
    const bool email_changed = !person.deleted && person.email != contact.email;
    if (person.encryption_public_key != contact.encryption_public_key ||
        person.signing_public_key != contact.signing_public_key) {
        const vault::ContactChange offered{person.identity_epoch, person.encryption_public_key,
                                           person.signing_public_key};
        // A repeated offer is already stored, so nothing is written. An empty `changed` never
        // equals an offer, so the first one falls through to the write.
        if (contact.changed == offered) {
            return IdentityStatus::Changed;
        }
        contact.changed = offered;
        // Written without queueing a push: the offer is noted in the local store alone. A new
        // email seen along with the new keys is not taken over on this path.
        if (auto written = vault::upsert_contact(store, contact); !written) {
            return std::unexpected(std::move(written.error()));
        }
        return IdentityStatus::Changed;
    }

    // The trusted keys: only they decide, so the stored epoch stays whatever epoch came with them.
    if (!contact.changed && !email_changed) {
        return IdentityStatus::Unchanged;
    }
    // The person shows the stored keys again, so a parked offer lapses. This must come before both
    // writes below, as either may be the one that saves it.
    contact.changed.reset();
    if (email_changed) {
        contact.email = person.email;
        if (auto written = write_and_queue(store, contact); !written) {
            return std::unexpected(std::move(written.error()));
        }
        return IdentityStatus::Unchanged;
    }
    if (auto written = vault::upsert_contact(store, contact); !written) {
        return std::unexpected(std::move(written.error()));
    }
    return IdentityStatus::Unchanged;
}

// Gives the encryption key and epoch of one member. The epoch for the user's own id comes from the
// caller, while a contact's comes from its row. An id with no contact is InvalidResponse, and one
// with a parked offer is KeysChanged, so no key is given out while the two sets differ.
std::expected<IdentityKeys, ClientError> member_identity_keys(vault::VaultStore& store,
                                                              std::uint64_t own_identity_epoch,
                                                              const vault::IdBytes& user_id) {
    if (user_id == store.account().id) {
        return IdentityKeys{user_id, store.account().encryption_public_key, own_identity_epoch};
    }
    auto contact = vault::read_contact(store, user_id);
    if (!contact) {
        return std::unexpected(ClientError(std::move(contact.error())));
    }
    if (!*contact) {
        return std::unexpected(ClientError::InvalidResponse{});
    }
    if ((*contact)->changed) {
        return std::unexpected(ClientError::KeysChanged{user_id});
    }
    return IdentityKeys{user_id, (*contact)->encryption_public_key, (*contact)->identity_epoch};
}

std::expected<SignerKeys, ClientError> load_signer_keys(vault::VaultStore& store) {
    auto contacts = vault::list_contacts(store);
    if (!contacts) {
        return std::unexpected(ClientError(std::move(contacts.error())));
    }
    SignerKeys keys;
    // One more than the contacts, for the user's own key.
    keys.reserve(contacts->size() + 1);
    keys.insert_or_assign(store.account().id, store.account().signing_public_key);
    for (const ContactRow& contact : *contacts) {
        keys.insert_or_assign(contact.id, contact.signing_public_key);
    }
    return keys;
}

// Reads just the ids asked for. An id with no contact is left out of the map without an error, so
// a caller must be ready for a lookup to miss.
std::expected<SignerKeys, ClientError> load_signer_keys(vault::VaultStore& store,
                                                        std::initializer_list<vault::IdBytes> ids) {
    SignerKeys keys;
    keys.reserve(ids.size());
    for (const vault::IdBytes& id : ids) {
        if (id == store.account().id) {
            keys.insert_or_assign(id, store.account().signing_public_key);
            continue;
        }
        // Spares a second read of the store when an id is listed twice.
        if (keys.contains(id)) {
            continue;
        }
        auto contact = vault::read_contact(store, id);
        if (!contact) {
            return std::unexpected(ClientError(std::move(contact.error())));
        }
        if (*contact) {
            keys.insert_or_assign(id, (*contact)->signing_public_key);
        }
    }
    return keys;
}

}  // namespace vorlamen::sync
