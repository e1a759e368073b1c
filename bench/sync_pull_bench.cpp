// Sync rounds of a second device against a loopback cpp-httplib server that serves 20 pages of
// 500 items of a fixed mix, then an empty page.
// - First round: `engine_sync` (pull and apply) into a fresh vault, beside its floor: the same 21
//   GETs through one reused libcurl easy handle, nlohmann::json::parse of each page, and per item
//   the two X25519 operations of one key unwrap and one XChaCha20-Poly1305 open of its body.
//   Target: within 5x.
// - Idle round: `engine_sync` with nothing pending and one empty page, beside one bare reused
//   libcurl GET of the same answer plus `list_pending` and `count_pending`. Target: within 1.5x.

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sodium.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench_check.h"
#include "loopback_server.h"
#include "sync/account/account_service.h"
#include "sync/engine/sync_round.h"
#include "sync/records/shared_vault.h"
#include "sync_bench_items.h"
#include "vault/store/pending.h"

namespace {

using namespace vorlamen;
using bench::must;
using bench::PairedTiming;

constexpr std::size_t page_count = 20;
constexpr std::size_t page_items = 500;
// 20 * 500 = 10,000: the cursor the last full page carries, and the one that asks for the empty
// page.
constexpr std::uint64_t last_cursor = page_count * page_items;

const std::filesystem::path bench_dir = std::filesystem::current_path() / "sync_pull_vaults";

nlohmann::ordered_json page_json(std::uint64_t cursor, bool more) {
    return {{"cursor", cursor},
            {"more", more},
            {"items", nlohmann::ordered_json::array()},
            {"removed", nlohmann::ordered_json::array()},
            {"records", nlohmann::ordered_json::array()},
            {"backup", nullptr}};
}

// What the server sends and what the floor works on, made from the same 10,000 items.
// `floor_bodies` and `floor_enc` are flat, indexed by k * 500 + i: item 7 of page 3 is entry
// 1,507. The request handler keeps `this`, so the object has to stay at one address while the
// server runs; the static in `pages()` sees to that.
struct Pages {
    bench::SyncAccount account;
    std::vector<std::string> pages;  // pages[k] answers cursor k * 500; the last is empty
    std::vector<std::vector<std::uint8_t>> floor_bodies;
    std::vector<vault::PublicKey> floor_enc;
    std::array<std::uint8_t, crypto_aead_xchacha20poly1305_ietf_KEYBYTES> floor_key{};
    bench::LoopbackServer loopback;

    Pages() {
        randombytes_buf(floor_key.data(), floor_key.size());
        // FirstRound opens the bodies with a nonce of its own that is value-initialised in the
        // same way. The two have to stay equal, or the tag check of the open fails.
        const std::array<std::uint8_t, crypto_aead_xchacha20poly1305_ietf_NPUBBYTES> nonce{};
        for (std::size_t k = 0; k < page_count; ++k) {
            // The cursor points past the page's items: page 0 carries 500, page 19 carries 10,000.
            // `more` is true even on page 19, which makes the client ask once more and get the
            // empty page, the 21st GET.
            nlohmann::ordered_json page = page_json((k + 1) * page_items, true);
            for (std::size_t i = 0; i < page_items; ++i) {
                const vault::Item item = bench::mixed_item(k * page_items + i);
                bench::ServedItem served = bench::served_item(account, item);
                page["items"].push_back(std::move(served.json));
                const vault::SecretBytes body = must(item.to_canonical_json(), "body");
                std::vector<std::uint8_t> sealed(body.size() +
                                                 crypto_aead_xchacha20poly1305_ietf_ABYTES);
                unsigned long long length = 0;
                crypto_aead_xchacha20poly1305_ietf_encrypt(sealed.data(), &length, body.data(),
                                                           body.size(), nullptr, 0, nullptr,
                                                           nonce.data(), floor_key.data());
                floor_bodies.push_back(std::move(sealed));
                floor_enc.push_back(served.row.wrapped_key.enc);
            }
            pages.push_back(page.dump());
        }
        pages.push_back(page_json(last_cursor, false).dump());
        loopback.server.Get(
            "/v1/sync", [this](const httplib::Request& request, httplib::Response& response) {
                const std::uint64_t cursor = std::stoull(request.get_param_value("cursor"));
                // Cursors 0 and 500 give pages 0 and 1, and 10,000 gives index 20, the empty page.
                // The cap keeps a larger cursor inside `pages`: 10,500 / 500 is 21 and becomes 20.
                const std::size_t index = std::min<std::size_t>(cursor / page_items, page_count);
                response.set_content(pages[index], "application/json");
            });
        // Started last: from here on the handler reads `pages` without a lock, so the pages and
        // the route have to be complete.
        loopback.start();
    }
    ~Pages() { loopback.stop(); }
    std::string base() const { return loopback.base(); }
};

// Built on the first call and shared by both benchmarks. They call it ahead of their loops, so
// sealing 10,000 items stays out of the timed sections.
Pages& pages() {
    static Pages made;
    return made;
}

const sync::ServerSession& session() {
    static const sync::ServerSession made{vault::SecretString("session-token"), "", {}, 1};
    return made;
}

// libcurl may call this several times for one answer, so it appends. A return other than size *
// count would make libcurl abort the transfer.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// One reused easy handle doing GET `url` into `body`.
struct BareGet {
    CURL* easy = curl_easy_init();
    curl_slist* headers = curl_slist_append(nullptr, "Authorization: Bearer session-token");
    BareGet() {
        // libcurl keeps the pointer and does not copy the list, so the list has to live until the
        // destructor, after the last transfer.
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(easy, CURLOPT_USERAGENT, "Vorlamen/0.0.0");
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &collect);
    }
    ~BareGet() {
        curl_slist_free_all(headers);
        curl_easy_cleanup(easy);
    }
    // True means the transfer finished, whatever the HTTP status, since CURLOPT_FAILONERROR is not
    // set. `body` is cleared first because `collect` appends.
    bool get(const std::string& url, std::string& body) {
        body.clear();
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
        return curl_easy_perform(easy) == CURLE_OK;
    }
};

void FirstRound(benchmark::State& state) {
    if (sodium_init() < 0) {
        state.SkipWithError("sodium_init failed");
        return;
    }
    Pages& made = pages();
    auto base = vault::parse_url(made.base());
    if (!bench::succeeded(state, base, "parse_url")) {
        return;
    }
    auto client = sync::ApiClient::create(*base, std::nullopt);
    if (!bench::succeeded(state, client, "ApiClient::create")) {
        return;
    }
    BareGet bare;
    std::string body;
    // The open writes here without knowing the size, so 64 KiB has to hold the largest body of the
    // mix.
    std::vector<std::uint8_t> scratch(1 << 16);
    std::array<std::uint8_t, crypto_scalarmult_BYTES> point{};
    const std::array<std::uint8_t, crypto_aead_xchacha20poly1305_ietf_NPUBBYTES> nonce{};
    const vault::SecretBytes& secret = made.account.keyset.encryption_secret;
    PairedTiming timing;
    for (auto _ : state) {
        // A new vault per iteration, made outside the timing: the check below wants this one round
        // to apply the full 10,000 items.
        sync::SharedVault vault(made.account.fresh_vault(bench_dir / "first.sqlite"));
        bool ok = false;
        timing.measured([&] {
            auto report = sync::engine_sync(vault, *client, session());
            ok = bench::succeeded(state, report, "engine_sync") &&
                 report->applied == page_count * page_items;
        });
        if (!ok) {
            state.SkipWithError("the round did not apply every item");
            return;
        }
        int failures = 0;
        timing.baseline([&] {
            std::size_t item = 0;
            // `<=` makes it 21 requests: k = 20 asks with cursor 10,000 and gets the empty page,
            // for which the inner loop does nothing. `item` runs on across the pages and so
            // follows the flat order of `floor_bodies`.
            for (std::size_t k = 0; k <= page_count; ++k) {
                if (!bare.get(made.base() + "v1/sync?cursor=" + std::to_string(k * page_items),
                              body)) {
                    state.SkipWithError("bare GET failed");
                    return;
                }
                const auto value = nlohmann::json::parse(body, nullptr, false);
                for (std::size_t i = 0; i < value["items"].size(); ++i, ++item) {
                    // What counts here is the cost: the second operation overwrites the first's
                    // result, and neither is used. The checked calls return 0 or -1, so failures
                    // cannot cancel out in the sum.
                    crypto_scalarmult_curve25519_base(point.data(), secret.data());
                    failures += crypto_scalarmult_curve25519(point.data(), secret.data(),
                                                             made.floor_enc[item].data());
                    const auto& box = made.floor_bodies[item];
                    unsigned long long length = 0;
                    failures += crypto_aead_xchacha20poly1305_ietf_decrypt(
                        scratch.data(), &length, nullptr, box.data(), box.size(), nullptr, 0,
                        nonce.data(), made.floor_key.data());
                }
            }
        });
        if (failures != 0) {
            state.SkipWithError("the floor's unwrap or open failed");
            return;
        }
        timing.next(state);
    }
    timing.report(state, "round", "floor");
    state.SetItemsProcessed(state.iterations() *
                            static_cast<std::int64_t>(page_count * page_items));
}
BENCHMARK(FirstRound)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void IdleRound(benchmark::State& state) {
    Pages& made = pages();
    auto base = vault::parse_url(made.base());
    if (!bench::succeeded(state, base, "parse_url")) {
        return;
    }
    auto client = sync::ApiClient::create(*base, std::nullopt);
    if (!bench::succeeded(state, client, "ApiClient::create")) {
        return;
    }
    // One vault serves the 500 rounds. Its cursor is set to 10,000 beforehand, so that the server
    // answers with the empty page; at cursor 0 the first round would be a full pull.
    sync::SharedVault vault(made.account.fresh_vault(bench_dir / "idle.sqlite"));
    {
        auto held = must(vault.lock(), "lock");
        bench::check(vault::write_sync_cursor(held.store(), last_cursor), "write_sync_cursor");
    }
    BareGet bare;
    std::string body;
    const std::string idle_url = made.base() + "v1/sync?cursor=" + std::to_string(last_cursor);
    PairedTiming timing;
    for (auto _ : state) {
        bool ok = false;
        timing.measured([&] {
            auto report = sync::engine_sync(vault, *client, session());
            ok = bench::succeeded(state, report, "engine_sync");
        });
        if (!ok) {
            return;
        }
        timing.baseline([&] {
            (void)bare.get(idle_url, body);
            // Locked after the GET, so the lock is not held over the request, and inside the
            // timing, so its cost is part of the floor.
            auto held = must(vault.lock(), "lock");
            benchmark::DoNotOptimize(vault::list_pending(held.store()));
            benchmark::DoNotOptimize(vault::count_pending(held.store()));
        });
        timing.next(state);
    }
    timing.report(state, "round", "floor");
}
BENCHMARK(IdleRound)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(500);

}  // namespace
