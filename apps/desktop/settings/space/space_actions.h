#pragma once

// The space page's changes, from click to result: the confirm of the open space dialog, the
// list actions of its rows and the openers of the compare-code and invite dialogs. Each starter
// checks for an open vault and an account service (nothing starts without them), marks what is
// under way (the window's busy flag or an id in the page's `busy_ids`), closes the open menu
// and spawns one foreground task on the window whose result step (`space_results.h`) runs on
// the main thread. A result after the window closed is dropped. Main thread.

#include <string>
#include <vector>

#include "settings/dialogs/space_dialog.h"
#include "settings/space/people_order.h"
#include "vault/base/transcript.h"
#include "vault/crypto/permissions.h"

namespace vorlamen::settings {
class SettingsWindow;
}

namespace vorlamen::settings::space {

// The confirm of `dialog`, the window's open space dialog. Without an open page it closes the
// dialog; a name dialog with nothing but White_Space shows "Type a name." on its field; the
// compare code with nothing to compare starts nothing.
void submit_dialog(SettingsWindow& window, const SpaceDialog& dialog);

// The button of the dialog shown to an owner who cannot leave yet: invite someone (`alone`),
// else the People tab.
void before_leaving_choice(SettingsWindow& window, bool alone);

// A member row's waiting action: give the space key, compare the safety code, or the
// put-in-group menu.
void waiting_state_action(SettingsWindow& window, WaitingState kind, const vault::IdBytes& user_id);

// Opens the compare-code dialog with the code between the account and that person's stored
// contact; no groups while the vault is locked, without a contact or with a changed one.
void open_compare_code(SettingsWindow& window, const vault::IdBytes& user_id, std::string name,
                       bool confirming);

// The invitation menu's entries: cancel (the row dims until the answer) and send again.
void run_people_operation(SettingsWindow& window, const vault::IdBytes& invitation_id);
void run_space_operation(SettingsWindow& window, const std::string& email, vault::SpaceRole role);

// A person into or out of a group; the group dims until its own result.
void put_in_group(SettingsWindow& window, const vault::IdBytes& group_id,
                  const vault::IdBytes& user_id);
void take_out_of_group(SettingsWindow& window, const vault::IdBytes& group_id,
                       const vault::IdBytes& user_id);

// Opens the invite dialog with `emails` as its first chips (dropped without an open page), the
// role set to member.
void open_invite_dialog(SettingsWindow& window, const std::vector<std::string>& emails);

}  // namespace vorlamen::settings::space
