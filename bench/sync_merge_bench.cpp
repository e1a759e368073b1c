// Merging 1,000 refused edits of logins with 10 previous passwords each with the server's newer
// version (`merge_conflicting_item`), beside its floor of library calls: per item two
// crypto_sign_verify_detached, two HPKE opens of 32 bytes (measured against libsodium in
// hpke_bench), three XChaCha20-Poly1305 opens and one seal. Target: within 2x. The floor keeps
// every one of those steps although the merge now skips two of them here: it opens the base with
// the server row's item key when both rows hold the same grant (one HPKE open fewer), and finds
// the local edit in the item cache, where the push's preparation or the merge before it left it
// (one XChaCha20 open fewer).
//
// Each merge is its own durable transaction (rollback journal, synchronous FULL: two flushes of
// the disk per commit), which the crypto floor leaves out and which outweighs every library call
// on a disk that flushes in a millisecond. "durable_ratio" sets the merge beside the floor plus,
// per item, one write transaction of a row of the sealed body's size committed to the same vault
// file ("CommitFloor_ms"), timed in the same turn.

#include <benchmark/benchmark.h>
#include <sodium.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_check.h"
#include "bench_vault.h"
#include "sync/engine/item_merge.h"
#include "sync/engine/push_preparation.h"
#include "sync/keys/key_ring.h"
#include "sync/keys/pushed_items.h"
#include "sync/records/shared_vault.h"
#include "vault/crypto/hpke.h"
#include "vault/crypto/item_crypto.h"
#include "vault/crypto/statements.h"
#include "vault/store/items.h"

namespace {

using namespace vorlamen;
using bench::must;
using bench::PairedTiming;

constexpr std::size_t item_count = 1000;
constexpr std::size_t previous_count = 10;
constexpr std::size_t aead_nonce_bytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t aead_tag_bytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;

const std::filesystem::path bench_dir = std::filesystem::current_path() / "merge_vaults";

vault::Item login(std::size_t i) {
    vault::Item item;
    item.id = vault::new_item_id();
    item.title = vault::SecretString("login " + std::to_string(i));
    item.created_at = 1700000000000;
    item.updated_at = 1700000000000;
    vault::Login content;
    content.username = vault::SecretString("user" + std::to_string(i) + "@example.com");
    content.password = vault::SecretString("correct horse battery staple " + std::to_string(i));
    content.urls.emplace_back("https://login.example.com/");
    for (std::size_t p = 0; p < previous_count; ++p) {
        content.previous_passwords.push_back(
            {vault::SecretString("old password " + std::to_string(p)),
             1600000000000 + static_cast<std::int64_t>(p)});
    }
    item.content = std::move(content);
    item.notes = vault::SecretString("remember the security questions");
    return item;
}

// Each login pushed once (the server row at version 1), then edited here, with the push of the
// edit prepared and the server's answer: version 2 with another password, newer than the edit.
struct MergeVault {
    std::shared_ptr<sync::SharedVault> shared;
    std::vector<sync::PreparedPush> prepared;
    std::vector<sync::ItemJson> answers;
    // The floor's inputs: a sealed body of each item's size, with its key; a wrapped item key.
    std::vector<vault::Bytes> bodies;
    std::array<std::uint8_t, 32> body_key{};
    vault::HpkeCiphertext wrapped;
    vault::Signature signature{};

    static sync::ItemJson server_item(const vault::VaultStore& store, const vault::Keyset& keyset,
                                      const vault::Item& item, std::uint64_t version,
                                      const vault::ItemGrant& grant) {
        const vault::IdBytes account = store.account().id;
        const vault::OwnerRef self{vault::OwnerRef::Kind::User, account};
        sync::ItemJson json;
        json.id = item.id.bytes();
        json.owner = {"user", account, false};
        json.version = version;
        json.key_epoch = 1;
        json.author_id = account;
        json.updated_at = "2026-01-02T03:04:05Z";
        json.access = {
            "user", std::nullopt, "manage", 1, grant.grantee_key_epoch, grant.wrapped_key, account,
            {}};
        const vault::HpkeCiphertext split =
            must(vault::split_wrapped_key(grant.wrapped_key), "split");
        vault::ServerItemRow row;
        row.id = item.id;
        row.item_key_epoch = 1;
        row.grantee_key_epoch = grant.grantee_key_epoch;
        row.wrapped_key = split;
        row.grantee = {vault::ItemGrantee::Kind::User, account};
        const sync::KeyRing ring(keyset, account);
        const auto key = must(ring.key_for(row), "key_for");
        json.ciphertext =
            must(vault::seal_item(key, item.id, version, must(item.to_canonical_json(), "json")),
                 "seal_item");
        const vault::Signature body_signature = vault::sign_item_version(
            {json.ciphertext, item.id, version, 1, account, self}, keyset.signing_key);
        json.signature.assign(body_signature.begin(), body_signature.end());
        const vault::Signature access =
            vault::sign_item_access({item.id, account, 1, grant.grantee_key_epoch, split, self,
                                     vault::ItemPermission::Manage},
                                    keyset.signing_key);
        json.access.signature.assign(access.begin(), access.end());
        return json;
    }

    MergeVault() {
        const vault::SecretBytes unlock_key(vault::key_bytes);
        shared = std::make_shared<sync::SharedVault>(bench::fresh_vault(
            bench_dir / "merge.sqlite", vault::KeyView(unlock_key.data(), vault::key_bytes)));
        auto guard = must(shared->lock(), "lock");
        vault::VaultStore& store = guard.store();
        const vault::Keyset& keyset = *must(store.keyset(), "keyset");
        randombytes_buf(body_key.data(), body_key.size());
        // One commit for the whole set-up: one per step would flush the disk 3,000 times.
        auto transaction = must(store.transaction(), "transaction");
        for (std::size_t i = 0; i < item_count; ++i) {
            vault::Item item = login(i);
            bench::check(vault::save_item(store, item), "save_item");
            sync::PreparedPush first = *must(sync::prepare_item_push(guard, item.id, 1), "first");
            bench::check(
                sync::record_pushed_item(store, first.pending, false,
                                         server_item(store, keyset, item, 1, *first.owner_access)),
                "record_pushed_item");

            vault::Item mine = item;
            mine.content.login()->password = vault::SecretString("mine " + std::to_string(i));
            mine.updated_at = item.updated_at + 100;
            bench::check(vault::save_item(store, mine), "save_item");
            prepared.push_back(*must(sync::prepare_item_push(guard, item.id, 1), "edit"));

            vault::Item theirs = item;
            theirs.content.login()->password = vault::SecretString("theirs " + std::to_string(i));
            theirs.updated_at = item.updated_at + 200;
            answers.push_back(server_item(store, keyset, theirs, 2, *first.owner_access));

            const vault::SecretBytes json = must(theirs.to_canonical_json(), "json");
            vault::Bytes body(aead_nonce_bytes + json.size() + aead_tag_bytes);
            randombytes_buf(body.data(), aead_nonce_bytes);
            crypto_aead_xchacha20poly1305_ietf_encrypt(body.data() + aead_nonce_bytes, nullptr,
                                                       json.data(), json.size(), nullptr, 0,
                                                       nullptr, body.data(), body_key.data());
            bodies.push_back(std::move(body));
        }
        bench::check(store.conn().execute(
                         "CREATE TABLE bench_commits (id INTEGER PRIMARY KEY, body BLOB NOT NULL)"),
                     "create bench_commits");
        bench::check(transaction.commit(), "commit");
        const vault::PublicKey own = vault::x25519_public_key(
            vault::KeyView(keyset.encryption_secret.data(), vault::key_bytes));
        wrapped = must(vault::hpke_seal(vault::PublicKeyView(own), vault::ByteView(body_key),
                                        vault::ByteView(body_key)),
                       "hpke_seal");
        signature = vault::sign_item_version({bodies.front(),
                                              prepared.front().pending.change.item,
                                              1,
                                              1,
                                              store.account().id,
                                              {vault::OwnerRef::Kind::User, store.account().id}},
                                             keyset.signing_key);
    }
};

// The library calls alone, for every item.
std::size_t floor_work(const MergeVault& made, const vault::Keyset& keyset,
                       const vault::PublicKey& signer) {
    std::array<std::uint8_t, 64> transcript{};
    std::array<std::uint8_t, aead_nonce_bytes> nonce{};
    std::vector<std::uint8_t> plain;
    std::vector<std::uint8_t> sealed;
    std::size_t done = 0;
    for (const vault::Bytes& body : made.bodies) {
        for (int i = 0; i < 2; ++i) {
            benchmark::DoNotOptimize(crypto_sign_verify_detached(
                made.signature.data(), transcript.data(), transcript.size(), signer.data()));
            auto key =
                vault::hpke_open(vault::KeyView(keyset.encryption_secret.data(), vault::key_bytes),
                                 vault::ByteView(made.body_key), made.wrapped);
            if (!key) {
                return done;
            }
            benchmark::DoNotOptimize(key);
        }
        plain.resize(body.size());
        unsigned long long opened = 0;
        for (int i = 0; i < 3; ++i) {
            if (crypto_aead_xchacha20poly1305_ietf_decrypt(
                    plain.data(), &opened, nullptr, body.data() + aead_nonce_bytes,
                    body.size() - aead_nonce_bytes, nullptr, 0, body.data(),
                    made.body_key.data()) != 0) {
                return done;
            }
        }
        randombytes_buf(nonce.data(), nonce.size());
        sealed.resize(opened + aead_tag_bytes);
        crypto_aead_xchacha20poly1305_ietf_encrypt(sealed.data(), nullptr, plain.data(), opened,
                                                   nullptr, 0, nullptr, nonce.data(),
                                                   made.body_key.data());
        benchmark::DoNotOptimize(sealed);
        ++done;
    }
    return done;
}

// One durable commit per item: a row of the sealed body's size written to the vault file.
std::size_t commit_floor(const MergeVault& made, vault::VaultStore& store) {
    std::size_t done = 0;
    for (const vault::Bytes& body : made.bodies) {
        auto transaction = store.transaction();
        if (!transaction) {
            return done;
        }
        auto statement =
            store.conn().prepare("INSERT OR REPLACE INTO bench_commits (id, body) VALUES (?1, ?2)");
        if (!statement ||
            !statement->bind(1, static_cast<std::int64_t>(done))
                 .bind(2, vault::ByteView(body))
                 .run() ||
            !transaction->commit()) {
            return done;
        }
        ++done;
    }
    return done;
}

void MergeConflictingItem(benchmark::State& state) {
    static MergeVault made;
    PairedTiming timing;
    double commits = 0;
    for (auto _ : state) {
        auto guard = made.shared->lock();
        if (!bench::succeeded(state, guard, "lock")) {
            return;
        }
        std::size_t merged = 0;
        timing.measured([&] {
            for (std::size_t i = 0; i < item_count; ++i) {
                if (!sync::merge_conflicting_item(*guard, made.prepared[i], made.answers[i])) {
                    return;
                }
                ++merged;
            }
        });
        if (merged != item_count) {
            state.SkipWithError("merge_conflicting_item failed");
            return;
        }
        const vault::Keyset& keyset = *must(guard->store().keyset(), "keyset");
        std::size_t done = 0;
        timing.baseline(
            [&] { done = floor_work(made, keyset, guard->store().account().signing_public_key); });
        if (done != item_count) {
            state.SkipWithError("the floor did not do every step");
            return;
        }
        double commit_seconds = 0;
        const auto start = std::chrono::steady_clock::now();
        done = commit_floor(made, guard->store());
        commit_seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (done != item_count) {
            state.SkipWithError("the commit floor did not commit every item");
            return;
        }
        commits += commit_seconds;
        timing.next(state);
    }
    timing.report(state, "merge_conflicting_item", "MergeCryptoFloor");
    const double iterations = static_cast<double>(state.iterations());
    if (iterations > 0 && timing.baseline_seconds() + commits > 0) {
        state.counters["CommitFloor_ms"] = commits * 1e3 / iterations;
        state.counters["durable_ratio"] =
            timing.measured_seconds() / (timing.baseline_seconds() + commits);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(item_count));
}
BENCHMARK(MergeConflictingItem)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
