// Building an item's access view (`build_item_access`) from an answer of 1,000 user entries
// whose 1,000 "people" records are contacts the vault already knows, beside its floor: the same
// body parsed by nlohmann::json::parse plus 2,000 crypto_sign_verify_detached (each person's
// identity and each entry's item-access statement). Nothing is fetched: every signer is known.
// Target: within 1.3x; items_per_second is per entry.

#include <benchmark/benchmark.h>
#include <sodium.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench_check.h"
#include "bench_vault.h"
#include "signed_people.h"
#include "signed_server_row.h"
#include "sync/client/api_client.h"
#include "sync/records/item_access.h"
#include "sync/records/shared_vault.h"
#include "sync/sharing/item_sharing.h"
#include "vault/base/encoding.h"
#include "vault/crypto/key_wrap.h"
#include "vault/crypto/statements.h"
#include "vault/store/server_rows.h"
#include "vault/web/url.h"

namespace {

using namespace vorlamen;
using bench::must;
using bench::PairedTiming;
using Json = nlohmann::ordered_json;

constexpr std::size_t entry_count = 1000;

const std::filesystem::path bench_dir = std::filesystem::current_path() / "item_access_vaults";

// Takes the epochs, wrapped key, permission and ids from the record itself, so the JSON says what
// the signature was made over. The type is passed as text and has to agree with record.grantee;
// both callers pass "user" with a User grantee.
Json grant_json(const vault::ItemAccessRecord& record, const vault::Signature& signature,
                std::string_view type, bool owner) {
    return {{"granteeType", type},
            {"granteeId", sync::uuid_text(record.grantee.id)},
            {"permission", vault::item_permission_name(record.permission)},
            {"itemKeyEpoch", record.item_key_epoch},
            {"granteeKeyEpoch", record.grantee_key_epoch},
            {"wrappedKey", vault::encode_base64url(record.wrapped_key.to_blob())},
            {"grantedBy", sync::uuid_text(record.granted_by)},
            {"signature", vault::encode_base64url(signature)},
            {"owner", owner}};
}

// An item of the account shared with 1,000 contacts, and the access list the server gives.
struct AccessFixture {
    // Filled at the end of the constructor, once the store is no longer needed directly.
    std::shared_ptr<sync::SharedVault> shared;
    std::vector<bench::SignedPerson> people = bench::signed_people(entry_count, "grantee");
    std::string body;
    // What the floor verifies: per person its identity statement, then its entry's statement.
    std::vector<vault::Bytes> statements;
    // Runs in step with statements and signers: signature i belongs to statement i and is checked
    // with signer i. Person p takes index 2p for the identity and 2p + 1 for the access entry, so
    // person 3 has 6 and 7.
    std::vector<vault::Signature> signatures;
    std::vector<vault::PublicKey> signers;

    AccessFixture() {
        const vault::SecretBytes unlock_key(vault::key_bytes);
        vault::VaultStore store = bench::fresh_vault(
            bench_dir / "item_access.sqlite", vault::KeyView(unlock_key.data(), vault::key_bytes));
        bench::remember_people(store, people);
        const vault::IdBytes account_id = store.account().id;
        const vault::Keyset& keyset = *must(store.keyset(), "keyset");
        const vault::ItemId item_id = vault::new_item_id();
        const vault::Bytes plain(1024, 0x20);
        // The item is owned by the account itself. The key returned here is the one wrapped again
        // for each grantee below, while the row supplies the ciphertext and the signatures for the
        // item's JSON.
        const auto [key, row] = bench::signed_server_row(
            keyset, account_id, item_id, 1, {vault::ItemOwner::Kind::User, account_id}, plain);

        // The account's own access reuses the wrapped key from the row and is paired below with
        // the row's access signature, so nothing is signed again for it. The fields must therefore
        // stay in line with what signed_server_row was given.
        const vault::ItemAccessRecord own{item_id,
                                          account_id,
                                          1,
                                          1,
                                          row.wrapped_key,
                                          {vault::OwnerRef::Kind::User, account_id},
                                          vault::ItemPermission::Manage};
        // Starts from the shape of a list entry and turns it into the item's inner "access"
        // object: the owner flag is removed again and the grantee id becomes null. The true passed
        // here therefore never reaches the body.
        Json access = grant_json(own, row.access_signature, "user", true);
        access.erase("owner");
        access["granteeId"] = nullptr;
        // "accessCount" is 1,001: the 1,000 grantees in "entries" plus the account, whose own
        // access stands under "access" and not in that list.
        const Json item = {
            {"id", sync::uuid_text(item_id.bytes())},
            {"owner", {{"type", "user"}, {"id", sync::uuid_text(account_id)}, {"deleted", false}}},
            {"version", 1},
            {"keyEpoch", 1},
            {"ciphertext", vault::encode_base64url(row.ciphertext)},
            {"authorId", sync::uuid_text(account_id)},
            {"signature", vault::encode_base64url(row.signature)},
            {"updatedAt", "2024-03-01T12:00:00Z"},
            {"deletedAt", nullptr},
            {"rekeyPending", false},
            {"accessCount", entry_count + 1},
            {"level", "manage"},
            {"access", access}};
        Json entries = Json::array();
        Json listed = Json::array();
        // Each person adds one entry, one "people" record and two signatures for the floor to
        // check. The three floor vectors must grow together, or a statement would be checked
        // against another's signature or key.
        for (const bench::SignedPerson& person : people) {
            const vault::OwnerRef grantee{vault::OwnerRef::Kind::User, person.id};
            // The item key is wrapped separately for each person, to that person's encryption key.
            // The grantee and the key epoch 1 given to wrap_item_key are the same as those in the
            // record around it.
            vault::ItemAccessRecord record{
                item_id,
                account_id,
                1,
                1,
                must(vault::wrap_item_key(key, item_id, grantee, 1, person.encryption_key),
                     "wrap_item_key"),
                grantee,
                vault::ItemPermission::Edit};
            // Signed by the account that grants the access, not by the grantee, so the signer
            // stored for this statement is the account's public key.
            const vault::Signature signature = vault::sign_item_access(record, keyset.signing_key);
            entries.push_back(grant_json(record, signature, "user", false));
            listed.push_back(person.json());
            statements.push_back(person.statement);
            signatures.push_back(person.signature);
            signers.push_back(person.signing_key);
            // The transcript is built from the finished record, wrapped key included, so the floor
            // verifies the same statement that was signed. If the two differed, the count of
            // verified signatures in the benchmark would fall short.
            const vault::Transcript transcript = vault::item_access_transcript(record);
            statements.emplace_back(transcript.bytes().begin(), transcript.bytes().end());
            signatures.push_back(signature);
            signers.push_back(store.account().signing_public_key);
        }
        // Each grantee is a user, so the group and space lists stay empty.
        body = Json{{"item", item},
                    {"entries", entries},
                    {"people", listed},
                    {"groups", Json::array()},
                    {"spaces", Json::array()}}
                   .dump();
        // The move comes last because the loop above still reads the account's signing key from
        // the store.
        shared = std::make_shared<sync::SharedVault>(std::move(store));
    }
};

void BuildItemAccess(benchmark::State& state) {
    // Static, because the library may call this function several times while it settles on an
    // iteration count; the 1,000 wraps and signatures are then made once, before any timing.
    static AccessFixture made;
    // Never contacted: every signer of the list is known, so nothing is fetched.
    static const sync::ApiClient client =
        must(sync::ApiClient::create(must(vault::parse_url("http://127.0.0.1:9/"), "parse_url"),
                                     std::nullopt),
             "ApiClient::create");
    PairedTiming timing;
    for (auto _ : state) {
        // Stays 0 when either the reading or the building fails, so the one comparison after the
        // timing catches both, as well as a view that lacks someone.
        std::size_t people = 0;
        timing.measured([&] {
            auto list = sync::read_access_list_json(made.body);
            if (!list) {
                return;
            }
            // The list is moved into the call, so each round has to read the body afresh; that
            // reading is part of the measured time, just as the floor's parse is.
            auto view = sync::build_item_access(*made.shared, client, "token", std::move(*list));
            people = view ? view->people.size() : 0;
            benchmark::DoNotOptimize(view);
        });
        if (people != entry_count) {
            state.SkipWithError("build_item_access did not list every person");
            return;
        }
        std::size_t verified = 0;
        timing.baseline([&] {
            auto parsed = nlohmann::json::parse(made.body, nullptr, false);
            benchmark::DoNotOptimize(parsed);
            for (std::size_t i = 0; i < made.statements.size(); ++i) {
                // Here successes are counted: libsodium returns 0 for a valid signature, and the
                // comparison then adds one.
                verified += crypto_sign_verify_detached(
                                made.signatures[i].data(), made.statements[i].data(),
                                made.statements[i].size(), made.signers[i].data()) == 0;
            }
        });
        // Two signatures for each of 1,000 people make 2,000. Fewer would mean the floor did not
        // verify what it is meant to stand for.
        if (verified != 2 * entry_count) {
            state.SkipWithError("the floor did not verify every signature");
            return;
        }
        timing.next(state);
    }
    timing.report(state, "build_item_access", "ParseAndVerifyFloor");
    // Counts entries, not signatures, so a round adds 1,000 items although 2,000 signatures were
    // verified.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(entry_count));
}
BENCHMARK(BuildItemAccess)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
