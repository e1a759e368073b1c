// Fetching 100 unknown people from a loopback cpp-httplib server that answers signed person
// records, into a vault: ours (fetch_unknown_people: six requests at once, each answer read and its
// identity verified, each person trusted on first use under the vault lock) beside a bare libcurl
// multi loop with six transfers in flight doing the same GETs, nlohmann's parse and one libsodium
// Ed25519 verification each, then the same contact insert and pending upsert per person through
// raw SQLite, one transaction each.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sodium.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench_check.h"
#include "bench_vault.h"
#include "loopback_server.h"
#include "raw_contacts.h"
#include "sync/client/api_client.h"
#include "sync/records/people.h"
#include "sync/records/shared_vault.h"
#include "vault/base/encoding.h"
#include "vault/base/item_id.h"
#include "vault/crypto/keyset.h"
#include "vault/crypto/statements.h"

namespace {

using namespace vorlamen;

constexpr std::size_t people_count = 100;
// Used by the bare loop only; it has to equal the number of requests `fetch_unknown_people` keeps
// open, or the two benchmarks stop being comparable.
constexpr std::size_t in_flight = 6;

struct Person {
    vault::IdBytes id{};
    std::string answer;  // the PersonResponse text
    vault::PublicKey encryption_key{};
    vault::PublicKey signing_key{};
    // The exact bytes `signature` covers, kept so that the bare loop can verify without building
    // the transcript again.
    vault::Bytes statement;
    vault::Signature signature{};
};

// The people and the server that answers for them. The request handler captures `this` and reads
// `people` and `by_id` without a lock, so the object must stay where it was built and both
// containers must not change once the server has started.
struct Fixture {
    std::vector<Person> people;
    std::map<std::string, std::size_t> by_id;
    std::set<vault::IdBytes> ids;
    bench::LoopbackServer loopback;

    Fixture() {
        for (std::size_t i = 0; i < people_count; ++i) {
            vault::Keyset keyset = bench::must(vault::new_keyset(), "new_keyset");
            Person person;
            person.id = vault::new_item_id().bytes();
            person.signing_key = keyset.signing_key.public_key();
            person.encryption_key = vault::x25519_public_key(
                vault::KeyView(keyset.encryption_secret.data(), vault::key_bytes));
            person.signature = vault::sign_identity(keyset, person.id);
            // The epoch 1 here, the `identityEpoch` in the answer and the 1 the bare loop inserts
            // have to agree, as the epoch is part of the signed statement.
            const vault::Transcript statement =
                vault::identity_transcript(person.id, 1, person.encryption_key, person.signing_key);
            person.statement.assign(statement.bytes().begin(), statement.bytes().end());
            const std::string id = sync::uuid_text(person.id);
            // Serialised ahead of time, so that a request costs the server a lookup and a copy,
            // not JSON building.
            person.answer =
                nlohmann::ordered_json{
                    {"person",
                     {{"id", id},
                      {"email", "person" + std::to_string(i) + "@example.test"},
                      {"identityEpoch", 1},
                      {"encryptionPublicKey", vault::encode_base64url(person.encryption_key)},
                      {"signingPublicKey", vault::encode_base64url(person.signing_key)},
                      {"identitySignature", vault::encode_base64url(person.signature)},
                      {"name", "Person " + std::to_string(i)}}}}
                    .dump();
            // `i` is the position `person` takes in `people` at the end of this pass, which the
            // handler uses as its index.
            by_id.emplace(id, i);
            ids.insert(person.id);
            people.push_back(std::move(person));
        }
        // The group matches lowercase hex digits and dashes only, so it depends on
        // `sync::uuid_text` writing ids that way.
        loopback.server.Get(R"(/v1/users/([0-9a-f-]+))", [this](const httplib::Request& request,
                                                                httplib::Response& response) {
            const auto found = by_id.find(request.matches[1].str());
            if (found == by_id.end()) {
                response.status = 404;
                response.set_content(R"({"error":"not_found"})", "application/json");
                return;
            }
            response.set_content(people[found->second].answer, "application/json");
        });
        loopback.start();
    }
    // The destructor's body runs before any member is destroyed, so the stop comes while the
    // containers the handler reads still exist.
    ~Fixture() { loopback.stop(); }
    std::string base() const { return loopback.base(); }
};

// Built on the first call and shared by both benchmarks, which therefore fetch the same people
// from the same server.
Fixture& fixture() {
    static Fixture f;
    return f;
}

const std::filesystem::path bench_dir = std::filesystem::current_path() / "people_fetch_vaults";

vault::VaultStore fresh_vault(const std::filesystem::path& path) {
    const vault::SecretBytes unlock_key(vault::key_bytes);
    return bench::fresh_vault(path, vault::KeyView(unlock_key.data(), vault::key_bytes));
}

void FetchUnknownPeople(benchmark::State& state) {
    Fixture& f = fixture();
    auto base = vault::parse_url(f.base());
    if (!bench::succeeded(state, base, "parse_url")) {
        return;
    }
    auto client = sync::ApiClient::create(*base, std::nullopt);
    if (!bench::succeeded(state, client, "ApiClient::create")) {
        return;
    }
    sync::SharedVault shared(fresh_vault(bench_dir / "ours.sqlite"));
    for (auto _ : state) {
        state.PauseTiming();
        {
            // The inner scope gives the vault lock back before the fetch, which takes that lock
            // itself to store each person.
            auto held = bench::must(shared.lock(), "lock");
            // Makes all 100 ids unknown again; without it, later iterations would find the people
            // already stored. `WHERE 1` has SQLite delete row by row instead of truncating the
            // table, as in `RawContacts::clear`.
            bench::check(held->conn().execute("DELETE FROM contacts WHERE 1"), "clear contacts");
            bench::check(held->conn().execute("DELETE FROM pending WHERE 1"), "clear pending");
        }
        state.ResumeTiming();
        auto fetched = sync::fetch_unknown_people(shared, *client, "session-token", f.ids);
        if (!bench::succeeded(state, fetched, "fetch_unknown_people")) {
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(people_count));
}
BENCHMARK(FetchUnknownPeople)->Unit(benchmark::kMillisecond);

// libcurl's write callback. A body may arrive in several pieces, so each is appended; returning
// any count other than the bytes received would make libcurl abort the transfer.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// Works in two phases per iteration: the multi loop first downloads all 100 bodies, then each is
// parsed, verified and inserted in order. `urls`, `bodies` and `f.people` share one index.
void BareMultiFetch(benchmark::State& state) {
    // A return of 1 means libsodium was already initialised, so only a negative value is a
    // failure.
    if (sodium_init() < 0) {
        state.SkipWithError("sodium_init failed");
        return;
    }
    Fixture& f = fixture();
    const auto path = bench_dir / "raw.sqlite";
    { vault::VaultStore store = fresh_vault(path); }
    // The store opened and closed just above has created the tables, which `RawContacts` expects
    // to find.
    bench::RawContacts raw(path);
    std::vector<std::string> urls;
    for (const Person& person : f.people) {
        // The path has no leading slash, so `base()` must end with one.
        urls.push_back(f.base() + "v1/users/" + sync::uuid_text(person.id));
    }
    // libcurl keeps the pointer and does not copy the list, so it is freed only after the easy
    // handles are cleaned up.
    curl_slist* headers = curl_slist_append(nullptr, "Authorization: Bearer session-token");
    std::vector<CURL*> easy(in_flight);
    for (CURL*& handle : easy) {
        handle = curl_easy_init();
    }
    // Sized once and never resized: running transfers hold pointers to its elements.
    std::vector<std::string> bodies(people_count);
    for (auto _ : state) {
        state.PauseTiming();
        raw.clear();
        state.ResumeTiming();
        // The connection cache belongs to the multi handle, so each iteration connects afresh and
        // pays for that inside the timing.
        CURLM* multi = curl_multi_init();
        std::vector<CURL*> idle = easy;
        std::size_t next = 0;
        std::size_t done = 0;
        // Hands waiting people to idle handles until either runs out. The first call starts
        // indexes 0 to 5 and leaves `next` at 6; if two transfers then finish, the next call
        // starts 6 and 7.
        const auto start = [&] {
            while (!idle.empty() && next < people_count) {
                CURL* handle = idle.back();
                idle.pop_back();
                const std::size_t index = next++;
                // `collect` appends, so the text of the previous iteration has to go first.
                bodies[index].clear();
                curl_easy_setopt(handle, CURLOPT_URL, urls[index].c_str());
                curl_easy_setopt(handle, CURLOPT_USERAGENT, "Vorlamen/0.0.0");
                curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
                curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, 30000L);
                curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
                curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &collect);
                curl_easy_setopt(handle, CURLOPT_WRITEDATA, &bodies[index]);
                curl_easy_setopt(handle, CURLOPT_PRIVATE, reinterpret_cast<char*>(index));
                curl_multi_add_handle(multi, handle);
            }
        };
        start();
        while (done < people_count) {
            int running = 0;
            curl_multi_perform(multi, &running);
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
                if (message->msg == CURLMSG_DONE) {
                    curl_multi_remove_handle(multi, message->easy_handle);
                    idle.push_back(message->easy_handle);
                    // Counts failed transfers too, so the loop still ends; one that received
                    // nothing leaves an empty body, which the parse below rejects.
                    ++done;
                }
            }
            start();
            // With no transfer left, the poll would sit out its full 1000 ms and inflate the last
            // round.
            if (done < people_count) {
                curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
            }
        }
        curl_multi_cleanup(multi);
        for (std::size_t i = 0; i < people_count; ++i) {
            const Person& person = f.people[i];
            // The `false` turns exceptions off: malformed text yields a discarded value, tested
            // below.
            auto json = nlohmann::json::parse(bodies[i], nullptr, false);
            // Statement, signature and key come from the fixture, so the baseline pays for the
            // verification but not for decoding them from the answer.
            const int verified =
                crypto_sign_verify_detached(person.signature.data(), person.statement.data(),
                                            person.statement.size(), person.signing_key.data());
            if (json.is_discarded() || verified != 0) {
                state.SkipWithError("an answer did not read");
                break;
            }
            raw.insert(person.id, json["person"]["email"].get<std::string>(), 1,
                       person.encryption_key, person.signing_key);
        }
    }
    for (CURL* handle : easy) {
        curl_easy_cleanup(handle);
    }
    curl_slist_free_all(headers);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(people_count));
}
BENCHMARK(BareMultiFetch)->Unit(benchmark::kMillisecond);

}  // namespace
