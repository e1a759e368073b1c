/*
 * Holds the version parser and the version order to fixed tables: parsing must give back the same
 * text or refuse, and the order must hold in both directions between neighbours.
 */
#include "updates/package/semver.h"

#include <gtest/gtest.h>

namespace vorlamen::updates {
namespace {

TEST(Semver, ReadsTheCanonicalFormAndSaysWhatIsWrong) {
    struct Row {
        const char* text;
        const char* canonical;  // null: refused
    };
    // Leading zeros decide several rows: they are refused in the core (`01.0.0`) and in a numeric
    // pre-release part (`-01`), but kept in build metadata (`+0001`). The two long numbers are
    // 2^64 - 1, the largest value that fits 64 bits, and 2^64, which must be refused and not wrap
    // to 0.
    const Row rows[] = {
        {"0.9.1", "0.9.1"},
        {"1.3.0-beta.1", "1.3.0-beta.1"},
        {"1.0.0-alpha+exp.sha.5114f85", "1.0.0-alpha+exp.sha.5114f85"},
        {"1.0.0+20130313144700", "1.0.0+20130313144700"},
        {"1.0.0-0.3.7", "1.0.0-0.3.7"},
        {"1.0.0-x-y-z.--", "1.0.0-x-y-z.--"},
        {"1.0.0+0001", "1.0.0+0001"},
        {"18446744073709551615.0.0", "18446744073709551615.0.0"},
        {"18446744073709551616.0.0", nullptr},
        {"01.0.0", nullptr},
        {"1.0", nullptr},
        {"1.0.0-", nullptr},
        {"1.0.0-01", nullptr},
        {"1.0.0-a..b", nullptr},
        {"1.0.0+", nullptr},
        {"1.0.0_x", nullptr},
        {"v1.0.0", nullptr},
        {" 1.0.0", nullptr},
        {"1.0.0-é", nullptr},
        {"", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const auto version = parse_version(row.text);
        if (row.canonical == nullptr) {
            EXPECT_FALSE(version.has_value());
        } else {
            // ASSERT leaves the test here, so `text()` is not reached on a refused version.
            ASSERT_TRUE(version.has_value()) << version.error();
            EXPECT_EQ(version->text(), row.canonical);
        }
    }
    EXPECT_EQ(parse_version("1.2.3x").error(), "unexpected character 'x' after the patch version");
}

TEST(Semver, PrecedenceThenBuildMetadata) {
    // Each strictly lower than the next.
    const char* ordered[] = {
        "1.0.0-alpha",   "1.0.0-alpha.1", "1.0.0-alpha.beta",
        "1.0.0-beta",    "1.0.0-beta.2",  "1.0.0-beta.11",
        "1.0.0-rc.1",    "1.0.0",         "1.0.0+build",
        "1.0.0+build.1", "1.0.1",         "1.2.0",
        "1.10.0",        "2.0.0",
    };
    // 14 entries give 13 neighbouring pairs. `beta.2` before `beta.11` shows numeric parts
    // compared as numbers, and `1.0.0` before `1.0.0+build` shows build metadata breaking the tie.
    for (std::size_t i = 0; i + 1 < std::size(ordered); ++i) {
        SCOPED_TRACE(std::string(ordered[i]) + " < " + ordered[i + 1]);
        const Version lower = *parse_version(ordered[i]);
        const Version higher = *parse_version(ordered[i + 1]);
        EXPECT_EQ(compare_versions(lower, higher), std::strong_ordering::less);
        EXPECT_EQ(compare_versions(higher, lower), std::strong_ordering::greater);
        EXPECT_EQ(compare_versions(lower, lower), std::strong_ordering::equal);
    }
}

}  // namespace
}  // namespace vorlamen::updates
