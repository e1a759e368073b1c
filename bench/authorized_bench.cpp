// `authorized` around `fetch_account` with a fresh session in the slot, beside `fetch_account`
// alone, 1,000 sequential calls each against one loopback cpp-httplib server. The server also
// answers the one session renewal that fills the slot. The baseline is our own call, which
// api_calls_bench holds against libcurl, nlohmann and libsodium.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>

#include <filesystem>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "bench_check.h"
#include "loopback_server.h"
#include "sync/account/account_service.h"
#include "sync/client/api_client.h"
#include "sync/records/account.h"
#include "sync/testing/memory_sealer.h"
#include "vault/base/encoding.h"
#include "vault/base/item_id.h"
#include "vault/crypto/keyset.h"
#include "vault/crypto/statements.h"
#include "vault/store/vault_store.h"

namespace {

using namespace vorlamen;

// Sets up a working account on disk and a server that can renew its session, then times account
// reads through the service and directly. The constructor goes in a fixed order: vault file,
// routes, server start, device secrets, service, and one session request. Both benchmarks share
// this single fixture, so they reach the same server with the same answer. Teardown lets go of the
// service first, then stops the server and deletes the directory they worked with.
struct Fixture {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / "vorlamen_authorized_bench";
    std::string answer;
    bench::LoopbackServer loopback;
    sync::Accounts accounts;

    Fixture() {
        // Clears what an interrupted run may have left, so the vault file is created in an empty
        // directory. The name is fixed, so two runs at once would delete each other's files.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        vault::Keyset keyset = bench::must(vault::new_keyset(), "new_keyset");
        const vault::IdBytes id = vault::new_item_id().bytes();
        const vault::PublicKey encryption = vault::x25519_public_key(
            vault::KeyView(keyset.encryption_secret.data(), vault::key_bytes));
        const vault::PublicKey signing = keyset.signing_key.public_key();
        // The braces set just the first byte, to 4; the other 31 are zero. The same form is used
        // for the account key and the seed below.
        const std::array<std::uint8_t, 32> unlock_key{4};
        vault::AccountRow row;
        row.id = id;
        row.email = "ana@example.test";
        row.device_id = vault::new_item_id().bytes();
        row.kdf = vault::KdfParams{{}, 19456, 2, 1};
        row.keyset_version = 1;
        // Sealed for the same id and version 1 that the row records, so the row describes the
        // keyset it holds.
        row.keyset = bench::must(vault::seal_keyset(keyset, unlock_key, id, 1), "seal_keyset");
        row.encryption_public_key = encryption;
        row.signing_public_key = signing;
        // Built before the store is created, because signing needs the keyset and creating the
        // store moves it away.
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
                {"signingPublicKey", vault::encode_base64url(signing)},
                {"identitySignature", vault::encode_base64url(vault::sign_identity(keyset, id))},
            }
                .dump();
        const auto path = dir / "vault.sqlite";
        // The file has to exist before the store is created in it. The store itself is not kept:
        // the result is dropped at the end of its statement, before the service is given the
        // directory.
        bench::check(vault::create_vault_file(path), "create_vault_file");
        (void)bench::must(
            vault::finish_create(vault::VaultStore::create(path, row, std::move(keyset)), path),
            "VaultStore::create");

        // The handler does not look at the request, so the read costs the server the same
        // whichever token is sent.
        loopback.server.Get("/v1/account",
                            [this](const httplib::Request&, httplib::Response& response) {
                                response.set_content(answer, "application/json");
                            });
        loopback.server.Post("/v1/auth/challenges", [](const httplib::Request&,
                                                       httplib::Response& response) {
            response.set_content(R"({"challenge":"AAAAAAAAAAAAAAAAAAAAAA"})", "application/json");
        });
        loopback.server.Post(
            "/v1/auth/sessions", [this](const httplib::Request&, httplib::Response& response) {
                // Splices the finished account JSON in as the value of "account", and the last
                // brace closes the outer object. The answer must therefore be a complete JSON
                // object of its own.
                response.set_content(
                    R"({"session":{"token":"session-token","expiresAt":"later"},"account":)" +
                        answer + "}",
                    "application/json");
            });
        // Started once all three routes are registered and the answer is final, and before the
        // client that uses its address is made.
        loopback.start();

        auto base = bench::must(vault::parse_url(loopback.base()), "parse_url");
        auto client = bench::must(sync::ApiClient::create(base, std::nullopt), "ApiClient::create");
        // One sealer is shared by the store that writes the secrets and the service created below,
        // since what one sealer object seals in memory another may not be able to open.
        auto sealer = std::make_shared<sync::testing::MemorySealer>();
        const sync::DeviceSecretsStore secrets(dir / "device.json", sealer);
        const std::array<std::uint8_t, 16> account_key{1};
        const std::array<std::uint8_t, 32> seed{2};
        // The secrets are saved before the service is created and asked for a session.
        bench::check(secrets.save_device_secrets(account_key, seed, std::nullopt), "save");
        accounts =
            bench::must(sync::AccountService::create(sync::AccountServiceParts{
                            client, dir, sealer, std::make_shared<sync::UnsupportedProtector>()}),
                        "AccountService::create");
        // Asking here keeps the renewal's requests out of the timed loops, and a broken setup ends
        // the run with the error's details instead of showing up as a failed benchmark.
        if (auto session = accounts->session(); !session) {
            bench::fail("session", session.error().debug());
        }
    }
    ~Fixture() {
        // The order matters: the service goes while its server still answers, and the directory is
        // removed last, when neither needs it.
        accounts.reset();
        loopback.stop();
        std::filesystem::remove_all(dir);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void AuthorizedFetchAccount(benchmark::State& state) {
    // The first use of the fixture builds it, and that happens before the loop starts.
    sync::AccountService& service = *fixture().accounts;
    for (auto _ : state) {
        // The callback is given a client and a session and does a single fetch with that session's
        // token, so the rest of the iteration's time belongs to the wrapper.
        auto email = sync::authorized(service,
                                      [](sync::ApiClient client, const sync::ServerSession& session)
                                          -> std::expected<std::string, sync::ClientError> {
                                          auto account =
                                              sync::fetch_account(client, session.token.view());
                                          if (!account) {
                                              return std::unexpected(account.error());
                                          }
                                          // Moves the email out of the account, which ends with
                                          // the callback, so the wrapper carries one string back
                                          // instead of the whole record.
                                          return std::move(account->email);
                                      });
        if (!email) {
            state.SkipWithError(email.error().debug().c_str());
            return;
        }
        benchmark::DoNotOptimize(email);
    }
}
BENCHMARK(AuthorizedFetchAccount)->Iterations(1000);

void FetchAccountAlone(benchmark::State& state) {
    // Takes the service's own client, so both benchmarks send their requests through the same
    // client setup.
    const sync::ApiClient client = fixture().accounts->api();
    for (auto _ : state) {
        // The literal is the token the session route hands out, so the request matches the one
        // made through the wrapper.
        auto account = sync::fetch_account(client, "session-token");
        if (!account) {
            state.SkipWithError(account.error().message().c_str());
            return;
        }
        benchmark::DoNotOptimize(account->email);
    }
}
// The same fixed count as above. The two run one after the other, not in turns, so the wrapper's
// cost is the difference between their times per iteration, and drift between the runs is part of
// it.
BENCHMARK(FetchAccountAlone)->Iterations(1000);

}  // namespace
