// The details page's summary rows of a full login (user name, password, a code, three sites, two
// custom fields, a passkey, a sign-in and notes), beside what building them cannot avoid: one deep
// copy of the item and one translated label per row (target: within 1.5x). The rows per call and
// the cost per row are reported.

#include <benchmark/benchmark.h>

#include <string>

#include "base/i18n/translate.h"
#include "bench_check.h"
#include "command/details/fields/field_values.h"
#include "command/details/fields/summary_rows.h"
#include "paired_timing.h"
#include "tests/command/details/fields/fixture_items.h"

namespace {

using namespace vorlamen;
using namespace vorlamen::command::details;

vault::Item full_login() {
    vault::Item item = testing::sample_login();
    vault::Login& login = *item.content.login();
    login.username = vault::SecretString("ana@example.com");
    login.urls.push_back(vault::SecretString("https://c.example/sign-in"));
    vault::SignIn sign_in;
    sign_in.provider = vault::SecretString("GitHub");
    sign_in.account = vault::SecretString("octo@example.com");
    login.sign_ins.push_back(std::move(sign_in));
    item.fields.push_back(
        {vault::SecretString("PIN"), vault::SecretString("4921"), vault::FieldKind::Concealed});
    item.fields.push_back(
        {vault::SecretString("Branch"), vault::SecretString("0042"), vault::FieldKind::Text});
    return item;
}

void BM_SummaryRows(benchmark::State& state) {
    const vault::Item item = full_login();
    const std::size_t rows = item_summary_rows(item, "").size();
    if (rows < 11) {
        state.SkipWithError("the login gives too few rows");
        return;
    }
    std::vector<DetailField> fields;
    for (const FieldRow& row : item_summary_rows(item, "")) {
        fields.push_back(row.field);
    }
    bench::PairedTiming timing;
    for (auto _ : state) {
        timing.measured([&] { benchmark::DoNotOptimize(item_summary_rows(item, "")); });
        timing.baseline([&] {
            vault::Item copy = item;
            benchmark::DoNotOptimize(copy);
            // `field_label` is one table lookup per field.
            for (const DetailField field : fields) {
                benchmark::DoNotOptimize(field_label(field));
            }
        });
        timing.next(state);
    }
    timing.report(state, "rows", "copy_and_labels");
    state.counters["rows_per_call"] = static_cast<double>(rows);
    if (state.iterations() > 0) {
        state.counters["us_per_row"] = timing.measured_seconds() * 1e6 /
                                       static_cast<double>(state.iterations()) /
                                       static_cast<double>(rows);
    }
}
BENCHMARK(BM_SummaryRows)->UseManualTime();

}  // namespace
