#pragma once

// The three-way merge of item JSON, for an edit the server refused because it holds a newer
// version. Values are `vault::JsonValue` trees, whose every text is a secret string; the merged
// object goes back through the item reader.

#include <expected>

#include "sync/client/client_error.h"
#include "sync/engine/push_preparation.h"
#include "sync/records/item_json.h"
#include "sync/records/shared_vault.h"
#include "vault/base/vault_error.h"
#include "vault/item/item.h"
#include "vault/item_reader/json_value.h"

namespace vorlamen::sync {

// The item's canonical JSON as a value tree; the serialised bytes are wiped.
[[nodiscard]] std::expected<vault::JsonValue, vault::VaultError> item_to_json_value(
    const vault::Item& item);

// A deep copy (values are move-only).
[[nodiscard]] vault::JsonValue copy_json_value(const vault::JsonValue& value);

// Equal values: the same type and content; unsigned, signed and float numbers are different
// kinds (1 and 1.0 differ); objects equal with the same keys holding equal values in any order.
[[nodiscard]] bool same_json_value(const vault::JsonValue& a, const vault::JsonValue& b);

struct MergedValue {
    vault::JsonValue value;
    bool conflict = false;
};

// Merges `left` (this device) and `right` (the server) against `base`. When either is not an
// object, the preferred side wins whole, as a conflict. Otherwise members are visited in left's
// order, then right's members that left lacks; for each (absent values count as null):
// "updated_at" takes left; equal sides, or right unchanged from base, take left; left unchanged
// takes right; two "content" objects merge by the same rules; "site_icon" takes the later
// readable fetched_at (left on a tie); anything else takes the preferred side, as a conflict.
// A member whose result is null is left out. A base that is not an object counts as empty.
[[nodiscard]] MergedValue merge_json_values(const vault::JsonValue& base,
                                            const vault::JsonValue& left,
                                            const vault::JsonValue& right, bool prefer_left);

// A deep copy of an item.
[[nodiscard]] vault::Item clone_item(const vault::Item& item);

// Merges this device's edit of an item with `server_item`, the newer version the server answered
// a refused push of `prepared` with. The server's item is checked (signatures, grant) and opened;
// the base is the server copy the push was prepared against, or the server's item for a new one.
// Equal sides need no merge; items of one kind merge member by member, the newer side winning a
// clash (the server's on equal updated_at); a kind change keeps the newer side whole. The merged
// item takes the later updated_at and this device's favourite and archive flags; a losing login
// password goes to the front of the merged previous passwords (at most 10). Then, in one
// transaction: the server's row is stored applied, the merged item written, the trash time
// follows the server's unless a trash or restore is pending, and either the losing local edit is
// kept as the item's conflict row with the content change queued again, or the content change is
// cleared when the merge is the server's content and queued again otherwise.
// InvalidResponse for a server item that fails its checks or names another item; Vault for store
// and opening failures.
[[nodiscard]] std::expected<void, ClientError> merge_conflicting_item(SharedVault::Guard& vault,
                                                                      const PreparedPush& prepared,
                                                                      const ItemJson& server_item);

}  // namespace vorlamen::sync
