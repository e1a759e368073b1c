#pragma once

// The web addresses of the command menus: the product site's pages the app menu opens (what's
// new, the manual) and the site the item menu offers to save.

#include <string>
#include <string_view>

namespace vorlamen::command {

// The product web site this build was configured with: an https address without a trailing "/".
[[nodiscard]] std::string_view site_base_address() noexcept;

// The changelog's entry for `version`: `base` + "/changelog#v" + `version`.
[[nodiscard]] std::string changelog_address(std::string_view base, std::string_view version);

// The manual: `base` + "/ajuda" in Portuguese, else `base` + "/en/help".
[[nodiscard]] std::string help_address(std::string_view base, bool portuguese);

// The host of web address `address` with every leading "www." taken off: "shop.example" for
// "https://www.www.shop.example/cart". "" for text that does not parse or has no host; an IP
// address or an internationalised name stays as the parser gives it.
[[nodiscard]] std::string site_to_save_label(std::string_view address);

}  // namespace vorlamen::command
