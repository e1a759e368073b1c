/*
 * Checks the decisions behind moving items between spaces and the personal vault, without any
 * window. The places of the chosen items are first reduced to one CommonPlace, which then decides
 * the targets on offer and the texts shown. Stepping, digits and toasts work on plain counts and
 * indexes. An empty place stands for the personal vault throughout.
 */
#include "command/list_math/move_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorlamen::command {
namespace {

// Ids that differ in their first byte only, enough to tell spaces apart.
vault::IdBytes space(std::uint8_t n) {
    vault::IdBytes id{};
    id[0] = n;
    return id;
}

TEST(MovePlan, CommonPlaceAndWhetherTheVaultIsOffered) {
    struct Case {
        std::string name;
        std::vector<ItemPlace> places;
        CommonPlace expected;
        bool personal;
    };
    // An empty common space has two meanings, told apart by the second field: false for items that
    // are all personal, true for items in different places. The vault is left out only in the
    // first case, where nothing could move there.
    for (const Case& c : {
             Case{"all personal", {std::nullopt, std::nullopt}, {std::nullopt, false}, false},
             Case{"one space", {space(1), space(1)}, {space(1), false}, true},
             Case{"two spaces", {space(1), space(2)}, {std::nullopt, true}, true},
             Case{"a space and personal", {std::nullopt, space(1)}, {std::nullopt, true}, true},
             Case{"single item in a space", {space(3)}, {space(3), false}, true},
         }) {
        SCOPED_TRACE(c.name);
        const CommonPlace place = common_place(c.places);
        EXPECT_EQ(place, c.expected);
        EXPECT_EQ(personal_offered(place), c.personal);
    }
}

TEST(MovePlan, OffersMemberSpacesAndManagedOnesWithTheCurrentGrant) {
    // The two flags say whether the user manages the space and holds its current grant. The grant
    // matters for managed spaces only.
    const std::vector<SpaceCandidate> spaces{
        {space(1), false, false},  // plain member, no key grant: offered
        {space(2), true, false},   // admin without the current grant: skipped
        {space(3), true, true},    // admin with it
        {space(4), false, false},  // the common space: skipped
    };
    // The result holds indexes into the candidates, not ids, so it is valid only for this very
    // list.
    EXPECT_EQ(offered_spaces(spaces, {space(4), false}), (std::vector<std::size_t>{0, 2}));
    // Items in different places have no common space to skip, so index 3 is offered as well.
    EXPECT_EQ(offered_spaces(spaces, {std::nullopt, true}), (std::vector<std::size_t>{0, 2, 3}));
}

TEST(MovePlan, DescriptionFollowsCountPlaceAndTarget) {
    const CommonPlace personal{};
    const CommonPlace in_space{space(1), false};
    const CommonPlace mixed{std::nullopt, true};
    struct Case {
        std::string name;
        std::size_t count;
        CommonPlace place;
        bool to_personal;
        DescriptionChoice description;
        std::string_view confirm_key;
    };
    // After the key, the first flag marks a move out of a common space into the vault, the second
    // a move from one common space to another, and the third more than one item. Mixed items set
    // neither of the first two, as there is no single space to speak of. The confirming text has
    // its own key only for a move out; the other cases reuse the description.
    for (const Case& c : {
             Case{"one, space to space",
                  1,
                  in_space,
                  false,
                  {"spaces.moveBetweenDescription", false, true, false},
                  "spaces.moveBetweenDescription"},
             Case{"one, out of its space",
                  1,
                  in_space,
                  true,
                  {"spaces.moveOutDescription", true, false, false},
                  "spaces.moveOutConfirm"},
             Case{"one, personal into a space",
                  1,
                  personal,
                  false,
                  {"spaces.moveDescription", false, false, false},
                  "spaces.moveDescription"},
             Case{"several mixed, to personal",
                  3,
                  mixed,
                  true,
                  {"bulk.moveMixedOutDescription", false, false, true},
                  "bulk.moveMixedOutDescription"},
             Case{"several mixed, to a space",
                  3,
                  mixed,
                  false,
                  {"bulk.moveMixedDescription", false, false, true},
                  "bulk.moveMixedDescription"},
             Case{"several in one space, to another",
                  2,
                  in_space,
                  false,
                  {"bulk.moveBetweenDescription", false, true, true},
                  "bulk.moveBetweenDescription"},
             Case{"several in one space, out",
                  2,
                  in_space,
                  true,
                  {"bulk.moveOutDescription", true, false, true},
                  "bulk.moveOutConfirm"},
             Case{"several personal, to a space",
                  2,
                  personal,
                  false,
                  {"bulk.moveDescription", false, false, true},
                  "bulk.moveDescription"},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(move_description_key(c.count, c.place, c.to_personal), c.description);
        EXPECT_EQ(confirm_description_key(c.count, c.place, c.to_personal).key, c.confirm_key);
    }
}

TEST(MovePlan, SelectionStepsDigitsAndChoices) {
    // The index is unsigned, so the step up from 0 has to wrap to the last row rather than go
    // below zero.
    EXPECT_EQ(step_move_selection(0, 3, -1, false), 2u) << "up on the first row wraps";
    EXPECT_EQ(step_move_selection(2, 3, +1, false), 0u);
    EXPECT_EQ(step_move_selection(1, 3, +1, true), 1u) << "confirming keeps the selection";
    // 7 becomes 2, the last of three rows, and the step down from there wraps to 0.
    EXPECT_EQ(step_move_selection(7, 3, +1, false), 0u) << "a stale index is clamped first";
    // With no rows there is nothing to wrap around, and the index stays 0.
    EXPECT_EQ(step_move_selection(0, 0, +1, false), 0u);

    struct Case {
        std::uint32_t number;
        std::size_t count;
        bool confirming;
        std::optional<std::size_t> chosen;
    };
    // The number typed counts from 1 and the result from 0. Neither 0 nor a number past the count
    // chooses anything, and no digit chooses while a move is being confirmed.
    for (const Case& c :
         {Case{0, 5, false, std::nullopt}, Case{1, 5, false, 0}, Case{5, 5, false, 4},
          Case{6, 5, false, std::nullopt}, Case{2, 5, true, std::nullopt}}) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(chosen_target(c.number, c.count, c.confirming), c.chosen);
    }
    // The reverse of chosen_target, for the nine rows a single digit can name.
    EXPECT_EQ(row_digit(0), 1u);
    EXPECT_EQ(row_digit(8), 9u);
    EXPECT_EQ(row_digit(9), std::nullopt) << "the tenth row has no digit";
}

TEST(MovePlan, NeedsMoveAndBatchToasts) {
    // Two empty places are equal, so a personal item bound for the vault stays put.
    EXPECT_FALSE(needs_move(std::nullopt, std::nullopt));
    EXPECT_FALSE(needs_move(space(1), space(1)));
    EXPECT_TRUE(needs_move(space(1), std::nullopt));
    EXPECT_TRUE(needs_move(space(1), space(2)));

    struct Case {
        std::size_t moved;
        std::size_t failed;
        std::string_view key;
    };
    // With nothing moved the failure text is shown, even when nothing failed either. One failure
    // beside any success gives the "some" text, and the singular is kept for exactly one item
    // moved without failures.
    for (const Case& c : {Case{0, 0, "spaces.moveFailed"}, Case{0, 3, "spaces.moveFailed"},
                          Case{1, 0, "spaces.moved"}, Case{2, 0, "bulk.moved"},
                          Case{1, 1, "bulk.movedSome"}, Case{2, 1, "bulk.movedSome"}}) {
        SCOPED_TRACE(std::to_string(c.moved) + "/" + std::to_string(c.failed));
        EXPECT_EQ(move_toast_key(move_toast(c.moved, c.failed)), c.key);
    }
}

}  // namespace
}  // namespace vorlamen::command
