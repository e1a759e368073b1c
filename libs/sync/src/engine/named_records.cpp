/*
 * Moves four named records (favorites, archived, contacts and backup-invitations) between store
 * rows and the id-to-JSON maps a sealed record opens to. build_named_record turns rows into such a
 * map, apply_record writes a map back into rows, and merge_record_versions joins a local and a
 * server map over their base. On arrival store_server_record keeps a record's ciphertext,
 * unapplied unless it can be opened and written at once. apply_server_records later works through
 * the unapplied rows with the store's keyset. Both leave a record alone while a local change to it
 * is pending, and both write the items and the applied mark in one transaction.
 */
#include "sync/engine/named_records.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "sync/client/api_client.h"
#include "vault/base/encoding.h"
#include "vault/item_reader/uuid_text.h"
#include "vault/store/item_rows.h"
#include "vault/store/items.h"
#include "vault/store/pending.h"
#include "vault/store/people_rows.h"
#include "vault/store/server_rows.h"
#include "vault/store/sql.h"

// Returns the error of an expected `expr`, or binds its value to `name`.
#define RECORDS_TRY(name, expr)                                     \
    auto name##_or_error = (expr);                                  \
    if (!name##_or_error) {                                         \
        return std::unexpected(std::move(name##_or_error).error()); \
    }                                                               \
    auto name = std::move(*name##_or_error)

namespace vorlamen::sync {
namespace {

using Json = nlohmann::ordered_json;
using vault::VaultError;

// build_named_record and apply_record choose their branch by comparing with these names, and
// store_server_record singles out the last one. A name outside the four builds an empty map and
// applies as a no-op that succeeds.
constexpr std::string_view favorites = "favorites";
constexpr std::string_view archived = "archived";
constexpr std::string_view contacts = "contacts";
constexpr std::string_view backup_invitations = "backup-invitations";

// The length check comes before the copy because the array has a fixed size. A decoded value of
// another length gives nullopt, as do a missing member, a value that is not a string and text that
// does not decode.
std::optional<vault::PublicKey> read_key(const Json& object, std::string_view key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) {
        return std::nullopt;
    }
    auto bytes = vault::decode_base64url(found->get_ref<const std::string&>());
    if (!bytes || bytes->size() != vault::public_key_bytes) {
        return std::nullopt;
    }
    vault::PublicKey out{};
    std::ranges::copy(*bytes, out.begin());
    return out;
}

// The pointer leads into the object itself, so it holds only while that value lives unchanged.
// Null stands both for a missing member and for one that is not a string.
const std::string* string_member(const Json& object, std::string_view key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) {
        return nullptr;
    }
    return &found->get_ref<const std::string&>();
}

// An archive time of a JSON value: an integer that fits 64 signed bits.
std::optional<std::int64_t> archive_time(const Json& value) {
    // Json keeps signed and unsigned integers as different types. A time set from a std::int64_t
    // is number_integer, while a parsed non-negative number is number_unsigned, so both have to be
    // accepted.
    if (value.type() == Json::value_t::number_integer) {
        return value.get<std::int64_t>();
    }
    // Comparing as unsigned before the cast keeps large values from turning into negative times:
    // 9223372036854775807 passes, 9223372036854775808 gives nullopt. A floating-point number such
    // as 5.0 matches neither branch and is refused too.
    if (value.type() == Json::value_t::number_unsigned &&
        value.get<std::uint64_t>() <=
            static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return static_cast<std::int64_t>(value.get<std::uint64_t>());
    }
    return std::nullopt;
}

// Walks the stored items rather than the record, so an item the record does not list loses its
// flag or archive time. An id with no stored item has no effect here, which is why
// apply_server_records runs both item records again when new items arrive.
std::expected<void, VaultError> apply_item_flags(vault::VaultStore& store, std::string_view name,
                                                 const RecordItems& items) {
    // One transaction: the rows that change are written with one commit, not one each.
    RECORDS_TRY(transaction, store.transaction());
    RECORDS_TRY(listed, vault::list_items(store, vault::ItemFilter::All));
    for (vault::SharedItem& shared : listed) {
        const auto found = items.find(shared->id.bytes());
        if (name == favorites) {
            // Only a JSON true marks a favorite; an absent id, false, or a value of another type
            // all mean that it is not one.
            const bool favorite =
                found != items.end() && found->second.is_boolean() && found->second.get<bool>();
            // Unchanged items are skipped before edit() is called, so a record that changes one
            // flag among 500 items writes one row.
            if (favorite == shared->favorite) {
                continue;
            }
            shared.edit().favorite = favorite;
        } else {
            // An absent id and a value that archive_time refuses both give nullopt, which clears
            // archived_at on an item that had one.
            const std::optional<std::int64_t> at =
                found == items.end() ? std::nullopt : archive_time(found->second);
            if (at == shared->archived_at) {
                continue;
            }
            shared.edit().archived_at = at;
        }
        if (auto written = vault::write_item_row(store, store.conn(), *shared); !written) {
            return written;
        }
    }
    return transaction.commit();
}

// Adds and updates contacts but removes none: a stored contact missing from the record keeps its
// row, unlike the item flags and the backup invitations, where absence clears.
std::expected<void, VaultError> apply_contacts(vault::VaultStore& store, const RecordItems& items) {
    RECORDS_TRY(transaction, store.transaction());
    for (const auto& [id, value] : items) {
        const std::optional<Pin> pin = read_pin(value);
        // An entry that is not a readable pin is passed over, leaving its stored row as it is, and
        // the other entries still apply.
        if (!pin) {
            continue;
        }
        RECORDS_TRY(stored, vault::read_contact(store, id));
        // The row below is built whole, so a key change noted on the stored contact has to be
        // carried over, or the new row would hold none.
        std::optional<vault::ContactChange> changed;
        if (stored) {
            changed = stored->changed;
        }
        // When the incoming pin already has both keys of the noted change, there is no difference
        // left to note. If just one of the two keys matches, the note stays.
        if (changed && changed->encryption_public_key == pin->encryption_public_key &&
            changed->signing_public_key == pin->signing_public_key) {
            changed.reset();
        }
        const vault::ContactRow row{id,
                                    pin->email,
                                    pin->identity_epoch,
                                    pin->encryption_public_key,
                                    pin->signing_public_key,
                                    pin->verified,
                                    changed};
        // The pinned fields decide whether to write, so applying an identical pin again leaves the
        // row untouched.
        if (stored && stored->email == row.email && stored->identity_epoch == row.identity_epoch &&
            stored->encryption_public_key == row.encryption_public_key &&
            stored->signing_public_key == row.signing_public_key &&
            stored->verified == row.verified) {
            continue;
        }
        if (auto upserted = vault::upsert_contact(store, row); !upserted) {
            return upserted;
        }
    }
    return transaction.commit();
}

// Replaces the stored invitations as a set. One that the record no longer holds, or holds in a
// form read_open refuses, loses its row.
std::expected<void, VaultError> apply_backup_invitations(vault::VaultStore& store,
                                                         const RecordItems& items) {
    std::vector<vault::BackupInvitationRow> entries;
    auto next = items.begin();
    while (auto entry = read_backup_invitation_entry(items, next)) {
        entries.push_back(
            {entry->id, entry->open.item, std::move(entry->open.email), entry->open.permission});
    }
    RECORDS_TRY(rows, vault::list_backup_invitations(store));
    // The comparison goes element by element and so depends on order as well. Equal lists return
    // before a transaction is opened; any difference rewrites the whole set.
    if (rows == entries) {
        return {};
    }
    RECORDS_TRY(transaction, store.transaction());
    // One row at a time by its key, so the store's change hook counts each one.
    for (const vault::BackupInvitationRow& row : rows) {
        RECORDS_TRY(statement,
                    store.conn().prepare("DELETE FROM backup_invitations WHERE id = ?1"));
        statement.bind(1, vault::ByteView(row.id));
        if (auto done = statement.run(); !done) {
            return done;
        }
    }
    for (const vault::BackupInvitationRow& entry : entries) {
        RECORDS_TRY(statement,
                    store.conn().prepare("INSERT OR REPLACE INTO backup_invitations (id, item, "
                                         "email, permission) VALUES (?1, ?2, ?3, ?4)"));
        statement.bind(1, vault::ByteView(entry.id))
            .bind(2, vault::ByteView(entry.item.span()))
            .bind(3, std::string_view(entry.email))
            .bind(4, vault::item_permission_name(entry.permission));
        if (auto done = statement.run(); !done) {
            return done;
        }
    }
    return transaction.commit();
}

// The names are collected in full before the caller starts writing, so this query is no longer
// stepping through server_records when apply_server_records updates its rows.
std::expected<std::vector<std::string>, VaultError> unapplied_record_names(
    vault::VaultStore& store) {
    RECORDS_TRY(statement,
                store.conn().prepare("SELECT name FROM server_records WHERE applied = 0"));
    std::vector<std::string> names;
    for (;;) {
        RECORDS_TRY(found, statement.step());
        if (!found) {
            return names;
        }
        RECORDS_TRY(name, statement.text(0));
        names.emplace_back(name);
    }
}

}  // namespace

// Strict about the five members it needs: if one is missing or has the wrong type the whole pin is
// refused, so no contact is written with only one of its keys. Further members are ignored.
std::optional<Pin> read_pin(const Json& value) {
    if (!value.is_object()) {
        return std::nullopt;
    }
    const std::string* email = string_member(value, "email");
    const auto epoch = value.find("identityEpoch");
    const auto verified = value.find("verified");
    // is_number_unsigned turns away -1 and 3.0, which get<std::uint64_t>() would otherwise convert
    // to an epoch nobody wrote.
    if (email == nullptr || epoch == value.end() || !epoch->is_number_unsigned() ||
        verified == value.end() || !verified->is_boolean()) {
        return std::nullopt;
    }
    const auto encryption = read_key(value, "encryptionPublicKey");
    const auto signing = read_key(value, "signingPublicKey");
    if (!encryption || !signing) {
        return std::nullopt;
    }
    return Pin{*email, epoch->get<std::uint64_t>(), *encryption, *signing, verified->get<bool>()};
}

// Writes the members read_pin requires, under the same names and with the keys in base64url, so a
// change here needs its match there. Json keeps insertion order, which makes the order of these
// lines the order in the text.
Json pin_json(const Pin& pin) {
    Json out = Json::object();
    out["email"] = pin.email;
    out["identityEpoch"] = pin.identity_epoch;
    out["encryptionPublicKey"] = vault::encode_base64url(pin.encryption_public_key);
    out["signingPublicKey"] = vault::encode_base64url(pin.signing_public_key);
    out["verified"] = pin.verified;
    return out;
}

// Accepts two shapes of an invitation: an object with named members, or an array of exactly three
// values in the order item, email, permission. open_json writes only the object shape.
std::optional<Open> read_open(const Json& value) {
    const Json* item = nullptr;
    const Json* email = nullptr;
    const Json* permission = nullptr;
    if (value.is_object()) {
        // Gives null for a missing member, so that an absent permission can be told from one that
        // is present but wrong.
        const auto find = [&](std::string_view key) -> const Json* {
            const auto found = value.find(key);
            return found == value.end() ? nullptr : &*found;
        };
        item = find("item");
        email = find("email");
        permission = find("permission");
    } else if (value.is_array() && value.size() == 3) {
        item = &value[0];
        email = &value[1];
        permission = &value[2];
    } else {
        return std::nullopt;
    }
    if (item == nullptr || !item->is_string() || email == nullptr || !email->is_string()) {
        return std::nullopt;
    }
    const auto item_id = vault::parse_uuid_text(item->get_ref<const std::string&>());
    if (!item_id) {
        return std::nullopt;
    }
    // View is the default for an object without a permission. A permission that is there but is
    // null, not a string or an unknown name refuses the entry instead of falling back: an object
    // with just item and email reads as view, while the array [item, email, null] gives nullopt.
    Open open{*item_id, email->get<std::string>(), vault::ItemPermission::View};
    if (permission != nullptr) {
        if (!permission->is_string()) {
            return std::nullopt;
        }
        const auto parsed = vault::parse_item_permission(permission->get_ref<const std::string&>());
        if (!parsed) {
            return std::nullopt;
        }
        open.permission = *parsed;
    }
    return open;
}

Json open_json(const Open& open) {
    Json out = Json::object();
    out["item"] = uuid_text(open.item.bytes());
    out["email"] = open.email;
    out["permission"] = std::string(vault::item_permission_name(open.permission));
    return out;
}

// Works as a scan that can be resumed: the caller holds `next`, and each call goes on from there
// to the following readable entry. So nullopt means that the end was reached, not that one entry
// was bad; unreadable ones are skipped silently.
std::optional<BackupInvitationEntry> read_backup_invitation_entry(
    const RecordItems& items, RecordItems::const_iterator& next) {
    while (next != items.end()) {
        const auto& [id, value] = *next;
        // Advancing before the return keeps the next call from reading the same entry again; id
        // and value still refer to the entry just passed.
        ++next;
        if (auto open = read_open(value)) {
            return BackupInvitationEntry{id, std::move(*open)};
        }
    }
    return std::nullopt;
}

// Absence carries meaning in the two item records: only items with the flag or an archive time get
// an entry, and apply_item_flags reads a missing id as unset.
std::expected<RecordItems, VaultError> build_named_record(vault::VaultStore& store,
                                                          std::string_view name) {
    RecordItems items;
    if (name == favorites || name == archived) {
        RECORDS_TRY(listed, vault::list_items(store, vault::ItemFilter::All));
        for (const vault::SharedItem& item : listed) {
            if (name == favorites && item->favorite) {
                items.emplace(item->id.bytes(), true);
            } else if (name == archived && item->archived_at) {
                items.emplace(item->id.bytes(), *item->archived_at);
            }
        }
    } else if (name == contacts) {
        RECORDS_TRY(rows, vault::list_contacts(store));
        for (const vault::ContactRow& row : rows) {
            items.emplace(row.id,
                          pin_json({row.email, row.identity_epoch, row.encryption_public_key,
                                    row.signing_public_key, row.verified}));
        }
    } else if (name == backup_invitations) {
        RECORDS_TRY(rows, vault::list_backup_invitations(store));
        for (const vault::BackupInvitationRow& row : rows) {
            items.emplace(row.id, open_json({row.item, row.email, row.permission}));
        }
    }
    return items;
}

// The helpers open a transaction of their own, even though apply_server_records and
// store_server_record already have one open around this call.
std::expected<void, VaultError> apply_record(vault::VaultStore& store, std::string_view name,
                                             const RecordItems& items) {
    if (name == favorites || name == archived) {
        return apply_item_flags(store, name, items);
    }
    if (name == contacts) {
        return apply_contacts(store, items);
    }
    if (name == backup_invitations) {
        return apply_backup_invitations(store, items);
    }
    return {};
}

// Three-way merge by id. A value this device added or changed since `base` wins, even over a
// server change; an id it removed stays out; otherwise the server's state stands. With base 1,
// local 1 and server 2 the result is 2; with base 1, local 3 and server 2 it is 3; with base 1, no
// local value and server 2 the id is left out.
RecordItems merge_record_versions(const RecordItems& base, const RecordItems& local,
                                  const RecordItems& server) {
    RecordItems merged;
    const auto decide = [&](const vault::IdBytes& id) {
        const auto in_local = local.find(id);
        const auto in_base = base.find(id);
        if (in_local != local.end()) {
            // A value equal to the base means this device did not change the entry, so control
            // falls through to the server's copy.
            if (in_base == base.end() || !same_json_value(in_local->second, in_base->second)) {
                merged.insert_or_assign(id, in_local->second);
                return;
            }
        } else if (in_base != base.end()) {
            return;  // removed on this device
        }
        // Reached when the local value equals the base, or when neither local nor base has the id.
        // If the server lacks it too, nothing is added, so the server's removal of an unchanged
        // entry holds.
        if (const auto in_server = server.find(id); in_server != server.end()) {
            merged.insert_or_assign(id, in_server->second);
        }
    };
    // An id found on several sides is decided more than once with the same outcome, because decide
    // looks only at the three inputs and insert_or_assign repeats the same value.
    for (const RecordItems* side : {&local, &server, &base}) {
        for (const auto& entry : *side) {
            decide(entry.first);
        }
    }
    return merged;
}

std::expected<void, ClientError> store_server_record(vault::VaultStore& store,
                                                     const RecordJson& record) {
    RECORDS_TRY(pending, vault::is_pending(store, vault::PendingChange::for_record(record.name)));
    // A pending local change to this record takes precedence: the server's copy is not stored, and
    // the row held so far keeps its version.
    if (pending) {
        return {};
    }
    RECORDS_TRY(stored, vault::read_server_record(store, record.name));
    // Versions only move forward: with version 7 stored, an incoming 6 or 7 is ignored and 8 is
    // taken.
    if (stored && stored->version >= record.version) {
        return {};
    }
    const vault::ServerRecordRow row{record.name, record.version, record.ciphertext};
    // Backup invitations are applied on arrival when possible. is_unlocked() has to be tested
    // first, as the keyset is dereferenced next without a check of its own. If the items cannot be
    // read, control falls through to the plain upsert below, and apply_server_records takes the
    // record up later.
    if (record.name == backup_invitations && store.is_unlocked()) {
        auto items =
            read_record_items_or_none(**store.keyset(), store.account().id, sealed_record(record));
        if (items) {
            RECORDS_TRY(transaction, store.transaction());
            if (auto applied = apply_record(store, record.name, *items); !applied) {
                return std::unexpected(std::move(applied.error()));
            }
            if (auto upserted = vault::upsert_server_record(store, row, true); !upserted) {
                return std::unexpected(std::move(upserted.error()));
            }
            if (auto committed = transaction.commit(); !committed) {
                return std::unexpected(std::move(committed.error()));
            }
            return {};
        }
    }
    if (auto upserted = vault::upsert_server_record(store, row, false); !upserted) {
        return std::unexpected(std::move(upserted.error()));
    }
    return {};
}

// A record whose items cannot be read adds to report.failed and the loop goes on, while a store
// error ends the call. Records committed earlier in the loop stay applied.
std::expected<void, VaultError> apply_server_records(vault::VaultStore& store,
                                                     bool new_items_arrived, SyncReport& report) {
    RECORDS_TRY(names, unapplied_record_names(store));
    // The record may have been applied before a new item was stored here, when its entry had no
    // row to act on. Both item records are therefore applied again, whatever their mark says.
    if (new_items_arrived) {
        names.emplace_back(favorites);
        names.emplace_back(archived);
        // unique drops only adjacent repeats, so the sort must come first. Without this step,
        // favorites that were also unapplied would be applied and counted twice.
        std::ranges::sort(names);
        const auto repeats = std::ranges::unique(names);
        names.erase(repeats.begin(), repeats.end());
    }
    for (const std::string& name : names) {
        RECORDS_TRY(pending, vault::is_pending(store, vault::PendingChange::for_record(name)));
        // A skipped record keeps its mark, so an unapplied one comes up again on a later call. The
        // same holds for one that fails to open below.
        if (pending) {
            continue;
        }
        RECORDS_TRY(row, vault::read_server_record(store, name));
        // Possible for the two names added above, which need not have a row.
        if (!row) {
            continue;
        }
        RECORDS_TRY(keyset, store.keyset());
        auto items = read_record_items(*keyset, store.account().id, sealed_record(*row));
        if (!items) {
            ++report.failed;
            continue;
        }
        RECORDS_TRY(transaction, store.transaction());
        if (auto applied = apply_record(store, name, *items); !applied) {
            return applied;
        }
        // Marked inside the transaction that wrote the items: a mark committed alone would keep
        // the record from being picked up again though its rows were never written.
        if (auto marked = vault::mark_server_record_applied(store, name); !marked) {
            return marked;
        }
        if (auto committed = transaction.commit(); !committed) {
            return committed;
        }
        ++report.applied;
    }
    return {};
}

// Whether step() finds a row is already the answer, and LIMIT 1 lets the query stop at the first
// match. No record is opened, so the keyset is not needed.
std::expected<bool, VaultError> any_unapplied_record(vault::VaultStore& store) {
    RECORDS_TRY(statement,
                store.conn().prepare("SELECT 1 FROM server_records WHERE applied = 0 LIMIT 1"));
    return statement.step();
}

}  // namespace vorlamen::sync

#undef RECORDS_TRY
