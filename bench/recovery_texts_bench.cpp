// The recovery wait's texts for 10,000 instants over two years in São Paulo (its values, its
// time-left text and its date text) beside ICU formatting the same instants with the same
// pattern. The target: within 1.5 times ICU.

#include <benchmark/benchmark.h>
#include <unicode/udat.h>
#include <unicode/ustring.h>

#include <cstdint>
#include <string>
#include <vector>

#include "auth/texts/recovery_dates.h"
#include "auth/texts/waiting_values.h"

namespace {

using namespace vorlamen;

constexpr std::int64_t start = 1'704'067'200'000;  // 2024-01-01T00:00:00Z
constexpr std::int64_t span = 2LL * 365 * 86'400'000;
constexpr std::int32_t sao_paulo_offset = -3 * 3600;  // no daylight saving since 2019
constexpr int instant_count = 10'000;

std::vector<std::int64_t> instants() {
    std::vector<std::int64_t> list;
    for (std::int64_t i = 0; i < instant_count; ++i) {
        list.push_back(start + i * (span / instant_count) + i * 7'919);
    }
    return list;
}

void RecoveryWaitTexts(benchmark::State& state) {
    const std::vector<std::int64_t> list = instants();
    const std::int64_t now = start + span / 2;
    const auth::CivilDate today = auth::civil_from_unix_ms(now, sao_paulo_offset).date;
    for (auto _ : state) {
        for (const std::int64_t available_at : list) {
            const account::joining::StoredRecovery pending{"ana@b.co", start, available_at};
            const auth::WaitingValues values = auth::waiting_values(now, pending);
            benchmark::DoNotOptimize(values.progress);
            benchmark::DoNotOptimize(auth::time_left_text(values, true));
            benchmark::DoNotOptimize(auth::recovery_date_text(
                today, auth::civil_from_unix_ms(available_at, sao_paulo_offset), true));
        }
    }
    state.SetItemsProcessed(state.iterations() * instant_count);
}
BENCHMARK(RecoveryWaitTexts)->Unit(benchmark::kMillisecond);

void IcuFormat(benchmark::State& state) {
    const std::vector<std::int64_t> list = instants();
    UErrorCode status = U_ZERO_ERROR;
    const std::u16string zone = u"America/Sao_Paulo";
    const std::u16string pattern = u"MMM d, h:mm a";
    UDateFormat* format = udat_open(UDAT_PATTERN, UDAT_PATTERN, "en_US", zone.data(),
                                    static_cast<int32_t>(zone.size()), pattern.data(),
                                    static_cast<int32_t>(pattern.size()), &status);
    if (U_FAILURE(status)) {
        state.SkipWithError("udat_open");
        return;
    }
    for (auto _ : state) {
        for (const std::int64_t instant : list) {
            UChar out[64];
            UErrorCode error = U_ZERO_ERROR;
            const int32_t length =
                udat_format(format, static_cast<double>(instant), out, 64, nullptr, &error);
            char utf8[128];
            int32_t utf8_length = 0;
            u_strToUTF8(utf8, 128, &utf8_length, out, length, &error);
            benchmark::DoNotOptimize(std::string(utf8, static_cast<std::size_t>(utf8_length)));
        }
    }
    udat_close(format);
    state.SetItemsProcessed(state.iterations() * instant_count);
}
BENCHMARK(IcuFormat)->Unit(benchmark::kMillisecond);

}  // namespace
