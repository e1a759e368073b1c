// Building the body that moves a space's item with 100 history versions of 2 KiB to the personal
// vault (`move_out_body`: the local item sealed, then every body opened, sealed again under a new
// item key and signed), beside its floor of library calls: per version one
// crypto_aead_xchacha20poly1305_ietf_decrypt and one _encrypt of that size, one
// crypto_sign_verify_detached and one crypto_sign_detached. Target: within 1.25x per version.

#include <benchmark/benchmark.h>
#include <sodium.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_check.h"
#include "bench_vault.h"
#include "signed_server_row.h"
#include "sync/records/shared_vault.h"
#include "sync/sharing/item_moves.h"
#include "vault/base/item_id.h"
#include "vault/crypto/epoch_key.h"
#include "vault/crypto/item_crypto.h"
#include "vault/crypto/statements.h"
#include "vault/store/items.h"
#include "vault/store/server_rows.h"

namespace {

using namespace vorlamen;
using bench::must;
using bench::PairedTiming;

// Also fixes the item's current version, which is one above this, so the history runs right up to
// it.
constexpr std::size_t version_count = 100;
constexpr std::size_t body_bytes = 2048;

// Taken from the working directory at program start, so the vault file lands wherever the
// benchmark is launched.
const std::filesystem::path bench_dir = std::filesystem::current_path() / "move_out_vaults";

vault::Bytes random_bytes(std::size_t size) {
    vault::Bytes bytes(size);
    randombytes_buf(bytes.data(), bytes.size());
    return bytes;
}

// Nonce, then a random plaintext sealed under `key`, `sealed_size` bytes in all.
vault::Bytes floor_body_under(const std::array<std::uint8_t, 32>& key, std::size_t sealed_size) {
    const std::size_t nonce_bytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
    // The layout is a 24-byte nonce, the ciphertext, then a 16-byte tag, so a `sealed_size` of
    // 2088 holds 2048 bytes of plaintext. The size must be at least those 40 bytes, or the
    // unsigned subtraction wraps round.
    const vault::Bytes plain =
        random_bytes(sealed_size - nonce_bytes - crypto_aead_xchacha20poly1305_ietf_ABYTES);
    vault::Bytes out(sealed_size);
    randombytes_buf(out.data(), nonce_bytes);
    unsigned long long written = 0;
    // No associated data is given, and `floor_work` must open the body the same way or the tag
    // check fails. The nonce is read from the front of `out`, where the line above has just put
    // it.
    crypto_aead_xchacha20poly1305_ietf_encrypt(out.data() + nonce_bytes, &written, plain.data(),
                                               plain.size(), nullptr, 0, nullptr, out.data(),
                                               key.data());
    return out;
}

// An item a space owns at version 101 under key epoch 1, which the account manages through its
// own grant, with a history of 100 versions the account signed for the space.
struct MoveOutVault {
    std::shared_ptr<sync::SharedVault> shared;
    vault::ItemId item_id;
    sync::AccessListJson access;
    std::vector<sync::VersionJson> versions;
    // Per version, a body of the same sealed size under `floor_key`, for the floor to open.
    std::array<std::uint8_t, crypto_aead_xchacha20poly1305_ietf_KEYBYTES> floor_key{};
    // Runs parallel to `versions`: `floor_work` uses one index for both, so they must be filled
    // together.
    std::vector<vault::Bytes> floor_bodies;

    vault::Bytes floor_body(std::size_t sealed_size) const {
        return floor_body_under(floor_key, sealed_size);
    }

    MoveOutVault() {
        // Has to come before the loop below, because `floor_body` seals under this key and
        // `floor_work` later opens with it.
        randombytes_buf(floor_key.data(), floor_key.size());
        const vault::SecretBytes unlock_key(vault::key_bytes);
        vault::VaultStore store = bench::fresh_vault(
            bench_dir / "move_out.sqlite", vault::KeyView(unlock_key.data(), vault::key_bytes));
        const vault::IdBytes account_id = store.account().id;
        const vault::Keyset& keyset = *must(store.keyset(), "keyset");
        const vault::IdBytes space_id = vault::new_item_id().bytes();
        // The signatures name the owner as an `OwnerRef` and the server row names it as an
        // `ItemOwner`. Both must carry the same `space_id` to describe one owner.
        const vault::OwnerRef space{vault::OwnerRef::Kind::Org, space_id};

        vault::Item item;
        item.id = vault::new_item_id();
        item_id = item.id;
        item.title = vault::SecretString("moved out");
        item.content = vault::SecureNote{};
        // As long as a history body, so sealing the local item costs about as much as sealing one
        // version.
        item.notes = vault::SecretString(std::string(body_bytes, 'n'));
        bench::check(vault::save_item(store, item), "save_item");

        // Returns the item key together with the row. The history below is sealed under that same
        // key, so the versions and the current row belong to one key epoch.
        const auto [key, row] = bench::signed_server_row(
            keyset, account_id, item_id, version_count + 1,
            {vault::ItemOwner::Kind::Space, space_id}, random_bytes(body_bytes));
        bench::check(vault::upsert_server_item(store, row, true), "upsert_server_item");

        access.item.id = item_id.bytes();
        sync::EntryJson own;
        own.grantee_type = "user";
        own.grantee_id = account_id;
        own.permission = "manage";
        access.entries.push_back(own);
        // Copied from the account's own entry, so the space holds "manage" as well; just the
        // grantee differs.
        sync::EntryJson owner = own;
        owner.grantee_type = "space";
        owner.grantee_id = space_id;
        access.entries.push_back(owner);
        for (std::size_t v = 1; v <= version_count; ++v) {
            sync::VersionJson version;
            version.id = vault::new_item_id().bytes();
            version.kind = "version";
            version.version = v;
            version.key_epoch = 1;
            // The item id and `v` given here are the ones signed below. Changing one place alone
            // would leave a version whose seal and signature disagree.
            version.ciphertext =
                must(vault::seal_item(key, item_id, v, random_bytes(body_bytes)), "seal_item");
            version.author_id = account_id;
            // The signature covers the ciphertext, so sealing comes first. The literal 1 is the
            // key epoch and must equal `version.key_epoch`.
            const vault::Signature signature = vault::sign_item_version(
                {version.ciphertext, item_id, v, 1, account_id, space}, keyset.signing_key);
            version.signature.assign(signature.begin(), signature.end());
            // Takes its length from the real ciphertext, so both sides process equal sizes. It
            // must run before `version` is moved into the vector on the next line.
            floor_bodies.push_back(floor_body(version.ciphertext.size()));
            versions.push_back(std::move(version));
        }
        // The store is moved last because `keyset` was reached through it and is used up to the
        // end of the loop.
        shared = std::make_shared<sync::SharedVault>(std::move(store));
    }
};

// The library calls alone, over bodies of the same sizes: every one opens, as ours do.
std::size_t floor_work(const MoveOutVault& made, const vault::PublicKey& signer,
                       const vault::SigningKey& signing,
                       const std::array<std::uint8_t, 32>& new_key) {
    const vault::SecretBytes seed(signing.seed());
    std::array<std::uint8_t, crypto_sign_SECRETKEYBYTES> secret{};
    std::array<std::uint8_t, crypto_sign_PUBLICKEYBYTES> public_key{};
    // libsodium signs with a 64-byte secret key, which is expanded here from the 32-byte seed.
    // This happens once per turn, not per version, so its cost is spread over 100 versions.
    crypto_sign_seed_keypair(public_key.data(), secret.data(), seed.data());
    std::array<std::uint8_t, 64> transcript{};
    std::size_t done = 0;
    // Sized from the first body, which relies on all bodies having the same length. A whole sealed
    // body is longer than its plaintext, so both buffers have room to spare.
    std::vector<std::uint8_t> plain(made.floor_bodies.front().size());
    std::vector<std::uint8_t> sealed(plain.size() + crypto_aead_xchacha20poly1305_ietf_ABYTES);
    std::array<std::uint8_t, crypto_aead_xchacha20poly1305_ietf_NPUBBYTES> nonce{};
    for (std::size_t v = 0; v < made.versions.size(); ++v) {
        const sync::VersionJson& version = made.versions[v];
        const vault::Bytes& body = made.floor_bodies[v];
        // Only the cost of the call counts here: the result is kept from being optimised away but
        // is not checked.
        benchmark::DoNotOptimize(crypto_sign_verify_detached(
            version.signature.data(), transcript.data(), transcript.size(), signer.data()));
        const std::size_t nonce_bytes = nonce.size();
        unsigned long long opened = 0;
        // Non-zero means the tag did not match. Returning 0 makes the caller's comparison with
        // `version_count` fail and ends the benchmark with an error instead of a short timing.
        if (crypto_aead_xchacha20poly1305_ietf_decrypt(
                plain.data(), &opened, nullptr, body.data() + nonce_bytes,
                body.size() - nonce_bytes, nullptr, 0, body.data(), made.floor_key.data()) != 0) {
            return 0;
        }
        // All versions are sealed under the one `new_key`, so each needs a nonce of its own.
        // Drawing it is part of the timed work.
        randombytes_buf(nonce.data(), nonce.size());
        unsigned long long sealed_bytes = 0;
        // Encrypts `opened` bytes, the length the decryption reported, not the whole of the larger
        // `plain` buffer.
        crypto_aead_xchacha20poly1305_ietf_encrypt(sealed.data(), &sealed_bytes, plain.data(),
                                                   opened, nullptr, 0, nullptr, nonce.data(),
                                                   new_key.data());
        std::array<std::uint8_t, 64> signature{};
        crypto_sign_detached(signature.data(), nullptr, transcript.data(), transcript.size(),
                             secret.data());
        benchmark::DoNotOptimize(signature);
        benchmark::DoNotOptimize(sealed);
        ++done;
    }
    sodium_memzero(secret.data(), secret.size());
    return done;
}

void MoveOutBody(benchmark::State& state) {
    // Static because the library may call this function several times while it settles the
    // iteration count. The vault and its 100 sealed, signed versions are built just once.
    static MoveOutVault made;
    PairedTiming timing;
    std::array<std::uint8_t, 32> new_key{};
    randombytes_buf(new_key.data(), new_key.size());
    for (auto _ : state) {
        // Taken outside both timings and held for the whole iteration, since both halves reach the
        // store through it.
        auto guard = made.shared->lock();
        if (!bench::succeeded(state, guard, "lock")) {
            return;
        }
        bool complete = false;
        timing.measured([&] {
            auto body = sync::move_out_body(*guard, made.item_id, std::nullopt, made.access,
                                            made.versions, 1, false);
            // The body must carry the whole history and a single access entry, although two were
            // passed in. `body` lives inside the lambda, so releasing it is timed too.
            complete = body.has_value() && (*body)["history"].size() == version_count &&
                       (*body)["access"].size() == 1;
            benchmark::DoNotOptimize(body);
        });
        // A call that fails early would look very fast, so the run stops here before its time is
        // handed on.
        if (!complete) {
            state.SkipWithError("move_out_body failed");
            return;
        }
        // Looked up before the baseline starts, so fetching the keyset does not count towards the
        // floor.
        const vault::Keyset& keyset = *must(guard->store().keyset(), "keyset");
        std::size_t done = 0;
        timing.baseline([&] {
            done = floor_work(made, guard->store().account().signing_public_key, keyset.signing_key,
                              new_key);
        });
        if (done != version_count) {
            state.SkipWithError("the floor did not do every step");
            return;
        }
        timing.next(state);
    }
    timing.report(state, "move_out_body", "MoveOutCryptoFloor");
    // Counts versions, not bodies, so the reported rate is per version: 10 iterations give 1,000
    // items.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(version_count));
}
BENCHMARK(MoveOutBody)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
