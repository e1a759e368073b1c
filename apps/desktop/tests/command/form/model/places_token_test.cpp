/*
 * Checks the random token made for a places session: its version 4 UUID form, its behaviour when
 * the random source fails, and how Python's uuid module reads it. Fake sources make the bits
 * predictable, while calls without an argument use the default source.
 */
#include "command/form/model/places_token.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>

#include "platform/testing/fake_random.h"

namespace vorlamen::command::form {
namespace {

TEST(PlacesToken, SetsVersionAndVariantBits) {
    // All bits set and all bits clear show that only the version and variant bits are forced.
    struct Row {
        std::uint8_t byte;
        const char* token;
    };
    // Byte 6 keeps its low four bits under a fixed 4, so ff becomes 4f and 00 becomes 40. Byte 8
    // keeps its low six bits, giving bf and 80.
    const Row rows[] = {
        {0xff, "ffffffff-ffff-4fff-bfff-ffffffffffff"},
        {0x00, "00000000-0000-4000-8000-000000000000"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.token);
        platform::testing::FixedRandom random({row.byte});
        const auto token = new_places_token(random);
        ASSERT_TRUE(token.has_value());
        EXPECT_EQ(*token, row.token);
    }
    std::set<std::string> seen;
    for (int i = 0; i < 8; ++i) {
        const auto token = new_places_token();
        ASSERT_TRUE(token.has_value());
        EXPECT_EQ(token->size(), 36u);
        // Index 14 is the version digit: 8 digits, a hyphen, 4 digits and another hyphen come
        // before it.
        EXPECT_EQ((*token)[14], '4');
        seen.insert(*token);
    }
    EXPECT_EQ(seen.size(), 8u);
}

TEST(PlacesToken, AFailingSourceLeavesItEmptyWithOneLine) {
    platform::testing::FailingRandom random;
    EXPECT_FALSE(new_places_token(random).has_value());
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(places_token_or_empty(random), "");
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(log.rfind("vorlamen: could not make a places session token: ", 0), 0u) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
}

// Python's uuid module, written apart from this code, reads the token as version 4, RFC 4122.
TEST(PlacesToken, PythonReadsAVersion4Uuid) {
    const auto token = new_places_token();
    ASSERT_TRUE(token.has_value());
    const std::string command =
        "/usr/bin/python3 -c \"import uuid,sys; u=uuid.UUID(sys.argv[1]); "
        "sys.exit(0 if u.version==4 and u.variant==uuid.RFC_4122 and str(u)==sys.argv[1] "
        "else 1)\" " +
        *token;
    // Zero needs Python to start and all three conditions to hold, so a missing interpreter fails
    // the test too.
    EXPECT_EQ(std::system(command.c_str()), 0) << *token;
}

}  // namespace
}  // namespace vorlamen::command::form
