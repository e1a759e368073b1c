// Wrapping and unwrapping an item key beside the two X25519 operations each one performs, each
// pair timed in turns: the HKDF key schedule and the AEAD on 32 bytes must stay small next to them
// (targets: within 1.3x).
#include <benchmark/benchmark.h>
#include <sodium.h>

#include <array>

#include "bench_check.h"
#include "paired_timing.h"
#include "vault/crypto/key_wrap.h"

namespace {

using namespace vorlamen::vault;
using vorlamen::bench::must;
using vorlamen::bench::succeeded;
using vorlamen::bench::time_in_turns;

// Times batches of item key wraps, and of unwraps, against equal batches of bare X25519 work. Both
// benchmarks use this fixed secret, item id and holder, and both initialise libsodium before
// making any key. TwoX25519 supplies the baseline, with its peer point derived from the same
// secret.
const std::array<std::uint8_t, 32> holder_secret = {0x5d, 0xab, 0x08, 0x7e, 0x62, 0x4a};
const ItemId item_id(IdBytes{0x11, 0x22});
const OwnerRef holder{OwnerRef::Kind::User, IdBytes{0x33, 0x44}};

// Operations per turn, so the clock reads stay small next to the work.
constexpr int batch = 20;

// The baseline: one crypto_scalarmult_curve25519_base and one crypto_scalarmult_curve25519.
struct TwoX25519 {
    // Starting scalar of the baseline; run() changes its first byte after each round and carries
    // it over to the next batch.
    std::array<std::uint8_t, 32> ephemeral{7, 7, 7};
    std::array<std::uint8_t, 32> point{};
    std::array<std::uint8_t, 32> shared{};
    // The point is the public key of holder_secret, so the shared secret is computed against the
    // same public key that the wraps use.
    TwoX25519() { crypto_scalarmult_curve25519_base(point.data(), holder_secret.data()); }
    void run() {
        for (int i = 0; i < batch; ++i) {
            std::array<std::uint8_t, 32> public_key{};
            // Both return codes and both outputs are handed to DoNotOptimize, so neither call can
            // be dropped as unused.
            int rc = crypto_scalarmult_curve25519_base(public_key.data(), ephemeral.data());
            rc |= crypto_scalarmult_curve25519(shared.data(), ephemeral.data(), point.data());
            benchmark::DoNotOptimize(rc);
            benchmark::DoNotOptimize(public_key.data());
            benchmark::DoNotOptimize(shared.data());
            // Feeding a byte of the result into the next scalar makes every round depend on the
            // one before, so the rounds cannot be merged or moved out of the loop.
            ephemeral[0] = shared[0];
        }
    }
};

void WrapItemKey(benchmark::State& state) {
    if (sodium_init() < 0) {
        state.SkipWithError("sodium_init failed");
        return;
    }
    const EpochKey key = must(new_item_key(1), "new_item_key");
    const PublicKey holder_public = x25519_public_key(holder_secret);
    TwoX25519 bare;
    time_in_turns(
        state, "wrap_item_key",
        [&] {
            // A turn makes 20 wraps, matching the 20 rounds in bare.run(), so the ratio compares
            // one wrap with one pair of operations.
            for (int i = 0; i < batch; ++i) {
                auto wrapped = wrap_item_key(key, item_id, holder, 1, holder_public);
                if (!succeeded(state, wrapped, "wrap_item_key")) {
                    // A failed wrap ends the batch at once, before the result is dereferenced.
                    return false;
                }
                benchmark::DoNotOptimize(wrapped->ciphertext.data());
            }
            return true;
        },
        "two_x25519", [&] { bare.run(); });
}
BENCHMARK(WrapItemKey)->UseManualTime();

void UnwrapItemKey(benchmark::State& state) {
    if (sodium_init() < 0) {
        state.SkipWithError("sodium_init failed");
        return;
    }
    const EpochKey key = must(new_item_key(1), "new_item_key");
    // Wrapped once outside the timed work; every unwrap below opens this same ciphertext, naming
    // the same item and holder.
    const HpkeCiphertext wrapped = must(
        wrap_item_key(key, item_id, holder, 1, x25519_public_key(holder_secret)), "wrap_item_key");
    TwoX25519 bare;
    time_in_turns(
        state, "unwrap_item_key",
        [&] {
            for (int i = 0; i < batch; ++i) {
                auto unwrapped = unwrap_item_key(holder_secret, item_id, 1, holder, 1, wrapped);
                if (!succeeded(state, unwrapped, "unwrap_item_key")) {
                    return false;
                }
                benchmark::DoNotOptimize(unwrapped->key.data());
            }
            return true;
        },
        "two_x25519", [&] { bare.run(); });
}
BENCHMARK(UnwrapItemKey)->UseManualTime();

}  // namespace
