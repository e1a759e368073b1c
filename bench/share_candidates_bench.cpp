// All the share suggestions for a 3-character typed text over 1,000 group labels (accented
// Latin, Greek and CJK), beside ICU doing the same search its plainest way: each label turned
// into UTF-16 and lowered whole by u_strToLower, the typed text lowered once, then a find.
// Target: within 2x.

#include <benchmark/benchmark.h>
#include <unicode/ustring.h>

#include <string>
#include <string_view>
#include <vector>

#include "account/share_candidates/share_candidates.h"
#include "bench_vault.h"

namespace {

using namespace vorlamen::account::sharing;
using vorlamen::bench::PairedTiming;

constexpr std::size_t label_count = 1000;
// Matches one label in three (the Greek ones), at their start.
constexpr std::string_view typed = "ΟΜΆ";

std::vector<ShareCandidate> group_labels() {
    const char* const stems[] = {"Équipe Nord Été", "Ομάδα Σχεδίου", "设计团队 北京"};
    std::vector<ShareCandidate> groups;
    for (std::size_t i = 0; i < label_count; ++i) {
        const std::string name = std::string(stems[i % 3]) + " " + std::to_string(i);
        groups.push_back({name, {RecipientKind::Group, name, ""}});
    }
    return groups;
}

std::u16string icu_lower(std::string_view text) {
    std::u16string wide(text.size() + 1, u'\0');
    std::int32_t wide_length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8(wide.data(), static_cast<std::int32_t>(wide.size()), &wide_length, text.data(),
                  static_cast<std::int32_t>(text.size()), &status);
    std::u16string lowered(static_cast<std::size_t>(wide_length) * 3 + 1, u'\0');
    const std::int32_t length =
        u_strToLower(lowered.data(), static_cast<std::int32_t>(lowered.size()), wide.data(),
                     wide_length, "", &status);
    lowered.resize(U_SUCCESS(status) ? static_cast<std::size_t>(length) : 0);
    return lowered;
}

void ShareCandidates(benchmark::State& state) {
    const std::vector<ShareCandidate> groups = group_labels();
    const std::vector<std::string> chosen = {"group:nobody"};
    PairedTiming timing;
    for (auto _ : state) {
        std::size_t offered = 0;
        timing.measured([&] {
            const auto found = new_recipients(nullptr, groups, chosen, typed);
            offered = found.size();
            benchmark::DoNotOptimize(found);
        });
        std::size_t matched = 0;
        timing.baseline([&] {
            const std::u16string query = icu_lower(typed);
            for (const ShareCandidate& group : groups) {
                matched += icu_lower(group.label).find(query) != std::u16string::npos;
            }
        });
        if (offered != (label_count + 1) / 3 || matched != offered) {
            state.SkipWithError("the two sides found different labels");
            return;
        }
        timing.next(state);
    }
    timing.report(state, "next_new_recipient", "IcuLowerAndFind");
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(label_count));
}
BENCHMARK(ShareCandidates)->Unit(benchmark::kMicrosecond)->UseManualTime();

}  // namespace
