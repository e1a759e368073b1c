// Encoding and strict decoding of 1 MiB beside libsodium's codecs, each pair timed in turns and
// each side writing into a buffer sized once outside the loop, so only the conversion itself is
// timed (targets: base64url and hex, each way, within 1.5x).
#include <benchmark/benchmark.h>
#include <sodium.h>

#include <random>
#include <string>

#include "paired_timing.h"
#include "vault/base/encoding.h"

namespace {

using namespace vorlamen::vault;
using vorlamen::bench::time_in_turns;

// 1,048,576 bytes. It must stay a compile-time constant, as it also sizes the libsodium buffers.
constexpr std::size_t input_bytes = 1 << 20;

// Built on the first call and shared by all the benchmarks. Each of them calls it while sizing its
// buffers or preparing its text, so the generating never falls into a timed part. The fixed seed
// gives the same bytes on every run.
const Bytes& input() {
    static const Bytes bytes = [] {
        Bytes b(input_bytes);
        std::mt19937 generator(1);
        for (auto& byte : b) {
            // The cast keeps the low 8 bits of each 32-bit number.
            byte = static_cast<std::uint8_t>(generator());
        }
        return b;
    }();
    return bytes;
}

// sodium_init returns 1 when the library is already set up, so repeated calls pass and only a
// negative result is a failure. On false the state is already marked as skipped and the caller
// must return without entering its loop.
bool ready(benchmark::State& state) {
    if (sodium_init() < 0) {
        state.SkipWithError("sodium_init failed");
        return false;
    }
    return true;
}

void Base64UrlEncode(benchmark::State& state) {
    if (!ready(state)) {
        return;
    }
    std::string text(base64url_encoded_length(input().size()), '\0');
    constexpr int variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
    // libsodium's length includes a terminating zero. One MiB is 349,525 groups of 3 bytes and 1
    // byte over, so 1,398,100 + 2 characters, and 1,398,103 with the terminator.
    std::string bare(sodium_base64_ENCODED_LEN(input_bytes, variant), '\0');
    time_in_turns(
        state, "ours",
        [&] {
            encode_base64url_into(input(), text);
            benchmark::DoNotOptimize(text.data());
            // Makes the compiler assume that the buffer is read, so the writes into it cannot be
            // left out.
            benchmark::ClobberMemory();
        },
        "libsodium",
        [&] {
            sodium_bin2base64(bare.data(), bare.size(), input().data(), input().size(), variant);
            benchmark::DoNotOptimize(bare.data());
            benchmark::ClobberMemory();
        });
    state.SetBytesProcessed(state.iterations() * input_bytes);
}
BENCHMARK(Base64UrlEncode)->UseManualTime();

void Base64UrlDecode(benchmark::State& state) {
    if (!ready(state)) {
        return;
    }
    const std::string text = encode_base64url(input());
    // Sized to an upper bound; the number of bytes really decoded comes back as the result of the
    // call.
    Bytes out(base64url_max_decoded_length(text.size()));
    Bytes bare(input_bytes);
    time_in_turns(
        state, "ours",
        [&] {
            auto written = decode_base64url_into(text, out);
            benchmark::DoNotOptimize(written);
            benchmark::ClobberMemory();
        },
        "libsodium",
        [&] {
            std::size_t written = 0;
            const int result =
                sodium_base642bin(bare.data(), bare.size(), text.data(), text.size(), nullptr,
                                  &written, nullptr, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
            benchmark::DoNotOptimize(result);
            benchmark::DoNotOptimize(written);
            benchmark::ClobberMemory();
        });
    // Counts decoded bytes and not characters of text, so the rates for encoding and decoding can
    // be compared directly.
    state.SetBytesProcessed(state.iterations() * input_bytes);
}
BENCHMARK(Base64UrlDecode)->UseManualTime();

void HexEncode(benchmark::State& state) {
    if (!ready(state)) {
        return;
    }
    std::string text(hex_encoded_length(input().size()), '\0');
    // Two digits a byte and the terminating zero that sodium_bin2hex writes: 2,097,153 characters.
    std::string bare(input_bytes * 2 + 1, '\0');
    time_in_turns(
        state, "ours",
        [&] {
            encode_hex_into(input(), text);
            benchmark::DoNotOptimize(text.data());
            benchmark::ClobberMemory();
        },
        "libsodium",
        [&] {
            sodium_bin2hex(bare.data(), bare.size(), input().data(), input().size());
            benchmark::DoNotOptimize(bare.data());
            benchmark::ClobberMemory();
        });
    state.SetBytesProcessed(state.iterations() * input_bytes);
}
BENCHMARK(HexEncode)->UseManualTime();

void HexDecode(benchmark::State& state) {
    if (!ready(state)) {
        return;
    }
    // The text is encoded before the timing, so this benchmark covers the decoding only.
    const std::string text = encode_hex(input());
    Bytes out(hex_max_decoded_length(text.size()));
    Bytes bare(input_bytes);
    time_in_turns(
        state, "ours",
        [&] {
            auto written = decode_hex_into(text, out);
            benchmark::DoNotOptimize(written);
            benchmark::ClobberMemory();
        },
        "libsodium",
        [&] {
            std::size_t written = 0;
            // As with base64, null for the ignored characters and for the end pointer makes any
            // stray character an error.
            const int result = sodium_hex2bin(bare.data(), bare.size(), text.data(), text.size(),
                                              nullptr, &written, nullptr);
            benchmark::DoNotOptimize(result);
            benchmark::DoNotOptimize(written);
            benchmark::ClobberMemory();
        });
    state.SetBytesProcessed(state.iterations() * input_bytes);
}
BENCHMARK(HexDecode)->UseManualTime();

}  // namespace
