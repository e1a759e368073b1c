/*
 * Fixes three contracts of actions: equality, copying into a box, and building by name from JSON.
 * The registry is filled from a table that pairs a name with a builder function; a lookup runs
 * that builder, and a failure says whether the builder refused or no record had the name.
 */
#include "framework/action.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <array>

#include "test_actions.h"

namespace vorlamen::framework {
namespace {

using namespace test_actions;

TEST(Action, EqualityComparesTypeFirstThenFields) {
    EXPECT_TRUE(Open().equals(Open()));
    EXPECT_FALSE(Open().equals(Close()));
    EXPECT_TRUE(Move(2).equals(Move(2)));
    EXPECT_FALSE(Move(2).equals(Move(3)));
    // Different types stay unequal even when the field holds zero.
    EXPECT_FALSE(Move(0).equals(Open()));
}

TEST(Action, CopyIsAnEqualActionOfTheSameName) {
    const Move original(5);
    const ActionBox copy = original.copy();
    EXPECT_TRUE(copy->equals(original));
    EXPECT_EQ(copy->type(), typeid(Move));
    EXPECT_EQ(copy->name(), "test::Move");
}

TEST(ActionRegistry, BuildsByNameAndReportsUnknownNamesApart) {
    const std::array<ActionRecord, 2> records = {{
        {Open::action_name, &build_ignoring_value<Open>},
        {Move::action_name, &refuse_to_build<Move>},
    }};
    const ActionRegistry registry(records);
    EXPECT_EQ(registry.names(), (std::vector<std::string_view>{"test::Open", "test::Move"}));

    // The JSON has content that this builder ignores, so the result still equals a plain Open().
    const auto open = registry.build("test::Open", nlohmann::json::parse(R"({"a": [1, 2]})"));
    ASSERT_TRUE(open);
    EXPECT_TRUE((*open)->equals(Open()));

    const auto move = registry.build("test::Move", nlohmann::json::object({{"steps", 1}}));
    ASSERT_FALSE(move);
    EXPECT_EQ(move.error().kind, ActionBuildError::Kind::Refused);
    EXPECT_EQ(move.error().message, "test::Move cannot be built from JSON");

    // The name lookup fails before the null value could matter to a builder, hence UnknownName and
    // not Refused.
    const auto unknown = registry.build("test::Shut", nullptr);
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error().kind, ActionBuildError::Kind::UnknownName);
    EXPECT_EQ(unknown.error().message, "no action is named test::Shut");
}

}  // namespace
}  // namespace vorlamen::framework
