#pragma once

#include <expected>
#include <filesystem>
#include <string_view>

#include "vault/web/url.h"

namespace vorlamen {

// The app data folder: $VORLAMEN_APP_DATA_DIR as it is when set, even empty (the current
// folder); otherwise "com.dunmorvel.vorlamen/app" in the XDG data folder ("./.local/share"
// without a home folder). Not created here.
[[nodiscard]] std::filesystem::path app_data_dir();

enum class ApiUrlError {
    NotAUrl,   // the text does not parse as a URL
    NotHttps,  // neither https nor http on this computer's loopback
};

// "VORLAMEN_API_URL is not a URL" and the like; never the value, which may hold a password.
[[nodiscard]] std::string_view describe(ApiUrlError error) noexcept;

// The server's base address: $VORLAMEN_API_URL when set and UTF-8, else the built-in address;
// its path always ends with "/". The API client sends bearer tokens, so only https serves, or
// http on "localhost", 127.0.0.0/8 or [::1], where a local development server listens. A bad
// value is an error, never the built-in address.
[[nodiscard]] std::expected<vault::Url, ApiUrlError> api_base_url();

// The rule of `api_base_url` on one text.
[[nodiscard]] std::expected<vault::Url, ApiUrlError> api_base_url_from(std::string_view text);

// Whether `url` names this computer: "localhost", 127.0.0.0/8 or [::1], whatever its scheme.
[[nodiscard]] bool on_this_computer(const vault::Url& url) noexcept;

// Whether `api_base_url` names this computer: a development or test run against a stand-in
// server, in which nothing else the program fetches (updates, site icons) may leave it either.
[[nodiscard]] bool local_server_run();

}  // namespace vorlamen
