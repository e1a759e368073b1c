// Listing 500 space invitations, each from an inviter of its own, from a loopback cpp-httplib
// server (list_invitations: the GET, the strict read, then under the vault lock each inviter's
// identity verified and found already trusted, and the invitation's signature checked) beside one
// bare reused libcurl GET of the same bytes, nlohmann::json::parse and 1,000
// crypto_sign_verify_detached (identity and invitation). Target: within 1.5x. The inviters are
// trusted before the timing, as after the first listing.

#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sodium.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench_check.h"
#include "bench_vault.h"
#include "loopback_server.h"
#include "signed_people.h"
#include "sync/account/account_service.h"
#include "sync/client/api_client.h"
#include "sync/records/shared_vault.h"
#include "sync/spaces/space_invites.h"
#include "sync_bench_items.h"
#include "vault/crypto/statements.h"

namespace {

using namespace vorlamen;
using bench::must;

// Sets the size of the answer, the count each listing is checked against and the length of the
// baseline's loop.
constexpr std::size_t invitation_count = 500;

const std::filesystem::path bench_dir = std::filesystem::current_path() / "invitations_vaults";

// What the baseline verifies of one invitation beside its inviter's identity.
struct SignedInvitation {
    // A flat copy of the signed bytes, so the baseline can hand them to libsodium without building
    // the transcript inside its timing.
    vault::Bytes statement;
    vault::Signature signature{};
};

// The route handler keeps a pointer to this object, so it must stay where it was built; fixture()
// holds it as a static. inviters and invitations run in parallel: entry i of one belongs to entry
// i of the other.
struct Fixture {
    bench::SyncAccount account;
    std::vector<bench::SignedPerson> inviters = bench::signed_people(invitation_count, "inviter");
    std::vector<SignedInvitation> invitations;
    std::string answer;
    std::unique_ptr<sync::SharedVault> shared;
    bench::LoopbackServer loopback;

    Fixture() {
        vault::VaultStore store = account.fresh_vault(bench_dir / "invitations.sqlite");
        // The people go into the store before it is moved into the SharedVault on the next line;
        // after the move this local store must not be used.
        bench::remember_people(store, inviters);
        shared = std::make_unique<sync::SharedVault>(std::move(store));
        nlohmann::ordered_json listed = nlohmann::ordered_json::array();
        for (std::size_t i = 0; i < invitation_count; ++i) {
            const bench::SignedPerson& inviter = inviters[i];
            const vault::IdBytes id = vault::new_item_id().bytes();
            const vault::IdBytes space_id = vault::new_item_id().bytes();
            const vault::PublicKey space_key = inviter.encryption_key;  // any 32 bytes
            // The id, space id, epoch 1, space key, email and role signed here are repeated in the
            // JSON below. Changing one of them in only one of the two places leaves a signature
            // that does not cover what is listed.
            const vault::Transcript statement =
                vault::org_invitation_transcript(id, space_id, 1, space_key, account.row.email,
                                                 vault::SpaceRole::Member, inviter.id);
            const vault::Signature signature =
                vault::sign_statement(inviter.keyset.signing_key, statement);
            invitations.push_back(
                {vault::Bytes(statement.bytes().begin(), statement.bytes().end()), signature});
            listed.push_back({{"id", sync::uuid_text(id)},
                              {"email", account.row.email},
                              {"role", "member"},
                              {"space",
                               {{"id", sync::uuid_text(space_id)},
                                {"name", "Space " + std::to_string(i)},
                                {"keyEpoch", 1},
                                {"publicKey", vault::encode_base64url(space_key)}}},
                              {"invitedBy", inviter.json()},
                              {"signature", vault::encode_base64url(signature)},
                              {"expiresAt", "2030-01-01T00:00:00Z"}});
        }
        // Serialized once, so each request gets the same bytes and the server spends no time
        // building JSON during the measurement.
        answer = nlohmann::ordered_json{{"invitations", std::move(listed)}}.dump();

        // The handler reads answer from the server's side, so answer is complete before start()
        // and is not changed afterwards. It ignores the request, so the session token is not
        // looked at here.
        loopback.server.Get("/v1/invitations",
                            [this](const httplib::Request&, httplib::Response& response) {
                                response.set_content(answer, "application/json");
                            });
        loopback.start();
    }
    // A destructor's body runs before the members are destroyed, so the server is stopped while
    // answer, which the handler reads, still exists.
    ~Fixture() { loopback.stop(); }
};

Fixture& fixture() {
    static Fixture made;
    return made;
}

const sync::ServerSession& session() {
    static const sync::ServerSession made{vault::SecretString("session-token"), "", {}, 1};
    return made;
}

void ListInvitations(benchmark::State& state) {
    Fixture& f = fixture();
    const auto base = must(vault::parse_url(f.loopback.base()), "parse_url");
    const auto client = must(sync::ApiClient::create(base, std::nullopt), "ApiClient::create");
    {
        // Runs once outside the timing and proves that all 500 invitations come back before any
        // round is measured. The size is read only after succeeded() has returned true.
        auto first = sync::list_invitations(client, session(), *f.shared);
        if (!bench::succeeded(state, first, "list_invitations") ||
            first->size() != invitation_count) {
            state.SkipWithError("the first listing did not keep every invitation");
            return;
        }
    }
    // The path is appended without a leading slash, so base() has to end in one for the request to
    // reach "/v1/invitations". The object is made once, outside the loop, and used for every
    // round.
    bench::BareGet get(f.loopback.base() + "v1/invitations");
    bench::PairedTiming timing;
    for (auto _ : state) {
        // Set inside the timed lambda but judged after it, which keeps the error handling out of
        // the measurement.
        bool ok = false;
        timing.measured([&] {
            auto listed = sync::list_invitations(client, session(), *f.shared);
            ok = bench::succeeded(state, listed, "list_invitations") &&
                 listed->size() == invitation_count;
        });
        if (!ok) {
            state.SkipWithError("an invitation was left out");
            return;
        }
        int failures = 0;
        timing.baseline([&] {
            const std::string* body = get.get();
            if (body == nullptr) {
                ++failures;
                return;
            }
            // With exceptions turned off, bad JSON gives a discarded value instead of a throw, and
            // that adds one to failures.
            auto json = nlohmann::json::parse(*body, nullptr, false);
            failures += json.is_discarded();
            for (std::size_t i = 0; i < invitation_count; ++i) {
                const bench::SignedPerson& inviter = f.inviters[i];
                const SignedInvitation& invitation = f.invitations[i];
                // libsodium returns 0 for a valid signature, so each bad one adds one to failures.
                // With two checks per invitation, a round makes 1,000.
                failures += crypto_sign_verify_detached(
                                inviter.signature.data(), inviter.statement.data(),
                                inviter.statement.size(), inviter.signing_key.data()) != 0;
                failures += crypto_sign_verify_detached(
                                invitation.signature.data(), invitation.statement.data(),
                                invitation.statement.size(), inviter.signing_key.data()) != 0;
            }
            benchmark::DoNotOptimize(json);
        });
        // A failed GET leaves the lambda early and would make the baseline look fast, so the run
        // ends here instead of recording that round.
        if (failures != 0) {
            state.SkipWithError("the baseline's GET, parse or verification failed");
            return;
        }
        timing.next(state);
    }
    timing.report(state, "list_invitations", "floor");
    // 20 iterations of 500 invitations count as 10,000 items.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(invitation_count));
}
BENCHMARK(ListInvitations)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
