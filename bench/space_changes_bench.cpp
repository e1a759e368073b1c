// Building the body of an admin's removal from a space with 10,000 stored items and 3 groups the
// admin belongs to (the space rotated for the remaining owner, each group rotated for its other
// member), the listings served by a loopback cpp-httplib server, beside per item one
// unwrap_item_key of the stored grant (the old item key, which the new grant must carry), one
// wrap_item_key, one sign_item_access and encode_base64url of the two results. Target: within
// 1.25x per item. The groups list no items of their own, so the item work is the space's.

#include <benchmark/benchmark.h>
#include <sodium.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench_check.h"
#include "bench_vault.h"
#include "loopback_server.h"
#include "sync/account/account_service.h"
#include "sync/client/api_client.h"
#include "sync/keys/circle_cache.h"
#include "sync/keys/key_ring.h"
#include "sync/records/shared_vault.h"
#include "sync/spaces/member_changes.h"
#include "sync/spaces/space_grants.h"
#include "sync/spaces/space_rotation.h"
#include "sync/spaces/spaces.h"
#include "vault/base/encoding.h"
#include "vault/base/item_id.h"
#include "vault/crypto/key_wrap.h"
#include "vault/crypto/statements.h"
#include "vault/store/server_rows.h"

namespace {

using namespace vorlamen;
using bench::must;
using bench::PairedTiming;

// Prepares one vault, its space and a local server, then times remove_member_body against the bare
// key work for the same items. The vault and the SpaceDetail feed the measured call, while rows
// and own_secret feed the baseline, so both turns start from the same 10,000 grants. The setup is
// costly, so it is built once, outside the timing, and has to outlive the server that reads its
// listing.
constexpr std::size_t item_count = 10000;
constexpr std::size_t group_count = 3;

const std::filesystem::path bench_dir = std::filesystem::current_path() / "space_changes_vaults";

// secret must hold at least key_bytes bytes, because the view's length is given here and not taken
// from secret.
vault::PublicKey public_of(const vault::SecretBytes& secret) {
    return vault::x25519_public_key(vault::KeyView(secret.data(), vault::key_bytes));
}

sync::KeyWrapJson grant_of(const vault::HpkeCiphertext& wrapped, std::uint64_t key_epoch,
                           const vault::IdBytes& by, const vault::Signature& signature) {
    // The fixed 1 is the epoch of the account's own key, the same 1 the wraps and the signed
    // transcripts get. Callers must pass the key epoch, the wrapped key and the signer exactly as
    // they were signed, or the signature no longer covers the grant.
    return {key_epoch, 1, wrapped.to_blob(), by, vault::Bytes(signature.begin(), signature.end())};
}

// A vault holding space S (its key granted to the account), 3 groups of S whose keys the account
// holds, and 10,000 server copies of S's items granted to the account; the listing server. The
// admin to remove is in S's detail and in each group.
struct RemovalSetup {
    std::shared_ptr<sync::SharedVault> shared;
    vault::IdBytes account_id{};
    vault::SecretBytes own_secret{vault::key_bytes};
    vault::PublicKey own_public{};
    sync::SpaceDetail space;
    vault::IdBytes admin_id = vault::new_item_id().bytes();
    std::vector<vault::ServerItemRow> rows;
    std::string listing;
    // One of its handlers captures this, so the object must stay where it was built. The
    // destructor stops the server before any member, the listing among them, is destroyed.
    bench::LoopbackServer loopback;

    RemovalSetup() {
        const vault::SecretBytes unlock_key(vault::key_bytes);
        vault::VaultStore store = bench::fresh_vault(
            bench_dir / "rotation.sqlite", vault::KeyView(unlock_key.data(), vault::key_bytes));
        account_id = store.account().id;
        const vault::Keyset& keyset = *must(store.keyset(), "keyset");
        // A copy, because the baseline unwraps grants with this secret long after the store has
        // moved into the SharedVault.
        std::copy_n(keyset.encryption_secret.data(), vault::key_bytes, own_secret.data());
        own_public = public_of(keyset.encryption_secret);

        const vault::EpochKey space_secret = must(vault::new_item_key(1), "new_item_key");
        sync::SpaceJson cached;
        cached.id = vault::new_item_id().bytes();
        cached.name = "Family";
        cached.role = "owner";
        cached.key_epoch = 1;
        const vault::PublicKey space_public = public_of(space_secret.key);
        cached.public_key.assign(space_public.begin(), space_public.end());
        const vault::Signature signed_space = vault::sign_statement(
            keyset.signing_key, vault::org_public_key_transcript(cached.id, 1, space_public));
        cached.public_key_signature.assign(signed_space.begin(), signed_space.end());
        cached.signed_by = account_id;
        const auto own_grant =
            must(vault::wrap_org_key(space_secret, cached.id, account_id, 1, own_public), "wrap");
        cached.key = grant_of(
            own_grant, 1, account_id,
            vault::sign_statement(keyset.signing_key,
                                  vault::org_key_grant_transcript(cached.id, 1, account_id, 1,
                                                                  own_grant, account_id)));
        // remove_member_body gets this SpaceDetail while the vault gets cached, so id, epoch and
        // public key must agree in both.
        space.space.id = cached.id;
        space.space.key_epoch = 1;
        space.space.public_key = space_public;
        space.members.push_back({account_id,
                                 "owner@example.test",
                                 {},
                                 {},
                                 vault::SpaceRole::Owner,
                                 true,
                                 false,
                                 false});
        space.members.push_back(
            {admin_id, "admin@example.test", {}, {}, vault::SpaceRole::Admin, true, false, false});

        std::vector<sync::GroupJson> groups;
        const vault::TeamKeyHolder own_holder{vault::TeamKeyHolder::Kind::User, account_id};
        for (std::size_t i = 0; i < group_count; ++i) {
            // Groups start at epoch 2, the space at 1. The 2 comes back in the JSON, the grant,
            // both transcripts and the detail, and has to change in all of them together.
            const vault::EpochKey secret = must(vault::new_item_key(2), "new_item_key");
            sync::GroupJson group;
            group.id = vault::new_item_id().bytes();
            group.space_id = cached.id;
            group.name = "Group " + std::to_string(i);
            group.key_epoch = 2;
            const vault::PublicKey public_key = public_of(secret.key);
            group.public_key.assign(public_key.begin(), public_key.end());
            const vault::Signature signed_key = vault::sign_statement(
                keyset.signing_key, vault::team_public_key_transcript(group.id, 2, public_key));
            group.public_key_signature.assign(signed_key.begin(), signed_key.end());
            group.signed_by = account_id;
            group.role = "manager";
            const auto wrapped = must(
                vault::wrap_team_key(secret, group.id, own_holder, 1, own_public), "wrap_team_key");
            group.key = grant_of(
                wrapped, 2, account_id,
                vault::sign_statement(keyset.signing_key,
                                      vault::team_key_grant_transcript(group.id, 2, own_holder, 1,
                                                                       wrapped, account_id)));
            sync::GroupDetail detail;
            detail.id = group.id;
            detail.name = group.name;
            detail.key_epoch = 2;
            detail.members = {{sync::GroupRole::Manager, true, account_id},
                              {sync::GroupRole::Member, true, admin_id}};
            space.groups.push_back(std::move(detail));
            groups.push_back(std::move(group));
        }
        bench::check(sync::store_circles(store, {cached}, groups), "store_circles");

        nlohmann::ordered_json listed = nlohmann::ordered_json::array();
        const vault::OwnerRef own_owner{vault::OwnerRef::Kind::User, account_id};
        {
            // One transaction for 10,000 rows spares SQLite a commit per row. The block ends
            // before the store is moved into the SharedVault, so the transaction object is gone by
            // then.
            auto transaction = must(store.transaction(), "transaction");
            for (std::size_t i = 0; i < item_count; ++i) {
                const vault::ItemId id = vault::new_item_id();
                const vault::EpochKey key = must(vault::new_item_key(1), "new_item_key");
                vault::ServerItemRow row;
                row.id = id;
                row.version = 1;
                row.key_epoch = 1;
                // 64 filler bytes serve as the body, since neither the setup nor the baseline
                // opens it. The item key is a real one, because the baseline unwraps it.
                row.ciphertext = vault::Bytes(64, 1);
                row.author = account_id;
                row.permission = vault::ItemPermission::Manage;
                row.item_key_epoch = 1;
                row.grantee_key_epoch = 1;
                // Bound to the item, the account as holder and epoch 1: the baseline's
                // unwrap_item_key must name the same values to open it.
                row.wrapped_key =
                    must(vault::wrap_item_key(key, id, own_owner, 1, own_public), "wrap_item_key");
                row.granted_by = account_id;
                // The space owns the item, but the grant goes to the account itself, so the
                // wrapped key opens with own_secret and not with the space's key.
                row.owner = {vault::ItemOwner::Kind::Space, cached.id};
                row.grantee = {vault::ItemGrantee::Kind::User, account_id};
                row.level = vault::ItemPermission::Manage;
                bench::check(vault::upsert_server_item(store, row, true), "upsert_server_item");
                listed.push_back({{"itemId", sync::uuid_text(id.bytes())},
                                  {"keyEpoch", 1},
                                  {"permission", "manage"}});
                rows.push_back(std::move(row));
            }
            bench::check(transaction.commit(), "commit");
        }
        // Serialized once here, so answering a request does not add the building of this JSON to
        // the measured turn.
        listing = nlohmann::ordered_json{{"items", std::move(listed)}}.dump();
        // keyset was obtained from store, so it is not used past this move.
        shared = std::make_shared<sync::SharedVault>(std::move(store));

        loopback.server.Get(R"(/v1/spaces/[^/]+/items)",
                            [this](const httplib::Request&, httplib::Response& response) {
                                response.set_content(listing, "application/json");
                            });
        loopback.server.Get(R"(/v1/groups/[^/]+/items)",
                            [](const httplib::Request&, httplib::Response& response) {
                                response.set_content(R"({"items":[]})", "application/json");
                            });
        // Started last, when the routes and the listing are complete, because the handler reads
        // listing without a lock.
        loopback.start();
    }
    ~RemovalSetup() { loopback.stop(); }
    std::string base() const { return loopback.base(); }
};

RemovalSetup& setup() {
    // Built on the first call and kept until exit, so the library may enter the benchmark more
    // than once without repeating 10,000 wraps and inserts.
    static RemovalSetup made;
    return made;
}

const sync::ServerSession& session() {
    static const sync::ServerSession made{vault::SecretString("session-token"), "", {}, 1};
    return made;
}

void RemoveMemberBody(benchmark::State& state) {
    RemovalSetup& made = setup();
    auto base = vault::parse_url(made.base());
    if (!bench::succeeded(state, base, "parse_url")) {
        return;
    }
    auto client = sync::ApiClient::create(*base, std::nullopt);
    if (!bench::succeeded(state, client, "ApiClient::create")) {
        return;
    }
    // The return type has to be spelled out: deduced, the lambda would return Keyset by value. The
    // guard ends with the lambda, so this lock is not held while the turns run.
    const vault::Keyset& keyset = [&]() -> const vault::Keyset& {
        auto guard = must(made.shared->lock(), "lock");
        return *must(guard.store().keyset(), "keyset");
    }();
    // Nothing here unwraps the baseline's output, so one public key made beforehand serves for all
    // its wraps; only their cost counts.
    const vault::PublicKey target = public_of(vault::SecretBytes(vault::key_bytes));
    const vault::OwnerRef space_owner{vault::OwnerRef::Kind::Org, made.space.space.id};
    const vault::OwnerRef own_owner{vault::OwnerRef::Kind::User, made.account_id};
    PairedTiming timing;
    for (auto _ : state) {
        bool ok = false;
        timing.measured([&] {
            auto body = sync::remove_member_body(*client, session(), *made.shared, made.space,
                                                 made.admin_id);
            // body is read only after it is known to have succeeded. Anything but 3 group
            // rotations and 10,000 items ends the run, since the comparison per item holds only
            // for the full work.
            ok = bench::succeeded(state, body, "remove_member_body") &&
                 (*body)["groupRotations"].size() == group_count &&
                 (*body)["spaceRotation"]["items"].size() == item_count;
        });
        if (!ok) {
            return;
        }
        std::size_t encoded = 0;
        int failures = 0;
        timing.baseline([&] {
            for (const vault::ServerItemRow& row : made.rows) {
                auto item_key =
                    vault::unwrap_item_key(vault::KeyView(made.own_secret.data(), vault::key_bytes),
                                           row.id, 1, own_owner, 1, row.wrapped_key);
                if (!item_key) {
                    ++failures;
                    continue;
                }
                // The space is at epoch 1 and rotates to 2, so the new grant names 2 as the
                // holder's epoch while the item key keeps epoch 1. The signature below repeats
                // both numbers.
                auto wrapped = vault::wrap_item_key(*item_key, row.id, space_owner, 2, target);
                if (!wrapped) {
                    ++failures;
                    continue;
                }
                const vault::Signature signature =
                    vault::sign_item_access({row.id, made.account_id, 1, 2, *wrapped, space_owner,
                                             vault::ItemPermission::Manage},
                                            keyset.signing_key);
                encoded += vault::encode_base64url(wrapped->to_blob()).size() +
                           vault::encode_base64url(signature).size();
            }
        });
        // One failed item is enough to void the run, because skipped work would make the baseline
        // cheaper and the ratio higher.
        if (failures != 0 || encoded == 0) {
            state.SkipWithError("the baseline's unwrap or wrap failed");
            return;
        }
        timing.next(state);
    }
    timing.report(state, "removal", "floor");
    // Counts items rather than iterations, so the library can report a rate per item: three
    // iterations give 30,000.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(item_count));
}
// A fixed count keeps the library from raising it to fill its minimum time; each iteration already
// unwraps, wraps and signs 10,000 grants in the baseline alone.
BENCHMARK(RemoveMemberBody)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
