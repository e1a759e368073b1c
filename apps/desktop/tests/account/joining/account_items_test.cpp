/*
 * Covers the vault items that hold an account's key, written with the prefix V1, and its recovery
 * code, written with R1. The tests make such items, list the items that belong to the account
 * itself, and replace old codes with new ones. The store tests use a vault file in a temporary
 * folder, where an item without a server copy counts as the account's own; server_copy() is how a
 * test hands an item to a space or another person. Ownership matters for updates too, since a
 * matching item that a space owns is left alone and new items are made beside it.
 */
#include "account/joining/account_items.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/testing/fake_random.h"
#include "platform/testing/fixed_clock.h"
#include "vault/crypto/code_text.h"
#include "vault/store/items.h"
#include "vault/store/server_rows.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen::account::joining {
namespace {

using vault::testing::TempDir;

const std::string email = "owner@example.com";
// The two old arrays hold the same bytes in opposite order, so a swap of key and code would show.
// The new arrays share no byte with them or with each other, so a stale value can't pass for a new
// one.
constexpr std::array<std::uint8_t, 16> old_key{1, 2,  3,  4,  5,  6,  7,  8,
                                               9, 10, 11, 12, 13, 14, 15, 16};
constexpr std::array<std::uint8_t, 16> old_code{16, 15, 14, 13, 12, 11, 10, 9,
                                                8,  7,  6,  5,  4,  3,  2,  1};
constexpr std::array<std::uint8_t, 16> new_key{0xa1, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8,
                                               0xa9, 0xaa, 0xab, 0xac, 0xad, 0xae, 0xaf, 0xb0};
constexpr std::array<std::uint8_t, 16> new_code{0xc1, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8,
                                                0xc9, 0xca, 0xcb, 0xcc, 0xcd, 0xce, 0xcf, 0xd0};

// Expected texts come from the vault's own formatter, so these tests check which bytes and prefix
// an item holds, not how the text is laid out.
std::string key_text(const std::array<std::uint8_t, 16>& bytes, std::string_view prefix) {
    return std::string(vault::format_secret_key(bytes, prefix).view());
}

// Precondition: the item's content is an account code. The pointer is dereferenced unchecked, so a
// test that isn't sure of the kind has to ask content.account() first.
const vault::AccountCode& code_of(const vault::Item& item) {
    return *item.content.account();
}

// Starts from a note item, which supplies the remaining fields, and replaces the content.
vault::Item account_item(std::string_view title, std::string_view owner, std::string code) {
    vault::Item item = vault::testing::note_item(title);
    item.content = vault::ItemContent(
        vault::AccountCode{vault::SecretString(owner), vault::SecretString(code)});
    return item;
}

TEST(MakeAccountCodeItems, MakesTheKeyItemThenTheCodeItemInTheLanguage) {
    // A fixed time lets created_at and updated_at be compared exactly.
    const platform::testing::FixedClock clock(1'700'000'000'123);
    struct Row {
        const char* locale;
        const char* key_title;
        const char* code_title;
    };
    const Row rows[] = {{"en", "Vorlamen account key", "Vorlamen recovery code"},
                        {"pt-BR", "Chave da conta Vorlamen", "Código de recuperação Vorlamen"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.locale);
        auto items = make_account_code_items(email, AccountCodes{new_key, CodeBytes(new_code)},
                                             row.locale, clock);
        ASSERT_TRUE(items);
        // The order is part of the result: key item first, recovery code item second.
        ASSERT_EQ(items->size(), 2u);
        const vault::Item& key_item = (*items)[0];
        const vault::Item& code_item = (*items)[1];
        EXPECT_EQ(key_item.title, std::string_view(row.key_title));
        EXPECT_EQ(code_item.title, std::string_view(row.code_title));
        EXPECT_EQ(code_of(key_item).email, std::string_view(email));
        EXPECT_EQ(code_of(key_item).code, key_text(new_key, "V1"));
        EXPECT_EQ(code_of(code_item).code, key_text(new_code, "R1"));
        EXPECT_EQ(key_item.created_at, 1'700'000'000'123);
        EXPECT_EQ(key_item.updated_at, 1'700'000'000'123);
        EXPECT_TRUE(key_item.tags.empty() && key_item.fields.empty());
        EXPECT_FALSE(key_item.favorite || key_item.archived_at || key_item.site_icon);
        EXPECT_NE(key_item.id, code_item.id);
        // A version 4 UUID keeps its version in the high half of byte 6, so the shift leaves 4
        // whatever the random low half is; 0x4B >> 4 is 4, for example.
        EXPECT_EQ(key_item.id.bytes()[6] >> 4, 4);
    }
    // Without a recovery code there is just the key item, not a second item with an empty code.
    auto key_only = make_account_code_items(email, AccountCodes{new_key, std::nullopt}, "en");
    ASSERT_TRUE(key_only);
    EXPECT_EQ(key_only->size(), 1u);
}

TEST(MakeAccountCodeItems, AFailingGeneratorMakesNoItem) {
    // Each item id draws 16 random bytes. With 0 good bytes the first id fails; with 16 the key
    // item's id succeeds and the code item's fails. The second case shows that a half-finished
    // pair is not handed out.
    for (std::size_t good : {0u, 16u}) {
        SCOPED_TRACE(good);
        platform::testing::FailingRandom random(good);
        auto items = make_account_code_items(email, AccountCodes{new_key, CodeBytes(new_code)},
                                             "en", platform::system_clock(), random);
        ASSERT_FALSE(items);
        EXPECT_EQ(items.error(), vault::VaultErrorKind::Random);
    }
}

class AccountItemsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The store is built here and not in the member list, since it needs both the folder and
        // the account.
        store_.emplace(vault::testing::create_store(dir_ / "vault.sqlite", account_));
    }

    // Returns the item as it was stored, so that a test can later compare the whole of it with
    // what the vault reads back.
    vault::Item saved(vault::Item item) {
        EXPECT_TRUE(vault::save_item(*store_, item));
        return item;
    }
    // Records a server copy of `id` owned by `owner`.
    void server_copy(const vault::ItemId& id, vault::ItemOwner owner) {
        vault::ServerItemRow row;
        row.id = id;
        row.version = 1;
        row.key_epoch = 1;
        // The ciphertext and the wrapped key are filler. The tests vary just the id and the owner.
        row.ciphertext = vault::Bytes{1, 2, 3};
        row.item_key_epoch = 1;
        row.grantee_key_epoch = 1;
        row.wrapped_key.ciphertext = vault::Bytes(48, 0x22);
        row.owner = owner;
        // The grantee is this account even when the owner is a space or another person, as with an
        // item that was shared with it.
        row.grantee = vault::ItemGrantee{vault::ItemGrantee::Kind::User, account_.row.id};
        ASSERT_TRUE(vault::upsert_server_item(*store_, row, true));
    }
    // Drops the error, so an item that is missing and one that can't be read both give an empty
    // optional.
    std::optional<vault::Item> read(const vault::ItemId& id) {
        auto item = vault::read_item(*store_, id);
        return item ? std::optional<vault::Item>(std::move(*item)) : std::nullopt;
    }

    TempDir dir_;
    vault::testing::TestAccount account_ = vault::testing::make_account();
    // Declared after `dir_`, so the store is destroyed before its folder.
    std::optional<vault::VaultStore> store_;
};

// Five items are saved and two are expected: the one without a server copy and the one whose
// server copy names this account as owner.
TEST_F(AccountItemsTest, ListsOnlyTheAccountsOwnLiveItems) {
    const vault::Item unsynced = saved(vault::testing::note_item("not on the server yet"));
    const vault::Item own = saved(vault::testing::note_item("the account's"));
    server_copy(own.id, {vault::ItemOwner::Kind::User, account_.row.id});
    const vault::Item in_space = saved(vault::testing::note_item("a space's"));
    server_copy(in_space.id, {vault::ItemOwner::Kind::Space, vault::IdBytes{9}});
    const vault::Item shared = saved(vault::testing::note_item("someone else's"));
    // The owner is a user here as well, so the kind alone does not settle it: the id has to be
    // compared with the account's.
    server_copy(shared.id, {vault::ItemOwner::Kind::User, vault::IdBytes{8}});
    const vault::Item trashed = saved(vault::testing::note_item("trashed"));
    // This item has no server copy and would be listed like the first one if it were not in the
    // trash.
    ASSERT_TRUE(vault::trash_item(*store_, trashed.id, 5));

    auto listed = list_account_items(*store_);
    ASSERT_TRUE(listed);
    std::vector<vault::ItemId> ids;
    for (const auto& item : *listed) {
        ids.push_back(item->id);
    }
    // The test sets no order for the list, so both sides are sorted before they are compared.
    std::sort(ids.begin(), ids.end());
    std::vector<vault::ItemId> expected{unsynced.id, own.id};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ids, expected);
}

TEST_F(AccountItemsTest, TellsApartIdsThatDifferInOneByteOnly) {
    // Ids alike but for one byte, in either half: only the space's copy is left out.
    for (const std::size_t differing : {std::size_t{3}, std::size_t{15}}) {
        std::array<std::uint8_t, vault::item_id_bytes> bytes{};
        // The fill value differs between rounds, because both use the same store. Round 3 fills
        // with 0x43 and round 15 with 0x4F, so their ids can't collide.
        bytes.fill(static_cast<std::uint8_t>(0x40 + differing));
        vault::Item own = vault::testing::note_item("own");
        own.id = vault::ItemId(bytes);
        // Flips the lowest bit of one byte, 0x43 to 0x42 or 0x4F to 0x4E. A comparison that
        // skipped that byte would take both ids for the same item.
        bytes[differing] ^= 1;
        vault::Item in_space = vault::testing::note_item("a space's");
        in_space.id = vault::ItemId(bytes);
        saved(own);
        saved(in_space);
        server_copy(in_space.id, {vault::ItemOwner::Kind::Space, vault::IdBytes{9}});

        auto listed = list_account_items(*store_);
        ASSERT_TRUE(listed);
        // Looks for ids instead of counting items, since the second round still finds the first
        // round's item in the list.
        const auto listed_id = [&](const vault::ItemId& id) {
            return std::any_of(listed->begin(), listed->end(),
                               [&](const vault::SharedItem& item) { return item->id == id; });
        };
        EXPECT_TRUE(listed_id(own.id)) << differing;
        EXPECT_FALSE(listed_id(in_space.id)) << differing;
    }
}

TEST_F(AccountItemsTest, UpdatesTheMatchingItemsAndLeavesOthers) {
    // The e-mail differs from `email` in letter case alone and must still match.
    vault::Item key_item = account_item("My key", "OWNER@example.com", key_text(old_key, "V1"));
    key_item.tags.push_back(vault::SecretString("important"));
    key_item.notes = vault::SecretString("kept notes");
    key_item = saved(std::move(key_item));
    vault::Item api_key = vault::testing::note_item("Recovery, as an API key");
    // The old recovery code sits in an item of another kind, under the account's e-mail. The
    // update has to find it there too.
    api_key.content = vault::ItemContent(
        vault::ApiKey{vault::SecretString(email), vault::SecretString(key_text(old_code, "R1")),
                      vault::SecretString("Vorlamen"), std::nullopt});
    api_key = saved(std::move(api_key));
    // Holds the same old key text under another e-mail, so a match on the code alone would wrongly
    // overwrite it.
    const vault::Item other_person =
        saved(account_item("Their key", "other@example.com", key_text(old_key, "V1")));

    const platform::testing::FixedClock clock(1'800'000'000'000);
    ASSERT_TRUE(save_account_code_items(*store_, email, AccountCodes{new_key, CodeBytes(new_code)},
                                        "en", clock));

    auto key_after = read(key_item.id);
    ASSERT_TRUE(key_after);
    EXPECT_EQ(key_after->title, std::string_view("My key"));
    EXPECT_EQ(key_after->notes, std::string_view("kept notes"));
    EXPECT_EQ(key_after->tags, key_item.tags);
    // An update keeps the creation time and moves only updated_at to the clock's time.
    EXPECT_EQ(key_after->created_at, key_item.created_at);
    EXPECT_EQ(key_after->updated_at, 1'800'000'000'000);
    EXPECT_EQ(code_of(*key_after).code, key_text(new_key, "V1"));

    // The API key that held the recovery code becomes an account item with the new code.
    auto code_after = read(api_key.id);
    ASSERT_TRUE(code_after && code_after->content.account());
    EXPECT_EQ(code_after->title, api_key.title);
    EXPECT_EQ(code_of(*code_after).email, std::string_view(email));
    EXPECT_EQ(code_of(*code_after).code, key_text(new_code, "R1"));

    // Compares the whole item, so even a changed updated_at would show.
    EXPECT_EQ(read(other_person.id), other_person);
    auto all = vault::list_items(*store_, vault::ItemFilter::Live);
    ASSERT_TRUE(all);
    EXPECT_EQ(all->size(), 3u);  // nothing new was needed
}

TEST_F(AccountItemsTest, SavesNewItemsWhenNoneMatches) {
    // E-mail and key text both match, but a space owns the item, so it must not be updated. The
    // vault ends up with this one and two new items, three in all.
    const vault::Item space_item =
        saved(account_item("A space's copy", email, key_text(old_key, "V1")));
    server_copy(space_item.id, {vault::ItemOwner::Kind::Space, vault::IdBytes{9}});

    ASSERT_TRUE(save_account_code_items(*store_, email, AccountCodes{new_key, CodeBytes(new_code)},
                                        "pt-BR"));
    auto all = vault::list_items(*store_, vault::ItemFilter::Live);
    ASSERT_TRUE(all);
    ASSERT_EQ(all->size(), 3u);
    EXPECT_EQ(read(space_item.id), space_item);
    // Counts the items besides the space's, whose titles must be the Portuguese ones for the
    // locale passed above.
    int made = 0;
    for (const auto& item : *all) {
        if (item->id != space_item.id) {
            ++made;
            EXPECT_TRUE(item->title == std::string_view("Chave da conta Vorlamen") ||
                        item->title == std::string_view("Código de recuperação Vorlamen"));
        }
    }
    EXPECT_EQ(made, 2);
}

TEST_F(AccountItemsTest, ALockedStoreSavesNothing) {
    // SetUp leaves the store unlocked, so it is locked here. The caller must get the Locked error,
    // not a success that saved nothing.
    store_->lock();
    auto saved_items =
        save_account_code_items(*store_, email, AccountCodes{new_key, std::nullopt}, "en");
    ASSERT_FALSE(saved_items);
    EXPECT_EQ(saved_items.error(), vault::VaultErrorKind::Locked);
}

}  // namespace
}  // namespace vorlamen::account::joining
