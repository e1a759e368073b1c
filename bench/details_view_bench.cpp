// The details page on the offscreen platform:
// - EqualRefresh: `refresh_item` giving the same rows, beside building a DetailsView and opening
//   a full login in it (target: at most 0.25x);
// - TickerStep: one second of the code row's ticker, beside that refresh (target: at most 0.05x);
// - RevealRuns: `reveal_runs` of a 64-character password beside one pass of `u_isUAlphabetic`
//   and `is_white_space` over its code points (target: within 1.5x).
#include <benchmark/benchmark.h>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <chrono>
#include <memory>
#include <string>

#include "bench_check.h"
#include "bench_offscreen.h"
#include "command/details/details_view.h"
#include "command/details/fields/revealed.h"
#include "command/details/fields/summary_rows.h"
#include "framework/testing/fake_scheduler.h"
#include "paired_timing.h"
#include "tests/command/details/fake_details_source.h"
#include "tests/command/details/fields/fixture_items.h"
#include "vault/base/unicode.h"

namespace {

using namespace vorlamen;
using namespace vorlamen::command::details;
using namespace std::chrono_literals;

framework::AppContext* context = nullptr;

// A login of user name, password, code, three sites, two custom fields, passkey, sign-in, notes.
testing::FakeVault full_login_vault() {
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
    testing::FakeVault fake;
    fake.model.rows = item_summary_rows(item, "");
    fake.model.title = vault::SecretString("Example");
    fake.model.tags = {vault::SecretString("work")};
    fake.model.access = 2;
    fake.model.account_role = 2;
    fake.has_code = true;
    fake.seconds_left = 30;
    return fake;
}

std::unique_ptr<DetailsView> open_view(testing::FakeVault& fake, framework::Scheduler& scheduler) {
    auto view = std::make_unique<DetailsView>(context->globals(), scheduler, fake.source(),
                                              DetailsHooks{}, [](const DetailsEvent&) {});
    view->resize(560, 640);
    if (!view->open_item(vault::ItemId{})) {
        return nullptr;
    }
    return view;
}

// A refresh that finds the same rows, timed in turns with opening a new view.
void BM_EqualRefresh(benchmark::State& state) {
    testing::FakeVault fake = full_login_vault();
    framework::testing::FakeScheduler scheduler;
    auto view = open_view(fake, scheduler);
    if (view == nullptr) {
        state.SkipWithError("the view did not open");
        return;
    }
    const std::vector<FieldRowWidget*> rows = view->rows();
    bench::time_in_turns(
        state, "refresh",
        [&] {
            if (!view->refresh_item()) {
                state.SkipWithError("the refresh failed");
                return false;
            }
            return true;
        },
        "open", [&] { benchmark::DoNotOptimize(open_view(fake, scheduler)); });
    // The rows were updated in place, never rebuilt.
    if (view->rows() != rows) {
        state.SkipWithError("the refresh rebuilt the rows");
    }
}
BENCHMARK(BM_EqualRefresh)->UseManualTime();

// One second of the code row's ticker, timed in turns with a refresh of equal rows.
void BM_TickerStep(benchmark::State& state) {
    testing::FakeVault fake = full_login_vault();
    framework::testing::FakeScheduler scheduler;
    auto view = open_view(fake, scheduler);
    if (view == nullptr) {
        state.SkipWithError("the view did not open");
        return;
    }
    const std::size_t before = view->code_repaints();
    bench::time_in_turns(
        state, "tick", [&] { scheduler.advance(1s); }, "refresh",
        [&] { benchmark::DoNotOptimize(view->refresh_item()); });
    if (view->code_repaints() == before) {
        state.SkipWithError("the ticker repainted nothing");
    }
}
BENCHMARK(BM_TickerStep)->UseManualTime();

void BM_RevealRuns(benchmark::State& state) {
    const std::string password =
        "Tr0ub4dor&3-horse-staple!9 \u00e9l\u00e8ve_42?*correct#Battery/7x";
    std::string value = password;
    while (value.size() < 64) {
        value += "a1!";
    }
    bench::PairedTiming timing;
    for (auto _ : state) {
        timing.measured([&] { benchmark::DoNotOptimize(reveal_runs(value)); });
        timing.baseline([&] {
            int classes = 0;
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(value.data());
            const auto length = static_cast<std::int32_t>(value.size());
            for (std::int32_t at = 0; at < length;) {
                UChar32 c = 0;
                U8_NEXT(bytes, at, length, c);
                classes += u_isUAlphabetic(c) ? 1 : 0;
                classes += vault::is_white_space(static_cast<char32_t>(c)) ? 2 : 0;
            }
            benchmark::DoNotOptimize(classes);
        });
        timing.next(state);
    }
    timing.report(state, "runs", "class_pass");
}
BENCHMARK(BM_RevealRuns)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    return vorlamen::bench::run_offscreen_benchmarks(argc, argv, context);
}
