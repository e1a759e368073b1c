// The sync task of an account with 50 spaces and nothing due (sync_task: one idle round against a
// loopback cpp-httplib server whose page lists the 50 spaces, then the key upkeep, which loads
// the circle entries and finds no rotation and no everyone group to set up) beside the same
// round through engine_sync alone plus one load_circle_entries under the vault lock. Target:
// within 1.2x. The baseline is our own engine round: sync_pull_bench holds that round against
// libcurl, nlohmann and libsodium.

#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>

#include <array>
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
#include "sync/engine/sync_round.h"
#include "sync/keys/circle_cache.h"
#include "sync/keys/key_ring.h"
#include "sync/records/shared_vault.h"
#include "sync/spaces/sync_task.h"
#include "sync/testing/memory_sealer.h"
#include "sync_bench_items.h"
#include "vault/base/encoding.h"
#include "vault/crypto/key_wrap.h"
#include "vault/crypto/statements.h"
#include "vault/store/pending.h"

namespace {

using namespace vorlamen;
using bench::must;

// Times a sync round that has nothing to change, once through sync_task and once through its main
// parts called directly. space_of makes each space in two matching forms, one for the server's
// page and one for the vault's cache. Fixture stores the cached form and the cursor, starts the
// server with the fixed page, then creates the account service. IdleSyncTask runs both halves
// against that same vault and server, so the idle state has to hold from one iteration to the
// next.
constexpr std::size_t space_count = 50;
// Used both in the page and as the vault's stored cursor, so a round finds the server no further
// on than the vault.
constexpr std::uint64_t cursor = 7;

const std::filesystem::path bench_dir = std::filesystem::current_path() / "sync_task_vaults";

// Space `index`, owned by `account`, its key granted to the account: as a sync page lists it and
// as the circle cache keeps it.
struct Space {
    nlohmann::ordered_json json;
    sync::SpaceJson cached;
};

// Makes the key material once and writes the same values into both forms. HPKE draws a new
// ephemeral key for each seal, so wrapping separately for each form would give different
// ciphertexts, and the cache would no longer match the page.
Space space_of(const bench::SyncAccount& account, std::size_t index) {
    const vault::IdBytes id = vault::new_item_id().bytes();
    const vault::EpochKey secret = must(vault::new_item_key(1), "new_item_key");
    const vault::PublicKey public_key =
        vault::x25519_public_key(vault::KeyView(secret.key.data(), vault::key_bytes));
    // The account signs two statements: this one ties the public key to the space id and epoch 1,
    // and the later one covers the grant.
    const vault::Signature signed_key = vault::sign_statement(
        account.keyset.signing_key, vault::org_public_key_transcript(id, 1, public_key));
    const vault::HpkeCiphertext wrapped =
        must(vault::wrap_org_key(secret, id, account.row.id, 1, account.row.encryption_public_key),
             "wrap_org_key");
    // The grant's transcript includes the wrapped key, so wrapping must come before signing. The
    // account is both grantee and granter here, which is why its id appears twice.
    const vault::Signature signed_grant = vault::sign_statement(
        account.keyset.signing_key,
        vault::org_key_grant_transcript(id, 1, account.row.id, 1, wrapped, account.row.id));
    const std::string account_id = sync::uuid_text(account.row.id);
    Space space;
    space.cached.id = id;
    space.cached.name = "Space " + std::to_string(index);
    space.cached.role = "owner";
    space.cached.key_epoch = 1;
    space.cached.public_key.assign(public_key.begin(), public_key.end());
    space.cached.public_key_signature.assign(signed_key.begin(), signed_key.end());
    space.cached.signed_by = account.row.id;
    // Filled by position, in the order of the JSON "key" object below: key epoch, grantee key
    // epoch, wrapped key, wrapping account, signature.
    space.cached.key = sync::KeyWrapJson{1, 1, wrapped.to_blob(), account.row.id,
                                         vault::Bytes(signed_grant.begin(), signed_grant.end())};
    // The page carries ids as UUID text and binary values as base64url, where the cached form
    // holds raw bytes. A field changed in one form must change in the other.
    space.json = {{"id", sync::uuid_text(id)},
                  {"name", "Space " + std::to_string(index)},
                  {"role", "owner"},
                  {"keyEpoch", 1},
                  {"publicKey", vault::encode_base64url(public_key)},
                  {"publicKeySignature", vault::encode_base64url(signed_key)},
                  {"signedBy", account_id},
                  {"key",
                   {{"keyEpoch", 1},
                    {"granteeKeyEpoch", 1},
                    {"wrappedKey", vault::encode_base64url(wrapped.to_blob())},
                    {"wrappedBy", account_id},
                    {"signature", vault::encode_base64url(signed_grant)}}}};
    return space;
}

// Holds two separate places on disk: dir is for the account service, while the vault file is under
// bench_dir. The server's handler captures this, so the object must not move.
struct Fixture {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "vorlamen_sync_task_bench";
    bench::SyncAccount account;
    std::string page;
    std::unique_ptr<sync::SharedVault> shared;
    bench::LoopbackServer loopback;
    sync::Accounts accounts;

    Fixture() {
        // Clears what an interrupted run may have left; remove_all doesn't fail when the directory
        // is missing.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        nlohmann::ordered_json spaces = nlohmann::ordered_json::array();
        std::vector<sync::SpaceJson> cached;
        for (std::size_t i = 0; i < space_count; ++i) {
            Space space = space_of(account, i);
            spaces.push_back(std::move(space.json));
            cached.push_back(std::move(space.cached));
        }
        // With "more" false the round ends after one page, and apart from the spaces every list is
        // empty.
        page = nlohmann::ordered_json{{"cursor", cursor},
                                      {"more", false},
                                      {"items", nlohmann::ordered_json::array()},
                                      {"removed", nlohmann::ordered_json::array()},
                                      {"records", nlohmann::ordered_json::array()},
                                      {"spaces", std::move(spaces)},
                                      {"groups", nlohmann::ordered_json::array()},
                                      {"everyone", nlohmann::ordered_json::array()},
                                      {"backup", nullptr}}
                   .dump();
        shared =
            std::make_unique<sync::SharedVault>(account.fresh_vault(bench_dir / "task.sqlite"));
        {
            // One guard covers both writes and is released at the end of this block.
            auto held = must(shared->lock(), "lock");
            bench::check(vault::write_sync_cursor(held.store(), cursor), "write_sync_cursor");
            // Cached as an earlier round left them, so that the rounds find nothing changed.
            bench::check(sync::store_circles(held.store(), cached, {}), "store_circles");
        }

        // Returns the same page whatever the request asks for, so each round sees identical data.
        // The page is complete before start() and isn't changed afterwards.
        loopback.server.Get("/v1/sync",
                            [this](const httplib::Request&, httplib::Response& response) {
                                response.set_content(page, "application/json");
                            });
        loopback.start();

        auto base = must(vault::parse_url(loopback.base()), "parse_url");
        auto client = must(sync::ApiClient::create(base, std::nullopt), "ApiClient::create");
        auto sealer = std::make_shared<sync::testing::MemorySealer>();
        accounts = must(sync::AccountService::create(sync::AccountServiceParts{
                            client, dir, sealer, std::make_shared<sync::UnsupportedProtector>()}),
                        "AccountService::create");
    }
    ~Fixture() {
        // The service goes first, because it was given a client for this server and the directory
        // removed below. Without the reset it would outlive both, as members are destroyed after
        // this body.
        accounts.reset();
        loopback.stop();
        std::filesystem::remove_all(dir);
    }
};

Fixture& fixture() {
    static Fixture made;
    return made;
}

// A static, so the reference returned stays valid for all the timed calls.
const sync::ServerSession& session() {
    static const sync::ServerSession made{vault::SecretString("session-token"), "", {}, 1};
    return made;
}

void IdleSyncTask(benchmark::State& state) {
    Fixture& f = fixture();
    // Both halves use the service's own client, so they reach the server in the same way.
    const sync::ApiClient& client = f.accounts->api();
    bench::PairedTiming timing;
    for (auto _ : state) {
        bool ok = false;
        timing.measured([&] {
            auto report = sync::sync_task(client, session(), *f.shared, *f.accounts);
            ok = bench::succeeded(state, report, "sync_task");
        });
        if (!ok) {
            return;
        }
        // Set to zero on each iteration and declared outside the lambda. The returns inside leave
        // just the lambda, so a failed round or lock shows up below as 0 spaces instead of 50.
        std::size_t spaces = 0;
        timing.baseline([&] {
            auto report = sync::engine_sync(*f.shared, client, session());
            if (!report) {
                return;
            }
            // Locked only after engine_sync has returned, and released when the lambda ends, so
            // taking and releasing the lock both count towards the baseline.
            auto held = f.shared->lock();
            if (!held) {
                return;
            }
            auto entries = sync::load_circle_entries(held->store());
            // Counts what the cache holds after the round: if the round had dropped one space, 49
            // would fail the check below.
            spaces = entries ? entries->spaces.size() : 0;
        });
        if (spaces != space_count) {
            state.SkipWithError("the baseline's round failed or lost spaces");
            return;
        }
        timing.next(state);
    }
    timing.report(state, "task", "floor");
}
// Runs exactly 100 pairs on one vault, with no trial runs to choose a count.
BENCHMARK(IdleSyncTask)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(100);

}  // namespace
