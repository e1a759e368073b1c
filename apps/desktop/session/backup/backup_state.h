#pragma once

// The backup picture of the account on the main thread: which of the account's items hold its
// account key or recovery code, who keeps each of them, the invitations and keeping requests the
// server reported, the user's answers not yet reported back, and which background work runs.
// One `State` global, replaced as a whole on every change, so its observers re-render.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "account/keepers/account_code_items.h"
#include "framework/app_context.h"
#include "sync/engine/sync_report.h"
#include "sync/sharing/backup_invitations.h"
#include "sync/sharing/item_sharing.h"
#include "vault/base/item_id.h"
#include "vault/base/transcript.h"

namespace vorlamen::backup {

// One of the account's live items that holds a code (its own, or a copy kept for someone else),
// and which code.
using account::keepers::BackupCodeItem;
using account::keepers::CodeKind;

// Someone with access to a code item.
struct Keeper {
    std::string email;
    std::optional<std::string> name;
    vault::IdBytes person_id{};
    friend bool operator==(const Keeper&, const Keeper&) = default;
};

// Who keeps one code item, as last read from the server.
struct KeeperEntry {
    // The people with access other than the owner and the account itself, deleted accounts left
    // out, in the server's order.
    std::vector<Keeper> keepers;
    std::optional<Keeper> owner;  // the first grant marked as the owner's
    // The item's access count when the entry was read; an entry read at another count is stale.
    std::uint32_t access_count = 0;
    friend bool operator==(const KeeperEntry&, const KeeperEntry&) = default;
};

// A pending request to open an item's backup dialog. Tag 0: none; 1: open it for `item`; 2 and
// 3 are other values of the same field and never open anything.
struct DialogRequest {
    std::uint8_t tag = 0;
    vault::ItemId item;
    friend bool operator==(const DialogRequest&, const DialogRequest&) = default;
};

// The largest count of failed shares with one invitee; further failures keep it there.
inline constexpr std::uint8_t max_share_failures = 255;

struct State {
    std::vector<BackupCodeItem> account_items;  // in store order
    // The backup lists of the last report that carried them, local answers applied.
    std::optional<sync::Backup> backup;
    // Keeping-request id -> true for declined, false for agreed, until the server reports it.
    std::map<vault::IdBytes, bool> local_answers;
    std::map<vault::ItemId, KeeperEntry> keepers;
    std::set<vault::IdBytes> given_up;                      // invitation ids not tried again
    std::map<vault::IdBytes, std::uint8_t> share_failures;  // invitation id -> failed shares
    std::set<vault::ItemId> keepers_loading;                // items whose keepers are being read
    bool loaded = false;                                    // a refresh applied a sync report
    bool sharing_invited = false;                           // a share-with-invited pass runs
    DialogRequest dialog_request;
    friend bool operator==(const State&, const State&) = default;
};

// --- the global -------------------------------------------------------------------------------

// A State with every list and map empty and every flag clear.
[[nodiscard]] State empty_backup_state();

// Replaces the global (creating it) and notifies its observers.
void set_backup_state(framework::AppContext& context, State state);

// The installed State. Stops the program when none is installed: callers run only after
// start-up installed it.
[[nodiscard]] const State& backup_state(const framework::AppContext& context);

// The installed State, or null before start-up installed it.
[[nodiscard]] const State* find_backup_state(const framework::AppContext& context);

// Copies the State, lets `change` edit the copy, puts it back and notifies. Nothing without one.
template <class Change>
void update_backup_state(framework::AppContext& context, Change&& change) {
    const State* current = find_backup_state(context);
    if (current == nullptr) {
        return;
    }
    State next = *current;
    change(next);
    set_backup_state(context, std::move(next));
}

// --- what the operations write ----------------------------------------------------------------

// `keeping` passed through `answers`: a request answered declined goes, one answered agreed
// stays marked agreed, the others stay as they are; order kept. Requests are named by `id`.
void apply_local_answers(std::vector<sync::KeptBackup>& keeping,
                         const std::map<vault::IdBytes, bool>& answers);

// Whether a filtered report equals the stored lists: equal invitations, and keeping lists of the
// same length whose records, agreed flags and ids are equal in order.
[[nodiscard]] bool same_backup_lists(const sync::Backup& stored, const sync::Backup& reported);

// The refresh's own change of `state` for a report (none: the round reported no lists). Applies
// the local answers to a copy of `reported`, compares it with `backup` and, when it changed or
// nothing was loaded yet, prunes the answers the server caught up with, stores the copy and sets
// `loaded`. True when `state` changed and its observers are due.
[[nodiscard]] bool absorb_backup_report(State& state, const std::optional<sync::Backup>& reported);

// Whether `absorb_backup_report` would change `state` for this report; copies the report only
// when local answers are to be applied to it.
[[nodiscard]] bool backup_report_changes(const State& state,
                                         const std::optional<sync::Backup>& reported);

// Stores who keeps `item` from an access list read at `access_count`, replacing an older entry:
// every person other than the owner, the account itself and deleted accounts, and the first
// owner's grant apart.
void set_item_keepers(State& state, const vault::ItemId& item,
                      std::span<const sync::AccessPerson> people, std::uint32_t access_count);

// A keeper copy given or an invitation sent for `item`: a share drops the invitations of that
// item to the people named (addresses trimmed, compared byte for byte) and stores the keepers at
// `access_count`; an invitation replaces the first of the same item and address in place (later
// ones go) or is appended.
void apply_keeper_outcome(State& state, const vault::ItemId& item,
                          const sync::BackupCopyOutcome& outcome, std::uint32_t access_count);

// Records the user's answer to the keeping requests `ids` (declined or agreed) and applies it to
// the stored lists at once.
void record_keeping_answers(State& state, std::span<const vault::IdBytes> ids, bool declined);

// Counts a failed share with an invitee's invitation: `Offline` is not counted, a failure that
// ends sharing or the fifth counted one gives the invitation up.
void count_share_failure(State& state, const vault::IdBytes& invitation,
                         const sync::AccountErrorKind& error);

// The invitations waiting for `item`, in list order.
[[nodiscard]] std::vector<sync::VerifiedBackupInvitation> invitations_for(
    const State& state, const vault::ItemId& item);

// --- the backup dialog's request ---------------------------------------------------------------

// Stores a request to open the backup dialog of `item` and notifies.
void request_backup_dialog(framework::AppContext& context, const vault::ItemId& item);

// The pending request when its tag is 1 or 3 (the tag then becomes 0 and the observers run);
// none otherwise, nothing changed. Only tag 1 asks for the dialog.
[[nodiscard]] std::optional<DialogRequest> take_backup_dialog_request(
    framework::AppContext& context);

}  // namespace vorlamen::backup
