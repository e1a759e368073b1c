// The circle key ring of a vault holding 1,000 spaces and 1,000 groups (half of the groups
// reachable only through their space) beside the same work done directly: a raw sqlite3 select
// of the rows and nlohmann::json::parse of each, then per circle two crypto_sign_verify_detached
// (public-key and grant statements), one hpke_open (measured against libsodium in hpke_bench)
// and one crypto_scalarmult_curve25519_base. Target: within 1.15x.

#include <benchmark/benchmark.h>
#include <sodium.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench_check.h"
#include "bench_vault.h"
#include "sync/keys/circle_cache.h"
#include "sync/keys/key_ring.h"
#include "sync/records/shared_vault.h"
#include "vault/base/encoding.h"
#include "vault/base/item_id.h"
#include "vault/crypto/hpke.h"
#include "vault/crypto/key_wrap.h"
#include "vault/crypto/statements.h"
#include "vault/item_reader/uuid_text.h"

namespace {

using namespace vorlamen;
using bench::must;
using bench::PairedTiming;

// Measures unlocking every circle key of a vault against the same work written out by hand.
// RingVault builds the data once: each space secret is wrapped to the account, each group secret
// either to the account or to its space, and both sides read the stored result. Direct reads the
// same file over its own connection and must handle the spaces before the groups, because half of
// the group keys open only with a space key. Each iteration holds the vault lock across both
// sides, and stops the run unless the ring was made and the direct work opened all 2,000 circles.
constexpr std::size_t space_count = 1000;
constexpr std::size_t group_count = 1000;

const std::filesystem::path bench_dir = std::filesystem::current_path() / "key_ring_vaults";

// Used for the account's own key and for the circles, whose secrets are X25519 private keys here;
// the direct run derives the same value again to check an opened key.
vault::PublicKey public_of(const vault::SecretBytes& secret) {
    return vault::x25519_public_key(vault::KeyView(secret.data(), vault::key_bytes));
}

// grantee_epoch stays empty for a grant made to a space; key_epoch then carries the space's epoch
// instead of the circle's.
sync::KeyWrapJson grant_of(const vault::HpkeCiphertext& wrapped, std::uint64_t key_epoch,
                           std::optional<std::uint64_t> grantee_epoch, const vault::IdBytes& by,
                           const vault::Signature& signature) {
    return {key_epoch, grantee_epoch, wrapped.to_blob(), by,
            vault::Bytes(signature.begin(), signature.end())};
}

// A vault of the account with every circle signed and granted by the account itself.
struct RingVault {
    std::shared_ptr<sync::SharedVault> shared;
    vault::IdBytes account_id{};
    vault::PublicKey signing_public{};

    RingVault() {
        const vault::SecretBytes unlock_key(vault::key_bytes);
        vault::VaultStore store = bench::fresh_vault(
            bench_dir / "ring.sqlite", vault::KeyView(unlock_key.data(), vault::key_bytes));
        account_id = store.account().id;
        signing_public = store.account().signing_public_key;
        // Refers into the store, so it is used only before the store is moved at the end of the
        // constructor.
        const vault::Keyset& keyset = *must(store.keyset(), "keyset");
        const vault::PublicKey own_public = public_of(keyset.encryption_secret);

        std::vector<sync::SpaceJson> spaces;
        std::vector<sync::GroupJson> groups;
        // Same index as spaces. The groups reached through a space are wrapped to the public key
        // of its secret, so the secrets are kept until the groups are made.
        std::vector<vault::EpochKey> space_secrets;
        for (std::size_t i = 0; i < space_count; ++i) {
            vault::EpochKey secret = must(vault::new_item_key(1), "new_item_key");
            sync::SpaceJson space;
            space.id = vault::new_item_id().bytes();
            space.name = "Space " + std::to_string(i);
            space.role = "admin";
            space.key_epoch = 1;
            const vault::PublicKey public_key = public_of(secret.key);
            space.public_key.assign(public_key.begin(), public_key.end());
            const vault::Signature signed_key = vault::sign_statement(
                keyset.signing_key, vault::org_public_key_transcript(space.id, 1, public_key));
            space.public_key_signature.assign(signed_key.begin(), signed_key.end());
            space.signed_by = account_id;
            // Wrapping comes before the grant statement because the signature covers the wrapped
            // bytes. The id and the two epochs given here must also be those in the grant, as the
            // direct run rebuilds its info from them.
            const auto wrapped = must(
                vault::wrap_org_key(secret, space.id, account_id, 1, own_public), "wrap_org_key");
            space.key = grant_of(
                wrapped, 1, 1, account_id,
                vault::sign_statement(keyset.signing_key,
                                      vault::org_key_grant_transcript(space.id, 1, account_id, 1,
                                                                      wrapped, account_id)));
            spaces.push_back(std::move(space));
            space_secrets.push_back(std::move(secret));
        }
        for (std::size_t i = 0; i < group_count; ++i) {
            // With equal counts group i belongs to space i; with more groups it would wrap round,
            // group 1000 to space 0.
            const sync::SpaceJson& space = spaces[i % space_count];
            // Epoch 2, while the holders stay at 1, so mixing up the two epochs would make a
            // signature check or an open fail.
            const vault::EpochKey secret = must(vault::new_item_key(2), "new_item_key");
            sync::GroupJson group;
            group.id = vault::new_item_id().bytes();
            group.space_id = space.id;
            group.name = "Group " + std::to_string(i);
            group.key_epoch = 2;
            const vault::PublicKey public_key = public_of(secret.key);
            group.public_key.assign(public_key.begin(), public_key.end());
            const vault::Signature signed_key = vault::sign_statement(
                keyset.signing_key, vault::team_public_key_transcript(group.id, 2, public_key));
            group.public_key_signature.assign(signed_key.begin(), signed_key.end());
            group.signed_by = account_id;
            // Odd i goes through the space: 500 groups of each kind.
            const bool through_space = i % 2 == 1;
            const vault::TeamKeyHolder holder =
                through_space ? vault::TeamKeyHolder{vault::TeamKeyHolder::Kind::Org, space.id}
                              : vault::TeamKeyHolder{vault::TeamKeyHolder::Kind::User, account_id};
            const vault::PublicKey holder_public =
                through_space ? public_of(space_secrets[i % space_count].key) : own_public;
            const auto wrapped = must(
                vault::wrap_team_key(secret, group.id, holder, 1, holder_public), "wrap_team_key");
            // The two kinds of grant number differently. To the account it is key epoch 2 and
            // grantee epoch 1; through a space it is key epoch 1, the holder's, and no grantee
            // epoch. The direct run picks the field to match.
            const sync::KeyWrapJson grant = grant_of(
                wrapped, through_space ? 1 : 2, through_space ? std::nullopt : std::optional(1ULL),
                account_id,
                vault::sign_statement(
                    keyset.signing_key,
                    vault::team_key_grant_transcript(group.id, 2, holder, 1, wrapped, account_id)));
            (through_space ? group.space_key : group.key) = grant;
            groups.push_back(std::move(group));
        }
        bench::check(sync::store_circles(store, spaces, groups), "store_circles");
        shared = std::make_shared<sync::SharedVault>(std::move(store));
    }
};

RingVault& ring_vault() {
    static RingVault made;
    return made;
}

// Text that does not decode gives empty bytes instead of an error; a value that is not a string
// makes get_ref throw.
vault::Bytes bytes_of(const nlohmann::json& text) {
    return vault::decode_base64url(text.get_ref<const std::string&>()).value_or(vault::Bytes{});
}

// Text that is not a UUID gives the default id, so a statement built from it would not match its
// signature.
vault::IdBytes id_of(const nlohmann::json& text) {
    return vault::parse_uuid_text(text.get_ref<const std::string&>())
        .value_or(vault::ItemId{})
        .bytes();
}

// The ring's work done directly: the raw select, a parse per row, and per circle the two
// verifications, the open and the public key derivation.
struct Direct {
    sqlite3* db = nullptr;
    sqlite3_stmt* select = nullptr;
    Direct() {
        // Opened read-only beside the shared vault's own connection and kept for the whole
        // benchmark, so neither opening nor preparing is timed.
        sqlite3_open_v2((bench_dir / "ring.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_prepare_v2(db, "SELECT kind, id, json FROM server_circles ORDER BY kind, id", -1,
                           &select, nullptr);
    }
    ~Direct() {
        // The statement is finalized first, as sqlite3_close refuses a connection that still has
        // one.
        sqlite3_finalize(select);
        sqlite3_close(db);
    }
    std::size_t run(const vault::Keyset& keyset, const vault::IdBytes& account_id,
                    const vault::PublicKey& signer) {
        std::vector<nlohmann::json> spaces;
        std::vector<nlohmann::json> groups;
        // The column pointers last until the next step, so each row is parsed, and thereby copied,
        // before moving on.
        while (sqlite3_step(select) == SQLITE_ROW) {
            const std::string_view kind(
                reinterpret_cast<const char*>(sqlite3_column_text(select, 0)));
            // The id in column 1 is selected but taken from the JSON instead. Parsing with
            // exceptions off turns bad text into a discarded value.
            const char* json = reinterpret_cast<const char*>(sqlite3_column_text(select, 2));
            (kind == "space" ? spaces : groups)
                .push_back(nlohmann::json::parse(json, nullptr, false));
        }
        // Makes the prepared statement ready for the next iteration and ends its read before the
        // key work begins.
        sqlite3_reset(select);
        const vault::KeyView own(keyset.encryption_secret.data(), vault::key_bytes);
        // Local to the run, so each iteration opens the space keys again.
        std::unordered_map<vault::IdBytes, vault::SecretBytes, vault::RandomlyKeyedHash> space_keys;
        std::size_t opened = 0;
        // Gives up at the first step that fails, without counting the circle. One signer serves
        // both checks, since the account signed every key and every grant.
        const auto open_one =
            [&](vault::Bytes public_key, const vault::Transcript& key_statement,
                const vault::Bytes& key_signature, const vault::HpkeCiphertext& wrapped,
                const vault::Transcript& grant_statement, const vault::Bytes& grant_signature,
                vault::KeyView secret,
                const vault::Transcript& info) -> std::optional<vault::SecretBytes> {
            if (crypto_sign_verify_detached(key_signature.data(), key_statement.bytes().data(),
                                            key_statement.bytes().size(), signer.data()) != 0 ||
                crypto_sign_verify_detached(grant_signature.data(), grant_statement.bytes().data(),
                                            grant_statement.bytes().size(), signer.data()) != 0) {
                return std::nullopt;
            }
            // Succeeds only with the info the key was wrapped under: circle, epoch, holder and the
            // holder's epoch.
            auto key = vault::hpke_open(secret, info, wrapped);
            if (!key) {
                return std::nullopt;
            }
            // Ties the opened secret to the public key whose signature was checked: the two agree
            // only if this is the secret behind it.
            std::array<std::uint8_t, 32> derived{};
            crypto_scalarmult_curve25519_base(derived.data(), key->data());
            if (!std::equal(derived.begin(), derived.end(), public_key.begin())) {
                return std::nullopt;
            }
            // Reached after all four steps, so the total is 2,000 when every circle opened.
            ++opened;
            return std::move(*key);
        };
        for (const nlohmann::json& space : spaces) {
            const vault::IdBytes id = id_of(space["id"]);
            const std::uint64_t epoch = space["keyEpoch"];
            const vault::Bytes public_key = bytes_of(space["publicKey"]);
            const nlohmann::json& grant = space["key"];
            const std::uint64_t grantee_epoch = grant["granteeKeyEpoch"];
            const auto wrapped =
                must(vault::split_wrapped_key(bytes_of(grant["wrappedKey"])), "split");
            auto key =
                open_one(public_key,
                         vault::org_public_key_transcript(
                             id, epoch, vault::PublicKeyView(public_key.data(), 32)),
                         bytes_of(space["publicKeySignature"]), wrapped,
                         vault::org_key_grant_transcript(id, epoch, account_id, grantee_epoch,
                                                         wrapped, id_of(grant["wrappedBy"])),
                         bytes_of(grant["signature"]), own,
                         vault::org_key_transcript(id, epoch, account_id, grantee_epoch));
            if (key) {
                space_keys.emplace(id, std::move(*key));
            }
        }
        for (const nlohmann::json& group : groups) {
            const vault::IdBytes id = id_of(group["id"]);
            const vault::IdBytes space_id = id_of(group["spaceId"]);
            const std::uint64_t epoch = group["keyEpoch"];
            const vault::Bytes public_key = bytes_of(group["publicKey"]);
            // The builder fills either key or spaceKey; a null key sends the group to its space.
            const bool own_grant = !group["key"].is_null();
            const nlohmann::json& grant = own_grant ? group["key"] : group["spaceKey"];
            const vault::TeamKeyHolder holder =
                own_grant ? vault::TeamKeyHolder{vault::TeamKeyHolder::Kind::User, account_id}
                          : vault::TeamKeyHolder{vault::TeamKeyHolder::Kind::Org, space_id};
            // Both branches yield the holder's epoch, 1 here: group 2 finds it in granteeKeyEpoch,
            // group 3 in keyEpoch.
            const std::uint64_t holder_epoch = own_grant
                                                   ? grant["granteeKeyEpoch"].get<std::uint64_t>()
                                                   : grant["keyEpoch"].get<std::uint64_t>();
            vault::KeyView secret = own;
            if (!own_grant) {
                // A space whose key did not open has no entry; its group is skipped and the
                // returned total falls short.
                const auto found = space_keys.find(space_id);
                if (found == space_keys.end()) {
                    continue;
                }
                // Points into the map, which is not changed in this loop, so the view stays valid
                // through the open.
                secret = vault::KeyView(found->second.data(), vault::key_bytes);
            }
            const auto wrapped =
                must(vault::split_wrapped_key(bytes_of(grant["wrappedKey"])), "split");
            auto key =
                open_one(public_key,
                         vault::team_public_key_transcript(
                             id, epoch, vault::PublicKeyView(public_key.data(), 32)),
                         bytes_of(group["publicKeySignature"]), wrapped,
                         vault::team_key_grant_transcript(id, epoch, holder, holder_epoch, wrapped,
                                                          id_of(grant["wrappedBy"])),
                         bytes_of(grant["signature"]), secret,
                         vault::team_key_transcript(id, epoch, holder, holder_epoch));
            benchmark::DoNotOptimize(key);
        }
        return opened;
    }
};

void UnlockCircleKeys(benchmark::State& state) {
    RingVault& ring_vault_ = ring_vault();
    // Made after ring_vault(), which creates the file it opens.
    Direct direct;
    PairedTiming timing;
    for (auto _ : state) {
        // Held to the end of the iteration, as both sides need the store, and taken outside the
        // timing.
        auto guard = ring_vault_.shared->lock();
        if (!bench::succeeded(state, guard, "lock")) {
            return;
        }
        bool complete = false;
        timing.measured([&] {
            auto ring = sync::unlock_circle_keys(*guard);
            complete = ring.has_value() && ring->group_key(vault::IdBytes{}) == nullptr;
            benchmark::DoNotOptimize(ring);
        });
        if (!complete) {
            state.SkipWithError("unlock_circle_keys failed");
            return;
        }
        const vault::Keyset& keyset = *must(guard->store().keyset(), "keyset");
        std::size_t opened = 0;
        timing.baseline([&] {
            opened = direct.run(keyset, ring_vault_.account_id, ring_vault_.signing_public);
        });
        // Anything under 2,000 means the baseline did less work than the ring, which would make
        // the ratio meaningless.
        if (opened != space_count + group_count) {
            state.SkipWithError("the direct work did not open every circle");
            return;
        }
        timing.next(state);
    }
    timing.report(state, "unlock_circle_keys", "direct_circle_work");
    state.SetItemsProcessed(state.iterations() *
                            static_cast<std::int64_t>(space_count + group_count));
}
BENCHMARK(UnlockCircleKeys)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
