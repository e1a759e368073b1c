// The keep sheet's answer to a backup state change that leaves the keepers' summary as it was,
// with 200 entries (100 keepers, 100 invitations) and a row selected, beside reading the
// entries and the summary it cannot avoid (target: within 1.3x); and, offscreen, the spare-keys
// card drawn again for an unchanged status beside building the card (target: at most 0.05x).

#include <benchmark/benchmark.h>

#include <QObject>
#include <memory>
#include <optional>
#include <string>

#include "bench_offscreen.h"
#include "command/details/keep/keep_controller.h"
#include "command/spare_keys/spare_keys_panel_view.h"
#include "paired_timing.h"
#include "tests/command/details/fake_details_source.h"

namespace {

using namespace vorlamen;
using namespace vorlamen::command::details;

// Measures how cheaply two views take an update that changes nothing. The first case calls the
// keep controller with the same entries and summary again and compares that with fetching them;
// the second renders a card for an unchanged status and compares that with a render after the
// keeper's name changed. Each case also checks its premise, that the sheet follows the entries or
// that no extra card was built. context starts null and main hands it to the offscreen runner; the
// card case dereferences it.
vorlamen::framework::AppContext* context = nullptr;

backup::ItemKeepers entries_of(std::size_t count) {
    backup::ItemKeepers entries;
    // Each pass adds one keeper and one invitation, so 200 gives 100 of each and an odd count
    // loses one.
    for (std::size_t i = 0; i < count / 2; ++i) {
        vault::IdBytes id{};
        // One byte tells the keepers apart, which holds up to 256 of them; 100 are made here.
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
    // Both lambdas return copies, so each call in the baseline pays for copying what it reads.
    // They refer to locals declared before the controller, which therefore outlive it.
    services.keepers = [&entries](const vault::ItemId&) { return entries; };
    services.share_summary = [&summary](const vault::ItemId&) { return summary; };
    QObject owner;
    auto keep = std::make_shared<KeepController>(details, services, &owner);
    details.state().keep_sheet = DetailsKeepSheet{};
    keep->on_backup_state_changed();  // the sheet takes the row keys
    // Set after the first call, since row 150 exists only once the 200 keys are taken; the second
    // call must leave the selection in place.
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

void SpareKeysUnchanged(benchmark::State& state) {
    using namespace vorlamen::command;
    QWidget area;
    area.resize(800, 480);
    std::optional<SpareKeyStatus> status =
        SpareKeyStatus{1,
                       {backup::CodeKind::RecoveryCode},
                       SpareKeeper{"ana@example.com", "Ana Souza", SpareKeeper::Progress::Invited}};
    auto panel = std::make_shared<spare_keys::SpareKeysPanel>(
        status, spare_keys::SpareKeysServices{}, &area);
    auto* view = new spare_keys::SpareKeysPanelView(context->globals(), panel, &area, false);
    area.show();
    view->render(false);
    // Taken after the first render, so the initial card is not counted.
    const std::size_t builds = view->card_builds();
    bool named = true;
    bench::time_in_turns(
        state, "unchanged", [&] { view->render(false); }, "build",
        [&] {
            // Another keeper's name: the card is built again.
            named = !named;
            // The name flips on each baseline call, so it differs from the one last drawn and the
            // card cannot be reused.
            status->keeper->name = named ? "Ana Souza" : "Bo Lima";
            view->render(false);
        });
    // One build per baseline call and none per measured call: 200 iterations must add exactly 200.
    if (view->card_builds() != builds + state.iterations()) {
        state.SkipWithError("the card was built for an unchanged status");
    }
}
BENCHMARK(SpareKeysUnchanged)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(200);

}  // namespace

int main(int argc, char** argv) {
    return vorlamen::bench::run_offscreen_benchmarks(argc, argv, context);
}
