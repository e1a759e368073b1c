// Dates of 10,000 instants over 30 years in São Paulo beside ICU formatting the same instants
// with the pattern of the same form.

#include <benchmark/benchmark.h>
#include <unicode/udat.h>
#include <unicode/ustring.h>

#include <QCoreApplication>

#include <string>
#include <vector>

#include "settings/elements/dates.h"

namespace {

using namespace vorlamen;

constexpr std::int64_t start = 946684800;  // 2000-01-01
constexpr std::int64_t span = 30LL * 365 * 86400;

std::vector<settings::Instant> instants() {
    std::vector<settings::Instant> list;
    for (std::int64_t i = 0; i < 10000; ++i) {
        list.push_back({start + i * (span / 10000), 0});
    }
    return list;
}

void FormatDate(benchmark::State& state) {
    const std::vector<settings::Instant> list = instants();
    const QTimeZone zone(QByteArrayLiteral("America/Sao_Paulo"));
    const settings::Instant now{start + span / 2, 0};
    for (auto _ : state) {
        for (const settings::Instant& instant : list) {
            benchmark::DoNotOptimize(settings::format_date(instant, now, zone));
        }
    }
}
BENCHMARK(FormatDate)->Unit(benchmark::kMillisecond);

void IcuFormat(benchmark::State& state) {
    const std::vector<settings::Instant> list = instants();
    UErrorCode status = U_ZERO_ERROR;
    const std::u16string zone = u"America/Sao_Paulo";
    const std::u16string pattern = u"MMMM d, y";
    UDateFormat* format = udat_open(UDAT_PATTERN, UDAT_PATTERN, "en_US", zone.data(),
                                    static_cast<int32_t>(zone.size()), pattern.data(),
                                    static_cast<int32_t>(pattern.size()), &status);
    if (U_FAILURE(status)) {
        state.SkipWithError("udat_open");
        return;
    }
    for (auto _ : state) {
        for (const settings::Instant& instant : list) {
            UChar out[64];
            UErrorCode error = U_ZERO_ERROR;
            const int32_t length = udat_format(format, static_cast<double>(instant.seconds) * 1000,
                                               out, 64, nullptr, &error);
            char utf8[128];
            int32_t utf8_length = 0;
            u_strToUTF8(utf8, 128, &utf8_length, out, length, &error);
            benchmark::DoNotOptimize(std::string(utf8, static_cast<std::size_t>(utf8_length)));
        }
    }
    udat_close(format);
}
BENCHMARK(IcuFormat)->Unit(benchmark::kMillisecond);

}  // namespace
