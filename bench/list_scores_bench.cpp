// The list's scores over 100,000 entries (5,000 with a use history), each beside a plain loop
// over fields extracted beforehand that computes the same scores:
// - Suggestions: the home list's top five for a page (target: at most 1.5x of the plain loop of
//   domain and host comparisons, title `find`, an `unordered_map` of uses and a partial sort);
// - CodeLinkScores: scoring 70,000 logins for a code link and sorting them (target: at most 1.5x
//   of the same kind of loop with a stable sort).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench_vault.h"
#include "command/entries/relevance.h"
#include "command/entries/reload.h"
#include "command/entries/testing/plain_entries.h"
#include "command/list_math/site_scores.h"

namespace {

using namespace vorlamen;
using namespace vorlamen::command;

// A fixed clock in milliseconds, so use ages and update times come out the same on each run. `day`
// is in the same unit: 24 * 60 * 60 * 1000.
constexpr std::int64_t now = 1'750'000'000'000;
constexpr std::int64_t day = 86'400'000;

struct Fixture {
    std::shared_ptr<const EntryList> list;
    sync::UsageCounters usage;
    Fixture() {
        std::vector<testing::PlainEntry> plain;
        plain.reserve(100'000);
        for (int i = 0; i < 100'000; ++i) {
            // Multiples of 97 get a "Shop" title, so title matches are sparse. The second argument
            // splits the entries by last digit: 0 to 6 give kind 0, 7 to 9 give kind 1, which is
            // where the 70,000 logins come from.
            testing::PlainEntry entry = testing::plain_entry(
                (i % 97 == 0 ? "Shop " : "Site ") + std::to_string(i), i % 10 < 7 ? 0 : 1);
            entry.username = i % 3 == 0 ? "ana" : "user" + std::to_string(i);
            entry.urls = {"https://" + std::string(i % 89 == 0 ? "login.shop" : "site") +
                          std::to_string(i % 1000) + ".co.uk/"};
            // Each entry is one millisecond older than the one before, so no two share an update
            // time and ordering by it leaves no ties.
            entry.fields.updated_at = now - i;
            plain.push_back(std::move(entry));
        }
        list = testing::entry_list_of(plain);
        // Every 20th entry gets a use history, 5,000 in all. The id is read back from the built
        // list, so the usage keys match the ids the scores will look up.
        for (int i = 0; i < 100'000; i += 20) {
            vault::IdBytes id{};
            std::copy((*list)[i].id.bytes().begin(), (*list)[i].id.bytes().end(), id.begin());
            // Two times in the past, spread by the index. For i = 20 they are two days ago (20 %
            // 9) and twenty days ago (20 % 40).
            usage[id] = {now - (i % 9) * day, now - (i % 40) * day};
        }
    }
};

const Fixture& fixture() {
    // Built on the first call and then shared by both benchmarks. Callers take the reference
    // before their timed loop, so building 100,000 entries stays out of the timings.
    static const Fixture shared;
    return shared;
}

void BM_Suggestions(benchmark::State& state) {
    const Fixture& f = fixture();
    RelevanceInput input;
    input.foreground_page = vault::parse_url("https://mail.shop.co.uk/").value();
    // The fixture is const, so this copies the counters, and moving `input` below leaves the
    // shared ones intact.
    input.usage = f.usage;
    input.now = now;
    const SiteRelevance relevance(std::move(input));
    // The plain loop's fields, extracted once.
    struct Plain {
        std::string host;
        std::string title;
        std::uint64_t use;
        std::int64_t updated;
    };
    std::vector<Plain> plain;
    std::unordered_map<std::string, std::uint64_t> uses;
    for (const ListEntry& entry : f.list->entries()) {
        // One element per entry in list order, so an index into `plain` is also the entry's
        // position in the list. An entry without a URL passes an empty string to `site_host`.
        plain.push_back({site_host(entry.urls.empty() ? "" : entry.urls[0]),
                         std::string(entry.folded_title()), 0, entry.updated_at});
    }
    bench::PairedTiming timing;
    std::vector<std::uint32_t> out;
    for (auto _ : state) {
        timing.measured([&] {
            out.clear();
            relevance.suggestions(*f.list, 5, out);
            benchmark::DoNotOptimize(out.data());
        });
        timing.baseline([&] {
            struct Scored {
                int score;
                std::uint64_t use;
                std::int64_t updated;
                std::uint32_t index;
            };
            std::vector<Scored> scored;
            scored.reserve(plain.size());
            for (std::uint32_t i = 0; i < plain.size(); ++i) {
                const Plain& p = plain[i];
                const bool same = p.host.ends_with("shop.co.uk");
                // Lower is better here: a host match gives 0, "shop" in the folded title gives 1,
                // anything else 2. The comparator below sorts this score upwards.
                const int score = same ? 0 : p.title.find("shop") != std::string::npos ? 1 : 2;
                const auto use = uses.find(p.title);
                scored.push_back({score, use == uses.end() ? 0 : use->second, p.updated, i});
            }
            // Sorts only the first five places and leaves the rest in no particular order. It
            // needs at least five elements, which the fixture provides. `use` and `updated` are
            // swapped between the two sides so that larger values come first: with equal score and
            // use, an update at now - 1 precedes one at now - 2.
            std::partial_sort(scored.begin(), scored.begin() + 5, scored.end(),
                              [](const Scored& a, const Scored& b) {
                                  return std::tie(a.score, b.use, b.updated, a.index) <
                                         std::tie(b.score, a.use, a.updated, b.index);
                              });
            benchmark::DoNotOptimize(scored.data());
        });
        timing.next(state);
    }
    timing.report(state, "suggestions", "plain_loop");
}
// With manual time the library takes each iteration's time from what the code hands it, not from
// the clock around the loop body, which holds both turns.
BENCHMARK(BM_Suggestions)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CodeLinkScores(benchmark::State& state) {
    const Fixture& f = fixture();
    const SiteRelevance relevance(RelevanceInput{});
    const CodeLinkWaiting link{vault::SecretString("Shop"), vault::SecretString("ana@example.com")};
    // Positions in the whole list, not among the logins, because `code_link_score_at` is given the
    // list and an index into it.
    std::vector<std::uint32_t> logins;
    for (std::uint32_t i = 0; i < f.list->size(); ++i) {
        if ((*f.list)[i].kind == 0) {
            logins.push_back(i);
        }
    }
    struct Plain {
        std::string user;
        std::string host;
        std::string title;
    };
    // Normalised before the loop, so the baseline pays only for comparing and sorting. It follows
    // the order of `logins`.
    std::vector<Plain> plain;
    for (const std::uint32_t i : logins) {
        const ListEntry& entry = (*f.list)[i];
        plain.push_back({std::string(entry.username),
                         alnum_lower(code_link_host(entry.urls.empty() ? "" : entry.urls[0])),
                         alnum_lower(entry.title)});
    }
    bench::PairedTiming timing;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> scored;
    for (auto _ : state) {
        timing.measured([&] {
            scored.clear();
            for (const std::uint32_t i : logins) {
                scored.emplace_back(relevance.code_link_score_at(*f.list, i, link), i);
            }
            // Compares the score alone, highest first. Pairs go in by ascending index, and the
            // stable sort keeps that order among equal scores.
            std::stable_sort(scored.begin(), scored.end(),
                             [](const auto& a, const auto& b) { return a.first > b.first; });
            benchmark::DoNotOptimize(scored.data());
        });
        timing.baseline([&] {
            std::vector<std::pair<int, std::uint32_t>> plain_scored;
            plain_scored.reserve(plain.size());
            for (std::uint32_t i = 0; i < plain.size(); ++i) {
                const bool names = plain[i].user == "ana";
                const bool site = plain[i].host.find("shop") != std::string::npos;
                // User and site together outrank the user alone, then the site alone, then the
                // title. Entry 534 has user "ana" and a "login.shop534" host, so it gets 4; entry
                // 3 has only the user and gets 3; entry 445 has only the host and gets 2; entry
                // 194 has only its "Shop 194" title and gets 1.
                const int score = names && site                                      ? 4
                                  : names                                            ? 3
                                  : site                                             ? 2
                                  : plain[i].title.find("shop") != std::string::npos ? 1
                                                                                     : 0;
                // Here `i` is a position in `plain`, that is, among the logins, unlike the list
                // index stored by the measured half.
                plain_scored.emplace_back(score, i);
            }
            std::stable_sort(plain_scored.begin(), plain_scored.end(),
                             [](const auto& a, const auto& b) { return a.first > b.first; });
            benchmark::DoNotOptimize(plain_scored.data());
        });
        timing.next(state);
    }
    state.counters["logins"] = static_cast<double>(logins.size());
    timing.report(state, "code_link", "plain_loop");
}
BENCHMARK(BM_CodeLinkScores)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
