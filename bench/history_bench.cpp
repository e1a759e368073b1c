// The item history's changed fields of a 14-row login, beside what marking them cannot avoid:
// the summary rows of both items and one byte comparison per row (target: within 1.3x). The
// cost per row is reported.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "command/details/fields/summary_rows.h"
#include "command/details/history/model/history_model.h"
#include "paired_timing.h"
#include "tests/command/details/fields/fixture_items.h"

namespace {

using namespace vorlamen;
using namespace vorlamen::command::details;

vault::Item full_login(std::string_view password) {
    vault::Item item = testing::sample_login();
    vault::Login& login = *item.content.login();
    login.username = vault::SecretString("ana@example.com");
    login.password = vault::SecretString(password);
    login.urls.push_back(vault::SecretString("https://c.example/sign-in"));
    vault::SignIn sign_in;
    sign_in.provider = vault::SecretString("GitHub");
    sign_in.account = vault::SecretString("octo@example.com");
    login.sign_ins.push_back(std::move(sign_in));
    for (const char* label : {"PIN", "Branch", "Account", "Customer", "Region"}) {
        item.fields.push_back(
            {vault::SecretString(label), vault::SecretString("0042"), vault::FieldKind::Text});
    }
    return item;
}

void VersionChangedRows(benchmark::State& state) {
    const vault::Item version = full_login("old-password");
    const vault::Item current = full_login("new-password");
    const std::size_t rows = item_summary_rows(version, "").size();
    if (rows != 14) {
        state.SkipWithError(("the login gives " + std::to_string(rows) + " rows, not 14").c_str());
        return;
    }
    bench::PairedTiming timing;
    for (auto _ : state) {
        timing.measured(
            [&] { benchmark::DoNotOptimize(version_changed_rows(version, current, "")); });
        timing.baseline([&] {
            const std::vector<FieldRow> a = item_summary_rows(version, "");
            const std::vector<FieldRow> b = item_summary_rows(current, "");
            std::size_t same = 0;
            for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
                same += a[i].text == b[i].text ? 1 : 0;
            }
            benchmark::DoNotOptimize(same);
        });
        timing.next(state);
    }
    timing.report(state, "changed_rows", "two_summaries");
    if (state.iterations() > 0) {
        state.counters["us_per_row"] = timing.measured_seconds() * 1e6 /
                                       static_cast<double>(state.iterations()) /
                                       static_cast<double>(rows);
    }
}
BENCHMARK(VersionChangedRows)->UseManualTime();

}  // namespace
