// The share panel, each case timed in turns beside its baseline:
//   ApplyShareAnswer: the share list of 1,000 people and 100 groups, with 100 stored groups,
//     beside putting the same 1,200 keys, lower-cased, into an unordered_map. Within 1.3x.
//   Suggestions1000: the panel's suggestions for a 3-character text over 1,000 group labels,
//     beside the candidate walk over the same candidates. Within 1.2x.
//   HighlightMove and UnchangedHover (offscreen, 200 grantee rows): moving the highlight, and a
//     hover on the row already highlighted, beside opening the panel. At most 0.05x and 0.01x.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/i18n/translate.h"
#include "bench_offscreen.h"
#include "command/details/share/share_panel.h"
#include "command/details/share_view.h"
#include "paired_timing.h"

namespace {

using namespace vorlamen;
using namespace vorlamen::command::details;

// Null until the offscreen runner that main hands it to has set it up. Page dereferences it
// without a check, so a Page may only be built inside a running benchmark, not at static
// initialisation.
vorlamen::framework::AppContext* context = nullptr;

// Writes n into the first eight bytes, lowest byte first, and leaves the rest zero, so different
// numbers give different ids: 10'000 is 0x2710 and starts 0x10, 0x27.
vault::IdBytes id_of(std::size_t n) {
    vault::IdBytes id{};
    for (std::size_t i = 0; i < 8; ++i) {
        id[i] = static_cast<std::uint8_t>(n >> (8 * i));
    }
    return id;
}

// Ids come from separate ranges: 1 for the owner, 10'000 up for groups, 20'000 up for people. They
// stay distinct as long as there are no more than 10'000 groups. The emails hold capitals so that
// lower-casing has something to change.
sync::ItemAccess access_of(std::size_t people, std::size_t groups) {
    sync::ItemAccess access;
    access.owner_space = id_of(1);
    for (std::size_t i = 0; i < groups; ++i) {
        access.groups.push_back(
            {"Grupo Équipe " + std::to_string(i), id_of(10'000 + i), vault::ItemPermission::View});
    }
    for (std::size_t i = 0; i < people; ++i) {
        sync::AccessPerson p;
        p.email = "Person." + std::to_string(i) + "@Example.org";
        p.user_id = id_of(20'000 + i);
        access.people.push_back(std::move(p));
    }
    return access;
}

// The names differ from the "Grupo Équipe" ones of access_of and the ids start at 30'000, so no
// stored group coincides with a group of the answer.
SpaceGroups stored_groups(std::size_t count) {
    SpaceGroups space;
    space.name = "Team";
    space.key_ring_loaded = true;
    for (std::size_t i = 0; i < count; ++i) {
        space.groups.push_back({"Ομάδα Σχεδίου " + std::to_string(i), id_of(30'000 + i), 0});
    }
    return space;
}

// The baseline's keys are put together before the timing starts, so its turns pay for
// lower-casing, hashing and inserting, not for joining strings.
void ApplyShareAnswer(benchmark::State& state) {
    const sync::ItemAccess answer = access_of(1000, 100);
    const std::optional<SpaceGroups> space = stored_groups(100);
    std::vector<std::string> keys;
    for (const auto& group : space->groups) {
        keys.push_back("group:" + group.name);
    }
    for (const auto& group : answer.groups) {
        keys.push_back("group:" + group.name);
    }
    for (const auto& person : answer.people) {
        keys.push_back("person:" + person.email);
    }
    ShareNames names;
    std::size_t rows = 0;
    std::size_t stored = 0;
    bench::time_in_turns(
        state, "apply_share_answer",
        [&] {
            const ShareAccess access = build_share_access(answer, space, names);
            rows = access.grantees.size();
            benchmark::DoNotOptimize(access);
        },
        "LowerCasedMap",
        [&] {
            // Built afresh each turn and without a reserve, so the growth of the table is part of
            // the baseline's time.
            std::unordered_map<std::string, vault::IdBytes> map;
            for (std::size_t i = 0; i < keys.size(); ++i) {
                map.insert_or_assign(account::sharing::share_lower_case(keys[i]), id_of(i));
            }
            stored = map.size();
            benchmark::DoNotOptimize(map);
        });
    // Checks the counts left by the last turn. The rows are the answer's 1,000 people and 100
    // groups; the 100 stored groups add none. The map holds those 1,100 keys plus the 100 stored
    // ones, and would come out smaller if two keys became equal once lower-cased.
    if (rows != 1100 || stored != 1200) {
        state.SkipWithError("the two sides built different lists");
    }
    state.SetItemsProcessed(state.iterations() * 1200);
}
BENCHMARK(ApplyShareAnswer)->Unit(benchmark::kMicrosecond)->UseManualTime();

// With no people or groups in the answer, the groups on offer come from the space alone. The Greek
// stem falls on i % 3 == 1, that is 1, 4, up to 997, so 333 of the 1,000 labels start with the
// typed text once case is ignored.
void Suggestions1000(benchmark::State& state) {
    sync::ItemAccess answer = access_of(0, 0);
    ShareNames names;
    const char* const stems[] = {"Équipe Nord Été", "Ομάδα Σχεδίου", "设计团队 北京"};
    SpaceGroups space;
    space.name = "Team";
    for (std::size_t i = 0; i < 1000; ++i) {
        space.groups.push_back(
            {std::string(stems[i % 3]) + " " + std::to_string(i), id_of(40'000 + i), 0});
    }
    const ShareAccess access = build_share_access(answer, space, names);
    DetailsShareSheet sheet;
    std::vector<account::sharing::ShareCandidate> candidates;
    // Taken from the built access rather than from the space, so both sides walk the groups that
    // current_share_suggestions is given.
    for (const auto& group : access.groups) {
        candidates.push_back(
            {group.name,
             {account::sharing::RecipientKind::Group, group.name, id_reference(group.id)}});
    }
    const std::vector<std::string> chosen;
    std::size_t offered = 0;
    std::size_t walked = 0;
    bench::time_in_turns(
        state, "current_share_suggestions",
        [&] {
            const auto list = current_share_suggestions(&sheet, &access, "ΟΜΆ", "Everyone");
            offered = list.size();
            benchmark::DoNotOptimize(list);
        },
        "new_recipients",
        [&] {
            const auto found = account::sharing::new_recipients(nullptr, candidates, chosen, "ΟΜΆ");
            walked = found.size();
            benchmark::DoNotOptimize(found);
        });
    // Equal counts alone would also pass if neither side found anything, hence the test for zero.
    if (offered != walked || offered == 0) {
        state.SkipWithError("the two sides offered different groups");
    }
}
BENCHMARK(Suggestions1000)->Unit(benchmark::kMicrosecond)->UseManualTime();

// A page with its sharing over 200 grantees, the panel open.
struct Page {
    // The sharing is installed on the view before the item is opened, and open() comes last
    // because it needs the controller. The answer is ready by then, since member initialisers run
    // before this body.
    Page() {
        DetailsSource source;
        // Gives the same model for whichever item is asked for, so no vault is needed.
        source.build_model = [](const vault::ItemId&, const std::optional<HeldFor>&)
            -> std::expected<DetailsModel, std::pair<ReadFailure, std::string>> {
            DetailsModel model;
            model.title = vault::SecretString("Bank");
            model.access = 2;
            model.account_role = 2;
            return model;
        };
        view = std::make_unique<DetailsView>(context->globals(), context->scheduler(),
                                             std::move(source), DetailsHooks{},
                                             [](const DetailsEvent&) {});
        ShareServices services;
        // Loading is refused here; open() passes the answer to the controller itself.
        services.can_load = [] { return false; };
        sharing = install_sharing(*view, context->globals(), std::move(services), nullptr);
        view->resize(560, 900);
        view->show();
        (void)view->open_item(vault::ItemId{});
        open();
    }
    // Leaves the panel freshly opened whatever its state was. A panel already open is toggled shut
    // first, as a single toggle would close it and the baseline would then time a closing.
    void open() {
        if (view->controller().state().share_sheet) {
            sharing.controller->toggle_share_sheet();
        }
        sharing.controller->toggle_share_sheet();
        sharing.controller->apply_share_answer(answer);
        view->render();
    }
    sync::ItemAccess answer = access_of(200, 0);
    std::unique_ptr<DetailsView> view;
    // Declared after the view it is installed on, so it is destroyed first.
    PageSharing sharing;
};

// Both sides share one Page, so a move acts on the panel that the baseline last reopened.
void HighlightMove(benchmark::State& state) {
    Page page;
    bench::time_in_turns(
        state, "move_share_selection", [&] { page.sharing.controller->move_share_selection(+1); },
        "OpenPanel", [&] { page.open(); });
}
// A fixed count of turns: the measured side is far shorter than the baseline it alternates with.
BENCHMARK(HighlightMove)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(60);

// The hover before the timing puts the highlight on row 3, so that even the first measured hover
// finds it there.
void UnchangedHover(benchmark::State& state) {
    Page page;
    page.sharing.controller->hover_share_row(3);
    bench::time_in_turns(
        state, "hover_share_row", [&] { page.sharing.controller->hover_share_row(3); }, "OpenPanel",
        [&] {
            // Reopening makes a new sheet, so row 3 is hovered again to keep the next measured
            // call an unchanged one. That extra hover counts towards the baseline.
            page.open();
            page.sharing.controller->hover_share_row(3);
        });
}
BENCHMARK(UnchangedHover)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(60);

}  // namespace

// A main of its own, because the pages need an application context before the benchmarks run.
int main(int argc, char** argv) {
    return vorlamen::bench::run_offscreen_benchmarks(argc, argv, context);
}
