// Reading a space of 1,000 members from a loopback cpp-httplib server (fetch_space: the GET, the
// strict read, each member's identity verified and found already trusted, the space key's
// signature checked, all under one hold of the vault lock) beside one bare reused libcurl GET of
// the same bytes, nlohmann::json::parse, 1,000 crypto_sign_verify_detached and 1,000 raw sqlite3
// point selects on contacts. Target: within 2x. The members are trusted before the timing, as
// after the space was first opened.

#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sodium.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench_check.h"
#include "bench_vault.h"
#include "loopback_server.h"
#include "signed_people.h"
#include "sync/client/api_client.h"
#include "sync/records/shared_vault.h"
#include "sync/spaces/spaces.h"
#include "sync_bench_items.h"
#include "vault/crypto/statements.h"

namespace {

using namespace vorlamen;
using bench::must;

// The same constant sizes the signed people, the check on each read and the reported item count,
// so the three change together.
constexpr std::size_t member_count = 1000;

const std::filesystem::path bench_dir = std::filesystem::current_path() / "fetch_space_vaults";
const std::filesystem::path vault_path = bench_dir / "space.sqlite";

// The route handler keeps `this` and reads `answer` at each request, so the object must stay at
// one address; fixture() builds it in place.
struct Fixture {
    bench::SyncAccount account;
    std::vector<bench::SignedPerson> members = bench::signed_people(member_count, "member");
    vault::IdBytes space_id = vault::new_item_id().bytes();
    std::string answer;
    std::unique_ptr<sync::SharedVault> shared;
    bench::LoopbackServer loopback;

    Fixture() {
        vault::VaultStore store = account.fresh_vault(vault_path);
        bench::remember_people(store, members);
        shared = std::make_unique<sync::SharedVault>(std::move(store));
        const vault::Keyset space_keys = must(vault::new_keyset(), "new_keyset");
        const vault::PublicKey space_public = vault::x25519_public_key(
            vault::KeyView(space_keys.encryption_secret.data(), vault::key_bytes));
        // The signature covers the space id, epoch 1 and the public key. The answer has to repeat
        // those same three values, and name this account in `signedBy`, or the signature check in
        // fetch_space would not hold.
        const vault::Signature space_signature =
            vault::sign_statement(account.keyset.signing_key,
                                  vault::org_public_key_transcript(space_id, 1, space_public));
        nlohmann::ordered_json listed = nlohmann::ordered_json::array();
        for (const bench::SignedPerson& member : members) {
            nlohmann::ordered_json record = member.json();
            record["role"] = "member";
            record["confirmed"] = true;
            listed.push_back(std::move(record));
        }
        // Dumped once, so the measured read and the bare GET receive identical bytes and no
        // serialising falls inside the timing.
        answer =
            nlohmann::ordered_json{
                {"space",
                 {{"id", sync::uuid_text(space_id)},
                  {"name", "Family"},
                  {"role", "owner"},
                  {"keyEpoch", 1},
                  {"publicKey", vault::encode_base64url(space_public)},
                  {"publicKeySignature", vault::encode_base64url(space_signature)},
                  {"signedBy", sync::uuid_text(account.row.id)},
                  {"key", nullptr}}},
                {"members", std::move(listed)},
                {"groups", nlohmann::ordered_json::array()},
                {"everyone", nullptr},
                {"invitations", nlohmann::ordered_json::array()}}
                .dump();

        loopback.server.Get("/" + sync::space_path(space_id),
                            [this](const httplib::Request&, httplib::Response& response) {
                                response.set_content(answer, "application/json");
                            });
        loopback.start();
    }
    // A destructor's body runs before the members are destroyed, so the server is stopped while
    // `answer` still exists.
    ~Fixture() { loopback.stop(); }
};

Fixture& fixture() {
    static Fixture made;
    return made;
}

// The baseline's own connection to the vault file and its contact select.
class RawContactSelect {
  public:
    // The vault file must exist already, as a read-only open creates nothing: fixture() has to run
    // first. A failed open or prepare surfaces later, since select_ stays null, find() returns
    // false and the caller counts a failure.
    RawContactSelect() {
        sqlite3_open_v2(vault_path.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                        nullptr);
        sqlite3_prepare_v3(db_, "SELECT * FROM contacts WHERE id = ?1", -1,
                           SQLITE_PREPARE_PERSISTENT, &select_, nullptr);
    }
    // The destructor finalizes and closes, so a copy would release both handles twice.
    RawContactSelect(const RawContactSelect&) = delete;
    RawContactSelect& operator=(const RawContactSelect&) = delete;
    ~RawContactSelect() {
        // sqlite3_close refuses with SQLITE_BUSY while a statement is unfinalized, so the
        // statement goes first.
        sqlite3_finalize(select_);
        sqlite3_close(db_);
    }
    // True when the contact is there.
    bool find(const vault::IdBytes& id) {
        // SQLITE_STATIC makes SQLite keep the pointer without copying the bytes; that holds
        // because the step is over before `id` can go away.
        sqlite3_bind_blob(select_, 1, id.data(), static_cast<int>(id.size()), SQLITE_STATIC);
        const bool found = sqlite3_step(select_) == SQLITE_ROW;
        // After a found row, the next bind would be refused with SQLITE_MISUSE without this reset,
        // and the read transaction would stay open.
        sqlite3_reset(select_);
        return found;
    }

  private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* select_ = nullptr;
};

void FetchSpace(benchmark::State& state) {
    Fixture& f = fixture();
    const auto base = must(vault::parse_url(f.loopback.base()), "parse_url");
    const auto client = must(sync::ApiClient::create(base, std::nullopt), "ApiClient::create");
    // Every member is found trusted, none left out.
    {
        auto first = sync::fetch_space(client, "session-token", *f.shared, f.space_id);
        if (!bench::succeeded(state, first, "fetch_space") ||
            first->members.size() != member_count) {
            state.SkipWithError("the first read left members out");
            return;
        }
    }
    // No slash is added here, while the route in Fixture puts one before the same path, so base()
    // has to end in one.
    bench::BareGet get(f.loopback.base() + sync::space_path(f.space_id));
    // Opening the file and preparing the select stay outside the timing; each find() then costs a
    // bind, a step and a reset.
    RawContactSelect contacts;
    bench::PairedTiming timing;
    for (auto _ : state) {
        bool ok = false;
        timing.measured([&] {
            auto space = sync::fetch_space(client, "session-token", *f.shared, f.space_id);
            // A read that succeeds with fewer members did less work, and its time would flatter
            // the result, so the count is compared in every iteration.
            ok = bench::succeeded(state, space, "fetch_space") &&
                 space->members.size() == member_count;
        });
        if (!ok) {
            state.SkipWithError("a member was left out");
            return;
        }
        int failures = 0;
        timing.baseline([&] {
            const std::string* body = get.get();
            if (body == nullptr) {
                ++failures;
                return;
            }
            auto json = nlohmann::json::parse(*body, nullptr, false);
            failures += json.is_discarded();
            for (const bench::SignedPerson& member : f.members) {
                // libsodium returns 0 for a good signature and -1 otherwise. Comparing with 0
                // first adds 1 per bad one; adding the raw result would let a failed parse (+1)
                // and one bad signature (-1) cancel to 0.
                failures += crypto_sign_verify_detached(
                                member.signature.data(), member.statement.data(),
                                member.statement.size(), member.signing_key.data()) != 0;
                failures += !contacts.find(member.id);
            }
            benchmark::DoNotOptimize(json);
        });
        if (failures != 0) {
            state.SkipWithError("the baseline's GET, parse, verification or select failed");
            return;
        }
        timing.next(state);
    }
    timing.report(state, "fetch_space", "floor");
    // Items are members here: 20 iterations of 1,000 give 20,000.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(member_count));
}
BENCHMARK(FetchSpace)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
