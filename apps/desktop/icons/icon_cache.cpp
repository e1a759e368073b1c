/*
 * Finds logins without a current site icon, gives them one from another login of the same site, or
 * names the site as one to fetch. The scan changes nothing in the store: its `IconScan` carries
 * finished item copies for copy_site_icons, and the sites and waiting ids that lead, once icons
 * are fetched, to keep_site_icons. Items may change between those steps, so keep_site_icons reads
 * the items and the read-only ids again instead of relying on the scan. The overloads taking a
 * `SharedVault` lock it and hand its `VaultStore` to the overloads that do the work.
 */
#include "icons/icon_cache.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <limits>
#include <span>
#include <string_view>

#include "sync/records/shared_vault.h"
#include "vault/base/unicode.h"
#include "vault/store/item_rows.h"
#include "vault/store/items.h"
#include "vault/store/server_rows.h"
#include "vault/web/site_key.h"

namespace vorlamen::icons {
namespace {

using vault::VaultError;
using vault::VaultErrorKind;

// Subtracts without signed overflow, which would be undefined behaviour. The difference can only
// leave the range upwards when `b` is negative and downwards when it is not, so the sign of `b`
// picks the limit: the largest int64 minus -1 gives the largest int64.
std::int64_t saturating_difference(std::int64_t a, std::int64_t b) {
    std::int64_t out = 0;
    if (__builtin_sub_overflow(a, b, &out)) {
        return b < 0 ? std::numeric_limits<std::int64_t>::max()
                     : std::numeric_limits<std::int64_t>::min();
    }
    return out;
}

// Compares fetched_at and the tile too, so the same picture fetched again at a later time counts
// as a different icon and with_site_icon still produces an update for it.
bool same_icon(const vault::SiteIcon& a, const vault::SiteIcon& b) {
    return a.site == b.site && a.media_type == b.media_type && a.data == b.data &&
           a.name == b.name && a.fetched_at == b.fetched_at && a.tile == b.tile;
}

// The lower-cased title the scan sorts by: the title itself when lowering changes nothing, else
// a lowered copy kept (and wiped at the end) in `copies`, whose texts stay in place as it grows.
std::string_view sort_title(const vault::Item& item, std::deque<vault::SecretString>& copies) {
    const std::string_view title = item.title.view();
    bool ascii = true;
    bool upper = false;
    for (const char c : title) {
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
        upper = upper || (c >= 'A' && c <= 'Z');
    }
    if (ascii && !upper) {
        return title;
    }
    if (!ascii) {
        return copies.emplace_back(vault::to_lower_case(title)).view();
    }
    // ASCII lowers to ASCII under Unicode's mappings too; ICU is for the rest.
    vault::SecretString& lower = copies.emplace_back(title);
    char* const text = lower.data();
    for (std::size_t i = 0; i < lower.size(); ++i) {
        if (text[i] >= 'A' && text[i] <= 'Z') {
            text[i] = static_cast<char>(text[i] - 'A' + 'a');
        }
    }
    return lower.view();
}

// Runs `work` on the store while `guard` is alive, so the lock is held until the result has been
// built. A failed lock gives the vault's own error when there is one and Locked for any other
// kind. `work` has to return an expected whose error is a VaultError, since both failures are
// returned in its type.
template <class Work>
auto with_store(sync::SharedVault& vault, Work&& work)
    -> decltype(work(std::declval<vault::VaultStore&>())) {
    auto guard = vault.lock();
    if (!guard) {
        if (const auto* error = guard.error().get_if<VaultError>()) {
            return std::unexpected(*error);
        }
        return std::unexpected(VaultError(VaultErrorKind::Locked));
    }
    return work(guard->store());
}

// A site an item of the scan lacks a current icon for, with what the scan finds for it.
struct ScanSite {
    std::string_view key;
    std::uint64_t hash = 0;
    const vault::SiteIcon* donor = nullptr;  // of that site, fetched last (the first on ties)
    std::vector<vault::ItemId>* waiting = nullptr;  // in `IconScan::waiting`
    std::uint32_t items = 0;                        // the items waiting for it, at most
    bool listed = false;                            // in `IconScan::sites`
};

// The scan's sites by key: a vault's every login looks its key up once, so the table is flat
// (open addressing over a power of two, sized once for the most sites it may hold) instead of a
// node per site with a division per look-up.
class SiteTable {
  public:
    explicit SiteTable(std::size_t most) {
        std::size_t slots = 16;
        // Keeps at least half of the slots empty, so the probing loops below, which stop only at a
        // match or an empty slot, come to an end. For `most` = 20 the size goes 16, 32, 64, the
        // first power of two that is not below 40.
        while (slots < most * 2) {
            slots *= 2;
        }
        slots_.assign(slots, 0);
        sites_.reserve(most);
    }
    // The site's index, added when new; no more than `most` sites are ever added.
    std::uint32_t insert(std::string_view key) {
        const std::uint64_t hash = std::hash<std::string_view>{}(key);
        // The mask stands in for a modulo and is right only because the slot count is a power of
        // two. A collision moves on to the next slot and wraps to 0 at the end.
        std::size_t at = hash & (slots_.size() - 1);
        for (; slots_[at] != 0; at = (at + 1) & (slots_.size() - 1)) {
            const ScanSite& site = sites_[slots_[at] - 1];
            // The stored hash is compared first, so the key text is read only when the hashes
            // agree.
            if (site.hash == hash && site.key == key) {
                return slots_[at] - 1;
            }
        }
        sites_.push_back({key, hash});
        // The size after the push is the new index + 1, which keeps 0 free to mean an empty slot:
        // the first site stores 1 and is returned as index 0.
        slots_[at] = static_cast<std::uint32_t>(sites_.size());
        return slots_[at] - 1;
    }
    // Probes in the same order as `insert` but adds nothing: null means that no item of the scan
    // lacks an icon for this site. The pointer leads into `sites_`, so it is used after the last
    // `insert`.
    ScanSite* find(std::string_view key) {
        if (sites_.empty()) {
            return nullptr;
        }
        const std::uint64_t hash = std::hash<std::string_view>{}(key);
        for (std::size_t at = hash & (slots_.size() - 1); slots_[at] != 0;
             at = (at + 1) & (slots_.size() - 1)) {
            ScanSite& site = sites_[slots_[at] - 1];
            if (site.hash == hash && site.key == key) {
                return &site;
            }
        }
        return nullptr;
    }
    ScanSite& operator[](std::uint32_t index) { return sites_[index]; }

  private:
    std::vector<std::uint32_t> slots_;  // a site's index + 1, or 0 for an empty slot
    std::vector<ScanSite> sites_;
};

// A title the scan sorts by, with its first 16 bytes as two numbers that order as the bytes do
// (zero past the end), so most comparisons of a large vault's titles read no text.
struct TitleOrder {
    explicit TitleOrder(std::string_view title) : text(title) {
        for (std::size_t i = 0; i < 16; ++i) {
            // The cast to unsigned char keeps bytes from 0x80 up from becoming negative and
            // sorting first. Earlier bytes go to higher positions: "ab" gives high =
            // 0x6162000000000000 and low = 0, and the ninth byte becomes the top byte of `low`.
            const std::uint64_t byte = i < title.size() ? static_cast<unsigned char>(title[i]) : 0;
            (i < 8 ? high : low) |= byte << (8 * (7 - i % 8));
        }
    }
    friend bool operator<(const TitleOrder& a, const TitleOrder& b) noexcept {
        if (a.high != b.high) {
            return a.high < b.high;
        }
        if (a.low != b.low) {
            return a.low < b.low;
        }
        // Reached when the first 16 bytes agree, padding included. The text then settles titles
        // that differ further on, and also a short title against the same one followed by a zero
        // byte, which pack to equal numbers.
        return a.text < b.text;
    }

    std::string_view text;  // lower-cased, into the item or the scan's lowered copies
    std::uint64_t high = 0;
    std::uint64_t low = 0;
};

}  // namespace

std::optional<std::string> item_site_key(const vault::Item& item) {
    const vault::Login* login = item.content.login();
    if (login == nullptr) {
        return std::nullopt;
    }
    return vault::site_key(std::span<const vault::SecretString>(login->urls));
}

bool is_current_icon(const vault::Item& item, std::optional<std::string_view> site_key,
                     std::int64_t now) {
    if (!site_key || !item.site_icon) {
        return false;
    }
    const vault::SiteIcon& icon = *item.site_icon;
    // An unset tile compares unequal to 2, so an icon without a tile is not current. The test of
    // fetched_at comes last here and guards the dereference below.
    if (icon.site != *site_key || icon.tile != std::optional<std::uint8_t>(2) || !icon.fetched_at) {
        return false;
    }
    // The limit itself still counts: an icon fetched exactly 7'776'000'000 ms before `now` is
    // current, one fetched a millisecond earlier is not.
    return saturating_difference(now, *icon.fetched_at) <= current_icon_age_ms;
}

bool title_is_placeholder(const vault::Item& item, std::string_view site_key,
                          const SiteNamer& namer) {
    const std::string_view title = vault::trim(item.title.view());
    if (title.empty()) {
        return true;
    }
    // Drops a port from the key, "example.com:8443" becoming "example.com". Without a colon `find`
    // gives npos and the whole key is the host.
    const std::string_view host = site_key.substr(0, site_key.find(':'));
    if (title == host || (host.starts_with("www.") && title == host.substr(4))) {
        return true;
    }
    // `namer` may be empty, and calling an empty std::function throws, so it is tested first.
    if (item.site_icon && namer) {
        const auto name = namer(*item.site_icon);
        return name && title == *name;
    }
    return false;
}

std::optional<vault::Item> with_site_icon(const vault::Item& item, const vault::SiteIcon& icon,
                                          const SiteNamer& namer) {
    const auto key = item_site_key(item);
    if (!key || *key != icon.site) {
        return std::nullopt;
    }
    if (item.site_icon && same_icon(*item.site_icon, icon)) {
        return std::nullopt;
    }
    vault::Item copy = item;
    // Judged on the original item, whose old icon is still in place: a title that came from the
    // old icon's name is recognised and follows the new name. Testing after the new icon is set
    // would take such a title for one the user typed. If `namer` has no name for the new icon, the
    // title stays.
    if (namer && title_is_placeholder(item, *key, namer)) {
        if (const auto name = namer(icon)) {
            copy.title = vault::SecretString(*name);
        }
    }
    copy.site_icon = icon;
    return copy;
}

std::expected<std::set<vault::ItemId>, VaultError> read_only_item_ids(vault::VaultStore& store) {
    auto rows = vault::list_server_items(store);
    if (!rows) {
        return std::unexpected(rows.error());
    }
    std::set<vault::ItemId> ids;
    for (const vault::ServerItemRow& row : *rows) {
        // An item without a server row never gets into the set, so the callers treat it as one
        // that may be changed.
        if (row.owner_deleted || row.level == vault::ItemPermission::View) {
            ids.insert(row.id);
        }
    }
    return ids;
}

namespace {

// The scan over the lent live items; `store` is read only for the icon rows.
std::expected<IconScan, VaultError> scan_items(vault::VaultStore& store,
                                               std::span<const vault::LentItem> items,
                                               const std::set<vault::ItemId>& read_only,
                                               std::int64_t now, const SiteNamer& namer) {
    struct Entry {
        const vault::Item* item;
        std::optional<std::string_view> key;  // lent with the item
        bool current;
    };
    std::vector<Entry> entries;
    entries.reserve(items.size());
    std::size_t missing = 0;
    for (const vault::LentItem& lent : items) {
        const vault::Item& item = *lent.item;
        const std::optional<std::string_view> key = lent.site_key;
        const bool current = is_current_icon(item, key, now);
        // Counts items, not sites, which makes it an upper bound for both: three logins of one
        // site without a current icon give 3 here but one entry in `sites`. The table and the
        // candidates are sized from it.
        missing += key && !current ? 1 : 0;
        entries.emplace_back(&item, key, current);
    }
    struct Candidate {
        TitleOrder title;
        const Entry* entry;
        std::uint32_t site;  // in `sites`
    };
    SiteTable sites(missing);
    std::deque<vault::SecretString> lowered_titles;
    std::vector<Candidate> candidates;
    candidates.reserve(missing);
    // Enters the sites before donors are sought, so the next pass keeps donors just for sites that
    // need one. `entries` no longer grows from here on, which keeps the pointers stored in the
    // candidates valid.
    for (const Entry& entry : entries) {
        if (entry.key && !entry.current) {
            const std::uint32_t site = sites.insert(*entry.key);
            ++sites[site].items;
            candidates.push_back(
                {TitleOrder(sort_title(*entry.item, lowered_titles)), &entry, site});
        }
    }
    if (missing > 0) {
        for (const Entry& entry : entries) {
            if (!entry.current) {
                continue;
            }
            // A current entry has a key, an icon and a fetched_at, as is_current_icon requires all
            // three, so they are dereferenced here without further tests. Read-only items can be
            // donors as well, since their icon is merely read.
            ScanSite* site = sites.find(*entry.key);
            if (site == nullptr) {
                continue;
            }
            const vault::SiteIcon* icon = &*entry.item->site_icon;
            const vault::SiteIcon*& donor = site->donor;
            if (donor == nullptr || *icon->fetched_at > *donor->fetched_at) {
                donor = icon;
            }
        }
    }
    IconScan scan;
    // Renames: a current icon whose name differs from a placeholder title.
    if (namer) {
        // Looks at current entries, while the loop over the candidates handles the others, so no
        // item gets two updates in one scan.
        for (const Entry& entry : entries) {
            if (!entry.current || read_only.contains(entry.item->id)) {
                continue;
            }
            const auto name = namer(*entry.item->site_icon);
            // The first test takes the title untrimmed and the placeholder test trims it, so a
            // title that is the name with blanks around it is rewritten as the bare name.
            if (name && *name != entry.item->title.view() &&
                title_is_placeholder(*entry.item, entry.item->site_icon->site, namer)) {
                vault::Item copy = *entry.item;
                copy.title = vault::SecretString(*name);
                scan.updates.push_back(std::move(copy));
            }
        }
    }
    // Stable, so items with equal titles keep the order in which they were lent. This order
    // decides that of the sites to fetch and of the ids waiting for each.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.title < b.title; });
    const auto list_site = [&](ScanSite& site, std::string_view key) {
        if (!site.listed) {
            site.listed = true;
            scan.sites.emplace_back(key);
        }
    };
    for (const Candidate& candidate : candidates) {
        const vault::Item& item = *candidate.entry->item;
        const std::string_view key = *candidate.entry->key;
        ScanSite& site = sites[candidate.site];
        // A read-only item never gets an update and never waits. It can still put its site on the
        // fetch list, so a site in `scan.sites` may have no entry in `scan.waiting`.
        if (read_only.contains(item.id)) {
            if (site.donor != nullptr) {
                continue;
            }
            auto has_row = vault::has_icon_row(store, key);
            if (!has_row) {
                return std::unexpected(has_row.error());
            }
            if (!*has_row) {
                list_site(site, key);
            }
            continue;
        }
        // A donor spares the fetch for this item. If with_site_icon gives nothing, the item goes
        // on to the fetch list below like one without a donor.
        if (site.donor != nullptr) {
            if (auto update = with_site_icon(item, *site.donor, namer)) {
                scan.updates.push_back(std::move(*update));
                continue;
            }
        }
        list_site(site, key);
        // The map is searched once per site and the address is kept, which holds because std::map
        // does not move its values as it grows. `site.items` also counts read-only items, so the
        // reserve may be larger than needed but not too small.
        if (site.waiting == nullptr) {
            site.waiting = &scan.waiting[std::string(key)];
            site.waiting->reserve(site.items);
        }
        site.waiting->push_back(item.id);
    }
    return scan;
}

}  // namespace

std::expected<IconScan, VaultError> scan_for_missing_icons(vault::VaultStore& store,
                                                           std::int64_t now,
                                                           const SiteNamer& namer) {
    if (!store.cache_key()) {
        return std::unexpected(VaultError(VaultErrorKind::Locked));
    }
    auto read_only = read_only_item_ids(store);
    if (!read_only) {
        return std::unexpected(read_only.error());
    }
    // The items are lent, not shared, with their site keys, worked out once per revision: the
    // scan reads each item of a large vault and keeps none.
    std::expected<IconScan, VaultError> scan = IconScan{};
    // The lent items and keys are valid during the callback. What leaves it in `scan` is copied
    // items, strings and ids, so nothing points back into them. A failure to lend is reported
    // first, then the scan's own result, which may be an error too.
    auto lent = vault::lend_live_items(store, [&](std::span<const vault::LentItem> items) {
        scan = scan_items(store, items, *read_only, now, namer);
    });
    if (!lent) {
        return std::unexpected(lent.error());
    }
    return scan;
}

std::expected<StoreCounters, VaultError> copy_site_icons(vault::VaultStore& store,
                                                         const std::vector<vault::Item>& updates) {
    // `before` has to be read ahead of the save and `after` behind it, so that the pair encloses
    // the changes to the count made by this save.
    StoreCounters counters{store.change_count(), 0};
    if (auto saved = vault::save_new_item_to_space(store, updates, std::nullopt); !saved) {
        return std::unexpected(saved.error());
    }
    counters.after = store.change_count();
    return counters;
}

std::expected<KeptIcons, VaultError> keep_site_icons(vault::VaultStore& store,
                                                     const std::vector<vault::SiteIcon>& icons,
                                                     const std::vector<vault::ItemId>& ids,
                                                     const SiteNamer& namer) {
    KeptIcons kept;
    kept.counters.before = store.change_count();
    std::vector<vault::Item> items;
    for (const vault::ItemId& id : ids) {
        auto trashed = vault::item_trashed_at(store, id);
        if (!trashed) {
            return std::unexpected(trashed.error());
        }
        // The item may have been trashed or removed since the scan listed it. Both cases skip this
        // one item, while any other error ends the call before anything is written.
        if (*trashed) {
            continue;
        }
        auto item = vault::read_item(store, id);
        if (!item) {
            if (item.error() == VaultErrorKind::ItemNotFound) {
                continue;
            }
            return std::unexpected(item.error());
        }
        items.push_back(std::move(*item));
    }
    std::map<std::string, const vault::SiteIcon*> by_site;
    for (const vault::SiteIcon& icon : icons) {
        // When two icons name the same site, the later one in `icons` is the one offered to the
        // items. The pointers lead into the caller's vector, which outlives this call. Both icons
        // are still written to the table below and named in `kept.sites`.
        by_site[icon.site] = &icon;
    }
    auto read_only = read_only_item_ids(store);
    if (!read_only) {
        return std::unexpected(read_only.error());
    }
    std::vector<vault::Item> updates;
    for (const vault::Item& item : items) {
        const auto key = item_site_key(item);
        if (!key || read_only->contains(item.id)) {
            continue;
        }
        const auto found = by_site.find(*key);
        if (found == by_site.end()) {
            continue;
        }
        const vault::SiteIcon& icon = *found->second;
        // Time matters only between icons of the same site: with 1000 stored, a fetched icon of
        // 1000 is skipped and one of 1001 applied. A fetched icon without a time never replaces
        // one, a stored icon without a time gives way to one that has it, and an icon of another
        // site is replaced whatever its age.
        if (item.site_icon && item.site_icon->site == icon.site) {
            const bool newer = icon.fetched_at && (!item.site_icon->fetched_at ||
                                                   *item.site_icon->fetched_at < *icon.fetched_at);
            if (!newer) {
                continue;
            }
        }
        if (auto update = with_site_icon(item, icon, namer)) {
            updates.push_back(std::move(*update));
        }
    }
    if (!updates.empty()) {
        if (auto saved = vault::save_new_item_to_space(store, updates, std::nullopt); !saved) {
            return std::unexpected(saved.error());
        }
    }
    // Without the cache key no icon row is written, and the call ends as Locked even if the item
    // save above went through.
    if (!store.cache_key()) {
        return std::unexpected(VaultError(VaultErrorKind::Locked));
    }
    {
        // The block ends the transaction object's life before the final count is read.
        auto transaction = store.transaction();
        if (!transaction) {
            return std::unexpected(transaction.error());
        }
        for (const vault::SiteIcon& icon : icons) {
            if (auto written = vault::write_site_icon(store, store.conn(), icon); !written) {
                return std::unexpected(written.error());  // the transaction rolls back
            }
        }
        if (auto committed = transaction->commit(); !committed) {
            return std::unexpected(committed.error());
        }
    }
    // Filled after the commit, so a caller that gets this list knows that the rows of these icons
    // are stored.
    for (const vault::SiteIcon& icon : icons) {
        kept.sites.push_back(icon.site);
    }
    kept.counters.after = store.change_count();
    return kept;
}

std::expected<IconScan, VaultError> scan_for_missing_icons(sync::SharedVault& vault,
                                                           std::int64_t now,
                                                           const SiteNamer& namer) {
    // The lambda passes a `VaultStore`, which selects the overload that does the work and not this
    // one again. The two wrappers below do the same.
    return with_store(
        vault, [&](vault::VaultStore& store) { return scan_for_missing_icons(store, now, namer); });
}

std::expected<StoreCounters, VaultError> copy_site_icons(sync::SharedVault& vault,
                                                         const std::vector<vault::Item>& updates) {
    return with_store(vault,
                      [&](vault::VaultStore& store) { return copy_site_icons(store, updates); });
}

std::expected<KeptIcons, VaultError> keep_site_icons(sync::SharedVault& vault,
                                                     const std::vector<vault::SiteIcon>& icons,
                                                     const std::vector<vault::ItemId>& ids,
                                                     const SiteNamer& namer) {
    return with_store(
        vault, [&](vault::VaultStore& store) { return keep_site_icons(store, icons, ids, namer); });
}

}  // namespace vorlamen::icons
