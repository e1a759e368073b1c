// Parsing login URLs and reading their hosts, beside libcurl's URL API on the same inputs: ours
// must be no slower than curl_url_set(CURLUPART_URL) plus curl_url_get(CURLUPART_HOST). The ASCII
// hosts are timed in turns with curl inside each iteration ("ratio" = ours / curl's). Hosts with
// international labels are measured apart, since ours then runs ICU's UTS #46 mapping.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <cstdio>
#include <string>
#include <vector>

#include "paired_timing.h"
#include "vault/web/url.h"

namespace {

using namespace vorlamen::vault;

constexpr int url_count = 10000;

std::vector<std::string> ascii_login_urls() {
    static const char* const forms[] = {
        "https://www.site%d.com/login",
        "https://accounts.example%d.org/signin?continue=%%2Fhome&lang=en",
        "http://intranet%d.corp.local:8080/auth/",
        "https://user@mail%d.example.net/",
        "https://shop%d.co.uk/account/../checkout/./pay#top",
        "https://192.168.%d.10:8443/admin",
    };
    std::vector<std::string> urls;
    urls.reserve(url_count);
    char text[160];
    for (int i = 0; i < url_count; ++i) {
        std::snprintf(text, sizeof text, forms[i % 6], i % 6 == 5 ? i % 250 : i);
        urls.emplace_back(text);
    }
    return urls;
}

std::vector<std::string> idn_login_urls() {
    static const char* const forms[] = {
        "https://bücher%d.de/login",
        "https://www.пример%d.рф/вход",
        "https://ｅｘａｍｐｌｅ%d.com/",
        "https://日本%d.jp/signin",
    };
    std::vector<std::string> urls;
    urls.reserve(url_count);
    char text[160];
    for (int i = 0; i < url_count; ++i) {
        std::snprintf(text, sizeof text, forms[i % 4], i);
        urls.emplace_back(text);
    }
    return urls;
}

// One pass of ours over `urls`; false (the reason set) if an input did not parse.
bool parse_pass(benchmark::State& state, const std::vector<std::string>& urls) {
    for (const auto& text : urls) {
        auto url = parse_url(text);
        if (!url) {
            state.SkipWithError("an input did not parse");
            return false;
        }
        std::string host = url->hostname();
        benchmark::DoNotOptimize(host.data());
    }
    return true;
}

// One pass of curl's over `urls` through `handle`; false (the reason set) if curl refused one.
bool curl_pass(benchmark::State& state, CURLU* handle, const std::vector<std::string>& urls,
               unsigned flags) {
    for (const auto& text : urls) {
        char* host = nullptr;
        if (curl_url_set(handle, CURLUPART_URL, text.c_str(), 0) != CURLUE_OK ||
            curl_url_get(handle, CURLUPART_HOST, &host, flags) != CURLUE_OK) {
            state.SkipWithError("curl refused an input");
            return false;
        }
        benchmark::DoNotOptimize(host);
        curl_free(host);
    }
    return true;
}

void parse_hosts(benchmark::State& state, const std::vector<std::string>& urls) {
    for (auto _ : state) {
        if (!parse_pass(state, urls)) {
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(urls.size()));
}

void curl_hosts(benchmark::State& state, const std::vector<std::string>& urls, unsigned flags) {
    CURLU* handle = curl_url();
    for (auto _ : state) {
        if (!curl_pass(state, handle, urls, flags)) {
            break;
        }
    }
    curl_url_cleanup(handle);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(urls.size()));
}

// Ours and curl's over the same ASCII URLs, in turns inside each iteration.
void ParseUrlHostAscii(benchmark::State& state) {
    static const auto urls = ascii_login_urls();
    CURLU* handle = curl_url();
    vorlamen::bench::PairedTiming timing;
    bool going = true;
    for (auto _ : state) {
        timing.measured([&] { going = parse_pass(state, urls); });
        if (going) {
            timing.baseline([&] { going = curl_pass(state, handle, urls, 0); });
        }
        timing.next(state);
        if (!going) {
            break;
        }
    }
    curl_url_cleanup(handle);
    timing.report(state, "parse_url", "curl_url");
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(urls.size()));
}
BENCHMARK(ParseUrlHostAscii)->UseManualTime()->Unit(benchmark::kMicrosecond);

void ParseUrlHostIdn(benchmark::State& state) {
    static const auto urls = idn_login_urls();
    parse_hosts(state, urls);
}
BENCHMARK(ParseUrlHostIdn)->Unit(benchmark::kMicrosecond);

// curl 7.88 refuses CURLU_PUNYCODE on these hosts (CURLUE_OUT_OF_MEMORY), so this row reads the
// host as given, without any IDNA: a floor for the parse, not a like-for-like figure.
void CurlUrlHostIdn(benchmark::State& state) {
    static const auto urls = idn_login_urls();
    curl_hosts(state, urls, 0);
}
BENCHMARK(CurlUrlHostIdn)->Unit(benchmark::kMicrosecond);

}  // namespace
