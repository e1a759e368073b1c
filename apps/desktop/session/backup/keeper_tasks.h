#pragma once

// The main thread's side of the backup operations: entry points that check for an open vault and
// the account service, start the server step on the run time, and apply its outcome to `State`
// on the main thread, asking for a sync round where the server's state changed. Every result is
// a future awaited on the main thread; without an open vault or `Accounts` it holds `Internal`
// at once and nothing runs.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/app_context.h"
#include "session/backup/api_task.h"
#include "session/backup/backup_state.h"
#include "session/backup/backup_texts.h"
#include "session/backup/keeper_steps.h"
#include "vault/base/secret.h"

namespace vorlamen::backup {

// After a successful round, with its backup lists: the lists stored (observers told only when
// they changed), then sharing with invitees who joined and a read of every code item whose
// keepers are missing or were read at another access count (an own item with one grant has
// none to read). Nothing without `State`.
void refresh_backup_state(framework::AppContext& context,
                          const std::optional<sync::Backup>& backup);

// Starts reading who keeps `item`, unless a read of it runs or the vault is locked. Success
// stores the keepers at the item's access count; `Offline` keeps the old ones silently; any
// other failure is logged as "vorlamen: could not read who keeps a code: " and stores an empty
// entry. The account items are read again afterwards.
void update_backup_people(framework::AppContext& context, const vault::ItemId& item);

// Shares with the invitees who joined and agreed, one invitation at a time, unless a pass runs.
// Given-up invitations are skipped, and for the account's own recovery-code item only invitees
// whose stored contact was verified with the invitation's keys are taken. Failures other than
// `Offline` are logged as "vorlamen: could not share with who was invited: " and counted; a
// permanent one or the fifth gives the invitation up.
void start_sharing_with_invited(framework::AppContext& context);

// Gives the person at `email` a copy of `item` at the level the step chooses. Success counts the
// usage event, writes the outcome into `State` and asks for a round.
[[nodiscard]] AccountFuture<sync::BackupCopyOutcome> start_give_keeper_copy(
    framework::AppContext& context, const vault::ItemId& item, std::string email);

// As `start_give_keeper_copy`, at `level` when given.
[[nodiscard]] AccountFuture<sync::BackupCopyOutcome> run_give_keeper_copy(
    framework::AppContext& context, const vault::ItemId& item, std::string email,
    std::optional<vault::ItemPermission> level);

// A new recovery code with the typed master password (wiped whatever happens). Success asks for
// a round.
[[nodiscard]] AccountFuture<void> request_new_recovery_code(framework::AppContext& context,
                                                            vault::SecretString password);

// Removes a keeper of `item`, with a new recovery code when `password` is given. Success stores
// the remaining keepers and asks for a round; a failure other than a wrong password reads the
// keepers again and asks for a round.
[[nodiscard]] AccountFuture<sync::ItemAccess> remove_keeper_with_code(
    framework::AppContext& context, const vault::ItemId& item, const vault::IdBytes& person,
    std::optional<vault::SecretString> password);

// Leaves an item someone shared with the account. Changes no global state.
[[nodiscard]] AccountFuture<sync::ItemAccess> leave_item(framework::AppContext& context,
                                                         const vault::ItemId& item);

// Sends an invitation again. `Invited` replaces it in `State` in place; `Shared` (the invitee
// joined meanwhile) drops that address's invitations to the item, stores the keepers and asks
// for a round.
[[nodiscard]] AccountFuture<sync::BackupCopyOutcome> start_resend_invitation(
    framework::AppContext& context, const sync::VerifiedBackupInvitation& invitation);

// Withdraws an invitation: success removes exactly that invitation id from `State` and asks for
// a round.
[[nodiscard]] AccountFuture<void> start_cancel_invitation(
    framework::AppContext& context, const sync::VerifiedBackupInvitation& invitation);

// The 60-digit safety code of the account and the invitee of `invitation`, for the two people
// to compare; none without an invitee, when it is confirmed already, or while the vault is
// locked or cannot be read.
[[nodiscard]] std::optional<std::string> invitee_safety_code(
    framework::AppContext& context, const sync::VerifiedBackupInvitation& invitation);

// After the two people compared the safety code: the invitee's keys are marked verified (keys
// other than the trusted ones give "keys_changed" and mark nothing) and sharing with invitees
// runs again, so the recovery code reaches them. `Internal` while the vault is locked.
[[nodiscard]] AccountResult<void> confirm_invitee(framework::AppContext& context,
                                                  const sync::VerifiedBackupInvitation& invitation);

// The keepers of one of the account's own code items, then the invitations waiting for it; empty
// for any other item. Keepers read at another access count are left out.
struct ItemKeepers {
    std::vector<Keeper> keepers;
    std::vector<sync::VerifiedBackupInvitation> invitations;
};
[[nodiscard]] ItemKeepers item_keepers(const State& state, const vault::ItemId& item);

// --- keeping requests ----------------------------------------------------------------------

// What a notice's answer ended in, given to the notice's owner once its busy flag is clear: the
// toast to show (none after an accepted answer).
using KeepingAnswered = std::function<void(const KeepingNotice&, std::optional<std::string>)>;

// Accept or Decline on `notice`: nothing while it is busy. Otherwise busy is set and every
// keeping request of that person in `State`'s lists is answered, in list order. Success records
// the answers in `State` at once; a round is asked for whenever the answer ran. Then busy is
// cleared and `answered` gets the toast: "You declined to keep <name>'s spare key" after a
// decline, the error's sentence after a failure. A notice gone meanwhile drops the outcome.
void accept_keeping_request(framework::AppContext& context, std::shared_ptr<KeepingNotice> notice,
                            KeepingAnswered answered);
void decline_keeping_request(framework::AppContext& context, std::shared_ptr<KeepingNotice> notice,
                             KeepingAnswered answered);

}  // namespace vorlamen::backup
