#pragma once

// What the links the system opens with the program ask for: our own links (the scheme
// "vorlamen") open a settings page or bring the program forward; one-time-code set-up links
// give codes that wait for a login to take them. Pure rules; acting on them is elsewhere.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "vault/totp/totp.h"

namespace vorlamen::links {

// Bring the program forward.
struct Open {
    bool operator==(const Open&) const = default;
};
// Open the settings window at `page` ("spaces", "devices", "account" or "security"); for
// "spaces" the invitations are read again first.
struct SettingsPage {
    std::string page;
    bool operator==(const SettingsPage&) const = default;
};
using OwnLink = std::variant<Open, SettingsPage>;

// The action of one own link: "vorlamen://open" (path empty once every leading and trailing "/"
// is removed) or "vorlamen://settings/<page>" for the pages above, "invitations" giving
// "spaces". Host and path are compared exactly; query and fragment play no part. None for
// anything else, a text that does not parse included.
[[nodiscard]] std::optional<OwnLink> own_link_action(std::string_view text);

// The first own link of `links` that asks for something, if any.
[[nodiscard]] std::optional<OwnLink> first_own_link_action(std::span<const std::string> links);

// The codes of the one-time-code links among `links`, in order: from the first one that gives
// a code, up to (not including) the first "otpauth:" link after it that gives none.
// "otpauth-migration:" links that carry no code are passed over. Nothing when an "otpauth:"
// link that gives no code comes before any code.
[[nodiscard]] std::vector<vault::OtpauthEntry> code_link_entries(
    std::span<const std::string> links);

}  // namespace vorlamen::links
