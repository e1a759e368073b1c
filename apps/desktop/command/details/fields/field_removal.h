#pragma once

// Removing one field of an item as a row of the details page named it. The row is remembered
// with a copy of what it showed, so that a list element that another device added or removed
// meanwhile shifts nothing: the removal takes the element that still equals the copy.

#include <optional>

#include "command/details/fields/field_values.h"
#include "vault/base/secret.h"
#include "vault/item/item.h"
#include "vault/item/totp_record.h"

namespace vorlamen::command::details {

// A field awaiting removal: its reference and a copy of what it held when asked, wiped with it.
struct RemovalTarget {
    FieldRef field;
    // The shown text of a single field, a site, or a custom field's value; a passkey's
    // credential id as bytes; a sign-in's provider.
    vault::SecretString value;
    // A custom field's label; a sign-in's account.
    vault::SecretString label;
    vault::SecretBytes bytes;
    std::optional<vault::TotpRecord> totp;
};

// The target of `field` in `item`: none when the kind cannot remove that field (the Wi-Fi
// security, an account code's e-mail and code, who keeps an account item) or the item holds no
// value there (empty, of another kind, an index past the list).
[[nodiscard]] std::optional<RemovalTarget> removal_target(const vault::Item& item, FieldRef field);

// Removes `target` from `item`: a list element at its index while it equals the copy, else the
// first one equal to it, else nothing; a single field only while its value equals the copy.
// Secrets are wiped as they go; every other value keeps its place and order. True when the item
// changed.
bool clear_field(vault::Item& item, const RemovalTarget& target);

}  // namespace vorlamen::command::details
