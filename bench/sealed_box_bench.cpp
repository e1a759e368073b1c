// Sealing and opening beside libsodium's own calls on the same sizes: our wrappers must add
// next to nothing (one allocation, no plaintext copy).
#include <benchmark/benchmark.h>
#include <sodium.h>

#include <array>

#include "bench_check.h"
#include "vault/base/sealed_box.h"

namespace {

using namespace vorlamen::vault;
using vorlamen::bench::succeeded;

const std::array<std::uint8_t, key_bytes> key{1, 2, 3};
const std::array<std::uint8_t, 54> associated_data{4, 5, 6};

void SealAndOpen(benchmark::State& state) {
    const Bytes plaintext(static_cast<std::size_t>(state.range(0)), 'x');
    for (auto _ : state) {
        auto box = seal_with_random_nonce(key, associated_data, plaintext);
        if (!succeeded(state, box, "seal_with_random_nonce")) {
            break;
        }
        auto opened = open_sealed(key, associated_data, *box);
        if (!succeeded(state, opened, "open_sealed")) {
            break;
        }
        benchmark::DoNotOptimize(opened->data());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(SealAndOpen)->Arg(64)->Arg(4096)->Arg(1 << 20);

void LibsodiumSealAndOpen(benchmark::State& state) {
    if (sodium_init() < 0) {
        state.SkipWithError("sodium_init failed");
        return;
    }
    const Bytes plaintext(static_cast<std::size_t>(state.range(0)), 'x');
    for (auto _ : state) {
        std::array<std::uint8_t, nonce_bytes> nonce;
        randombytes_buf(nonce.data(), nonce.size());
        Bytes ciphertext(plaintext.size() + tag_bytes);
        unsigned long long length = 0;
        crypto_aead_xchacha20poly1305_ietf_encrypt(
            ciphertext.data(), &length, plaintext.data(), plaintext.size(), associated_data.data(),
            associated_data.size(), nullptr, nonce.data(), key.data());
        Bytes opened(plaintext.size());
        int rc = crypto_aead_xchacha20poly1305_ietf_decrypt(
            opened.data(), &length, nullptr, ciphertext.data(), ciphertext.size(),
            associated_data.data(), associated_data.size(), nonce.data(), key.data());
        benchmark::DoNotOptimize(rc);
        benchmark::DoNotOptimize(opened.data());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(LibsodiumSealAndOpen)->Arg(64)->Arg(4096)->Arg(1 << 20);

void SealPadded1KiB(benchmark::State& state) {
    const Bytes body(1024, 'x');
    for (auto _ : state) {
        auto blob = seal_padded(key, associated_data, body);
        if (!succeeded(state, blob, "seal_padded")) {
            break;
        }
        benchmark::DoNotOptimize(blob->data());
    }
}
BENCHMARK(SealPadded1KiB);

// The baseline on the padded size (1024 bytes: already a multiple of 512).
void LibsodiumSeal1KiB(benchmark::State& state) {
    if (sodium_init() < 0) {
        state.SkipWithError("sodium_init failed");
        return;
    }
    const Bytes body(1024, 'x');
    for (auto _ : state) {
        std::array<std::uint8_t, nonce_bytes> nonce;
        randombytes_buf(nonce.data(), nonce.size());
        Bytes ciphertext(body.size() + tag_bytes);
        unsigned long long length = 0;
        crypto_aead_xchacha20poly1305_ietf_encrypt(
            ciphertext.data(), &length, body.data(), body.size(), associated_data.data(),
            associated_data.size(), nullptr, nonce.data(), key.data());
        benchmark::DoNotOptimize(ciphertext.data());
    }
}
BENCHMARK(LibsodiumSeal1KiB);

}  // namespace
