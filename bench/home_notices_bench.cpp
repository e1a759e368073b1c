// Bringing the command window's notices up to date when nothing changed (a pending recovery, 200
// received items, 50 keeping requests from 50 people, 10 invitations) beside the least that
// must happen: building the notices and the spare-key status again and comparing them with
// copies. "redraws" counts the refreshes that reported a change: none is expected.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_check.h"
#include "command/command_window.h"
#include "command/notices/notice_banner.h"
#include "paired_timing.h"

namespace {

using namespace vorlamen;
using namespace vorlamen::command;

// Fills one window and its sources with fixed data, refreshes the notices once, then times further
// refreshes against a rebuild and comparison. Inputs owns all the data and sources() points into
// it; RefreshUnchanged keeps copies of what the first refresh produced, and the rebuilt values
// must equal them. Ids made here hold the low 16 bits of the number, low byte first, then a fixed
// byte: 1049 gives 0x19, 0x04, 0xA5, so the numbers used below stay distinct.
vault::IdBytes id_of(std::uint32_t n) {
    vault::IdBytes id{};
    id[0] = static_cast<std::uint8_t>(n);
    id[1] = static_cast<std::uint8_t>(n >> 8);
    id[2] = 0xA5;
    return id;
}

struct Inputs {
    sync::PendingRecovery recovery;
    std::vector<sync::SpaceInvitation> invitations;
    backup::State backup = backup::empty_backup_state();
    CommandWindow window;

    Inputs() {
        recovery.id = id_of(1);
        recovery.created_at = "2026-12-29T10:00:00Z";
        recovery.available_at = "2027-01-05T10:00:00Z";
        for (int i = 0; i < 200; ++i) {
            ReceivedNotice received;
            received.sharer_email = "sharer" + std::to_string(i) + "@example.org";
            received.title = vault::SecretString("Shared item " + std::to_string(i));
            received.item_id = vault::new_item_id();
            received.level = static_cast<std::uint8_t>(i % 3);
            window.received_notices.push_back(std::move(received));
        }
        for (int i = 0; i < 10; ++i) {
            sync::SpaceInvitation invite;
            invite.space_name = "Space " + std::to_string(i);
            invite.invited_by = "owner" + std::to_string(i) + "@example.org";
            invitations.push_back(std::move(invite));
        }
        // The inner backup has to exist before the loop appends to its keeping list.
        backup.backup = sync::Backup{};
        for (std::uint32_t i = 0; i < 50; ++i) {
            sync::VerifiedPerson person;
            person.id = id_of(100 + i);
            person.email = "asker" + std::to_string(i) + "@example.org";
            person.name = "Asking Person " + std::to_string(i);
            // Even i gives true and odd i false, 25 of each.
            backup.backup->keeping.push_back({person, i % 2 == 0, id_of(1000 + i)});
        }
        backup.loaded = true;
        backup::BackupCodeItem own;
        own.item_id = id_of(7);
        own.kind = backup::CodeKind::RecoveryCode;
        backup.account_items.push_back(own);
    }

    // The result holds the addresses of recovery and backup, so this object must stay in place and
    // outlive it.
    [[nodiscard]] NoticeSources sources() const { return {&recovery, invitations, &backup}; }
};

void RefreshUnchanged(benchmark::State& state) {
    Inputs inputs;
    const NoticeSources sources = inputs.sources();
    // The first refresh must report a change and leave 252 notices. The inputs number 261 with the
    // 10 invitations, so notices are not one per input.
    if (!refresh_notices(inputs.window, sources) ||
        inputs.window.notices.size() != 1 + 200 + 1 + 50) {
        state.SkipWithError("the notices were not built");
        return;
    }
    // Copied after the first refresh, so the baseline has a reference that later refreshes of the
    // window cannot alter.
    const std::vector<Notice> notices_copy = inputs.window.notices;
    const std::optional<SpareKeyStatus> status_copy = inputs.window.spare_key_status;
    std::int64_t redraws = 0;
    bool same = true;
    vorlamen::bench::time_in_turns(
        state, "refresh", [&] { redraws += refresh_notices(inputs.window, sources) ? 1 : 0; },
        "build_and_compare",
        [&] {
            std::vector<Notice> notices = build_home_notices(inputs.window, sources);
            std::optional<SpareKeyStatus> status =
                build_spare_key_status(inputs.window, sources.backup);
            // One mismatch keeps same false for good and skips later comparisons; it is reported
            // once the timing is over.
            same = same && notices == notices_copy && status == status_copy;
            benchmark::DoNotOptimize(notices);
        });
    if (!same) {
        state.SkipWithError("the baseline built other notices");
    }
    // A total over all the timed refreshes, not a figure per iteration.
    state.counters["redraws"] = static_cast<double>(redraws);
}
BENCHMARK(RefreshUnchanged)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
