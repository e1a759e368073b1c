// The circle cache on A's vault: replacing the cached set exactly, writing nothing for an answer
// it already holds, the granted set, and rows an older program or a damaged file left behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sync/keys/circle_cache.h"
#include "sync/testing/circle_fixture.h"
#include "vault/store/server_rows.h"

namespace vorlamen::sync {
namespace {

using testing::circle_fixture;
using vault::testing::raw_query;

// The store connection's own count of rows written since it opened.
std::int64_t total_changes(vault::VaultStore& store) {
    // SQLite's counter covers inserted, updated and deleted rows, so rewriting a row with the same
    // content would show up too.
    auto statement = store.conn().prepare("SELECT total_changes()");
    EXPECT_TRUE(statement.has_value());
    EXPECT_TRUE(statement->step().value_or(false));
    return statement->integer(0).value_or(-1);
}

class CircleCacheTest : public testing::CircleVaultTest {
  protected:
    const std::vector<SpaceJson>& spaces() { return circle_fixture().spaces; }
    const std::vector<GroupJson>& groups() { return circle_fixture().groups; }

    // Takes the guard for this one call. The result says whether the granted set changed, not
    // whether rows were written. A failure also returns false, but the expectation has reported it
    // by then.
    bool store(const std::vector<SpaceJson>& spaces, const std::vector<GroupJson>& groups) {
        auto guard = held();
        auto changed = store_circles(guard.store(), spaces, groups);
        EXPECT_TRUE(changed.has_value()) << changed.error().message();
        return changed.value_or(false);
    }
    std::string row_count() { return raw_query(path(), "SELECT count(*) FROM server_circles"); }
    // Finds a row by its id column, without looking at the kind, and gives an empty string when
    // there is none.
    std::string json_of(const vault::IdBytes& id) {
        auto guard = held();
        auto listed = vault::list_server_circles(guard.store());
        EXPECT_TRUE(listed.has_value());
        for (const vault::ServerCircleRow& row : *listed) {
            if (row.id == vault::Bytes(id.begin(), id.end())) {
                return row.json;
            }
        }
        return {};
    }
};

// The first call fills an empty cache and reports a change. The repeat must leave both counters
// where they were: the connection's row count and the store's own change count.
TEST_F(CircleCacheTest, TheSameAnswerTwiceWritesNothing) {
    EXPECT_TRUE(store(spaces(), groups()));
    // Held to the end of the test, so the calls below go straight to store_circles instead of
    // through the helper that takes its own guard.
    auto guard = held();
    const std::int64_t written = total_changes(guard.store());
    const std::uint64_t counted = guard.store().change_count();
    auto changed = store_circles(guard.store(), spaces(), groups());
    ASSERT_TRUE(changed.has_value());
    EXPECT_FALSE(*changed);
    EXPECT_EQ(total_changes(guard.store()), written);
    EXPECT_EQ(guard.store().change_count(), counted);

    auto loaded = load_stored_circles(guard.store());
    ASSERT_TRUE(loaded.has_value());
    // Row order: kind, then id bytes, whatever the order stored.
    std::vector<SpaceJson> sorted = spaces();
    std::sort(sorted.begin(), sorted.end(),
              [](const SpaceJson& a, const SpaceJson& b) { return a.id < b.id; });
    EXPECT_EQ(loaded->spaces, sorted);
    EXPECT_EQ(loaded->groups.size(), groups().size());
}

// The steps build on each other: each answer is compared with the one cached just before it. A
// name or epoch change does not count, while a space key gained or lost does, and so does a
// group's grant through its space.
TEST_F(CircleCacheTest, ReportsChangesOfTheGrantedSetOnly) {
    std::vector<SpaceJson> ungranted = spaces();
    ungranted[0].key.reset();
    ASSERT_TRUE(store(ungranted, {}));

    struct Row {
        const char* name;
        std::vector<SpaceJson> spaces;
        std::vector<GroupJson> groups;
        bool changed;
    };
    // Space 0 stays without its key here, so the next step, which stores the full list, is the one
    // where that key appears.
    std::vector<SpaceJson> renamed = ungranted;
    renamed[1].name = "Trabalho";
    renamed[1].key_epoch += 1;
    GroupJson only_space_key = groups()[1];
    ASSERT_FALSE(only_space_key.key.has_value());
    GroupJson without_grants = only_space_key;
    without_grants.space_key.reset();
    const Row rows[] = {
        {"renamed, new epoch", renamed, {}, false},
        {"space gains key", spaces(), {}, true},
        {"group without grants", spaces(), {without_grants}, false},
        {"group gains only spaceKey", spaces(), {only_space_key}, true},
        {"empty answer", {}, {}, true},
        {"empty again", {}, {}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(store(row.spaces, row.groups), row.changed);
        // The rows must match the answer even when no change is reported. The group without grants
        // adds a row: three spaces and one group make 4.
        EXPECT_EQ(row_count(), std::to_string(row.spaces.size() + row.groups.size()));
    }
}

// The store reports false because the grants are the same, yet the row's JSON is replaced. False
// therefore does not mean that nothing was written.
TEST_F(CircleCacheTest, ARenameRewritesTheRow) {
    ASSERT_TRUE(store(spaces(), {}));
    std::vector<SpaceJson> renamed = spaces();
    renamed[2].name = "Clube";
    EXPECT_FALSE(store(renamed, {}));
    EXPECT_NE(json_of(renamed[2].id).find("\"name\":\"Clube\""), std::string::npos);
}

TEST_F(CircleCacheTest, CirclesLeftOutOfTheAnswerAreGone) {
    ASSERT_TRUE(store(spaces(), groups()));
    // Drops space 0. The two spaces left and the single group passed below make the 3 rows
    // expected.
    const std::vector<SpaceJson> kept(spaces().begin() + 1, spaces().end());
    EXPECT_TRUE(store(kept, {groups()[0]}));
    EXPECT_EQ(row_count(), "3");
    EXPECT_EQ(json_of(spaces()[0].id), "");
    EXPECT_EQ(json_of(groups()[1].id), "");
}

TEST_F(CircleCacheTest, ADuplicateIdFailsAndKeepsTheCache) {
    ASSERT_TRUE(store(spaces(), groups()));
    auto guard = held();
    auto before = vault::list_server_circles(guard.store());
    // The repeated id comes last, behind two good groups, and the space list is empty. Had the
    // call kept its work up to the failure, the spaces would be gone, so the unchanged rows show
    // that it is all or nothing.
    std::vector<GroupJson> twice = {groups()[0], groups()[2], groups()[0]};
    auto changed = store_circles(guard.store(), {}, twice);
    ASSERT_FALSE(changed.has_value());
    EXPECT_TRUE(changed.error().is<vault::VaultError>());
    auto loaded = load_stored_circles(guard.store());
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->spaces.size(), spaces().size());
    EXPECT_EQ(loaded->groups.size(), groups().size());
    EXPECT_EQ(vault::list_server_circles(guard.store()), before);
}

TEST_F(CircleCacheTest, DamagedRowsAreSkippedThenDeleted) {
    ASSERT_TRUE(store(spaces(), {}));
    // The planted rows reuse this valid JSON, so each fails for one reason: an unknown kind, an
    // array in place of an object, a missing last character, or text after the end. The first one
    // differs only in its short id and still loads.
    const std::string good = write_space_json(spaces()[0]);
    plant("space", vault::Bytes(15, 7), good);
    plant("team", vault::Bytes(16, 8), good);
    plant("group", vault::Bytes(16, 9), "[1,2]");
    plant("space", vault::Bytes(16, 10), good.substr(0, good.size() - 1));
    plant("space", vault::Bytes(16, 11), good + " x");
    {
        // Listing returns the raw rows, 3 + 5 = 8, while loading parses them and keeps 3 + 1 = 4.
        // The block releases the guard before the helper below takes its own.
        auto guard = held();
        auto listed = vault::list_server_circles(guard.store());
        ASSERT_TRUE(listed.has_value());
        EXPECT_EQ(listed->size(), spaces().size() + 5);
        auto loaded = load_stored_circles(guard.store());
        ASSERT_TRUE(loaded.has_value());
        // The 15-byte row reads: the id column is not consulted.
        EXPECT_EQ(loaded->spaces.size(), spaces().size() + 1);
        EXPECT_TRUE(loaded->groups.empty());
    }
    // Five rows are deleted, yet the answer is false: the one damaged row that could be read
    // repeated a space already cached, so the granted set stays the same.
    EXPECT_FALSE(store(spaces(), {}));
    EXPECT_EQ(row_count(), std::to_string(spaces().size()));
}

}  // namespace
}  // namespace vorlamen::sync
