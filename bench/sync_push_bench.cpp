// The push of new personal items of the store benchmarks' mix.
// - PrepareItemPush: preparing 10,000 (`prepare_item_push` plus `write_item_owner_fields` each),
//   beside its floor of library calls: per item one XChaCha20-Poly1305 open of the local row and
//   one seal of the padded body, two crypto_sign_detached, and one HPKE seal of 32 bytes
//   (measured against libsodium in hpke_bench); the two sides in turns, 500 items at a time.
//   Target: within 2x.
// - PushItems: `push_changes` of 1,000 against a loopback cpp-httplib server that accepts each
//   PUT at once (its answer echoes the pushed version and grant, cut from the body as text: the
//   stand-in's own work counts as push time, since each request waits for its answer), beside the
//   same items' sealing alone (the preparation above, on the same vault just before). What the push
//   adds is the requests, the checks of the answers and recording them. Target: within 2x.

#include <benchmark/benchmark.h>
#include <sodium.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <netinet/in.h>
#include <netinet/tcp.h>

#include "bench_check.h"
#include "bench_item_mix.h"
#include "bench_vault.h"
#include "loopback_server.h"
#include "sync/engine/push_bodies.h"
#include "sync/engine/push_preparation.h"
#include "sync/engine/sync_push.h"
#include "sync/records/shared_vault.h"
#include "sync_bench_items.h"
#include "vault/crypto/hpke.h"
#include "vault/store/items.h"
#include "vault/store/pending.h"

namespace {

using namespace vorlamen;
using bench::must;
using bench::PairedTiming;

constexpr std::size_t item_count = 10000;
constexpr std::size_t slice_items = 500;
constexpr std::size_t aead_nonce_bytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t aead_tag_bytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;
// Sealed item bodies are padded with spaces to a multiple of this.
constexpr std::size_t padding_block = 512;

const std::filesystem::path bench_dir = std::filesystem::current_path() / "push_vaults";

// A vault holding the mix, each item new (no server copy), and the floor's inputs: each item's
// canonical JSON sealed as a local row of the same size.
struct PushVault {
    std::shared_ptr<sync::SharedVault> shared;
    std::vector<vault::ItemId> ids;
    std::vector<vault::Bytes> rows;  // nonce, then ciphertext
    std::array<std::uint8_t, crypto_aead_xchacha20poly1305_ietf_KEYBYTES> row_key{};
    vault::PublicKey own_public{};

    PushVault() {
        const vault::SecretBytes unlock_key(vault::key_bytes);
        vault::VaultStore store = bench::fresh_vault(
            bench_dir / "push.sqlite", vault::KeyView(unlock_key.data(), vault::key_bytes));
        const std::vector<vault::Item> items = bench::item_mix(item_count);
        bench::check(vault::save_new_item_to_space(store, items, std::nullopt),
                     "save_new_item_to_space");
        const vault::Keyset& keyset = *must(store.keyset(), "keyset");
        own_public = vault::x25519_public_key(
            vault::KeyView(keyset.encryption_secret.data(), vault::key_bytes));
        randombytes_buf(row_key.data(), row_key.size());
        for (const vault::Item& item : items) {
            ids.push_back(item.id);
            const vault::SecretBytes json = must(item.to_canonical_json(), "to_canonical_json");
            vault::Bytes row(aead_nonce_bytes + json.size() + aead_tag_bytes);
            randombytes_buf(row.data(), aead_nonce_bytes);
            crypto_aead_xchacha20poly1305_ietf_encrypt(row.data() + aead_nonce_bytes, nullptr,
                                                       json.data(), json.size(), nullptr, 0,
                                                       nullptr, row.data(), row_key.data());
            rows.push_back(std::move(row));
        }
        shared = std::make_shared<sync::SharedVault>(std::move(store));
    }
};

// The library calls alone, for the items `first` to `last` (excluded).
std::size_t floor_work(const PushVault& made, const vault::SigningKey& signing, std::size_t first,
                       std::size_t last) {
    const vault::SecretBytes seed(signing.seed());
    std::array<std::uint8_t, crypto_sign_SECRETKEYBYTES> secret{};
    std::array<std::uint8_t, crypto_sign_PUBLICKEYBYTES> public_key{};
    crypto_sign_seed_keypair(public_key.data(), secret.data(), seed.data());
    std::array<std::uint8_t, 32> item_key{};
    std::array<std::uint8_t, 64> transcript{};
    std::array<std::uint8_t, aead_nonce_bytes> nonce{};
    std::vector<std::uint8_t> plain;
    std::vector<std::uint8_t> sealed;
    std::size_t done = 0;
    for (std::size_t at = first; at < last; ++at) {
        const vault::Bytes& row = made.rows[at];
        plain.resize(row.size());
        unsigned long long opened = 0;
        if (crypto_aead_xchacha20poly1305_ietf_decrypt(
                plain.data(), &opened, nullptr, row.data() + aead_nonce_bytes,
                row.size() - aead_nonce_bytes, nullptr, 0, row.data(), made.row_key.data()) != 0) {
            break;
        }
        const std::size_t padded = (opened + padding_block - 1) / padding_block * padding_block;
        plain.resize(padded, ' ');
        randombytes_buf(item_key.data(), item_key.size());
        randombytes_buf(nonce.data(), nonce.size());
        sealed.resize(padded + aead_tag_bytes);
        crypto_aead_xchacha20poly1305_ietf_encrypt(sealed.data(), nullptr, plain.data(), padded,
                                                   nullptr, 0, nullptr, nonce.data(),
                                                   item_key.data());
        std::array<std::uint8_t, 64> version_signature{};
        crypto_sign_detached(version_signature.data(), nullptr, transcript.data(),
                             transcript.size(), secret.data());
        auto wrapped =
            vault::hpke_seal(vault::PublicKeyView(made.own_public), vault::ByteView(transcript),
                             vault::ByteView(item_key.data(), item_key.size()));
        std::array<std::uint8_t, 64> grant_signature{};
        crypto_sign_detached(grant_signature.data(), nullptr, transcript.data(), transcript.size(),
                             secret.data());
        benchmark::DoNotOptimize(sealed);
        benchmark::DoNotOptimize(wrapped);
        benchmark::DoNotOptimize(version_signature);
        benchmark::DoNotOptimize(grant_signature);
        ++done;
    }
    sodium_memzero(secret.data(), secret.size());
    sodium_memzero(item_key.data(), item_key.size());
    return done;
}

void PrepareItemPush(benchmark::State& state) {
    static PushVault made;
    PairedTiming timing;
    for (auto _ : state) {
        auto guard = made.shared->lock();
        if (!bench::succeeded(state, guard, "lock")) {
            return;
        }
        const vault::Keyset& keyset = *must(guard->store().keyset(), "keyset");
        // In turns, a slice at a time: one pass of each side takes seconds, long enough for a
        // slow phase of the machine to fall on one side only.
        std::size_t prepared = 0;
        std::size_t done = 0;
        for (std::size_t first = 0; first < item_count; first += slice_items) {
            const std::size_t last = std::min(item_count, first + slice_items);
            timing.measured([&] {
                for (std::size_t at = first; at < last; ++at) {
                    auto push = sync::prepare_item_push(*guard, made.ids[at], 1);
                    if (!push || !*push || !(*push)->owner_access) {
                        return;
                    }
                    auto body = sync::write_item_owner_fields(**push);
                    benchmark::DoNotOptimize(body);
                    ++prepared;
                }
            });
            timing.baseline([&] { done += floor_work(made, keyset.signing_key, first, last); });
        }
        if (prepared != item_count) {
            state.SkipWithError("prepare_item_push failed");
            return;
        }
        if (done != item_count) {
            state.SkipWithError("the floor did not do every step");
            return;
        }
        timing.next(state);
    }
    timing.report(state, "prepare_item_push", "PushCryptoFloor");
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(item_count));
}
BENCHMARK(PrepareItemPush)->Unit(benchmark::kMillisecond)->UseManualTime();

constexpr std::size_t pushed_count = 1000;

// The JSON text of the value of `"key":` in `body` at or after `from`, or nothing. Enough for the
// client's compact bodies, whose values read here are numbers and base64 texts (no comma, brace or
// escape inside), so that the stand-in's answer costs it a few searches, not a parse.
std::optional<std::string_view> raw_value(std::string_view body, std::string_view key,
                                          std::size_t from = 0) {
    const std::string quoted = "\"" + std::string(key) + "\":";
    const std::size_t at = body.find(quoted, from);
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    const std::size_t begin = at + quoted.size();
    const std::size_t end = body.find_first_of(",}", begin);
    if (end == std::string_view::npos) {
        return std::nullopt;
    }
    return body.substr(begin, end - begin);
}

// Accepts every item PUT at once: the answer's item is the pushed version under the account's
// own grant, as the server stores a new personal item. It stands in for a server whose work is
// not the client's, so it reads only what it echoes and writes the answer as text.
class AcceptingServer {
  public:
    explicit AcceptingServer(const vault::IdBytes& account) : account_(sync::uuid_text(account)) {
        loopback_.server.Put(R"(/v1/items/([0-9a-f-]+))", [this](const httplib::Request& request,
                                                                 httplib::Response& response) {
            const std::string_view body = request.body;
            const std::size_t grant = body.find("\"ownerAccess\":");
            const auto version = raw_value(body, "version");
            const auto key_epoch = raw_value(body, "keyEpoch");
            const auto ciphertext = raw_value(body, "ciphertext");
            const auto signature = raw_value(body, "signature");
            const auto grantee_epoch = raw_value(body, "granteeKeyEpoch", grant);
            const auto wrapped_key = raw_value(body, "wrappedKey", grant);
            const auto grant_signature = raw_value(body, "signature", grant);
            if (grant == std::string_view::npos || !version || !key_epoch || !ciphertext ||
                !signature || !grantee_epoch || !wrapped_key || !grant_signature) {
                response.status = 400;
                return;
            }
            std::string answer;
            answer.reserve(body.size() + 512);
            answer.append(R"({"item":{"id":")").append(request.matches[1].str());
            answer.append(R"(","owner":{"type":"user","id":")").append(account_);
            answer.append(R"("},"version":)").append(*version);
            answer.append(R"(,"keyEpoch":)").append(*key_epoch);
            answer.append(R"(,"ciphertext":)").append(*ciphertext);
            answer.append(R"(,"authorId":")").append(account_);
            answer.append(R"(","signature":)").append(*signature);
            answer.append(R"(,"updatedAt":"2026-01-02T03:04:05Z","access":{)");
            answer.append(R"("permission":"manage","itemKeyEpoch":1,"granteeKeyEpoch":)")
                .append(*grantee_epoch);
            answer.append(R"(,"wrappedKey":)").append(*wrapped_key);
            answer.append(R"(,"grantedBy":")").append(account_);
            answer.append(R"(","signature":)").append(*grant_signature).append("}}}");
            response.set_content(std::move(answer), "application/json");
        });
        loopback_.start();
    }
    ~AcceptingServer() { loopback_.stop(); }
    std::string base() const { return loopback_.base(); }

  private:
    std::string account_;
    bench::LoopbackServer loopback_;
};

void PushItems(benchmark::State& state) {
    static const bench::SyncAccount account;
    static AcceptingServer server(account.row.id);
    auto base = vault::parse_url(server.base());
    if (!bench::succeeded(state, base, "parse_url")) {
        return;
    }
    auto client = sync::ApiClient::create(*base, std::nullopt);
    if (!bench::succeeded(state, client, "ApiClient::create")) {
        return;
    }
    PairedTiming timing;
    for (auto _ : state) {
        sync::SharedVault shared(account.fresh_vault(bench_dir / "pushed.sqlite"));
        std::vector<vault::ItemId> ids;
        {
            auto guard = must(shared.lock(), "lock");
            const std::vector<vault::Item> items = bench::item_mix(pushed_count);
            bench::check(vault::save_new_item_to_space(guard.store(), items, std::nullopt),
                         "save_new_item_to_space");
            for (const vault::Item& item : items) {
                ids.push_back(item.id);
            }
        }
        std::size_t sealed = 0;
        timing.baseline([&] {
            auto guard = must(shared.lock(), "lock");
            for (const vault::ItemId& id : ids) {
                auto push = sync::prepare_item_push(guard, id, 1);
                if (!push || !*push) {
                    return;
                }
                auto body = sync::write_item_owner_fields(**push);
                benchmark::DoNotOptimize(body);
                ++sealed;
            }
        });
        sync::SyncReport report;
        bool pushed = false;
        timing.measured([&] {
            pushed =
                sync::push_changes(shared, {*client, "session-token", {}, 1}, report).has_value();
        });
        const std::uint64_t left =
            must(vault::count_pending(must(shared.lock(), "lock").store()), "count_pending");
        if (sealed != pushed_count || !pushed || report.pushed != pushed_count || left != 0) {
            state.SkipWithError("not every item was sealed, pushed and recorded");
            return;
        }
        timing.next(state);
    }
    timing.report(state, "push", "sealing");
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(pushed_count));
}
BENCHMARK(PushItems)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace
