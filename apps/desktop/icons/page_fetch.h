#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "icons/icon_client.h"
#include "vault/web/url.h"

namespace vorlamen::icons {

inline constexpr std::size_t page_cap_bytes = 2'097'152;
inline constexpr std::size_t icon_cap_bytes = 1'048'576;
// Redirects followed after the first request, each checked by the guard.
inline constexpr int max_redirects = 3;
inline constexpr std::chrono::milliseconds fetch_deadline{3000};

// What the body of a final 2xx response must meet to be read at all.
struct BodyRule {
    std::size_t cap_bytes = icon_cap_bytes;
    // Judges the Content-Type header as sent (nothing when the response has none) once the
    // headers are complete; null accepts every response.
    bool (*accepts)(const std::optional<std::string>& content_type) = nullptr;
};

struct FetchedBody {
    vault::Url final_url;  // the last hop, after redirects
    // The Content-Type as sent, when present and made of visible ASCII and TAB only.
    std::optional<std::string> content_type;
    std::vector<std::uint8_t> bytes;  // at most the rule's cap
    bool complete = false;            // false when the body was cut at the cap
};

// Appends `chunk` to `body` so that it never holds more than `cap` bytes. False when the chunk
// did not fit: `body` then holds exactly `cap` bytes and the rest is to be left unread.
[[nodiscard]] bool read_body_capped(std::vector<std::uint8_t>& body,
                                    std::span<const std::uint8_t> chunk, std::size_t cap);

// Whether every byte of `text` is visible ASCII (0x20 to 0x7E) or TAB.
[[nodiscard]] bool is_visible_ascii(std::string_view text) noexcept;

// One GET of `url` through `client`, following at most `max_redirects` redirects, each hop
// checked with `is_fetchable_url` first, all within the client's fetch deadline. Nothing for a
// refused hop, a send error or time-out, a status outside 2xx and 3xx, a 3xx without a usable
// Location (missing, a byte outside visible ASCII and TAB, or not resolvable), a fourth
// redirect, a body `rule` refuses, or a body that broke off. A body over the cap is not a
// failure: its first cap bytes come back with `complete` false. Nothing either once `stop` is
// asked to stop, which ends the hop under way. Blocks; quiet.
[[nodiscard]] std::optional<FetchedBody> fetch_url(const vault::Url& url, const IconClient& client,
                                                   const BodyRule& rule, std::stop_token stop = {});

}  // namespace vorlamen::icons
