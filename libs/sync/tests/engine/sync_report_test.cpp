/*
 * Pins the exact text that to_text gives for a report, first for a default one and then for one
 * with a mix of counts, flags and optional parts filled in.
 */
#include "sync/engine/sync_report.h"

#include <gtest/gtest.h>

namespace vorlamen::sync {
namespace {

TEST(SyncReportTest, TextFormListsEveryFieldInOrder) {
    EXPECT_EQ(to_text(SyncReport{}),
              "SyncReport { pushed: 0, applied: 0, conflicts: 0, failed: 0, pending: 0, locked: "
              "false, recovery: none, backup: none, circles_changed: false, devices_changed: "
              "false, account_changed: false, people_changed: false, invitations_changed: false }");
    SyncReport report;
    report.pushed = 3;
    report.failed = 1;
    report.locked = true;
    // The sixteen bytes print as hex grouped 8-4-4-4-12, so 0x12, 0x34 open the text as 12340000
    // and the final 1 closes it as 000000000001.
    report.recovery = PendingRecovery{{0x12, 0x34, 0, 0, 0, 0, 0x40, 0, 0x80, 0, 0, 0, 0, 0, 0, 1},
                                      "2026-01-02T03:04:05Z",
                                      "2026-01-09T03:04:05Z"};
    // The invitations show up only as a number, so two default ones are enough to give
    // "invitations: 2".
    report.backup = Backup{{VerifiedBackupInvitation{}, VerifiedBackupInvitation{}}, {}};
    report.people_changed = true;
    EXPECT_EQ(to_text(report),
              "SyncReport { pushed: 3, applied: 0, conflicts: 0, failed: 1, pending: 0, locked: "
              "true, recovery: PendingRecovery { id: 12340000-0000-4000-8000-000000000001, "
              "created_at: \"2026-01-02T03:04:05Z\", available_at: \"2026-01-09T03:04:05Z\" }, "
              "backup: Backup { invitations: 2, keeping: 0 }, circles_changed: false, "
              "devices_changed: false, account_changed: false, people_changed: true, "
              "invitations_changed: false }");
}

}  // namespace
}  // namespace vorlamen::sync
