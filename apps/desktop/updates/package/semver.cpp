/*
 * Turns version text into three numbers and two identifier lists, writes it back in canonical form
 * and orders two versions. Parsing consumes a string_view from the front: read_number takes a
 * number and moves the view past it, then what remains is split at the first "+" and each part
 * goes through read_identifiers. The first error found ends the parse and travels up as text in
 * the unexpected value. Comparing relies on what parsing enforced, such as pre-release numbers
 * without leading zeros.
 */
#include "updates/package/semver.h"

#include <algorithm>
#include <charconv>
#include <tuple>

namespace vorlamen::updates {
namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_identifier_char(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// The empty test is needed because all_of is true for an empty range.
bool is_numeric(std::string_view identifier) {
    return !identifier.empty() && std::ranges::all_of(identifier, is_digit);
}

// Moves `text` past the digits only on success; on an error the caller's view is unchanged.
std::expected<std::uint64_t, std::string> read_number(std::string_view& text, const char* what) {
    std::size_t length = 0;
    while (length < text.size() && is_digit(text[length])) {
        ++length;
    }
    if (length == 0) {
        return std::unexpected(std::string("expected the ") + what + " version");
    }
    // "0" alone passes, "01" does not.
    if (length > 1 && text[0] == '0') {
        return std::unexpected(std::string("leading zero in the ") + what + " version");
    }
    std::uint64_t value = 0;
    // from_chars reports a value beyond 64 bits instead of wrapping, so 18446744073709551616 ends
    // here as too large.
    const auto [end, error] = std::from_chars(text.data(), text.data() + length, value);
    if (error != std::errc() || end != text.data() + length) {
        return std::unexpected(std::string("the ") + what + " version is too large");
    }
    text.remove_prefix(length);
    return value;
}

std::expected<std::vector<std::string>, std::string> read_identifiers(std::string_view text,
                                                                      bool pre_release) {
    std::vector<std::string> identifiers;
    while (true) {
        // Without another dot, find gives npos and substr takes all that is left, so the last
        // identifier passes the same checks. A trailing dot, as in "beta.", leaves an empty text
        // for the next round, which is refused.
        const std::size_t dot = text.find('.');
        const std::string_view identifier = text.substr(0, dot);
        if (identifier.empty()) {
            return std::unexpected(std::string("empty identifier in the ") +
                                   (pre_release ? "pre-release" : "build metadata"));
        }
        if (!std::ranges::all_of(identifier, is_identifier_char)) {
            return std::unexpected(std::string("invalid character in the ") +
                                   (pre_release ? "pre-release" : "build metadata"));
        }
        // Build metadata may keep its leading zeros: "+001" is accepted and "-01" refused, while
        // "-0" and "-0a" pass.
        if (pre_release && is_numeric(identifier) && identifier.size() > 1 &&
            identifier[0] == '0') {
            return std::unexpected(std::string("leading zero in a pre-release identifier"));
        }
        identifiers.emplace_back(identifier);
        if (dot == std::string_view::npos) {
            return identifiers;
        }
        text.remove_prefix(dot + 1);
    }
}

std::strong_ordering compare_identifier(std::string_view a, std::string_view b) {
    const bool a_numeric = is_numeric(a);
    const bool b_numeric = is_numeric(b);
    // Digits are compared as text, so numbers too long for 64 bits still have an order: "9" is
    // below "10" by length, "10" below "11" by characters.
    if (a_numeric && b_numeric) {
        if (a.size() != b.size()) {
            return a.size() <=> b.size();  // no leading zeros: longer is larger
        }
        return a.compare(b) <=> 0;
    }
    // Digits alone rank below an identifier with a letter or hyphen, so "1" comes before "alpha".
    if (a_numeric != b_numeric) {
        return a_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
    }
    return a.compare(b) <=> 0;
}

std::strong_ordering compare_lists(const std::vector<std::string>& a,
                                   const std::vector<std::string>& b) {
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        if (const auto order = compare_identifier(a[i], b[i]); order != 0) {
            return order;
        }
    }
    // With no differing pair the shorter list is lower: "beta" comes before "beta.1".
    return a.size() <=> b.size();
}

std::string joined(const std::vector<std::string>& identifiers) {
    std::string text;
    for (const std::string& identifier : identifiers) {
        // Text already written stands for an earlier identifier, which works because parsing lets
        // no empty identifier through.
        if (!text.empty()) {
            text += '.';
        }
        text += identifier;
    }
    return text;
}

}  // namespace

std::string Version::text() const {
    std::string out =
        std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
    if (!pre_release.empty()) {
        out += "-" + joined(pre_release);
    }
    if (!build.empty()) {
        out += "+" + joined(build);
    }
    return out;
}

std::expected<Version, std::string> parse_version(std::string_view text) {
    Version version;
    std::string_view rest = text;
    const char* names[] = {"major", "minor", "patch"};
    std::uint64_t* parts[] = {&version.major, &version.minor, &version.patch};
    for (int i = 0; i < 3; ++i) {
        auto number = read_number(rest, names[i]);
        if (!number) {
            return std::unexpected(number.error());
        }
        *parts[i] = *number;
        // A dot is required between the numbers but not after the last, so "1.4" fails with:
        // expected "." after the minor version.
        if (i < 2) {
            if (rest.empty() || rest.front() != '.') {
                return std::unexpected(std::string("expected \".\" after the ") + names[i] +
                                       " version");
            }
            rest.remove_prefix(1);
        }
    }
    // The "+" is looked for before any "-", since build identifiers may contain hyphens: in
    // "1.0.0+a-b" the hyphen belongs to the build part and there is no pre-release.
    const std::size_t plus = rest.find('+');
    std::string_view before_build = rest.substr(0, plus);
    if (!before_build.empty()) {
        if (before_build.front() != '-') {
            return std::unexpected(std::string("unexpected character '") + before_build.front() +
                                   "' after the patch version");
        }
        auto identifiers = read_identifiers(before_build.substr(1), true);
        if (!identifiers) {
            return std::unexpected(identifiers.error());
        }
        version.pre_release = std::move(*identifiers);
    }
    // Tests for the sign itself, not for text after it, so "1.4.0+" is refused for its empty
    // identifier.
    if (plus != std::string_view::npos) {
        auto identifiers = read_identifiers(rest.substr(plus + 1), false);
        if (!identifiers) {
            return std::unexpected(identifiers.error());
        }
        version.build = std::move(*identifiers);
    }
    return version;
}

std::strong_ordering compare_versions(const Version& a, const Version& b) {
    if (const auto order =
            std::tie(a.major, a.minor, a.patch) <=> std::tie(b.major, b.minor, b.patch);
        order != 0) {
        return order;
    }
    // A release ranks above its own pre-releases: 1.4.0 is greater than 1.4.0-beta.
    if (a.pre_release.empty() != b.pre_release.empty()) {
        return a.pre_release.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
    }
    if (const auto order = compare_lists(a.pre_release, b.pre_release); order != 0) {
        return order;
    }
    // The reverse of the pre-release rule: 1.4.0+1 is greater than 1.4.0.
    if (a.build.empty() != b.build.empty()) {
        return a.build.empty() ? std::strong_ordering::less : std::strong_ordering::greater;
    }
    return compare_lists(a.build, b.build);
}

}  // namespace vorlamen::updates
