// The keep sheet's answer to a backup state change that leaves the keepers' summary as it was,
// with 200 entries (100 keepers, 100 invitations) and a row selected, beside reading the
// entries and the summary it cannot avoid (target: within 1.3x).

#include <benchmark/benchmark.h>

#include <QObject>
#include <memory>
#include <optional>
#include <string>

#include "command/details/keep/keep_controller.h"
#include "paired_timing.h"
#include "tests/command/details/fake_details_source.h"

namespace {

using namespace vorlamen;
using namespace vorlamen::command::details;

backup::ItemKeepers entries_of(std::size_t count) {
    backup::ItemKeepers entries;
    for (std::size_t i = 0; i < count / 2; ++i) {
        vault::IdBytes id{};
        id[0] = static_cast<std::uint8_t>(i);
        entries.keepers.push_back(
            {"keeper" + std::to_string(i) + "@example.org", "Keeper " + std::to_string(i), id});
        sync::VerifiedBackupInvitation invitation;
        invitation.email = "invited" + std::to_string(i) + "@example.org";
        entries.invitations.push_back(std::move(invitation));
    }
    return entries;
}

void BackupStateUnchanged(benchmark::State& state) {
    testing::FakeVault vault;
    vault.model = testing::login_model();
    vault.model.account_role = 0;
    vault.model.keep_hint = 1;
    DetailsController details(vault.source(), DetailsHooks{}, [](const DetailsEvent&) {});
    if (!details.open(vault::ItemId{})) {
        state.SkipWithError("the page does not open");
        return;
    }
    const backup::ItemKeepers entries = entries_of(200);
    ShareSummary summary;
    summary.keepers_text = "With 100 people.";
    details.state().share_summary = summary;
    KeepServices services;
    services.keepers = [&entries](const vault::ItemId&) { return entries; };
    services.share_summary = [&summary](const vault::ItemId&) { return summary; };
    QObject owner;
    auto keep = std::make_shared<KeepController>(details, services, &owner);
    details.state().keep_sheet = DetailsKeepSheet{};
    keep->on_backup_state_changed();  // the sheet takes the row keys
    details.state().keep_sheet->target = 150;
    keep->on_backup_state_changed();
    if (details.state().keep_sheet->row_keys.size() != 200 ||
        details.state().keep_sheet->target != 150u) {
        state.SkipWithError("the sheet does not follow the entries");
        return;
    }
    bench::PairedTiming timing;
    for (auto _ : state) {
        timing.measured([&] { keep->on_backup_state_changed(); });
        timing.baseline([&] {
            benchmark::DoNotOptimize(services.keepers(vault::ItemId{}));
            benchmark::DoNotOptimize(services.share_summary(vault::ItemId{}));
        });
        timing.next(state);
    }
    timing.report(state, "unchanged", "entries_and_summary");
}
BENCHMARK(BackupStateUnchanged)->UseManualTime();

}  // namespace
