// The authentication window's texts: the strength meter's state over 10,000 passwords of 10 to
// 40 characters beside the strength estimate alone on the same passwords, timed in turns (within
// 1.1x).
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "design/inputs/strength_meter_state.h"
#include "paired_timing.h"
#include "vault/model/password_strength.h"

namespace {

using namespace vorlamen;

constexpr int password_count = 10'000;

const std::vector<std::string>& passwords() {
    static const std::vector<std::string> texts = [] {
        constexpr std::string_view pool =
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!#$%&*+-.:;=?@^_~ ";
        std::mt19937 generator(33);
        std::vector<std::string> out;
        for (int i = 0; i < password_count; ++i) {
            std::string p;
            const int length = 10 + static_cast<int>(generator() % 31);
            for (int c = 0; c < length; ++c) {
                p.push_back(pool[generator() % pool.size()]);
            }
            out.push_back(std::move(p));
        }
        return out;
    }();
    return texts;
}

// Timed in turns beside the estimate alone on the same passwords.
void BM_StrengthMeterState(benchmark::State& state) {
    const auto& texts = passwords();
    bench::time_in_turns(
        state, "strength_meter_state",
        [&] {
            for (const std::string& p : texts) {
                benchmark::DoNotOptimize(auth::texts::strength_meter_state(p, true, true, true));
            }
        },
        "estimate_alone",
        [&] {
            for (const std::string& p : texts) {
                benchmark::DoNotOptimize(vault::estimate_password_strength(p));
            }
        });
    state.SetItemsProcessed(state.iterations() * password_count);
}
BENCHMARK(BM_StrengthMeterState)->UseManualTime();

}  // namespace
