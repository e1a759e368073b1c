// Release feed documents and versions on any bytes: the feed reader gives a manifest or a reason,
// a version that reads writes itself back as text that reads to the same version, and judging
// what was read against the running version never crashes.

#include <cstdint>
#include <string_view>

#include "fuzz_check.h"
#include "updates/package/release_feed.h"
#include "updates/package/semver.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlamen::updates;
    using vorlamen::fuzz::require;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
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
