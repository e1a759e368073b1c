// One security review pass over the 10,000 live items of security_review_vault.h: list_live_items,
// SecurityState::load, ReviewContext::build, then findings_for_item and is_dismissed per item.
// Beside it, in the same run, the store's own listing of the same items plus two OpenSSL HMAC()
// SHA-256 computations per login over the same label and passwords, timed in turns inside each
// iteration ("ratio" = review / listing): with a warm item cache, and right after unlock (every row
// decrypted; the lock and unlock before each side are not timed). items_per_second gives the
// per-item cost.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <string>

#include "bench_check.h"
#include "paired_timing.h"
#include "security_review_vault.h"

namespace {

using namespace vorlamen::vault;
using namespace vorlamen::bench::security_review;
using vorlamen::bench::check;
using vorlamen::bench::succeeded;

Vault& vault() {
    return vorlamen::bench::security_review::vault("security_review_bench_data");
}

// The listing plus the two HMACs per login that the pass needs at least.
std::size_t listing_with_hmacs(VaultStore& store) {
    auto items = list_items(store, ItemFilter::Live);
    check(items, "list_items");
    std::string message(fingerprint_label);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    std::size_t computed = 0;
    for (const SharedItem& item : *items) {
        const Login* login = item->content.login();
        if (login == nullptr || login->password.empty()) {
            continue;
        }
        message.resize(fingerprint_label.size());
        message.append(login->password.view());
        for (int round = 0; round < 2; ++round) {
            HMAC(EVP_sha256(), salt.data(), static_cast<int>(salt.size()),
                 reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest,
                 &length);
            benchmark::DoNotOptimize(digest);
            ++computed;
        }
    }
    return computed;
}

// With a warm cache the two sides are timed in turns inside each iteration.
void ReviewPassWarm(benchmark::State& state) {
    VaultStore& store = *vault().store;
    // Warms the cache.
    if (!succeeded(state, list_items(store, ItemFilter::Live), "list_items")) {
        return;
    }
    vorlamen::bench::PairedTiming timing;
    for (auto _ : state) {
        timing.measured([&] { benchmark::DoNotOptimize(review_pass(store)); });
        timing.baseline([&] { benchmark::DoNotOptimize(listing_with_hmacs(store)); });
        timing.next(state);
    }
    timing.report(state, "review_pass", "listing_with_hmacs");
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(item_count));
}
// Each side starts from a fresh unlocked state (empty caches), made untimed before it.
void ReviewPassAfterUnlock(benchmark::State& state) {
    VaultStore& store = *vault().store;
    vorlamen::bench::PairedTiming timing;
    for (auto _ : state) {
        store.lock();
        if (!succeeded(state, unlock_account(store, vault().key()), "unlock_account")) {
            return;
        }
        timing.measured([&] { benchmark::DoNotOptimize(review_pass(store)); });
        store.lock();
        if (!succeeded(state, unlock_account(store, vault().key()), "unlock_account")) {
            return;
        }
        timing.baseline([&] { benchmark::DoNotOptimize(listing_with_hmacs(store)); });
        timing.next(state);
    }
    timing.report(state, "review_pass", "listing_with_hmacs");
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(item_count));
}

BENCHMARK(ReviewPassWarm)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ReviewPassAfterUnlock)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
