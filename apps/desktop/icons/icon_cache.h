#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "vault/base/item_id.h"
#include "vault/base/vault_error.h"
#include "vault/item/item.h"
#include "vault/store/vault_store.h"

namespace vorlamen::sync {
class SharedVault;
}

namespace vorlamen::icons {

// How long a fetched icon stays current: 90 days, in milliseconds.
inline constexpr std::int64_t current_icon_age_ms = 7'776'000'000;

// The name shown for a site icon (its page's name, or one made from the site), or nothing. The
// renames below happen only with one; without it titles are left as they are.
using SiteNamer = std::function<std::optional<std::string>(const vault::SiteIcon&)>;

// The site key of a login: `vault::site_key` of its URLs; nothing for every other kind.
[[nodiscard]] std::optional<std::string> item_site_key(const vault::Item& item);

// Whether the item's icon is current at `now` (ms since 1970): the item has a site key equal
// to the icon's site, the icon has tile 2 and a fetched_at no more than `current_icon_age_ms`
// before `now` (the difference saturating; a future fetched_at is current).
[[nodiscard]] bool is_current_icon(const vault::Item& item,
                                   std::optional<std::string_view> site_key, std::int64_t now);

// Whether the title (trimmed) is the automatic one a site's name may replace: empty, the site
// key's host, that host without a leading "www.", or the name `namer` gives the item's icon.
[[nodiscard]] bool title_is_placeholder(const vault::Item& item, std::string_view site_key,
                                        const SiteNamer& namer);

// A copy of the item carrying `icon` (its placeholder title replaced by the icon's name), or
// nothing when the icon is not for the item's site or would change nothing.
[[nodiscard]] std::optional<vault::Item> with_site_icon(const vault::Item& item,
                                                        const vault::SiteIcon& icon,
                                                        const SiteNamer& namer);

// The items this account may not change: their server copy has owner_deleted set or the view
// level.
[[nodiscard]] std::expected<std::set<vault::ItemId>, vault::VaultError> read_only_item_ids(
    vault::VaultStore& store);

struct IconScan {
    std::vector<vault::Item> updates;  // changed copies of stored items, ready to save
    std::vector<std::string> sites;    // to fetch, each once, by the first title that needs it
    std::map<std::string, std::vector<vault::ItemId>> waiting;  // site -> items, in title order
};

// The store's change counter at the start and at the end of a task.
struct StoreCounters {
    std::uint64_t before = 0;
    std::uint64_t after = 0;
    friend bool operator==(const StoreCounters&, const StoreCounters&) = default;
};

struct KeptIcons {
    std::vector<std::string> sites;  // the site of every icon given, in order
    StoreCounters counters;
};

// The scan of the live items for missing icons at `now`: copies of current icons between logins
// of a site, renames of placeholder titles, and the sites still to fetch (a read-only item's
// only when the `icons` table has no row for it). Locked, and every store error.
[[nodiscard]] std::expected<IconScan, vault::VaultError> scan_for_missing_icons(
    vault::VaultStore& store, std::int64_t now, const SiteNamer& namer);

// Saves the scan's updates in one transaction. Locked, and every store error.
[[nodiscard]] std::expected<StoreCounters, vault::VaultError> copy_site_icons(
    vault::VaultStore& store, const std::vector<vault::Item>& updates);

// Applies fetched icons to the waiting items that still need them (never to a trashed, missing
// or read-only one, never over a later icon of the same site) in one transaction, then writes
// every icon into the `icons` table in another. Locked, and every store error; when the second
// transaction fails the item updates stay.
[[nodiscard]] std::expected<KeptIcons, vault::VaultError> keep_site_icons(
    vault::VaultStore& store, const std::vector<vault::SiteIcon>& icons,
    const std::vector<vault::ItemId>& ids, const SiteNamer& namer);

// The same three under the shared vault's lock, held for the whole task; a closed vault ends
// them as Locked.
[[nodiscard]] std::expected<IconScan, vault::VaultError> scan_for_missing_icons(
    sync::SharedVault& vault, std::int64_t now, const SiteNamer& namer);
[[nodiscard]] std::expected<StoreCounters, vault::VaultError> copy_site_icons(
    sync::SharedVault& vault, const std::vector<vault::Item>& updates);
[[nodiscard]] std::expected<KeptIcons, vault::VaultError> keep_site_icons(
    sync::SharedVault& vault, const std::vector<vault::SiteIcon>& icons,
    const std::vector<vault::ItemId>& ids, const SiteNamer& namer);

}  // namespace vorlamen::icons
