// Preparing the rotation of a space with 10,000 stored items and 20 groups for 5 keepers, its
// item listing served by a loopback cpp-httplib server, beside per item one unwrap_item_key, one
// wrap_item_key and one crypto_sign_detached over the same item-access statement bytes. Target:
// within 1.5x per item. "lock_held_ms" is the part of a preparation spent after the listing and
// its catch-up, which is the time the vault lock is held.
//
// The keepers are the account itself five times: another keeper costs one more contact select,
// which the item work dwarfs.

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

// Sets the rows stored, the entries listed and the size the benchmark demands of
// `rotation->body["items"]`, so the three cannot drift apart.
constexpr std::size_t item_count = 10000;
constexpr std::size_t group_count = 20;
constexpr std::size_t keeper_count = 5;

const std::filesystem::path bench_dir = std::filesystem::current_path() / "space_rotation_vaults";

// Reads the first `key_bytes` of `secret` as an X25519 secret. The setup derives the account's,
// the space's and the groups' public keys through it, so each one matches the secret it is stored
// beside.
vault::PublicKey public_of(const vault::SecretBytes& secret) {
    return vault::x25519_public_key(vault::KeyView(secret.data(), vault::key_bytes));
}

// The second field is fixed at 1, the same 1 passed just before `own_public` in both wraps that
// feed this helper. A grant to a holder at another epoch would need it as a parameter.
sync::KeyWrapJson grant_of(const vault::HpkeCiphertext& wrapped, std::uint64_t key_epoch,
                           const vault::IdBytes& by, const vault::Signature& signature) {
    return {key_epoch, 1, wrapped.to_blob(), by, vault::Bytes(signature.begin(), signature.end())};
}

// A vault holding space S (its key granted to the account), 20 groups of S whose keys the account
// holds, and 10,000 server copies of S's items granted to the account; the listing server.
struct RotationSetup {
    std::shared_ptr<sync::SharedVault> shared;
    vault::IdBytes account_id{};
    // A copy of the account's encryption secret, so that the baseline can unwrap without locking
    // the vault.
    vault::SecretBytes own_secret{vault::key_bytes};
    vault::PublicKey own_public{};
    sync::SpaceDetail space;
    std::vector<vault::IdBytes> keepers;
    std::vector<vault::ServerItemRow> rows;
    std::string listing;
    // The request handler captures `this` and reads `listing`, so the setup must stay at one
    // address while the server runs; the static in `setup()` sees to that.
    bench::LoopbackServer loopback;

    // Works on a plain `VaultStore` first and hands it to `SharedVault` near the end. The server
    // starts last, once the listing it serves is complete.
    RotationSetup() {
        const vault::SecretBytes unlock_key(vault::key_bytes);
        vault::VaultStore store = bench::fresh_vault(
            bench_dir / "rotation.sqlite", vault::KeyView(unlock_key.data(), vault::key_bytes));
        account_id = store.account().id;
        // A reference into the store's keyset, not a copy. The signing that uses it has to come
        // before `store` is moved into `shared`.
        const vault::Keyset& keyset = *must(store.keyset(), "keyset");
        std::copy_n(keyset.encryption_secret.data(), vault::key_bytes, own_secret.data());
        own_public = public_of(keyset.encryption_secret);

        // `new_item_key` supplies the random secret here, and `public_of` then treats it as the
        // space's X25519 secret. The argument 1 is its epoch, repeated in the signed transcript,
        // the wrap and the grant below.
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
        // The wrap comes before the signature because the grant transcript covers the wrapped
        // bytes. Wrapping again afterwards would leave a signature over other bytes.
        const auto own_grant =
            must(vault::wrap_org_key(space_secret, cached.id, account_id, 1, own_public), "wrap");
        cached.key = grant_of(
            own_grant, 1, account_id,
            vault::sign_statement(keyset.signing_key,
                                  vault::org_key_grant_transcript(cached.id, 1, account_id, 1,
                                                                  own_grant, account_id)));
        // This is the description handed to `prepare_space_rotation`. Id, epoch and public key
        // repeat what is cached in the vault, so the caller's view and the stored one agree.
        space.space.id = cached.id;
        space.space.key_epoch = 1;
        space.space.public_key = space_public;

        std::vector<sync::GroupJson> groups;
        const vault::TeamKeyHolder own_holder{vault::TeamKeyHolder::Kind::User, account_id};
        for (std::size_t i = 0; i < group_count; ++i) {
            // Groups sit at epoch 2 while the space and the account sit at 1, so an argument given
            // in the wrong place shows up as a mismatch. The 2 must be the same in the public key
            // transcript, the wrap, the grant and the detail.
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
            // Each group ends up in two places: the detail goes with the space passed to the
            // rotation, the full record with its wrapped key goes into the vault. The detail is
            // filled first, since `group` is moved from afterwards.
            sync::GroupDetail detail;
            detail.id = group.id;
            detail.name = group.name;
            detail.key_epoch = 2;
            space.groups.push_back(std::move(detail));
            groups.push_back(std::move(group));
        }
        bench::check(sync::store_circles(store, {cached}, groups), "store_circles");

        nlohmann::ordered_json listed = nlohmann::ordered_json::array();
        const vault::OwnerRef own_owner{vault::OwnerRef::Kind::User, account_id};
        {
            // One transaction spans the 10,000 upserts, so they share a single commit. The
            // enclosing block ends its life before `store` is moved away.
            auto transaction = must(store.transaction(), "transaction");
            for (std::size_t i = 0; i < item_count; ++i) {
                const vault::ItemId id = vault::new_item_id();
                const vault::EpochKey key = must(vault::new_item_key(1), "new_item_key");
                vault::ServerItemRow row;
                row.id = id;
                row.version = 1;
                row.key_epoch = 1;
                // Filler of 64 bytes rather than an encrypted item. The baseline reads only `id`
                // and `wrapped_key` from these rows.
                row.ciphertext = vault::Bytes(64, 1);
                row.author = account_id;
                row.permission = vault::ItemPermission::Manage;
                row.item_key_epoch = 1;
                row.grantee_key_epoch = 1;
                // The baseline unwraps with the same id, owner and epochs as given here; a change
                // to one of them must be made in both places.
                row.wrapped_key =
                    must(vault::wrap_item_key(key, id, own_owner, 1, own_public), "wrap_item_key");
                row.granted_by = account_id;
                // The item belongs to the space, but the key is granted to the account as a user,
                // which is why the wrap above names `own_owner` and not the space.
                row.owner = {vault::ItemOwner::Kind::Space, cached.id};
                row.grantee = {vault::ItemGrantee::Kind::User, account_id};
                row.level = vault::ItemPermission::Manage;
                bench::check(vault::upsert_server_item(store, row, true), "upsert_server_item");
                // Carries the id and key epoch of the row just stored, so the listing describes
                // what the vault already holds.
                listed.push_back({{"itemId", sync::uuid_text(id.bytes())},
                                  {"keyEpoch", 1},
                                  {"permission", "manage"}});
                rows.push_back(std::move(row));
            }
            bench::check(transaction.commit(), "commit");
        }
        // Serialised once, so a request costs the server a copy of this text and no JSON building.
        listing = nlohmann::ordered_json{{"items", std::move(listed)}}.dump();
        keepers.assign(keeper_count, account_id);
        // From here on the vault is reached through `shared`; neither `store` nor the `keyset`
        // reference may be used again.
        shared = std::make_shared<sync::SharedVault>(std::move(store));

        // The pattern accepts any single path segment as the space id, so the handler answers with
        // the same listing whichever space is asked for.
        loopback.server.Get(R"(/v1/spaces/[^/]+/items)",
                            [this](const httplib::Request&, httplib::Response& response) {
                                response.set_content(listing, "application/json");
                            });
        loopback.start();
    }
    // Runs before the members are destroyed, so the server is stopped while the `listing` its
    // handler reads still exists.
    ~RotationSetup() { loopback.stop(); }
    std::string base() const { return loopback.base(); }
};

// Built on the first call and then kept, so stocking the vault happens once per process and
// outside the timed parts.
RotationSetup& setup() {
    static RotationSetup made;
    return made;
}

const sync::ServerSession& session() {
    static const sync::ServerSession made{vault::SecretString("session-token"), "", {}, 1};
    return made;
}

// Each iteration does three things: the full preparation, timed as ours; the listing and catch-up
// again, timed separately; and the bare cryptography over the same rows, timed as the baseline.
// The separate time is used only for `lock_held_ms` and does not enter the ratio.
void PrepareSpaceRotation(benchmark::State& state) {
    RotationSetup& made = setup();
    auto base = vault::parse_url(made.base());
    if (!bench::succeeded(state, base, "parse_url")) {
        return;
    }
    auto client = sync::ApiClient::create(*base, std::nullopt);
    if (!bench::succeeded(state, client, "ApiClient::create")) {
        return;
    }
    // The guard lives only inside the lambda, so the lock is released before the preparations
    // start using the same shared vault. The returned reference points into the store, which the
    // static setup keeps alive.
    const vault::Keyset& keyset = [&]() -> const vault::Keyset& {
        auto guard = must(made.shared->lock(), "lock");
        return *must(guard.store().keyset(), "keyset");
    }();
    const vault::PublicKey target = public_of(vault::SecretBytes(vault::key_bytes));
    const vault::OwnerRef own_owner{vault::OwnerRef::Kind::User, made.account_id};
    // The baseline takes each key out of a wrap for `own_owner` at epoch 1 and wraps it for
    // `space_owner` at epoch 2.
    const vault::OwnerRef space_owner{vault::OwnerRef::Kind::Org, made.space.space.id};
    std::vector<std::uint8_t> signature(crypto_sign_BYTES);
    PairedTiming timing;
    double outside_lock = 0;
    for (auto _ : state) {
        // Carries the outcome out of the lambda, which cannot return from the benchmark itself.
        // Checking both sizes keeps a preparation that left out items or groups from counting as a
        // fast one.
        bool ok = false;
        timing.measured([&] {
            auto rotation = sync::prepare_space_rotation(*client, session(), *made.shared,
                                                         made.space, made.keepers);
            ok = bench::succeeded(state, rotation, "prepare_space_rotation") &&
                 rotation->body["items"].size() == item_count &&
                 rotation->body["groups"].size() == group_count;
        });
        if (!ok) {
            return;
        }
        // The same listing and catch-up alone: what runs before the lock is taken.
        const auto before = std::chrono::steady_clock::now();
        auto listed = sync::list_circle_items(*client, session().token.view(),
                                              sync::space_path(made.space.space.id) + "/items");
        if (!bench::succeeded(state, listed, "list_circle_items")) {
            return;
        }
        auto caught_up = sync::catch_up_listed_items(*made.shared, *client, session().token.view(),
                                                     listed->items);
        if (!bench::succeeded(state, caught_up, "catch_up_listed_items")) {
            return;
        }
        // Accumulates over the iterations, as the measured time does, so the two totals can be
        // subtracted after the loop.
        outside_lock +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
        int failures = 0;
        // Failures are counted and reported after the timed part. An item that fails skips its
        // remaining steps, which would make the baseline too cheap, so a single failure discards
        // the run.
        timing.baseline([&] {
            for (const vault::ServerItemRow& row : made.rows) {
                auto key = vault::unwrap_item_key(vault::KeyView(made.own_secret.data(), 32),
                                                  row.id, 1, own_owner, 1, row.wrapped_key);
                if (!key) {
                    ++failures;
                    continue;
                }
                auto wrapped = vault::wrap_item_key(*key, row.id, space_owner, 2, target);
                if (!wrapped) {
                    ++failures;
                    continue;
                }
                // The statement covers the new wrap, so it is built for each item after wrapping,
                // and building it is part of the baseline's time.
                const vault::Transcript statement =
                    vault::item_access_transcript({row.id, made.account_id, 1, 2, *wrapped,
                                                   space_owner, vault::ItemPermission::Manage});
                const vault::ByteView bytes = statement.bytes();
                // `crypto_sign_detached` returns 0 on success, so adding its result leaves the
                // count unchanged when signing works. The length pointer is null because a
                // detached signature has a fixed size.
                failures +=
                    crypto_sign_detached(signature.data(), nullptr, bytes.data(), bytes.size(),
                                         keyset.signing_key.secret_key().data());
            }
        });
        if (failures != 0) {
            state.SkipWithError("the baseline's unwrap, wrap or signature failed");
            return;
        }
        timing.next(state);
    }
    timing.report(state, "rotation", "floor");
    const double iterations = static_cast<double>(state.iterations());
    // Guards the division when no iteration ran. With 3 iterations, 1.5 s measured and 0.6 s
    // outside the lock, the counter shows (1.5 - 0.6) * 1000 / 3 = 300 ms.
    if (iterations > 0) {
        state.counters["lock_held_ms"] =
            (timing.measured_seconds() - outside_lock) * 1e3 / iterations;
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(item_count));
}
// The count is fixed because each iteration also runs the second listing and the baseline, which
// the library would not see while growing the count to fill its minimum time.
BENCHMARK(PrepareSpaceRotation)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
