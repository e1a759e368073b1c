#include "vault/base/secret.h"

#include <gtest/gtest.h>

#include <string>

#include "vault/testing/released_blocks.h"

namespace vorlamen::vault {
namespace {

TEST(SecretBytes, CopiesAreDeepAndMovesEmptyTheSource) {
    const std::uint8_t raw[] = {1, 2, 3, 4};
    SecretBytes a{std::span(raw)};
    SecretBytes copy = a;
    EXPECT_NE(copy.data(), a.data());
    EXPECT_EQ(copy, a);

    SecretBytes moved = std::move(a);
    EXPECT_TRUE(a.empty());  // NOLINT: checking the moved-from state on purpose
    EXPECT_EQ(a.capacity(), 0u);
    EXPECT_EQ(moved, copy);

    moved[0] = 9;
    EXPECT_FALSE(moved == copy);
    EXPECT_FALSE(SecretBytes(3) == SecretBytes(4));
}

TEST(SecretBytes, ResizeZeroFillsAndWipesWhatItCuts) {
    SecretBytes bytes(2);
    bytes[0] = 7;
    bytes[1] = 8;
    bytes.resize(1);
    bytes.resize(2);
    EXPECT_EQ(bytes[1], 0);
}

TEST(SecretString, AppendAndCompare) {
    SecretString text("pass");
    text.append("word");
    text.push_back('!');
    EXPECT_EQ(text.view(), "password!");
    EXPECT_TRUE(text == std::string_view("password!"));
    EXPECT_FALSE(text == std::string_view("password?"));
    text.clear();
    EXPECT_TRUE(text.empty());
    EXPECT_GE(text.capacity(), 9u);
}

// Every block the secret types give back has been wiped over its whole capacity.
TEST(SecretBlocks, EveryReleasedBlockReadsZero) {
    testing::ReleasedBlocks released;
    {
        SecretString grown("x");  // short texts use the same heap block
        for (int i = 0; i < 100; ++i) {
            grown.append("secret");  // each growth releases the old block
        }
        SecretString moved_into("old value");
        moved_into = std::move(grown);  // releases "old value"
        SecretString copy = moved_into;
        copy.clear();

        SecretBytes bytes(40);
        bytes.reserve(1000);
        bytes.resize(3);
        SecretBytes assigned(5);
        assigned = bytes;
    }
    EXPECT_GT(released.count(), 5u);
    EXPECT_TRUE(released.all_zeroed());
}

}  // namespace
}  // namespace vorlamen::vault
