/*
 * Checks the logic behind moving items to another place, first on hand-built states that need no
 * vault, then on a real store. Each controller call gives an outcome with a redraw flag and an
 * optional event; the tests go from choosing to confirming to the commit and read the outcome and
 * the state along the way. People counts and English descriptions are checked on the same
 * hand-built states. The last part saves items, writes server rows that place them, and checks
 * what `MoveToSpace::make` and the place reader find there.
 */
#include "command/details/move_to/move_to_space.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/i18n/translate.h"
#include "vault/store/items.h"
#include "vault/store/server_rows.h"
#include "vault/testing/store_fixture.h"

namespace vorlamen::command::details::move_to {
namespace {

namespace vt = vault::testing;

// Byte 0 alone differs between these ids, so `space(1)` built twice compares equal and differs
// from `space(2)`. Targets, server rows and member lists are matched on this value.
vault::IdBytes space(std::uint8_t n) {
    vault::IdBytes id{};
    id[0] = n;
    return id;
}

// A target without a place is the account's own vault. The people count, the first member, starts
// unknown in all three of these targets.
MoveTarget personal() {
    return {std::nullopt, "My items", std::nullopt};
}
MoveTarget family() {
    return {std::nullopt, "Family", space(1)};
}
MoveTarget work() {
    return {std::nullopt, "Work", space(2)};
}

// Fills the state directly instead of through `make`, so a test can set any combination of
// targets, present place and `mixed`. `selected` keeps its default, which the tests rely on being
// the first row.
MoveToSpace state_of(std::size_t items, std::vector<MoveTarget> targets,
                     std::optional<MoveTarget> current, bool mixed) {
    MoveToSpace state;
    for (std::size_t i = 0; i < items; ++i) {
        state.item_ids.push_back(vault::new_item_id());
    }
    state.targets = std::move(targets);
    state.current = std::move(current);
    state.mixed = mixed;
    return state;
}

// The event is tested before its variant is read, because an outcome that just redraws or does
// nothing carries none.
template <class T>
bool holds(const MoveToSpaceController::Outcome& outcome) {
    return outcome.event && std::holds_alternative<T>(outcome.event->value);
}

TEST(MoveToSpaceController, KeysWalkChoosingAndConfirming) {
    // The empty second argument is the place reader. Without one the commit goes by the state
    // alone: no present place and not mixed means a personal item, hence `from_space` is false at
    // the end.
    MoveToSpaceController c(state_of(1, {personal(), family(), work()}, std::nullopt, false), {});
    // Digits count from 1 while `selected` counts from 0. With three targets the digits 1 to 3 are
    // valid, so 0 and 4 must change nothing.
    EXPECT_FALSE(c.choose(0).redraw);
    EXPECT_FALSE(c.choose(4).redraw) << "a digit above the count";
    EXPECT_TRUE(c.step(-1).redraw);
    EXPECT_EQ(c.state().selected, 2u) << "up on the first row wraps";

    // A digit does two things at once: 2 selects index 1 and opens the confirmation, with no
    // separate `confirm`.
    EXPECT_TRUE(c.choose(2).redraw);
    EXPECT_EQ(c.state().selected, 1u);
    EXPECT_TRUE(c.state().confirming);
    EXPECT_FALSE(c.choose(1).redraw) << "digits do nothing while confirming";
    // The selection is frozen while confirming. The commit goes to the selected target, so a key
    // or a pointer passing over the rows must not swap it for one the confirmation didn't name.
    EXPECT_FALSE(c.step(+1).redraw);
    EXPECT_FALSE(c.hover(0).redraw);
    EXPECT_EQ(c.state().selected, 1u);

    // The first step back closes the confirmation but keeps the selection, so the commit further
    // down still goes to Family at index 1.
    EXPECT_TRUE(c.go_back().redraw);
    EXPECT_FALSE(c.state().confirming);
    EXPECT_TRUE(holds<MoveEvent::Cancel>(c.go_back())) << "Left while choosing leaves";

    EXPECT_TRUE(c.confirm().redraw);
    // The `confirm` before this one just opened the confirmation; this one yields the move.
    const auto committed = c.confirm();
    ASSERT_TRUE(holds<MoveEvent::MoveOne>(committed));
    const MoveRequest& request = std::get<MoveEvent::MoveOne>(committed.event->value).request;
    EXPECT_EQ(request.target, family());
    EXPECT_FALSE(request.from_space);
    EXPECT_TRUE(holds<MoveEvent::Cancel>(c.leave())) << "the back button leaves even confirming";
}

TEST(MoveToSpaceController, PointerRowsAndTheNoSpaceState) {
    MoveToSpaceController c(state_of(1, {personal(), family()}, std::nullopt, false), {});
    // A hover asks for a redraw when it changes the selection: row 0 is selected from the start,
    // and row 5 is past the two targets.
    EXPECT_FALSE(c.hover(0).redraw) << "already selected";
    EXPECT_TRUE(c.hover(1).redraw);
    EXPECT_FALSE(c.hover(5).redraw);
    // Rows count from 0 here, unlike digits. The first click selects the row and opens the
    // confirmation, the second commits.
    EXPECT_TRUE(c.click_row(0).redraw);
    EXPECT_EQ(c.state().selected, 0u);
    EXPECT_TRUE(c.state().confirming);
    EXPECT_TRUE(holds<MoveEvent::MoveOne>(c.click_row(0))) << "a click while confirming commits";

    // With no targets there is nothing to confirm, so `confirm` asks for the spaces page instead,
    // and a step must cope with wrapping over zero rows.
    MoveToSpaceController none(state_of(1, {}, std::nullopt, false), {});
    EXPECT_TRUE(holds<MoveEvent::OpenSpaces>(none.confirm()));
    EXPECT_FALSE(none.step(+1).redraw);
    EXPECT_FALSE(none.state().confirming);
}

TEST(MoveToSpaceController, CommitLeavesOutItemsAlreadyAtTheTarget) {
    MoveToSpace state = state_of(3, {personal(), family(), work()}, std::nullopt, true);
    // Copied before the state is moved into the controller, since the expected requests below need
    // the ids.
    const std::vector<vault::ItemId> ids = state.item_ids;
    // Read again at the commit: the second item is in Work by now.
    const PlaceReader reader = [](std::span<const vault::ItemId> asked) {
        EXPECT_EQ(asked.size(), 3u);
        // One place for each id asked about, in the same order. Against Work, which is `space(2)`,
        // the first item is personal and moves with `from_space` false, the second is already
        // there and drops out, and the third leaves `space(1)` with `from_space` true.
        return std::vector<ItemPlace>{std::nullopt, space(2), space(1)};
    };
    MoveToSpaceController c(std::move(state), reader);
    (void)c.choose(3);
    // `choose(3)` has already opened the confirmation, so a single `confirm` commits.
    const auto committed = c.confirm();
    ASSERT_TRUE(holds<MoveEvent::MoveMany>(committed));
    const auto& requests = std::get<MoveEvent::MoveMany>(committed.event->value).requests;
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0], (MoveRequest{ids[0], work(), false}));
    EXPECT_EQ(requests[1], (MoveRequest{ids[2], work(), true}));
}

TEST(MoveToSpaceController, PeopleCountsFollowTheServerList) {
    MoveToSpaceController c(state_of(1, {personal(), family(), work()}, MoveTarget{}, false), {});
    // The present place is Family-less here: give it a space to count too.
    MoveToSpace with_current = state_of(1, {personal(), work()}, family(), false);
    MoveToSpaceController d(std::move(with_current), {});

    // The list knows `space(1)` alone. Counts are matched by space id, so Family gets 3 while
    // Work, `space(2)`, stays without one.
    std::vector<sync::Space> list(1);
    list[0].id = space(1);
    list[0].members = 3;
    EXPECT_TRUE(c.apply_people(list).redraw);
    EXPECT_EQ(c.state().targets[0].people, std::nullopt) << "the vault has no count";
    EXPECT_EQ(c.state().targets[1].people, 3u);
    EXPECT_EQ(c.state().targets[2].people, std::nullopt) << "missing from the list";
    (void)d.apply_people(list);
    EXPECT_EQ(d.state().current->people, 3u);

    (void)c.apply_people({});
    EXPECT_EQ(c.state().targets[1].people, std::nullopt) << "an empty list clears the counts";
}

TEST(MoveToSpaceController, DescriptionsNameThePlaces) {
    // The expected texts are English, so the locale is fixed before any of them is built.
    i18n::set_current_locale("en");
    struct Case {
        std::string name;
        MoveToSpace state;
        std::size_t target;
        std::string description;
        std::string confirmation;
    };
    const std::string out =
        "The item leaves Family and stays with you. Everyone who saw it there loses access, and "
        "the item's key changes. People you invited directly keep it.";
    // Just the second case, one item leaving a space for the vault, has two different texts: a
    // long one while choosing and a shorter one in the confirmation.
    for (const Case& c : {
             Case{"personal item into Family", state_of(1, {family()}, std::nullopt, false), 0,
                  "Everyone in Family will see this item. You can limit it later in Share.",
                  "Everyone in Family will see this item. You can limit it later in Share."},
             Case{"out of Family", state_of(1, {personal(), work()}, family(), false), 0, out,
                  "People in Family lose access. Only you and the people you invited directly "
                  "keep seeing it."},
             Case{"three mixed to Work", state_of(3, {personal(), work()}, std::nullopt, true), 1,
                  "Everyone in Work will see these 3 items. The ones in another space get a new "
                  "key, and people who only saw them there lose access.",
                  "Everyone in Work will see these 3 items. The ones in another space get a new "
                  "key, and people who only saw them there lose access."},
             Case{"three mixed to the vault", state_of(3, {personal()}, std::nullopt, true), 0,
                  "The 3 items stay with you only. The ones in a space get a new key, and people "
                  "who saw them there lose access. People you invited directly keep them.",
                  "The 3 items stay with you only. The ones in a space get a new key, and people "
                  "who saw them there lose access. People you invited directly keep them."},
         }) {
        SCOPED_TRACE(c.name);
        // `target` is an index from 0, so the digit is one more. Choosing also selects the target,
        // which `confirm_description` takes from the state, while `move_description` is handed it.
        MoveToSpaceController controller(c.state, {});
        (void)controller.choose(static_cast<std::uint32_t>(c.target + 1));
        EXPECT_EQ(controller.move_description(controller.state().targets[c.target]).toStdString(),
                  c.description);
        EXPECT_EQ(controller.confirm_description().toStdString(), c.confirmation);
    }
}

// A vault whose items the server placed: some personal, some in spaces it has no record of.
class MoveToSpaceStoreTest : public ::testing::Test {
  protected:
    // Uses EXPECT because ASSERT can't be used in a function that returns a value.
    vault::Item save(const std::string& title) {
        vault::Item item = vt::note_item(title);
        auto held = vault_->lock();
        EXPECT_TRUE(vault::save_item(held->store(), item).has_value());
        return item;
    }
    // Writes the server's row for an item, whose `owner` decides where the item counts as being.
    // The grantee is this account; the key and signature bytes are filler, as these tests read
    // places and titles.
    void place(const vault::ItemId& id, const vault::ItemOwner& owner) {
        vault::ServerItemRow row;
        row.id = id;
        row.version = 1;
        row.key_epoch = 1;
        row.ciphertext = vault::Bytes{1};
        row.author = vault::IdBytes{7};
        row.signature.fill(0x55);
        row.permission = vault::ItemPermission::Manage;
        row.level = vault::ItemPermission::Manage;
        row.item_key_epoch = 1;
        row.grantee_key_epoch = 1;
        row.wrapped_key.enc.fill(0x11);
        row.wrapped_key.ciphertext = vault::Bytes(48, 0x22);
        row.granted_by = vault::IdBytes{8};
        row.access_signature.fill(0x66);
        row.updated_at = 1;
        row.owner = owner;
        row.grantee = {vault::ItemGrantee::Kind::User, account_.row.id};
        auto held = vault_->lock();
        ASSERT_TRUE(vault::upsert_server_item(held->store(), row, true).has_value());
    }
    void in_space(const vault::ItemId& id, std::uint8_t n) {
        place(id, {vault::ItemOwner::Kind::Space, space(n)});
    }

    // The order matters: `vault_` is built from the two members above it, and is released before
    // the directory holding its file goes.
    vt::TempDir dir_;
    vt::TestAccount account_ = vt::make_account();
    std::shared_ptr<sync::SharedVault> vault_ =
        std::make_shared<sync::SharedVault>(vt::create_store(dir_ / "vault.sqlite", account_));
};

TEST_F(MoveToSpaceStoreTest, BuildsFromWhereTheItemsAre) {
    i18n::set_current_locale("en");
    // The spaces around the title show that `make` trims it.
    const vault::Item alone = save("  Bank  ");
    const vault::Item first = save("one");
    const vault::Item second = save("two");
    const vault::Item gone = save("gone");
    in_space(first.id, 4);
    in_space(second.id, 4);
    place(alone.id, {vault::ItemOwner::Kind::User, account_.row.id});
    {
        // The braces end the hold on the vault before the same vault is handed to `make`.
        auto held = vault_->lock();
        ASSERT_TRUE(vault::trash_item(held->store(), gone.id, 5).has_value());
    }

    EXPECT_FALSE(MoveToSpace::make(*vault_, {}, nullptr).has_value());
    EXPECT_FALSE(MoveToSpace::make(*vault_, {gone.id, first.id}, nullptr).has_value())
        << "the first item is in the trash";
    EXPECT_FALSE(MoveToSpace::make(*vault_, {vault::new_item_id()}, nullptr).has_value());

    // A personal item with no stored space: nothing to move to.
    const auto own = MoveToSpace::make(*vault_, {alone.id}, nullptr);
    ASSERT_TRUE(own.has_value());
    EXPECT_EQ(own->title.toStdString(), "Bank");
    // "My items" is no target for an item that is already there, and no space is stored, so the
    // list ends up empty.
    EXPECT_TRUE(own->targets.empty());
    EXPECT_FALSE(own->current.has_value());

    // Two items in one space the vault has no record of: its name is empty, the vault offered.
    const auto both = MoveToSpace::make(*vault_, {first.id, second.id}, nullptr);
    ASSERT_TRUE(both.has_value());
    EXPECT_EQ(both->title.toStdString(), "2 items");
    ASSERT_TRUE(both->current.has_value());
    EXPECT_EQ(both->current->place, ItemPlace(space(4)));
    EXPECT_TRUE(both->current->name.isEmpty());
    ASSERT_EQ(both->targets.size(), 1u);
    EXPECT_EQ(both->targets[0].name.toStdString(), "My items");

    // One personal item and one in `space(4)` have no single present place, so `mixed` is set and
    // `current` stays empty.
    const auto mixed = MoveToSpace::make(*vault_, {alone.id, first.id}, nullptr);
    ASSERT_TRUE(mixed.has_value());
    EXPECT_TRUE(mixed->mixed);
    EXPECT_FALSE(mixed->current.has_value());

    const std::vector<ItemPlace> read_again =
        vault_place_reader(vault_)(std::vector<vault::ItemId>{alone.id, first.id});
    EXPECT_EQ(read_again, (std::vector<ItemPlace>{std::nullopt, space(4)}));
}

}  // namespace
}  // namespace vorlamen::command::details::move_to
