// The form's choice of a vault icon from arbitrary items and icons: a count byte, then per item a
// kind byte, up to four sized websites, a sized icon site (or none), a fetch time (or none), a
// tile byte (or none), a sized media type and sized data; then the requested site and now. The
// chosen icon belongs to a login whose own site key and icon site both equal the request, with
// tile 2 and fresh by the saturating rule, and no other such login was fetched later. The media
// type and SVG checks never fail on the same bytes.

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "icons/icon_choice.h"
#include "vault/web/site_key.h"

namespace {

using namespace vorlamen;
using fuzz::require;

bool fresh(std::int64_t now, std::int64_t fetched_at) {
    // Wide arithmetic stands in for the saturating rule.
    const __int128 age = static_cast<__int128>(now) - fetched_at;
    return age <= command::form::vault_icon_fresh_ms;
}

bool qualifies(const vault::Item& item, const std::string& site, std::int64_t now) {
    const vault::Login* login = item.content.login();
    if (login == nullptr || !item.site_icon) {
        return false;
    }
    const vault::SiteIcon& icon = *item.site_icon;
    const std::optional<std::string> own = vault::site_key(login->urls);
    return own && *own == icon.site && icon.site == site && icon.fetched_at &&
           icon.tile == std::uint8_t{2} && fresh(now, *icon.fetched_at);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    std::vector<vault::SharedItem> items;
    const std::uint8_t count = input.byte() % 16;
    for (std::uint8_t i = 0; i < count; ++i) {
        vault::Item item;
        const std::uint8_t kind = input.byte();
        if (kind % 2 == 0) {
            vault::Login login;
            const std::uint8_t sites = input.byte() % 5;
            for (std::uint8_t s = 0; s < sites; ++s) {
                login.urls.emplace_back(input.sized_text());
            }
            item.content = std::move(login);
        }
        const std::uint8_t flags = input.byte();
        if ((flags & 1) != 0) {
            vault::SiteIcon icon;
            icon.site = std::string(input.sized_text());
            if ((flags & 2) != 0) {
                icon.fetched_at = static_cast<std::int64_t>(input.u64());
            }
            if ((flags & 4) != 0) {
                icon.tile = input.byte();
            }
            icon.media_type = std::string(input.sized_text());
            const vault::ByteView bytes = input.sized_bytes();
            icon.data.assign(bytes.begin(), bytes.end());
            item.site_icon = std::move(icon);
        }
        items.emplace_back(std::move(item));
    }
    const std::string site(input.sized_text());
    const auto now = static_cast<std::int64_t>(input.u64());

    const std::optional<vault::SiteIcon> chosen =
        command::form::choose_vault_icon(items, site, now);
    const vault::Item* expected = nullptr;
    for (const vault::SharedItem& shared : items) {
        if (qualifies(*shared, site, now) &&
            (expected == nullptr ||
             *shared->site_icon->fetched_at >= *expected->site_icon->fetched_at)) {
            expected = &*shared;
        }
    }
    require(chosen.has_value() == (expected != nullptr));
    if (chosen) {
        require(*chosen == *expected->site_icon);
    }
    for (const vault::SharedItem& shared : items) {
        if (shared->site_icon) {
            (void)command::form::picture_format_of(shared->site_icon->media_type);
            (void)command::form::svg_is_self_contained(shared->site_icon->data);
        }
    }
    return 0;
}
