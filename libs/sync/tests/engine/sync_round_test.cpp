// Whole sync rounds between two devices of one account against the dev server: pulling page by
// page, the manifest resync, applying beside local changes, and one round at a time.

#include <gtest/gtest.h>

#include <algorithm>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "sync/engine/server_apply.h"
#include "sync/engine/sync_pull.h"
#include "sync/engine/sync_round.h"
#include "sync/testing/two_device_fixture.h"
#include "vault/store/items.h"
#include "vault/store/pending.h"
#include "vault/store/server_rows.h"
#include "vault/store/unlock.h"

namespace vorlamen::sync::testing {
namespace {

namespace vt = vault::testing;

// Adds round helpers to the two-device setup, in which a_ and b_ share an account and c_ has
// another. Full rounds go through sync or synced; pull_and_apply leaves out the push. The helpers
// that read or change a vault take its lock themselves, so a test lets go of its own guard on a
// device before it calls them for that device.
class SyncRoundTest : public TwoDeviceTest {
  protected:
    void SetUp() override {
        TwoDeviceTest::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so without this
        // check the lines below could run on a half-built fixture.
        if (HasFatalFailure()) {
            return;
        }
        (void)server_->sync_control({{"pageSize", 500}, {"gone", 0}});
        // An empty object means no item path is answered late; a test that wants a delay sets one
        // itself.
        server_->hold("/v1/items/", nlohmann::json::object());
    }

    // One round of `device` on the calling thread, with a fresh session of its service.
    static std::expected<SyncReport, ClientError> sync(LocalDevice& device,
                                                       const SyncSettings& settings = {}) {
        auto session = device.service().session();
        EXPECT_TRUE(session);
        // EXPECT_TRUE does not end the function, so the session is checked again before it is
        // dereferenced. The error returned here only fills the result: the failed expectation
        // already fails the test, even one that expects InvalidResponse.
        if (!session) {
            return std::unexpected(ClientError::InvalidResponse{});
        }
        return engine_sync(*device.vault, device.service().api(), *session, {}, settings);
    }
    static SyncReport synced(LocalDevice& device) {
        auto report = sync(device);
        // The streamed message is evaluated only when the check fails, so error() is not called on
        // a report that holds a value. After a failure the caller goes on with a default report,
        // and its count checks may then fail too.
        EXPECT_TRUE(report) << report.error().message();
        return report.value_or(SyncReport{});
    }

    // The pull and the apply step without the push, so that local changes stay pending.
    static std::expected<SyncReport, ClientError> pull_and_apply(LocalDevice& device) {
        auto session = device.service().session();
        EXPECT_TRUE(session);
        SyncReport report;
        // The pull stores the server's rows and sets the changed flags in report; the apply step
        // below then works from the stored rows and adds its counts to the same report.
        auto pulled =
            parse_sync_answer(*device.vault, device.service().api(), session->token.view(), report);
        if (!pulled) {
            return std::unexpected(std::move(pulled.error()));
        }
        if (auto applied = apply_server_changes(*device.vault, report, 500); !applied) {
            return std::unexpected(std::move(applied.error()));
        }
        return report;
    }

    // The vault stays locked for as long as the returned guard lives, which is why tests put it in
    // a block that closes before the next round. Used as a temporary, as in hold(x).store(), it
    // lasts until the end of that statement.
    static SharedVault::Guard hold(LocalDevice& device) {
        auto guard = device.vault->lock();
        EXPECT_TRUE(guard);
        return std::move(*guard);
    }

    // Saves new notes on `device`, in order.
    static std::vector<vault::ItemId> save_notes(LocalDevice& device, int count,
                                                 std::string_view prefix = "note") {
        std::vector<vault::ItemId> ids;
        auto guard = hold(device);
        for (int i = 0; i < count; ++i) {
            // Titles are the prefix and the index, so ids[2] is "note2"; the tests rely on this
            // pairing.
            const vault::Item item = vt::note_item(std::string(prefix) + std::to_string(i));
            EXPECT_TRUE(vault::save_item(guard.store(), item));
            ids.push_back(item.id);
        }
        return ids;
    }
    // An ASSERT in here ends only this helper: a failed edit is recorded, but the calling test
    // runs on.
    static void edit(LocalDevice& device, const vault::ItemId& id, std::string_view title) {
        auto guard = hold(device);
        auto item = vault::read_item(guard.store(), id);
        ASSERT_TRUE(item) << item.error().debug();
        item->title = vault::SecretString(title);
        ASSERT_TRUE(vault::save_item(guard.store(), *item));
    }
    static std::string title_of(LocalDevice& device, const vault::ItemId& id) {
        auto guard = hold(device);
        auto item = vault::read_item(guard.store(), id);
        return item ? std::string(item->title.view()) : std::string("<none>");
    }
    static std::optional<std::int64_t> trashed_at(LocalDevice& device, const vault::ItemId& id) {
        auto guard = hold(device);
        // A read error and an item outside the trash both come back as nullopt.
        return vault::item_trashed_at(guard.store(), id).value_or(std::nullopt);
    }
    static std::uint64_t cursor_of(LocalDevice& device) {
        auto guard = hold(device);
        // Zero is also what a device that has not finished a pull reports, so 0 in a test means
        // "still at the start".
        return vault::read_sync_cursor(guard.store()).value_or(0);
    }
    static bool has_server_copy(LocalDevice& device, const vault::ItemId& id) {
        auto guard = hold(device);
        auto row = vault::read_server_item(guard.store(), id);
        // The read must succeed and also find a row. A server copy can be there before its item
        // has been applied, for example while the vault is locked.
        return row && row->has_value();
    }

    // The paths of the logged requests of `method` starting with `prefix`, in order.
    std::vector<std::string> logged(std::string_view method, std::string_view prefix) {
        std::vector<std::string> paths;
        for (const auto& request : server_->requests()) {
            const std::string path = request["path"];
            // Logged paths keep their query, so the prefix "/v1/sync?" picks out the pulls and
            // tests can compare the exact cursor asked for.
            if (request["method"] == method && path.starts_with(prefix)) {
                paths.push_back(path);
            }
        }
        return paths;
    }
    static std::uint64_t cursor_in(const std::string& path) {
        // Takes what follows the first '=', so "/v1/sync?cursor=12" gives 12. Without an '=', npos
        // + 1 wraps to 0 and stoull throws on the whole path.
        return std::stoull(path.substr(path.find('=') + 1));
    }

    // Uses the unlock key kept from B's sign-in, so the password is not needed again.
    void unlock_b() {
        auto guard = hold(*b_);
        ASSERT_TRUE(vault::unlock_account(
            guard.store(), vault::KeyView(b_signed_in_->unlock_key.data(), vault::key_bytes)));
    }
};

TEST_F(SyncRoundTest, ChangesOnOneDeviceReachTheOtherPageByPage) {
    const auto ids = save_notes(*a_.local, 3);
    EXPECT_EQ(synced(*a_.local).pushed, 3u);
    edit(*a_.local, ids[0], "edited");
    {
        auto guard = hold(*a_.local);
        ASSERT_TRUE(vault::trash_item(guard.store(), ids[1], 1700000000000));
    }
    const SyncReport a_report = synced(*a_.local);
    // The edit and the trash are two separate changes, although each note was already pushed once.
    EXPECT_EQ(a_report.pushed, 2u);
    EXPECT_EQ(a_report.pending, 0u);

    (void)server_->sync_control({{"pageSize", 2}});
    // Drops A's requests from the log, so that the first pull found below is B's.
    server_->clear_requests();
    const SyncReport report = synced(*b_);
    // Items are counted, not changes: A pushed five times, but B receives each of the three notes
    // once, in its latest state.
    EXPECT_EQ(report.applied, 3u);
    EXPECT_EQ(report.failed, 0u);
    EXPECT_FALSE(report.locked);
    EXPECT_EQ(title_of(*b_, ids[0]), "edited");
    EXPECT_EQ(title_of(*b_, ids[2]), "note2");
    EXPECT_TRUE(trashed_at(*b_, ids[1]).has_value());
    EXPECT_FALSE(trashed_at(*b_, ids[0]).has_value());
    // Nothing pushed back: following the server queues no change.
    EXPECT_EQ(report.pending, 0u);

    const auto pulls = logged("GET", "/v1/sync?");
    ASSERT_GE(pulls.size(), 3u);
    EXPECT_EQ(pulls.front(), "/v1/sync?cursor=0");
    // Each page has to be asked for from a higher cursor than the one before; an equal one would
    // fetch the same page again.
    for (std::size_t i = 1; i < pulls.size(); ++i) {
        EXPECT_GT(cursor_in(pulls[i]), cursor_in(pulls[i - 1]));
    }
    // The last page's cursor is stored, at or past where it was asked from.
    const std::uint64_t reached = cursor_of(*b_);
    EXPECT_GE(reached, cursor_in(pulls.back()));

    // The next round asks from where the last one ended and changes nothing.
    server_->clear_requests();
    const SyncReport idle = synced(*b_);
    SyncReport nothing;
    // A full round fills backup even when there is nothing in it, so a plain default report would
    // not compare equal.
    nothing.backup = Backup{};
    EXPECT_EQ(idle, nothing);
    EXPECT_EQ(logged("GET", "/v1/sync?"),
              (std::vector<std::string>{"/v1/sync?cursor=" + std::to_string(reached)}));

    // An idle round writes nothing, so it ends even while another connection holds the write
    // lock (a write would fail busy).
    auto other = vault::VaultStore::open(b_->dir / "vault.sqlite");
    ASSERT_TRUE(other);
    auto writing = other->transaction();
    ASSERT_TRUE(writing);
    EXPECT_EQ(synced(*b_), nothing);
    EXPECT_EQ(cursor_of(*b_), reached);
}

TEST_F(SyncRoundTest, APageThatDoesNotAdvanceOrIsTooLargeStoresNothing) {
    const auto ids = save_notes(*a_.local, 1);
    ASSERT_TRUE(sync(*a_.local));
    // Claims more pages while the cursor stays at 0, so following it would ask for the same page
    // without end.
    const nlohmann::json stuck = {{"cursor", 0},
                                  {"more", true},
                                  {"items", nlohmann::json::array()},
                                  {"removed", nlohmann::json::array()},
                                  {"records", nlohmann::json::array()},
                                  {"changed", {"device"}}};
    const std::vector<std::pair<const char*, nlohmann::json>> rows = {
        {"more with the same cursor", {{"body", stuck}}},
        {"64 MiB and one byte", {{"size", (std::size_t{64} << 20) + 1}}},
        {"a 204", {{"status", 204}}},
    };
    for (const auto& [name, answer] : rows) {
        SCOPED_TRACE(name);
        // Each script holds a single answer, which this iteration's pull uses up.
        server_->script("GET", "/v1/sync", nlohmann::json::array({answer}));
        auto report = sync(*b_);
        ASSERT_FALSE(report);
        EXPECT_TRUE(report.error().is<ClientError::InvalidResponse>()) << report.error().message();
        // A refused page leaves both the cursor and the rows as they were, so every row of the
        // table starts from the same state.
        EXPECT_EQ(cursor_of(*b_), 0u);
        EXPECT_FALSE(has_server_copy(*b_, ids[0]));
    }
    // With no scripted answer left, the server's own page comes through and the note arrives from
    // cursor 0.
    EXPECT_EQ(synced(*b_).applied, 1u);
}

TEST_F(SyncRoundTest, AGoneCursorFallsBackToTheManifest) {
    const auto ids = save_notes(*a_.local, 4);
    ASSERT_TRUE(sync(*a_.local));
    EXPECT_EQ(synced(*b_).applied, 4u);

    // B keeps a copy the server does not list, with a pending trash of it.
    const vault::ItemId stray = vault::new_item_id();
    {
        auto guard = hold(*b_);
        auto row = vault::read_server_item(guard.store(), ids[3]);
        ASSERT_TRUE(row && row->has_value());
        // Copying a genuine row and changing only its id gives a well-formed server copy that the
        // server never listed. With the saved item and the trash below, the stray has a server
        // row, local content and queued changes, and the resync has to clear away all three.
        vault::ServerItemRow copy = **row;
        copy.id = stray;
        ASSERT_TRUE(vault::upsert_server_item(guard.store(), copy, true));
        vault::Item item = vt::note_item("stray");
        item.id = stray;
        ASSERT_TRUE(vault::save_item(guard.store(), item));
        ASSERT_TRUE(vault::trash_item(guard.store(), stray, 1700000000000));
    }
    edit(*a_.local, ids[0], "edited");
    {
        auto guard = hold(*a_.local);
        ASSERT_TRUE(vault::trash_item(guard.store(), ids[1], 1700000000000));
    }
    ASSERT_TRUE(sync(*a_.local));

    (void)server_->sync_control({{"gone", 1}});
    server_->clear_requests();
    // Only the pull: B's own pending changes of the stray item stay unsent.
    auto pulled = pull_and_apply(*b_);
    ASSERT_TRUE(pulled) << pulled.error().message();
    // Nothing in this test touched devices, the account or invitations: the manifest resync raises
    // these three flags by itself, while circles_changed stays false.
    EXPECT_TRUE(pulled->devices_changed);
    EXPECT_TRUE(pulled->account_changed);
    EXPECT_TRUE(pulled->invitations_changed);
    EXPECT_FALSE(pulled->circles_changed);
    // Only the notes that A edited or trashed are fetched. ids[2] and ids[3] still match the
    // manifest, so B keeps its copies of them.
    EXPECT_EQ(logged("GET", "/v1/items/"),
              (std::vector<std::string>{"/v1/items/" + ids[0].to_string(),
                                        "/v1/items/" + ids[1].to_string()}));
    EXPECT_EQ(title_of(*b_, ids[0]), "edited");
    EXPECT_TRUE(trashed_at(*b_, ids[1]).has_value());
    // An item missing from the manifest goes away completely, local edits included, and its queued
    // changes go with it, so the pending count below is zero.
    EXPECT_EQ(title_of(*b_, stray), "<none>");
    EXPECT_FALSE(has_server_copy(*b_, stray));
    {
        auto guard = hold(*b_);
        EXPECT_EQ(vault::count_pending(guard.store()).value(), 0u);
    }

    // A manifest that matches asks for nothing and only writes the cursor.
    const std::uint64_t top = server_->sync_control({{"gone", 1}});
    {
        auto guard = hold(*b_);
        // Moves the stored cursor away from its end value. Without this the last check could pass
        // even if the round wrote no cursor.
        ASSERT_TRUE(vault::write_sync_cursor(guard.store(), 1));
    }
    server_->clear_requests();
    const SyncReport again = synced(*b_);
    EXPECT_EQ(again.applied, 0u);
    EXPECT_TRUE(logged("GET", "/v1/items/").empty());
    EXPECT_TRUE(logged("GET", "/v1/records").empty());
    EXPECT_EQ(cursor_of(*b_), top);
}

TEST_F(SyncRoundTest, TheResyncFetchesAtMostSixAndFreesPlacesInOrder) {
    const auto ids = save_notes(*a_.local, 8);
    ASSERT_TRUE(sync(*a_.local));
    (void)server_->sync_control({{"gone", 1}});
    // The first fetch is answered late; the next five finish at once but keep their places.
    server_->hold("/v1/items/", {{ids[0].to_string(), 0.3}});
    server_->clear_requests();
    const SyncReport report = synced(*b_);
    EXPECT_EQ(report.applied, 8u);
    // Six is an upper bound: the number seen at one moment depends on timing and may be lower.
    EXPECT_LE(server_->highest_in_flight("/v1/items/"), 6);
    const auto fetches = logged("GET", "/v1/items/");
    // The positions compared below mean something only if each note was fetched once, hence the
    // fatal check.
    ASSERT_EQ(fetches.size(), 8u);
    // An answer is logged once held back: the seventh starts after the first completed.
    const auto at = [&](const vault::ItemId& id) {
        // An id that is not in the log gives fetches.size(), so a missing first fetch would fail
        // both comparisons.
        return std::find(fetches.begin(), fetches.end(), "/v1/items/" + id.to_string()) -
               fetches.begin();
    };
    EXPECT_LT(at(ids[0]), at(ids[6]));
    EXPECT_LT(at(ids[0]), at(ids[7]));
}

TEST_F(SyncRoundTest, AFailedFetchKeepsTheOthersAndTheCursor) {
    const auto ids = save_notes(*a_.local, 3);
    ASSERT_TRUE(sync(*a_.local));
    (void)server_->sync_control({{"gone", 1}});
    // Only the middle of the three fetches fails, and only once, so the next round gets the real
    // answer.
    server_->script("GET", "/v1/items/" + ids[1].to_string(),
                    nlohmann::json::array({{{"status", 404}, {"body", {{"error", "gone_item"}}}}}));
    auto report = sync(*b_);
    ASSERT_FALSE(report);
    EXPECT_EQ(report.error(), ClientError(ClientError::Api{404, "gone_item"}));
    // The notes on both sides of the failed one are stored, although the round as a whole returns
    // an error.
    EXPECT_TRUE(has_server_copy(*b_, ids[0]));
    EXPECT_FALSE(has_server_copy(*b_, ids[1]));
    EXPECT_TRUE(has_server_copy(*b_, ids[2]));
    // The cursor must not move here: a later pull from a newer position would pass over ids[1].
    // The next round still counts three, with the two notes that are already stored among them.
    EXPECT_EQ(cursor_of(*b_), 0u);
    // The next round pulls from the old cursor and applies everything.
    EXPECT_EQ(synced(*b_).applied, 3u);
}

TEST_F(SyncRoundTest, ApplyingLeavesLocalChangesAndCountsWhatFails) {
    const auto ids = save_notes(*a_.local, 4);
    ASSERT_TRUE(sync(*a_.local));
    ASSERT_EQ(synced(*b_).applied, 4u);

    // Each note stands for one case on B: ids[0] has a pending edit, ids[1] a pending trash,
    // ids[2] no local change, and ids[3] arrives damaged.
    edit(*a_.local, ids[0], "server edit");
    edit(*a_.local, ids[1], "server edit");
    edit(*a_.local, ids[2], "server edit");
    edit(*a_.local, ids[3], "server edit");
    ASSERT_TRUE(sync(*a_.local));
    // Done after A's push and before B's pull, so B meets the damaged version as an incoming
    // update to a note it already holds.
    server_->tamper_item(ids[3].to_string(), "ciphertext");
    // B edits one item and trashes another, and pushes neither yet.
    edit(*b_, ids[0], "local edit");
    {
        auto guard = hold(*b_);
        ASSERT_TRUE(vault::trash_item(guard.store(), ids[1], 1700000000000));
    }
    auto report = pull_and_apply(*b_);
    ASSERT_TRUE(report) << report.error().message();
    // Four updates arrive: ids[3] fails, ids[1] and ids[2] are applied, and ids[0] is in neither
    // count because its pending edit holds the update back.
    EXPECT_EQ(report->failed, 1u);
    EXPECT_EQ(report->applied, 2u);
    EXPECT_EQ(title_of(*b_, ids[0]), "local edit");
    // Content and trash state are followed separately, so the pending trash stays while the new
    // title still comes in.
    EXPECT_EQ(title_of(*b_, ids[1]), "server edit");
    EXPECT_TRUE(trashed_at(*b_, ids[1]).has_value());
    EXPECT_EQ(title_of(*b_, ids[2]), "server edit");
    // The tampered version was never stored: B keeps the one before it.
    EXPECT_EQ(title_of(*b_, ids[3]), "note3");
    // Taken only after the title_of calls, which lock the vault themselves.
    auto guard = hold(*b_);
    // Version 1 is the one from A's first push, so the failed update did not replace the row.
    EXPECT_EQ((*vault::read_server_item(guard.store(), ids[3]))->version, 1u);
}

TEST_F(SyncRoundTest, ARoundAskedToStopEndsAtItsNextStepKeepingWhatItStored) {
    const auto ids = save_notes(*a_.local, 3);
    std::stop_source stop;
    // Requested before the round begins, so the result does not depend on timing.
    stop.request_stop();
    auto session = a_.local->service().session();
    ASSERT_TRUE(session);
    // Stopped before its first change: nothing is pushed, everything stays pending.
    auto stopped =
        engine_sync(*a_.local->vault, a_.local->service().api(), *session, stop.get_token());
    ASSERT_FALSE(stopped);
    // A stopped round comes back as a Network error and not as a partly filled report.
    EXPECT_TRUE(stopped.error().is<ClientError::Network>());
    EXPECT_EQ(*vault::count_pending(hold(*a_.local).store()), 3u);
    ASSERT_TRUE(sync(*a_.local));

    // B pulls the three; its apply step, asked to stop, applies none of them, and a later one
    // applies them all.
    auto b_session = b_->service().session();
    ASSERT_TRUE(b_session);
    // One report is passed through the pull and both apply calls, so its applied count covers them
    // together.
    SyncReport report;
    ASSERT_TRUE(
        parse_sync_answer(*b_->vault, b_->service().api(), b_session->token.view(), report));
    // The stop ends the call with an error but leaves the pulled rows in the vault.
    EXPECT_FALSE(apply_server_changes(*b_->vault, report, 1, stop.get_token()));
    EXPECT_EQ(report.applied, 0u);
    // Continues from those stored rows without another pull, which shows that the stopped call
    // lost nothing.
    ASSERT_TRUE(apply_server_changes(*b_->vault, report, 1));
    EXPECT_EQ(report.applied, 3u);
    EXPECT_EQ(title_of(*b_, ids[2]), "note2");
}

TEST_F(SyncRoundTest, ALockedVaultAppliesAfterTheNextUnlock) {
    const auto ids = save_notes(*a_.local, 2);
    ASSERT_TRUE(sync(*a_.local));
    // The guard is a temporary and is gone after this statement, so the round below can take the
    // vault's lock; the store itself stays locked until unlock_b.
    hold(*b_).store().lock();
    const SyncReport locked = synced(*b_);
    EXPECT_TRUE(locked.locked);
    EXPECT_EQ(locked.applied, 0u);
    // Storing server copies works without the key; only applying them has to wait.
    EXPECT_TRUE(has_server_copy(*b_, ids[0]));
    unlock_b();
    const SyncReport unlocked = synced(*b_);
    EXPECT_FALSE(unlocked.locked);
    // Both notes were already stored by the previous round, so applying also picks up rows left
    // over from earlier rounds.
    EXPECT_EQ(unlocked.applied, 2u);
    EXPECT_EQ(title_of(*b_, ids[1]), "note1");
}

TEST_F(SyncRoundTest, ASecondRoundWaitsForTheFirst) {
    // The first pull is answered late, with one more page to ask for.
    server_->script("GET", "/v1/sync",
                    nlohmann::json::array({{{"stall", 0.3},
                                            {"body",
                                             {{"cursor", 1},
                                              {"more", true},
                                              {"items", nlohmann::json::array()},
                                              {"removed", nlohmann::json::array()},
                                              {"records", nlohmann::json::array()}}}}}));
    server_->clear_requests();
    std::optional<std::expected<SyncReport, ClientError>> first;
    std::thread runner([&] { first.emplace(sync(*b_)); });
    // Waits until the first pull is in the log, so the second round surely starts while the first
    // is under way.
    while (logged("GET", "/v1/sync?").empty()) {
        std::this_thread::yield();
    }
    auto second = sync(*b_);
    // Joined before any ASSERT can leave the test, because destroying a joinable thread ends the
    // program. The join also makes it safe to read first, which the thread writes.
    runner.join();
    ASSERT_TRUE(first && *first) << (*first).error().message();
    ASSERT_TRUE(second) << second.error().message();
    const auto pulls = logged("GET", "/v1/sync?");
    // The first round pulls from 0 and then 1, and the second pulls once from the cursor the first
    // one stored. Overlapping rounds would ask from 0 twice.
    ASSERT_EQ(pulls.size(), 3u);
    EXPECT_EQ(pulls[0], "/v1/sync?cursor=0");
    EXPECT_EQ(pulls[1], "/v1/sync?cursor=1");
    EXPECT_EQ(pulls[2], "/v1/sync?cursor=" + std::to_string(cursor_of(*b_)));
    EXPECT_GT(cursor_of(*b_), 1u);
}

TEST_F(SyncRoundTest, AnotherAccountsChangesReachNeitherDevice) {
    // Brings both devices up to date first, so anything applied later could only come from the
    // other account.
    ASSERT_TRUE(sync(*a_.local));
    ASSERT_TRUE(sync(*b_));
    const auto ids = save_notes(*c_.local, 2, "theirs");
    EXPECT_EQ(synced(*c_.local).pushed, 2u);
    for (LocalDevice* device : {a_.local.get(), b_.get()}) {
        const SyncReport report = synced(*device);
        EXPECT_EQ(report.applied, 0u);
        EXPECT_EQ(title_of(*device, ids[0]), "<none>");
    }
}

TEST_F(SyncRoundTest, ARoundRenewedAfterAnExpiredSessionSendsNothingTwice) {
    const auto theirs = save_notes(*a_.local, 1, "theirs");
    ASSERT_TRUE(sync(*a_.local));
    const auto mine = save_notes(*b_, 1, "mine");
    // A single 401 hits the first pull, which comes after the push. authorized then renews the
    // session and calls the lambda again, so the whole round runs a second time.
    server_->script(
        "GET", "/v1/sync",
        nlohmann::json::array({{{"status", 401}, {"body", {{"error", "unauthorized"}}}}}));
    server_->clear_requests();
    int attempts = 0;
    auto round = run_on_api_runtime(b_->accounts, [&] {
                     return authorized(b(), [&](ApiClient client, const ServerSession& session) {
                         ++attempts;
                         return engine_sync(*b_->vault, client, session);
                     });
                 }).wait();
    ASSERT_TRUE(round) << round.error().debug();
    EXPECT_EQ(attempts, 2);
    EXPECT_EQ(round->pushed, 0u);  // the first attempt's push stays delivered
    EXPECT_EQ(round->applied, 1u);
    // One PUT over two attempts: the delivered change had left the queue before the pull failed.
    EXPECT_EQ(logged("PUT", "/v1/items/"),
              (std::vector<std::string>{"/v1/items/" + mine[0].to_string()}));
    // The refused pull stored no cursor, so the second attempt asks from 0 again.
    EXPECT_EQ(logged("GET", "/v1/sync?"),
              (std::vector<std::string>{"/v1/sync?cursor=0", "/v1/sync?cursor=0"}));
    EXPECT_EQ(title_of(*b_, theirs[0]), "theirs0");
}

TEST_F(SyncRoundTest, AClosedVaultEndsTheRound) {
    b_->vault->close();
    auto report = sync(*b_);
    ASSERT_FALSE(report);
    // sync expects a session before it starts the round, so this error comes from engine_sync
    // meeting the closed vault.
    EXPECT_TRUE(report.error().is<ClientError::Closed>());
}

}  // namespace
}  // namespace vorlamen::sync::testing
