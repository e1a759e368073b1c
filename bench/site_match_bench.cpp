// One parsed page against 10,000 saved login URLs, timed in turns inside each iteration beside one
// bare psl_registrable_domain call on each saved host: site_match must cost within 3x of that
// lookup per URL ("ratio"). The mixed list is what a vault holds (a few logins of the page's site
// among many others); the same-site list is the worst case, where every saved URL shares the
// page's last two labels and both hosts are looked up.
#include <benchmark/benchmark.h>
#include <libpsl.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench_check.h"
#include "paired_timing.h"
#include "vault/web/site_match.h"

namespace {

using namespace vorlamen::vault;
using vorlamen::bench::check;
using vorlamen::bench::succeeded;

constexpr int saved_count = 10000;

struct SavedSites {
    std::vector<std::string> texts;  // as stored in logins
    std::vector<std::string> hosts;  // their hosts, for the bare lookup
};

SavedSites make_sites(const std::vector<const char*>& forms) {
    SavedSites out;
    char text[128];
    for (int i = 0; i < saved_count; ++i) {
        std::snprintf(text, sizeof text, forms[static_cast<std::size_t>(i) % forms.size()], i);
        out.texts.emplace_back(text);
        auto url = parse_url(text);
        if (!url || !url->host) {
            url = parse_url(std::string("https://") + text);
        }
        check(url, "parse_url");
        out.hosts.push_back(url->hostname());
    }
    return out;
}

const SavedSites& mixed_sites() {
    static const SavedSites sites = make_sites({
        "https://www.site%d.com/login",
        "site%d.org",
        "https://a%d.github.io",
        "http://login.example%d.co.uk",
        "https://example.com/%d",
        "intranet%d:8080",
    });
    return sites;
}

const SavedSites& same_site_sites() {
    static const SavedSites sites = make_sites({
        "https://app%d.example.com/",
        "example.com/%d",
        "https://a.b%d.example.com/login",
    });
    return sites;
}

// site_match over every saved text, then the bare lookup of every saved host, in turns.
void match_and_look_up(benchmark::State& state, const SavedSites& sites) {
    const auto page = parse_url("https://login.example.com/signin?next=%2F");
    if (!succeeded(state, page, "parse_url")) {
        return;
    }
    psl_ctx_t* list = psl_latest(nullptr);
    vorlamen::bench::PairedTiming timing;
    for (auto _ : state) {
        timing.measured([&] {
            int matches = 0;
            for (const auto& text : sites.texts) {
                matches += site_match(text, *page) != SiteMatch::NoMatch;
            }
            benchmark::DoNotOptimize(matches);
        });
        timing.baseline([&] {
            for (const auto& host : sites.hosts) {
                benchmark::DoNotOptimize(psl_registrable_domain(list, host.c_str()));
            }
        });
        timing.next(state);
    }
    psl_free(list);
    timing.report(state, "site_match", "psl_registrable_domain");
    state.SetItemsProcessed(state.iterations() * saved_count);
}

void SiteMatchMixed(benchmark::State& state) {
    match_and_look_up(state, mixed_sites());
}
BENCHMARK(SiteMatchMixed)->UseManualTime()->Unit(benchmark::kMicrosecond);

void SiteMatchSameSite(benchmark::State& state) {
    match_and_look_up(state, same_site_sites());
}
BENCHMARK(SiteMatchSameSite)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
