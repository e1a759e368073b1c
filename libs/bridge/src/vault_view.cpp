/*
 * Reads the vault for the bridge's requests and narrows the result to what a page or client may
 * see. Functions that touch the store first go through `require_vault`, and store errors are
 * translated by `bridge_error_from_vault`. Items of hidden kinds are removed on the way out, and
 * the listings drop archived items too. The ranking functions take items that are already listed
 * and do not repeat that filtering; they build one sort key per item and let `stable_order`
 * arrange positions.
 */
#include "bridge/vault_view.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <utility>

#include "bridge/item_summaries.h"
#include "platform/log.h"
#include "vault/base/ascii.h"
#include "vault/base/unicode.h"
#include "vault/item_reader/uuid_text.h"
#include "vault/model/display_text.h"
#include "vault/store/items.h"

namespace vorlamen::bridge {

namespace {

bool bytes_equal(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) noexcept {
    // The sizes are compared first because this form of `std::equal` would read past the end of a
    // shorter `b`.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

// The positions of `keys` ordered by key bytes, ties by position; each key computed once.
template <class Key>
std::vector<std::size_t> stable_order(const std::vector<Key>& keys) {
    std::vector<std::size_t> order(keys.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // The keys stay in place and only positions move: keys {"b", "a", "b"} give {1, 0, 2}, which
    // callers use to index their parallel vectors.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    return order;
}

}  // namespace

// A null store has two meanings, told apart by `vault_exists`: an account whose vault is not open
// gives Locked, no account gives NoVault. The returned pointer is borrowed from the view.
std::expected<vault::VaultStore*, BridgeError> require_vault(const VaultView& view) {
    if (view.vault != nullptr) {
        return view.vault;
    }
    return std::unexpected(
        BridgeError::of(view.vault_exists ? BridgeErrorCode::Locked : BridgeErrorCode::NoVault));
}

BridgeError bridge_error_from_vault(const vault::VaultError& error) {
    using Kind = vault::VaultErrorKind;
    switch (error.kind()) {
        case Kind::WrongPassword:
            return BridgeError::of(BridgeErrorCode::WrongPassword);
        case Kind::Locked:
            return BridgeError::of(BridgeErrorCode::Locked);
        case Kind::AlreadyExists:
            return BridgeError::of(BridgeErrorCode::VaultExists);
        case Kind::ItemNotFound:
            return BridgeError::of(BridgeErrorCode::NotFound);
        case Kind::InvalidSecretKey:
            return BridgeError::invalid_input("secretKey");
        case Kind::InvalidRecoveryCode:
            return BridgeError::invalid_input("recoveryCode");
        default:
            break;
    }
    // Only kinds without a case above get here. The detail goes to the log, and the caller learns
    // no more than Internal.
    platform::log_failure("vault error", error.message());
    return BridgeError::of(BridgeErrorCode::Internal);
}

// This lists what is hidden, so a new content kind is visible to the bridge until it is added
// here.
bool is_visible_kind(vault::ContentKind kind) noexcept {
    return kind != vault::ContentKind::Account && kind != vault::ContentKind::Wifi;
}

// Account and Wifi would come back as Login through the default, so items have to pass
// `is_visible_kind` before their kind is translated.
BridgeItemKind bridge_item_kind(vault::ContentKind kind) noexcept {
    switch (kind) {
        case vault::ContentKind::SecureNote:
            return BridgeItemKind::SecureNote;
        case vault::ContentKind::CreditCard:
            return BridgeItemKind::CreditCard;
        case vault::ContentKind::Identity:
            return BridgeItemKind::Identity;
        case vault::ContentKind::ApiKey:
            return BridgeItemKind::ApiKey;
        default:
            return BridgeItemKind::Login;
    }
}

std::expected<vault::Url, BridgeError> parse_page_url(std::string_view text) {
    auto url = vault::parse_url(text);
    if (!url || (url->scheme != "http" && url->scheme != "https") || !url->host ||
        url->host->kind == vault::HostKind::Empty) {
        return std::unexpected(BridgeError::invalid_input("url"));
    }
    return std::move(*url);
}

std::expected<std::vector<vault::SharedItem>, BridgeError> list_bridge_items(
    const VaultView& view) {
    auto store = require_vault(view);
    if (!store) {
        return std::unexpected(store.error());
    }
    auto items = vault::list_items(**store, vault::ItemFilter::Live);
    if (!items) {
        return std::unexpected(bridge_error_from_vault(items.error()));
    }
    // This shortens the returned list only; the items in the store are untouched.
    std::erase_if(*items, [](const vault::SharedItem& item) {
        return item->archived_at.has_value() || !is_visible_kind(item->content.kind());
    });
    return std::move(*items);
}

namespace {

// Returns what the store lists under `key`, less archived and hidden items. No saved address is
// compared with the page here, so these are candidates and not yet matches.
std::expected<std::vector<vault::SharedItem>, BridgeError> list_site_candidates_of_key(
    const VaultView& view, const std::string& key) {
    auto store = require_vault(view);
    if (!store) {
        return std::unexpected(store.error());
    }
    auto items = vault::list_site_logins(**store, key);
    if (!items) {
        return std::unexpected(bridge_error_from_vault(items.error()));
    }
    std::erase_if(*items, [](const vault::SharedItem& item) {
        return item->archived_at.has_value() || !is_visible_kind(item->content.kind());
    });
    return std::move(*items);
}

}  // namespace

std::expected<std::vector<vault::SharedItem>, BridgeError> list_site_candidates(
    const VaultView& view, std::string_view page_text) {
    // A text that is no page still reads the listing, so that the store's failures come first.
    std::string key;
    // The parse error is dropped and the key stays empty, so a bad address never surfaces here as
    // invalid input. With a locked vault, "about:blank" gives Locked just as a real page would.
    if (const auto page = parse_page_url(page_text)) {
        key = vault::site_match_key(*page).value_or(std::string());
    }
    return list_site_candidates_of_key(view, key);
}

std::expected<std::vector<vault::SharedItem>, BridgeError> list_site_candidates(
    const VaultView& view, const vault::Url& page) {
    return list_site_candidates_of_key(view, vault::site_match_key(page).value_or(std::string()));
}

// A malformed id, a missing item, a trashed one and a hidden kind all give the same NotFound, so
// the answer does not reveal that a hidden item exists. Archived items are still returned;
// `find_item_for_page` is the one that turns them away.
std::expected<vault::Item, BridgeError> find_bridge_item(const VaultView& view,
                                                         std::string_view id_text) {
    auto store = require_vault(view);
    if (!store) {
        return std::unexpected(store.error());
    }
    const std::optional<vault::ItemId> id = vault::parse_uuid_text(id_text);
    if (!id) {
        return std::unexpected(BridgeError::of(BridgeErrorCode::NotFound));
    }
    // The trash state is asked first, so a trashed item is refused without being read.
    auto trashed = vault::item_trashed_at(**store, *id);
    if (!trashed) {
        return std::unexpected(bridge_error_from_vault(trashed.error()));
    }
    if (trashed->has_value()) {
        return std::unexpected(BridgeError::of(BridgeErrorCode::NotFound));
    }
    auto item = vault::read_item(**store, *id);
    if (!item) {
        return std::unexpected(bridge_error_from_vault(item.error()));
    }
    if (!is_visible_kind(item->content.kind())) {
        return std::unexpected(BridgeError::of(BridgeErrorCode::NotFound));
    }
    return std::move(*item);
}

// Adds to `find_bridge_item` the question of whether the item may be used on this page. A login
// needs at least one saved address that matches, so one without addresses is never usable. Cards
// and identities are tied to no site and need a secure page instead, and other kinds are always
// refused. Each refusal is NotFound, the same as for an unknown id.
std::expected<vault::Item, BridgeError> find_item_for_page(const VaultView& view,
                                                           std::string_view id_text,
                                                           std::string_view page_text) {
    auto item = find_bridge_item(view, id_text);
    if (!item) {
        return item;
    }
    const auto not_found = std::unexpected(BridgeError::of(BridgeErrorCode::NotFound));
    if (item->archived_at) {
        return not_found;
    }
    const auto page = vault::parse_url(page_text);
    if (!page) {
        return not_found;
    }
    bool usable = false;
    switch (item->content.kind()) {
        case vault::ContentKind::Login:
            usable = std::ranges::any_of(item->content.login()->urls, [&](const auto& url) {
                return vault::site_match(url.view(), *page) != vault::SiteMatch::NoMatch;
            });
            break;
        case vault::ContentKind::CreditCard:
        case vault::ContentKind::Identity:
            usable = vault::is_secure_page(*page);
            break;
        default:
            break;
    }
    if (!usable) {
        return not_found;
    }
    return item;
}

vault::SecretString sort_title(const vault::Item& item) {
    const vault::SecretString title = vault::display_title(item);
    // Lower-casing makes the order ignore case, and the result stays in a `SecretString` like the
    // title it comes from.
    return vault::to_lower_case(title.view());
}

namespace {

// The text every saved address of a page's site holds: its registrable domain, or for a host
// without one the host itself. Empty when the page's host is not a domain.
std::string site_needle(const vault::Url& page) {
    if (!page.host || page.host->kind != vault::HostKind::Domain) {
        return {};
    }
    // For a page on "login.example.co.uk" this gives "example.co.uk", so addresses saved for
    // sibling hosts stay in play. A host such as "localhost" stands for itself.
    return vault::registrable_domain(page.host->name).value_or(page.host->name);
}

// False only when `saved` cannot match: printable ASCII without "%" keeps a domain host's letters
// as they are (up to case), so a host of the site leaves `needle` in the text. Any other text is
// left to `site_match`, which reads it by the URL standard.
bool may_match_site(std::string_view saved, std::string_view needle) noexcept {
    // Without a needle nothing can be ruled out, so every address goes on to `site_match`.
    if (needle.empty()) {
        return true;
    }
    for (const char c : saved) {
        // Bytes above ASCII are caught whether `char` is signed or not: they are negative in one
        // case and above 0x7e in the other. "%" matters because "ex%61mple.com" names example.com
        // without containing that text.
        if (c < 0x20 || c > 0x7e || c == '%') {
            return true;
        }
    }
    if (saved.size() < needle.size()) {
        return false;
    }
    for (std::size_t at = 0; at + needle.size() <= saved.size(); ++at) {
        if (vault::equals_ignoring_ascii_case(saved.substr(at, needle.size()), needle)) {
            return true;
        }
    }
    return false;
}

}  // namespace

// Each result points at an item owned through `items`, so those must stay alive while the result
// is in use. Items that are not logins are skipped.
std::vector<SiteLogin> logins_for_site(std::span<const vault::SharedItem> items,
                                       const vault::Url& page) {
    struct Key {
        int strength;  // 0 for Exact, so it sorts first
        vault::SecretString title;
        // Exact matches come before same-site ones, then lower-cased titles decide; full ties keep
        // the order of `items`.
        bool operator<(const Key& other) const {
            if (strength != other.strength) {
                return strength < other.strength;
            }
            return title.view() < other.title.view();
        }
    };
    std::vector<SiteLogin> found;
    std::vector<Key> keys;
    const std::string needle = site_needle(page);
    for (const vault::SharedItem& shared : items) {
        const vault::Login* login = shared->content.login();
        if (login == nullptr) {
            continue;
        }
        bool matched = false;
        bool exact = false;
        // The loop does not stop at the first match because a later address may be stronger:
        // SameSite followed by Exact makes the login Exact, with strength 0.
        for (const vault::SecretString& url : login->urls) {
            if (!may_match_site(url.view(), needle)) {
                continue;
            }
            const vault::SiteMatch match = vault::site_match(url.view(), page);
            matched = matched || match != vault::SiteMatch::NoMatch;
            exact = exact || match == vault::SiteMatch::Exact;
        }
        if (!matched) {
            continue;
        }
        // `found` and `keys` grow together, so a position in one describes the same login in the
        // other.
        found.push_back({&*shared, exact ? vault::SiteMatch::Exact : vault::SiteMatch::SameSite});
        keys.push_back({exact ? 0 : 1, sort_title(*shared)});
    }
    std::vector<SiteLogin> ordered;
    ordered.reserve(found.size());
    for (const std::size_t position : stable_order(keys)) {
        ordered.push_back(found[position]);
    }
    return ordered;
}

std::vector<ItemSummary> items_of_kind(std::span<const vault::SharedItem> items,
                                       vault::ContentKind kind, bool secure_page,
                                       SummaryContext& context) {
    std::vector<ItemSummary> summaries;
    // On a page that is not secure no item is even summarized.
    if (!secure_page) {
        return summaries;
    }
    std::vector<vault::SecretString> keys;
    for (const vault::SharedItem& item : items) {
        if (item->content.kind() == kind) {
            summaries.push_back(summarize_item(*item, context));
            keys.push_back(vault::to_lower_case(summaries.back().title));
        }
    }
    // The views point into `keys`, which must not change from here on; they spare the sort from
    // copying titles.
    std::vector<std::string_view> views;
    views.reserve(keys.size());
    for (const auto& key : keys) {
        views.push_back(key.view());
    }
    std::vector<ItemSummary> ordered;
    for (const std::size_t position : stable_order(views)) {
        // The cut comes after sorting, so the suggestions kept are the first by title and not the
        // first in the vault.
        if (ordered.size() == max_suggestions) {
            break;
        }
        // Moving out is fine because `stable_order` yields each position once.
        ordered.push_back(std::move(summaries[position]));
    }
    return ordered;
}

// Both the site id and the credential id have to match, and the first such login in list order
// wins. As the search runs over `list_bridge_items`, a passkey on an archived login is not found.
// The item is returned by value and so outlives the list.
std::expected<vault::Item, BridgeError> find_passkey_item(
    const VaultView& view, std::string_view rp_id, std::span<const std::uint8_t> credential) {
    auto items = list_bridge_items(view);
    if (!items) {
        return std::unexpected(items.error());
    }
    for (const vault::SharedItem& item : *items) {
        const vault::Login* login = item->content.login();
        if (login == nullptr) {
            continue;
        }
        for (const vault::Passkey& passkey : login->passkeys) {
            if (passkey.rp_id == rp_id && bytes_equal(passkey.credential_id.span(), credential)) {
                return *item;
            }
        }
    }
    return std::unexpected(BridgeError::of(BridgeErrorCode::NotFound));
}

// The pointers lead into `item`, so they are valid only while it lives unchanged. They follow the
// order of its passkeys, not that of `allowed`.
std::vector<const vault::Passkey*> passkeys_for_rp(
    const vault::Item& item, std::string_view rp_id,
    std::span<const std::vector<std::uint8_t>> allowed) {
    std::vector<const vault::Passkey*> found;
    const vault::Login* login = item.content.login();
    if (login == nullptr) {
        return found;
    }
    for (const vault::Passkey& passkey : login->passkeys) {
        if (passkey.rp_id != rp_id) {
            continue;
        }
        // An empty `allowed` means no restriction. If the item holds B and C for this site,
        // `allowed` {A, B} gives only B, while an empty list gives both.
        if (!allowed.empty() && std::ranges::none_of(allowed, [&](const auto& id) {
                return bytes_equal(passkey.credential_id.span(), id);
            })) {
            continue;
        }
        found.push_back(&passkey);
    }
    return found;
}

}  // namespace vorlamen::bridge
