#pragma once

// Full-size cases: a bound checked at its real size (a whole 256 MiB import, say) takes minutes
// under the sanitizers, so every run checks the same rule at a small size and these cases run
// only when VORLAMEN_LARGE_TESTS=1:
//
//     if (!platform::testing::large_tests_on()) {
//         GTEST_SKIP() << platform::testing::large_tests_skipped;
//     }

#include <cstdlib>
#include <string_view>

namespace vorlamen::platform::testing {

inline constexpr const char* large_tests_skipped =
    "a full-size case; set VORLAMEN_LARGE_TESTS=1 to run it";

// True when the environment variable VORLAMEN_LARGE_TESTS is "1".
[[nodiscard]] inline bool large_tests_on() noexcept {
    const char* value = std::getenv("VORLAMEN_LARGE_TESTS");
    return value != nullptr && std::string_view(value) == "1";
}

}  // namespace vorlamen::platform::testing
