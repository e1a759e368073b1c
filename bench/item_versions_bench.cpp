// Opening 1,000 fetched versions of one item, each a note of about 2 KiB sealed under the item's
// key and signed by the account (open_fetched_versions: the signers, the server copy and the item
// key read under the vault lock, then each version checked, opened and read), beside per version
// one crypto_sign_verify_detached over the same statement, one
// crypto_aead_xchacha20poly1305_ietf_decrypt of the same blob and one read_item_json of the same
// body. Target: within 1.3x; items_per_second is the rate of versions opened.

#include <benchmark/benchmark.h>
#include <sodium.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench_check.h"
#include "bench_vault.h"
#include "sync/records/item_versions.h"
#include "sync/records/shared_vault.h"
#include "sync/sharing/fetched_versions.h"
#include "sync_bench_items.h"
#include "vault/base/sealed_box.h"
#include "vault/base/transcript.h"
#include "vault/crypto/item_crypto.h"
#include "vault/crypto/key_wrap.h"
#include "vault/crypto/statements.h"
#include "vault/item_reader/item_reader.h"
#include "vault/store/server_rows.h"

namespace {

using namespace vorlamen;
using bench::must;

// Compares opening a whole list of sealed, signed versions through the sync layer with doing the
// raw verify, decrypt and parse by hand. The fixture is built once: it stores a server row whose
// wrapped key is the item key, then seals and signs each version and keeps, at the same index, the
// bytes the hand-written loop needs. Each benchmark iteration runs the library call first and the
// loop second on the same data, and closes the pair only after both have succeeded. Nothing is
// sealed or signed inside the timed parts.
constexpr std::size_t version_count = 1000;
constexpr std::size_t notes_bytes = 1900;  // with the rest of the item, about 2 KiB of JSON

const std::filesystem::path bench_dir = std::filesystem::current_path() / "item_versions_vaults";

// What the baseline needs of one version: the signed statement, the associated data of its blob.
struct RawVersion {
    vault::Bytes statement;
    // Must be the very bytes seal_item bound to the blob, or the baseline's decrypt fails its tag
    // check.
    vault::Bytes associated_data;
};

// versions[i] and raw[i] describe the same version, number i + 1; the baseline walks both with one
// index, so they must grow together.
struct Fixture {
    bench::SyncAccount account;
    vault::ItemId item_id = vault::new_item_id();
    vault::EpochKey item_key = must(vault::new_item_key(1), "new_item_key");
    std::vector<sync::VersionJson> versions;
    std::vector<RawVersion> raw;
    std::unique_ptr<sync::SharedVault> shared;

    Fixture() {
        vault::VaultStore store = account.fresh_vault(bench_dir / "versions.sqlite");
        const vault::OwnerRef owner{vault::OwnerRef::Kind::User, account.row.id};
        vault::ServerItemRow row;
        row.id = item_id;
        // 1001, one above the newest version built below, so each fetched version is older than
        // the server copy.
        row.version = version_count + 1;
        row.key_epoch = 1;
        row.ciphertext = vault::Bytes(64, 1);
        row.author = account.row.id;
        row.permission = vault::ItemPermission::Manage;
        row.level = vault::ItemPermission::Manage;
        row.item_key_epoch = 1;
        row.grantee_key_epoch = 1;
        // Wrapped to the account's own public key, and the same item_key that seals the versions;
        // another key here would leave them all unopenable.
        row.wrapped_key = must(
            vault::wrap_item_key(item_key, item_id, owner, 1, account.row.encryption_public_key),
            "wrap_item_key");
        row.granted_by = account.row.id;
        row.owner = vault::ItemOwner{vault::ItemOwner::Kind::User, account.row.id};
        row.grantee = vault::ItemGrantee{vault::ItemGrantee::Kind::User, account.row.id};
        bench::check(vault::upsert_server_item(store, row, true), "upsert_server_item");

        vault::Item item;
        item.id = item_id;
        item.created_at = 1700000000000;
        item.content = vault::SecureNote{};
        for (std::size_t v = 1; v <= version_count; ++v) {
            item.title = vault::SecretString("Note version " + std::to_string(v));
            // The letter changes with v while the length stays 1,900: v = 1 gives 'b', v = 26
            // gives 'a'.
            item.notes =
                vault::SecretString(std::string(notes_bytes, static_cast<char>('a' + v % 26)));
            item.updated_at = 1700000000000 + static_cast<std::int64_t>(v);
            const vault::SecretBytes body = must(item.to_canonical_json(), "to_canonical_json");
            vault::Bytes sealed = must(vault::seal_item(item_key, item_id, v, body), "seal_item");
            // sealed is still whole here. It is moved into the version only after the record has
            // been signed and its statement copied.
            const vault::ItemVersionRecord record{sealed, item_id, v, 1, account.row.id, owner};
            const vault::Signature signature =
                vault::sign_item_version(record, account.keyset.signing_key);
            const vault::Transcript statement = vault::item_version_transcript(record);
            // Built by hand because the baseline calls the cipher directly: item id, version
            // number, then the 1 that is also the version's key_epoch.
            vault::Transcript associated("vorlamen/item/v2");
            associated.push(item_id).push_u64(v).push_u64(1);
            raw.push_back({vault::Bytes(statement.bytes().begin(), statement.bytes().end()),
                           vault::Bytes(associated.bytes().begin(), associated.bytes().end())});

            sync::VersionJson version;
            version.id = vault::new_item_id().bytes();
            version.kind = "version";
            version.version = v;
            version.key_epoch = 1;
            version.ciphertext = std::move(sealed);
            version.author_id = account.row.id;
            version.signature.assign(signature.begin(), signature.end());
            version.created_at = "2026-01-02T03:04:05Z";
            versions.push_back(std::move(version));
        }
        shared = std::make_unique<sync::SharedVault>(std::move(store));
    }
};

// Built on the first call, which comes before any timing, and reused by later runs.
Fixture& fixture() {
    static Fixture made;
    return made;
}

void OpenFetchedVersions(benchmark::State& state) {
    Fixture& f = fixture();
    const vault::PublicKey& signing_key = f.account.row.signing_public_key;
    // The decrypt call takes no limit for its output, so this must stay larger than the longest
    // body; raise it along with notes_bytes.
    vault::SecretBytes plaintext(4096);
    bench::PairedTiming timing;
    for (auto _ : state) {
        bool ok = false;
        timing.measured([&] {
            auto opened = sync::open_fetched_versions(*f.shared, f.item_id, f.versions);
            // The size is read only when the call succeeded. Fewer than 1,000 results would mean
            // less work than the baseline does, so the run is given up.
            ok = bench::succeeded(state, opened, "open_fetched_versions") &&
                 opened->size() == version_count;
        });
        if (!ok) {
            state.SkipWithError("a version was left out");
            return;
        }
        int failures = 0;
        timing.baseline([&] {
            for (std::size_t i = 0; i < version_count; ++i) {
                const sync::VersionJson& version = f.versions[i];
                const RawVersion& raw = f.raw[i];
                failures +=
                    crypto_sign_verify_detached(version.signature.data(), raw.statement.data(),
                                                raw.statement.size(), signing_key.data()) != 0;
                const vault::Bytes& blob = version.ciphertext;
                unsigned long long written = 0;
                // The blob starts with its nonce: the ciphertext and tag begin nonce_bytes in, and
                // blob.data() itself is passed as the nonce.
                failures +=
                    crypto_aead_xchacha20poly1305_ietf_decrypt(
                        plaintext.data(), &written, nullptr, blob.data() + vault::nonce_bytes,
                        blob.size() - vault::nonce_bytes, raw.associated_data.data(),
                        raw.associated_data.size(), blob.data(), f.item_key.key.data()) != 0;
                // Exactly the written bytes, as the buffer is longer and may still hold the end of
                // an earlier body.
                auto item = vault::read_item_json(
                    std::string_view(reinterpret_cast<const char*>(plaintext.data()), written));
                failures += item ? 0 : 1;
                benchmark::DoNotOptimize(item);
            }
        });
        if (failures != 0) {
            state.SkipWithError("the baseline's verify, decrypt or read failed");
            return;
        }
        timing.next(state);
    }
    timing.report(state, "open", "floor");
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(version_count));
}
BENCHMARK(OpenFetchedVersions)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
