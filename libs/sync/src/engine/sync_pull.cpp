/*
 * Pulls changes from the server page by page, starting at the cursor kept in the vault, and stores
 * them there. Each turn reads the cursor, fetches a page, deals with its circles and with people
 * not yet known, and then commits the items, removals, records and new cursor together. A round
 * that fails can therefore start again after the last page stored. A 410 answer, or circles that
 * changed along the way, makes the round end in a full resync.
 */
#include "sync/engine/sync_pull.h"

#include <limits>
#include <utility>

#include "sync/client/answer.h"
#include "sync/client/api_records.h"
#include "sync/client/record_reader.h"
#include "sync/engine/full_resync.h"
#include "sync/engine/named_records.h"
#include "sync/engine/server_apply.h"
#include "sync/records/identities.h"
#include "vault/store/items.h"
#include "vault/store/pending.h"
#include "vault/store/sql.h"

namespace vorlamen::sync {
namespace detail {
namespace {

constexpr FieldSpec sync_json_fields[] = {
    field<&SyncJson::cursor>("cursor", required),
    field<&SyncJson::more>("more", required),
    list_field<&SyncJson::items>("items", item_json_spec, required),
    field<&SyncJson::removed>("removed", required),
    list_field<&SyncJson::records>("records", record_json_spec, required),
    refusing_null(field<&SyncJson::changed>("changed", optional)),
    refusing_null(list_field<&SyncJson::people>("people", person_json_spec, optional)),
    optional_record_field<&SyncJson::recovery>("recovery", pending_recovery_spec),
    optional_record_field<&SyncJson::backup>("backup", backup_json_spec),
    refusing_null(list_field<&SyncJson::spaces>("spaces", space_json_spec, optional)),
    refusing_null(list_field<&SyncJson::groups>("groups", group_json_spec, optional)),
    refusing_null(list_field<&SyncJson::everyone>("everyone", group_json_spec, optional)),
};

}  // namespace

// "changed", "people" and "recovery" may be left off only in the object form.
const RecordSpec sync_json_spec{"struct SyncJson", sync_json_fields, ArrayForm::AtMost, nullptr, 8};

}  // namespace detail

namespace {

// The largest value that fits SQLite's signed 64-bit integer. Anything above it, such as 2^63,
// would turn negative in the cast before it is bound.
constexpr std::uint64_t max_stored_integer = std::numeric_limits<std::int64_t>::max();

// The report's flags of one page's "changed" names: exact, whole, case-sensitive texts.
void note_changed(const std::vector<std::string>& changed, SyncReport& report) {
    // Flags are only set here and never cleared, so what an earlier page reported stays. Other
    // names are passed over: "Device" or "devices" sets nothing.
    for (const std::string& name : changed) {
        if (name == "device") {
            report.devices_changed = true;
        } else if (name == "profile") {
            report.account_changed = true;
        } else if (name == "invitations") {
            report.invitations_changed = true;
        }
    }
}

// Stores a page inside one transaction: all of it or nothing, the cursor included.
// `stored_cursor` is the cursor the page was asked for, read in this round.
std::expected<void, ClientError> store_page(SharedVault& vault, const SyncJson& page,
                                            std::uint64_t stored_cursor, SyncReport& report) {
    // Circles, recovery and backup are left out of this test because the caller handles them and
    // nothing below writes them.
    const bool empty =
        page.items.empty() && page.removed.empty() && page.records.empty() && page.people.empty();
    // An idle answer changes nothing: rounds are serialised, so the stored cursor is still the
    // one read, and the store is not even locked for writing.
    if (empty && page.cursor == stored_cursor) {
        return {};
    }
    // Held to the end of the function, so the signer keys read below and the commit fall under one
    // lock. The transaction is declared later and so is gone before the lock is released.
    auto guard = vault.lock();
    if (!guard) {
        return std::unexpected(std::move(guard.error()));
    }
    vault::VaultStore& store = guard->store();
    // Nothing of an empty page to write but a cursor that moved.
    if (empty) {
        // A single write is complete in itself, so this path opens no transaction.
        if (auto written = vault::write_sync_cursor(store, page.cursor); !written) {
            return std::unexpected(ClientError(std::move(written.error())));
        }
        return {};
    }
    auto signers = load_signer_keys(store);
    if (!signers) {
        return std::unexpected(std::move(signers.error()));
    }
    // Every return before the commit leaves the transaction uncommitted, so the page's rows and
    // its cursor are given up together. Moving the cursor write out of it could skip a page whose
    // rows were never stored.
    auto transaction = store.transaction();
    if (!transaction) {
        return std::unexpected(ClientError(std::move(transaction.error())));
    }
    // Counted into a copy, so that a page rolled back leaves the report as it was.
    SyncReport counted = report;
    for (const ItemJson& item : page.items) {
        if (auto stored = store_server_item(store, *signers, item, counted); !stored) {
            return std::unexpected(std::move(stored.error()));
        }
    }
    // Removals come after the items, so an id that stands in both lists ends up deleted.
    for (const vault::IdBytes& id : page.removed) {
        if (auto removed = vault::delete_item_everywhere(store, vault::ItemId(id)); !removed) {
            return std::unexpected(ClientError(std::move(removed.error())));
        }
    }
    for (const RecordJson& record : page.records) {
        if (auto stored = store_server_record(store, record); !stored) {
            return std::unexpected(std::move(stored.error()));
        }
    }
    bool people_changed = false;
    for (const PersonJson& person : page.people) {
        auto changed = upsert_person(store, person);
        if (!changed) {
            return std::unexpected(ClientError(std::move(changed.error())));
        }
        people_changed = people_changed || *changed;
    }
    if (auto written = vault::write_sync_cursor(store, page.cursor); !written) {
        return std::unexpected(ClientError(std::move(written.error())));
    }
    if (auto committed = transaction->commit(); !committed) {
        return std::unexpected(ClientError(std::move(committed.error())));
    }
    // Only the failure count is taken back from the copy. If store_server_item comes to fill in
    // another field of the report, that field must be copied here too, or it is lost.
    report.failed = counted.failed;
    report.people_changed = report.people_changed || people_changed;
    return {};
}

// Picks out the one status that the caller answers with a full resync; other API errors and errors
// of other kinds end the round.
bool is_gone(const ClientError& error) {
    const auto* api = error.get_if<ClientError::Api>();
    return api != nullptr && api->status == 410;
}

}  // namespace

std::expected<SyncJson, vault::ReadError> read_sync_json(std::string_view text) {
    return detail::read_record<SyncJson>(text, detail::sync_json_spec);
}

std::string sync_path(std::uint64_t cursor) {
    return "v1/sync?cursor=" + std::to_string(cursor);
}

std::expected<bool, vault::VaultError> upsert_person(vault::VaultStore& store,
                                                     const PersonJson& person) {
    const auto& avatar = person.profile.avatar_version;
    if (avatar && *avatar > max_stored_integer) {
        return std::unexpected(vault::VaultError(vault::VaultErrorKind::Corrupted));
    }
    // The WHERE clause skips the update when nothing differs, so an identical row is not counted
    // as a change. IS NOT treats null as a value: null against null is equal, and null against
    // "Ann" differs. With <> a comparison with null gives null, and a name set for the first time
    // would be missed.
    auto statement = store.conn().prepare(
        "INSERT INTO people (id, email, name, avatar_version) VALUES (?1, ?2, ?3, ?4) "
        "ON CONFLICT (id) DO UPDATE SET email = excluded.email, name = excluded.name, "
        "avatar_version = excluded.avatar_version WHERE people.email IS NOT excluded.email OR "
        "people.name IS NOT excluded.name OR people.avatar_version IS NOT excluded.avatar_version");
    if (!statement) {
        return std::unexpected(std::move(statement.error()));
    }
    statement->bind(1, vault::ByteView(person.id)).bind(2, std::string_view(person.email));
    if (person.profile.name) {
        statement->bind(3, std::string_view(*person.profile.name));
    } else {
        statement->bind_null(3);
    }
    if (avatar) {
        statement->bind(4, static_cast<std::int64_t>(*avatar));
    } else {
        statement->bind_null(4);
    }
    // Compared with the count after the statement, this tells an insert or a real update, which
    // move it, from a conflict whose WHERE clause did not match.
    const std::uint64_t before = store.change_count();
    if (auto ran = statement->run(); !ran) {
        return std::unexpected(std::move(ran.error()));
    }
    return store.change_count() != before;
}

std::expected<std::optional<BackupJson>, ClientError> parse_sync_answer(SharedVault& vault,
                                                                        const ApiClient& client,
                                                                        std::string_view token,
                                                                        SyncReport& report,
                                                                        std::stop_token cancel) {
    bool resync = false;
    std::optional<BackupJson> backup;
    for (;;) {
        std::uint64_t cursor = 0;
        {
            // The inner scope releases the vault before the request goes out, so a slow server
            // does not keep others from it. The cursor is read again on each turn because
            // store_page moved it for the page before.
            auto guard = vault.lock();
            if (!guard) {
                return std::unexpected(std::move(guard.error()));
            }
            auto read = vault::read_sync_cursor(guard->store());
            if (!read) {
                return std::unexpected(ClientError(std::move(read.error())));
            }
            cursor = *read;
        }
        auto request = client.authorized_request(Method::Get, sync_path(cursor), token);
        if (!request) {
            return std::unexpected(std::move(request.error()));
        }
        auto page =
            detail::send_for_record<SyncJson>(client, *request, detail::sync_json_spec, cancel);
        if (!page) {
            if (is_gone(page.error())) {
                // The pages that would have named the changes cannot be had from this cursor, so
                // all three kinds are reported as changed.
                report.devices_changed = true;
                report.account_changed = true;
                report.invitations_changed = true;
                return full_resync(vault, client, token, report, cancel);
            }
            return std::unexpected(std::move(page.error()));
        }
        // A server that keeps saying "more" without moving on would hold the round forever.
        if (page->more && page->cursor <= cursor) {
            // From a stored cursor of 40, a page that says "more" with cursor 40 or 39 is refused,
            // and 41 goes on. The same cursor without "more" is an ordinary last page.
            return std::unexpected(ClientError::InvalidResponse{});
        }
        note_changed(page->changed, report);
        // Assigned and not merged, so the last page decides both recovery and backup, even when it
        // carries neither.
        report.recovery = page->recovery;
        backup = page->backup;

        auto circles_changed =
            store_circles_and_people(vault, client, token, page->spaces,
                                     merge_circle_lists(page->groups, page->everyone), cancel);
        if (!circles_changed) {
            return std::unexpected(std::move(circles_changed.error()));
        }
        // Remembered until the last page has been stored, so that one resync at the end covers the
        // changes of every page.
        resync = resync || *circles_changed;
        // Comes before store_page, which loads the signer keys it checks items with, so whatever
        // is stored here is already in place by then.
        if (!page->items.empty()) {
            if (auto people = fetch_unknown_people(vault, client, token,
                                                   sorted_item_ids(page->items), cancel);
                !people) {
                return std::unexpected(std::move(people.error()));
            }
        }
        if (auto stored = store_page(vault, *page, cursor, report); !stored) {
            return std::unexpected(std::move(stored.error()));
        }
        if (!page->more) {
            break;
        }
    }
    // The resync's own result is returned, and the backup gathered from the pages is dropped.
    if (resync) {
        report.circles_changed = true;
        return full_resync(vault, client, token, report, cancel);
    }
    return backup;
}

}  // namespace vorlamen::sync
