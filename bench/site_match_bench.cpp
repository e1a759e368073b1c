// One parsed page against 10,000 saved login URLs, beside one bare psl_registrable_domain call on
// each saved host: site_match must cost within 3x of that lookup per URL.
#include <benchmark/benchmark.h>
#include <libpsl.h>

#include <cstdio>
#include <string>
#include <vector>

#include "vault/site_match.h"

namespace {

using namespace vorlamen::vault;

constexpr int saved_count = 10000;

struct SavedSites {
    std::vector<std::string> texts;  // as stored in logins
    std::vector<std::string> hosts;  // their hosts, for the bare lookup
};

const SavedSites& saved_sites() {
    static const SavedSites sites = [] {
        static const char* const forms[] = {
            "https://www.site%d.com/login", "site%d.org",
            "https://a%d.github.io",        "http://login.example%d.co.uk",
            "https://example.com/%d",       "intranet%d:8080",
        };
        SavedSites out;
        char text[128];
        for (int i = 0; i < saved_count; ++i) {
            std::snprintf(text, sizeof text, forms[i % 6], i);
            out.texts.emplace_back(text);
            auto url = parse_url(text);
            if (!url || !url->host) {
                url = parse_url(std::string("https://") + text);
            }
            out.hosts.push_back(url->hostname());
        }
        return out;
    }();
    return sites;
}

void SiteMatchPerSavedUrl(benchmark::State& state) {
    const auto& sites = saved_sites();
    const auto page = parse_url("https://login.example.com/signin?next=%2F");
    for (auto _ : state) {
        int matches = 0;
        for (const auto& text : sites.texts) {
            matches += site_match(text, *page) != SiteMatch::NoMatch;
        }
        benchmark::DoNotOptimize(matches);
    }
    state.SetItemsProcessed(state.iterations() * saved_count);
}
BENCHMARK(SiteMatchPerSavedUrl)->Unit(benchmark::kMicrosecond);

void PslRegistrableDomainPerSavedHost(benchmark::State& state) {
    const auto& sites = saved_sites();
    psl_ctx_t* list = psl_latest(nullptr);
    for (auto _ : state) {
        for (const auto& host : sites.hosts) {
            benchmark::DoNotOptimize(psl_registrable_domain(list, host.c_str()));
        }
    }
    psl_free(list);
    state.SetItemsProcessed(state.iterations() * saved_count);
}
BENCHMARK(PslRegistrableDomainPerSavedHost)->Unit(benchmark::kMicrosecond);

}  // namespace
