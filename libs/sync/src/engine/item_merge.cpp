/*
 * Settles a push that conflicts with the server's version of an item by a three-way merge. The
 * server's row, the copy the push was prepared against and the local item are each turned into a
 * JSON value tree, and the trees are merged member by member. Where both sides changed the same
 * member, the item updated later generally wins, and a losing local item is written as a conflict.
 * The reads and writes run in one transaction under the caller's guard, so nothing is committed
 * unless the whole merge succeeds.
 */
#include "sync/engine/item_merge.h"

#include <optional>
#include <string_view>
#include <utility>

#include "sync/keys/key_ring.h"
#include "sync/keys/pushed_items.h"
#include "sync/records/identities.h"
#include "vault/crypto/item_crypto.h"
#include "vault/draft/login_history.h"
#include "vault/item_reader/item_reader.h"
#include "vault/store/item_rows.h"
#include "vault/store/items.h"
#include "vault/store/pending.h"
#include "vault/store/server_rows.h"

namespace vorlamen::sync {
namespace {

using vault::JsonValue;
using Type = vault::JsonValue::Type;

// Lives as long as the program, so `member_or_null` can return a reference to it.
const JsonValue null_value{};

// Returns null both for a missing key and for a value that is no object, so callers can look into
// a value without testing its type first. The pointer goes into `object` and is valid only while
// that is alive and unchanged.
const JsonValue* member(const JsonValue& object, std::string_view key) {
    if (object.type() != Type::Object) {
        return nullptr;
    }
    for (const vault::JsonMember& m : object.as_object()) {
        if (m.key.view() == key) {
            return &m.value;
        }
    }
    return nullptr;
}

// Makes a missing member and an explicit null look the same, which lets the merge treat a removal
// as a change to null.
const JsonValue& member_or_null(const JsonValue& object, std::string_view key) {
    const JsonValue* found = member(object, key);
    return found == nullptr ? null_value : *found;
}

// The fetched_at of a site icon that reads whole, or none.
std::optional<std::int64_t> icon_fetched_at(const JsonValue& value) {
    if (value.type() != Type::Object) {
        return std::nullopt;
    }
    auto icon = vault::read_site_icon(copy_json_value(value));
    if (!icon || !icon->has_value()) {
        return std::nullopt;
    }
    return (*icon)->fetched_at;
}

// An icon that does not read yields to the other side; if neither reads, the right one is
// returned. Equal times keep the left: 100 against 100 gives left, 100 against 101 gives right.
const JsonValue& later_icon(const JsonValue& left, const JsonValue& right) {
    const auto left_at = icon_fetched_at(left);
    const auto right_at = icon_fetched_at(right);
    if (!left_at) {
        return right;
    }
    if (!right_at) {
        return left;
    }
    return *right_at > *left_at ? right : left;
}

const JsonValue* content_kind(const JsonValue& item) {
    const JsonValue* content = member(item, "content");
    return content == nullptr ? nullptr : member(*content, "kind");
}

// The losing login's password in front of the merged login's history.
void keep_losing_password(vault::Item& merged, const vault::Item& loser) {
    vault::Login* kept = merged.content.login();
    const vault::Login* lost = loser.content.login();
    // There is nothing to keep unless both items are logins and the losing password is set and
    // differs from the current one.
    if (kept == nullptr || lost == nullptr || lost->password.empty() ||
        lost->password == kept->password) {
        return;
    }
    // A password already in the history keeps its place and date, so it is not listed twice.
    for (const vault::PreviousPassword& previous : kept->previous_passwords) {
        if (previous.password == lost->password) {
            return;
        }
    }
    // Goes in at the front under the time of the loser's last update; a negative time is stored as
    // 0.
    kept->previous_passwords.insert(
        kept->previous_passwords.begin(),
        vault::PreviousPassword{vault::SecretString(lost->password.view()),
                                std::max<std::int64_t>(loser.updated_at, 0)});
    // Entries leave from the back, so a full history gives up its last entry for the new one. Each
    // is wiped before it is removed.
    while (kept->previous_passwords.size() > vault::max_previous_passwords) {
        kept->previous_passwords.back().zeroize();
        kept->previous_passwords.pop_back();
    }
}

ClientError vault_failure(vault::VaultError error) {
    return ClientError(std::move(error));
}

bool granted_to_account(const vault::ServerItemRow& row) {
    return row.grantee.kind == vault::ItemGrantee::Kind::User;
}

// Rows whose item key unwraps from the same grant: the key of one opens the other.
bool same_grant(const vault::ServerItemRow& a, const vault::ServerItemRow& b) {
    return a.id == b.id && a.item_key_epoch == b.item_key_epoch && a.grantee == b.grantee &&
           a.grantee_key_epoch == b.grantee_key_epoch && a.wrapped_key == b.wrapped_key;
}

// The keys that open the server's row and the base. Rows granted to the account itself open with
// its own secret alone, so the cached circles are unlocked only for a row granted to a circle.
std::expected<KeyRing, ClientError> ring_for(SharedVault::Guard& vault, const SignerKeys& signers,
                                             const vault::ServerItemRow& row,
                                             const std::optional<vault::ServerItemRow>& base) {
    // The base is tested as well as the row: a row granted to the account can have a base that was
    // granted to a circle, and that base needs the circle keys.
    if (granted_to_account(row) && (!base || granted_to_account(*base))) {
        auto keyset = vault.store().keyset();
        if (!keyset) {
            return std::unexpected(ClientError(std::move(keyset.error())));
        }
        return KeyRing(**keyset, vault.store().account().id);
    }
    return unlock_circle_keys(vault, signers);
}

// A server row's item with its canonical JSON as a value tree.
struct OpenedItem {
    vault::Item item;
    JsonValue value;
};

// The stored body is the item's canonical JSON padded with spaces, as written here: its parse
// then is the value, and the item is read from a copy of it. Any other body (another writer's
// order or form, or one that does not read) is read as item JSON, which also gives its errors.
std::expected<OpenedItem, ClientError> open_with_value(const ItemKey& key,
                                                       const vault::ServerItemRow& row) {
    auto plaintext = vault::open_item(key, row.id, row.version, row.ciphertext);
    if (!plaintext) {
        return std::unexpected(ClientError(std::move(plaintext.error())));
    }
    // A view into `plaintext`, which must stay alive until the last read of `text` below.
    const std::string_view text(reinterpret_cast<const char*>(plaintext->data()),
                                plaintext->size());
    if (auto tree = vault::parse_json_value(text)) {
        if (auto item = vault::read_item_value(copy_json_value(*tree));
            item && item->id == row.id) {
            auto canonical = item->to_canonical_json();
            // The size test comes first, as a canonical form longer than the text cannot match it.
            // With 100 canonical bytes in a text of 128, the first 100 must be equal and the other
            // 28 must all be spaces.
            if (canonical && canonical->size() <= text.size()) {
                const std::string_view body = text.substr(0, canonical->size());
                const bool padding_only =
                    text.find_first_not_of(' ', canonical->size()) == std::string_view::npos;
                if (padding_only &&
                    body == std::string_view(reinterpret_cast<const char*>(canonical->data()),
                                             canonical->size())) {
                    return OpenedItem{std::move(*item), std::move(*tree)};
                }
            }
        }
    }
    auto item = read_server_item(text, row);
    if (!item) {
        return std::unexpected(std::move(item.error()));
    }
    // The tree is rebuilt from the item's canonical form, not taken from the text, so both paths
    // return a tree of the same form and the merge does not see mere differences of writing as
    // changes.
    auto value = item_to_json_value(*item);
    if (!value) {
        return std::unexpected(vault_failure(vault::VaultError(vault::VaultErrorKind::Corrupted)));
    }
    return OpenedItem{std::move(*item), std::move(*value)};
}

}  // namespace

vault::Item clone_item(const vault::Item& item) {
    return item;
}

// Going through the canonical text gives the tree the same form as one parsed from a stored
// canonical body, so the two can be compared. Text that does not parse is reported as corrupted.
std::expected<JsonValue, vault::VaultError> item_to_json_value(const vault::Item& item) {
    auto canonical = item.to_canonical_json();
    if (!canonical) {
        return std::unexpected(std::move(canonical.error()));
    }
    // `canonical` wipes itself when it goes.
    auto value = vault::parse_json_value(
        std::string_view(reinterpret_cast<const char*>(canonical->data()), canonical->size()));
    if (!value) {
        return std::unexpected(vault::VaultError(vault::VaultErrorKind::Corrupted));
    }
    return std::move(*value);
}

// Copies nested arrays and objects by recursion, keeping their order. The merge needs such copies
// because its inputs are const and one input value may be wanted in more than one place.
JsonValue copy_json_value(const JsonValue& value) {
    switch (value.type()) {
        case Type::Null:
            return JsonValue{};
        case Type::Boolean:
            return JsonValue(value.as_bool());
        case Type::Unsigned:
            return JsonValue(value.as_unsigned());
        case Type::Signed:
            return JsonValue(value.as_signed());
        case Type::Float:
            return JsonValue(value.as_float());
        case Type::String:
            return JsonValue(vault::SecretString(value.as_string().view()));
        case Type::Array: {
            vault::JsonArray array;
            array.reserve(value.as_array().size());
            for (const JsonValue& element : value.as_array()) {
                array.push_back(copy_json_value(element));
            }
            return JsonValue(std::move(array));
        }
        case Type::Object: {
            vault::JsonObject object;
            object.reserve(value.as_object().size());
            for (const vault::JsonMember& m : value.as_object()) {
                object.push_back({vault::SecretString(m.key.view()), copy_json_value(m.value)});
            }
            return JsonValue(std::move(object));
        }
    }
    // Reached only by a type outside the cases above.
    return JsonValue{};
}

// Types must be the same before values are compared, so an unsigned 1 and a float 1.0 differ.
// Arrays compare by position, while objects compare by key whatever their order.
bool same_json_value(const JsonValue& a, const JsonValue& b) {
    if (a.type() != b.type()) {
        return false;
    }
    switch (a.type()) {
        case Type::Null:
            return true;
        case Type::Boolean:
            return a.as_bool() == b.as_bool();
        case Type::Unsigned:
            return a.as_unsigned() == b.as_unsigned();
        case Type::Signed:
            return a.as_signed() == b.as_signed();
        case Type::Float:
            return a.as_float() == b.as_float();
        case Type::String:
            return a.as_string() == b.as_string();
        case Type::Array: {
            const vault::JsonArray& x = a.as_array();
            const vault::JsonArray& y = b.as_array();
            if (x.size() != y.size()) {
                return false;
            }
            for (std::size_t i = 0; i < x.size(); ++i) {
                if (!same_json_value(x[i], y[i])) {
                    return false;
                }
            }
            return true;
        }
        case Type::Object: {
            // With equal sizes and unique keys, finding each member of `a` in `b` is enough, and
            // no second pass from `b` is needed.
            if (a.as_object().size() != b.as_object().size()) {
                return false;
            }
            for (const vault::JsonMember& m : a.as_object()) {
                const JsonValue* other = member(b, m.key.view());
                if (other == nullptr || !same_json_value(m.value, *other)) {
                    return false;
                }
            }
            return true;
        }
    }
    return false;
}

// The base tells which side changed a member. With base A, left B and right A the result is B;
// with left A and right C it is C; with left B and right C the preferred side wins and a conflict
// is reported. A base that is no object has no members, so whatever either side holds counts as
// added.
MergedValue merge_json_values(const JsonValue& base, const JsonValue& left, const JsonValue& right,
                              bool prefer_left) {
    // Without two objects there are no members to pair, so the preferred side is taken whole and
    // reported as a conflict.
    if (left.type() != Type::Object || right.type() != Type::Object) {
        return {copy_json_value(prefer_left ? left : right), true};
    }
    bool conflict = false;
    vault::JsonObject merged;
    const auto visit = [&](std::string_view key) {
        const JsonValue& b = member_or_null(base, key);
        const JsonValue& l = member_or_null(left, key);
        const JsonValue& r = member_or_null(right, key);
        JsonValue result;
        // Left stands when both sides agree or only left changed. The update time is taken from
        // left without raising a conflict, as `merge_conflicting_item` sets the item's own time
        // afterwards.
        if (key == "updated_at" || same_json_value(l, r) || same_json_value(r, b)) {
            result = copy_json_value(l);
        } else if (same_json_value(l, b)) {
            result = copy_json_value(r);
        } else if (key == "content" && l.type() == Type::Object && r.type() == Type::Object) {
            // Only the content object is merged a level deeper. Any other object or array changed
            // on both sides is not combined, except that an icon is chosen by its time.
            MergedValue inner = merge_json_values(b, l, r, prefer_left);
            conflict = conflict || inner.conflict;
            result = std::move(inner.value);
        } else if (key == "site_icon") {
            result = copy_json_value(later_icon(l, r));
        } else {
            result = copy_json_value(prefer_left ? l : r);
            conflict = true;
        }
        // A null result is left out, and this is how a removal survives: with base X, left missing
        // and right X, left's null is the result and the member goes.
        if (!result.is_null()) {
            merged.push_back({vault::SecretString(key), std::move(result)});
        }
    };
    for (const vault::JsonMember& m : left.as_object()) {
        visit(m.key.view());
    }
    // Takes only the members left does not have, so shared keys are not merged twice. Left's order
    // comes first, then right's additions. A key found only in the base is visited by neither loop
    // and stays removed.
    for (const vault::JsonMember& m : right.as_object()) {
        if (member(left, m.key.view()) == nullptr) {
            visit(m.key.view());
        }
    }
    return {JsonValue(std::move(merged)), conflict};
}

// On success the server's row is stored as the server copy, the merged item is the local item, and
// the content change is either queued again or cleared. On an error the function returns without
// committing.
std::expected<void, ClientError> merge_conflicting_item(SharedVault::Guard& vault,
                                                        const PreparedPush& prepared,
                                                        const ItemJson& server_item) {
    vault::VaultStore& store = vault.store();
    // Begun first, so that every read below shares its lock rather than taking the file's own.
    auto transaction = store.transaction();
    if (!transaction) {
        return std::unexpected(vault_failure(std::move(transaction.error())));
    }
    auto signers = load_signer_keys(store);
    if (!signers) {
        return std::unexpected(std::move(signers.error()));
    }
    auto row = check_server_item_version(server_item, *signers, store.account().id);
    if (!row) {
        return std::unexpected(std::move(row.error()));
    }
    const vault::ItemId id = prepared.pending.change.item;
    // A row can pass its checks and still belong to another item; merging it would mix two items
    // under one id.
    if (row->id != id) {
        return std::unexpected(ClientError::InvalidResponse{});
    }
    auto ring = ring_for(vault, *signers, *row, prepared.server);
    if (!ring) {
        return std::unexpected(std::move(ring.error()));
    }
    auto key = ring->key_for(*row);
    if (!key) {
        return std::unexpected(std::move(key.error()));
    }
    auto opened_server = open_with_value(*key, *row);
    if (!opened_server) {
        return std::unexpected(std::move(opened_server.error()));
    }
    // Both point into `opened_server`, which must not be moved while they are in use. The value
    // may be moved from during the merge, but the item is still read when the pending change is
    // settled.
    vault::Item* server = &opened_server->item;
    JsonValue* server_value = &opened_server->value;
    // The base: the server copy the push was prepared against, or the server's item.
    JsonValue base_value;
    if (prepared.server) {
        std::expected<OpenedItem, ClientError> base;
        // With the same grant the key at hand opens the base too, which saves unwrapping it a
        // second time.
        if (same_grant(*prepared.server, *row)) {
            base = open_with_value(*key, *prepared.server);
        } else if (auto base_key = ring->key_for(*prepared.server); base_key) {
            base = open_with_value(*base_key, *prepared.server);
        } else {
            base = std::unexpected(std::move(base_key.error()));
        }
        if (!base) {
            return std::unexpected(std::move(base.error()));
        }
        base_value = std::move(base->value);
    } else {
        // With the server's own value as the base, no member counts as changed on the server. A
        // member by member merge then takes the local side without a conflict, and a member only
        // the server has is dropped.
        base_value = copy_json_value(*server_value);
    }
    auto local = vault::read_item(store, id);
    if (!local) {
        return std::unexpected(vault_failure(std::move(local.error())));
    }
    auto local_value = item_to_json_value(*local);
    if (!local_value) {
        return std::unexpected(vault_failure(vault::VaultError(vault::VaultErrorKind::Corrupted)));
    }

    // A tie goes to the local item: 500 against 500 gives true. The choice of the loser below uses
    // the strict opposite, so the two must change together, or the preferred side could be
    // recorded as the loser.
    const bool local_newer = local->updated_at >= server->updated_at;
    MergedValue merged_value;
    if (same_json_value(*local_value, *server_value)) {
        merged_value = {std::move(*local_value), false};
    } else {
        const JsonValue* local_kind = content_kind(*local_value);
        const JsonValue* server_kind = content_kind(*server_value);
        const bool same_kind = (local_kind == nullptr && server_kind == nullptr) ||
                               (local_kind != nullptr && server_kind != nullptr &&
                                same_json_value(*local_kind, *server_kind));
        // Members are merged only within one kind of content. For two kinds the newer item is
        // taken whole, so the result cannot hold parts of both, and the conflict flag makes the
        // other item the loser.
        if (same_kind) {
            merged_value = merge_json_values(base_value, *local_value, *server_value, local_newer);
        } else {
            merged_value = {local_newer ? std::move(*local_value) : std::move(*server_value), true};
        }
    }
    // A merged tree need not be a valid item although both inputs were, so it is read back before
    // anything is written.
    auto merged = vault::read_item_value(std::move(merged_value.value));
    if (!merged) {
        return std::unexpected(ClientError::InvalidResponse{});
    }
    // The merge took left's time, so the later of the two is set here: 100 and 120 give 120.
    // Favourite and archive state follow the local item even when the server's content won.
    merged->updated_at = std::max(local->updated_at, server->updated_at);
    merged->favorite = local->favorite;
    merged->archived_at = local->archived_at;
    std::optional<vault::Item> loser;
    if (merged_value.conflict) {
        // The losing password goes into the merged history whichever side lost. This matters most
        // for a losing server item, which is not written as a conflict below.
        loser = clone_item(local->updated_at < server->updated_at ? *local : *server);
        keep_losing_password(*merged, *loser);
    }

    const auto fail = [](vault::VaultError error) {
        return std::unexpected(vault_failure(std::move(error)));
    };
    // Stored whichever side won, and inside the transaction, so that the server copy and the
    // merged item change together.
    if (auto stored = vault::upsert_server_item(store, *row, true); !stored) {
        return fail(std::move(stored.error()));
    }
    auto trash_pending = vault::is_pending(store, vault::PendingChange::trash(id));
    auto restore_pending = vault::is_pending(store, vault::PendingChange::restore(id));
    if (!trash_pending || !restore_pending) {
        return fail(std::move(!trash_pending ? trash_pending.error() : restore_pending.error()));
    }
    // A pending trash or restore keeps the local trash time; else the row takes the server's in
    // the same write. The merged item stays cached: the next merge or push of it reads it back.
    vault::ItemRowWrite how;
    how.remember = true;
    if (!*trash_pending && !*restore_pending) {
        how.trashed_at.emplace(row->trashed_at);
    }
    if (auto written = vault::write_item_row(store, store.conn(), *merged, how); !written) {
        return fail(std::move(written.error()));
    }
    const vault::PendingChange content = vault::PendingChange::content(id);
    // Only a loser with the local item's content is written as a conflict. A losing server item is
    // already kept in the server row stored above. The merged item is queued in either case unless
    // it turns out to equal the server's.
    if (loser && vault::same_item_content(*loser, *local)) {
        auto canonical = loser->to_canonical_json();
        if (!canonical) {
            return fail(std::move(canonical.error()));
        }
        if (auto kept = vault::write_conflict(store, id, prepared.base_version, *canonical);
            !kept) {
            return fail(std::move(kept.error()));
        }
        if (auto queued = vault::queue_pending_change(store.conn(), content); !queued) {
            return fail(std::move(queued.error()));
        }
    } else {
        auto merged_json = merged->to_canonical_json();
        auto server_json = server->to_canonical_json();
        if (!merged_json || !server_json) {
            return fail(std::move(!merged_json ? merged_json.error() : server_json.error()));
        }
        // Equal canonical bytes leave nothing to push, so the pending change is cleared. Any
        // difference queues it again, and the merged item goes out with a later push.
        auto settled = *merged_json == *server_json
                           ? vault::clear_pending(store, content)
                           : vault::queue_pending_change(store.conn(), content);
        if (!settled) {
            return fail(std::move(settled.error()));
        }
    }
    // Server row, merged item, conflict and pending change take effect together here; each earlier
    // return leaves them uncommitted.
    if (auto committed = transaction->commit(); !committed) {
        return fail(std::move(committed.error()));
    }
    return {};
}

}  // namespace vorlamen::sync
