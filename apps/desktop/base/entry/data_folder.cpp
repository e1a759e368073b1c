/*
 * Works out where the program keeps its data and which server it talks to, each from an
 * environment variable with a fallback. `api_base_url` picks the text, and `api_base_url_from`
 * parses and checks it. The loopback test behind `on_this_computer` decides both whether plain
 * http is accepted and what `local_server_run` answers.
 */
#include "base/entry/data_folder.h"

#include "platform/folders.h"
#include "platform/utf8.h"

#ifndef VORLAMEN_API_BASE_URL
#error "VORLAMEN_API_BASE_URL names the built-in server address"
#endif

namespace vorlamen {
namespace {

bool is_loopback(const vault::Host& host) {
    switch (host.kind) {
        case vault::HostKind::Domain:
            return host.name == "localhost";
        case vault::HostKind::Ipv4:
            return (host.ipv4 >> 24) == 127;
        case vault::HostKind::Ipv6:
            return host.ipv6 == std::array<std::uint16_t, 8>{0, 0, 0, 0, 0, 0, 0, 1};
        default:
            return false;
    }
}

}  // namespace

std::filesystem::path app_data_dir() {
    if (auto folder = platform::environment_value("VORLAMEN_APP_DATA_DIR")) {
        return std::filesystem::path(std::move(*folder));
    }
    const std::filesystem::path base =
        platform::xdg_data_folder().value_or(std::filesystem::path(".") / ".local" / "share");
    return base / "com.dunmorvel.vorlamen" / "app";
}

std::string_view describe(ApiUrlError error) noexcept {
    switch (error) {
        case ApiUrlError::NotAUrl:
            return "VORLAMEN_API_URL is not a URL";
        case ApiUrlError::NotHttps:
            return "VORLAMEN_API_URL is not an https address";
    }
    return "VORLAMEN_API_URL is not a URL";
}

std::expected<vault::Url, ApiUrlError> api_base_url_from(std::string_view text) {
    auto url = vault::parse_url(text);
    // A URL such as "mailto:x" parses but has an opaque path, to which no further path can be
    // added.
    if (!url || url->opaque_path) {
        return std::unexpected(ApiUrlError::NotAUrl);
    }
    const bool secure = url->scheme == "https";
    const bool local = url->scheme == "http" && on_this_computer(*url);
    if (!secure && !local) {
        return std::unexpected(ApiUrlError::NotHttps);
    }
    // Without the last slash, resolving a relative reference would replace the last segment:
    // "items" against "/api" gives "/items", against "/api/" it gives "/api/items".
    if (!url->path.ends_with('/')) {
        url->path += '/';
    }
    return std::move(*url);
}

bool on_this_computer(const vault::Url& url) noexcept {
    return url.host && is_loopback(*url.host);
}

bool local_server_run() {
    const auto url = api_base_url();
    // An address that is refused reads as not local.
    return url && on_this_computer(*url);
}

std::expected<vault::Url, ApiUrlError> api_base_url() {
    auto text = platform::environment_value("VORLAMEN_API_URL");
    if (!text || !platform::is_utf8(*text)) {
        text = VORLAMEN_API_BASE_URL;
    }
    return api_base_url_from(*text);
}

}  // namespace vorlamen
