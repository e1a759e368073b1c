#include "app/links/link_rules.h"

#include "vault/base/ascii.h"
#include "vault/web/url.h"

namespace vorlamen::links {
namespace {

// The URL parser drops leading C0 controls and spaces; the scheme check must see what it sees.
std::string_view without_leading_controls(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20) {
        text.remove_prefix(1);
    }
    return text;
}

// Only links of our own scheme are parsed, so that no other link (a one-time-code link holds
// a secret) passes through the parser's copies.
bool has_own_scheme(std::string_view text) {
    constexpr std::string_view own = "vorlamen:";
    text = without_leading_controls(text);
    return text.size() >= own.size() &&
           vault::equals_ignoring_ascii_case(text.substr(0, own.size()), own);
}

std::string_view without_slashes(std::string_view path) {
    while (!path.empty() && path.front() == '/') {
        path.remove_prefix(1);
    }
    while (!path.empty() && path.back() == '/') {
        path.remove_suffix(1);
    }
    return path;
}

bool is_code_link_scheme(std::string_view text, std::string_view scheme) {
    return text.size() > scheme.size() && text[scheme.size()] == ':' &&
           vault::equals_ignoring_ascii_case(text.substr(0, scheme.size()), scheme);
}

}  // namespace

std::optional<OwnLink> own_link_action(std::string_view text) {
    if (!has_own_scheme(text)) {
        return std::nullopt;
    }
    const auto url = vault::parse_url(text);
    if (!url || url->scheme != "vorlamen" || !url->host || url->opaque_path) {
        return std::nullopt;
    }
    const std::string host = vault::serialize_host(*url->host);
    const std::string_view path = without_slashes(url->path);
    if (host == "open") {
        if (path.empty()) {
            return Open{};
        }
        return std::nullopt;
    }
    if (host != "settings") {
        return std::nullopt;
    }
    if (path == "spaces" || path == "invitations") {
        return SettingsPage{"spaces"};
    }
    if (path == "devices" || path == "account" || path == "security") {
        return SettingsPage{std::string(path)};
    }
    return std::nullopt;
}

std::optional<OwnLink> first_own_link_action(std::span<const std::string> links) {
    for (const std::string& link : links) {
        if (auto action = own_link_action(link)) {
            return action;
        }
    }
    return std::nullopt;
}

std::vector<vault::OtpauthEntry> code_link_entries(std::span<const std::string> links) {
    std::vector<vault::OtpauthEntry> entries;
    for (const std::string& link : links) {
        if (!vault::is_one_time_code_link(link)) {
            continue;
        }
        std::vector<vault::OtpauthEntry> read = vault::import_otpauth_links(link);
        if (read.empty()) {
            // A migration link may carry no code at all; a plain link always carries one.
            if (is_code_link_scheme(link, "otpauth-migration")) {
                continue;
            }
            break;
        }
        for (vault::OtpauthEntry& entry : read) {
            entries.push_back(std::move(entry));
        }
    }
    return entries;
}

}  // namespace vorlamen::links
