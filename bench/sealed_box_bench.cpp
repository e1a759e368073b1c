// Sealing and opening beside libsodium's own calls on the same sizes, timed in turns: our
// wrappers must add next to nothing (one allocation, no plaintext copy).
// - SealAndOpen/64, /4096, /1048576: seal_with_random_nonce and open_sealed beside
//   randombytes_buf of the nonce plus crypto_aead_xchacha20poly1305_ietf_encrypt and _decrypt
//   (targets: within 1.15x at 64 bytes, 1.05x at the larger sizes);
// - SealPadded1KiB: seal_padded of a 1 KiB body beside the bare seal of its padded size (1024
//   bytes: already a multiple of 512; target: within 1.05x).
// Small sizes run a batch of calls per turn, so the clock reads stay small next to the work.
#include <benchmark/benchmark.h>
#include <sodium.h>

#include <algorithm>
#include <array>

#include "bench_check.h"
#include "paired_timing.h"
#include "vault/base/sealed_box.h"

namespace {

using namespace vorlamen::vault;
using vorlamen::bench::PairedTiming;
using vorlamen::bench::succeeded;

const std::array<std::uint8_t, key_bytes> key{1, 2, 3};
const std::array<std::uint8_t, 54> associated_data{4, 5, 6};

// Calls per turn: about 64 KiB of plaintext, at least one call.
std::size_t batch_for(std::size_t size) {
    return std::max<std::size_t>(1, (64 * 1024) / size);
}

// libsodium's seal into a fresh buffer, as ours allocates one.
Bytes bare_seal(const Bytes& plaintext, std::array<std::uint8_t, nonce_bytes>& nonce) {
    randombytes_buf(nonce.data(), nonce.size());
    Bytes ciphertext(plaintext.size() + tag_bytes);
    unsigned long long length = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(
        ciphertext.data(), &length, plaintext.data(), plaintext.size(), associated_data.data(),
        associated_data.size(), nullptr, nonce.data(), key.data());
    return ciphertext;
}

void SealAndOpen(benchmark::State& state) {
    if (sodium_init() < 0) {
        state.SkipWithError("sodium_init failed");
        return;
    }
    const Bytes plaintext(static_cast<std::size_t>(state.range(0)), 'x');
    const std::size_t batch = batch_for(plaintext.size());
    PairedTiming timing;
    for (auto _ : state) {
        bool ok = true;
        timing.measured([&] {
            for (std::size_t i = 0; i < batch && ok; ++i) {
                auto box = seal_with_random_nonce(key, associated_data, plaintext);
                if (!succeeded(state, box, "seal_with_random_nonce")) {
                    ok = false;
                    break;
                }
                auto opened = open_sealed(key, associated_data, *box);
                ok = succeeded(state, opened, "open_sealed");
                if (ok) {
                    benchmark::DoNotOptimize(opened->data());
                }
            }
        });
        if (!ok) {
            return;
        }
        int failures = 0;
        timing.baseline([&] {
            for (std::size_t i = 0; i < batch; ++i) {
                std::array<std::uint8_t, nonce_bytes> nonce;
                const Bytes ciphertext = bare_seal(plaintext, nonce);
                Bytes opened(plaintext.size());
                unsigned long long length = 0;
                failures += crypto_aead_xchacha20poly1305_ietf_decrypt(
                                opened.data(), &length, nullptr, ciphertext.data(),
                                ciphertext.size(), associated_data.data(), associated_data.size(),
                                nonce.data(), key.data()) != 0;
                benchmark::DoNotOptimize(opened.data());
            }
        });
        if (failures != 0) {
            state.SkipWithError("libsodium's open failed");
            return;
        }
        timing.next(state);
    }
    timing.report(state, "seal_and_open", "libsodium");
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(batch) * state.range(0));
}
BENCHMARK(SealAndOpen)->Arg(64)->Arg(4096)->Arg(1 << 20)->UseManualTime();

void SealPadded1KiB(benchmark::State& state) {
    if (sodium_init() < 0) {
        state.SkipWithError("sodium_init failed");
        return;
    }
    const Bytes body(1024, 'x');
    const std::size_t batch = batch_for(body.size());
    PairedTiming timing;
    for (auto _ : state) {
        bool ok = true;
        timing.measured([&] {
            for (std::size_t i = 0; i < batch && ok; ++i) {
                auto blob = seal_padded(key, associated_data, body);
                ok = succeeded(state, blob, "seal_padded");
                if (ok) {
                    benchmark::DoNotOptimize(blob->data());
                }
            }
        });
        if (!ok) {
            return;
        }
        timing.baseline([&] {
            for (std::size_t i = 0; i < batch; ++i) {
                std::array<std::uint8_t, nonce_bytes> nonce;
                const Bytes ciphertext = bare_seal(body, nonce);
                benchmark::DoNotOptimize(ciphertext.data());
            }
        });
        timing.next(state);
    }
    timing.report(state, "seal_padded", "libsodium_seal");
}
BENCHMARK(SealPadded1KiB)->UseManualTime();

}  // namespace
