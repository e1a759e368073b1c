// The password strength estimate over the security review's load (10,000 sixteen-character
// passwords), timed in turns inside each iteration beside ICU's full lower-casing alone on the
// same texts ("ratio").
#include <benchmark/benchmark.h>
#include <unicode/ustring.h>

#include <random>
#include <string>
#include <vector>

#include "paired_timing.h"
#include "vault/model/password_strength.h"

namespace {

using namespace vorlamen::vault;

constexpr int password_count = 10'000;

// Built on the first call, which both benchmarks make before their loops, so generating the texts
// is not timed.
const std::vector<std::string>& passwords() {
    static const std::vector<std::string> texts = [] {
        constexpr std::string_view pool =
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!#$%&*+-.:;=?@^_~";
        // The standard fixes the output of `mt19937` for a given seed, so each run estimates the
        // same passwords.
        std::mt19937 generator(3);
        std::vector<std::string> out;
        for (int i = 0; i < password_count; ++i) {
            std::string p;
            for (int c = 0; c < 16; ++c) {
                // The remainder maps a draw onto the 79 characters of the pool: a draw of 80 gives
                // index 1, the letter b.
                p.push_back(pool[generator() % pool.size()]);
            }
            out.push_back(std::move(p));
        }
        return out;
    }();
    return texts;
}

// Timed in turns beside u_strToLower with the root locale on the same texts, already in UTF-16.
void BM_PasswordStrengthBits(benchmark::State& state) {
    const auto& texts = passwords();
    std::vector<std::u16string> wide;
    for (const std::string& p : texts) {
        // Copying byte by byte gives correct UTF-16 only because the pool is ASCII. Other
        // characters would need a real conversion from UTF-8.
        wide.emplace_back(p.begin(), p.end());
    }
    // Lower-casing ASCII keeps the length, so 16 of the 64 units are used. Longer passwords need
    // this size and the 64 in the call raised together.
    UChar lowered[64];
    vorlamen::bench::PairedTiming timing;
    for (auto _ : state) {
        timing.measured([&] {
            for (const std::string& p : texts) {
                benchmark::DoNotOptimize(password_strength_bits(p));
            }
        });
        timing.baseline([&] {
            for (const std::u16string& p : wide) {
                // Reset for each call, because ICU functions return at once when the status passed
                // in already holds a failure.
                UErrorCode status = U_ZERO_ERROR;
                benchmark::DoNotOptimize(u_strToLower(lowered, 64, p.data(),
                                                      static_cast<int32_t>(p.size()), "", &status));
                benchmark::DoNotOptimize(lowered);
            }
        });
        timing.next(state);
    }
    timing.report(state, "password_strength_bits", "icu_str_to_lower");
    state.SetItemsProcessed(state.iterations() * password_count);
}
BENCHMARK(BM_PasswordStrengthBits)->UseManualTime();

// Has no baseline, so the library's own clock times the loop.
void BM_EstimatePasswordStrength(benchmark::State& state) {
    const auto& texts = passwords();
    for (auto _ : state) {
        for (const std::string& p : texts) {
            benchmark::DoNotOptimize(estimate_password_strength(p));
        }
    }
    state.SetItemsProcessed(state.iterations() * password_count);
}
BENCHMARK(BM_EstimatePasswordStrength);

}  // namespace
