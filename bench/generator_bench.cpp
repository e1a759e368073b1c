// The generator beside the random source it draws from, and the recipe strength beside GMP's
// powers it is made of:
// - GeneratePasswordDefault: the default recipe, timed in turns beside one randombytes_buf of the
//   same 160 bytes mapped into the same 79-character pool (target: within 1.5x; the generator
//   also builds its pool from the recipe and checks every class is present);
// - RecipeStrengthBits/128 beside GmpSixteenPowers (target: within 1.2x).
#include <benchmark/benchmark.h>
#include <gmp.h>
#include <sodium.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "paired_timing.h"
#include "vault/model/generator.h"

namespace {

using namespace vorlamen::vault;

// The pool of the default recipe in the generator's class order.
constexpr std::string_view default_pool =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!#$%&*+-.:;=?@^_~";

// The floor of one default password: one randombytes_buf of the twenty 8-byte values it needs,
// each mapped into the pool by the same rejection and remainder, into a string.
std::string draw_and_map(std::array<std::uint8_t, 20 * 8>& bytes) {
    randombytes_buf(bytes.data(), bytes.size());
    const std::uint64_t limit = std::numeric_limits<std::uint64_t>::max();
    const std::uint64_t rest = limit % default_pool.size();
    std::string out;
    out.reserve(20);
    for (std::size_t i = 0; i < 20; ++i) {
        std::uint64_t m = 0;
        std::memcpy(&m, bytes.data() + i * 8, 8);
        if (m < limit - rest) {
            out.push_back(default_pool[m % default_pool.size()]);
        }
    }
    return out;
}

// The default recipe (random style, length 20, four classes), timed in turns beside its floor.
void BM_GeneratePasswordDefault(benchmark::State& state) {
    const PasswordRecipe recipe;
    std::array<std::uint8_t, 20 * 8> bytes{};
    vorlamen::bench::PairedTiming timing;
    for (auto _ : state) {
        timing.measured([&] {
            auto password = generate_password(recipe);
            benchmark::DoNotOptimize(password);
        });
        timing.baseline([&] {
            auto password = draw_and_map(bytes);
            benchmark::DoNotOptimize(password);
        });
        timing.next(state);
    }
    timing.report(state, "generate", "randombytes_buf_and_map");
}
BENCHMARK(BM_GeneratePasswordDefault)->UseManualTime();

void BM_GeneratePasswordEasyToType(benchmark::State& state) {
    PasswordRecipe recipe;
    recipe.style = PasswordStyle::EasyToType;
    for (auto _ : state) {
        auto password = generate_password(recipe);
        benchmark::DoNotOptimize(password);
    }
}
BENCHMARK(BM_GeneratePasswordEasyToType);

// Length 128 with four classes; 10^9 must cost what 129 costs (both are bounded away).
void BM_RecipeStrengthBits(benchmark::State& state) {
    PasswordRecipe recipe;
    recipe.length = static_cast<std::uint64_t>(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(recipe_strength_bits(recipe));
    }
}
BENCHMARK(BM_RecipeStrengthBits)->Arg(128)->Arg(129)->Arg(1'000'000'000);

// Baseline: the sixteen inclusion-exclusion powers at length 128 alone, into one reused integer.
void BM_GmpSixteenPowers(benchmark::State& state) {
    constexpr std::array<unsigned long, 4> sizes{26, 26, 10, 17};
    mpz_t term;
    mpz_init(term);
    for (auto _ : state) {
        for (unsigned subset = 0; subset < 16; ++subset) {
            unsigned long left = 79;
            for (unsigned i = 0; i < 4; ++i) {
                if (subset & (1u << i)) {
                    left -= sizes[i];
                }
            }
            mpz_ui_pow_ui(term, left, 128);
            benchmark::DoNotOptimize(term->_mp_d);
        }
    }
    mpz_clear(term);
}
BENCHMARK(BM_GmpSixteenPowers);

}  // namespace
