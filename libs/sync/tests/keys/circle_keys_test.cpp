// The circle key ring and the circle lists of A's vault, from the circle fixture: circles signed
// and wrapped by tools/dev-server's own crypto, opened here by the client's.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sync/keys/circle_cache.h"
#include "sync/keys/circle_entries.h"
#include "sync/keys/key_ring.h"
#include "sync/testing/circle_fixture.h"
#include "vault/testing/released_blocks.h"

namespace vorlamen::sync {
namespace {

using testing::circle_fixture;
using testing::FixtureKey;

// Indexes into the fixture's lists.
enum SpaceIndex { family = 0, work = 1, club = 2 };
enum GroupIndex { kids = 0, everyone = 1, cooks = 2, leads = 3, night = 4, bakers = 5 };

const SpaceJson& space(int index) {
    return circle_fixture().spaces[static_cast<std::size_t>(index)];
}
const GroupJson& group(int index) {
    return circle_fixture().groups[static_cast<std::size_t>(index)];
}

// True when the entry exists and both its epoch and its bytes match. A missing key gives false, so
// callers can pass a lookup result straight in.
bool holds(const vault::EpochKey* entry, const FixtureKey& expected) {
    return entry != nullptr && entry->epoch == expected.epoch &&
           vault::Bytes(entry->key.data(), entry->key.data() + entry->key.size()) == expected.key;
}

// Tests cache an answer, then build a ring from the stored rows and compare what it holds with the
// fixture. The helpers take the guard themselves and let it go before returning.
class CircleKeysTest : public testing::CircleVaultTest {
  protected:
    // Replaces whatever was cached before, so a test can call it repeatedly with different
    // answers.
    void cache(const std::vector<SpaceJson>& spaces, const std::vector<GroupJson>& groups) {
        auto guard = held();
        ASSERT_TRUE(store_circles(guard.store(), spaces, groups).has_value());
    }
    void cache_fixture() { cache(circle_fixture().spaces, circle_fixture().groups); }

    // The ids whose keys the ring built now holds, each checked against the fixture's secret.
    struct Held {
        std::vector<int> spaces;
        std::vector<int> groups;
    };
    // Builds a fresh ring on each call and asks it for the fixture's circles in list order, so the
    // indexes come out ascending and can be compared with a literal list. The ring is destroyed on
    // return, and its keys are released with it.
    Held held_keys() {
        auto guard = held();
        auto ring = unlock_circle_keys(guard);
        EXPECT_TRUE(ring.has_value()) << ring.error().message();
        Held found;
        if (!ring) {
            return found;
        }
        const testing::CircleFixture& fixture = circle_fixture();
        for (int i = 0; i < static_cast<int>(fixture.spaces.size()); ++i) {
            if (const vault::EpochKey* key = ring->space_key(space(i).id)) {
                // Reports a key the fixture has no secret for; at() on the next line would then
                // throw, which fails the test as well.
                EXPECT_TRUE(fixture.space_keys.contains(space(i).id));
                EXPECT_TRUE(holds(key, fixture.space_keys.at(space(i).id)));
                found.spaces.push_back(i);
            }
        }
        for (int i = 0; i < static_cast<int>(fixture.groups.size()); ++i) {
            if (const vault::EpochKey* key = ring->group_key(group(i).id)) {
                EXPECT_TRUE(fixture.group_keys.contains(group(i).id));
                EXPECT_TRUE(holds(key, fixture.group_keys.at(group(i).id)));
                found.groups.push_back(i);
            }
        }
        return found;
    }
};

TEST_F(CircleKeysTest, TheRingHoldsExactlyTheFixturesKeys) {
    {
        // With nothing cached the ring is still built and knows its account; it just has no circle
        // keys. An empty cache is not an error.
        auto guard = held();
        auto ring = unlock_circle_keys(guard);
        ASSERT_TRUE(ring.has_value());
        EXPECT_EQ(ring->space_key(space(family).id), nullptr);
        EXPECT_EQ(ring->account_id(), circle_fixture().account.row.id);
    }
    cache_fixture();
    const Held found = held_keys();
    // Three spaces and four of the groups open. The groups left out stay in the cache; they merely
    // yield no key.
    EXPECT_EQ(found.spaces, (std::vector<int>{family, work, club}));
    // The everyone group has only its space's grant; the leads' own grant does not verify but
    // its space's does; the night group's names the club's older key; the bakers' signer is
    // only offered.
    EXPECT_EQ(found.groups, (std::vector<int>{kids, everyone, cooks, leads}));
}

// The guard is still held when the store is locked through it, so holding a guard is not enough:
// building the ring depends on the store being unlocked, and says so with an error instead of
// giving an empty ring.
TEST_F(CircleKeysTest, ALockedVaultGivesLocked) {
    cache_fixture();
    auto guard = held();
    guard.store().lock();
    auto ring = unlock_circle_keys(guard);
    ASSERT_FALSE(ring.has_value());
    const vault::VaultError* error = ring.error().get_if<vault::VaultError>();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(*error, vault::VaultErrorKind::Locked);
}

TEST_F(CircleKeysTest, EveryKeyBlockReadsZeroOnceFreed) {
    cache_fixture();
    // Starts watching before the ring is built, so blocks freed during unwrapping are seen as well
    // as those freed with the ring.
    vault::testing::ReleasedBlocks released;
    {
        auto guard = held();
        auto ring = unlock_circle_keys(guard);
        ASSERT_TRUE(ring.has_value());
        // Shows that the ring really went through the harder path: this key is reached through its
        // space after the group's own grant was refused.
        ASSERT_NE(ring->group_key(group(leads).id), nullptr);
    }
    // The kept keys, and every plaintext and refused key on the way.
    EXPECT_GE(released.count(),
              circle_fixture().space_keys.size() + circle_fixture().group_keys.size());
    // Checked after the inner block has destroyed the ring. The count above shows that key blocks
    // really were released, so this says something about them.
    EXPECT_TRUE(released.all_zeroed());
}

TEST_F(CircleKeysTest, TwoRowsOfOneSpaceGiveTheFirstRowsKey) {
    const testing::CircleFixture& fixture = circle_fixture();
    // Both rows carry the family space's id in their JSON, under two different row ids. Rows are
    // read in id order, so the one under the zero bytes comes first and its key stays; the row
    // under 0xff cannot replace it.
    plant("space", vault::Bytes(16, 0), write_space_json(fixture.later_space));
    plant("space", vault::Bytes(16, 0xff), write_space_json(space(family)));
    auto guard = held();
    auto ring = unlock_circle_keys(guard);
    ASSERT_TRUE(ring.has_value());
    EXPECT_TRUE(holds(ring->space_key(space(family).id),
                      FixtureKey{fixture.later_space_key, fixture.later_space.key_epoch}));
}

// Puts one broken variant at a time in the family's place and leaves the rest of the answer alone.
// Work and club must still open, and so must the same four groups, since none of them depends on
// the family space's key.
TEST_F(CircleKeysTest, EachBrokenCheckDropsOnlyThatSpace) {
    std::vector<std::string> labels;
    for (const auto& [label, broken] : circle_fixture().broken_spaces) {
        SCOPED_TRACE(label);
        labels.push_back(label);
        std::vector<SpaceJson> spaces = circle_fixture().spaces;
        spaces[family] = broken;
        cache(spaces, circle_fixture().groups);
        // Made after caching and before the ring. held_keys destroys its ring before it returns,
        // so by the check below the kept keys have been released along with the refused ones.
        vault::testing::ReleasedBlocks released;
        const Held found = held_keys();
        EXPECT_EQ(found.spaces, (std::vector<int>{work, club}));
        EXPECT_EQ(found.groups, (std::vector<int>{kids, everyone, cooks, leads}));
        // A key that opened to another public key is wiped, not merely dropped.
        EXPECT_TRUE(released.all_zeroed());
    }
    // Guards the loop itself: a fixture with an empty or shortened list would otherwise pass
    // without testing the missing variants.
    EXPECT_EQ(labels.size(), 11u);
}

TEST_F(CircleKeysTest, ACircleLeftOutOfTheAnswerLosesItsKey) {
    cache_fixture();
    // The starting point, so that the loss seen below comes from the second answer.
    ASSERT_EQ(held_keys().spaces.size(), 3u);
    std::vector<SpaceJson> spaces = circle_fixture().spaces;
    // Club moves to position 1 of this shortened list, but held_keys looks ids up through the full
    // fixture, so its result still reads as family and club.
    spaces.erase(spaces.begin() + work);
    cache(spaces, circle_fixture().groups);
    const Held found = held_keys();
    EXPECT_EQ(found.spaces, (std::vector<int>{family, club}));
    // Without the work space's key its everyone group and the leads have no way in.
    EXPECT_EQ(found.groups, (std::vector<int>{kids, cooks}));
}

TEST_F(CircleKeysTest, DamagedRowsAreSkipped) {
    cache_fixture();
    // One row is cut-off JSON under a short id, the other is valid group JSON under a kind that is
    // not known. Neither may stop the ring from being built from the good rows.
    plant("space", vault::Bytes(15, 1), "{");
    plant("team", vault::Bytes(16, 2), write_group_json(group(kids)));
    EXPECT_EQ(held_keys().spaces.size(), 3u);
    auto guard = held();
    // Storing the same answer again removes both planted rows. They contributed no grant, so the
    // call reports no change although it wrote to the table.
    auto stored = store_circles(guard.store(), circle_fixture().spaces, circle_fixture().groups);
    ASSERT_TRUE(stored.has_value());
    EXPECT_FALSE(*stored);
    EXPECT_EQ(vault::testing::raw_query(path(), "SELECT count(*) FROM server_circles"),
              std::to_string(circle_fixture().spaces.size() + circle_fixture().groups.size()));
}

// --- entries -------------------------------------------------------------------------------------

class CircleEntriesTest : public CircleKeysTest {
  protected:
    // Loads the keys that circle signatures are checked against and hands them out, so entries can
    // be built without holding the guard. After a reported failure the set is empty, and with an
    // empty set no circle verifies.
    SignerKeys signers() {
        auto guard = held();
        auto keys = load_signer_keys(guard.store());
        EXPECT_TRUE(keys.has_value());
        return keys.value_or(SignerKeys{});
    }
};

TEST_F(CircleEntriesTest, KeysOfTheWrongSizeAreLeftOut) {
    const SignerKeys keys = signers();
    struct Row {
        const char* name;
        // A plain function pointer is enough, because the lambdas below capture nothing.
        void (*change)(SpaceJson&);
    };
    // Each change touches a single field. Sizes must be exact in both directions, the role is
    // matched by case, and raising the epoch by one fails although key and signature bytes are
    // untouched, so the epoch is bound to them.
    const Row rows[] = {
        {"31-byte key", [](SpaceJson& s) { s.public_key.pop_back(); }},
        {"33-byte key", [](SpaceJson& s) { s.public_key.push_back(0); }},
        {"63-byte signature", [](SpaceJson& s) { s.public_key_signature.pop_back(); }},
        {"role Admin", [](SpaceJson& s) { s.role = "Admin"; }},
        {"unknown signer", [](SpaceJson& s) { s.signed_by[0] ^= 1; }},
        {"another epoch", [](SpaceJson& s) { s.key_epoch += 1; }},
    };
    // The unchanged space passes, so a refusal in the loop is due to the row's one change.
    ASSERT_TRUE(make_space_entry(space(family), keys).has_value());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SpaceJson changed = space(family);
        row.change(changed);
        auto entry = make_space_entry(changed, keys);
        ASSERT_FALSE(entry.has_value());
        EXPECT_TRUE(entry.error().is<ClientError::InvalidResponse>());
        // The same entry that is an error on its own is quietly left out of a list, so one bad
        // circle cannot hide the others.
        EXPECT_TRUE(list_verified_circles({changed}, {}, keys).spaces.empty());
    }
    // Everything here belongs to the family space except the kind. The call must fail, which ties
    // a signature to the sort of circle it was made for.
    EXPECT_FALSE(verify_circle_public_key(
                     "team", space(family).id, space(family).key_epoch, space(family).public_key,
                     space(family).public_key_signature, space(family).signed_by, keys)
                     .has_value());
    // With no signer to check against, even intact circles are left out.
    const CircleEntries none =
        list_verified_circles(circle_fixture().spaces, circle_fixture().groups, SignerKeys{});
    EXPECT_TRUE(none.spaces.empty());
    EXPECT_TRUE(none.groups.empty());
}

TEST_F(CircleEntriesTest, RolesAndFlags) {
    const SignerKeys keys = signers();
    struct Row {
        const char* name;
        int index;
        void (*change)(SpaceJson&);
        vault::SpaceRole role;
        bool can_manage_keys;
        bool everyone_pending;
    };
    const auto same = [](SpaceJson&) {};
    // Managing keys takes both an admin or owner role and a grant at the space's current epoch.
    // Work with a grant one epoch behind gives false, with its current grant true; a plain member
    // gives false, and so does an owner without a grant.
    const Row rows[] = {
        {"member", club, same, vault::SpaceRole::Member, false, false},
        {"admin, older grant", work, [](SpaceJson& s) { s.key->key_epoch -= 1; },
         vault::SpaceRole::Admin, false, true},
        {"admin, current grant", work, same, vault::SpaceRole::Admin, true, true},
        {"owner, no grant", family, [](SpaceJson& s) { s.key.reset(); }, vault::SpaceRole::Owner,
         false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SpaceJson changed = space(row.index);
        row.change(changed);
        // Changing or removing the grant does not make the entry fail, because the signed public
        // key and its epoch are untouched.
        auto entry = make_space_entry(changed, keys);
        ASSERT_TRUE(entry.has_value());
        EXPECT_EQ(entry->role, row.role);
        EXPECT_EQ(entry->can_manage_keys, row.can_manage_keys);
        EXPECT_EQ(entry->everyone_pending, row.everyone_pending);
    }
    auto family_entry = make_space_entry(space(family), keys);
    ASSERT_TRUE(family_entry.has_value());
    EXPECT_TRUE(family_entry->family);
    EXPECT_TRUE(family_entry->confirm_members);
    EXPECT_EQ(family_entry->name, space(family).name);
    auto work_entry = make_space_entry(space(work), keys);
    ASSERT_TRUE(work_entry.has_value());
    EXPECT_FALSE(work_entry->family);
    EXPECT_TRUE(work_entry->member_export && work_entry->default_to_space);

    struct GroupRow {
        int index;
        GroupRole role;
    };
    // A role of None still gives a valid entry: everyone and leads are listed although the account
    // has no role of its own in them.
    for (const GroupRow row :
         {GroupRow{kids, GroupRole::Member}, GroupRow{everyone, GroupRole::None},
          GroupRow{cooks, GroupRole::Manager}, GroupRow{leads, GroupRole::None}}) {
        SCOPED_TRACE(group(row.index).name);
        auto entry = make_group_entry(group(row.index), keys);
        ASSERT_TRUE(entry.has_value());
        EXPECT_EQ(entry->role, row.role);
        EXPECT_EQ(entry->space_id, group(row.index).space_id);
    }
    // A group whose signer has merely been offered is refused here, just as the ring refuses its
    // key.
    EXPECT_FALSE(make_group_entry(group(bakers), keys).has_value());
}

TEST_F(CircleEntriesTest, ListsAndLookups) {
    cache_fixture();
    auto guard = held();
    vault::VaultStore& store = guard.store();
    // Collects and sorts the ids so that the comparisons do not depend on list order. It is
    // generic because space and group entries are different types.
    const auto ids = [](const auto& entries) {
        std::vector<vault::IdBytes> out;
        for (const auto& entry : entries) {
            out.push_back(entry.id);
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    const auto sorted = [](std::vector<vault::IdBytes> out) {
        std::sort(out.begin(), out.end());
        return out;
    };

    // An entry needs a public key that verifies, not a key that opens: the night group is listed
    // although the ring has no key for it. The bakers fail the check and are missing.
    auto all = load_circle_entries(store);
    ASSERT_TRUE(all.has_value());
    EXPECT_EQ(ids(all->spaces), sorted({space(family).id, space(work).id, space(club).id}));
    EXPECT_EQ(ids(all->groups), sorted({group(kids).id, group(everyone).id, group(cooks).id,
                                        group(leads).id, group(night).id}));
    // This list leaves out the everyone group, which the full list above includes.
    auto shown = stored_spaces(store);
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(ids(shown->groups),
              sorted({group(kids).id, group(cooks).id, group(leads).id, group(night).id}));

    // A lookup by id does find the everyone group, although the list above hides it.
    for (int index : {everyone, cooks}) {
        auto found = find_group_entry(store, group(index).id);
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(found->name, group(index).name);
    }
    auto found_space = find_space_entry(store, space(work).id);
    ASSERT_TRUE(found_space.has_value());
    EXPECT_EQ(found_space->public_key[0], space(work).public_key[0]);
    // A group id looked up as a space, a space id looked up as a group and a group that does not
    // verify all give the same error, so a caller cannot tell them apart.
    for (auto missing : {find_space_entry(store, group(cooks).id).error(),
                         find_group_entry(store, space(work).id).error(),
                         find_group_entry(store, group(bakers).id).error()}) {
        EXPECT_EQ(missing, ClientError(ClientError::Api{403, "forbidden"}));
    }
    // Two layers again: the outer one reports a failed read, the inner one is empty for a space
    // without an everyone group. Work has one and family has none.
    auto everyone_entry = everyone_group_entry(store, space(work).id);
    ASSERT_TRUE(everyone_entry.has_value() && everyone_entry->has_value());
    EXPECT_EQ((*everyone_entry)->id, group(everyone).id);
    everyone_entry = everyone_group_entry(store, space(family).id);
    ASSERT_TRUE(everyone_entry.has_value());
    EXPECT_FALSE(everyone_entry->has_value());
}

}  // namespace
}  // namespace vorlamen::sync
