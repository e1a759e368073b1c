#pragma once

// The read-only view of the vault that every bridge method goes through: what the extension may
// see at all, lookups by the id text it sends, the logins of a page, and the one mapping of vault
// errors. Nothing here writes the vault; everything runs under the vault's lock held by `handle`.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string_view>
#include <vector>

#include "bridge/app_message.h"
#include "vault/base/vault_error.h"
#include "vault/item/item.h"
#include "vault/store/shared_item.h"
#include "vault/store/vault_store.h"
#include "vault/web/site_match.h"
#include "vault/web/url.h"

namespace vorlamen::bridge {

// Each list a page's suggestions give holds at most this many entries.
inline constexpr std::size_t max_suggestions = 20;

struct SummaryContext;

// The open vault, borrowed from the request's context, or none.
struct VaultView {
    vault::VaultStore* vault = nullptr;
    bool vault_exists = false;  // the vault and the device secrets are on this device
};

// One login of a page: borrowed from the listed items, with how well its addresses match.
struct SiteLogin {
    const vault::Item* item = nullptr;
    vault::SiteMatch strength = vault::SiteMatch::SameSite;  // Exact or SameSite
};

// The no-vault rule: the open store, else `locked` when the vault is on this device and
// `no_vault` when it is not.
[[nodiscard]] std::expected<vault::VaultStore*, BridgeError> require_vault(const VaultView& view);

// The only mapping of a vault error: WrongPassword, Locked, AlreadyExists, ItemNotFound,
// InvalidSecretKey and InvalidRecoveryCode have their own codes; every other kind is `internal`
// after the line "vorlamen: vault error: " and the error's display text (never a value).
[[nodiscard]] BridgeError bridge_error_from_vault(const vault::VaultError& error);

// Whether the extension ever sees items of this kind (not account, not Wi-Fi).
[[nodiscard]] bool is_visible_kind(vault::ContentKind kind) noexcept;
// The wire kind of a visible kind (account and Wi-Fi read as login, never asked for).
[[nodiscard]] BridgeItemKind bridge_item_kind(vault::ContentKind kind) noexcept;

// A page address from a request, parsed untrimmed: only http or https with a host, else
// `invalid_input` {"url"}.
[[nodiscard]] std::expected<vault::Url, BridgeError> parse_page_url(std::string_view text);

// Every item not in the trash, not archived and of a visible kind, in store order. The no-vault
// rule first; a store failure is mapped.
[[nodiscard]] std::expected<std::vector<vault::SharedItem>, BridgeError> list_bridge_items(
    const VaultView& view);

// The items of `list_bridge_items` that may be logins of the page `page_text`: those with a saved
// address of the page's site (by `site_match_key`), in the same order and with the same failures;
// none for a text that is not a page. `logins_for_site` finds in them what it finds in the whole
// listing, without reading the other items.
[[nodiscard]] std::expected<std::vector<vault::SharedItem>, BridgeError> list_site_candidates(
    const VaultView& view, std::string_view page_text);
// The same for a page already read by `parse_page_url`.
[[nodiscard]] std::expected<std::vector<vault::SharedItem>, BridgeError> list_site_candidates(
    const VaultView& view, const vault::Url& page);

// The item named by `id_text` (any form the UUID reader takes; other text is `not_found`), live
// and of a visible kind, archived or not. The no-vault rule first; store failures mapped.
[[nodiscard]] std::expected<vault::Item, BridgeError> find_bridge_item(const VaultView& view,
                                                                       std::string_view id_text);

// The item, when it may be filled on `page_text`: not archived; a login with an address that
// matches the page (Exact or SameSite); a card or an identity on a secure page only. Anything
// else, and a page that does not parse, is `not_found`. `find_bridge_item`'s failures first.
[[nodiscard]] std::expected<vault::Item, BridgeError> find_item_for_page(
    const VaultView& view, std::string_view id_text, std::string_view page_text);

// The lower-cased sort title of an item (its display title through the whole-string mapping).
[[nodiscard]] vault::SecretString sort_title(const vault::Item& item);

// The logins of `items` that belong to `page`, Exact ones first, then by sort title bytewise,
// then by list position. No length limit.
[[nodiscard]] std::vector<SiteLogin> logins_for_site(std::span<const vault::SharedItem> items,
                                                     const vault::Url& page);

// The summaries of the `kind` items (cards or identities) of `items` for a page, none unless
// `secure_page`: ordered by lower-cased title bytewise, then list position, the first
// `max_suggestions`.
[[nodiscard]] std::vector<ItemSummary> items_of_kind(std::span<const vault::SharedItem> items,
                                                     vault::ContentKind kind, bool secure_page,
                                                     SummaryContext& context);

// The login holding the passkey of `rp_id` with `credential` (both byte for byte), the first in
// list order. `list_bridge_items`'s failures; none is `not_found`.
[[nodiscard]] std::expected<vault::Item, BridgeError> find_passkey_item(
    const VaultView& view, std::string_view rp_id, std::span<const std::uint8_t> credential);

// The login's passkeys of `rp_id`, in stored order; with a non-empty `allowed`, only those whose
// credential id is one of them. Nothing for other kinds.
[[nodiscard]] std::vector<const vault::Passkey*> passkeys_for_rp(
    const vault::Item& item, std::string_view rp_id,
    std::span<const std::vector<std::uint8_t>> allowed);

}  // namespace vorlamen::bridge
