// Re-keying an item with 50 history versions and 20 user grantees (`rekey_item`), beside its
// floor of library calls: per version one crypto_sign_verify_detached, one XChaCha20-Poly1305
// open, one seal and one crypto_sign_detached; per grantee one HPKE seal of 32 bytes (measured
// against libsodium in hpke_bench) and one crypto_sign_detached. Target: within 1.5x.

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
#include "sync/engine/item_rekey.h"
#include "sync/keys/key_ring.h"
#include "sync/records/shared_vault.h"
#include "vault/base/item_id.h"
#include "vault/crypto/epoch_key.h"
#include "vault/crypto/hpke.h"
#include "vault/crypto/item_crypto.h"
#include "vault/crypto/statements.h"
#include "vault/store/people_rows.h"

namespace {

using namespace vorlamen;
using bench::must;
using bench::PairedTiming;

// Builds one shared item with its history and grants, then times two halves in turn over that same
// data. RekeyVault prepares every argument that sync::rekey_item takes, and RekeyItem keeps it in
// a static so that setup stays outside the timings. Each iteration holds the vault lock
// throughout, runs rekey_item on the 50 versions and 20 entries, then runs floor_work over the
// same versions and grantee keys. Both halves check that they got through all their steps, and a
// shortfall ends the benchmark before that pair reaches timing.next.
constexpr std::size_t version_count = 50;
constexpr std::size_t grantee_count = 20;
// Plaintext size of each body sealed here; floor_work also sizes its buffers from it.
constexpr std::size_t body_bytes = 1024;

const std::filesystem::path bench_dir = std::filesystem::current_path() / "rekey_vaults";

vault::Bytes random_bytes(std::size_t size) {
    vault::Bytes bytes(size);
    randombytes_buf(bytes.data(), bytes.size());
    return bytes;
}

// An item of the account at version 51 under key epoch 1, its history signed by the account, and
// 20 contacts holding grants.
struct RekeyVault {
    std::shared_ptr<sync::SharedVault> shared;
    sync::PreparedPush prepared;
    sync::AccessListJson access;
    std::vector<sync::VersionJson> versions;
    // The encryption keys of the contact rows, kept so that the floor can seal to them without a
    // store lookup.
    std::vector<vault::PublicKey> grantee_keys;

    RekeyVault() {
        const vault::SecretBytes unlock_key(vault::key_bytes);
        vault::VaultStore store = bench::fresh_vault(
            bench_dir / "rekey.sqlite", vault::KeyView(unlock_key.data(), vault::key_bytes));
        const vault::IdBytes account_id = store.account().id;
        const vault::Keyset& keyset = *must(store.keyset(), "keyset");
        const vault::ItemId item_id = vault::new_item_id();
        const vault::OwnerRef self{vault::OwnerRef::Kind::User, account_id};

        // The key returned here seals the pushed body and all 50 history versions below, so one
        // item key covers them.
        const auto [key, row] = bench::signed_server_row(
            keyset, account_id, item_id, version_count + 1,
            {vault::ItemOwner::Kind::User, account_id}, random_bytes(body_bytes));

        // With the row at 51 the push has base 51 and new version 52. The body is sealed for 52,
        // so the number and the ciphertext must change together.
        prepared.base_version = row.version;
        prepared.version = row.version + 1;
        prepared.key_epoch = 1;
        prepared.ciphertext = must(
            vault::seal_item(key, item_id, prepared.version, random_bytes(body_bytes)), "seal");
        prepared.server = row;

        access.item.id = item_id.bytes();
        for (std::size_t i = 0; i < grantee_count; ++i) {
            vault::ContactRow contact;
            contact.id = vault::new_item_id().bytes();
            contact.email = "contact" + std::to_string(i) + "@example.com";
            contact.identity_epoch = 1;
            // The private half is dropped after deriving the public key: grants are sealed to the
            // contact here, and none is opened.
            const vault::Bytes secret = random_bytes(vault::key_bytes);
            contact.encryption_public_key =
                vault::x25519_public_key(vault::KeyView(secret.data(), vault::key_bytes));
            // Random bytes stand in for a signing key, since no contact signs anything in this
            // benchmark.
            randombytes_buf(contact.signing_public_key.data(), contact.signing_public_key.size());
            // The access entry below carries just the type, id and permission. The contact's
            // public keys are in this row, matched to the entry by contact.id.
            bench::check(vault::upsert_contact(store, contact), "upsert_contact");
            grantee_keys.push_back(contact.encryption_public_key);
            sync::EntryJson entry;
            entry.grantee_type = "user";
            entry.grantee_id = contact.id;
            entry.permission = "edit";
            access.entries.push_back(entry);
        }
        // History runs from 1 to 50, below the current version 51.
        for (std::size_t v = 1; v <= version_count; ++v) {
            sync::VersionJson version;
            version.id = vault::new_item_id().bytes();
            version.kind = "version";
            version.version = v;
            version.key_epoch = 1;
            version.ciphertext =
                must(vault::seal_item(key, item_id, v, random_bytes(body_bytes)), "seal_item");
            version.author_id = account_id;
            // The signed statement covers the ciphertext, item, version number, key epoch, author
            // and owner. Signing therefore comes after sealing, and a change to one of these
            // fields needs a new signature.
            const vault::Signature signature = vault::sign_item_version(
                {version.ciphertext, item_id, v, 1, account_id, self}, keyset.signing_key);
            version.signature.assign(signature.begin(), signature.end());
            versions.push_back(std::move(version));
        }
        // The store moves last, because the keyset reference and the contact writes above still go
        // through it.
        shared = std::make_shared<sync::SharedVault>(std::move(store));
    }
};

// The library calls alone, over the same bodies.
std::size_t floor_work(const RekeyVault& made, const vault::PublicKey& signer,
                       const vault::SigningKey& signing,
                       const std::array<std::uint8_t, 32>& old_key,
                       const std::array<std::uint8_t, 32>& new_key) {
    // Expands the account's 32-byte seed once, before the loops, so that the per-item cost is the
    // signature alone.
    const vault::SecretBytes seed(signing.seed());
    std::array<std::uint8_t, crypto_sign_SECRETKEYBYTES> secret{};
    std::array<std::uint8_t, crypto_sign_PUBLICKEYBYTES> public_key{};
    crypto_sign_seed_keypair(public_key.data(), secret.data(), seed.data());
    std::array<std::uint8_t, 64> transcript{};
    std::size_t done = 0;
    // Leaves 64 bytes of room beyond the body. The libsodium calls below don't check output sizes,
    // so a version's plaintext must stay within 1024 + 64 bytes.
    std::vector<std::uint8_t> plain(body_bytes + 64);
    std::vector<std::uint8_t> sealed(body_bytes + 64 + crypto_aead_xchacha20poly1305_ietf_ABYTES);
    std::array<std::uint8_t, crypto_aead_xchacha20poly1305_ietf_NPUBBYTES> nonce{};
    for (const sync::VersionJson& version : made.versions) {
        // The transcript is a 64-byte placeholder, so the result says nothing about the version
        // and is kept just to stop the call being optimised away.
        benchmark::DoNotOptimize(crypto_sign_verify_detached(
            version.signature.data(), transcript.data(), transcript.size(), signer.data()));
        // The blob starts with its 24-byte nonce, followed by the encrypted body and a 16-byte
        // tag. A blob of 1064 bytes thus gives 1064 - 24 - 16 = 1024 bytes to seal again.
        const std::size_t nonce_bytes = nonce.size();
        unsigned long long opened = 0;
        if (crypto_aead_xchacha20poly1305_ietf_decrypt(
                plain.data(), &opened, nullptr, version.ciphertext.data() + nonce_bytes,
                version.ciphertext.size() - nonce_bytes, nullptr, 0, version.ciphertext.data(),
                old_key.data()) != 0) {
            // The bodies are bound to their item and version; the floor only pays the cost.
            opened = version.ciphertext.size() - nonce_bytes - 16;
        }
        randombytes_buf(nonce.data(), nonce.size());
        unsigned long long sealed_bytes = 0;
        crypto_aead_xchacha20poly1305_ietf_encrypt(sealed.data(), &sealed_bytes, plain.data(),
                                                   opened, nullptr, 0, nullptr, nonce.data(),
                                                   new_key.data());
        std::array<std::uint8_t, 64> signature{};
        // Signs the first 64 bytes of the sealed output, a fixed length equal to the transcript's.
        crypto_sign_detached(signature.data(), nullptr, sealed.data(), 64, secret.data());
        benchmark::DoNotOptimize(signature);
        ++done;
    }
    for (const vault::PublicKey& grantee : made.grantee_keys) {
        auto wrapped = vault::hpke_seal(vault::PublicKeyView(grantee), vault::ByteView(transcript),
                                        vault::ByteView(new_key.data(), new_key.size()));
        std::array<std::uint8_t, 64> signature{};
        crypto_sign_detached(signature.data(), nullptr, transcript.data(), transcript.size(),
                             secret.data());
        benchmark::DoNotOptimize(wrapped);
        benchmark::DoNotOptimize(signature);
        ++done;
    }
    // Wipes the expanded signing key; sodium_memzero is used because a plain memset before the end
    // of scope may be optimised out.
    sodium_memzero(secret.data(), secret.size());
    return done;
}

void RekeyItem(benchmark::State& state) {
    // Google Benchmark may call this function several times while choosing an iteration count; the
    // static builds the vault on the first call only.
    static RekeyVault made;
    PairedTiming timing;
    std::array<std::uint8_t, 32> old_key{};
    std::array<std::uint8_t, 32> new_key{};
    randombytes_buf(old_key.data(), old_key.size());
    randombytes_buf(new_key.data(), new_key.size());
    for (auto _ : state) {
        // Taken before the timed part, so waiting for the lock isn't counted, and held through the
        // baseline, which reads the keyset and account from the same store.
        auto guard = made.shared->lock();
        if (!bench::succeeded(state, guard, "lock")) {
            return;
        }
        bool complete = false;
        timing.measured([&] {
            auto rekeyed = sync::rekey_item(*guard, made.prepared, made.access, made.versions, 1);
            // has_value() comes first, as the two sizes can be read only from a result that holds
            // a value.
            complete = rekeyed.has_value() && rekeyed->history.size() == version_count &&
                       rekeyed->access.size() == grantee_count;
            benchmark::DoNotOptimize(rekeyed);
        });
        if (!complete) {
            // Google Benchmark requires leaving the loop after SkipWithError, hence the return.
            state.SkipWithError("rekey_item failed");
            return;
        }
        const vault::Keyset& keyset = *must(guard->store().keyset(), "keyset");
        std::size_t done = 0;
        timing.baseline([&] {
            done = floor_work(made, guard->store().account().signing_public_key, keyset.signing_key,
                              old_key, new_key);
        });
        // floor_work counts one step per version and one per grantee, so 50 + 20 = 70 is expected.
        if (done != version_count + grantee_count) {
            state.SkipWithError("the floor did not do every step");
            return;
        }
        timing.next(state);
    }
    timing.report(state, "rekey_item", "RekeyCryptoFloor");
    state.SetItemsProcessed(state.iterations() *
                            static_cast<std::int64_t>(version_count + grantee_count));
}
// UseManualTime takes the time set by hand for each iteration, which keeps locking and checks out
// of the result.
BENCHMARK(RekeyItem)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
