/*
 * Pins the width given to each field id and the way characters are counted in valid and broken
 * UTF-8.
 */
#include "command/form/model/field_box.h"

#include <gtest/gtest.h>

namespace vorlamen::command::form {
namespace {

TEST(FieldBoxWidth, FollowsTheTable) {
    // An id without a width answers nullopt, and so does 255, the largest byte value.
    const std::pair<unsigned, std::optional<int>> rows[] = {
        {0, std::nullopt}, {1, std::nullopt},  {6, std::nullopt},   {7, 160},  {8, 160},
        {9, 160},          {13, 360},          {14, 280},           {15, 360}, {16, 200},
        {17, 440},         {18, 440},          {19, 280},           {20, 160}, {21, 160},
        {22, 280},         {23, 440},          {24, 440},           {25, 200}, {26, std::nullopt},
        {29, 160},         {30, std::nullopt}, {255, std::nullopt},
    };
    for (const auto& [id, width] : rows) {
        SCOPED_TRACE(id);
        EXPECT_EQ(field_box_width(static_cast<vault::FieldId>(id)), width);
    }
}

TEST(CountScalarValues, CountsCharactersNotBytes) {
    EXPECT_EQ(count_scalar_values(""), 0u);
    EXPECT_EQ(count_scalar_values("abc"), 3u);
    EXPECT_EQ(count_scalar_values("é"), 1u);
    // The second character takes four bytes in UTF-8 and two units in UTF-16, so 2 rules out
    // counting either.
    EXPECT_EQ(count_scalar_values("a\U0001D49C"), 2u);
    // Bytes that form no complete character count one each, so the cut-off sequence E2 82 gives 2.
    EXPECT_EQ(count_scalar_values("\xFF\xFE"), 2u);
    EXPECT_EQ(count_scalar_values("\xE2\x82"), 2u);
}

}  // namespace
}  // namespace vorlamen::command::form
