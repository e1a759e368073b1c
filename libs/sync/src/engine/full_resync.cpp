/*
 * Brings the vault in line with the server's full manifest: items that are missing or behind are
 * fetched and stored, server copies no longer listed are removed, and the sync cursor is written
 * last. The guard on the vault is held for the database phases and dropped before the item
 * requests, so what the comparison found travels on in a value of its own. Fetched items are
 * committed in one transaction before a failed fetch is reported. Removals, records and the cursor
 * share a second transaction, so a resync that fails earlier leaves the old cursor in place.
 */
#include "sync/engine/full_resync.h"

#include <algorithm>
#include <set>
#include <unordered_set>
#include <utility>

#include "sync/client/answer.h"
#include "sync/client/api_records.h"
#include "sync/client/record_reader.h"
#include "sync/engine/named_records.h"
#include "sync/engine/server_apply.h"
#include "sync/records/identities.h"
#include "vault/store/items.h"
#include "vault/store/pending.h"
#include "vault/store/server_rows.h"

namespace vorlamen::sync {
namespace detail {
namespace {

constexpr FieldSpec manifest_item_json_fields[] = {
    field<&ManifestItemJson::id>("id", required),
    field<&ManifestItemJson::version>("version", required),
    field<&ManifestItemJson::deleted_at>("deletedAt", optional),
};
constexpr RecordSpec manifest_item_json_spec{"struct ManifestItemJson", manifest_item_json_fields};

constexpr FieldSpec manifest_record_json_fields[] = {
    field<&ManifestRecordJson::name>("name", required),
    field<&ManifestRecordJson::version>("version", required),
};
constexpr RecordSpec manifest_record_json_spec{"struct ManifestRecordJson",
                                               manifest_record_json_fields};

// Cursor, items and records must be there. The three circle lists may be left off, but an explicit
// null for one of them is refused.
constexpr FieldSpec manifest_json_fields[] = {
    field<&ManifestJson::cursor>("cursor", required),
    list_field<&ManifestJson::items>("items", manifest_item_json_spec, required),
    list_field<&ManifestJson::records>("records", manifest_record_json_spec, required),
    optional_record_field<&ManifestJson::recovery>("recovery", pending_recovery_spec),
    optional_record_field<&ManifestJson::backup>("backup", backup_json_spec),
    refusing_null(list_field<&ManifestJson::spaces>("spaces", space_json_spec, optional)),
    refusing_null(list_field<&ManifestJson::groups>("groups", group_json_spec, optional)),
    refusing_null(list_field<&ManifestJson::everyone>("everyone", group_json_spec, optional)),
};
// "recovery" may be null in the array form but not left off.
constexpr RecordSpec manifest_json_spec{"struct ManifestJson", manifest_json_fields,
                                        ArrayForm::AtMost, nullptr, 4};

constexpr FieldSpec records_json_fields[] = {
    list_field<&RecordsJson::records>("records", record_json_spec, required),
};
constexpr RecordSpec records_json_spec{"struct RecordsJson", records_json_fields};

}  // namespace
}  // namespace detail

namespace {

struct Comparison {
    std::vector<vault::ItemId> held;  // every server copy the vault keeps
    // In manifest order, which the fetch and the store keep.
    std::vector<vault::ItemId> to_fetch;
    // One flag is enough, because the later request asks for the records as a whole and not by
    // name.
    bool records_needed = false;
};

// Only reads, under the caller's guard. `held` is a snapshot taken before any fetch, so `finish`
// can remove only ids that were present at this point and not one added while the requests ran.
std::expected<Comparison, ClientError> compare(vault::VaultStore& store,
                                               const ManifestJson& manifest) {
    Comparison comparison;
    auto statement = store.conn().prepare("SELECT id FROM server_items");
    if (!statement) {
        return std::unexpected(ClientError(std::move(statement.error())));
    }
    for (;;) {
        auto found = statement->step();
        if (!found) {
            return std::unexpected(ClientError(std::move(found.error())));
        }
        if (!*found) {
            break;
        }
        auto id = vault::next_id_row(*statement);
        if (!id) {
            return std::unexpected(ClientError(std::move(id.error())));
        }
        comparison.held.push_back(*id);
    }
    for (const ManifestRecordJson& record : manifest.records) {
        auto stored = vault::read_server_record(store, record.name);
        if (!stored) {
            return std::unexpected(ClientError(std::move(stored.error())));
        }
        // Only an older stored version counts: 4 stored against 5 listed needs the records, 5
        // against 5 or 5 against 4 does not. The first hit settles the flag and ends the loop.
        if (!stored->has_value() || (*stored)->version < record.version) {
            comparison.records_needed = true;
            break;
        }
    }
    for (const ManifestItemJson& entry : manifest.items) {
        const vault::ItemId id(entry.id);
        auto stored = vault::read_server_item(store, id);
        if (!stored) {
            return std::unexpected(ClientError(std::move(stored.error())));
        }
        // The trash state is compared as set or unset, not by its time. Version 3 stored untrashed
        // and version 3 listed with a deletion time differ; two different trash times at the same
        // version do not. The test for a missing row must stay first, as the others dereference
        // it.
        const bool differs = !stored->has_value() || (*stored)->version < entry.version ||
                             entry.deleted_at.has_value() != (*stored)->trashed_at.has_value();
        if (differs) {
            comparison.to_fetch.push_back(id);
        }
    }
    return comparison;
}

// One failed item does not stop the batch, so arrived items and an error can both be present.
struct Fetched {
    std::vector<ItemJson> items;  // in manifest order
    std::optional<ClientError> first_failure;
};

Fetched fetch_items(const ApiClient& client, std::string_view token,
                    const std::vector<vault::ItemId>& ids, std::stop_token cancel) {
    Fetched fetched;
    std::vector<Request> requests;
    requests.reserve(ids.size());
    for (const vault::ItemId& id : ids) {
        // An id whose request cannot be built is skipped, so `requests` may be shorter than `ids`;
        // an answer's index must not be used to look up its id.
        auto request = client.authorized_request(Method::Get, item_path(id), token);
        if (!request) {
            if (!fetched.first_failure) {
                fetched.first_failure = std::move(request.error());
            }
            continue;
        }
        requests.push_back(std::move(*request));
    }
    // Answers are asked for in request order, since `items` promises manifest order.
    const auto answers = detail::exchange_all(client, requests, max_resync_fetches,
                                              std::move(cancel), /*in_order=*/true);
    for (const auto& answer : answers) {
        if (!answer) {
            if (!fetched.first_failure) {
                fetched.first_failure = answer.error();
            }
            continue;
        }
        std::optional<ItemResponse> response;
        // A 204, an answer over the cap and a body that does not read all leave `response` empty
        // and count as an invalid response.
        if (answer->status != 204 && !answer->over_cap) {
            if (auto read = read_item_response(detail::body_text(*answer)); read) {
                response.emplace(std::move(*read));
            }
        }
        if (!response) {
            if (!fetched.first_failure) {
                fetched.first_failure = ClientError::InvalidResponse{};
            }
            continue;
        }
        fetched.items.push_back(std::move(response->item));
    }
    return fetched;
}

// Stores the batch in one transaction; an error on one item returns before the commit. The signer
// keys are loaded once for the whole batch, so people the items depend on must be in the vault
// before this is called.
std::expected<void, ClientError> store_fetched(SharedVault& vault,
                                               const std::vector<ItemJson>& items,
                                               SyncReport& report) {
    if (items.empty()) {
        return {};
    }
    auto guard = vault.lock();
    if (!guard) {
        return std::unexpected(std::move(guard.error()));
    }
    vault::VaultStore& store = guard->store();
    auto signers = load_signer_keys(store);
    if (!signers) {
        return std::unexpected(std::move(signers.error()));
    }
    auto transaction = store.transaction();
    if (!transaction) {
        return std::unexpected(ClientError(std::move(transaction.error())));
    }
    // Counting goes into a copy, so a batch that does not commit leaves the caller's report
    // untouched. Only `failed` is carried back.
    SyncReport counted = report;
    for (const ItemJson& item : items) {
        if (auto stored = store_server_item(store, *signers, item, counted); !stored) {
            return std::unexpected(std::move(stored.error()));
        }
    }
    if (auto committed = transaction->commit(); !committed) {
        return std::unexpected(ClientError(std::move(committed.error())));
    }
    report.failed = counted.failed;
    return {};
}

// Call this only once each listed item that differed has been fetched and stored. The cursor is
// committed together with the removals and records, so it cannot move ahead of them; after a
// failed fetch it would step over the missing item.
std::expected<void, ClientError> finish(SharedVault& vault, const ManifestJson& manifest,
                                        const std::vector<vault::ItemId>& held,
                                        const std::vector<RecordJson>& records) {
    auto guard = vault.lock();
    if (!guard) {
        return std::unexpected(std::move(guard.error()));
    }
    vault::VaultStore& store = guard->store();
    auto transaction = store.transaction();
    if (!transaction) {
        return std::unexpected(ClientError(std::move(transaction.error())));
    }
    std::set<vault::IdBytes> listed;
    for (const ManifestItemJson& entry : manifest.items) {
        listed.insert(entry.id);
    }
    // With A, B and C held and A and C listed, only B is deleted. An empty manifest list removes
    // every held copy.
    for (const vault::ItemId& id : held) {
        if (!listed.contains(id.bytes())) {
            if (auto removed = vault::delete_item_everywhere(store, id); !removed) {
                return std::unexpected(ClientError(std::move(removed.error())));
            }
        }
    }
    // Empty when the comparison found the stored records current, and then nothing is written
    // here.
    for (const RecordJson& record : records) {
        if (auto stored = store_server_record(store, record); !stored) {
            return std::unexpected(std::move(stored.error()));
        }
    }
    if (auto written = vault::write_sync_cursor(store, manifest.cursor); !written) {
        return std::unexpected(ClientError(std::move(written.error())));
    }
    if (auto committed = transaction->commit(); !committed) {
        return std::unexpected(ClientError(std::move(committed.error())));
    }
    return {};
}

}  // namespace

std::expected<ManifestJson, vault::ReadError> read_manifest_json(std::string_view text) {
    return detail::read_record<ManifestJson>(text, detail::manifest_json_spec);
}

std::expected<ManifestItemJson, vault::ReadError> read_manifest_item_json(std::string_view text) {
    return detail::read_record<ManifestItemJson>(text, detail::manifest_item_json_spec);
}

std::expected<RecordsJson, vault::ReadError> read_records_json(std::string_view text) {
    return detail::read_record<RecordsJson>(text, detail::records_json_spec);
}

// The manifest's backup, possibly none, is returned only after `finish` has committed. An error
// can come after circles, people or items were already stored, so a failed resync may be partly
// applied. Running it again compares afresh and asks for what still differs.
std::expected<std::optional<BackupJson>, ClientError> full_resync(SharedVault& vault,
                                                                  const ApiClient& client,
                                                                  std::string_view token,
                                                                  SyncReport& report,
                                                                  std::stop_token cancel) {
    auto request = client.authorized_request(Method::Get, "v1/sync/manifest", token);
    if (!request) {
        return std::unexpected(std::move(request.error()));
    }
    auto manifest =
        detail::send_for_record<ManifestJson>(client, *request, detail::manifest_json_spec, cancel);
    if (!manifest) {
        return std::unexpected(std::move(manifest.error()));
    }
    // Set before the steps that can still fail, so the caller sees it even when the resync ends in
    // an error.
    report.recovery = manifest->recovery;
    std::optional<BackupJson> backup = manifest->backup;

    // Circles and people go first, so that they are in place when the signer keys are loaded for
    // the items.
    if (auto circles = store_circles_and_people(
            vault, client, token, manifest->spaces,
            merge_circle_lists(manifest->groups, manifest->everyone), cancel);
        !circles) {
        return std::unexpected(std::move(circles.error()));
    }

    // The inner block drops the guard before the requests below, so the vault is not locked during
    // network waits; `comparison` is declared outside to outlive it.
    std::optional<Comparison> comparison;
    {
        auto guard = vault.lock();
        if (!guard) {
            return std::unexpected(std::move(guard.error()));
        }
        auto compared = compare(guard->store(), *manifest);
        if (!compared) {
            return std::unexpected(std::move(compared.error()));
        }
        comparison.emplace(std::move(*compared));
    }

    Fetched fetched = fetch_items(client, token, comparison->to_fetch, cancel);
    // People behind the fetched items are looked up before the items are stored, because the store
    // step reads its signer keys just once, at the start.
    if (!fetched.items.empty()) {
        if (auto people =
                fetch_unknown_people(vault, client, token, sorted_item_ids(fetched.items), cancel);
            !people) {
            return std::unexpected(std::move(people.error()));
        }
    }
    if (auto stored = store_fetched(vault, fetched.items, report); !stored) {
        return std::unexpected(std::move(stored.error()));
    }
    // Checked after storing, so that what did arrive is kept. If one of ten fetches fails, the
    // other nine are still handed to the store; then the error returns with no removal made and
    // the cursor unmoved.
    if (fetched.first_failure) {
        return std::unexpected(std::move(*fetched.first_failure));
    }

    std::vector<RecordJson> records;
    // When no listed record is missing or newer, the request is saved and `finish` gets an empty
    // list.
    if (comparison->records_needed) {
        auto records_request = client.authorized_request(Method::Get, "v1/records", token);
        if (!records_request) {
            return std::unexpected(std::move(records_request.error()));
        }
        auto answer = detail::send_for_record<RecordsJson>(client, *records_request,
                                                           detail::records_json_spec, cancel);
        if (!answer) {
            return std::unexpected(std::move(answer.error()));
        }
        records = std::move(answer->records);
    }
    if (auto finished = finish(vault, *manifest, comparison->held, records); !finished) {
        return std::unexpected(std::move(finished.error()));
    }
    return backup;
}

}  // namespace vorlamen::sync
