// The fill decision for 10,000 logins of three sites each, beside the library calls it is made
// of: `site_match` of the same sites against the page in front, and, with no page, `parse_url`
// of each first site.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_check.h"
#include "command/list_math/fill_rules.h"
#include "paired_timing.h"
#include "vault/web/site_match.h"

namespace vorlamen {
namespace {

constexpr std::size_t logins = 10'000;

// `sites` holds views of the strings in `texts`, so `texts` must not change afterwards. Moving the
// struct keeps the vector's buffer and with it the views; a copy's views would still point into
// the original.
struct Logins {
    std::vector<std::string> texts;
    std::vector<std::vector<std::string_view>> sites;
};

const Logins& fixture() {
    static const Logins made = [] {
        Logins out;
        out.texts.reserve(logins * 3);
        for (std::size_t i = 0; i < logins; ++i) {
            out.texts.push_back("https://site" + std::to_string(i) + ".example/login");
            out.texts.push_back("app" + std::to_string(i) + ".example.org");
            out.texts.push_back("https://www.shop" + std::to_string(i) + ".co.uk/");
        }
        out.sites.resize(logins);
        // The views are taken only once `texts` has stopped growing, since a reallocation would
        // leave them dangling. Login 2 takes texts 6, 7 and 8.
        for (std::size_t i = 0; i < logins; ++i) {
            out.sites[i] = {out.texts[3 * i], out.texts[3 * i + 1], out.texts[3 * i + 2]};
        }
        return out;
    }();
    return made;
}

void BM_DecideWithAPage(benchmark::State& state) {
    const Logins& all = fixture();
    // This host is in none of the sites made above, so even a search that stops at its first match
    // has to look at all three sites of a login.
    const auto page = vault::parse_url("https://www.unrelated.example.net/login");
    bench::check(page, "parse_url");
    // The situation holds a pointer to the parsed page, so `page` must outlive the loop.
    const command::FillSituation situation{false, nullptr, &*page, true};
    bench::PairedTiming timing;
    for (auto _ : state) {
        timing.measured([&] {
            for (const auto& sites : all.sites) {
                benchmark::DoNotOptimize(command::decide_fill({0, sites, false, false}, situation));
            }
        });
        timing.baseline([&] {
            for (const auto& sites : all.sites) {
                // 30,000 calls a turn, against a page parsed once before the timing.
                for (const std::string_view site : sites) {
                    benchmark::DoNotOptimize(vault::site_match(site, *page));
                }
            }
        });
        timing.next(state);
    }
    timing.report(state, "decide", "site_match");
    // Total seconds to microseconds, per iteration, per login: 0.02 s measured over 2 iterations
    // is 20,000 / 2 / 10,000 = 1 us.
    state.counters["decide_us_per_entry"] =
        timing.measured_seconds() * 1e6 / static_cast<double>(state.iterations()) / logins;
}
BENCHMARK(BM_DecideWithAPage)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_DecideWithoutAPage(benchmark::State& state) {
    const Logins& all = fixture();
    const command::FillSituation situation{false, nullptr, nullptr, true};
    bench::PairedTiming timing;
    for (auto _ : state) {
        timing.measured([&] {
            for (const auto& sites : all.sites) {
                benchmark::DoNotOptimize(command::decide_fill({0, sites, false, false}, situation));
            }
        });
        timing.baseline([&] {
            for (const auto& sites : all.sites) {
                // The fixture gives each login three sites, so sites[0] exists; a turn makes
                // 10,000 parses, one per login.
                benchmark::DoNotOptimize(vault::parse_url(sites[0]));
            }
        });
        timing.next(state);
    }
    timing.report(state, "decide", "parse_url");
}
BENCHMARK(BM_DecideWithoutAPage)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vorlamen
