/*
 * Drives the load states of a settings store and two planning functions with plain values, without
 * a server or a window. A load is a pair of calls: begin_store_load hands out the store's
 * generation, and finish_store_load takes it back with a result, or with nullopt for a failed
 * read. The generation lets the store tell a current result from one that outlived a reset, and a
 * begin during a running load is remembered as one more load. The plan tests check which stores a
 * sync refreshes, in what order, and which pictures still have to be fetched.
 */
#include "settings/stores/store.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "settings/stores/store_plans.h"

namespace vorlamen::settings {
namespace {

using ListStore = Store<std::vector<std::string>>;

ListStore active_store() {
    ListStore store;
    activate_store(store);
    return store;
}

TEST(Store, RefreshStartsOnlyWhileActive) {
    // A missing store and one that was never activated are both turned down with nullopt, and the
    // refusal leaves no trace in the store. The type is spelled out because it can't be deduced
    // from nullptr.
    EXPECT_EQ(begin_store_load<std::vector<std::string>>(nullptr), std::nullopt);
    ListStore inactive;
    EXPECT_EQ(begin_store_load(&inactive), std::nullopt);
    EXPECT_FALSE(inactive.loading);

    ListStore store = active_store();
    // The 0 is the generation of a new store, not a refusal; callers have to test the optional and
    // not the number in it.
    EXPECT_EQ(begin_store_load(&store), 0U);
    EXPECT_TRUE(store.loading);
    EXPECT_TRUE(std::holds_alternative<StoreLoading>(store.value));
}

TEST(Store, FirstFailureShowsFailedLaterOneKeepsTheList) {
    ListStore store = active_store();
    auto generation = begin_store_load(&store);
    ASSERT_TRUE(generation);
    // A failed read still ends as Applied: the store takes the failure in, and with no list to
    // keep it shows as failed.
    EXPECT_EQ(finish_store_load<std::vector<std::string>>(store, *generation, std::nullopt),
              LoadEnd::Applied);
    EXPECT_TRUE(store.failed());
    EXPECT_FALSE(store.loading);

    generation = begin_store_load(&store);
    EXPECT_EQ(finish_store_load(store, *generation, std::optional(std::vector<std::string>{"a"})),
              LoadEnd::Applied);
    ASSERT_NE(store.loaded(), nullptr);

    // Once a list is there, a failure ends the load but leaves the list {"a"} in place.
    generation = begin_store_load(&store);
    EXPECT_EQ(finish_store_load<std::vector<std::string>>(store, *generation, std::nullopt),
              LoadEnd::Applied);
    ASSERT_NE(store.loaded(), nullptr);
    EXPECT_EQ(*store.loaded(), std::vector<std::string>{"a"});
}

TEST(Store, RefreshesDuringALoadGiveOneMoreLoad) {
    ListStore store = active_store();
    const auto generation = begin_store_load(&store);
    ASSERT_TRUE(generation);
    // Both calls are refused, and together they set a single flag. However many refreshes arrive
    // during a load, one further load covers them.
    EXPECT_EQ(begin_store_load(&store), std::nullopt);
    EXPECT_EQ(begin_store_load(&store), std::nullopt);
    EXPECT_TRUE(store.reload_after);
    // LoadAgain tells the caller to begin once more; finish doesn't start the load itself. It also
    // clears the flag, or the next end would ask for yet another load.
    EXPECT_EQ(finish_store_load(store, *generation, std::optional(std::vector<std::string>{})),
              LoadEnd::LoadAgain);
    EXPECT_FALSE(store.reload_after);
    // The one more load, after which nothing follows.
    const auto again = begin_store_load(&store);
    ASSERT_TRUE(again);
    EXPECT_EQ(finish_store_load(store, *again, std::optional(std::vector<std::string>{})),
              LoadEnd::Applied);
}

TEST(Store, ResetDropsALateResult) {
    ListStore store = active_store();
    const auto generation = begin_store_load(&store);
    ASSERT_TRUE(generation);
    // The reset store carries on from the old generation, 0 becoming 1, instead of starting at 0
    // again. The running load still holds 0, so its end no longer matches and is dropped. With a
    // fresh 0 the late list would be let in.
    store = reset_store(store);
    EXPECT_EQ(store.generation, 1U);
    EXPECT_FALSE(store.active);
    EXPECT_FALSE(store.loading);
    EXPECT_EQ(
        finish_store_load(store, *generation, std::optional(std::vector<std::string>{"late"})),
        LoadEnd::Dropped);
    EXPECT_TRUE(std::holds_alternative<StoreLoading>(store.value));
}

TEST(Store, ActivatingAgainShowsLoadingAndKeepsARunningLoad) {
    ListStore store = active_store();
    auto generation = begin_store_load(&store);
    (void)finish_store_load(store, *generation, std::optional(std::vector<std::string>{"a"}));
    generation = begin_store_load(&store);
    // Activating hides the old list {"a"} behind the loading state but leaves the running load
    // alone, so the generation from before is still good and no second read starts beside it.
    activate_store(store);
    EXPECT_TRUE(std::holds_alternative<StoreLoading>(store.value));
    EXPECT_TRUE(store.loading);
    EXPECT_EQ(begin_store_load(&store), std::nullopt);
    // Two outcomes at once: the refused begin above asks for another load even though this one
    // failed, and the store shows as failed because activation had already put the old list away.
    EXPECT_EQ(finish_store_load<std::vector<std::string>>(store, *generation, std::nullopt),
              LoadEnd::LoadAgain);
    EXPECT_TRUE(store.failed());
}

// One set of sync flags with the stores it should refresh, in order, and whether the spaces may
// have changed.
struct FlagRow {
    const char* name;
    sync::SettingsRefresh flags;
    std::vector<StoreKind> refreshes;
    bool spaces_may_have_changed;
};

TEST(SyncFlagPlan, RefreshesInOrder) {
    using enum StoreKind;
    // The order stays Person, Devices, Spaces whichever flags are set. An account change refreshes
    // the spaces as well without marking them as possibly changed, while applied items mark them
    // and refresh nothing.
    const FlagRow rows[] = {
        {"nothing", {}, {}, false},
        {"devices only", {.devices_changed = true}, {Devices}, false},
        {"account and devices",
         {.devices_changed = true, .account_changed = true},
         {Person, Devices, Spaces},
         false},
        {"account only", {.account_changed = true}, {Person, Spaces}, false},
        {"circles", {.circles_changed = true}, {Spaces}, true},
        {"items applied", {.items_applied = true}, {}, true},
        {"people are not read", {.people_changed = true}, {}, false},
        {"devices and circles",
         {.devices_changed = true, .circles_changed = true},
         {Devices, Spaces},
         true},
        {"everything",
         {.items_applied = true,
          .devices_changed = true,
          .account_changed = true,
          .circles_changed = true,
          .people_changed = true},
         {Person, Devices, Spaces},
         true},
    };
    for (const FlagRow& row : rows) {
        SCOPED_TRACE(row.name);
        const SyncFlagPlan plan = sync_flag_plan(row.flags);
        EXPECT_EQ(std::vector<StoreKind>(plan.refreshes().begin(), plan.refreshes().end()),
                  row.refreshes);
        EXPECT_EQ(plan.spaces_may_have_changed, row.spaces_may_have_changed);
    }
}

// The version is part of the key, so ana_1 and ana_2 are two pictures. The second ana_1 is dropped
// and the order of first mention kept, giving ana_1, bea_1, ana_2; with the first two held, only
// ana_2 is left.
TEST(PictureFetchPlan, FetchesEachMissingPictureOnce) {
    const vault::IdBytes ana{1};
    const vault::IdBytes bea{2};
    const PictureKey ana_1{ana, 1};
    const PictureKey ana_2{ana, 2};
    const PictureKey bea_1{bea, 1};
    const std::vector<PictureKey> wanted = {ana_1, bea_1, ana_1, ana_2};
    EXPECT_EQ(picture_fetch_plan(wanted, {}), (std::vector<PictureKey>{ana_1, bea_1, ana_2}));
    const std::vector<PictureKey> held = {ana_1, bea_1};
    EXPECT_EQ(picture_fetch_plan(wanted, held), (std::vector<PictureKey>{ana_2}));
    EXPECT_TRUE(picture_fetch_plan({}, held).empty());
}

}  // namespace
}  // namespace vorlamen::settings
