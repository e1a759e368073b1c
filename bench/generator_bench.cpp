// The generator beside the random source it draws from, and the recipe strength beside GMP's
// powers it is made of:
// - GeneratePasswordDefault: the default recipe, timed in turns beside one randombytes_buf of the
//   same 160 bytes mapped into the same 79-character pool (target: within 1.5x; the generator
//   also builds its pool from the recipe and checks every class is present);
// - RecipeStrengthBits: the recipe's strength, timed in turns beside GMP's sixteen
//   inclusion-exclusion powers at length 128 alone (target for /128: within 1.2x; /129 and
//   /1000000000 show that longer recipes cost what 128 costs);
// - SliderSteps57: the length slider moved 8 -> 64 one step at a time through the options
//   panel and the owner's set_recipe, beside 57 generate_password and recipe_strength_bits calls
//   on the same recipes (target: within 1.2x; the panel adds its rounding, clamping and the
//   recipe comparison).
#include <benchmark/benchmark.h>
#include <gmp.h>
#include <sodium.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "command/generator/rules/form_handover.h"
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

// Strengths per turn, so the clock reads stay small next to the work.
constexpr int strength_batch = 100;

// Length 128 with four classes; 10^9 must cost what 129 costs (both are bounded away). Timed in
// turns beside the sixteen inclusion-exclusion powers at length 128 alone, into one reused
// integer.
void BM_RecipeStrengthBits(benchmark::State& state) {
    PasswordRecipe recipe;
    recipe.length = static_cast<std::uint64_t>(state.range(0));
    constexpr std::array<unsigned long, 4> sizes{26, 26, 10, 17};
    mpz_t term;
    mpz_init(term);
    vorlamen::bench::PairedTiming timing;
    for (auto _ : state) {
        timing.measured([&] {
            for (int i = 0; i < strength_batch; ++i) {
                benchmark::DoNotOptimize(recipe_strength_bits(recipe));
            }
        });
        timing.baseline([&] {
            for (int i = 0; i < strength_batch; ++i) {
                for (unsigned subset = 0; subset < 16; ++subset) {
                    unsigned long left = 79;
                    for (unsigned c = 0; c < 4; ++c) {
                        if (subset & (1u << c)) {
                            left -= sizes[c];
                        }
                    }
                    mpz_ui_pow_ui(term, left, 128);
                    benchmark::DoNotOptimize(term->_mp_d);
                }
            }
        });
        timing.next(state);
    }
    mpz_clear(term);
    timing.report(state, "recipe_strength_bits", "gmp_sixteen_powers");
    state.SetItemsProcessed(state.iterations() * strength_batch);
}
BENCHMARK(BM_RecipeStrengthBits)->Arg(128)->Arg(129)->Arg(1'000'000'000)->UseManualTime();

// An owner as the item form is: it keeps the generated text and level, and regenerates on each
// real change of the recipe.
class BenchForm final : public vorlamen::command::generator::GeneratedPasswordTarget,
                        public vorlamen::command::generator::RecipeOwner {
  public:
    bool password_field_present() const override { return true; }
    vorlamen::command::generator::GeneratorPanelState& panel() override { return panel_; }
    void set_password_text(const SecretString& password) override {
        text = SecretString(password.view());
    }
    void set_generated(unsigned value) override { level = value; }
    void keep_recipe_to_save(const PasswordRecipe&) override {}
    void unmark_password() override {}
    void dismiss_suggestions() override {}
    void rerender() override {}
    void set_recipe(PasswordRecipe recipe) override {
        vorlamen::command::generator::set_form_recipe(*this, std::move(recipe));
    }

    vorlamen::command::generator::GeneratorPanelState panel_ =
        vorlamen::command::generator::GeneratorPanelState::for_generator();
    SecretString text;
    unsigned level = 0;
};

void BM_SliderSteps57(benchmark::State& state) {
    vorlamen::bench::PairedTiming timing;
    for (auto _ : state) {
        BenchForm form;
        form.panel_.recipe.length = 8;
        vorlamen::command::generator::move_slider_quietly(form.panel_, 8);
        timing.measured([&] {
            for (int length = 9; length <= 64; ++length) {
                vorlamen::command::generator::on_length_slider(form.panel_, length, form);
            }
            // From 8: one more regeneration, so both sides make 57 passwords.
            vorlamen::command::generator::generate_form_password(form);
            benchmark::DoNotOptimize(form.text.data());
        });
        timing.baseline([&] {
            PasswordRecipe recipe;
            for (int length = 8; length <= 64; ++length) {
                recipe.length = std::uint64_t(length);
                auto password = generate_password(recipe);
                benchmark::DoNotOptimize(password);
                benchmark::DoNotOptimize(recipe_strength_bits(recipe));
            }
        });
        if (form.panel_.recipe.length != 64) {
            state.SkipWithError("the slider did not reach 64");
            return;
        }
        timing.next(state);
    }
    timing.report(state, "slider_steps", "generate_and_strength");
}
BENCHMARK(BM_SliderSteps57)->UseManualTime();

}  // namespace
