// The Activity tab's sentences, built as the tab builds them: one call for the page, which
// indexes the space's people and groups itself. ActivitySentences500: the sentences of a
// 500-event page (every kind, 50 members, 10 groups, the vault locked) and their day cards,
// beside the same 500 English sentences joined from names resolved beforehand
// (BareSentenceFormat500). Target: within 1.5x. ActivityItemTitles: the rebuild of 500 item
// events naming 20 items in an open vault, beside 20 bare reads of those items and their
// titles. Target: within 1.2x, which holds only when each item is read once per rebuild.

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench_check.h"
#include "bench_vault.h"
#include "settings/space/activity_log.h"
#include "settings/space/activity_sentences.h"
#include "sync/client/api_client.h"
#include "sync/records/shared_vault.h"
#include "vault/base/item_id.h"
#include "vault/model/display_text.h"
#include "vault/store/items.h"

namespace {

using namespace vorlamen;
using namespace vorlamen::settings::space;
using bench::PairedTiming;

// Builds a fixed space and a page of audit events, then times the sentence code over them against
// cheaper work on the same data. Ids of people and groups are computed from small numbers, so the
// ids in an event match the members and groups make_space created under the same numbers. Each
// iteration runs the measured turn, then the baseline turn, and checks that both produced
// something before timing.next.
constexpr std::size_t event_count = 500;

// Byte 0 separates the kinds of id and the last two bytes hold n, high byte first: id_of(300, 9)
// ends in 1, 44. Kind 1 is used for people, 2 for groups, 3 for the item named when none are given
// and 9 for events.
vault::IdBytes id_of(std::uint16_t n, std::uint8_t kind) {
    vault::IdBytes id{};
    id[0] = kind;
    id[14] = static_cast<std::uint8_t>(n >> 8);
    id[15] = static_cast<std::uint8_t>(n);
    return id;
}

LoadedSpace make_space() {
    LoadedSpace space;
    space.name = "Acme";
    for (std::uint16_t i = 0; i < 50; ++i) {
        SpaceMember member;
        member.user_id = id_of(i, 1);
        member.email = "person" + std::to_string(i) + "@example.com";
        // Members 0, 3, 6 and so on to 48 get no name, 17 of the 50, so the page also covers
        // people known only by their email.
        if (i % 3 != 0) {
            member.name = "Person " + std::to_string(i);
        }
        space.members.push_back(member);
    }
    for (std::uint16_t i = 0; i < 10; ++i) {
        space.groups.push_back(
            {.name = "Group " + std::to_string(i), .member_ids = {}, .group_id = id_of(i, 2)});
    }
    return space;
}

// make_events walks this table by index, so its order and length decide the mix. 500 events are 15
// full rounds and the first 20 entries once more; the item kinds sit at 13 to 21, which makes 142
// item events.
const std::array<const char*, 32> kinds{
    "group.created",        "group.deleted",      "group.key_given",
    "group.key_rotated",    "group.left",         "group.member_added",
    "group.member_removed", "group.renamed",      "group.role_changed",
    "invitation.accepted",  "invitation.created", "invitation.declined",
    "invitation.revoked",   "item.created",       "item.left",
    "item.moved",           "item.moved_out",     "item.purged",
    "item.restored",        "item.shared",        "item.trashed",
    "item.unshared",        "member.confirmed",   "member.key_given",
    "member.left",          "member.removed",     "member.role_changed",
    "outside.removed",      "policy.changed",     "space.created",
    "space.key_rotated",    "space.renamed"};

// One event of each kind in turn (policy changes both ways, so 33 sentences), its people and
// groups spread over the space.
std::vector<sync::AuditJson> make_events(const std::vector<vault::IdBytes>& items) {
    std::vector<sync::AuditJson> events;
    for (std::size_t i = 0; i < event_count; ++i) {
        sync::AuditJson e;
        e.id = id_of(static_cast<std::uint16_t>(i), 9);
        e.action = kinds[i % kinds.size()];
        e.actor_id = id_of(static_cast<std::uint16_t>(i % 50), 1);
        const std::string group = sync::uuid_text(id_of(static_cast<std::uint16_t>(i % 10), 2));
        if (e.action.starts_with("item.")) {
            e.target_type = "item";
            // Without items, every item event names the same id. With the 20 saved ones, i % 20
            // over the page reaches all of them, several times each.
            e.target_id = sync::uuid_text(items.empty() ? id_of(0, 3) : items[i % items.size()]);
            e.details = nlohmann::ordered_json{
                {"granteeType", i % 2 == 0 ? "space" : "user"},
                {"granteeId", sync::uuid_text(id_of(static_cast<std::uint16_t>((i + 7) % 50), 1))}};
        } else {
            e.target_type = "user";
            e.target_id = sync::uuid_text(id_of(static_cast<std::uint16_t>((i + 1) % 50), 1));
            e.details = nlohmann::ordered_json{{"group", group},       {"name", "New name"},
                                               {"email", "new@x.org"}, {"role", "manager"},
                                               {"to", "admin"},        {"policy", "memberExport"},
                                               {"enabled", i % 4 == 0}};
        }
        // i % 9 keeps the day to one digit, so the literal 0 before it fits: event 0 falls on
        // 2026-03-01 and event 8 on 2026-03-09, the day ActivitySentences500 passes as today.
        // Neighbouring events fall on different days.
        e.created_at = "2026-03-0" + std::to_string(1 + i % 9) + "T12:00:00Z";
        events.push_back(std::move(e));
    }
    return events;
}

// Splits the instant into whole days since 1970 and the rest of the day, so the machine's time
// zone has no effect. 90061 seconds is day 1 plus 3661 seconds, giving 1970-01-02 at 1:01.
std::optional<LocalTime> in_utc(settings::Instant instant) {
    using namespace std::chrono;
    const sys_seconds at{seconds(instant.seconds)};
    const auto day = floor<days>(at);
    const auto time = hh_mm_ss(at - day);
    return LocalTime{.date = year_month_day(day),
                     .hour = static_cast<int>(time.hours().count()),
                     .minute = static_cast<int>(time.minutes().count())};
}

// The English sentences as runs of text, names already resolved: the baseline joins them.
std::vector<std::vector<std::string>> resolved_runs(const std::vector<sync::AuditJson>& events,
                                                    const LoadedSpace& space,
                                                    const ItemTitles& titles) {
    std::vector<std::vector<std::string>> runs;
    for (const auto& event : events) {
        std::vector<std::string> pieces;
        // Running the one-event call here, before the loop, leaves the baseline nothing to do but
        // append text.
        for (const auto& part : activity_sentence(event, space, titles)) {
            pieces.push_back(part.text);
        }
        runs.push_back(std::move(pieces));
    }
    return runs;
}

void ActivitySentences500(benchmark::State& state) {
    const LoadedSpace space = make_space();
    const auto events = make_events({});
    const auto runs = resolved_runs(events, space, {});
    const auto today = std::chrono::year(2026) / std::chrono::March / 9;
    PairedTiming timing;
    for (auto _ : state) {
        std::size_t told = 0;
        timing.measured([&] {
            const PageSentences sentences = activity_sentences(events, space, {});
            for (std::size_t i = 0; i < sentences.size(); ++i) {
                told += sentences.runs(i).size();
            }
            // The day cards are part of the measured turn though the baseline has no counterpart,
            // so their cost counts against the ratio.
            const auto days = activity_days(events, today, &in_utc);
            benchmark::DoNotOptimize(days.size());
        });
        std::size_t joined = 0;
        timing.baseline([&] {
            for (const auto& pieces : runs) {
                std::string sentence;
                for (const auto& piece : pieces) {
                    sentence += piece;
                }
                joined += sentence.size();
                benchmark::DoNotOptimize(sentence.data());
            }
        });
        // An empty result on either side would make the ratio meaningless. The return is needed as
        // well, because SkipWithError does not leave the function itself.
        if (told == 0 || joined == 0) {
            state.SkipWithError("no sentence was built");
            return;
        }
        timing.next(state);
    }
    timing.report(state, "sentences", "bare");
}
BENCHMARK(ActivitySentences500)->UseManualTime()->Unit(benchmark::kMicrosecond);

vault::KeyView key() {
    static const vault::SecretBytes bytes(std::vector<std::uint8_t>(vault::key_bytes, 7));
    return vault::KeyView(bytes.data(), vault::key_bytes);
}

void ActivityItemTitles(benchmark::State& state) {
    const auto folder = std::filesystem::temp_directory_path() /
                        ("vorlamen-activity-bench-" + std::to_string(::getpid()));
    std::vector<vault::IdBytes> items;
    auto store = bench::fresh_vault(folder / "vault.sqlite", key());
    for (int i = 0; i < 20; ++i) {
        vault::Item item;
        item.id = vault::new_item_id();
        item.title = vault::SecretString("Item " + std::to_string(i));
        item.created_at = item.updated_at = 1700000000000;
        bench::check(vault::save_item(store, item), "save_item");
        items.push_back(item.id.bytes());
    }
    // From here on the items are reached only through this object. The variable has the
    // namespace's name, yet vault:: below still finds the namespace, because lookup before ::
    // ignores variables.
    sync::SharedVault vault(std::move(store));
    const LoadedSpace space = make_space();
    const auto events = make_events(items);
    PairedTiming timing;
    for (auto _ : state) {
        std::size_t named = 0;
        timing.measured([&] {
            // Collecting the ids from the events is timed along with the reads. 142 events point
            // at only 20 items, so one read per event would be about seven times the baseline's
            // reads.
            const ItemTitles titles = read_item_titles(vault, named_items(events));
            named += activity_sentences(events, space, titles).size();
            named += titles.size();
        });
        std::size_t bare = 0;
        timing.baseline([&] {
            auto guard = vault.lock();
            for (const auto& id : items) {
                auto item = vault::read_item_if_present(guard->store(), vault::ItemId(id));
                if (item) {
                    bare += vault::display_title(*item).view().size();
                }
            }
        });
        if (named < 20 || bare == 0) {
            state.SkipWithError("the items were not read");
            return;
        }
        timing.next(state);
    }
    timing.report(state, "rebuild", "bare_reads");
    // This overload reports a failed removal through its argument instead of throwing, so
    // leftovers do not end a finished benchmark.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}
BENCHMARK(ActivityItemTitles)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
