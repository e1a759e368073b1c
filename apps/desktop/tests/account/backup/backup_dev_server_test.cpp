// The backup state's entry points over the account layer's own steps, against the dev server:
// device A of an account with its code items, and account C.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../keepers/keepers_fixture.h"
#include "account/accounts.h"
#include "account/backup/backup_state.h"
#include "account/backup/keeper_steps.h"
#include "account/backup/keeper_tasks.h"
#include "account/usage_events.h"
#include "framework/app_context.h"
#include "framework/testing/fake_scheduler.h"
#include "locked/session/session.h"
#include "sync/share_calls.h"

namespace vorlamen::backup {
namespace {

// Gives each test a program context that acts as device A, with the keeper steps installed and an
// empty backup state. Results arrive through the event loop, so a test has to wait with await() or
// run_until() rather than block.
class BackupDevServerTest : public account::keepers::testing::KeepersTest {
  protected:
    void SetUp() override {
        KeepersTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone. Without this check
        // the lines below would go on and dereference a device that may not be there.
        if (HasFatalFailure()) {
            return;
        }
        context_.emplace(*framework::Application::instance(), scheduler_);
        context_->globals().set(account_keeper_steps());
        set_backup_state(*context_, empty_backup_state());
        act_as(*a_.local);
    }
    void TearDown() override {
        // The globals hold the device's vault and account service, so the context goes before the
        // base fixture takes its own parts down.
        context_.reset();
        KeepersTest::TearDown();
    }

    // The program's session and account service become `device`'s.
    void act_as(sync::testing::LocalDevice& device) {
        // Both globals are replaced together, so the session's vault and the account service
        // belong to the same device.
        context_->globals().set(Session{{}, device.vault, 0});
        context_->globals().set(Accounts{device.accounts});
    }

    // Turns a future into a plain result while the event loop keeps running. The continuation
    // stores the settled result in `got`, and run_until() handles events until it is there.
    template <class T>
    AccountResult<T> await(AccountFuture<T> future) {
        std::optional<AccountResult<T>> got;
        auto task = std::move(future).then(
            context_->root(), [&](auto result) { got.emplace(settled(std::move(result))); });
        run_until([&] { return got.has_value(); });
        // `got` is empty here if run_until() gave up. Its ASSERT ends run_until() and not this
        // function, so an internal error stands in for the result.
        return got ? std::move(*got) : AccountResult<T>(std::unexpected(internal_error()));
    }
    void run_until(const std::function<bool()>& done) {
        using namespace std::chrono_literals;
        // Each unfinished round sleeps for at least 1 ms, so a call that never finishes fails the
        // test after 20000 rounds, some 20 seconds or more, instead of hanging it.
        for (int i = 0; i < 20000 && !done(); ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            if (!done()) {
                std::this_thread::sleep_for(1ms);
            }
        }
        // ASSERT_TRUE returns without a value, which is why this function is void.
        ASSERT_TRUE(done());
    }
    const State& state() { return backup_state(*context_); }

    framework::testing::FakeScheduler scheduler_;
    std::optional<framework::AppContext> context_;
};

TEST_F(BackupDevServerTest, AKeeperCopyIsAShareForAnAccountAndAnInvitationOtherwise) {
    std::vector<UsageEventKind> events;
    // The sink drops events of other kinds, so the size of `events` counts the backup invitations
    // alone. It writes into a local vector by reference.
    ASSERT_TRUE(install_usage_sink(UsageSink{[&](nlohmann::ordered_json event) {
                                                 if (event["event"] == "backup_invited") {
                                                     events.push_back(
                                                         UsageEventKind::BackupInvited);
                                                 }
                                             },
                                             "00000000-0000-4000-8000-000000000000"}));
    set_usage_events_enabled(true);

    // This address belongs to account C, so the copy is shared at once and a keeper with C's id
    // appears in the state.
    auto shared = await(start_give_keeper_copy(*context_, code_item_, c_.account->email));
    ASSERT_TRUE(shared) << shared.error().debug();
    ASSERT_TRUE(std::holds_alternative<sync::BackupCopyOutcome::Shared>(shared->value));
    // One event is expected even though the person already has an account and no invitation was
    // made.
    EXPECT_EQ(events.size(), 1u);
    const KeeperEntry& entry = state().keepers.at(code_item_);
    ASSERT_EQ(entry.keepers.size(), 1u);
    EXPECT_EQ(entry.keepers[0].person_id, c_.signed_in->account.id);

    // No account has this address, so the same call has to end in an invitation.
    const std::string nobody = "nobody-" + std::to_string(accounts_made_) + "@example.test";
    auto invited = await(start_give_keeper_copy(*context_, code_item_, nobody));
    ASSERT_TRUE(invited) << invited.error().debug();
    ASSERT_TRUE(std::holds_alternative<sync::BackupCopyOutcome::Invited>(invited->value));
    ASSERT_TRUE(state().backup);
    ASSERT_EQ(state().backup->invitations.size(), 1u);
    EXPECT_EQ(state().backup->invitations[0].email, nobody);
    // The sink refers to the local `events`, so sending is switched off before that vector goes
    // away.
    set_usage_events_enabled(false);

    // Cancelled on the server and in the state at once.
    ASSERT_TRUE(await(start_cancel_invitation(*context_, state().backup->invitations[0])));
    EXPECT_TRUE(state().backup->invitations.empty());
}

// Two items given by A make two requests to C. Accepting one notice has to answer both, and a
// repeated accept must not answer them again.
TEST_F(BackupDevServerTest, AcceptAnswersEveryRequestOfThePersonOnce) {
    for (const vault::ItemId& item : {key_item_, code_item_}) {
        auto asked = run(*a_.local, [&] {
            return sync::give_backup_copy(sync::testing::TwoDeviceTest::on(*a_.local), item,
                                          c_.account->email, sync::BackupPurpose::Backup,
                                          vault::ItemPermission::View);
        });
        ASSERT_TRUE(asked) << asked.error().debug();
    }
    // From here the program is C. The state set up for A is empty, so C's requests have to be
    // fetched from the server before a notice can be read.
    act_as(*c_.local);
    refresh_backup_state(*context_, backup_of(*c_.local));
    ASSERT_EQ(state().backup->keeping.size(), 2u);
    // Forgets the requests recorded so far, so that the POST count below covers the accepts alone.
    server_->clear_requests();

    auto notice = std::make_shared<KeepingNotice>(keeping_notices(state()).at(0));
    int answered = 0;
    accept_keeping_request(*context_, notice, [&](const KeepingNotice&, auto) { ++answered; });
    // This second accept comes before the event loop has run again. It neither calls its callback
    // nor sends posts of its own: `answered` stops at 1, and there are 2 posts instead of 4.
    accept_keeping_request(*context_, notice, [&](const KeepingNotice&, auto) { ++answered; });
    run_until([&] { return answered > 0; });
    EXPECT_EQ(answered, 1);
    EXPECT_EQ(paths_of("POST", "/v1/backup/keeping/").size(), 2u);
    // The state shows both requests as agreed before anything is fetched again, so the accept
    // itself updates it.
    EXPECT_TRUE(state().backup->keeping[0].agreed && state().backup->keeping[1].agreed);

    // After the round the server reports them agreed as well.
    refresh_backup_state(*context_, backup_of(*c_.local));
    EXPECT_TRUE(state().backup->keeping[0].agreed && state().backup->keeping[1].agreed);
}

}  // namespace
}  // namespace vorlamen::backup
