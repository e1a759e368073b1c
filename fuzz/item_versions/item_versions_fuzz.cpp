// The opening of an item's fetched versions on arbitrary inputs. Signatures and sealed bodies
// are beyond a mutation's reach, so the target writes them itself: each input gives up to four
// versions (a flag byte, the version number, a created time and the plain body), and the target
// seals each body under the item's key and signs it with the account's key, unless the flags say
// to spoil the signature, the key epoch, the signer or the kind, or to leave the owner off or
// name a space. Every run ends normally; exactly the versions that no flag spoils and whose body
// reads as an item with this id open, in order, each to that item with its version number, kind
// and created time (the item's own when the given one does not read).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "fuzz_shared_vault.h"
#include "platform/testing/fake_random.h"
#include "sync/records/item_versions.h"
#include "sync/sharing/fetched_versions.h"
#include "vault/crypto/item_crypto.h"
#include "vault/crypto/key_wrap.h"
#include "vault/crypto/statements.h"
#include "vault/draft/draft_dates.h"
#include "vault/item_reader/item_reader.h"
#include "vault/store/server_rows.h"

namespace {

using namespace vorlamen;
using fuzz::require;

// The id of the secure note in the item golden files, which seed the bodies.
constexpr vault::IdBytes item_id_bytes{0x11, 0x11, 0x11, 0x11, 0x22, 0x22, 0x43, 0x33,
                                       0x84, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55};
constexpr std::uint64_t item_key_epoch = 3;

vault::EpochKey item_key() {
    vault::EpochKey key{vault::SecretBytes(32), item_key_epoch};
    for (std::size_t i = 0; i < 32; ++i) {
        key.key[i] = static_cast<std::uint8_t>(0xa0 + i);
    }
    return key;
}

// The lasting rows: the item's server copy, its key wrapped to the account.
void add_item(vault::VaultStore& store) {
    const vault::ItemId id(item_id_bytes);
    const vault::OwnerRef account{vault::OwnerRef::Kind::User, fuzz::scratch_account_id};
    platform::testing::FixedRandom random({0x5e});
    vault::ServerItemRow row;
    row.id = id;
    row.version = 1;
    row.key_epoch = item_key_epoch;
    row.author = fuzz::scratch_account_id;
    row.permission = vault::ItemPermission::Edit;
    row.item_key_epoch = item_key_epoch;
    auto wrapped = vault::wrap_item_key(item_key(), id, account, 0,
                                        store.account().encryption_public_key, random);
    require(wrapped.has_value());
    row.wrapped_key = std::move(*wrapped);
    row.granted_by = fuzz::scratch_account_id;
    row.owner = vault::ItemOwner{vault::ItemOwner::Kind::User, fuzz::scratch_account_id};
    row.grantee = vault::ItemGrantee{vault::ItemGrantee::Kind::User, fuzz::scratch_account_id};
    auto sealed =
        vault::seal_item(item_key(), id, 1, vault::as_bytes(std::string_view("{}")), random);
    require(sealed.has_value());
    row.ciphertext = std::move(*sealed);
    require(vault::upsert_server_item(store, row, true).has_value());
}

enum Flag : std::uint8_t {
    Conflict = 1,
    SpoilSignature = 2,
    OtherEpoch = 4,
    OtherSigner = 8,
    OwnOwner = 16,
    SpaceOwner = 32,
    OtherKind = 64,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    const vault::ItemId id(item_id_bytes);
    const vault::EpochKey key = item_key();
    const vault::Keyset keyset = fuzz::scratch_keyset();
    platform::testing::FixedRandom random({0x6f});

    std::vector<sync::VersionJson> versions;
    std::vector<std::uint8_t> flags;
    std::vector<std::string> bodies;
    const std::size_t count = input.byte() % 4 + 1;
    for (std::size_t i = 0; i < count && !input.empty(); ++i) {
        const std::uint8_t flag = input.byte();
        sync::VersionJson version;
        version.id = item_id_bytes;
        version.version = input.byte();
        version.kind = (flag & OtherKind) != 0  ? "draft"
                       : (flag & Conflict) != 0 ? "conflict"
                                                : "version";
        version.key_epoch = (flag & OtherEpoch) != 0 ? item_key_epoch + 1 : item_key_epoch;
        version.author_id = fuzz::scratch_account_id;
        if ((flag & OtherSigner) != 0) {
            version.signed_by = vault::IdBytes{0x0f};
        }
        if ((flag & OwnOwner) == 0) {
            version.owner = sync::OwnerJson{(flag & SpaceOwner) != 0 ? "space" : "user",
                                            fuzz::scratch_account_id, false};
        }
        version.created_at = std::string(input.sized_text());
        const std::string_view body = i + 1 == count ? input.rest_text() : input.sized_text();
        const bool conflict = (flag & Conflict) != 0;
        auto sealed =
            conflict
                ? vault::seal_item_conflict(key, id, version.version, vault::as_bytes(body), random)
                : vault::seal_item(key, id, version.version, vault::as_bytes(body), random);
        require(sealed.has_value());
        version.ciphertext = std::move(*sealed);
        const vault::OwnerRef owner{(flag & SpaceOwner) != 0 && (flag & OwnOwner) == 0
                                        ? vault::OwnerRef::Kind::Org
                                        : vault::OwnerRef::Kind::User,
                                    fuzz::scratch_account_id};
        const vault::ItemVersionRecord record{
            version.ciphertext, id, version.version, version.key_epoch, version.author_id, owner};
        const vault::Signature signature =
            conflict ? vault::sign_item_conflict_version(record, keyset.signing_key)
                     : vault::sign_item_version(record, keyset.signing_key);
        version.signature.assign(signature.begin(), signature.end());
        if ((flag & SpoilSignature) != 0) {
            version.signature[version.version % version.signature.size()] ^= 0x01;
        }
        versions.push_back(std::move(version));
        flags.push_back(flag);
        bodies.emplace_back(body);
    }

    auto opened =
        sync::open_fetched_versions(fuzz::SharedScratchVault::get(add_item).vault(), id, versions);
    require(opened.has_value());
    std::size_t next = 0;
    for (std::size_t i = 0; i < versions.size(); ++i) {
        if ((flags[i] & (SpoilSignature | OtherEpoch | OtherSigner | OtherKind)) != 0) {
            continue;
        }
        auto item = vault::read_item_json(bodies[i]);
        if (!item || item->id != id) {
            continue;
        }
        require(next < opened->size());
        const sync::ItemVersion& version = (*opened)[next++];
        require(version.item == *item && version.version == versions[i].version);
        require(version.conflict == ((flags[i] & Conflict) != 0));
        require(version.created_at ==
                vault::parse_timestamp(versions[i].created_at).value_or(item->updated_at));
    }
    require(next == opened->size());
    return 0;
}
