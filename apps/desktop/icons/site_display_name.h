#pragma once

// The name a website is shown under: the name that came with its icon, else the site's own
// label in front of its public suffix with a capital first letter. Pure; any thread.

#include <optional>
#include <string>

#include "vault/item/site_icon.h"

namespace vorlamen::command::form {

// The icon's name trimmed of White_Space when something is left (invalid UTF-8 replaced by
// U+FFFD), else the label of "https://" + site + "/" before its public suffix, a leading
// "xn--" label shown decoded, with its first character upper-cased. None when the site does not
// parse, is no domain or is itself a suffix. Never fails; linear in the input.
[[nodiscard]] std::optional<std::string> site_display_name(const vault::SiteIcon& icon);

}  // namespace vorlamen::command::form
