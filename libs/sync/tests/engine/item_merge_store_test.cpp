/*
 * Runs merge_conflicting_item against a real vault store: an item is pushed once at version 1,
 * edited locally, and then merged with a server item at version 2 that usually holds a different
 * edit. The tests then read the store back for the merged item and for what the merge left beside
 * it, such as the conflict row, the pending content change and the server row. The fixture seals
 * and signs the server's item with the account's own keys, so a test can vary its body, times or
 * signature. A test has to call pushed_once before server_item, which takes its key from that
 * first push.
 */
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "sync/engine/item_merge.h"
#include "sync/engine/push_preparation.h"
#include "sync/keys/key_ring.h"
#include "sync/keys/pushed_items.h"
#include "vault/crypto/hpke.h"
#include "vault/crypto/item_crypto.h"
#include "vault/crypto/statements.h"
#include "vault/draft/draft_dates.h"
#include "vault/store/item_rows.h"
#include "vault/store/items.h"
#include "vault/store/pending.h"
#include "vault/store/server_rows.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen::sync {
namespace {

namespace vt = vault::testing;

// A refused edit merged with the server's newer version, on a store of the account.
class MergeConflictingItemTest : public ::testing::Test {
  protected:
    // The guard is taken here and held for the fixture's whole life, so the tests pass guard_ on
    // and take no lock of their own.
    MergeConflictingItemTest()
        : account_(vt::make_account()),
          vault_(std::make_shared<SharedVault>(vt::create_store(dir_ / "vault.db", account_))),
          guard_(*vault_->lock()) {}

    vault::VaultStore& store() { return guard_.store(); }

    // Reads the store as it stands now, so it has to be called after the save it should carry. The
    // result has two layers, an error and an absent push, and both must be filled before the value
    // is moved out.
    PreparedPush prepared(const vault::ItemId& id) {
        auto push = prepare_item_push(guard_, id, 1);
        EXPECT_TRUE(push.has_value() && push->has_value());
        return std::move(**push);
    }

    // The server's item `item` at `version`, sealed with the key the first push granted; its
    // body is the item's canonical JSON, passed through `reshape` when given.
    ItemJson server_item(const vault::Item& item, std::uint64_t version,
                         const std::function<std::string(std::string)>& reshape = {}) {
        // Needs first_ to be filled, since the grant and its wrapped key come from there.
        const vault::ItemGrant& grant = *first_.owner_access;
        ItemJson json;
        json.id = item.id.bytes();
        json.owner = {"user", account_.row.id, false};
        json.version = version;
        json.key_epoch = 1;
        json.author_id = account_.row.id;
        json.updated_at = "2026-01-02T03:04:05Z";
        json.access = {"user",
                       std::nullopt,
                       "manage",
                       1,
                       grant.grantee_key_epoch,
                       grant.wrapped_key,
                       account_.row.id,
                       {}};
        auto wrapped = vault::split_wrapped_key(grant.wrapped_key);
        // The row only carries the grant to the key ring: it names the item, both key epochs, the
        // grantee and the wrapped key, and is never stored.
        vault::ServerItemRow row;
        row.id = item.id;
        row.item_key_epoch = 1;
        row.grantee_key_epoch = grant.grantee_key_epoch;
        row.wrapped_key = *wrapped;
        row.grantee = {vault::ItemGrantee::Kind::User, account_.row.id};
        const KeyRing ring(account_.keyset, account_.row.id);
        auto key = ring.key_for(row);
        EXPECT_TRUE(key.has_value());
        const vault::SecretBytes canonical = *item.to_canonical_json();
        std::string text(reinterpret_cast<const char*>(canonical.data()), canonical.size());
        // Reshaping comes before sealing, so the ciphertext and the signature cover the altered
        // text and stay valid.
        if (reshape) {
            text = reshape(std::move(text));
        }
        // The version goes into the seal as well as into the signed statement below, so both must
        // get the same one.
        auto body = vault::seal_item(*key, item.id, version, vault::as_bytes(text));
        json.ciphertext = *body;
        // Signed after sealing because the statement covers the ciphertext. Changing the
        // ciphertext after this point would leave a signature that no longer fits it.
        const vault::Signature signature =
            vault::sign_item_version({json.ciphertext,
                                      item.id,
                                      version,
                                      1,
                                      account_.row.id,
                                      {vault::OwnerRef::Kind::User, account_.row.id}},
                                     account_.keyset.signing_key);
        json.signature.assign(signature.begin(), signature.end());
        // The second statement covers the grant and not the content. It holds no version and no
        // ciphertext, so for one item the signed values are the same at version 1 and at version
        // 2.
        const vault::Signature access =
            vault::sign_item_access({item.id,
                                     account_.row.id,
                                     1,
                                     grant.grantee_key_epoch,
                                     *wrapped,
                                     {vault::OwnerRef::Kind::User, account_.row.id},
                                     vault::ItemPermission::Manage},
                                    account_.keyset.signing_key);
        json.access.signature.assign(access.begin(), access.end());
        return json;
    }

    // Pushes `item` as new and has the server accept it at version 1.
    void pushed_once(const vault::Item& item) {
        ASSERT_TRUE(vault::save_item(store(), item).has_value());
        // first_ must be set before the next call, as server_item takes the grant from it.
        first_ = prepared(item.id);
        ASSERT_TRUE(
            record_pushed_item(store(), first_.pending, false, server_item(item, 1)).has_value());
    }

    // A read that fails counts as not pending, so expecting true also covers the read.
    bool content_pending(const vault::ItemId& id) {
        return vault::is_pending(store(), vault::PendingChange::content(id)).value_or(false);
    }

    // The order of these members matters. They are built from the top down, so the directory and
    // the account exist before the store that needs them, and destroyed from the bottom up, so the
    // guard lets go of the vault before the vault and its directory go.
    vt::TempDir dir_;
    vt::TestAccount account_;
    std::shared_ptr<SharedVault> vault_;
    SharedVault::Guard guard_;
    // The push of the item last given to pushed_once. Tests that loop over cases replace it in
    // each round, so server_item fits the current item only.
    PreparedPush first_;
};

// Title and notes are changed on one side each, so nothing clashes and the times decide no member.
// The merged item still takes the later time, 300 out of 200 and 300.
TEST_F(MergeConflictingItemTest, ChangesOnBothSidesOfDifferentMembersAreKept) {
    vault::Item item = vt::note_item("title");
    item.updated_at = 100;
    pushed_once(item);

    vault::Item theirs = item;
    theirs.notes = vault::SecretString("their notes");
    theirs.updated_at = 200;
    vault::Item mine = item;
    mine.title = vault::SecretString("my title");
    mine.updated_at = 300;
    ASSERT_TRUE(vault::save_item(store(), mine).has_value());

    // The push is prepared after the local save and so carries "my title", while the answer is one
    // version ahead of the copy stored by pushed_once.
    ASSERT_TRUE(
        merge_conflicting_item(guard_, prepared(item.id), server_item(theirs, 2)).has_value());
    auto merged = vault::read_item(store(), item.id);
    ASSERT_TRUE(merged.has_value());
    EXPECT_EQ(merged->title.view(), "my title");
    EXPECT_EQ(merged->notes.view(), "their notes");
    EXPECT_EQ(merged->updated_at, 300);
    // The server row moves on to version 2 while the merged content, which has a title the server
    // lacks, still waits for a push. No local change was lost, so there is no conflict row.
    EXPECT_EQ(vault::read_server_item(store(), item.id).value()->version, 2u);
    EXPECT_TRUE(content_pending(item.id));
    EXPECT_FALSE(vault::read_conflict(store(), item.id).value().has_value());
}

TEST_F(MergeConflictingItemTest, ServerBodiesOfAnyLayoutMergeAlike) {
    using Reshape = std::function<std::string(std::string)>;
    // White space between JSON tokens has no meaning, so the three bodies are one value in
    // different bytes, and the merge must not depend on those bytes. An insert at index 1 turns
    // {"a":1} into { "a":1}. The empty function in the first case tells server_item to leave the
    // text alone.
    const struct {
        const char* name;
        Reshape reshape;
    } cases[] = {
        {"canonical", {}},
        {"surrounded by white space", [](std::string text) { return "\n " + text + "\n"; }},
        {"a space after the first brace", [](std::string text) { return text.insert(1, " "); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vault::Item item = vt::login_item("mail", "first");
        item.updated_at = 100;
        pushed_once(item);
        vault::Item theirs = item;
        theirs.notes = vault::SecretString("their notes");
        theirs.content.login()->password = vault::SecretString("their password");
        theirs.updated_at = 200;
        vault::Item mine = item;
        mine.title = vault::SecretString("my title");
        // The password is the one member changed on both sides, so here the times decide: 300
        // beats 200 and the local password stays. The server's goes to the front of the previous
        // passwords, so the user can still find it.
        mine.content.login()->password = vault::SecretString("my password");
        mine.updated_at = 300;
        ASSERT_TRUE(vault::save_item(store(), mine).has_value());

        ASSERT_TRUE(
            merge_conflicting_item(guard_, prepared(item.id), server_item(theirs, 2, c.reshape))
                .has_value());
        auto merged = vault::read_item(store(), item.id);
        ASSERT_TRUE(merged.has_value());
        EXPECT_EQ(merged->title.view(), "my title");
        EXPECT_EQ(merged->notes.view(), "their notes");
        const vault::Login& login = *merged->content.login();
        EXPECT_EQ(login.password.view(), "my password");
        ASSERT_FALSE(login.previous_passwords.empty());
        EXPECT_EQ(login.previous_passwords.front().password.view(), "their password");
        EXPECT_EQ(merged->updated_at, 300);
        EXPECT_TRUE(content_pending(item.id));
        // The value that lost came from the server, and a conflict row is kept for a local edit
        // that lost.
        EXPECT_FALSE(vault::read_conflict(store(), item.id).value().has_value());
    }
}

// Here the server's edit is the newer one, 500 against 300, so the local password loses. It is
// kept in the merged login's previous passwords, and a conflict row is written as well.
TEST_F(MergeConflictingItemTest, ALosingLocalPasswordIsKeptAndTheEditSavedAsConflict) {
    vault::Item item = vt::login_item("mail", "first");
    item.updated_at = 100;
    pushed_once(item);

    vault::Item theirs = item;
    theirs.content.login()->password = vault::SecretString("server password");
    theirs.updated_at = 500;
    vault::Item mine = item;
    mine.content.login()->password = vault::SecretString("my password");
    mine.updated_at = 300;
    ASSERT_TRUE(vault::save_item(store(), mine).has_value());

    // Kept in a variable because the conflict row is compared with its base_version after the
    // merge.
    const PreparedPush edit = prepared(item.id);
    ASSERT_TRUE(merge_conflicting_item(guard_, edit, server_item(theirs, 2)).has_value());
    auto merged = vault::read_item(store(), item.id);
    ASSERT_TRUE(merged.has_value());
    const vault::Login& login = *merged->content.login();
    EXPECT_EQ(login.password.view(), "server password");
    ASSERT_FALSE(login.previous_passwords.empty());
    EXPECT_EQ(login.previous_passwords.front().password.view(), "my password");
    // The entry is dated by the losing edit, 300, and not by the winner's 500 or the base's 100.
    EXPECT_EQ(login.previous_passwords.front().replaced_at, 300);
    auto conflict = vault::read_conflict(store(), item.id);
    ASSERT_TRUE(conflict.has_value() && conflict->has_value());
    // The row names the version that the refused edit started from, taken from the push itself.
    EXPECT_EQ((*conflict)->base, edit.base_version);
    // The merged login holds a previous password that the server's copy lacks, so the content
    // still has to be pushed.
    EXPECT_TRUE(content_pending(item.id));
}

TEST_F(MergeConflictingItemTest, TheNewerSideWinsAClashAndTheLoserIsKept) {
    using Edit = std::function<void(vault::Item&)>;
    // The edits returned here and by password hold only a view of the text, which must outlive
    // them. The string literals in the cases do.
    const auto title = [](std::string_view text) {
        return [text](vault::Item& item) { item.title = vault::SecretString(text); };
    };
    const auto password = [](std::string_view text) {
        return [text](vault::Item& item) {
            item.content.login()->password = vault::SecretString(text);
        };
    };
    // Leaves the clone as it is, so that side differs from the base in updated_at alone.
    const Edit none = [](vault::Item&) {};
    struct Case {
        const char* name;
        Edit mine, theirs;
        std::int64_t mine_at, theirs_at;
        std::string_view title;
        std::string_view password;   // of the merged login
        std::string_view previous;   // its first previous password, "" for none
        std::size_t previous_count;  // how many it keeps
        bool conflict_row;           // the local edit lost
        bool pending;                // the content change waits for the next push
        std::string_view notes;
    };
    // Adds "old 0" to "old 9", replaced at 50 to 59, all before the base's time of 100. Both sides
    // get the same ten, so the list itself is no clash. The losing password in front would make
    // eleven, and the case expects ten, so one entry has to fall off.
    const Edit ten_previous = [](vault::Item& item) {
        vault::Login& login = *item.content.login();
        for (int i = 0; i < 10; ++i) {
            login.previous_passwords.push_back(
                {vault::SecretString("old " + std::to_string(i)), 50 + i});
        }
    };
    // A tie goes to the local side: with both times at 300 the title is "mine" and no conflict row
    // is written. The change stops being pending only in the first case, where neither side edited
    // a member and the server's time is newer. When the server's title wins, it stays pending even
    // though the members checked here equal the server's, so pending is more than a comparison
    // with the server's copy.
    const Case cases[] = {
        {"only updated_at differs, the server's newer", none, none, 200, 300, "base", "first", "",
         0, false, false, "base notes"},
        {"only updated_at differs, the local newer", none, none, 300, 200, "base", "first", "", 0,
         false, true, "base notes"},
        {"titles on both sides, the local newer", title("mine"), title("theirs"), 300, 200, "mine",
         "first", "", 0, false, true, "base notes"},
        {"titles on both sides, the server's newer", title("mine"), title("theirs"), 200, 300,
         "theirs", "first", "", 0, true, true, "base notes"},
        {"titles on both sides at equal times", title("mine"), title("theirs"), 300, 300, "mine",
         "first", "", 0, false, true, "base notes"},
        {"passwords on both sides, the local newer", password("mine"), password("theirs"), 300, 200,
         "base", "mine", "theirs", 1, false, true, "base notes"},
        {"passwords on both sides, the server's newer", password("mine"), password("theirs"), 200,
         300, "base", "theirs", "mine", 1, true, true, "base notes"},
        {"a losing password in front of ten kept",
         [&](vault::Item& item) {
             ten_previous(item);
             password("mine")(item);
         },
         [&](vault::Item& item) {
             ten_previous(item);
             password("theirs")(item);
         },
         200, 300, "base", "theirs", "mine", 10, true, true, "base notes"},
        {"notes removed here, untouched there",
         [](vault::Item& item) { item.notes = vault::SecretString(); }, none, 300, 200, "base",
         "first", "", 0, false, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vault::Item base = vt::login_item("base", "first");
        base.notes = vault::SecretString("base notes");
        base.updated_at = 100;
        pushed_once(base);
        vault::Item mine = clone_item(base);
        c.mine(mine);
        mine.updated_at = c.mine_at;
        vault::Item theirs = clone_item(base);
        c.theirs(theirs);
        theirs.updated_at = c.theirs_at;
        ASSERT_TRUE(vault::save_item(store(), mine).has_value());

        ASSERT_TRUE(
            merge_conflicting_item(guard_, prepared(base.id), server_item(theirs, 2)).has_value());
        auto merged = vault::read_item(store(), base.id);
        ASSERT_TRUE(merged.has_value());
        EXPECT_EQ(merged->title.view(), c.title);
        // The later time is taken whichever side supplied the members, so a merge never moves
        // updated_at back.
        EXPECT_EQ(merged->updated_at, std::max(c.mine_at, c.theirs_at));
        const vault::Login& login = *merged->content.login();
        EXPECT_EQ(login.password.view(), c.password);
        // Asserted because front() below needs an entry. The cases that name a previous password
        // expect at least one.
        ASSERT_EQ(login.previous_passwords.size(), c.previous_count);
        if (!c.previous.empty()) {
            EXPECT_EQ(login.previous_passwords.front().password.view(), c.previous);
            // The loser of a password clash is the older side, so its time is the smaller of the
            // two: for 200 and 300 the entry is dated 200.
            EXPECT_EQ(login.previous_passwords.front().replaced_at,
                      std::min(c.mine_at, c.theirs_at));
        }
        EXPECT_EQ(merged->notes.view(), c.notes);
        EXPECT_EQ(vault::read_conflict(store(), base.id).value().has_value(), c.conflict_row);
        EXPECT_EQ(content_pending(base.id), c.pending);
    }
}

// A login and a note have no common content to merge, so the newer item is taken with all its
// members. That includes members without a clash: when this device is newer, the notes edited only
// on the server are not taken over.
TEST_F(MergeConflictingItemTest, AKindChangeKeepsTheNewerItemWhole) {
    for (const bool mine_newer : {true, false}) {
        SCOPED_TRACE(mine_newer);
        vault::Item base = vt::note_item("note");
        base.updated_at = 100;
        pushed_once(base);
        // This device turned the note into a login; the server's copy edited the note.
        vault::Item mine = clone_item(base);
        // Only the content is swapped. The other members stay those of the note, which is why the
        // notes still read "a note" when this side wins.
        mine.content = vt::login_item("login", "pw").content;
        mine.updated_at = mine_newer ? 300 : 200;
        vault::Item theirs = clone_item(base);
        theirs.notes = vault::SecretString("their notes");
        theirs.updated_at = mine_newer ? 200 : 300;
        ASSERT_TRUE(vault::save_item(store(), mine).has_value());

        ASSERT_TRUE(
            merge_conflicting_item(guard_, prepared(base.id), server_item(theirs, 2)).has_value());
        auto merged = vault::read_item(store(), base.id);
        ASSERT_TRUE(merged.has_value());
        // login() gives null for content of another kind, so this shows which of the two items was
        // kept.
        EXPECT_EQ(merged->content.login() != nullptr, mine_newer);
        EXPECT_EQ(merged->notes.view(), mine_newer ? "a note" : "their notes");
        // A row is written only when the local login lost to the server's note.
        EXPECT_EQ(vault::read_conflict(store(), base.id).value().has_value(), !mine_newer);
        EXPECT_TRUE(content_pending(base.id));
    }
}

// The trash time is merged apart from the members and without regard to updated_at. The server's
// state replaces the local one, unless a trash or restore made here is still queued and would be
// undone by that. Title and notes merge as usual in each case.
TEST_F(MergeConflictingItemTest, TheTrashTimeFollowsTheServerUnlessATrashOrRestoreIsPending) {
    using Trash = std::optional<std::int64_t>;
    // Differs from the server's time, so the result shows which side it came from.
    constexpr std::int64_t local_trash = 1234;
    const std::optional<std::string> deleted = "2026-01-03T00:00:00Z";
    const Trash server_trash = vault::parse_timestamp(*deleted);
    // A failed parse would leave nullopt, and the case where the server trashed the item would
    // then expect the same as a restore.
    ASSERT_TRUE(server_trash.has_value());
    struct Case {
        const char* name;
        std::optional<vault::PendingChange::Kind> pending;
        Trash local;
        std::optional<std::string> server;
        Trash after;
    };
    // In the first two cases nothing is queued and the result equals the server's state. In the
    // last two it equals the local state, although the server says the opposite.
    const Case cases[] = {
        {"server trashed it", std::nullopt, std::nullopt, deleted, server_trash},
        {"server restored it", std::nullopt, local_trash, std::nullopt, std::nullopt},
        {"trash pending", vault::PendingChange::Kind::Trash, local_trash, std::nullopt,
         local_trash},
        {"restore pending", vault::PendingChange::Kind::Restore, std::nullopt, deleted,
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vault::Item item = vt::note_item("title");
        item.updated_at = 100;
        pushed_once(item);
        vault::Item mine = item;
        mine.title = vault::SecretString("my title");
        mine.updated_at = 300;
        ASSERT_TRUE(vault::save_item(store(), mine).has_value());
        // The time is set directly and the change queued by hand below, so a case can have one
        // without the other. The second case has a local time of 1234 and nothing queued.
        ASSERT_TRUE(vault::set_item_trashed_at(store(), item.id, c.local).has_value());
        if (c.pending) {
            const vault::PendingChange change{*c.pending, item.id, {}};
            ASSERT_TRUE(vault::queue_pending_change(store().conn(), change).has_value());
        }
        vault::Item theirs = item;
        theirs.notes = vault::SecretString("their notes");
        theirs.updated_at = 200;
        ItemJson answer = server_item(theirs, 2);
        // The deletion time is part of neither signed statement, so setting it after signing
        // leaves both signatures valid.
        answer.deleted_at = c.server;

        ASSERT_TRUE(merge_conflicting_item(guard_, prepared(item.id), answer).has_value());
        // Read through another store on the file: the row itself, not this store's cache.
        vault::VaultStore other = vt::open_unlocked(dir_ / "vault.db", account_);
        EXPECT_EQ(vault::item_trashed_at(other, item.id).value(), c.after);
        auto merged = vault::read_item(other, item.id);
        ASSERT_TRUE(merged.has_value());
        EXPECT_EQ(merged->title.view(), "my title");
        EXPECT_EQ(merged->notes.view(), "their notes");
        // The store that did the merge must give the same item as the file, so a copy it had
        // cached from before the merge must not survive.
        EXPECT_EQ(vault::read_item(store(), item.id).value(), *merged);
        // The server row keeps the server's own state even where a queued change overrules it. In
        // the last case the item is not trashed here, while its server row is.
        EXPECT_EQ(vault::read_server_item(other, item.id).value()->trashed_at,
                  c.server ? server_trash : std::nullopt);
    }
}

// The checks on the server's item have to come before the first write, so that a refused answer
// leaves the local edit as it was.
TEST_F(MergeConflictingItemTest, AServerItemThatFailsItsChecksChangesNothing) {
    vault::Item item = vt::note_item("title");
    pushed_once(item);
    vault::Item mine = item;
    mine.title = vault::SecretString("mine");
    ASSERT_TRUE(vault::save_item(store(), mine).has_value());
    ItemJson spoiled = server_item(item, 2);
    // Only the last byte of the content signature is removed. The rest of the item is valid, so
    // the failure comes from this signature.
    spoiled.signature.pop_back();
    // Counted after the local save. Preparing the push also happens before the second count, so it
    // must not write to the store either.
    const std::uint64_t before = store().change_count();
    auto merged = merge_conflicting_item(guard_, prepared(item.id), spoiled);
    ASSERT_FALSE(merged.has_value());
    EXPECT_TRUE(merged.error().is<ClientError::InvalidResponse>());
    EXPECT_EQ(store().change_count(), before);
}

}  // namespace
}  // namespace vorlamen::sync
