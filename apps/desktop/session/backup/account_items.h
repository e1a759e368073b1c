#pragma once

// The two loaders that copy the open vault into app-wide state: the account's code items into
// the backup `State`, and the local people table into the `People` global. Both run on every
// change of the `Session` global.

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "framework/app_context.h"
#include "session/backup/backup_state.h"
#include "sync/records/shared_vault.h"
#include "vault/base/transcript.h"
#include "vault/base/vault_error.h"
#include "vault/item/item.h"
#include "vault/store/people_rows.h"
#include "vault/store/vault_store.h"

namespace vorlamen {

namespace people {

using PeopleMap = std::map<vault::IdBytes, vault::PersonRow>;

// The people the open vault knows, by person id; none while the vault is locked and before the
// first load.
struct People {
    std::optional<PeopleMap> people;
    friend bool operator==(const People&, const People&) = default;
};

// Replaces the `People` global (creating it) and notifies its observers.
void set_people(framework::AppContext& context, std::optional<PeopleMap> people);

// What names `load_people` hands on beyond the backup state: given the new map, after `People`
// was replaced on an open vault (not on the load right after unlocking).
struct PeopleNamesHook {
    std::function<void(framework::AppContext&, const PeopleMap&)> names_changed;
};

// Reads the people table of the open vault into `People`. While locked: `People` becomes none
// (when it held a map). A failed read is logged as "vorlamen: could not read who is known: "
// and changes nothing. On a reload (People held a map), the names of the keepers in the backup
// state follow the table (one update when any differs) and `PeopleNamesHook` is told.
void load_people(framework::AppContext& context);

// The rows of "SELECT id, email, name, avatar_version FROM people ORDER BY email, id".
[[nodiscard]] std::expected<PeopleMap, vault::VaultError> read_people(vault::VaultStore& store);

}  // namespace people

namespace backup {

// Refreshes `State`'s `account_items` with the live items that keep a code
// (`account::keepers::list_backup_code_items`). Locked: the list, `given_up` and `share_failures`
// are emptied at once (nobody is told when all three were empty). Open: the listing runs on the
// background pool, one pass at a time; a request during a pass gives exactly one more pass
// after it, and a pass whose vault is no longer the session's is dropped. A failed pass is
// logged as "vorlamen: could not read the account items: " and leaves the list empty. An
// unchanged list notifies nobody. Nothing without `State`.
void read_account_items(framework::AppContext& context);

// The access count of `item`'s server row under the vault's lock, at least 1; 1 without a row,
// when the read fails or while the vault is locked.
[[nodiscard]] std::uint32_t item_access_count(framework::AppContext& context,
                                              const vault::ItemId& item);

// The open vault of the `Session` global, or null.
[[nodiscard]] std::shared_ptr<sync::SharedVault> session_vault(
    const framework::AppContext& context);

}  // namespace backup

}  // namespace vorlamen
