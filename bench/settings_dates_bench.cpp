// Dates of 10,000 instants over 30 years in São Paulo beside ICU formatting the same instants
// with the pattern of the same form, timed in turns inside each iteration ("ratio" = ours / ICU's).

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <algorithm>
#include <vector>

#include "bench_instants.h"
#include "paired_timing.h"
#include "settings/elements/dates.h"

namespace {

using namespace vorlamen;

constexpr std::int64_t start = 946684800;  // 2000-01-01
// Years of 365 days leave out the eight leap days, so the range ends at 2029-12-24, not
// 2030-01-01.
constexpr std::int64_t span = 30LL * 365 * 86400;

std::vector<settings::Instant> instants() {
    std::vector<settings::Instant> list;
    for (const std::int64_t seconds : bench::spread_instants(start, span, 10000)) {
        list.push_back({seconds, 0});
    }
    return list;
}

void FormatDate(benchmark::State& state) {
    const std::vector<settings::Instant> list = instants();
    const QTimeZone zone(QByteArrayLiteral("America/Sao_Paulo"));
    // A fixed "now" at the middle of the range, 2014-12-28 UTC, keeps the work independent of the
    // clock and puts instants on both sides of it.
    const settings::Instant now{start + span / 2, 0};
    std::vector<std::int64_t> unix_ms = bench::spread_instants(start, span, 10000);
    // ICU counts dates in milliseconds, so 946684800 becomes 946684800000; converting here keeps
    // that cost out of the timing.
    std::ranges::transform(unix_ms, unix_ms.begin(), [](std::int64_t s) { return s * 1000; });
    const bench::IcuDateFormat icu("en_US", u"America/Sao_Paulo", u"MMMM d, y");
    // SkipWithError only marks the run as failed, so the return is needed to keep an unopened
    // formatter from being timed.
    if (!icu.opened()) {
        state.SkipWithError("udat_open");
        return;
    }
    bench::time_in_turns(
        state, "format_date",
        [&] {
            for (const settings::Instant& instant : list) {
                benchmark::DoNotOptimize(settings::format_date(instant, now, zone));
            }
        },
        "icu_format", [&] { icu.format_each(unix_ms); });
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(list.size()));
}
// Manual time, since each iteration runs both sides and its wall time would mix them.
BENCHMARK(FormatDate)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
