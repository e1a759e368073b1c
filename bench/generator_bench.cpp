// The generator beside the random source it draws from, and the recipe strength beside GMP's
// powers it is made of.
#include <benchmark/benchmark.h>
#include <gmp.h>

#include <array>
#include <cstdint>

#include "platform/random_bytes.h"
#include "vault/model/generator.h"

namespace {

using namespace vorlamen::vault;

// The default recipe: random style, length 20, four classes.
void BM_GeneratePasswordDefault(benchmark::State& state) {
    const PasswordRecipe recipe;
    for (auto _ : state) {
        auto password = generate_password(recipe);
        benchmark::DoNotOptimize(password);
    }
}
BENCHMARK(BM_GeneratePasswordDefault);

// Baseline: the same twenty 8-byte draws straight from random_bytes.
void BM_RandomBytesTwentyDraws(benchmark::State& state) {
    std::array<std::uint8_t, 8> draw{};
    for (auto _ : state) {
        for (int i = 0; i < 20; ++i) {
            auto filled = vorlamen::platform::random_bytes(draw);
            benchmark::DoNotOptimize(filled);
            benchmark::DoNotOptimize(draw);
        }
    }
}
BENCHMARK(BM_RandomBytesTwentyDraws);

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
