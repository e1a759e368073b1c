// Saving from the extension on a store of 1,000 items of the bench mix, three of them logins of
// the request's site: a save_login of a new user name through `handle` with its reply written,
// against `save_item` of an equal login made outside the timing; and a passkey creation's
// continuation, against the bare key generation, its public key's DER, one SHA-256 and
// `save_item` of the same item.

#include <benchmark/benchmark.h>

#include <openssl/evp.h>
#include <openssl/x509.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "bench_check.h"
#include "bench_item_mix.h"
#include "bench_vault.h"
#include "bridge/handler_state.h"
#include "bridge/methods.h"
#include "bridge/request_checks.h"
#include "bridge/request_entry.h"
#include "paired_timing.h"
#include "platform/user_verifier.h"
#include "sync/records/shared_vault.h"
#include "vault/base/encoding.h"
#include "vault/item_reader/uuid_text.h"
#include "vault/store/items.h"

namespace vorlamen::bench {
namespace {

// Fills one vault on first use and times two ways of adding an item to it, each beside a bare save
// in the same loop. The loops keep the vault at its starting size: what a round adds on either
// side is deleted at its end, outside both timings. The vault's lock is taken separately by each
// timed part and by the clean-up, and each holder lets it go before the next one needs it. For a
// passkey, asking and confirming are two steps under two locks, and only the second is timed.
constexpr std::size_t item_count = 1'000;
// Not a site of the mix, whose logins are all under example.com.
constexpr std::string_view site = "https://www.example.org/login?next=1";

vault::KeyView key() {
    // The view returned below points into this buffer, so the buffer has to live as long as the
    // program.
    static const vault::SecretBytes bytes(std::vector<std::uint8_t>(vault::key_bytes, 7));
    return vault::KeyView(bytes.data(), vault::key_bytes);
}

// The store lives in memory where the system offers a memory file system: on a disk, each
// commit's sync takes 1 to 20 ms as the disk is busy or not, and both sides of the pair commit
// once, so the ratio would follow the disk rather than the listing and checks it measures.
std::filesystem::path memory_folder() {
    std::error_code error;
    const std::filesystem::path shm = "/dev/shm";
    // With the error code overload a missing folder gives false instead of an exception, and the
    // system's temporary folder is used.
    if (std::filesystem::is_directory(shm, error)) {
        return shm;
    }
    return std::filesystem::temp_directory_path();
}

class NoEvents final : public bridge::BridgeEventSink {
  public:
    void send_bridge_event(bridge::BridgeEvent) override {}
};

vault::Item site_login(std::string_view user) {
    vault::Item item;
    // A new id on each call, so two logins with the same user name are separate items and neither
    // save overwrites the other.
    item.id = vault::new_item_id();
    item.title = vault::SecretString("example.org");
    vault::Login login;
    login.username = vault::SecretString(user);
    login.password = vault::SecretString("correct horse battery staple");
    // The same host as `site` but without its path and query, so these logins belong to the site
    // the request names.
    login.urls.emplace_back("https://www.example.org");
    item.content = std::move(login);
    item.created_at = item.updated_at = 1700000000000;
    return item;
}

struct Served {
    std::filesystem::path path;
    std::shared_ptr<sync::SharedVault> vault;
    std::shared_ptr<bridge::HandlerState> state;
    std::unique_ptr<bridge::VaultMethods> methods;

    Served() {
        path = memory_folder() / ("vorlamen-bridge-save-bench-" + std::to_string(::getpid())) /
               "vault.sqlite";
        vault::VaultStore store = fresh_vault(path, key());
        {
            auto transaction = must(store.transaction(), "transaction");
            // 997 items of the mix and the three logins below make the 1,000.
            for (const vault::Item& item : item_mix(item_count - 3)) {
                check(vault::save_item(store, item), "save_item");
            }
            for (const std::string_view user : {"ana", "bruno", "carla"}) {
                check(vault::save_item(store, site_login(user)), "save_item");
            }
            check(transaction.commit(), "commit");
        }
        // Takes the store over; from here on it is reached only through the shared vault and its
        // lock.
        vault = std::make_shared<sync::SharedVault>(std::move(store));
        state = std::make_shared<bridge::HandlerState>(bridge::HandlerStateInit{
            [] { return true; }, std::make_shared<NoEvents>(), vault, {"Ctrl", "L"}});
        methods = std::make_unique<bridge::VaultMethods>(state->summaries(), nullptr);
    }
    Served(const Served&) = delete;
    ~Served() {
        // Undoes the constructor in reverse: the methods were built from the state's summaries,
        // and the state was given a share of the vault. The folder is removed only after all three
        // are let go.
        methods.reset();
        state.reset();
        vault.reset();
        std::error_code ignored;
        std::filesystem::remove_all(path.parent_path(), ignored);
    }

    vault::SecretBytes save_login(std::string_view user) {
        const std::string call = R"({"id":1,"method":"save_login","url":")" + std::string(site) +
                                 R"(","username":")" + std::string(user) +
                                 R"(","password":"correct horse battery staple"})";
        bridge::RequestEntry entry{*state, *methods, platform::no_user_verifier(), {}};
        return bridge::handle(entry, 1,
                              {reinterpret_cast<const std::uint8_t*>(call.data()), call.size()});
    }
};

Served& served() {
    static Served made;
    return made;
}

void SaveLogin(benchmark::State& state) {
    Served& bench = served();
    PairedTiming timing;
    std::size_t round = 0;
    // The text that comes right before the new item's id in the reply. It depends on "id" being
    // the first field the writer puts in "item".
    constexpr std::string_view saved_id = R"("item":{"id":")";
    for (auto _ : state) {
        // No stored login has this name, so each request adds a login. The count restarts when the
        // library calls the function again, which is fine because each round deletes what it
        // saved.
        const std::string user = "new-user-" + std::to_string(round++) + "@example.com";
        std::string id;
        timing.measured([&] {
            vault::SecretBytes reply = bench.save_login(user);
            const std::string_view text(reinterpret_cast<const char*>(reply.data()), reply.size());
            const std::size_t at = text.find(saved_id);
            // Both tests are needed: the start tells a reply from another kind of message, and the
            // search tells that the reply carries an item.
            if (!text.starts_with(R"({"type":"reply")") || at == std::string_view::npos) {
                fail("SaveLogin", "no saved reply");
            }
            // Steps over the 14 characters of the pattern and copies the id: found at 50, the id
            // starts at 64. It must be a copy, since `text` points into a reply that ends with
            // this lambda.
            id = text.substr(at + saved_id.size(), vault::item_id_text_length);
        });
        const vault::Item login = site_login("other-" + user);
        timing.baseline([&] {
            auto guard = must(bench.vault->lock(), "lock");
            check(vault::save_item(guard.store(), login), "save_item");
        });
        // Both new logins go again, so every round meets the same three logins of the site.
        auto guard = must(bench.vault->lock(), "lock");
        // The reply gives the id as text while the delete takes it parsed, so the result is tested
        // before it is dereferenced.
        const auto parsed = vault::parse_uuid_text(id);
        if (!parsed) {
            fail("SaveLogin", "no saved id");
        }
        check(vault::delete_item_everywhere(guard.store(), *parsed), "delete_item_everywhere");
        check(vault::delete_item_everywhere(guard.store(), login.id), "delete_item_everywhere");
        timing.next(state);
    }
    timing.report(state, "save_login", "save_item");
}

struct PkeyFree {
    void operator()(EVP_PKEY* key) const noexcept { EVP_PKEY_free(key); }
};

void CreatePasskey(benchmark::State& state) {
    Served& bench = served();
    // A fixed challenge, the same in each round; the request is built once and only read in the
    // loop.
    const std::string challenge = vault::encode_base64url(vault::Bytes(32, 0xC7));
    const bridge::PasskeyCreateRequest request{"https://login.example.com/",
                                               "example.com",
                                               vault::encode_base64url(vault::Bytes{1, 2, 3}),
                                               "ana",
                                               "Ana",
                                               challenge,
                                               std::nullopt};
    const bridge::MethodDeps deps{};
    PairedTiming timing;
    for (auto _ : state) {
        bridge::MethodOutcome asked;
        std::string made_id;
        {
            // The block frees the lock before the timed lambda takes its own. The context points
            // into the guarded store, so it ends here too, and the continuation is given a new
            // one.
            auto guard = must(bench.vault->lock(), "lock");
            bridge::RequestContext context;
            context.vault = &guard.store();
            context.vault_exists = true;
            asked = bridge::run_method(deps, context, request);
        }
        // Points into `asked`, which therefore has to stay alive and unchanged until the
        // continuation has run. Another outcome gives null.
        auto* confirmation = std::get_if<bridge::NeedsConfirmation>(&asked);
        if (confirmation == nullptr) {
            fail("CreatePasskey", "no confirmation asked");
        }
        timing.measured([&] {
            auto guard = must(bench.vault->lock(), "lock");
            bridge::RequestContext context;
            context.vault = &guard.store();
            context.vault_exists = true;
            // The confirmed half of the request, called directly, so no time spent waiting for a
            // user is counted.
            bridge::Done done = confirmation->continuation(context);
            if (!std::holds_alternative<bridge::ReplyResult>(done.result)) {
                fail("CreatePasskey", "no passkey made");
            }
            // Copied out to a string of the round, because `done` ends with the lambda and the
            // clean-up needs the id.
            made_id =
                std::get<bridge::PasskeyCreatedResult>(std::get<bridge::ReplyResult>(done.result))
                    .item.id;
        });
        // The same new login, with a passkey of its own size, saved after the bare key work; both
        // go again after the round.
        vault::Item item = site_login("ana");
        timing.baseline([&] {
            EVP_PKEY* made = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
            const std::unique_ptr<EVP_PKEY, PkeyFree> key(made);
            // Starting from null makes `i2d_PUBKEY` allocate the buffer itself, which is why it is
            // freed with `OPENSSL_free` further down.
            unsigned char* der = nullptr;
            const int length = i2d_PUBKEY(key.get(), &der);
            unsigned char digest[32];
            unsigned int size = 0;
            // 11 is the length of "example.com" without its closing null, and 32 bytes hold a
            // SHA-256 digest.
            EVP_Digest("example.com", 11, digest, &size, EVP_sha256(), nullptr);
            vault::Passkey passkey;
            passkey.credential_id = vault::SecretBytes(vault::Bytes(32, 1));
            passkey.rp_id = vault::SecretString("example.com");
            // Filler rather than the key generated above: the save needs bytes to store, and the
            // key work is counted on its own.
            passkey.private_key = vault::SecretBytes(vault::Bytes(138, 2));
            item.content.login()->passkeys.push_back(std::move(passkey));
            auto guard = must(bench.vault->lock(), "lock");
            check(vault::save_item(guard.store(), item), "save_item");
            OPENSSL_free(der);
            // Uses the DER length and a digest byte, so that their results count as needed by the
            // compiler.
            benchmark::DoNotOptimize(length + digest[0]);
        });
        // Taken after both timed lambdas have released their own guards, and held to the end of
        // the round, so both deletes run under one lock.
        auto guard = must(bench.vault->lock(), "lock");
        check(vault::delete_item_everywhere(guard.store(), *vault::parse_uuid_text(made_id)),
              "delete_item_everywhere");
        check(vault::delete_item_everywhere(guard.store(), item.id), "delete_item_everywhere");
        timing.next(state);
    }
    timing.report(state, "create_passkey", "keygen_and_save");
}

// Manual time means the library counts only the time reported to it for each round, which leaves
// the clean-up deletes out of the result.
BENCHMARK(SaveLogin)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(CreatePasskey)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vorlamen::bench
