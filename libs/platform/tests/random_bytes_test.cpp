/*
 * Checks that random_bytes fills the whole buffer from the kernel's source, and that a source
 * which fails leads to an error and a zeroed buffer. The failure is produced by passing a fake
 * source as second argument.
 */
#include "platform/random_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/testing/fake_random.h"

namespace vorlamen::platform {
namespace {

TEST(RandomBytes, FillsFromTheKernel) {
    std::array<std::uint8_t, 64> a{};
    std::array<std::uint8_t, 64> b{};
    ASSERT_TRUE(random_bytes(a));
    ASSERT_TRUE(random_bytes(b));
    // 2^-512 chance of a false failure.
    EXPECT_NE(a, b);
}

TEST(RandomBytes, LargeRequestsAreFilledCompletely) {
    // getrandom(2) may return short reads above 256 bytes; the last bytes must still be random.
    std::vector<std::uint8_t> big(1 << 20, 0);
    ASSERT_TRUE(random_bytes(big));
    EXPECT_TRUE(std::any_of(big.end() - 64, big.end(), [](std::uint8_t b) { return b != 0; }));
}

TEST(RandomBytes, FailureIsReportedAndLeavesZeros) {
    // The 8-byte request succeeds and the 16-byte one after it fails, so the error comes from a
    // source that has worked before.
    testing::FailingRandom failing(8);
    std::array<std::uint8_t, 8> first{};
    ASSERT_TRUE(random_bytes(first, failing));

    std::array<std::uint8_t, 16> second;
    // A nonzero fill shows that the zeros found afterwards were written by the failing call.
    second.fill(0xAA);
    auto result = random_bytes(second, failing);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), std::error_code(EIO, std::generic_category()));
    EXPECT_TRUE(std::all_of(second.begin(), second.end(), [](std::uint8_t b) { return b == 0; }));
}

}  // namespace
}  // namespace vorlamen::platform
