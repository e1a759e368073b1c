/*
 * Builds the requests that create, change and delete spaces, groups, memberships and invitations,
 * and sends them to the server. Where a request carries a key or a signature, the vault is locked
 * in an inner block, the key is wrapped and signed and the JSON body is filled there, and the
 * block ends before the request goes out. Ids for new spaces, groups and invitations are drawn on
 * the client first, because the signatures cover them. Errors from the store and the crypto layer
 * are turned into ClientError, and the first one ends the call, except in the optional everyone
 * steps, where a failure just leaves that part out.
 */
#include "sync/spaces/space_changes.h"

#include <utility>

#include "sync/account/account_changes.h"
#include "sync/keys/key_ring.h"
#include "sync/records/identities.h"
#include "sync/spaces/everyone_group.h"
#include "sync/spaces/spaces.h"
#include "vault/base/encoding.h"
#include "vault/base/unicode.h"
#include "vault/crypto/epoch_key.h"
#include "vault/crypto/key_wrap.h"
#include "vault/crypto/public_key.h"
#include "vault/crypto/statements.h"
#include "vault/store/pending.h"
#include "vault/store/people_rows.h"

namespace vorlamen::sync {
namespace {

// Throws the answer's JSON away and keeps the outcome alone, which lets the callers below return
// the result of send_json directly as a plain success or error.
std::expected<void, ClientError> sent(std::expected<nlohmann::ordered_json, ClientError> answer) {
    if (!answer) {
        return std::unexpected(std::move(answer.error()));
    }
    return {};
}

// An error while building the request comes back before anything is sent. The path has to be
// complete, ids included, since it is used as given.
std::expected<void, ClientError> delete_path(const ApiClient& client, std::string_view token,
                                             const std::string& path) {
    auto request = client.authorized_request(Method::Delete, path, token);
    if (!request) {
        return std::unexpected(std::move(request.error()));
    }
    return send_for_nothing(client, std::move(*request));
}

}  // namespace

// Draws a new space key at epoch 1, wraps it for the own account and signs two statements: one for
// the public half, one for the wrapped copy. The caller must hold the lock for the whole call and
// must later use the same space_id, because the wrapping and both signatures are bound to it.
std::expected<nlohmann::ordered_json, ClientError> space_creation_body(
    SharedVault::Guard& vault, std::uint64_t own_identity_epoch, const vault::IdBytes& space_id,
    std::string_view name, bool family, platform::RandomSource& random) {
    auto keyset = vault.store().keyset();
    if (!keyset) {
        return std::unexpected(ClientError(std::move(keyset.error())));
    }
    const vault::IdBytes own_id = vault.store().account().id;
    auto own = member_identity_keys(vault.store(), own_identity_epoch, own_id);
    if (!own) {
        return std::unexpected(std::move(own.error()));
    }
    vault::PublicKey public_key{};
    // Declared outside the block so that the public half and the wrapped copy outlive the secret.
    // A default-made expected counts as a success, so the check after the block means something
    // only because the block either assigns this or returns.
    std::expected<vault::HpkeCiphertext, vault::VaultError> wrapped;
    {
        // The secret lives no longer than this block: it is wiped once wrapped.
        auto secret = vault::new_item_key(1, random);
        if (!secret) {
            return std::unexpected(ClientError(std::move(secret.error())));
        }
        // The public half has to be derived here, while the secret still exists; nothing after the
        // block could recompute it.
        public_key = vault::x25519_public_key(vault::KeyView(secret->key.data(), vault::key_bytes));
        wrapped = vault::wrap_org_key(*secret, space_id, own_id, own->identity_epoch,
                                      own->encryption_public_key, random);
    }
    // Checked after the block rather than inside it, so the secret is already gone on the failing
    // path as well.
    if (!wrapped) {
        return std::unexpected(ClientError(std::move(wrapped.error())));
    }
    const vault::SigningKey& signer = (*keyset)->signing_key;
    // The 1 in both transcripts must stay equal to the epoch passed to new_item_key, or the
    // signatures would speak of another key than the one wrapped.
    const vault::Signature key_signature =
        vault::sign_statement(signer, vault::org_public_key_transcript(space_id, 1, public_key));
    // The own id appears twice with different meanings: first as the account that receives the
    // key, last as the account that signs the grant. For a new space they are the same.
    const vault::Signature grant_signature = vault::sign_statement(
        signer, vault::org_key_grant_transcript(space_id, 1, own_id, own->identity_epoch, *wrapped,
                                                own_id));
    // The starting epoch 1 and the own identity epoch are signed but not sent as fields, so a
    // change to either would not show in this body.
    return nlohmann::ordered_json{{"id", uuid_text(space_id)},
                                  {"name", std::string(vault::trim(name))},
                                  {"plan", family ? "family" : "business"},
                                  {"publicKey", base64_json_value(public_key)},
                                  {"publicKeySignature", base64_json_value(key_signature)},
                                  {"key",
                                   {{"wrappedKey", base64_json_value(wrapped->to_blob())},
                                    {"signature", base64_json_value(grant_signature)}}}};
}

// The id is returned only after the server has accepted the space. After a failed post it is
// dropped, and a new call draws another id and another key.
std::expected<vault::IdBytes, ClientError> create_space(const ApiClient& client,
                                                        const ServerSession& session,
                                                        SharedVault& vault, std::string_view name,
                                                        bool family,
                                                        platform::RandomSource& random) {
    auto space_id = new_random_id(random);
    if (!space_id) {
        return std::unexpected(ClientError(std::move(space_id.error())));
    }
    // Lives outside the locked block so that it can be posted once the guard is gone; a slow
    // request then does not hold up other users of the vault.
    nlohmann::ordered_json body;
    {
        auto guard = vault.lock();
        if (!guard) {
            return std::unexpected(std::move(guard.error()));
        }
        auto built =
            space_creation_body(*guard, session.identity_epoch, *space_id, name, family, random);
        if (!built) {
            return std::unexpected(std::move(built.error()));
        }
        body = std::move(*built);
    }
    if (auto posted =
            sent(send_json(client, Method::Post, "v1/spaces", session.token.view(), body));
        !posted) {
        return std::unexpected(std::move(posted.error()));
    }
    return *space_id;
}

// Makes one group key at epoch 1 and wraps it twice: for the own account and for the space's
// public key. Whoever holds the space's private key can therefore open the group key too. The
// space must already have an entry in the local store, because its public key and epoch are read
// from there and not fetched.
std::expected<vault::IdBytes, ClientError> create_group(
    const ApiClient& client, const ServerSession& session, SharedVault& vault,
    const vault::IdBytes& space_id, std::string_view name, platform::RandomSource& random) {
    auto group_id = new_random_id(random);
    if (!group_id) {
        return std::unexpected(ClientError(std::move(group_id.error())));
    }
    nlohmann::ordered_json body;
    {
        auto guard = vault.lock();
        if (!guard) {
            return std::unexpected(std::move(guard.error()));
        }
        vault::VaultStore& store = guard->store();
        auto keyset = store.keyset();
        if (!keyset) {
            return std::unexpected(ClientError(std::move(keyset.error())));
        }
        auto space = find_space_entry(store, space_id);
        if (!space) {
            return std::unexpected(std::move(space.error()));
        }
        const vault::IdBytes own_id = store.account().id;
        auto own = member_identity_keys(store, session.identity_epoch, own_id);
        if (!own) {
            return std::unexpected(std::move(own.error()));
        }
        // Each holder goes into both the wrapping and the signed grant. The two uses must name the
        // same holder, or the signature would not match the copy it is sent with.
        const vault::TeamKeyHolder self{vault::TeamKeyHolder::Kind::User, own_id};
        const vault::TeamKeyHolder holder_space{vault::TeamKeyHolder::Kind::Org, space_id};
        vault::PublicKey public_key{};
        std::expected<vault::HpkeCiphertext, vault::VaultError> own_wrapped;
        std::expected<vault::HpkeCiphertext, vault::VaultError> space_wrapped;
        {
            // The group key lives no longer than this block: it is wiped once wrapped.
            auto secret = vault::new_item_key(1, random);
            if (!secret) {
                return std::unexpected(ClientError(std::move(secret.error())));
            }
            public_key =
                vault::x25519_public_key(vault::KeyView(secret->key.data(), vault::key_bytes));
            // Each wrapping pairs a public key with the epoch of that same key: the identity epoch
            // with the own key, the space key epoch with the space's key. Swapping them would
            // label a copy with a key that cannot open it.
            own_wrapped = vault::wrap_team_key(*secret, *group_id, self, own->identity_epoch,
                                               own->encryption_public_key, random);
            space_wrapped = vault::wrap_team_key(*secret, *group_id, holder_space, space->key_epoch,
                                                 space->public_key, random);
        }
        // A failure of the first wrapping does not stop the second. Both results are looked at
        // once the group key is gone, and if both failed, the own one is reported.
        if (!own_wrapped) {
            return std::unexpected(ClientError(std::move(own_wrapped.error())));
        }
        if (!space_wrapped) {
            return std::unexpected(ClientError(std::move(space_wrapped.error())));
        }
        const vault::SigningKey& signer = (*keyset)->signing_key;
        // Three statements are signed with the own signing key: the group's public key, the own
        // copy and the space's copy. The last argument of both grants is the own id, as the
        // signer, whoever the holder is.
        const vault::Signature key_signature = vault::sign_statement(
            signer, vault::team_public_key_transcript(*group_id, 1, public_key));
        const vault::Signature own_signature = vault::sign_statement(
            signer, vault::team_key_grant_transcript(*group_id, 1, self, own->identity_epoch,
                                                     *own_wrapped, own_id));
        const vault::Signature space_signature = vault::sign_statement(
            signer, vault::team_key_grant_transcript(*group_id, 1, holder_space, space->key_epoch,
                                                     *space_wrapped, own_id));
        // The space's copy names its space key epoch because that number comes from the store and
        // may be above 1. With a space at epoch 3, the group key is still at epoch 1 while
        // spaceKeyEpoch is 3.
        body = {{"id", uuid_text(*group_id)},
                {"name", std::string(vault::trim(name))},
                {"publicKey", base64_json_value(public_key)},
                {"publicKeySignature", base64_json_value(key_signature)},
                {"key",
                 {{"wrappedKey", base64_json_value(own_wrapped->to_blob())},
                  {"signature", base64_json_value(own_signature)}}},
                {"spaceKey",
                 {{"spaceKeyEpoch", space->key_epoch},
                  {"wrappedKey", base64_json_value(space_wrapped->to_blob())},
                  {"signature", base64_json_value(space_signature)}}}};
    }
    if (auto posted = sent(send_json(client, Method::Post, space_path(space_id) + "/groups",
                                     session.token.view(), body));
        !posted) {
        return std::unexpected(std::move(posted.error()));
    }
    return *group_id;
}

// Follows create_space, since the details can be fetched only once the server knows the space. It
// is a best effort: a failed fetch or a failed group creation is not reported, and the space stays
// usable as created.
void set_up_created_space(const ApiClient& client, const ServerSession& session, SharedVault& vault,
                          const vault::IdBytes& space_id) {
    auto detail = fetch_space(client, session.token.view(), vault, space_id);
    // Skips the creation when the fetched details already name an everyone group, so calling this
    // again does not ask for a second one.
    if (detail && !detail->everyone) {
        (void)create_everyone_group(client, session, vault, *detail);
    }
}

// All three rules are written each time, so a caller that wants to change one must fill in the
// current values of the other two.
nlohmann::ordered_json space_policies_body(const PoliciesJson& rules) {
    return {{"policies",
             {{"confirmMembers", rules.confirm_members},
              {"memberExport", rules.member_export},
              {"defaultToSpace", rules.default_to_space}}}};
}

// Uses the same method and path as rename_space. Only the body tells the two requests apart, so
// neither touches the other's field.
std::expected<void, ClientError> set_space_policies(const ApiClient& client, std::string_view token,
                                                    const vault::IdBytes& space_id,
                                                    const PoliciesJson& rules) {
    return sent(
        send_json(client, Method::Patch, space_path(space_id), token, space_policies_body(rules)));
}

std::expected<void, ClientError> rename_space(const ApiClient& client, std::string_view token,
                                              const vault::IdBytes& space_id,
                                              std::string_view name) {
    const nlohmann::ordered_json body = {{"name", std::string(vault::trim(name))}};
    return sent(send_json(client, Method::Patch, space_path(space_id), token, body));
}

// The password proof is checked by the server first, and a failure there is returned unchanged
// with no delete sent. The order matters: the delete itself carries just the token and no proof.
std::expected<void, ClientError> delete_space(const ApiClient& client, std::string_view token,
                                              const PasswordProof& proof,
                                              const vault::IdBytes& space_id) {
    if (auto proved = reauthenticate(client, token, proof.account, proof.login_key); !proved) {
        return proved;
    }
    return delete_path(client, token, space_path(space_id));
}

// Leaving is a delete of the own membership. The vault is locked just long enough to read the own
// id, and the lock is released before the request.
std::expected<void, ClientError> leave_space(const ApiClient& client, std::string_view token,
                                             SharedVault& vault, const vault::IdBytes& space_id) {
    vault::IdBytes own_id{};
    {
        auto guard = vault.lock();
        if (!guard) {
            return std::unexpected(std::move(guard.error()));
        }
        own_id = guard->store().account().id;
    }
    return delete_path(client, token, space_path(space_id) + "/members/" + uuid_text(own_id));
}

// Tries to prepare the everyone group's key for someone who is being invited. Every obstacle gives
// an empty result instead of an error, so that the invitation can still go out without the grant.
// The caller must hold the lock.
std::optional<nlohmann::ordered_json> everyone_grant_for(SharedVault::Guard& vault,
                                                         std::uint64_t own_identity_epoch,
                                                         const vault::IdBytes& space_id,
                                                         const VerifiedPerson& invitee) {
    vault::VaultStore& store = vault.store();
    const vault::IdBytes own_id = store.account().id;
    // The own account gets no grant through an invitation.
    if (invitee.id == own_id) {
        return std::nullopt;
    }
    // Runs before member_identity_keys below, which is given only the person's id and finds the
    // keys through the store. If the identity is reported as changed, nothing is wrapped for it.
    auto status = remember_person_identity(store, invitee);
    if (!status || *status == IdentityStatus::Changed) {
        return std::nullopt;
    }
    auto group = everyone_group_entry(store, space_id);
    // Two cases end here: the store could not be read, or it was read and the space has no
    // everyone group.
    if (!group || !group->has_value()) {
        return std::nullopt;
    }
    auto ring = unlock_circle_keys(vault);
    if (!ring) {
        return std::nullopt;
    }
    // From here to the drop there is no early return; a missing group key or a failed wrapping
    // just leaves this empty. A new return in between would skip the drop.
    std::optional<nlohmann::ordered_json> grant;
    // Null when the ring holds no key for this group. The pointer comes from the ring, so it must
    // not be used after the drop.
    const vault::EpochKey* key = ring->group_key((*group)->id);
    auto keys = member_identity_keys(store, own_identity_epoch, invitee.id);
    if (key != nullptr && keys) {
        const vault::TeamKeyHolder holder{vault::TeamKeyHolder::Kind::User, invitee.id};
        auto wrapped = vault::wrap_team_key(*key, (*group)->id, holder, keys->identity_epoch,
                                            keys->encryption_public_key);
        if (wrapped) {
            const vault::Signature signature = vault::sign_statement(
                ring->keyset().signing_key,
                vault::team_key_grant_transcript((*group)->id, key->epoch, holder,
                                                 keys->identity_epoch, *wrapped, own_id));
            // Both epochs are the ones that were signed. For a group key at epoch 2 and an invitee
            // at identity epoch 5, keyEpoch is 2 and granteeKeyEpoch is 5.
            grant = nlohmann::ordered_json{{"keyEpoch", key->epoch},
                                           {"granteeKeyEpoch", keys->identity_epoch},
                                           {"wrappedKey", base64_json_value(wrapped->to_blob())},
                                           {"signature", base64_json_value(signature)}};
        }
    }
    // Must stay after the last use of the group key and the signing key, both of which are reached
    // through the ring.
    ring->drop();
    return grant;
}

// Signs an invitation for an address and, where possible, adds the everyone group's key for the
// person behind it. The person is looked up before the vault is locked, so no lock is held during
// that request.
std::expected<void, ClientError> invite_people(const ApiClient& client,
                                               const ServerSession& session, SharedVault& vault,
                                               const vault::IdBytes& space_id,
                                               std::string_view email, vault::SpaceRole role,
                                               platform::RandomSource& random) {
    // Refused here in the form of a server error, before any request is made.
    if (role == vault::SpaceRole::Owner) {
        return std::unexpected(ClientError::Api{400, "invalid_request"});
    }
    // The normalized text is used for the lookup, the signature and the body alike. Sending the
    // address as typed would break the match with the signed one.
    const std::string address = normalize_email(email);
    auto invitation_id = new_random_id(random);
    if (!invitation_id) {
        return std::unexpected(ClientError(std::move(invitation_id.error())));
    }
    // Any failure of the lookup, an address without an account included, leaves the grant out.
    auto invitee = lookup_person(client, session.token.view(), address);
    nlohmann::ordered_json body;
    {
        auto guard = vault.lock();
        if (!guard) {
            return std::unexpected(std::move(guard.error()));
        }
        auto keyset = guard->store().keyset();
        if (!keyset) {
            return std::unexpected(ClientError(std::move(keyset.error())));
        }
        auto entry = find_space_entry(guard->store(), space_id);
        if (!entry) {
            return std::unexpected(std::move(entry.error()));
        }
        std::optional<nlohmann::ordered_json> everyone;
        // A space that wants its members confirmed gets no everyone grant at this point, even when
        // the person was found.
        if (invitee && !entry->confirm_members) {
            everyone = everyone_grant_for(*guard, session.identity_epoch, space_id, *invitee);
        }
        const vault::IdBytes own_id = guard->store().account().id;
        // The statement covers the space's public key as well as its epoch, while the body carries
        // the epoch alone. The signature thus ties the invitation to the public key held in this
        // store.
        const vault::Signature signature = vault::sign_statement(
            (*keyset)->signing_key,
            vault::org_invitation_transcript(*invitation_id, space_id, entry->key_epoch,
                                             entry->public_key, address, role, own_id));
        body = {{"id", uuid_text(*invitation_id)},
                {"email", address},
                {"role", std::string(vault::space_role_name(role))},
                {"spaceKeyEpoch", entry->key_epoch},
                {"signature", base64_json_value(signature)}};
        // Without a grant the field is absent, not null.
        if (everyone) {
            body["everyone"] = std::move(*everyone);
        }
    }
    return sent(send_json(client, Method::Post, space_path(space_id) + "/invitations",
                          session.token.view(), body));
}

// The word becomes the last part of the path unescaped, so it must be a plain path word. The body
// is an empty object rather than no body.
std::expected<void, ClientError> post_invitation_answer(const ApiClient& client,
                                                        std::string_view token,
                                                        const vault::IdBytes& invitation_id,
                                                        std::string_view word) {
    const std::string path = "v1/invitations/" + uuid_text(invitation_id) + "/" + std::string(word);
    return sent(send_json(client, Method::Post, path, token, nlohmann::ordered_json::object()));
}

std::expected<void, ClientError> cancel_invitation(const ApiClient& client, std::string_view token,
                                                   const vault::IdBytes& space_id,
                                                   const vault::IdBytes& invitation_id) {
    return delete_path(client, token,
                       space_path(space_id) + "/invitations/" + uuid_text(invitation_id));
}

// Marks the contact as verified in the vault first and tells the server second. If the request
// fails, the local mark stays; a further call writes the same mark again and repeats the request.
std::expected<void, ClientError> confirm_member(const ApiClient& client, std::string_view token,
                                                SharedVault& vault, const vault::IdBytes& space_id,
                                                const vault::IdBytes& member_id) {
    // Taken from the same row that is marked as verified, so the server is told about exactly the
    // identity that was confirmed, even if the row changes after the lock is released.
    std::uint64_t epoch = 0;
    {
        auto guard = vault.lock();
        if (!guard) {
            return std::unexpected(std::move(guard.error()));
        }
        vault::VaultStore& store = guard->store();
        auto contact = vault::read_contact(store, member_id);
        if (!contact) {
            return std::unexpected(ClientError(std::move(contact.error())));
        }
        // Someone without a contact row cannot be confirmed, because there is no identity epoch to
        // vouch for.
        if (!contact->has_value()) {
            return std::unexpected(ClientError::InvalidResponse{});
        }
        // A person whose new keys were announced is never stored as compared.
        if ((*contact)->changed) {
            return std::unexpected(ClientError::KeysChanged{member_id});
        }
        // The whole row is copied and one flag set, so the upsert writes the other fields back
        // unchanged.
        vault::ContactRow verified = **contact;
        verified.verified = true;
        epoch = verified.identity_epoch;
        // The row and the queued change belong together. Without one transaction, a failure
        // between them could leave a verified contact that is not queued for syncing.
        auto transaction = store.transaction();
        if (!transaction) {
            return std::unexpected(ClientError(std::move(transaction.error())));
        }
        if (auto written = vault::upsert_contact(store, verified); !written) {
            return std::unexpected(ClientError(std::move(written.error())));
        }
        if (auto queued = vault::queue_pending_change(store.conn(),
                                                      vault::PendingChange::for_record("contacts"));
            !queued) {
            return std::unexpected(ClientError(std::move(queued.error())));
        }
        if (auto committed = transaction->commit(); !committed) {
            return std::unexpected(ClientError(std::move(committed.error())));
        }
    }
    const nlohmann::ordered_json body = {{"identityEpoch", epoch}};
    return sent(send_json(
        client, Method::Put,
        space_path(space_id) + "/members/" + uuid_text(member_id) + "/confirmation", token, body));
}

std::expected<void, ClientError> remove_outside_person(const ApiClient& client,
                                                       std::string_view token,
                                                       const vault::IdBytes& space_id,
                                                       const vault::IdBytes& user_id) {
    return delete_path(client, token, space_path(space_id) + "/outside/" + uuid_text(user_id));
}

// Once created, a group is addressed by its own id, so no space id is needed here, whereas
// create_group posts below the space's path.
std::expected<void, ClientError> rename_group(const ApiClient& client, std::string_view token,
                                              const vault::IdBytes& group_id,
                                              std::string_view name) {
    const nlohmann::ordered_json body = {{"name", std::string(vault::trim(name))}};
    return sent(send_json(client, Method::Patch, "v1/groups/" + uuid_text(group_id), token, body));
}

// Unlike delete_space, this asks for no password proof before the delete.
std::expected<void, ClientError> delete_group(const ApiClient& client, std::string_view token,
                                              const vault::IdBytes& group_id) {
    return delete_path(client, token, "v1/groups/" + uuid_text(group_id));
}

}  // namespace vorlamen::sync
