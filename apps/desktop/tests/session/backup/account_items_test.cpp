/*
 * Drives the pass that finds an account's code items in a real vault file and checks what it
 * leaves in the backup state. Tests save items straight into the store, some with a server row,
 * then ask for a pass, which works on the context's pool and hands its result back through Qt
 * events. Nothing arrives until those events are pumped on the test's thread, so the waiting
 * helpers do both. A count of state notifications tells a pass that changed something from one
 * that didn't.
 */
#include "session/backup/account_items.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "account/joining/account_items.h"
#include "backup_fixtures.h"
#include "framework/testing/fake_scheduler.h"
#include "session/session.h"
#include "vault/crypto/code_text.h"
#include "vault/store/items.h"
#include "vault/store/server_rows.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen::backup {
namespace {

using namespace std::chrono_literals;
namespace vt = vault::testing;

// The payload is `fill` repeated, so different fills give different codes, while the prefix alone
// decides which kind of code the text is read as.
vault::SecretString code_text(std::uint8_t fill, std::string_view prefix) {
    std::array<std::uint8_t, vault::code_payload_bytes> bytes{};
    bytes.fill(fill);
    return vault::format_secret_key(bytes, prefix);
}

class AccountItemsTest : public ::testing::Test {
  protected:
    // The state is in place before the observer is added. Tests compare `notified_` with an
    // earlier reading of it, not with zero.
    AccountItemsTest() {
        account_.row.email = "ana@example.test";
        install_session(context_);
        set_backup_state(context_, empty_backup_state());
        people::set_people(context_, std::nullopt);
        observer_ = context_.globals().observe<State>([this](const State&) { ++notified_; });
    }

    void unlock() { open_session(context_, vt::create_store(dir_ / "vault.sqlite", account_)); }

    // Without an owner the item exists only on this device and `access_count` is ignored; with one
    // it also gets a server row. The vault's guard is held until the return, so a pass can't come
    // between the item and its row. `codes_` goes up on each call to give every item its own
    // payload.
    vault::ItemId save_code(std::string_view email, std::string_view prefix,
                            std::optional<vault::ItemOwner> owner = std::nullopt,
                            std::uint32_t access_count = 1) {
        auto item = account::joining::make_account_code_item(
            email, "title", "notes", code_text(++codes_, prefix), 1700000000000);
        EXPECT_TRUE(item);
        const vault::ItemId id = item->id;
        auto guard = session_vault(context_)->lock();
        EXPECT_TRUE(guard);
        EXPECT_TRUE(vault::save_item(guard->store(), *item));
        if (owner) {
            vault::ServerItemRow row;
            row.id = id;
            row.version = 1;
            row.ciphertext = vault::Bytes{1};
            row.wrapped_key.ciphertext = vault::Bytes(48, 1);
            row.owner = *owner;
            row.access_count = access_count;
            row.grantee = vault::ItemGrantee{vault::ItemGrantee::Kind::User, account_.row.id};
            EXPECT_TRUE(vault::upsert_server_item(guard->store(), row, true));
        }
        return id;
    }

    // Gives up after 3000 rounds of at least 1 ms, so no sooner than about three seconds. `done`
    // is called several times, even after it has held, so it must stay true once it is true.
    void run_until(const std::function<bool()>& done) {
        for (int i = 0; i < 3000 && !done(); ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            if (!done()) {
                std::this_thread::sleep_for(1ms);
            }
        }
        ASSERT_TRUE(done());
    }

    // Runs one pass to its end.
    void read_now() {
        // `passes_ended` counts its own calls: if it gives 1 here, the condition's first call
        // gives 2 and already holds. The waiting is done inside that call, not by the rounds of
        // `run_until`.
        const int before = passes_ended();
        read_account_items(context_);
        run_until([&] { return passes_ended() > before; });
    }
    // Passes are seen ending by the pool going idle and the events delivered.
    int passes_ended() {
        // The pool must be idle first, since a worker's result can't be delivered before it is
        // posted. The five rounds let an event that is handled post another one. A further pass
        // started by such an event is not waited for.
        context_.pool().wait_idle();
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
        return ++ticks_;
    }

    const State& state() { return backup_state(context_); }

    vt::TempDir dir_;
    vt::TestAccount account_ = vt::make_account();
    // Order matters from here on: `context_` is built with `scheduler_`, and members are destroyed
    // in reverse, so the subscription goes first, then the context, then its scheduler and the
    // folder with the vault file.
    framework::testing::FakeScheduler scheduler_;
    framework::AppContext context_{*framework::Application::instance(), scheduler_};
    framework::Subscription observer_;
    int notified_ = 0;
    int ticks_ = 0;
    std::uint8_t codes_ = 0;
};

// Seven items are saved and three are listed. Without a row, the item's email must be the
// account's, whatever its case. With a row, another user's item counts as kept for them, an item
// of a space is left out, and the account's own row still needs the account's email.
TEST_F(AccountItemsTest, OwnKeptSpaceAndNoRowCases) {
    unlock();
    const vault::IdBytes other{9};
    const auto no_row = save_code("ANA@EXAMPLE.TEST", vault::recovery_code_prefix);
    (void)save_code("someone@else.test", vault::recovery_code_prefix);  // no row, not ours
    const auto kept = save_code("someone@else.test", vault::secret_key_prefix,
                                vault::ItemOwner{vault::ItemOwner::Kind::User, other}, 3);
    (void)save_code("ana@example.test", vault::secret_key_prefix,
                    vault::ItemOwner{vault::ItemOwner::Kind::Space, other});
    (void)save_code("other@example.test", vault::secret_key_prefix,
                    vault::ItemOwner{vault::ItemOwner::Kind::User, account_.row.id});
    // The row's count of 0 is listed as 1 below.
    const auto own = save_code("Ana@Example.Test", vault::secret_key_prefix,
                               vault::ItemOwner{vault::ItemOwner::Kind::User, account_.row.id}, 0);
    (void)save_code("ana@example.test", "X1");  // not a code text
    read_now();
    std::vector<BackupCodeItem> expected = {
        {no_row.bytes(), 1, CodeKind::RecoveryCode, true},
        {kept.bytes(), 3, CodeKind::AccountKey, false},
        {own.bytes(), 1, CodeKind::AccountKey, true},
    };
    // Both lists are sorted by id, so the check doesn't depend on the order in which the pass
    // finds the items.
    auto by_id = [](const BackupCodeItem& a, const BackupCodeItem& b) {
        return a.item_id < b.item_id;
    };
    auto listed = state().account_items;
    std::sort(listed.begin(), listed.end(), by_id);
    std::sort(expected.begin(), expected.end(), by_id);
    EXPECT_EQ(listed, expected);
}

TEST_F(AccountItemsTest, UnchangedPassNotifiesNobodyAndLockingEmptiesAll) {
    unlock();
    (void)save_code("ANA@example.test", vault::recovery_code_prefix);
    read_now();
    ASSERT_EQ(state().account_items.size(), 1u);
    EXPECT_EQ(state().account_items[0].kind, CodeKind::RecoveryCode);
    const int after_first = notified_;
    // The second pass finds an equal list, so the state must not be announced as changed.
    read_now();
    EXPECT_EQ(notified_, after_first);

    people::load_people(context_);
    ASSERT_TRUE(context_.globals().find<people::People>()->people);
    // Filled by hand so that the lock has something to clear besides the list and the people
    // table.
    update_backup_state(context_, [](State& s) {
        s.given_up.insert(testing::id_of(1));
        s.share_failures[testing::id_of(2)] = 3;
    });
    // No events are pumped between here and the checks: with the vault locked, the emptying has to
    // happen within these calls and not in a later pass.
    lock_vault(context_);
    read_account_items(context_);
    people::load_people(context_);
    EXPECT_TRUE(state().account_items.empty());
    EXPECT_TRUE(state().given_up.empty());
    EXPECT_TRUE(state().share_failures.empty());
    EXPECT_FALSE(context_.globals().find<people::People>()->people);
    const int locked = notified_;
    read_account_items(context_);  // all three empty already: nobody is told again
    EXPECT_EQ(notified_, locked);
}

// The list is all or nothing: after the damage one of the two items could still be read, yet it
// must not be shown alone as if it were the whole list.
TEST_F(AccountItemsTest, OneFailingClassificationEmptiesTheList) {
    unlock();
    (void)save_code("ana@example.test", vault::recovery_code_prefix);
    const auto broken = save_code("ana@example.test", vault::secret_key_prefix,
                                  vault::ItemOwner{vault::ItemOwner::Kind::User, account_.row.id});
    read_now();
    ASSERT_EQ(state().account_items.size(), 2u);
    // Written to the file behind the session's back. Only `broken` has a server row, so the
    // statement needs no condition.
    vt::raw_exec(dir_ / "vault.sqlite", "UPDATE server_items SET signature = x'00'");
    (void)broken;
    ::testing::internal::CaptureStderr();
    read_now();
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(state().account_items.empty());
    EXPECT_NE(log.find("vorlamen: could not read the account items: "), std::string::npos) << log;
}

TEST_F(AccountItemsTest, ARequestDuringAPassGivesOneMoreAndAPassAfterALockIsDropped) {
    unlock();
    (void)save_code("ana@example.test", vault::recovery_code_prefix);
    // Three requests while the first pass runs: one more pass follows, which sees the item.
    {
        auto guard = session_vault(context_)->lock();  // holds the pass at the vault's lock
        read_account_items(context_);
        read_account_items(context_);
        read_account_items(context_);
    }
    // Waits for the state itself, because the item may come from the follow-up pass, which
    // `passes_ended` would not wait for.
    run_until([&] { return state().account_items.size() == 1; });

    // A pass that ends after the vault was locked is dropped.
    std::optional<sync::SharedVault::Guard> held;
    // An optional, so that the guard can be released at a chosen moment while the test goes on.
    held.emplace(*session_vault(context_)->lock());
    // Emptied beforehand, so that a result wrongly let through would show up as one item.
    update_backup_state(context_, [](State& s) { s.account_items.clear(); });
    read_account_items(context_);
    // Fetched on this thread, so the other one only touches the vault and never the context.
    auto vault = session_vault(context_);
    std::thread locker([&] { vault->close(); });
    // The pass and `close` now race for the vault, and either may win. Even if the pass reads the
    // item, no events are pumped before `lock_vault`, so its result is delivered after the lock.
    held.reset();
    locker.join();
    lock_vault(context_);
    (void)passes_ended();
    EXPECT_TRUE(state().account_items.empty());
}

TEST_F(AccountItemsTest, NamesFollowThePeopleTableOnReload) {
    unlock();
    people::load_people(context_);  // first load after unlocking: the state is not touched
    update_backup_state(context_, [](State& s) {
        s.keepers[testing::item_of(1)] =
            KeeperEntry{{Keeper{"b@x", "Old", testing::id_of(2)}}, std::nullopt, 2};
    });
    // The blob is `id_of(2)` written out, a 2 followed by fifteen zero bytes, so this row belongs
    // to the keeper entered above as "Old".
    vt::raw_exec(dir_ / "vault.sqlite",
                 "INSERT INTO people VALUES (x'02000000000000000000000000000000', 'b@x', 'New', "
                 "NULL)");
    const int before = notified_;
    // The changed name is announced once; the same table loaded again below announces nothing.
    people::load_people(context_);
    EXPECT_EQ(state().keepers.at(testing::item_of(1)).keepers[0].name, "New");
    EXPECT_EQ(notified_, before + 1);
    people::load_people(context_);
    EXPECT_EQ(notified_, before + 1);
}

// Asked while locked, or for an item with no row, the count falls back to 1; a stored 4 comes back
// as 4.
TEST_F(AccountItemsTest, AccessCountIsAtLeastOne) {
    EXPECT_EQ(item_access_count(context_, testing::item_of(1)), 1u);
    unlock();
    const auto item = save_code("ana@example.test", vault::secret_key_prefix,
                                vault::ItemOwner{vault::ItemOwner::Kind::User, account_.row.id}, 4);
    EXPECT_EQ(item_access_count(context_, item), 4u);
    EXPECT_EQ(item_access_count(context_, testing::item_of(1)), 1u);
}

}  // namespace
}  // namespace vorlamen::backup
