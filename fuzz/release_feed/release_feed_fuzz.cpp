// Release feed documents and versions on any bytes: the feed reader gives a manifest or a reason,
// a version that reads writes itself back as text that reads to the same version, and judging
// what was read against the running version never crashes. A text is a version exactly when a
// second, plain reading of the version grammar takes it, and two versions (the text cut at its
// first line feed) compare as the precedence rules written here say, in either order.

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "fuzz_check.h"
#include "updates/package/release_feed.h"
#include "updates/package/semver.h"

namespace {

using namespace vorlamen::updates;

bool digits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// Dot-separated identifiers of [0-9A-Za-z-], none empty; numeric ones without a leading zero
// when `pre`.
bool identifiers(std::string_view text, bool pre) {
    while (true) {
        const std::size_t dot = text.find('.');
        const std::string_view one = text.substr(0, dot);
        if (one.empty() || one.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJ"
                                                 "KLMNOPQRSTUVWXYZ-") != std::string_view::npos) {
            return false;
        }
        if (pre && digits(one) && one.size() > 1 && one[0] == '0') {
            return false;
        }
        if (dot == std::string_view::npos) {
            return true;
        }
        text.remove_prefix(dot + 1);
    }
}

bool number(std::string_view text) {
    return digits(text) && (text.size() == 1 || text[0] != '0') &&
           (text.size() < 20 || (text.size() == 20 && text <= "18446744073709551615"));
}

bool is_version(std::string_view text) {
    const std::size_t plus = text.find('+');
    if (plus != std::string_view::npos && !identifiers(text.substr(plus + 1), false)) {
        return false;
    }
    const std::string_view head = text.substr(0, plus);
    const std::size_t dash = head.find('-');
    if (dash != std::string_view::npos && !identifiers(head.substr(dash + 1), true)) {
        return false;
    }
    const std::string_view core = head.substr(0, dash);
    const std::size_t first = core.find('.');
    const std::size_t second = first == std::string_view::npos ? first : core.find('.', first + 1);
    return second != std::string_view::npos && number(core.substr(0, first)) &&
           number(core.substr(first + 1, second - first - 1)) && number(core.substr(second + 1));
}

std::strong_ordering identifier_order(const std::string& a, const std::string& b) {
    const bool a_number = digits(a);
    const bool b_number = digits(b);
    if (a_number && b_number) {
        // Numbers compare by value; without leading zeros a longer one is larger.
        const auto by_length = a.size() <=> b.size();
        return by_length != 0 ? by_length : a.compare(b) <=> 0;
    }
    if (a_number != b_number) {
        return a_number ? std::strong_ordering::less : std::strong_ordering::greater;
    }
    return a.compare(b) <=> 0;
}

std::strong_ordering list_order(const std::vector<std::string>& a,
                                const std::vector<std::string>& b) {
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (const auto order = identifier_order(a[i], b[i]); order != 0) {
            return order;
        }
    }
    return a.size() <=> b.size();
}

std::strong_ordering precedence(const Version& a, const Version& b) {
    if (const auto order =
            std::tie(a.major, a.minor, a.patch) <=> std::tie(b.major, b.minor, b.patch);
        order != 0) {
        return order;
    }
    // A release ranks above its pre-releases.
    if (a.pre_release.empty() != b.pre_release.empty()) {
        return a.pre_release.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
    }
    if (const auto order = list_order(a.pre_release, b.pre_release); order != 0) {
        return order;
    }
    return list_order(a.build, b.build);
}

std::strong_ordering reversed(std::strong_ordering order) {
    return order < 0 ? std::strong_ordering::greater
                     : (order > 0 ? std::strong_ordering::less : std::strong_ordering::equal);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlamen::updates;
    using vorlamen::fuzz::require;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    require(parse_version(text).has_value() == is_version(text));
    if (const std::size_t cut = text.find('\n'); cut != std::string_view::npos) {
        const auto left = parse_version(text.substr(0, cut));
        const auto right = parse_version(text.substr(cut + 1));
        if (left && right) {
            const auto order = compare_versions(*left, *right);
            require(order == precedence(*left, *right));
            require(compare_versions(*right, *left) == reversed(order));
        }
    }
    if (const auto version = parse_version(text)) {
        const auto again = parse_version(version->text());
        require(again && *again == *version);
        require(compare_versions(*again, *version) == std::strong_ordering::equal);
    } else {
        require(!version.error().empty());
    }
    const auto manifest = read_manifest(text);
    if (!manifest) {
        require(!manifest.error().empty());
        return 0;
    }
    const FeedOutcome outcome = offered_release(*manifest, update_platform_key, "0.9.0");
    if (outcome && *outcome) {
        require((*outcome)->url.starts_with("https://"));
        require(parse_version((*outcome)->version).has_value());
    }
    return 0;
}
