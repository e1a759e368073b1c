// Sequential account reads against a loopback cpp-httplib server serving a fixed answer: ours
// (fetch_account and check_account) beside a bare reused libcurl easy handle doing the same GET,
// nlohmann's parse and one libsodium Ed25519 verification, timed in turns inside each iteration
// ("ratio").
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sodium.h>

#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "bench_check.h"
#include "loopback_server.h"
#include "paired_timing.h"
#include "sync/client/api_client.h"
#include "sync/records/account.h"
#include "vault/base/encoding.h"
#include "vault/base/item_id.h"
#include "vault/crypto/keyset.h"
#include "vault/crypto/statements.h"

namespace {

using namespace vorlamen;

// Generates a keyset, signs its identity and freezes the result as one JSON string that a loopback
// route hands to both sides. The fixture also keeps the signed bytes, the signature and the
// signing key, so the baseline can verify the same statement without rebuilding it. An iteration
// runs our fetch and check first, then the curl side, and a shared flag ends the loop when either
// fails. The route reads the string through a captured pointer, so the fixture must stay at one
// address while the server runs.
struct Fixture {
    std::string answer;
    vault::PublicKey signing_key{};
    vault::Bytes statement;
    vault::Signature signature{};
    bench::LoopbackServer loopback;

    Fixture() {
        auto keyset = vault::new_keyset();
        if (!keyset) {
            bench::fail("new_keyset", bench::error_text(keyset.error()));
        }
        const vault::IdBytes id = vault::new_item_id().bytes();
        signing_key = keyset->signing_key.public_key();
        const vault::PublicKey encryption = vault::x25519_public_key(
            vault::KeyView(keyset->encryption_secret.data(), vault::key_bytes));
        signature = vault::sign_identity(*keyset, id);
        // Epoch 1 here must equal identityEpoch in the answer below, since the epoch is part of
        // the signed text.
        const vault::Transcript signed_text =
            vault::identity_transcript(id, 1, encryption, signing_key);
        // Copied out because the transcript is a local, while the baseline reads these bytes in
        // each iteration.
        statement.assign(signed_text.bytes().begin(), signed_text.bytes().end());
        answer =
            nlohmann::ordered_json{
                {"id", sync::uuid_text(id)},
                {"email", "ana@example.test"},
                {"locale", "en"},
                {"kdf",
                 {{"salt", vault::encode_base64url(vault::Bytes(16, 7))},
                  {"memoryKib", 19456},
                  {"iterations", 2},
                  {"parallelism", 1}}},
                {"keysetVersion", 1},
                {"keyset", vault::encode_base64url(vault::Bytes(24 + 97 + 16, 9))},
                {"identityEpoch", 1},
                {"encryptionPublicKey", vault::encode_base64url(encryption)},
                {"signingPublicKey", vault::encode_base64url(signing_key)},
                {"identitySignature", vault::encode_base64url(signature)},
            }
                .dump();
        // The handler sends the member string itself, so the answer has to be complete before the
        // server starts and unchanged afterwards.
        loopback.server.Get("/v1/account",
                            [this](const httplib::Request&, httplib::Response& response) {
                                response.set_content(answer, "application/json");
                            });
        loopback.start();
    }
    // Stops the server while the answer its handler reads still exists.
    ~Fixture() { loopback.stop(); }
    std::string base() const { return loopback.base(); }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// The write callback libcurl calls for each piece of a body. One answer may come in several
// pieces, so it appends, and returning anything but the full byte count would make libcurl abort
// the transfer.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

void FetchAndCheckAccount(benchmark::State& state) {
    // sodium_init returns 1 when the library is already set up, so just a negative result is a
    // failure.
    if (sodium_init() < 0) {
        state.SkipWithError("sodium_init failed");
        return;
    }
    auto base = vault::parse_url(fixture().base());
    if (!bench::succeeded(state, base, "parse_url")) {
        return;
    }
    auto client = sync::ApiClient::create(*base, std::nullopt);
    if (!bench::succeeded(state, client, "ApiClient::create")) {
        return;
    }
    const Fixture& f = fixture();
    CURL* easy = curl_easy_init();
    // libcurl keeps the pointer to this list rather than a copy, so the list has to live until the
    // last transfer is done.
    curl_slist* headers = curl_slist_append(nullptr, "Authorization: Bearer session-token");
    // The base must end in a slash, as the path is joined without one.
    const std::string url = f.base() + "v1/account";
    std::string body;
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "Vorlamen/0.0.0");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, 30000L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    bench::PairedTiming timing;
    // A return inside the timed lambdas leaves just the lambda, so this flag tells the loop to
    // stop.
    bool going = true;
    for (auto _ : state) {
        timing.measured([&] {
            auto account = sync::fetch_account(*client, "session-token");
            if (!account) {
                state.SkipWithError(account.error().message().c_str());
                going = false;
                return;
            }
            auto checked = sync::check_account(std::move(*account));
            if (!bench::succeeded(state, checked, "check_account")) {
                going = false;
                return;
            }
            benchmark::DoNotOptimize(checked->keyset_version);
        });
        if (!going) {
            break;
        }
        timing.baseline([&] {
            // Keeps one answer per transfer: as collect appends, a second GET would otherwise
            // leave two JSON texts in a row, which do not parse as one.
            body.clear();
            if (curl_easy_perform(easy) != CURLE_OK) {
                state.SkipWithError("the GET failed");
                going = false;
                return;
            }
            // With exceptions off, malformed text gives a discarded value instead of a throw.
            auto json = nlohmann::json::parse(body, nullptr, false);
            int verified = crypto_sign_verify_detached(f.signature.data(), f.statement.data(),
                                                       f.statement.size(), f.signing_key.data());
            benchmark::DoNotOptimize(json);
            benchmark::DoNotOptimize(verified);
        });
        timing.next(state);
        if (!going) {
            break;
        }
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(easy);
    timing.report(state, "fetch_and_check_account", "bare_curl_parse_and_verify");
}
// Manual time takes the durations handed to the library instead of its own clock around the loop
// body, which would add both sides together. 1,000 iterations make 2,000 GETs when none fails.
BENCHMARK(FetchAndCheckAccount)->UseManualTime()->Iterations(1000);

}  // namespace
