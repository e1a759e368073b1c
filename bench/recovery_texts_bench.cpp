// The recovery wait's texts for 10,000 instants over two years in São Paulo (its values, its
// time-left text and its date text) beside ICU formatting the same instants with the same
// pattern, timed in turns inside each iteration ("ratio" = ours / ICU's). The target: within 1.5
// times ICU.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "account/joining/recovery_dates.h"
#include "auth/texts/waiting_values.h"
#include "bench_instants.h"
#include "paired_timing.h"

namespace {

using namespace vorlamen;

constexpr std::int64_t start = 1'704'067'200'000;  // 2024-01-01T00:00:00Z
constexpr std::int64_t span = 2LL * 365 * 86'400'000;
constexpr std::int32_t sao_paulo_offset = -3 * 3600;  // no daylight saving since 2019
constexpr int instant_count = 10'000;

std::vector<std::int64_t> instants() {
    return bench::spread_instants(start, span, instant_count, 7'919);
}

void RecoveryWaitTexts(benchmark::State& state) {
    const std::vector<std::int64_t> list = instants();
    const std::int64_t now = start + span / 2;
    const auth::CivilDate today = auth::civil_from_unix_ms(now, sao_paulo_offset).date;
    const bench::IcuDateFormat icu("en_US", u"America/Sao_Paulo", u"MMM d, h:mm a");
    if (!icu.opened()) {
        state.SkipWithError("udat_open");
        return;
    }
    bench::time_in_turns(
        state, "recovery_wait_texts",
        [&] {
            for (const std::int64_t available_at : list) {
                const account::joining::StoredRecovery pending{"ana@b.co", start, available_at};
                const auth::WaitingValues values = auth::waiting_values(now, pending);
                benchmark::DoNotOptimize(values.progress);
                benchmark::DoNotOptimize(auth::time_left_text(values, true));
                benchmark::DoNotOptimize(auth::recovery_date_text(
                    today, auth::civil_from_unix_ms(available_at, sao_paulo_offset), true));
            }
        },
        "icu_format", [&] { icu.format_each(list); });
    state.SetItemsProcessed(state.iterations() * instant_count);
}
BENCHMARK(RecoveryWaitTexts)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
