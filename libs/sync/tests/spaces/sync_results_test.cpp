/*
 * Runs `apply_sync_result` with a chosen round result against a real store and checks its effect
 * on the hooks. The fixture fills a vault with two pending changes, `apply` feeds in a result and
 * hands back stderr, and `RecordingSyncHooks` keeps the calls in order, so tests can compare whole
 * call lists. Both clocks stand still, which makes recorded times exact. Tests that run a table of
 * cases replace `hooks_` for each one, because calls and marks pile up in it from one `apply` to
 * the next. The last two tests need no fixture: they cover the pending count and the state of an
 * invitation read.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/testing/fixed_clock.h"
#include "sync/engine/backup_check.h"
#include "sync/spaces/sync_task.h"
#include "sync/testing/recording_sync_hooks.h"
#include "vault/store/items.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen::sync {
namespace {

namespace vt = vault::testing;
using std::chrono::seconds;
using testing::RecordingSyncHooks;
using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;
using Strings = std::vector<std::string>;
using Result = std::expected<SyncReport, AccountErrorKind>;

// Gives the same instant until a test sets `at`, so the end time passed to the hooks can be
// compared for equality.
class FixedMonotonic final : public MonotonicClock {
  public:
    std::chrono::steady_clock::time_point now() const noexcept override { return at; }
    std::chrono::steady_clock::time_point at{seconds(5000)};
};

// A vault with two pending changes behind a `SharedVault`, and hooks with an open list.
class ApplySyncResultTest : public ::testing::Test {
  protected:
    // The two saved notes give the pending count of 2 that the figures in the tests expect. With
    // the list already loaded, a successful round asks for the invitations only if it reports a
    // change to them or to the circles. The guard ends with this method, so no test body starts
    // with the vault locked by it.
    void SetUp() override {
        const auto path = dir_ / "vault.sqlite";
        vault_ = std::make_shared<SharedVault>(vt::create_store(path, account_));
        auto guard = vault_->lock();
        ASSERT_TRUE(guard);
        ASSERT_TRUE(vault::save_item(guard->store(), vt::note_item("one")));
        ASSERT_TRUE(vault::save_item(guard->store(), vt::note_item("two")));
        hooks_.invites_list.emplace();
        hooks_.invites_list->loaded = true;
    }

    // Runs the outcome step with the stderr it wrote.
    std::string apply(const Result& result, SyncRoundStart start = {}) {
        // googletest allows one stderr capture at a time, so a test must not hold its own capture
        // while it calls `apply`.
        CaptureStderr();
        apply_sync_result(result, vault_, start, hooks_, {&monotonic_, &clock_});
        return GetCapturedStderr();
    }

    static SyncReport applied(std::uint64_t count) {
        SyncReport report;
        report.applied = count;
        return report;
    }

    // Declared before `vault_`, so it is destroyed after it and the directory outlives the
    // fixture's hold on the store.
    vt::TempDir dir_;
    vt::TestAccount account_ = vt::make_account();
    std::shared_ptr<SharedVault> vault_;
    RecordingSyncHooks hooks_;
    FixedMonotonic monotonic_;
    platform::testing::FixedClock clock_{1'700'000'000'000};
};

TEST_F(ApplySyncResultTest, AFailedRoundSetsItsOutcomeAndOnlyThePendingCount) {
    struct Case {
        const char* name;
        AccountErrorKind error;
        SyncOutcome outcome;
        std::string log;
    };
    // Two server errors take different paths here: `device_revoked` has an outcome of its own and
    // logs nothing, while `rate_limited` falls under `Failed` and writes one line with the code.
    const Case cases[] = {
        {"offline", AccountErrorKind::Offline{}, SyncOutcome::Offline, ""},
        {"revoked", AccountErrorKind::Server{"device_revoked"}, SyncOutcome::DeviceRevoked, ""},
        {"server", AccountErrorKind::Server{"rate_limited"}, SyncOutcome::Failed,
         "vorlamen: sync failed: Server(\"rate_limited\")\n"},
        {"internal", AccountErrorKind::Internal{}, SyncOutcome::Failed,
         "vorlamen: sync failed: Internal\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // These new hooks hold no invitation list, yet the expected calls contain no "refresh
        // invites": a failed round does not ask for that read.
        hooks_ = RecordingSyncHooks{};
        // The 7 is wrong on purpose. The round counts the store again, so the figures must go from
        // {7, 123, recovery} to {2, 123, recovery}.
        hooks_.shown = {7, 123, PendingRecovery{{1}, "a", "b"}};
        EXPECT_EQ(apply(std::unexpected(c.error)), c.log);
        EXPECT_EQ(hooks_.calls,
                  (Strings{"mark backup", "state " + std::to_string(static_cast<int>(c.outcome)),
                           "figures", "end"}));
        // The last successful time and the recovery stay.
        EXPECT_EQ(hooks_.shown, (SyncFigures{2, 123, PendingRecovery{{1}, "a", "b"}}));
        EXPECT_EQ(hooks_.ends, std::vector{monotonic_.at});
    }
}

TEST_F(ApplySyncResultTest, FiguresChangeOnlyWhenTheStatusDidAndTheyDiffer) {
    // The outcome is still handed over, but the hooks answer that nothing changed, and the figures
    // are then left alone.
    hooks_.status_changes = false;
    (void)apply(std::unexpected(AccountErrorKind(AccountErrorKind::Offline{})));
    EXPECT_EQ(hooks_.calls, (Strings{"mark backup", "state 2", "end"}));

    hooks_ = RecordingSyncHooks{};
    // Here the status does change, but the store also counts 2, so there is nothing new to show
    // and "figures" is missing.
    hooks_.shown.pending = 2;
    (void)apply(std::unexpected(AccountErrorKind(AccountErrorKind::Offline{})));
    EXPECT_EQ(hooks_.calls, (Strings{"mark backup", "state 2", "end"}));
}

// Both results would write a log line with an open vault, one for its failed item and one for
// `Internal`. With the vault closed even the log stays empty, but "end" must still come, or
// whoever waits for the round would never hear of it.
TEST_F(ApplySyncResultTest, AClosedVaultAppliesNothingButTheEnd) {
    vault_->close();
    SyncReport report = applied(3);
    report.failed = 1;
    EXPECT_EQ(apply(report), "");
    EXPECT_EQ(hooks_.calls, (Strings{"end"}));
    hooks_.calls.clear();
    EXPECT_EQ(apply(std::unexpected(AccountErrorKind(AccountErrorKind::Internal{}))), "");
    EXPECT_EQ(hooks_.calls, (Strings{"end"}));
}

TEST_F(ApplySyncResultTest, ASuccessfulRoundRefreshesEveryStoreInOrder) {
    SyncReport report = applied(0);
    report.devices_changed = true;
    report.people_changed = true;
    report.recovery = PendingRecovery{{9}, "2030-01-01T00:00:00Z", "2030-01-08T00:00:00Z"};
    report.backup = Backup{};
    EXPECT_EQ(apply(report), "");
    EXPECT_EQ(hooks_.calls, (Strings{"state 1", "figures", "backup", "settings", "end"}));
    // The pending count comes from the store, the time from the fixed wall clock and the recovery
    // from the report.
    EXPECT_EQ(hooks_.shown, (SyncFigures{2, 1'700'000'000'000, report.recovery}));
    EXPECT_EQ(hooks_.backups, std::vector{std::optional<Backup>(Backup{})});
    EXPECT_EQ(hooks_.settings, std::vector{(SettingsRefresh{false, true, false, false, true})});

    // This report sets the opposite choices to the first one, so each field of `SettingsRefresh`
    // is seen both true and false across the two rounds. Only `settings` is cleared, so `calls`
    // still holds the first round and is not compared again.
    hooks_.settings.clear();
    report = applied(4);
    report.account_changed = true;
    report.circles_changed = true;
    (void)apply(report);
    EXPECT_EQ(hooks_.settings, std::vector{(SettingsRefresh{true, false, true, true, false})});
}

TEST_F(ApplySyncResultTest, FailedItemsLogTheReportWithoutPersonalData) {
    SyncReport report = applied(2);
    report.failed = 1;
    report.backup = Backup{{VerifiedBackupInvitation{}}, {}};
    report.backup->invitations.front().email = "keeper@example.test";
    const std::string log = apply(report);
    EXPECT_EQ(log, "vorlamen: sync: " + to_text(report) + "\n");
    // The expected log is itself built with `to_text`, so the comparison above would hold even if
    // that text contained the address. This check is the one that rules it out.
    EXPECT_EQ(log.find("keeper@"), std::string::npos);
    // A failed item does not make the round a failed one: the outcome is still `Synced`.
    EXPECT_EQ(hooks_.outcomes, std::vector{SyncOutcome::Synced});
}

TEST_F(ApplySyncResultTest, InvitationsAreRefreshedUntilLoadedOrWhenTheyMayHaveChanged) {
    struct Case {
        const char* name;
        bool list_exists;
        bool loaded;
        bool circles_changed;
        bool invitations_changed;
        bool refreshed;
    };
    const Case cases[] = {
        {"loaded, nothing changed", true, true, false, false, false},
        {"not loaded", true, false, false, false, true},
        {"no list", false, false, false, false, true},
        {"circles changed", true, true, true, false, true},
        {"invitations changed", true, true, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hooks_ = RecordingSyncHooks{};
        if (c.list_exists) {
            hooks_.invites_list.emplace().loaded = c.loaded;
        }
        SyncReport report;
        report.circles_changed = c.circles_changed;
        report.invitations_changed = c.invitations_changed;
        (void)apply(report);
        // The read must be the first call of the round. A "refresh invites" that came later would
        // count as not refreshed here.
        const bool refreshed = !hooks_.calls.empty() && hooks_.calls.front() == "refresh invites";
        EXPECT_EQ(refreshed, c.refreshed);
    }
}

TEST_F(ApplySyncResultTest, ChangesWithoutASignalAreReportedOnceAfterTheGrace) {
    const auto started = std::chrono::steady_clock::time_point(seconds(1000));
    struct Case {
        const char* name;
        std::uint64_t applied;
        bool asked_by_signal;
        std::optional<std::chrono::steady_clock::time_point> live_since;
        bool reported;
    };
    // The time the channel was live is measured up to the start of the round, and the limit of 10
    // s is included. Measured up to the fixed now of 5000 s, the 9.9 s case would come to 4009.9 s
    // and be reported. The reporting case has to stay last, because the check after the loop goes
    // on with its hooks and their mark.
    const Case cases[] = {
        {"nothing applied", 0, false, started - seconds(60), false},
        {"asked by a signal", 3, true, started - seconds(60), false},
        {"channel down", 3, false, std::nullopt, false},
        {"live 9.9 s", 3, false, started - std::chrono::milliseconds(9900), false},
        {"live 10 s", 3, false, started - seconds(10), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hooks_ = RecordingSyncHooks{};
        (void)apply(applied(c.applied), {started, c.live_since, c.asked_by_signal});
        EXPECT_EQ(hooks_.reports, c.reported ? Strings{"sync: changes arrived without a signal | "
                                                       "3 changes"}
                                             : Strings{});
        EXPECT_EQ(hooks_.reported_mark, c.reported);
    }
    // Once reported, never again while the mark lives.
    (void)apply(applied(5), {started, started - seconds(60), false});
    // The 5 changes just applied meet every condition for a report, so only `reported_mark` keeps
    // the size at 1.
    EXPECT_EQ(hooks_.reports.size(), 1u);
}

TEST_F(ApplySyncResultTest, ARoundAskedForMeanwhileStartsExactlyOneMore) {
    // Set once and then followed by two rounds, a success and a failure. The request must be used
    // up by the round that acts on it, or each of them would record a "sync now".
    hooks_.another_requested = true;
    (void)apply(applied(0));
    (void)apply(std::unexpected(AccountErrorKind(AccountErrorKind::Offline{})));
    const auto again = std::count(hooks_.calls.begin(), hooks_.calls.end(), "sync now");
    EXPECT_EQ(again, 1);
    EXPECT_EQ(hooks_.calls.back(), "end");
}

// No vault and a closed vault give no value, which is different from the 0 of an open vault with
// nothing pending.
TEST(PendingChangeCount, NoneWithoutAnOpenVault) {
    EXPECT_EQ(pending_change_count(nullptr), std::nullopt);
    vt::TempDir dir;
    auto vault =
        std::make_shared<SharedVault>(vt::create_store(dir / "vault.sqlite", vt::make_account()));
    EXPECT_EQ(pending_change_count(vault), 0u);
    vault->close();
    EXPECT_EQ(pending_change_count(vault), std::nullopt);
}

TEST(InvitesRead, OneReadAtATimeAndAtMostOneMore) {
    Invites invites;
    invites.invitations.push_back(SpaceInvitation{"Old", "a@example.test", "", {}, {}, {}});
    ASSERT_TRUE(start_invites_read(invites));
    // Both refused starts end in the same flag, so any number of requests during a read costs one
    // further read.
    EXPECT_FALSE(start_invites_read(invites));
    EXPECT_FALSE(start_invites_read(invites));
    EXPECT_TRUE(invites.refresh_again);

    // A failed read keeps the list and `loaded`, and asks for the one more read.
    EXPECT_TRUE(finish_invites_read(
        invites, std::unexpected(AccountErrorKind(AccountErrorKind::Offline{}))));
    EXPECT_FALSE(invites.refreshing);
    EXPECT_FALSE(invites.refresh_again);
    EXPECT_FALSE(invites.loaded);
    EXPECT_EQ(invites.invitations.size(), 1u);

    ASSERT_TRUE(start_invites_read(invites));
    // Nobody asked again during this read, so the answer is false. An empty list is a valid
    // result: it replaces the old entry and sets `loaded`.
    EXPECT_FALSE(finish_invites_read(invites, std::vector<SpaceInvitation>{}));
    EXPECT_TRUE(invites.loaded);
    EXPECT_TRUE(invites.invitations.empty());

    // A result for a list no longer refreshing is dropped.
    invites.invitations.push_back(SpaceInvitation{});
    EXPECT_FALSE(finish_invites_read(invites, std::vector<SpaceInvitation>{}));
    EXPECT_EQ(invites.invitations.size(), 1u);
}

}  // namespace
}  // namespace vorlamen::sync
