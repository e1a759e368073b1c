// item_subtitle over the command window's rebuild (10,000 mixed items, half of them logins with
// two addresses) beside the WHATWG parse of those addresses alone.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "vault/model/display_text.h"
#include "vault/web/url.h"

namespace {

using namespace vorlamen::vault;

// Both benchmarks pass over this many items and multiply by it in SetItemsProcessed, so their
// rates are per list item, even where only the logins are parsed.
constexpr int item_count = 10'000;

// The kind depends on i % 10 alone, so each run gets the same mix: 5,000 logins and 1,000 of each
// of the five other kinds.
ItemContent content_for(int i) {
    const std::string n = std::to_string(i);
    switch (i % 10) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 4: {
            Login login;
            // Odd i gets a scheme, even i starts directly at the host: 11 has one, 12 does not.
            // Cases 0, 2 and 4 are even, so 3,000 of the 5,000 first addresses lack a scheme.
            login.urls.push_back(SecretString(i % 2 ? "https://www.site" + n + ".example/login"
                                                    : "site" + n + ".example.com/path?q=1"));
            login.urls.push_back(SecretString("https://accounts.example.org/" + n));
            login.username = SecretString("user" + n + "@example.com");
            return ItemContent(std::move(login));
        }
        case 5: {
            CreditCard card;
            card.number = SecretString("4111 1111 1111 " + n);
            return ItemContent(std::move(card));
        }
        case 6: {
            Identity identity;
            identity.first_name = SecretString("Ana");
            identity.last_name = SecretString("Silva " + n);
            return ItemContent(std::move(identity));
        }
        case 7: {
            ApiKey key;
            key.host = SecretString(" api" + n + ".example ");
            return ItemContent(std::move(key));
        }
        case 8: {
            Wifi wifi;
            wifi.ssid = SecretString("home-" + n);
            return ItemContent(std::move(wifi));
        }
        default:
            return ItemContent(SecureNote{});
    }
}

// Index i means the same item in both vectors, so they must be filled in step.
struct Sample {
    std::vector<ItemContent> contents;
    std::vector<std::string> notes;
};

const Sample& sample() {
    // Built once, on the first call. Both benchmarks call sample() before their timed loop, which
    // keeps the building out of the measurement.
    static const Sample s = [] {
        Sample out;
        for (int i = 0; i < item_count; ++i) {
            out.contents.push_back(content_for(i));
            // Only the secure notes (i % 10 == 9) get text, and it opens with an empty line and an
            // indent.
            out.notes.push_back(i % 10 == 9 ? "\n  A note about item " + std::to_string(i) +
                                                  " that is rather long and goes past sixty "
                                                  "characters\nsecond line"
                                            : "");
        }
        return out;
    }();
    return s;
}

void BM_Subtitle(benchmark::State& state) {
    const Sample& s = sample();
    for (auto _ : state) {
        for (int i = 0; i < item_count; ++i) {
            benchmark::DoNotOptimize(item_subtitle(s.contents[i], s.notes[i]));
        }
    }
    state.SetItemsProcessed(state.iterations() * item_count);
}
BENCHMARK(BM_Subtitle);

// Reference: parsing the logins' first addresses as the subtitle does (with "https://" added
// where the address has no scheme), per item of the same list.
void BM_ParseLoginAddresses(benchmark::State& state) {
    const Sample& s = sample();
    for (auto _ : state) {
        for (const ItemContent& content : s.contents) {
            if (const Login* login = content.login()) {
                // front() needs a non-empty list, which content_for ensures for each login. The
                // view stays valid because the sample is static.
                const std::string_view url = login->urls.front().view();
                auto parsed = parse_url(url);
                // A WHATWG parse with no base fails on an address without a scheme, so those
                // logins cost two parses and a string.
                if (!parsed) {
                    parsed = parse_url("https://" + std::string(url));
                }
                benchmark::DoNotOptimize(parsed);
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * item_count);
}
BENCHMARK(BM_ParseLoginAddresses);

}  // namespace
