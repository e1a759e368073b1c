// The circle key ring over fuzzed `contacts` and `server_circles` rows in a scratch vault with a
// fixed unlocked keyset: every run ends normally, and every key the ring holds belongs to a
// circle whose entry verifies, at that entry's epoch and public key.
//
// Input: a contact count byte (at most 4), each contact as 16 id bytes, 32 signing key bytes and a
// flag byte (bit 0: 32 bytes of an offered changed key follow); then rows until the input ends
// (at most 16): a sized kind, sized id bytes, and json behind a 2-byte little-endian length.

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "fuzz_shared_vault.h"
#include "sync/keys/circle_cache.h"
#include "sync/keys/key_ring.h"
#include "sync/records/shared_vault.h"
#include "sync/records/sync_records.h"
#include "vault/store/people_rows.h"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    fuzz::SharedScratchSession session;
    vault::VaultStore& store = session.store();

    const int contacts = input.byte() % 5;
    for (int i = 0; i < contacts; ++i) {
        vault::ContactRow contact;
        contact.id = fixed<vault::id_bytes>(input);
        contact.email = "c" + std::to_string(i) + "@fuzz.example";
        contact.identity_epoch = 1;
        contact.signing_public_key = fixed<vault::public_key_bytes>(input);
        if (input.byte() & 1) {
            contact.changed = vault::ContactChange{2, {}, fixed<vault::public_key_bytes>(input)};
        }
        (void)vault::upsert_contact(store, contact);
    }
    std::vector<vault::IdBytes> ids;
    for (int row = 0; row < 16 && !input.empty(); ++row) {
        const std::string_view kind = input.sized_text();
        const vault::ByteView id = input.sized_bytes();
        const std::size_t length = input.byte() | (std::size_t{input.byte()} << 8);
        const std::string_view json = fuzz::FuzzInput::as_text(input.bytes(length));
        auto statement = store.conn().prepare(
            "INSERT OR IGNORE INTO server_circles (kind, id, json) VALUES (?1, ?2, ?3)");
        require(statement.has_value());
        statement->bind(1, kind).bind(2, id).bind(3, json);
        require(statement->run().has_value());
        if (auto space = sync::read_space_json(json)) {
            ids.push_back(space->id);
        } else if (auto group = sync::read_group_json(json)) {
            ids.push_back(group->id);
        }
    }

    {
        auto ring = sync::unlock_circle_keys(session.guard());
        require(ring.has_value());
        auto entries = sync::load_circle_entries(store);
        require(entries.has_value());
        for (const vault::IdBytes& id : ids) {
            require_verified(ring->space_key(id), id, entries->spaces);
            require_verified(ring->group_key(id), id, entries->groups);
        }
    }
    // Storing what was read back never fails but for a repeated id.
    if (auto loaded = sync::load_stored_circles(store)) {
        (void)sync::store_circles(store, loaded->spaces, loaded->groups);
    }
    return 0;
}
