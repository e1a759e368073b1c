/*
 * Checks the life of the session's vault: opening, locking, replacing it, gathering change
 * notices, and turning the account's own key items into account items while opening. The fixture's
 * observer counts every session notice in notices_, and most tests compare that count before and
 * after a step. Writes made through the shared vault are signalled to the main thread and noticed
 * when drain_events runs the queue. Other holders of the vault's shared pointer keep the object
 * after a lock, but can no longer lock it for use.
 */
#include "session/session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <thread>

#include "platform/clock.h"
#include "session_fixture.h"
#include "vault/base/ascii.h"
#include "vault/base/encoding.h"
#include "vault/crypto/code_text.h"
#include "vault/store/items.h"
#include "vault/testing/released_blocks.h"

namespace vorlamen {
namespace {

using namespace std::chrono_literals;
namespace vt = vault::testing;

using testing::drain_events;
using SessionTest = testing::SessionFixture;

TEST_F(SessionTest, InstalledWithoutAVault) {
    ASSERT_NE(context_.globals().find<Session>(), nullptr);
    EXPECT_EQ(session().vault, nullptr);
    EXPECT_EQ(session().seen_changes, 0u);
}

TEST_F(SessionTest, OpenAndLockEachNotifyOnce) {
    open_session(context_, unlocked_store());
    EXPECT_EQ(notices_, 1);
    EXPECT_TRUE(open_in_last_notice_);

    lock_vault(context_);
    EXPECT_EQ(notices_, 2);
    EXPECT_FALSE(open_in_last_notice_);
    EXPECT_EQ(session().vault, nullptr);

    lock_vault(context_);  // already locked: still a notice
    EXPECT_EQ(notices_, 3);
}

TEST_F(SessionTest, TenWritesFromAWorkerGiveOneNotice) {
    open_session(context_, unlocked_store());
    // Takes anything left over from the opening out of the way before the count is read.
    drain_events();
    const int before = notices_;
    std::shared_ptr<sync::SharedVault> vault = session().vault;
    std::thread writer([vault] {
        for (int i = 0; i < 10; ++i) {
            auto guard = vault->lock();
            // This leaves the lambda, not the test, when it fails; the test then goes on to the
            // join.
            ASSERT_TRUE(guard);
            ASSERT_TRUE(vault::save_item(guard->store(), vt::note_item("note")));
        }
    });
    // Joining before draining puts all ten writes behind the main thread's first look, so they
    // have to merge into one notice. The second drain shows that none arrives late.
    writer.join();  // the main thread took no signal meanwhile
    drain_events();
    EXPECT_EQ(notices_, before + 1);
    drain_events();
    EXPECT_EQ(notices_, before + 1);
}

TEST_F(SessionTest, AWriteDuringAHoldIsNoticedOnlyWhenItEnds) {
    open_vault();
    context_.globals().set(VaultNoticeHold{1});
    {
        auto guard = session().vault->lock();
        ASSERT_TRUE(guard);
        ASSERT_TRUE(vault::save_item(guard->store(), vt::note_item("during an import")));
    }
    drain_events();
    const int before = notices_;
    notice_vault_change(context_);
    EXPECT_EQ(notices_, before);

    // The write made during the hold is not lost: the first call after the hold still reports it.
    context_.globals().set(VaultNoticeHold{0});
    notice_vault_change(context_);  // the import's one call at its end
    EXPECT_EQ(notices_, before + 1);
}

TEST_F(SessionTest, LockingWipesTheKeys) {
    // Has to exist before the vault opens, so that the blocks released by the lock are seen. The
    // count check keeps the second one from passing with none released.
    vt::ReleasedBlocks blocks;
    open_vault();
    lock_vault(context_);
    EXPECT_GT(blocks.count(), 0u);
    EXPECT_TRUE(blocks.all_zeroed());
}

TEST_F(SessionTest, LockingClosesTheVaultForWorkThatStillHoldsIt) {
    open_vault();
    // This extra reference keeps the object alive, so the failing lock() below shows that the
    // vault was closed and not just let go.
    std::shared_ptr<sync::SharedVault> round = session().vault;  // a round under way
    lock_vault(context_);
    EXPECT_FALSE(round->lock().has_value());
    drain_events();
    const int before = notices_;
    // With no vault open there is no change to report, although lock_vault itself does give a
    // notice.
    notice_vault_change(context_);
    EXPECT_EQ(notices_, before);
}

TEST_F(SessionTest, OpeningOverAnOpenVaultClosesTheOldOne) {
    open_vault();
    std::shared_ptr<sync::SharedVault> old = session().vault;
    // unlocked_store makes a new folder each time, so this is a second vault and not the first one
    // reopened.
    open_vault();
    EXPECT_FALSE(old->lock().has_value());
    ASSERT_NE(session().vault, nullptr);
    EXPECT_TRUE(session().vault->lock().has_value());
}

TEST_F(SessionTest, OpeningSetsTheLastActivity) {
    // Moves the clock first, so that a time left over from the start-up would not match.
    scheduler_.advance(5min);
    open_vault();
    EXPECT_EQ(context_.globals().find<LastActivity>()->at, scheduler_.now());
}

// The account's own key items, as sign-up used to save them.
class AccountItemsTest : public SessionTest {
  protected:
    // Every code carries these same bytes, so codes differ by their prefix alone.
    static constexpr std::array<std::uint8_t, vault::code_payload_bytes> payload = {
        9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6};

    // Builds an API key item as sign-up did: the e-mail goes in as key id and the code as secret.
    // Each item gets its own id, because the tests read items back by id.
    static vault::Item key_item(std::string_view host, std::string_view key_id,
                                std::string_view prefix, std::int64_t updated_at) {
        vault::Item item = vt::note_item("key");
        item.id = vault::new_item_id();
        item.content = vault::ApiKey{vault::SecretString(key_id),
                                     vault::format_secret_key(payload, prefix),
                                     vault::SecretString(host),
                                     {}};
        item.updated_at = updated_at;
        return item;
    }

    vault::VaultStore store_with(const std::vector<vault::Item>& items) {
        vault::VaultStore store = unlocked_store();
        for (const vault::Item& item : items) {
            // EXPECT and not ASSERT, which cannot be used in a function that returns a value.
            EXPECT_TRUE(vault::save_item(store, item));
        }
        return store;
    }

    vault::Item read(const vault::ItemId& id) {
        auto guard = session().vault->lock();
        EXPECT_TRUE(guard);
        auto item = vault::read_item(guard->store(), id);
        EXPECT_TRUE(item);
        return std::move(*item);
    }

    std::string email() const { return account_.row.email; }
    std::string upper_email() const {
        std::string text = account_.row.email;
        for (char& c : text) {
            c = vault::ascii_upper(c);
        }
        return text;
    }
};

TEST_F(AccountItemsTest, TurnsTheAccountsOwnKeysIntoAccountItems) {
    // Far later than any real clock time, yet low enough that adding 1 does not overflow.
    const std::int64_t future = std::numeric_limits<std::int64_t>::max() / 2;
    std::vector<vault::Item> items = {
        key_item("Vorlamen", upper_email(), "V1", 1000),
        key_item("Vorlamen", email(), "R1", future),
        key_item("vorlamen", email(), "V1", 1000),
        key_item("Vorlamen ", email(), "V1", 1000),
    };
    vault::Item archived = key_item("Vorlamen", email(), "V1", 1000);
    archived.archived_at = 500;
    items.push_back(archived);
    vault::Item trashed = key_item("Vorlamen", email(), "V1", 1000);
    items.push_back(trashed);
    vault::VaultStore store = store_with(items);
    // Changes the stored item alone. The copy in items keeps the values it was saved with, and the
    // rows below compare against those.
    ASSERT_TRUE(vault::trash_item(store, trashed.id, 2000));
    const std::int64_t before_open = platform::now_millis(platform::system_clock());
    open_session(context_, std::move(store));

    struct Row {
        const char* name;
        std::size_t index;
        bool converted;
    };
    // The index is the order in which the items were added above. The e-mail matches whatever its
    // case, the host has to match exactly, and archived items are converted while trashed ones are
    // not.
    const Row rows[] = {
        {"e-mail in upper case", 0, true},
        {"recovery code", 1, true},
        {"host in lower case", 2, false},
        {"host with a trailing space", 3, false},
        {"archived", 4, true},
        {"trashed", 5, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const vault::Item item = read(items[row.index].id);
        const vault::AccountCode* account = item.content.account();
        ASSERT_EQ(account != nullptr, row.converted);
        if (!row.converted) {
            EXPECT_EQ(item.updated_at, items[row.index].updated_at);
            continue;
        }
        EXPECT_EQ(account->email.view(), email());
        EXPECT_EQ(account->code, items[row.index].content.api_key()->secret);
        EXPECT_EQ(item.title, items[row.index].title);
        // A converted item must get a later time than it had. Normally that is the current time,
        // but an item already dated in the future moves on by 1.
        if (items[row.index].updated_at == future) {
            EXPECT_EQ(item.updated_at, future + 1);
        } else {
            EXPECT_GE(item.updated_at, before_open);
        }
    }
    EXPECT_EQ(read(items[4].id).archived_at, std::optional<std::int64_t>(500));
}

TEST_F(AccountItemsTest, AFailedSaveStopsTheConversionAndTheSessionOpens) {
    std::vector<vault::Item> items;
    for (int i = 0; i < 3; ++i) {
        items.push_back(key_item("Vorlamen", email(), "V1", 1000));
    }
    vault::VaultStore store = store_with(items);
    // The conversion is expected to follow this listing's order, so the ids are kept to know which
    // item is first, second and third.
    auto listed = vault::list_items(store, vault::ItemFilter::Live);
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->size(), 3u);
    std::vector<vault::ItemId> order;
    for (const auto& item : *listed) {
        order.push_back(item->id);
    }
    listed->clear();
    // Makes the database refuse updates of the second item while the other two could still be
    // saved.
    vt::raw_exec(vault_path_, "CREATE TRIGGER refuse BEFORE UPDATE ON items WHEN NEW.id = X'" +
                                  vault::encode_hex(order[1].span()) +
                                  "' BEGIN SELECT RAISE(ABORT, 'refused'); END");

    ::testing::internal::CaptureStderr();
    open_session(context_, std::move(store));
    const std::string log = ::testing::internal::GetCapturedStderr();

    EXPECT_TRUE(vault_open());
    EXPECT_NE(read(order[0]).content.account(), nullptr);
    EXPECT_EQ(read(order[1]).content.account(), nullptr);
    // Nothing blocks the third item, so finding it unconverted shows that the work stopped at the
    // failure.
    EXPECT_EQ(read(order[2]).content.account(), nullptr);
    // Position 0 means that the log begins with this message. With the single line break checked
    // below, the failure is reported once.
    EXPECT_EQ(log.find("vorlamen: could not turn the account's own items into account items: "),
              0u);
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
}

}  // namespace
}  // namespace vorlamen
