#pragma once

// The release feeds: one JSON document per channel naming the newest release and, per platform,
// where its package is and the package's minisign signature.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vorlamen::updates {

inline constexpr std::string_view stable_feed_path = "v1/releases/desktop/";
inline constexpr std::string_view beta_feed_path = "v1/releases/desktop-beta/";
inline constexpr std::string_view update_platform_key = "linux-x86_64";
inline constexpr std::string_view update_feed_file = "latest-linux-x86_64.json";
inline constexpr std::uint64_t max_feed_bytes = 1024 * 1024;

// Where updates come from and what vouches for them. Start-up passes the build's settings;
// demos and tests pass their own loopback server, key and CA.
struct UpdateSource {
    std::string feed_base;  // https, ending in "/"
    std::string platform_key{update_platform_key};
    std::string feed_file{update_feed_file};
    std::string public_key;  // the minisign public key file, in standard base64
    std::optional<std::filesystem::path> ca_file;  // trusted instead of the system's store
};

struct Artifact {
    std::string signature;  // the minisign signature file, in standard base64
    std::string url;
};

struct Manifest {
    std::string version;  // as written, leading "v"s included
    std::map<std::string, Artifact, std::less<>> platforms;
};

struct Release {
    std::string version;  // canonical: "v1.4.0" reads as "1.4.0"
    std::string url;
    std::string signature;

    bool operator==(const Release&) const = default;
};

// A newer release, nothing newer (no value), or the error text.
using FeedOutcome = std::expected<std::optional<Release>, std::string>;

// One feed document. Keys other than "version" and "platforms" (and, in an artifact, "signature"
// and "url") are skipped; a known key missing, given twice or of the wrong type, text after the
// document, malformed JSON or nesting past 127 levels give the reason, never a value.
[[nodiscard]] std::expected<Manifest, std::string> read_manifest(std::string_view text);

// What `manifest` offers against the running `current` version: nothing newer when its version
// is not greater (the platforms then unread), else the release for `platform_key`. Errors:
// "unreadable version in the feed: " + the reason, "the feed has no <key> build", "the update
// isn't served over https".
[[nodiscard]] FeedOutcome offered_release(const Manifest& manifest, std::string_view platform_key,
                                          std::string_view current);

// The feed address of a channel: the base, the channel's path and the feed file.
[[nodiscard]] std::string feed_address(const UpdateSource& source, bool beta);

// Reads one channel's feed at `address` (30 s, at most 1 MiB) and judges it against the program's
// version. The client's error text, "unreadable feed: " + the reason, or `offered_release`'s.
// Blocks.
[[nodiscard]] FeedOutcome read_feed(const std::string& address, const UpdateSource& source);

// The stable channel's outcome, or with `beta` the better of both: the beta release only when
// its version is greater; when one channel fails the other's outcome, after the log line
// "vorlamen: one update feed couldn't be read: " + its error; when both fail the stable error.
// Blocks.
[[nodiscard]] FeedOutcome fetch_release(const UpdateSource& source, bool beta);

}  // namespace vorlamen::updates
