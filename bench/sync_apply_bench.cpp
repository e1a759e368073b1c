// Applying 10,000 stored server copies to a vault's working copy (`apply_server_changes`, in
// batches of 500) beside its floor per row: the two X25519 operations of one key unwrap, one
// XChaCha20-Poly1305 open of the body and one XChaCha20-Poly1305 seal of the local row. Target:
// within 1.5x. A thread beside the pass takes the vault's lock whenever it can: the longest it
// waited ("longest_hold_ms") is the longest single hold of the pass, to be within 2x of the hold
// one 500-row batch needs ("batch_hold_ms", the same pass over 500 rows).
//
// The floor writes no row and commits nothing, where the pass writes each working copy, marks its
// server row applied and commits each batch durably (rollback journal, synchronous FULL).
// "durable_ratio" sets the pass beside the floor plus one row of the sealed body's size written per
// item and one commit per 500 rows, to the same vault file ("WriteFloor_ms"), timed in the same
// turn.

#include <benchmark/benchmark.h>
#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "bench_check.h"
#include "sync/engine/server_apply.h"
#include "sync/records/shared_vault.h"
#include "sync_bench_items.h"

namespace {

using namespace vorlamen;
using bench::must;
using bench::PairedTiming;
using Clock = std::chrono::steady_clock;

constexpr std::size_t row_count = 10000;
constexpr std::size_t batch_rows = 500;

const std::filesystem::path bench_dir = std::filesystem::current_path() / "sync_apply_vaults";

struct Rows {
    bench::SyncAccount account;
    std::vector<bench::ServedItem> served;
    std::vector<vault::SecretBytes> bodies;  // the plaintexts, for the floor's seal

    Rows() {
        for (std::size_t i = 0; i < row_count; ++i) {
            const vault::Item item = bench::mixed_item(i);
            served.push_back(bench::served_item(account, item));
            bodies.push_back(must(item.to_canonical_json(), "to_canonical_json"));
        }
    }

    // A vault holding the first `count` rows, unapplied, and no working copies.
    sync::SharedVault& vault_of(std::size_t count) {
        auto& slot = count == row_count ? full_ : batch_;
        if (!slot) {
            slot = std::make_unique<sync::SharedVault>(
                account.fresh_vault(bench_dir / ("rows" + std::to_string(count) + ".sqlite")));
            auto held = must(slot->lock(), "lock");
            auto transaction = must(held->transaction(), "transaction");
            for (std::size_t i = 0; i < count; ++i) {
                bench::check(vault::upsert_server_item(held.store(), served[i].row, false),
                             "upsert_server_item");
            }
            bench::check(
                held->conn().execute(
                    "CREATE TABLE bench_rows (id INTEGER PRIMARY KEY, body BLOB NOT NULL)"),
                "create bench_rows");
            bench::check(transaction.commit(), "commit");
        }
        return *slot;
    }
    // One row of each sealed body written, and one durable commit per batch, as the pass does.
    static bool write_floor(sync::SharedVault& vault,
                            const std::vector<std::vector<std::uint8_t>>& sealed) {
        auto held = vault.lock();
        if (!held) {
            return false;
        }
        vault::VaultStore& store = held->store();
        for (std::size_t start = 0; start < sealed.size(); start += batch_rows) {
            auto transaction = store.transaction();
            if (!transaction) {
                return false;
            }
            for (std::size_t i = start; i < std::min(sealed.size(), start + batch_rows); ++i) {
                auto statement = store.conn().prepare(
                    "INSERT OR REPLACE INTO bench_rows (id, body) VALUES (?1, ?2)");
                if (!statement || !statement->bind(1, static_cast<std::int64_t>(i))
                                       .bind(2, vault::ByteView(sealed[i]))
                                       .run()) {
                    return false;
                }
            }
            if (!transaction->commit()) {
                return false;
            }
        }
        return true;
    }
    static void reset(sync::SharedVault& vault) {
        auto held = must(vault.lock(), "lock");
        bench::check(held->conn().execute("DELETE FROM items WHERE 1"), "clear items");
        bench::check(held->conn().execute("DELETE FROM bench_rows WHERE 1"), "clear bench_rows");
        bench::check(held->conn().execute("UPDATE server_items SET applied = 0"), "unapply");
    }

    std::unique_ptr<sync::SharedVault> full_;
    std::unique_ptr<sync::SharedVault> batch_;
};

Rows& rows() {
    static Rows made;
    return made;
}

// The pass, timed, with a thread taking the lock beside it; gives the longest wait seen.
double timed_pass(sync::SharedVault& vault, PairedTiming& timing, benchmark::State& state,
                  bool& ok) {
    std::atomic<bool> running{true};
    std::atomic<double> longest{0};
    std::thread probe([&] {
        while (running.load()) {
            const auto start = Clock::now();
            auto held = vault.lock();
            const double waited = std::chrono::duration<double>(Clock::now() - start).count();
            if (waited > longest.load()) {
                longest.store(waited);
            }
        }
    });
    sync::SyncReport report;
    timing.measured([&] {
        auto applied = sync::apply_server_changes(vault, report, batch_rows);
        ok = bench::succeeded(state, applied, "apply_server_changes");
    });
    running.store(false);
    probe.join();
    return longest.load();
}

void ApplyServerChanges(benchmark::State& state) {
    if (sodium_init() < 0) {
        state.SkipWithError("sodium_init failed");
        return;
    }
    Rows& made = rows();
    sync::SharedVault& full = made.vault_of(row_count);
    sync::SharedVault& one_batch = made.vault_of(batch_rows);
    const vault::Keyset& keyset = made.account.keyset;
    std::vector<std::uint8_t> scratch(1 << 16);
    std::array<std::uint8_t, crypto_scalarmult_BYTES> point{};
    std::array<std::uint8_t, crypto_aead_xchacha20poly1305_ietf_KEYBYTES> key{};
    std::array<std::uint8_t, crypto_aead_xchacha20poly1305_ietf_NPUBBYTES> nonce{};
    randombytes_buf(key.data(), key.size());
    // The floor's sealed bodies, sealed once under one key.
    std::vector<std::vector<std::uint8_t>> sealed;
    for (const auto& body : made.bodies) {
        std::vector<std::uint8_t> out(body.size() + crypto_aead_xchacha20poly1305_ietf_ABYTES);
        unsigned long long length = 0;
        crypto_aead_xchacha20poly1305_ietf_encrypt(out.data(), &length, body.data(), body.size(),
                                                   nullptr, 0, nullptr, nonce.data(), key.data());
        sealed.push_back(std::move(out));
    }

    PairedTiming timing;
    PairedTiming batch_timing;
    double longest = 0;
    double writes = 0;
    for (auto _ : state) {
        Rows::reset(full);
        Rows::reset(one_batch);
        bool ok = false;
        longest = std::max(longest, timed_pass(full, timing, state, ok));
        if (!ok) {
            return;
        }
        bool batch_ok = false;
        batch_timing.measured([&] {
            sync::SyncReport report;
            batch_ok = sync::apply_server_changes(one_batch, report, batch_rows).has_value();
        });
        if (!batch_ok) {
            state.SkipWithError("the one-batch pass failed");
            return;
        }
        timing.baseline([&] {
            for (std::size_t i = 0; i < row_count; ++i) {
                const vault::HpkeCiphertext& wrapped = made.served[i].row.wrapped_key;
                crypto_scalarmult_curve25519_base(point.data(), keyset.encryption_secret.data());
                if (crypto_scalarmult_curve25519(point.data(), keyset.encryption_secret.data(),
                                                 wrapped.enc.data()) != 0) {
                    state.SkipWithError("unwrap floor failed");
                    return;
                }
                const auto& box = sealed[i];
                unsigned long long length = 0;
                if (crypto_aead_xchacha20poly1305_ietf_decrypt(scratch.data(), &length, nullptr,
                                                               box.data(), box.size(), nullptr, 0,
                                                               nonce.data(), key.data()) != 0) {
                    state.SkipWithError("open floor failed");
                    return;
                }
                std::vector<std::uint8_t> local(length + crypto_aead_xchacha20poly1305_ietf_ABYTES);
                unsigned long long written = 0;
                crypto_aead_xchacha20poly1305_ietf_encrypt(local.data(), &written, scratch.data(),
                                                           length, nullptr, 0, nullptr,
                                                           nonce.data(), key.data());
                benchmark::DoNotOptimize(local);
            }
        });
        const auto writes_start = Clock::now();
        if (!Rows::write_floor(full, sealed)) {
            state.SkipWithError("the write floor failed");
            return;
        }
        writes += std::chrono::duration<double>(Clock::now() - writes_start).count();
        timing.next(state);
    }
    timing.report(state, "apply", "floor");
    const double iterations = static_cast<double>(state.iterations());
    if (iterations > 0 && timing.baseline_seconds() + writes > 0) {
        state.counters["WriteFloor_ms"] = writes * 1e3 / iterations;
        state.counters["durable_ratio"] =
            timing.measured_seconds() / (timing.baseline_seconds() + writes);
    }
    state.counters["longest_hold_ms"] = longest * 1e3;
    const double batch_seconds = batch_timing.measured_seconds() /
                                 std::max<double>(1, static_cast<double>(state.iterations()));
    state.counters["batch_hold_ms"] = batch_seconds * 1e3;
    if (batch_seconds > 0) {
        state.counters["hold_ratio"] = longest / batch_seconds;
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(row_count));
}
BENCHMARK(ApplyServerChanges)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
