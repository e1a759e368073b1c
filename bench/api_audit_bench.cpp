// Reading one 1,000-event page of a space's activity log (`read_audit_list_json`) beside
// nlohmann::json::parse of the same bytes. Target: within 3x.

#include <benchmark/benchmark.h>

#include <string>

#include <nlohmann/json.hpp>

#include "bench_check.h"
#include "bench_vault.h"
#include "sync/client/api_client.h"
#include "sync/spaces/space_audit.h"
#include "vault/base/item_id.h"

namespace {

using namespace vorlamen;
using bench::PairedTiming;

constexpr std::size_t event_count = 1000;

// A page as the server writes it, newest first, each event with an actor, a target and details.
std::string make_page() {
    const std::string actor = sync::uuid_text(vault::new_item_id().bytes());
    nlohmann::ordered_json events = nlohmann::ordered_json::array();
    // Even indexes give a role change, odd ones a rename. The seconds stay two digits, from 10 to
    // 59: i = 49 gives 12:00:59 and i = 50 starts again at 12:00:10.
    for (std::size_t i = 0; i < event_count; ++i) {
        events.push_back(
            {{"id", sync::uuid_text(vault::new_item_id().bytes())},
             {"actorId", actor},
             {"action", i % 2 == 0 ? "member.role_changed" : "group.renamed"},
             {"targetType", "user"},
             {"targetId", sync::uuid_text(vault::new_item_id().bytes())},
             {"createdAt", "2026-12-27T12:00:" + std::to_string(10 + i % 50) + "Z"},
             {"details", {{"from", "member"}, {"to", "admin"}, {"name", "Design team"}}}});
    }
    return nlohmann::ordered_json{{"events", std::move(events)}, {"next", "cursor-1000"}}.dump();
}

// The page is built once, outside the loop, so both readers get the same bytes and its generation
// is not timed. Each lambda also destroys its parsed result before it returns, so freeing the
// memory belongs to both sides.
void ReadAuditPage(benchmark::State& state) {
    const std::string page = make_page();
    PairedTiming timing;
    for (auto _ : state) {
        bool ok = false;
        timing.measured([&] {
            auto read = sync::read_audit_list_json(page);
            ok = bench::succeeded(state, read, "read_audit_list_json") &&
                 read->events.size() == event_count;
        });
        if (!ok) {
            return;
        }
        std::size_t parsed = 0;
        timing.baseline([&] { parsed = nlohmann::json::parse(page)["events"].size(); });
        // Checking the count proves that the baseline saw the full page and keeps its result in
        // use.
        if (parsed != event_count) {
            state.SkipWithError("the baseline read another page");
            return;
        }
        timing.next(state);
    }
    timing.report(state, "read", "parse");
    // Items are events, not pages: 10 iterations count as 10,000.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(event_count));
}
// Manual time, since the loop body runs the reader and the baseline; the library's own clock would
// add them together.
BENCHMARK(ReadAuditPage)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
