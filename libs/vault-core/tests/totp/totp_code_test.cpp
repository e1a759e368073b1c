/*
 * Checks one-time codes from current_code against three sources: the published RFC 6238 values,
 * hand-picked times around step edges, and oathtool run on random records. Each test builds a
 * record through TotpRecord::make and hands the time over in a FixedClock that counts
 * milliseconds. The fixed tables pin exact codes and remaining seconds, while the oathtool test
 * compares codes alone and is skipped where the tool is absent.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "platform/testing/fixed_clock.h"
#include "vault/base/bytes.h"
#include "vault/base/encoding.h"
#include "vault/item/totp_record.h"
#include "vault/totp/totp.h"

namespace vorlamen::vault {
namespace {

using platform::testing::FixedClock;

// Dereferences the result of make unchecked, so callers must pass values that make accepts.
TotpRecord record_of(std::string_view secret, TotpAlgorithm algorithm, std::uint8_t digits,
                     std::uint32_t period) {
    return *TotpRecord::make(SecretBytes(as_bytes(secret)), algorithm, digits, period);
}

TotpCode code_at(const TotpRecord& record, std::int64_t unix_seconds) {
    // The tests count in seconds but the clock in milliseconds: 59 becomes 59000.
    const FixedClock clock(unix_seconds * 1000);
    return current_code(record, clock);
}

// RFC 6238 Appendix B: the seeds for each hash, period 30, 8 digits.
TEST(TotpCode, ReproducesRfc6238AppendixB) {
    // Each seed repeats the same ten digits up to its hash's output size: 20, 32 and 64 bytes.
    constexpr std::string_view sha1_seed = "12345678901234567890";
    constexpr std::string_view sha256_seed = "12345678901234567890123456789012";
    constexpr std::string_view sha512_seed =
        "1234567890123456789012345678901234567890123456789012345678901234";
    struct Row {
        std::int64_t t;
        std::string_view sha1, sha256, sha512;
    };
    // 1111111109 and 1111111111 lie two seconds apart on either side of the step edge at
    // 1111111110, so their codes differ. The last time does not fit in 32 bits.
    const Row rows[] = {
        {59, "94287082", "46119246", "90693936"},
        {1111111109, "07081804", "68084774", "25091201"},
        {1111111111, "14050471", "67062674", "99943326"},
        {1234567890, "89005924", "91819424", "93441116"},
        {2000000000, "69279037", "90698825", "38618901"},
        {20000000000, "65353130", "77737706", "47863826"},
    };
    const auto sha1 = record_of(sha1_seed, TotpAlgorithm::SHA1, 8, 30);
    const auto sha256 = record_of(sha256_seed, TotpAlgorithm::SHA256, 8, 30);
    const auto sha512 = record_of(sha512_seed, TotpAlgorithm::SHA512, 8, 30);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.t);
        EXPECT_EQ(code_at(sha1, row.t).code, row.sha1);
        EXPECT_EQ(code_at(sha256, row.t).code, row.sha256);
        EXPECT_EQ(code_at(sha512, row.t).code, row.sha512);
    }
}

TEST(TotpCode, SecondsLeftAndPadding) {
    const auto record = record_of("12345678901234567890", TotpAlgorithm::SHA1, 6, 30);
    struct Row {
        const char* name;
        std::int64_t millis;
        std::string_view code;  // empty: not checked
        std::uint32_t seconds_left;
    };
    // Codes from oathtool: `oathtool --totp -b -d 6 -N @1320 GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ`.
    const Row rows[] = {
        {"last second of a step", 59'000, "", 1},
        {"first second of a step", 60'000, "", 30},
        {"milliseconds are cut off", 59'999, "", 1},
        {"three leading zeros", 1'320'000, "000152", 30},
        {"a clock before 1970 reads as 0", -5'000, "755224", 30},
        {"time 0", 0, "755224", 30},
    };
    // Seconds left are the period minus the time modulo the period: 59 gives 30 - 29 = 1, and
    // 1320, a multiple of 30, gives 30.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const FixedClock clock(row.millis);
        const TotpCode code = current_code(record, clock);
        EXPECT_EQ(code.code.size(), 6u);
        if (!row.code.empty()) {
            EXPECT_EQ(code.code, row.code);
        }
        EXPECT_EQ(code.seconds_left, row.seconds_left);
    }
}

TEST(TotpCode, PeriodOfOneSecondAlwaysHasOneSecondLeft) {
    // Time modulo 1 is 0, so 1 - 0 = 1 second is left at whatever time.
    const auto record = record_of("12345678901234567890", TotpAlgorithm::SHA256, 7, 1);
    EXPECT_EQ(code_at(record, 12345).seconds_left, 1u);
}

// Random records against Debian's oathtool, an independent RFC 6238 implementation: secrets of 1
// to 150 bytes (beyond the SHA-512 block, so key hashing is covered), 6 to 8 digits, periods of 1
// to 600 seconds, the three hashes and times up to 2^34 seconds.
TEST(TotpCode, AgreesWithOathtool) {
    constexpr const char* oathtool = "/usr/bin/oathtool";
    if (!std::filesystem::exists(oathtool)) {
        GTEST_SKIP() << "oathtool is not installed";
    }
    // The seed is fixed, so every run draws the same 40 records; a new draw inside the loop shifts
    // all later ones.
    std::mt19937_64 random(20240611);
    // Indexed by the enum's number, so the order must match TotpAlgorithm.
    constexpr std::array<const char*, 3> hash_options{"sha1", "sha256", "sha512"};
    for (int i = 0; i < 40; ++i) {
        SecretBytes secret(1 + random() % 150);
        for (auto& byte : secret.span()) {
            byte = static_cast<std::uint8_t>(random());
        }
        const auto algorithm = static_cast<TotpAlgorithm>(random() % 3);
        const auto digits = static_cast<std::uint8_t>(6 + random() % 3);
        const auto period = static_cast<std::uint32_t>(1 + random() % 600);
        const auto t = static_cast<std::int64_t>(random() % (std::uint64_t{1} << 34));
        // Must come before the move below, which takes the secret away.
        const std::string secret_text = encode_base32(rfc4648_base32, secret.span());
        const auto record = *TotpRecord::make(std::move(secret), algorithm, digits, period);

        const std::string command =
            std::string(oathtool) + " --totp=" + hash_options[std::to_underlying(algorithm)] +
            " -b -d " + std::to_string(digits) + " -s " + std::to_string(period) + "s -N @" +
            std::to_string(t) + " " + secret_text;
        SCOPED_TRACE(command);
        std::FILE* pipe = ::popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        char line[32] = {};
        const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
        // Closing comes before the check of read, so the pipe is closed even when the tool printed
        // nothing.
        ASSERT_EQ(::pclose(pipe), 0);
        ASSERT_TRUE(read);
        std::string expected(line);
        // Cuts the line end; with nothing but line ends, npos + 1 wraps to 0 and the string
        // becomes empty.
        expected.erase(expected.find_last_not_of("\r\n") + 1);

        EXPECT_EQ(code_at(record, t).code, expected);
    }
}

}  // namespace
}  // namespace vorlamen::vault
