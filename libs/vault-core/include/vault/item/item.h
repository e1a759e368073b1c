#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

#include "vault/base/item_id.h"
#include "vault/base/secret.h"
#include "vault/base/vault_error.h"
#include "vault/item/custom_field.h"
#include "vault/item/item_content.h"
#include "vault/item/login.h"
#include "vault/item/site_icon.h"
#include "vault/item/totp_record.h"

namespace vorlamen::vault {

// The unit of the vault. Copies are deep and own new secret buffers; discarding an item wipes it
// first (see `zeroize`). Times are milliseconds since 1970-01-01 00:00:00 UTC.
struct Item {
    ItemId id;
    SecretString title;
    ItemContent content;
    SecretString notes;
    std::vector<SecretString> tags;
    bool favorite = false;
    std::vector<CustomField> fields;
    std::int64_t created_at = 0;
    std::int64_t updated_at = 0;
    std::optional<std::int64_t> archived_at;
    std::optional<SiteIcon> site_icon;

    Item() = default;
    Item(const Item&) = default;
    Item(Item&&) noexcept = default;
    Item& operator=(const Item&) = default;
    Item& operator=(Item&&) noexcept = default;
    ~Item() { zeroize(); }

    // Wipes in place: title, notes, tags, custom fields and every secret of the content are
    // overwritten over their whole capacity and emptied, lists emptied, favorite cleared, totp,
    // expiry and avatar made absent, TOTP and passkey numbers set to 0. id, the times, site_icon,
    // password_recipe, expires_at, entity and Wi-Fi security stay. Cannot fail.
    void zeroize() noexcept;

    // --- JSON writers -------------------------------------------------------------------------
    // Both forms are compact UTF-8 JSON. Every writer refuses an item holding a text that is not
    // valid UTF-8 with Serialization (its ReadError of kind BadTextForm names the key, never the
    // text) and then leaves nothing written. The bytes returned hold plaintext secrets.

    // The full form (local cache rows, exports): one buffer of exactly the final length.
    [[nodiscard]] std::expected<SecretBytes, VaultError> to_json() const;
    // The exact byte length of the full form.
    [[nodiscard]] std::expected<std::size_t, VaultError> json_length() const;
    // Appends the full form to `buffer`, growing it by exactly json_length() bytes (so a caller
    // that reserved enough sees no reallocation). On failure `buffer` is as it was.
    [[nodiscard]] std::expected<void, VaultError> write_json(SecretBytes& buffer) const;
    // The shared form (server bodies, change detection): the full form without "favorite" and
    // "archived_at", with "site_icon" or else "updated_at" in the place of "favorite". Two items
    // that differ only in the favourite mark or archive time give the same bytes.
    [[nodiscard]] std::expected<SecretBytes, VaultError> to_canonical_json() const;

    friend bool operator==(const Item&, const Item&) = default;
};

}  // namespace vorlamen::vault
