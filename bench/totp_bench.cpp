// current_code beside OpenSSL's one-shot HMAC over the same key and counter message (the counter
// read from the clock as the code does), timed in turns; the code should cost at most about 1.2
// times the HMAC.

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <array>
#include <cstdint>
#include <ctime>

#include "bench_check.h"
#include "paired_timing.h"
#include "vault/base/bytes.h"
#include "vault/item/totp_record.h"
#include "vault/totp/totp.h"

namespace {

using namespace vorlamen::vault;
using vorlamen::bench::must;
using vorlamen::bench::PairedTiming;

const EVP_MD* digest_of(TotpAlgorithm algorithm) {
    switch (algorithm) {
        case TotpAlgorithm::SHA1:
            return EVP_sha1();
        case TotpAlgorithm::SHA256:
            return EVP_sha256();
        case TotpAlgorithm::SHA512:
            return EVP_sha512();
    }
    return EVP_sha1();
}

// The RFC 6238 seed for each hash.
SecretBytes seed_for(TotpAlgorithm algorithm) {
    const std::string_view seed =
        "1234567890123456789012345678901234567890123456789012345678901234";
    const std::size_t length = algorithm == TotpAlgorithm::SHA1     ? 20
                               : algorithm == TotpAlgorithm::SHA256 ? 32
                                                                    : 64;
    return SecretBytes(as_bytes(seed.substr(0, length)));
}

// Codes per turn, so the clock reads stay small next to the work.
constexpr int batch = 200;

// Timed in turns: current_code beside the one-shot HMAC of the current counter.
void BM_current_code(benchmark::State& state) {
    const auto algorithm = static_cast<TotpAlgorithm>(state.range(0));
    const auto record =
        must(TotpRecord::make(seed_for(algorithm), algorithm, 6, 30), "TotpRecord::make");
    const SecretBytes key = seed_for(algorithm);
    std::array<std::uint8_t, EVP_MAX_MD_SIZE> mac{};
    PairedTiming timing;
    for (auto _ : state) {
        timing.measured([&] {
            for (int i = 0; i < batch; ++i) {
                TotpCode code = current_code(record);
                benchmark::DoNotOptimize(code.code.data());
            }
        });
        timing.baseline([&] {
            for (int i = 0; i < batch; ++i) {
                const std::uint64_t counter = static_cast<std::uint64_t>(std::time(nullptr)) / 30;
                std::array<std::uint8_t, 8> message{};
                for (std::size_t j = 0; j < message.size(); ++j) {
                    message[j] = static_cast<std::uint8_t>(counter >> (56 - 8 * j));
                }
                unsigned int length = 0;
                benchmark::DoNotOptimize(HMAC(digest_of(algorithm), key.data(),
                                              static_cast<int>(key.size()), message.data(),
                                              message.size(), mac.data(), &length));
                benchmark::ClobberMemory();
            }
        });
        timing.next(state);
    }
    timing.report(state, "current_code", "openssl_hmac");
    state.SetItemsProcessed(state.iterations() * batch);
    state.SetLabel(std::string(totp_algorithm_name(algorithm)));
}

BENCHMARK(BM_current_code)->DenseRange(0, 2)->UseManualTime();

}  // namespace
