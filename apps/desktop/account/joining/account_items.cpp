/*
 * Keeps the items that hold the account's own codes in step with the codes themselves.
 * `save_account_code_items` drives the rest: it builds fresh items, lists the account's own live
 * items, pairs the two and saves the result with one call. The pairing relies on the order in
 * which the fresh items are built, Secret Key first and recovery code second. Up to the final save
 * the store is only read, so an earlier failure leaves it as it was.
 */
#include "account/joining/account_items.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "base/i18n/translate.h"
#include "vault/store/account_code.h"
#include "vault/store/items.h"
#include "vault/store/server_rows.h"

namespace vorlamen::account::joining {
namespace {

// The prefixes of the codes the own items keep, in the order `make_account_code_items` makes
// them.
constexpr std::array<std::string_view, 2> code_prefixes{vault::secret_key_prefix,
                                                        vault::recovery_code_prefix};

// Tries the given locale first, then the fallback lookup, and in the end returns the key itself,
// so a missing translation does not stop an item from being made.
std::string text_in(std::string_view locale, std::string_view key) {
    const auto text =
        i18n::translate_with_fallback(i18n::translate_for_locale(locale, key), locale, key);
    return std::string(text.value_or(key));
}

// An id as two words, compared inline: only equality matters to the lookup, so their order
// need not be the bytes' order.
using IdKey = std::pair<std::uint64_t, std::uint64_t>;

// The two copies cover the whole id, which the assertion ties to exactly two 64-bit words; a
// longer id would otherwise compare equal on its first 16 bytes alone. `memcpy` is used because
// the id's bytes need not be aligned for a 64-bit read.
IdKey key_of(const vault::ItemId& id) {
    static_assert(vault::item_id_bytes == 2 * sizeof(std::uint64_t));
    IdKey key;
    std::memcpy(&key.first, id.span().data(), sizeof(key.first));
    std::memcpy(&key.second, id.span().data() + sizeof(key.first), sizeof(key.second));
    return key;
}

}  // namespace

std::expected<std::vector<vault::SharedItem>, vault::VaultError> list_account_items(
    vault::VaultStore& store) {
    auto live = vault::list_items(store, vault::ItemFilter::Live);
    if (!live) {
        return std::unexpected(std::move(live.error()));
    }
    auto server = vault::list_server_items(store);
    if (!server) {
        return std::unexpected(std::move(server.error()));
    }
    // The ids of server copies owned by anyone but the account, sorted for lookup.
    const vault::IdBytes& account_id = store.account().id;
    std::vector<IdKey> foreign;
    for (const vault::ServerItemRow& row : *server) {
        // Both tests are needed: an owner of another kind is foreign whatever its id, and a user
        // is foreign unless the id is the account's. An item without a server row never enters
        // this list and so counts as the account's own.
        if (row.owner.kind != vault::ItemOwner::Kind::User || row.owner.id != account_id) {
            foreign.push_back(key_of(row.id));
        }
    }
    std::sort(foreign.begin(), foreign.end());
    // With nothing to drop, the list goes back whole and the pass below is skipped.
    if (foreign.empty()) {
        return std::move(*live);
    }
    // Kept in place, in order. The items lie apart in memory: each id is fetched a few items
    // ahead of its lookup.
    constexpr std::size_t ahead = 8;
    // This is a reference into `live`, so the moves and the erase below edit the very vector that
    // is returned.
    std::vector<vault::SharedItem>& items = *live;
    // `kept` is both the number of items kept so far and the next slot to fill. With A, B, C, D
    // and B foreign: A stays in slot 0, B is skipped, C moves to slot 1, D to slot 2, and the
    // erase drops slot 3.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The last eight items have nothing that far ahead of them; without this test the prefetch
        // would index past the end.
        if (i + ahead < items.size()) {
            __builtin_prefetch(&items[i + ahead]->id);
        }
        if (std::binary_search(foreign.begin(), foreign.end(), key_of(items[i]->id))) {
            continue;
        }
        // Until the first item is dropped, `kept` equals `i`, and the test avoids moving an
        // element onto itself.
        if (kept != i) {
            items[kept] = std::move(items[i]);
        }
        ++kept;
    }
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(kept), items.end());
    return std::move(*live);
}

std::expected<vault::Item, vault::VaultError> make_account_code_item(
    std::string_view email, std::string_view title, std::string_view notes,
    const vault::SecretString& code, std::int64_t now_ms, platform::RandomSource& random) {
    std::array<std::uint8_t, vault::item_id_bytes> id{};
    if (!platform::random_bytes(id, random)) {
        return std::unexpected(vault::VaultError(vault::VaultErrorKind::Random));
    }
    // The low four bits stay random and the high four become the version: 0x9c turns into 0x4c.
    id[6] = static_cast<std::uint8_t>((id[6] & 0x0f) | 0x40);
    // The low six bits stay random and the top two become binary 10: 0xff turns into 0xbf.
    id[8] = static_cast<std::uint8_t>((id[8] & 0x3f) | 0x80);
    vault::Item item;
    item.id = vault::ItemId(id);
    item.title = vault::SecretString(title);
    item.notes = vault::SecretString(notes);
    item.content = vault::ItemContent(
        vault::AccountCode{vault::SecretString(email), vault::SecretString(code)});
    item.created_at = now_ms;
    item.updated_at = now_ms;
    return item;
}

std::expected<std::vector<vault::Item>, vault::VaultError> make_account_code_items(
    std::string_view email, const AccountCodes& codes, std::string_view locale,
    const platform::Clock& clock, platform::RandomSource& random) {
    // The clock is read once, so both items carry the same created and updated time.
    const std::int64_t now = platform::now_millis(clock);
    std::vector<vault::Item> items;
    auto key_item = make_account_code_item(
        email, text_in(locale, "starterItems.secretKeyTitle"),
        text_in(locale, "starterItems.secretKeyNotes"),
        vault::format_secret_key(codes.secret_key, vault::secret_key_prefix), now, random);
    if (!key_item) {
        return std::unexpected(std::move(key_item.error()));
    }
    items.push_back(std::move(*key_item));
    // Without a recovery code the result holds one item, so callers must not count on a second.
    if (codes.recovery_code) {
        auto code_item = make_account_code_item(
            email, text_in(locale, "starterItems.recoveryCodeTitle"),
            text_in(locale, "starterItems.recoveryCodeNotes"),
            vault::format_secret_key(*codes.recovery_code, vault::recovery_code_prefix), now,
            random);
        if (!code_item) {
            return std::unexpected(std::move(code_item.error()));
        }
        items.push_back(std::move(*code_item));
    }
    return items;
}

// The position in `new_items` decides which kind of code is looked for, so the list has to arrive
// in the order `make_account_code_items` gives it. The result has one entry per new item, in the
// same order.
std::vector<vault::Item> find_account_code_item(const std::vector<vault::SharedItem>& live,
                                                std::string_view email,
                                                std::vector<vault::Item> new_items) {
    std::vector<vault::Item> to_save;
    to_save.reserve(new_items.size());
    for (std::size_t i = 0; i < new_items.size(); ++i) {
        vault::Item& fresh = new_items[i];
        // Index 0 looks for a Secret Key and index 1 for a recovery code; the clamp keeps a longer
        // list inside the array by reusing the last prefix.
        const std::string_view prefix = code_prefixes[std::min(i, code_prefixes.size() - 1)];
        const auto match =
            std::find_if(live.begin(), live.end(), [&](const vault::SharedItem& item) {
                // An item matches when it has a code for this e-mail address and that code parses
                // under the wanted prefix, so a recovery code item is not taken for the Secret
                // Key's.
                const auto code = vault::account_code_for(*item, email);
                // The parsed bytes are wiped when they go out of scope.
                return code && vault::parse_code_text(code->view(), prefix).has_value();
            });
        if (match == live.end()) {
            to_save.push_back(std::move(fresh));
            continue;
        }
        // This is a copy, so the shared item in `live` stays unchanged. The id, title, notes and
        // created time come from the existing item, which keeps a title the user has edited; the
        // fresh item's id is dropped.
        vault::Item updated = **match;
        updated.content = std::move(fresh.content);
        updated.updated_at = fresh.updated_at;
        to_save.push_back(std::move(updated));
    }
    return to_save;
}

std::expected<void, vault::VaultError> save_account_code_items(
    vault::VaultStore& store, std::string_view email, const AccountCodes& codes,
    std::string_view locale, const platform::Clock& clock, platform::RandomSource& random) {
    auto made = make_account_code_items(email, codes, locale, clock, random);
    if (!made) {
        return std::unexpected(std::move(made.error()));
    }
    // An unreadable list only means nothing is matched: the codes are still saved.
    auto live = list_account_items(store);
    // With an empty list the fresh items go in as built, under their new ids, even if the store
    // already holds items for these codes.
    const std::vector<vault::Item> items = find_account_code_item(
        live ? *live : std::vector<vault::SharedItem>{}, email, std::move(*made));
    return vault::save_new_item_to_space(store, items, std::nullopt, random);
}

}  // namespace vorlamen::account::joining
