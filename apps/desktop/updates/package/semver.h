#pragma once

// Semantic Versioning 2.0.0 versions: reading, the canonical text and precedence.

#include <compare>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace vorlamen::updates {

struct Version {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::vector<std::string> pre_release;  // identifiers after "-"
    std::vector<std::string> build;        // identifiers after "+"

    // "1.4.0", "1.3.0-beta.1+exp.sha.5114f85".
    [[nodiscard]] std::string text() const;
    bool operator==(const Version&) const = default;
};

// A whole text as a version: three numbers without leading zeros, optional pre-release and
// build identifiers of [0-9A-Za-z-], none empty, numeric pre-release identifiers without leading
// zeros. The error says what is wrong ("unexpected character 'x' after the patch version").
[[nodiscard]] std::expected<Version, std::string> parse_version(std::string_view text);

// Precedence, then build metadata (none lowest, then identifier by identifier as pre-release
// identifiers compare), so versions differing only in build metadata are not equal.
[[nodiscard]] std::strong_ordering compare_versions(const Version& a, const Version& b);

}  // namespace vorlamen::updates
