// The circle key ring over fuzzed `contacts` and `server_circles` rows in a scratch vault with a
// fixed unlocked keyset. Besides the fuzzed rows the target builds space and group rows of its own,
// signed with keys it holds and wrapped to the account, so that the ring has real keys to hold: it
// must hold exactly the keys of the built circles whose every check passes, each at its epoch and
// equal to the key wrapped, and of the fuzzed rows only keys whose entry verifies.
//
// Input: a contact count byte (at most 4), each contact as 16 id bytes, 32 signing seed bytes and
// a flag byte (bit 0: 32 bytes of an offered changed key follow); then rows until the input ends
// (at most 16). A row whose first byte is 0xf0 or more is built, a space below 0xf8 and a group
// from there: 16 id bytes, 32 secret key bytes, the epoch less one, the grantee epoch, the entry's
// and the grant's signer (account, a contact by its place, else an unknown id) and a byte of faults
// (`Fault`); a group then takes one byte more, choosing a space built before it, or none, for
// whose key a second grant of the group's key is wrapped. Any other row is fuzzed: a sized kind
// (its first byte the size), sized id bytes, and json behind a 2-byte little-endian length.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "fuzz_shared_vault.h"
#include "sync/keys/circle_cache.h"
#include "sync/keys/key_ring.h"
#include "sync/records/circle_records.h"
#include "sync/records/shared_vault.h"
#include "sync/records/sync_records.h"
#include "vault/crypto/key_wrap.h"
#include "vault/crypto/public_key.h"
#include "vault/crypto/signing_key.h"
#include "vault/crypto/statements.h"
#include "vault/store/people_rows.h"
#include "vault/store/server_rows.h"

namespace {

using namespace vorlamen;
using fuzz::require;

template <std::size_t N>
std::array<std::uint8_t, N> fixed(fuzz::FuzzInput& input) {
    std::array<std::uint8_t, N> out{};
    const vault::ByteView taken = input.bytes(N);
    std::copy(taken.begin(), taken.end(), out.begin());
    return out;
}

// The ring's key of `id`, checked against the verified entries: none without an entry.
template <class Entries>
void require_verified(const vault::EpochKey* key, const vault::IdBytes& id,
                      const Entries& entries) {
    if (key == nullptr) {
        return;
    }
    bool found = false;
    for (const auto& entry : entries) {
        if (entry.id == id && entry.key_epoch == key->epoch &&
            key->key.size() == vault::key_bytes &&
            vault::x25519_public_key(vault::KeyView(key->key.data(), vault::key_bytes)) ==
                entry.public_key) {
            found = true;
        }
    }
    require(found);
}

// Each a reason for the ring to leave a built circle out. A group has no role, and its own grant's
// epoch is not what its key is checked at, so a group reads those two bits as its own.
enum Fault : std::uint8_t {
    spoiled_public_key_signature = 1 << 0,
    grant_of_older_epoch = 1 << 1,
    no_grantee_epoch = 1 << 2,
    spoiled_grant_signature = 1 << 3,
    other_key_wrapped = 1 << 4,
    wrapped_for_another_member = 1 << 5,
    unknown_role = 1 << 6,
    // A group's: the grant for its space names another epoch of the space's key; no own grant.
    space_grant_of_other_epoch = grant_of_older_epoch,
    no_own_grant = unknown_role,
};
constexpr std::uint8_t faults_used = 0x7f;

struct Signer {
    vault::IdBytes id{};
    const vault::SigningKey* key = nullptr;
};

// A space or group the target built, and whether every check of its key should pass: of its own
// grant, or of a group's grant for the built space `via` (whose key the ring must hold then).
struct BuiltCircle {
    bool group = false;
    vault::IdBytes id{};
    std::uint64_t epoch = 0;
    vault::SecretBytes secret;
    std::string json;
    bool opens = false;
    std::optional<std::size_t> via;
    bool opens_via = false;
};

bool signs_as(const sync::SignerKeys& signers, const Signer& signer) {
    const auto found = signers.find(signer.id);
    return found != signers.end() && found->second == signer.key->public_key();
}

BuiltCircle build_circle(bool group, fuzz::FuzzInput& input, const std::vector<Signer>& choices,
                         const sync::SignerKeys& signers, const vault::IdBytes& account_id,
                         const vault::PublicKey& account_public,
                         const std::vector<BuiltCircle>& earlier) {
    BuiltCircle built;
    built.group = group;
    built.id = fixed<vault::id_bytes>(input);
    const auto secret = fixed<vault::key_bytes>(input);
    built.epoch = std::uint64_t{input.byte()} + 1;
    const std::uint64_t grantee_epoch = input.byte();
    const Signer& entry_signer = choices[input.byte() % choices.size()];
    const Signer& grant_signer = choices[input.byte() % choices.size()];
    const std::uint8_t faults = input.byte() & faults_used;
    if (group) {
        std::vector<std::size_t> spaces;
        for (std::size_t i = 0; i < earlier.size(); ++i) {
            if (!earlier[i].group) {
                spaces.push_back(i);
            }
        }
        const std::size_t choice = input.byte() % (spaces.size() + 1);
        if (choice < spaces.size()) {
            built.via = spaces[choice];
        }
    }
    built.secret = vault::SecretBytes(std::span<const std::uint8_t>(secret));

    const vault::PublicKey public_key =
        vault::x25519_public_key(vault::KeyView(secret.data(), vault::key_bytes));
    vault::Signature signature = vault::sign_statement(
        *entry_signer.key,
        group ? vault::team_public_key_transcript(built.id, built.epoch, public_key)
              : vault::org_public_key_transcript(built.id, built.epoch, public_key));
    if (faults & spoiled_public_key_signature) {
        signature[0] ^= 0x01;
    }

    vault::EpochKey wrapped_secret{built.secret, built.epoch};
    if (faults & other_key_wrapped) {
        // Not the first byte: X25519 clears its low bits, so the public key would not change.
        wrapped_secret.key[1] ^= 0x01;
    }
    vault::IdBytes member = account_id;
    if (faults & wrapped_for_another_member) {
        member[0] ^= 0x01;
    }
    const vault::TeamKeyHolder holder{vault::TeamKeyHolder::Kind::User, member};
    auto wrapped =
        group
            ? vault::wrap_team_key(wrapped_secret, built.id, holder, grantee_epoch, account_public)
            : vault::wrap_org_key(wrapped_secret, built.id, member, grantee_epoch, account_public);
    require(wrapped.has_value());
    sync::KeyWrapJson grant;
    grant.key_epoch = (!group && (faults & grant_of_older_epoch)) ? built.epoch - 1 : built.epoch;
    if (!(faults & no_grantee_epoch)) {
        grant.grantee_key_epoch = grantee_epoch;
    }
    grant.wrapped_key = wrapped->to_blob();
    grant.wrapped_by = grant_signer.id;
    const vault::TeamKeyHolder account{vault::TeamKeyHolder::Kind::User, account_id};
    vault::Signature grant_signature = vault::sign_statement(
        *grant_signer.key,
        group ? vault::team_key_grant_transcript(built.id, built.epoch, account, grantee_epoch,
                                                 *wrapped, grant_signer.id)
              : vault::org_key_grant_transcript(built.id, built.epoch, account_id, grantee_epoch,
                                                *wrapped, grant_signer.id));
    if (faults & spoiled_grant_signature) {
        grant_signature[0] ^= 0x01;
    }
    grant.signature.assign(grant_signature.begin(), grant_signature.end());

    if (group) {
        sync::GroupJson circle;
        circle.id = built.id;
        circle.space_id = vault::IdBytes{0x0e};
        circle.name = "built";
        circle.key_epoch = built.epoch;
        circle.public_key.assign(public_key.begin(), public_key.end());
        circle.public_key_signature.assign(signature.begin(), signature.end());
        circle.signed_by = entry_signer.id;
        if (!(faults & no_own_grant)) {
            circle.key = std::move(grant);
        }
        if (built.via) {
            const BuiltCircle& space = earlier[*built.via];
            circle.space_id = space.id;
            const vault::TeamKeyHolder holder_space{vault::TeamKeyHolder::Kind::Org, space.id};
            auto for_space = vault::wrap_team_key(
                wrapped_secret, built.id, holder_space, space.epoch,
                vault::x25519_public_key(vault::KeyView(space.secret.data(), vault::key_bytes)));
            require(for_space.has_value());
            sync::KeyWrapJson space_grant;
            space_grant.key_epoch =
                (faults & space_grant_of_other_epoch) ? space.epoch + 1 : space.epoch;
            space_grant.grantee_key_epoch = space.epoch;
            space_grant.wrapped_key = for_space->to_blob();
            space_grant.wrapped_by = grant_signer.id;
            vault::Signature space_signature = vault::sign_statement(
                *grant_signer.key,
                vault::team_key_grant_transcript(built.id, built.epoch, holder_space, space.epoch,
                                                 *for_space, grant_signer.id));
            if (faults & spoiled_grant_signature) {
                space_signature[0] ^= 0x01;
            }
            space_grant.signature.assign(space_signature.begin(), space_signature.end());
            circle.space_key = std::move(space_grant);
        }
        built.json = sync::write_group_json(circle);
    } else {
        sync::SpaceJson circle;
        circle.id = built.id;
        circle.name = "built";
        circle.role = (faults & unknown_role) ? "Admin" : "member";
        circle.key_epoch = built.epoch;
        circle.public_key.assign(public_key.begin(), public_key.end());
        circle.public_key_signature.assign(signature.begin(), signature.end());
        circle.signed_by = entry_signer.id;
        circle.key = std::move(grant);
        built.json = sync::write_space_json(circle);
    }
    const bool sound =
        !(faults & (spoiled_public_key_signature | spoiled_grant_signature | other_key_wrapped)) &&
        signs_as(signers, entry_signer) && signs_as(signers, grant_signer);
    built.opens =
        sound && !(faults & (no_grantee_epoch | wrapped_for_another_member)) &&
        (group ? !(faults & no_own_grant) : !(faults & (grant_of_older_epoch | unknown_role)));
    built.opens_via = built.via && sound && !(faults & space_grant_of_other_epoch);
    return built;
}

// Whether the row of `built` is the one the table holds under its id: a fuzzed row may have
// taken the id first.
bool stored(const std::vector<vault::ServerCircleRow>& rows, const BuiltCircle& built) {
    for (const vault::ServerCircleRow& row : rows) {
        if (row.kind == (built.group ? "group" : "space") &&
            row.id == vault::Bytes(built.id.begin(), built.id.end())) {
            return row.json == built.json;
        }
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    fuzz::SharedScratchSession session;
    vault::VaultStore& store = session.store();
    auto keyset = store.keyset();
    require(keyset.has_value());
    const vault::IdBytes account_id = store.account().id;
    const vault::PublicKey account_public = vault::x25519_public_key(
        vault::KeyView((*keyset)->encryption_secret.data(), vault::key_bytes));

    std::vector<vault::SigningKey> contact_keys;
    std::vector<vault::IdBytes> contact_ids;
    const int contacts = input.byte() % 5;
    contact_keys.reserve(contacts);
    for (int i = 0; i < contacts; ++i) {
        vault::ContactRow contact;
        contact.id = fixed<vault::id_bytes>(input);
        contact.email = "c" + std::to_string(i) + "@fuzz.example";
        contact.identity_epoch = 1;
        const auto seed = fixed<vault::signing_seed_bytes>(input);
        contact_keys.push_back(vault::SigningKey::from_seed(seed));
        contact.signing_public_key = contact_keys.back().public_key();
        contact_ids.push_back(contact.id);
        if (input.byte() & 1) {
            contact.changed = vault::ContactChange{2, {}, fixed<vault::public_key_bytes>(input)};
        }
        (void)vault::upsert_contact(store, contact);
    }
    std::vector<Signer> choices{{account_id, &(*keyset)->signing_key}};
    for (int i = 0; i < contacts; ++i) {
        choices.push_back({contact_ids[i], &contact_keys[i]});
    }
    // An id no contact row is likely to have, signing with the account's key.
    choices.push_back({vault::IdBytes{0x0f}, &(*keyset)->signing_key});
    auto signers = sync::load_signer_keys(store);
    require(signers.has_value());

    std::vector<vault::IdBytes> ids;
    std::vector<BuiltCircle> built;
    for (int row = 0; row < 16 && !input.empty(); ++row) {
        auto statement = store.conn().prepare(
            "INSERT OR IGNORE INTO server_circles (kind, id, json) VALUES (?1, ?2, ?3)");
        require(statement.has_value());
        const std::uint8_t first = input.byte();
        if (first >= 0xf0) {
            BuiltCircle circle = build_circle(first >= 0xf8, input, choices, *signers, account_id,
                                              account_public, built);
            const vault::ByteView id(circle.id.data(), circle.id.size());
            const std::string_view kind = circle.group ? "group" : "space";
            statement->bind(1, kind).bind(2, id).bind(3, circle.json);
            require(statement->run().has_value());
            built.push_back(std::move(circle));
            continue;
        }
        const std::string_view kind = fuzz::FuzzInput::as_text(input.bytes(first));
        const vault::ByteView id = input.sized_bytes();
        const std::size_t length = input.byte() | (std::size_t{input.byte()} << 8);
        const std::string_view json = fuzz::FuzzInput::as_text(input.bytes(length));
        statement->bind(1, kind).bind(2, id).bind(3, json);
        require(statement->run().has_value());
        if (auto space = sync::read_space_json(json)) {
            ids.push_back(space->id);
        } else if (auto group = sync::read_group_json(json)) {
            ids.push_back(group->id);
        }
    }
    auto rows = vault::list_server_circles(store);
    require(rows.has_value());

    {
        auto ring = sync::unlock_circle_keys(session.guard());
        require(ring.has_value());
        auto entries = sync::load_circle_entries(store);
        require(entries.has_value());
        for (const vault::IdBytes& id : ids) {
            require_verified(ring->space_key(id), id, entries->spaces);
            require_verified(ring->group_key(id), id, entries->groups);
        }
        // Fuzzed rows never carry a grant that opens, so a built circle's key is its own or none.
        for (const BuiltCircle& circle : built) {
            const vault::EpochKey* key =
                circle.group ? ring->group_key(circle.id) : ring->space_key(circle.id);
            const BuiltCircle* space = circle.via ? &built[*circle.via] : nullptr;
            if (space != nullptr && !stored(*rows, *space)) {
                // Another built space took the id: the key the ring holds for it is not known.
                continue;
            }
            const bool opens =
                circle.opens || (circle.opens_via && space->opens && stored(*rows, *space));
            if (opens && stored(*rows, circle)) {
                require(key != nullptr);
                require(key->epoch == circle.epoch);
                require(key->key == circle.secret);
            } else if (stored(*rows, circle)) {
                require(key == nullptr);
            }
        }
    }
    // Storing what was read back never fails but for a repeated id.
    if (auto loaded = sync::load_stored_circles(store)) {
        (void)sync::store_circles(store, loaded->spaces, loaded->groups);
    }
    return 0;
}
