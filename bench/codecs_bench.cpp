// Encoding and strict decoding of 1 MiB beside libsodium's codecs, each writing into a buffer
// sized once outside the loop, so only the conversion itself is timed.
#include <benchmark/benchmark.h>
#include <sodium.h>

#include <random>
#include <string>

#include "vault/base/encoding.h"

namespace {

using namespace vorlamen::vault;

constexpr std::size_t input_bytes = 1 << 20;

const Bytes& input() {
    static const Bytes bytes = [] {
        Bytes b(input_bytes);
        std::mt19937 generator(1);
        for (auto& byte : b) {
            byte = static_cast<std::uint8_t>(generator());
        }
        return b;
    }();
    return bytes;
}

bool ready(benchmark::State& state) {
    if (sodium_init() < 0) {
        state.SkipWithError("sodium_init failed");
        return false;
    }
    return true;
}

void Base64UrlEncode(benchmark::State& state) {
    std::string text(base64url_encoded_length(input().size()), '\0');
    for (auto _ : state) {
        encode_base64url_into(input(), text);
        benchmark::DoNotOptimize(text.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * input_bytes);
}
BENCHMARK(Base64UrlEncode);

void LibsodiumBase64UrlEncode(benchmark::State& state) {
    if (!ready(state)) {
        return;
    }
    constexpr int variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
    std::string text(sodium_base64_ENCODED_LEN(input_bytes, variant), '\0');
    for (auto _ : state) {
        sodium_bin2base64(text.data(), text.size(), input().data(), input().size(), variant);
        benchmark::DoNotOptimize(text.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * input_bytes);
}
BENCHMARK(LibsodiumBase64UrlEncode);

void Base64UrlDecode(benchmark::State& state) {
    const std::string text = encode_base64url(input());
    Bytes out(base64url_max_decoded_length(text.size()));
    for (auto _ : state) {
        auto written = decode_base64url_into(text, out);
        benchmark::DoNotOptimize(written);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * input_bytes);
}
BENCHMARK(Base64UrlDecode);

void LibsodiumBase64UrlDecode(benchmark::State& state) {
    if (!ready(state)) {
        return;
    }
    const std::string text = encode_base64url(input());
    Bytes out(input_bytes);
    for (auto _ : state) {
        std::size_t written = 0;
        const int result =
            sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &written,
                              nullptr, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
        benchmark::DoNotOptimize(result);
        benchmark::DoNotOptimize(written);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * input_bytes);
}
BENCHMARK(LibsodiumBase64UrlDecode);

void HexEncode(benchmark::State& state) {
    std::string text(hex_encoded_length(input().size()), '\0');
    for (auto _ : state) {
        encode_hex_into(input(), text);
        benchmark::DoNotOptimize(text.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * input_bytes);
}
BENCHMARK(HexEncode);

void LibsodiumHexEncode(benchmark::State& state) {
    if (!ready(state)) {
        return;
    }
    std::string text(input_bytes * 2 + 1, '\0');
    for (auto _ : state) {
        sodium_bin2hex(text.data(), text.size(), input().data(), input().size());
        benchmark::DoNotOptimize(text.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * input_bytes);
}
BENCHMARK(LibsodiumHexEncode);

void HexDecode(benchmark::State& state) {
    const std::string text = encode_hex(input());
    Bytes out(hex_max_decoded_length(text.size()));
    for (auto _ : state) {
        auto written = decode_hex_into(text, out);
        benchmark::DoNotOptimize(written);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * input_bytes);
}
BENCHMARK(HexDecode);

void LibsodiumHexDecode(benchmark::State& state) {
    if (!ready(state)) {
        return;
    }
    const std::string text = encode_hex(input());
    Bytes out(input_bytes);
    for (auto _ : state) {
        std::size_t written = 0;
        const int result = sodium_hex2bin(out.data(), out.size(), text.data(), text.size(), nullptr,
                                          &written, nullptr);
        benchmark::DoNotOptimize(result);
        benchmark::DoNotOptimize(written);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * input_bytes);
}
BENCHMARK(LibsodiumHexDecode);

}  // namespace
