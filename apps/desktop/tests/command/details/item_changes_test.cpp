/*
 * Copies a saved login item through copy_item and checks what reaches the store. The fixture
 * builds a fresh store file for each test, and saved() puts in an archived favorite whose
 * updated_at the test picks. The tests then read the source and the copy back through the store,
 * or count the rows directly in the file to show that a refused copy left nothing behind.
 */
#include "command/details/item_changes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "platform/testing/fake_random.h"
#include "vault/store/items.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen::command::details {
namespace {

namespace vt = vault::testing;

class CopyItemTest : public ::testing::Test {
  protected:
    vault::ItemId saved(std::int64_t updated_at) {
        vault::Item item = vt::login_item("shop", "secret-pass");
        item.favorite = true;
        item.archived_at = 77;
        item.created_at = 1000;
        item.updated_at = updated_at;
        EXPECT_TRUE(vault::save_item(store_, item));
        return item.id;
    }
    std::string item_count() const { return vt::raw_query(path_, "SELECT count(*) FROM items"); }

    // Order matters: path_ is built from dir_, and store_ from path_ and account_. Destruction
    // runs backwards, so the store goes before the directory that holds its file.
    vt::TempDir dir_;
    vt::TestAccount account_ = vt::make_account();
    std::filesystem::path path_ = dir_ / "vault.sqlite";
    vault::VaultStore store_ = vt::create_store(path_, account_);
};

TEST_F(CopyItemTest, TheCopyIsANewLiveItemChangedAfterItsSource) {
    struct Case {
        std::int64_t source_updated;
        std::int64_t now;
        std::int64_t copy_updated;
    };
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    // The copy gets the later of now and source + 1: 9000 beats 5001, while 100 and -20 lose to
    // 5001. At the largest int64 the source time is kept, as adding 1 would overflow.
    for (const Case& c : {Case{5000, 9000, 9000}, Case{5000, 100, 5001}, Case{max, 100, max},
                          Case{5000, -20, 5001}}) {
        const vault::ItemId source = saved(c.source_updated);
        auto copy_id = copy_item(store_, source, c.now);
        ASSERT_TRUE(copy_id);
        EXPECT_NE(*copy_id, source);
        // Version nibble 4 and variant bits 10 mark a random UUID.
        EXPECT_EQ(copy_id->bytes()[6] >> 4, 4);
        EXPECT_EQ(copy_id->bytes()[8] >> 6, 2);
        const vault::Item copy = *vault::read_item(store_, *copy_id);
        const vault::Item original = *vault::read_item(store_, source);
        EXPECT_EQ(copy.archived_at, std::nullopt);
        EXPECT_EQ(original.archived_at, std::optional<std::int64_t>(77));
        EXPECT_TRUE(copy.favorite);
        EXPECT_EQ(copy.created_at, 1000);
        EXPECT_EQ(copy.updated_at, c.copy_updated) << c.source_updated << " " << c.now;
        EXPECT_TRUE(copy.title == original.title);
    }
}

TEST_F(CopyItemTest, AFailingRandomSourceOrAMissingItemSavesNothing) {
    const vault::ItemId source = saved(5000);
    const std::string before = item_count();
    platform::testing::FailingRandom failing;
    auto refused = copy_item(store_, source, 9000, failing);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), vault::VaultErrorKind::Random);
    auto missing = copy_item(store_, vault::new_item_id(), 9000);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind(), vault::VaultErrorKind::ItemNotFound);
    EXPECT_EQ(item_count(), before);
}

}  // namespace
}  // namespace vorlamen::command::details
