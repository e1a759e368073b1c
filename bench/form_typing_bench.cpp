// One keystroke of the item form's typing rules beside the least work the same answer needs:
// the country search against folding the query and scanning pre-folded names, the e-mail
// suggestions against lowering the query and a prefix scan, and a field change against the bare
// formatter of that field. Each pair is timed in turns and reports its ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <tuple>
#include <vector>

#include "command/form/model/country_table.h"
#include "command/form/model/email_suggestions.h"
#include "command/form/model/typed_replacement.h"
#include "paired_timing.h"
#include "vault/base/search_fold.h"
#include "vault/base/unicode.h"
#include "vault/model/phone.h"

namespace {

using namespace vorlamen;
using command::form::CountryNameLanguage;

// The language is used twice, for our search and for the folded names the baseline scans, so both
// sides work on the same list. The query is a view and must point at storage that outlives the
// run, as the string literals below do.
struct Search {
    std::string_view query;
    CountryNameLanguage language;
};
// The benchmark's range argument is the index into this array. A new entry also needs a wider
// DenseRange at the registration, and a removed one a narrower range, or the last index reads past
// the end.
constexpr Search searches[] = {{"bra", CountryNameLanguage::English},
                               {"5", CountryNameLanguage::English},
                               {"bra", CountryNameLanguage::Portuguese},
                               {"5", CountryNameLanguage::Portuguese}};

// The names folded once, as the rows keep them; only the query is folded per keystroke.
void BM_CountryRowsKeystroke(benchmark::State& state) {
    const Search& search = searches[state.range(0)];
    const auto names = command::form::folded_country_names(search.language);
    std::vector<std::size_t> kept;
    bench::time_in_turns(
        state, "rows",
        [&] {
            benchmark::DoNotOptimize(
                command::form::phone_country_rows(search.query, search.language));
        },
        "fold_find_sort",
        [&] {
            const auto t = vault::fold_for_search(search.query);
            // Clearing keeps the capacity, so once the vector has grown in the first turn the
            // baseline no longer pays for allocating it.
            kept.clear();
            for (std::size_t i = 0; i < names.size(); ++i) {
                if (names[i].find(t.view()) != std::string::npos) {
                    kept.push_back(i);
                }
            }
            std::ranges::stable_sort(kept, [&](std::size_t a, std::size_t b) {
                const bool a_start = names[a].starts_with(t.view());
                const bool b_start = names[b].starts_with(t.view());
                // False sorts before true, so the negated flag puts names that begin with the
                // query ahead of names that only contain it. For "bra", brazil gives (false, ...)
                // and gibraltar (true, ...), so brazil comes first. Ties go by name, then by
                // index, which makes every key distinct.
                return std::tuple(!a_start, std::string_view(names[a]), a) <
                       std::tuple(!b_start, std::string_view(names[b]), b);
            });
            benchmark::DoNotOptimize(kept.data());
        });
}
// Both ends of the range are included, giving indexes 0 to 3. Manual time is needed because one
// iteration runs both sides, so its wall time would cover the pair.
BENCHMARK(BM_CountryRowsKeystroke)->DenseRange(0, 3)->UseManualTime();

// An empty query filters nothing out, so the least work left is ordering all the names and looking
// up one calling code for each table entry.
void BM_CountryRowsEmpty(benchmark::State& state) {
    const auto names = command::form::folded_country_names(CountryNameLanguage::English);
    const auto table = command::form::country_table();
    using Prepared = std::tuple<int, std::string_view, std::size_t>;
    // The tuples hold views into names, which therefore has to stay alive and unchanged while the
    // turns run.
    std::vector<Prepared> prepared;
    bench::time_in_turns(
        state, "rows",
        [&] {
            benchmark::DoNotOptimize(
                command::form::phone_country_rows("", CountryNameLanguage::English));
        },
        "sort_and_codes",
        [&] {
            prepared.clear();
            for (std::size_t i = 0; i < names.size(); ++i) {
                // The leading 1 is the same in every tuple, so the comparison always falls through
                // to the name and then to the index.
                prepared.emplace_back(1, names[i], i);
            }
            std::ranges::stable_sort(prepared);
            for (const auto& entry : table) {
                benchmark::DoNotOptimize(vault::country_calling_code_of(entry.code));
            }
            benchmark::DoNotOptimize(prepared.data());
        });
}
BENCHMARK(BM_CountryRowsEmpty)->UseManualTime();

void BM_MatchingEmails10k(benchmark::State& state) {
    std::vector<command::form::KnownEmail> entries;
    for (int i = 0; i < 10'000; ++i) {
        entries.push_back({vault::SecretString("User" + std::to_string(i) + "@Example.com"), 1});
    }
    // Built before the timing starts, so neither side is charged for constructing the list. The
    // baseline reads its lowered addresses and lowers only the query.
    const command::form::KnownEmails known(std::move(entries));
    const std::string_view query = "zeq";
    bench::time_in_turns(
        state, "matching",
        [&] { benchmark::DoNotOptimize(command::form::matching_emails(known, query)); },
        "lower_and_scan",
        [&] {
            const auto q = vault::to_lower_case(query);
            std::size_t found = 0;
            for (const auto& address : known.lowered()) {
                found += address.view().starts_with(q.view()) ? 1 : 0;
            }
            benchmark::DoNotOptimize(found);
        });
}
BENCHMARK(BM_MatchingEmails10k)->UseManualTime();

// Argument 0 types into the cardholder name and 1 into the phone number. The field, the text and
// the baseline's formatter all follow from this one flag and must agree.
void BM_FieldChangeKeystroke(benchmark::State& state) {
    const bool phone = state.range(0) == 1;
    const std::string name = "jane maria da silva santos oliveira ßxyz";  // 40 characters
    const std::string_view number = "+55 11 98765-432";
    // The text is borrowed from name or from a literal, so name must not change during the run.
    // Its size counts bytes: ß takes two in UTF-8, so the 40-character name passes 41 as the
    // position.
    const std::string_view text = phone ? number : std::string_view(name);
    const auto field = phone ? vault::FieldId::Phone : vault::FieldId::CardholderName;
    (void)vault::format_phone_input(number, "BR");  // metadata and patterns loaded once
    bench::time_in_turns(
        state, "typed_replacement",
        [&] {
            benchmark::DoNotOptimize(
                command::form::typed_replacement(field, text, text.size(), "BR", ""));
        },
        "formatter",
        [&] {
            if (phone) {
                // The region is taken from the number itself where one is found, with BR as the
                // fallback. The optional is kept in a local because the view passed to the
                // formatter points into it.
                const auto region = vault::phone_region_of(text, "BR");
                benchmark::DoNotOptimize(
                    vault::format_phone_input(text, region ? std::string_view(*region) : "BR"));
            } else {
                benchmark::DoNotOptimize(vault::to_upper_case(text));
            }
        });
}
BENCHMARK(BM_FieldChangeKeystroke)->Arg(0)->Arg(1)->UseManualTime();

}  // namespace
