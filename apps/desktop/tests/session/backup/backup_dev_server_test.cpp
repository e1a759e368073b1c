// The backup state's entry points over the account layer's own steps, against the dev server:
// device A of an account with its code items, and account C.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "account/error_text.h"
#include "account/usage_events.h"
#include "backup_program_fixture.h"
#include "base/i18n/translate.h"
#include "fake_keep_sheet.h"
#include "session/backup/keep_sheet.h"
#include "session/backup/keeper_tasks.h"
#include "sync/sharing/share_calls.h"
#include "sync/testing/space_call_context.h"
#include "vault/crypto/safety_code.h"

namespace vorlamen::backup {
namespace {

using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

// Results are checked in up to three places: the backup state, the requests the server recorded,
// and what the device or the server holds afterwards. Tests clear the recorded requests just
// before the step under test, so that the counts cover that step alone.
class BackupDevServerTest : public testing::BackupProgramTest {
  protected:
    template <class T>
    AccountResult<T> await(AccountFuture<T> future) {
        // The continuation writes into this local, so `task` stays in scope for the whole wait. If
        // the wait runs out, the caller gets an internal error to check instead of an empty
        // optional.
        std::optional<AccountResult<T>> got;
        auto task = std::move(future).then(
            context_->root(), [&](auto result) { got.emplace(settled(std::move(result))); });
        run_until([&] { return got.has_value(); });
        return got ? std::move(*got) : AccountResult<T>(std::unexpected(internal_error()));
    }

    // The recovery code device A's device.json holds, as its text.
    std::string device_code() {
        // A secret that can't be opened gives an empty string and doesn't fail the test here.
        auto opened = a().device_secrets().open_device_secret(sync::DeviceSecret::RecoveryCode);
        return opened ? std::string(reinterpret_cast<const char*>(opened->data()), opened->size())
                      : std::string();
    }

    // The request path of a person's grant on an item.
    static std::string grant_path(const vault::ItemId& item, const vault::IdBytes& person) {
        return "/v1/items/" + sync::uuid_text(item.bytes()) + "/access/user/" +
               sync::uuid_text(person);
    }
    // How many grants to a person were sent for `item`.
    std::size_t grants_of(const vault::ItemId& item) {
        // Stops before the person's id, so a grant to anyone counts.
        const std::string prefix = "/v1/items/" + sync::uuid_text(item.bytes()) + "/access/user/";
        return paths_of("PUT", prefix).size();
    }

    // Confirms removing C as a keeper of the recovery-code item with "Make a new recovery code"
    // ticked, and waits for the sheet's outcome.
    std::string remove_c_with_new_code() {
        // The fake sheet collects outcomes as text starting with "ok: " or "error: ", which the
        // tests compare whole. An empty string means that no outcome came in time.
        auto sheet = std::make_shared<testing::FakeKeepSheet>();
        sheet->sheet_.item = code_item_;
        sheet->sheet_.dialog = KeepDialog{
            KeepDialog::RemoveKeeper{"C", c_.account->email, c_.signed_in->account.id, true, true}};
        sheet->typed = password;
        confirm_keep_dialog(*context_, sheet);
        run_until([&] { return !sheet->outcomes.empty(); });
        return sheet->outcomes.empty() ? std::string() : sheet->outcomes.front();
    }

    // Waits for a pass of sharing with invitees to end.
    void sharing_done() {
        // Reads the flag as it stands and returns at once when no pass is running, so it belongs
        // after a call that starts one.
        run_until([&] { return !state().sharing_invited; });
    }
};

TEST_F(BackupDevServerTest, AKeeperCopyIsAShareForAnAccountAndAnInvitationOtherwise) {
    std::vector<UsageEventKind> events;
    // The sink keeps only this one kind of event, so others can't disturb the count.
    ASSERT_TRUE(install_usage_sink(UsageSink{[&](nlohmann::ordered_json event) {
                                                 if (event["event"] == "backup_invited") {
                                                     events.push_back(
                                                         UsageEventKind::BackupInvited);
                                                 }
                                             },
                                             "00000000-0000-4000-8000-000000000000"}));
    set_usage_events_enabled(true);

    auto shared = await(start_give_keeper_copy(*context_, code_item_, c_.account->email));
    ASSERT_TRUE(shared) << shared.error().debug();
    ASSERT_TRUE(std::holds_alternative<sync::BackupCopyOutcome::Shared>(shared->value));
    // Giving a copy to someone who already has an account is reported as `backup_invited` too, and
    // by the time the result arrives.
    EXPECT_EQ(events.size(), 1u);
    // A reference into the state, used only before the next call that changes it.
    const KeeperEntry& entry = state().keepers.at(code_item_);
    ASSERT_EQ(entry.keepers.size(), 1u);
    EXPECT_EQ(entry.keepers[0].person_id, c_.signed_in->account.id);

    // No account is made for this address, so the same call has to end as an invitation.
    const std::string nobody = "nobody-" + std::to_string(accounts_made_) + "@example.test";
    auto invited = await(start_give_keeper_copy(*context_, code_item_, nobody));
    ASSERT_TRUE(invited) << invited.error().debug();
    ASSERT_TRUE(std::holds_alternative<sync::BackupCopyOutcome::Invited>(invited->value));
    ASSERT_TRUE(state().backup);
    ASSERT_EQ(state().backup->invitations.size(), 1u);
    EXPECT_EQ(state().backup->invitations[0].email, nobody);
    // The sink writes to `events`, a local of this test, so reporting is switched off once the
    // count is done.
    set_usage_events_enabled(false);

    // Cancelled on the server and in the state at once.
    ASSERT_TRUE(await(start_cancel_invitation(*context_, state().backup->invitations[0])));
    EXPECT_TRUE(state().backup->invitations.empty());
}

TEST_F(BackupDevServerTest, AcceptAnswersEveryRequestOfThePersonOnce) {
    // Asked directly through A's own connection, not through the entry points under test, so that
    // C has two open requests from the same person.
    for (const vault::ItemId& item : {key_item_, code_item_}) {
        auto asked = run(*a_.local, [&] {
            return sync::give_backup_copy(sync::testing::on(*a_.local), item, c_.account->email,
                                          sync::BackupPurpose::Backup, vault::ItemPermission::View);
        });
        ASSERT_TRUE(asked) << asked.error().debug();
    }
    // From here the context speaks for C, and the refresh must use C's backup as well, or
    // `keeping` would not hold A's requests.
    act_as(*c_.local);
    refresh_backup_state(*context_, backup_of(*c_.local));
    ASSERT_EQ(state().backup->keeping.size(), 2u);
    server_->clear_requests();

    // One notice covers both of A's requests. It is accepted twice before any event is pumped, so
    // the second call meets the first still under way: one callback runs, and two posts go out,
    // one for each item.
    auto notice = std::make_shared<KeepingNotice>(keeping_notices(state()).at(0));
    int answered = 0;
    accept_keeping_request(*context_, notice, [&](const KeepingNotice&, auto) { ++answered; });
    accept_keeping_request(*context_, notice, [&](const KeepingNotice&, auto) { ++answered; });
    run_until([&] { return answered > 0; });
    EXPECT_EQ(answered, 1);
    EXPECT_EQ(paths_of("POST", "/v1/backup/keeping/").size(), 2u);
    EXPECT_TRUE(state().backup->keeping[0].agreed && state().backup->keeping[1].agreed);

    // After the round the server reports them agreed as well.
    refresh_backup_state(*context_, backup_of(*c_.local));
    EXPECT_TRUE(state().backup->keeping[0].agreed && state().backup->keeping[1].agreed);
}

TEST_F(BackupDevServerTest, WithTheBoxTickedAGrantAlreadyGoneStillGetsANewCode) {
    ASSERT_TRUE(await(start_give_keeper_copy(*context_, code_item_, c_.account->email)));
    const std::string before = device_code();
    server_->clear_requests();
    // Scripts the answer to removing C's grant as "not found", which has to count as removed and
    // not stop the steps after it.
    server_->script("DELETE", grant_path(code_item_, c_.signed_in->account.id),
                    nlohmann::json::array({{{"status", 404}, {"body", {{"error", "not_found"}}}}}));

    EXPECT_EQ(remove_c_with_new_code(), "ok: " + i18n::translate("backup.newCodeDone"));
    // One delete shows that the 404 is not retried; one put and a changed text on the device show
    // that the new code was both sent and kept.
    EXPECT_EQ(paths_of("DELETE", "/v1/items/").size(), 1u);
    EXPECT_EQ(paths_of("PUT", "/v1/account/recovery-code").size(), 1u);
    EXPECT_NE(device_code(), before);
}

// The removal comes first and stands even when the new code is refused, so the outcome needs an
// error of its own: a plain failure would suggest that C still has access.
TEST_F(BackupDevServerTest, AFailingNewCodeAfterTheRemovalIsRemovedWithoutCode) {
    ASSERT_TRUE(await(start_give_keeper_copy(*context_, code_item_, c_.account->email)));
    const std::string before = device_code();
    server_->clear_requests();
    // Only the put of the new code is answered by the script; the delete before it reaches the
    // server as usual.
    server_->script(
        "PUT", "/v1/account/recovery-code",
        nlohmann::json::array({{{"status", 409}, {"body", {{"error", "version_conflict"}}}}}));

    CaptureStderr();
    const std::string outcome = remove_c_with_new_code();
    const std::string log = GetCapturedStderr();
    EXPECT_EQ(outcome, "error: " + error_message_text(
                                       sync::AccountErrorKind::Server{"removed_without_code"}));
    // One newline means exactly one log line, so the failure is not reported a second time by
    // another layer.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_TRUE(log.starts_with("vorlamen: the person was removed but the code stayed: ")) << log;
    // C's grant went; the code did not change anywhere.
    EXPECT_EQ(paths_of("DELETE", "/v1/items/").size(), 1u);
    // The device must keep the old code, since the server refused the new one; otherwise the two
    // would disagree.
    EXPECT_EQ(device_code(), before);
    // Asked of the server again as A, so the check doesn't rest on what the state believes.
    auto access = run(
        *a_.local, [&] { return account::keepers::keepers_call(context(*a_.local), code_item_); });
    ASSERT_TRUE(access) << access.error().debug();
    EXPECT_TRUE(std::none_of(access->people.begin(), access->people.end(),
                             [&](const sync::AccessPerson& person) {
                                 return person.user_id == c_.signed_in->account.id;
                             }));
}

TEST_F(BackupDevServerTest, TheRecoveryCodeReachesAJoinedInviteeOnlyOnceConfirmed) {
    const std::string e_email = "e" + std::to_string(accounts_made_) + "@example.test";
    // Both go out before E has an account; afterwards they would be shares at once and there would
    // be nothing to confirm.
    for (const vault::ItemId& item : {code_item_, key_item_}) {
        auto invited = await(start_give_keeper_copy(*context_, item, e_email));
        ASSERT_TRUE(invited) << invited.error().debug();
        ASSERT_TRUE(std::holds_alternative<sync::BackupCopyOutcome::Invited>(invited->value));
    }
    Member e = make_member(e_email);
    ASSERT_TRUE(e.local);
    read_items(2);

    // The account key goes at the first refresh after the join; the recovery code does not, at
    // that refresh or the next.
    server_->clear_requests();
    // Each round waits for its sharing pass, so the second refresh starts from a finished first
    // one. The key's count of 1 over both rounds also shows that it isn't granted again.
    for (int round = 0; round < 2; ++round) {
        refresh_backup_state(*context_, backup_of(*a_.local));
        sharing_done();
    }
    EXPECT_EQ(grants_of(key_item_), 1u);
    EXPECT_EQ(grants_of(code_item_), 0u);
    ASSERT_TRUE(state().backup);
    // The recovery code's invitation is still listed because nothing was granted for it, and it
    // now names the person who joined.
    const auto waiting =
        std::find_if(state().backup->invitations.begin(), state().backup->invitations.end(),
                     [&](const sync::VerifiedBackupInvitation& i) {
                         return vault::ItemId(i.item) == code_item_;
                     });
    ASSERT_NE(waiting, state().backup->invitations.end());
    // Copied, since `waiting` points into a list that confirming may change, and the copy is used
    // again afterwards.
    const sync::VerifiedBackupInvitation invitation = *waiting;
    ASSERT_TRUE(invitation.person);

    // The code A shows is the one E's own device computes.
    const std::optional<std::string> shown = invitee_safety_code(*context_, invitation);
    ASSERT_TRUE(shown);
    {
        // Computed from E's side, with E's keys from E's own vault and A's from A's sign-in. The
        // block ends the guard before `sync_round` needs the same vault.
        auto guard = hold(*e.local);
        const vault::AccountRow& eve = guard.store().account();
        const sync::ServerAccount& ana = a_.signed_in->account;
        EXPECT_EQ(*shown,
                  vault::safety_code({eve.id, eve.encryption_public_key, eve.signing_public_key},
                                     {ana.id, ana.encryption_public_key, ana.signing_public_key}));
    }

    // Confirming starts the sharing itself, with no further refresh. Afterwards the same
    // invitation has no safety code to show, as nothing is left to compare.
    ASSERT_TRUE(confirm_invitee(*context_, invitation));
    sharing_done();
    EXPECT_EQ(grants_of(code_item_), 1u);
    EXPECT_FALSE(invitee_safety_code(*context_, invitation));

    // E's own backup state lists both of A's codes as kept.
    sync_round(*e.local);
    act_as(*e.local);
    // The state still lists A's own two items. Without emptying it, the wait for two could be met
    // by those, and the check below would look at the wrong account.
    set_backup_state(*context_, empty_backup_state());
    read_items(2);
    EXPECT_TRUE(std::none_of(state().account_items.begin(), state().account_items.end(),
                             [](const BackupCodeItem& item) { return item.own; }));
}

}  // namespace
}  // namespace vorlamen::backup
