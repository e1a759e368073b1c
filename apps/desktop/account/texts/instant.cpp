#include "account/texts/instant.h"

#include <algorithm>

#include "vault/base/unicode.h"
#include "vault/draft/draft_dates.h"

namespace vorlamen::settings {

namespace {

constexpr std::int64_t ms_per_second = 1000;
constexpr std::int64_t ns_per_ms = 1'000'000;

// `text` without its trailing bracketed suffixes, or none when one of them is malformed.
std::optional<std::string_view> without_suffixes(std::string_view text) {
    while (!text.empty() && text.back() == ']') {
        const std::size_t open = text.rfind('[');
        if (open == std::string_view::npos) {
            return std::nullopt;
        }
        const std::string_view inside = text.substr(open + 1, text.size() - open - 2);
        if (inside.empty() || inside.find(']') != std::string_view::npos) {
            return std::nullopt;
        }
        text = text.substr(0, open);
    }
    // One pass over the text: a find_first_of would search the set once per character.
    if (std::ranges::any_of(text, [](char c) { return c == '[' || c == ']'; })) {
        return std::nullopt;
    }
    return text;
}

}  // namespace

Instant instant_from_ms(std::int64_t ms) noexcept {
    std::int64_t seconds = ms / ms_per_second;
    std::int64_t rest = ms % ms_per_second;
    if (rest < 0) {
        --seconds;
        rest += ms_per_second;
    }
    return Instant{seconds, static_cast<std::uint32_t>(rest * ns_per_ms)};
}

std::optional<Instant> parse_offset_date_time(std::string_view text) {
    const std::optional<std::string_view> core = without_suffixes(text);
    // The timestamp reader trims White_Space, which an RFC 3339 text never holds.
    if (!core || core->empty() || vault::trim(text).size() != text.size() ||
        vault::trim(*core).size() != core->size()) {
        return std::nullopt;
    }
    const std::optional<std::int64_t> ms = vault::parse_timestamp(*core);
    if (!ms) {
        return std::nullopt;
    }
    return instant_from_ms(*ms);
}

}  // namespace vorlamen::settings
